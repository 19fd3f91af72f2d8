// Amber jewel lamp, lit, in a chrome bezel.
#declare ViewHalfWidth = 1.0;
#include "studio.inc"

// Knurled bezel ring.
difference {
  union {
    cone { <0, 0, 0>, 0.72, <0, 0, -0.14>, 0.66 }
    torus { 0.60, 0.06 rotate x * 90 translate <0, 0, -0.14> }
    cylinder { <0, 0, -0.14>, <0, 0, -0.20>, 0.60 }
  }
  cylinder { <0, 0, 1>, <0, 0, -1>, 0.50 }
  texture { Chrome }
}
// Faceted jewel: a dome cut by three rings of planes.
#declare Jewel = intersection {
  sphere { <0, 0, 0.05>, 0.52 }
  plane { z, 0 }
  #declare Ring = 0;
  #while (Ring < 3)
    #declare K = 0;
    #while (K < 8)
      plane { -z, 0.44 - Ring * 0.075 rotate x * (52 - Ring * 20) rotate z * (45 * K + Ring * 22.5) }
      #declare K = K + 1;
    #end
    #declare Ring = Ring + 1;
  #end
  plane { -z, 0.43 }
}
object {
  Jewel
  texture {
    pigment { rgbf <1.0, 0.40, 0.06, 0.6> }
    finish { emission <1.8, 0.52, 0.05> diffuse 0.2 specular 0.9 roughness 0.002 reflection { 0.06, 0.2 fresnel } }
  }
  interior { ior 1.5 }
}
// Glowing filament glass behind the jewel.
sphere { <0, 0, 0.12>, 0.30 texture { pigment { rgb <1, 0.7, 0.3> } finish { emission <5.0, 1.9, 0.25> diffuse 0 } } }
