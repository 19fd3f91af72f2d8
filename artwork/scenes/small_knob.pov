// Small black fluted knob with a cream pointer line pointing up.
#ifndef (Tall) #declare Tall = 1.0; #end
#declare ViewHalfHeight = Tall;
#include "studio.inc"

#declare Flutes = 18;
#declare Body = difference {
  union {
    cone { <0, 0, 0>, 0.90, <0, 0, -0.45>, 0.82 }
    torus { 0.76, 0.07 rotate x * 90 translate <0, 0, -0.45> }
    cylinder { <0, 0, -0.45>, <0, 0, -0.52>, 0.76 }
  }
  #declare I = 0;
  #while (I < Flutes)
    cylinder { <0.98, 0, 0.1>, <0.98, 0, -0.6>, 0.12 rotate z * (360 * I / Flutes) }
    #declare I = I + 1;
  #end
}
object { Body texture { GlossBlack } }
intersection {
  box { <-0.035, 0.12, -0.7>, <0.035, 0.82, -0.2> }
  object { Body scale <1, 1, 1.01> }
  texture { CreamPaint }
}
