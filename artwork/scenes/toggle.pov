// Chrome bat-handle toggle seen from the front, in a hex nut on a round washer.
// Declare On=1 for the handle thrown to the right, On=0 for left.
#ifndef (On) #declare On = 1; #end
#include "studio.inc"

// Washer and nut.
difference {
  cylinder { <0, 0, 0>, <0, 0, -0.05>, 0.64 }
  cylinder { <0, 0, 1>, <0, 0, -1>, 0.22 }
  texture { SatinAluminium }
}
torus { 0.62, 0.02 rotate x * 90 translate <0, 0, -0.03> texture { Chrome } }
intersection {
  #declare K = 0;
  #while (K < 3)
    box { <-0.31, -2, -0.26>, <0.31, 2, -0.05> rotate z * (60 * K) }
    #declare K = K + 1;
  #end
  cylinder { <0, 0, -0.05>, <0, 0, -0.26>, 0.355 }
  sphere { <0, 0, 0.9>, 1.20 }
  texture { Chrome }
}
// Bushing collar.
cylinder { <0, 0, -0.24>, <0, 0, -0.34>, 0.20 texture { Chrome } }
// Bat handle: a tapered shaft with a rounded, flattened tip, tilted sideways.
union {
  cone { <0, 0, -0.30>, 0.13, <0, 0, -1.00>, 0.075 }
  cone { <0, 0, -0.95>, 0.08, <0, 0, -1.36>, 0.17 }
  sphere { <0, 0, -1.36>, 0.17 }
  texture { Chrome }
  rotate y * (On ? -40 : 40)
  translate <0, -0.03, 0>
}
