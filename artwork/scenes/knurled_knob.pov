// Black knurled knob with a white triangular pointer painted at its lower left
// (the pointer direction, 135 degrees clockwise from +x on screen, lies in the
// sector that the editor darkens before drawing its own pointer line).
#include "studio.inc"

#declare Ridges = 60;
union {
  cylinder { <0, 0, 0>, <0, 0, -0.40>, 0.90 }
  #declare I = 0;
  #while (I < Ridges)
    cylinder { <0.90, 0, 0>, <0.90, 0, -0.38>, 0.055 rotate z * (360 * I / Ridges) }
    #declare I = I + 1;
  #end
  torus { 0.86, 0.05 rotate x * 90 translate <0, 0, -0.40> }
  cylinder { <0, 0, -0.40>, <0, 0, -0.45>, 0.86 }
  texture { GlossBlack }
}
// A shallow knurled ring on the top face.
difference {
  cylinder { <0, 0, -0.44>, <0, 0, -0.455>, 0.80 }
  cylinder { <0, 0, -0.3>, <0, 0, -0.6>, 0.70 }
  texture { SatinBlack normal { radial 0.6 triangle_wave frequency 90 rotate x * 90 } }
}
// Triangle pointing outwards at 135 degrees on screen (y up here, so -135).
prism {
  linear_sweep linear_spline -0.46, -0.45, 4,
  <0.86, 0>, <0.55, 0.10>, <0.55, -0.10>, <0.86, 0>
  rotate x * 90
  rotate z * -135
  texture { WhitePaint }
}
