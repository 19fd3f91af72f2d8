// Chrome bat-handle toggle seen from the front, in a hex nut on a round washer.
// Declare On=1 for the handle thrown to the right, On=0 for left.
#ifndef (On) #declare On = 1; #end
#include "studio.inc"

// Washer and nut.
difference {
  cylinder { <0, 0, 0>, <0, 0, -0.05>, 0.74 }
  cylinder { <0, 0, 1>, <0, 0, -1>, 0.22 }
  texture { SatinAluminium }
}
torus { 0.72, 0.02 rotate x * 90 translate <0, 0, -0.03> texture { Chrome } }
intersection {
  #declare K = 0;
  #while (K < 3)
    box { <-0.36, -2, -0.26>, <0.36, 2, -0.05> rotate z * (60 * K) }
    #declare K = K + 1;
  #end
  cylinder { <0, 0, -0.05>, <0, 0, -0.26>, 0.41 }
  sphere { <0, 0, 0.9>, 1.20 }
  texture { Chrome }
}
// Bushing collar.
cylinder { <0, 0, -0.24>, <0, 0, -0.34>, 0.20 texture { Chrome } }
// Bat handle: a tapered shaft with a rounded, flattened tip, tilted sideways.
union {
  cone { <0, 0, -0.30>, 0.12, <0, 0, -1.00>, 0.065 }
  cone { <0, 0, -0.95>, 0.07, <0, 0, -1.36>, 0.15 }
  sphere { <0, 0, -1.36>, 0.15 }
  texture { Chrome }
  rotate y * (On ? -40 : 40)
  translate <0, -0.03, 0>
}
