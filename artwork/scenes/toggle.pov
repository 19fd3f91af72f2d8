// Chrome bat-handle toggle in a hex nut and threaded bushing on a polished
// washer, seen three-quarter from below so the lever shows its length.
// Declare On=1 for the lever thrown to the right, On=0 for left.
// ShadowPass=1 renders only a white panel under the switch, lit by the key
// light, so the composer can take the switch's cast shadow from it.
#ifndef (On) #declare On = 1; #end
#ifndef (ShadowPass) #declare ShadowPass = 0; #end
#declare ViewHalfWidth = 1.0;
#include "studio.inc"

// Polished steel: sharper than the satin parts, with a faint lathe sheen.
#declare PolishedSteel = texture {
  pigment { rgb <0.74, 0.74, 0.76> }
  finish { diffuse 0.22 metallic specular 0.8 roughness 0.004 reflection { 0.70 metallic } brilliance 3 }
  normal { onion 0.05 scale 0.012 }
}

#declare Switch = union {
  // Washer: thin, with a rounded outer edge.
  difference {
    union {
      cylinder { <0, 0, 0>, <0, 0, -0.035>, 0.47 }
      torus { 0.47, 0.018 rotate x * 90 translate <0, 0, -0.018> }
    }
    cylinder { <0, 0, 1>, <0, 0, -1>, 0.17 }
    texture { PolishedSteel }
  }
  // Hex nut with chamfered corners.
  intersection {
    #declare K = 0;
    #while (K < 3)
      box { <-0.27, -2, -0.19>, <0.27, 2, -0.035> rotate z * (60 * K + 30) }
      #declare K = K + 1;
    #end
    cone { <0, 0, -0.035>, 0.34, <0, 0, -0.19>, 0.28 }
    cylinder { <0, 0, -0.035>, <0, 0, -0.19>, 0.315 }
    texture { Chrome }
  }
  // Threaded bushing.
  difference {
    cylinder { <0, 0, -0.19>, <0, 0, -0.40>, 0.155 }
    #declare K = 0;
    #while (K < 7)
      torus { 0.162, 0.012 rotate x * 90 translate <0, 0, -0.215 - 0.028 * K> }
      #declare K = K + 1;
    #end
    cylinder { <0, 0, -0.30>, <0, 0, -0.45>, 0.085 }
    texture { Chrome }
  }
  // Bat handle: a slim shaft from a ball pivot, flaring into a rounded bat.
  union {
    sphere { 0, 0.09 }
    cone { <0, 0, 0>, 0.072, <0, 0, -0.50>, 0.056 }
    cone { <0, 0, -0.47>, 0.057, <0, 0, -0.80>, 0.105 }
    sphere { 0, 0.105 scale <1, 1, 0.75> translate <0, 0, -0.80> }
    texture { Chrome }
    // The lever stands far off the panel, so its shadow there would be a faint blur; drawn hard, it
    // read as a stray rod beside the washer.
    #if (ShadowPass) no_shadow #end
    rotate y * (On ? -24 : 24)
    translate <0, 0, -0.36>
  }
}

#if (ShadowPass)
object { Switch no_image scale 1.12 rotate x * 36 translate <0, -0.26, 0> }
plane {
  -z, 0
  texture { pigment { rgb 1 } finish { diffuse 1 ambient 0 emission 0 } }
  scale 1.12 rotate x * 36 translate <0, -0.26, 0>
}
#else
object { Switch scale 1.12 rotate x * 36 translate <0, -0.26, 0> }
#end
