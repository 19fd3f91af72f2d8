// Black knob with a gear-toothed skirt and a cream pointer line pointing up.
// Declare NoPointer=1 for the bare knob; Wide gives the picture's width/height,
// and only the view's width grows with it, so the knob stays round in pixels.
#ifndef (NoPointer) #declare NoPointer = 0; #end
#ifndef (Wide) #declare Wide = 1.0; #end
#declare ViewHalfWidth = Wide;
#declare ViewHalfHeight = 1.0;
#include "studio.inc"

#declare Teeth = 32;
union {
  // Gear skirt.
  cylinder { <0, 0, 0>, <0, 0, -0.16>, 0.86 }
  #declare I = 0;
  #while (I < Teeth)
    superellipsoid { <0.4, 0.4> scale <0.07, 0.045, 0.08> translate <0.90, 0, -0.08> rotate z * (360 * I / Teeth) }
    #declare I = I + 1;
  #end
  // Body with a rounded top edge and a slightly dished top.
  difference {
    union {
      cone { <0, 0, -0.15>, 0.74, <0, 0, -0.52>, 0.68 }
      torus { 0.62, 0.06 rotate x * 90 translate <0, 0, -0.52> }
      cylinder { <0, 0, -0.52>, <0, 0, -0.58>, 0.62 }
    }
    sphere { <0, 0, -3.56>, 3.0 }
  }
  texture { GlossBlack }
}
#if (!NoPointer)
// Pointer line, inlaid in the top and running over the edge.
intersection {
  box { <-0.03, 0.10, -0.70>, <0.03, 0.76, -0.10> }
  union {
    cone { <0, 0, -0.15>, 0.745, <0, 0, -0.52>, 0.685 }
    torus { 0.62, 0.065 rotate x * 90 translate <0, 0, -0.52> }
    cylinder { <0, 0, -0.52>, <0, 0, -0.585>, 0.625 }
  }
  sphere { <0, 0, -3.555>, 3.0 inverse }
  texture { CreamPaint }
}
#end
