// Amber jewel pilot lamp, lit, in a polished chrome bezel.
// The jewel is clear amber glass cut in facets; behind it a small bulb with a
// white reflector cup, lit by a light inside the lamp, so the facets break the
// bulb into a hot spot and a scatter of refracted sparks.
#declare ViewHalfWidth = 1.0;
#include "studio.inc"

// Bezel: a half-round polished ring, so it sweeps the soft box's reflection
// into a bright arc at the upper left and a dark one at the lower right.
#declare BezelChrome = texture {
  pigment { rgb <0.88, 0.88, 0.90> }
  finish { diffuse 0.04 metallic specular 0.9 roughness 0.0012 reflection { 0.90 metallic } brilliance 5 }
}
difference {
  torus { 0.60, 0.11 rotate x * 90 scale <1, 1, 0.9> }
  cylinder { <0, 0, 1>, <0, 0, -1>, 0.49 }
  plane { -z, 0 }
  texture { BezelChrome }
}
// Inner lip between bezel and jewel.
torus { 0.495, 0.018 rotate x * 90 translate <0, 0, -0.06> texture { BezelChrome } }

// Faceted jewel: a dome cut by three rings of planes and a flat table.
#declare Jewel = intersection {
  sphere { <0, 0, 0.05>, 0.50 }
  plane { z, 0 }
  #declare Ring = 0;
  #while (Ring < 3)
    #declare K = 0;
    #while (K < 8)
      plane { -z, 0.42 - Ring * 0.07 rotate x * (54 - Ring * 20) rotate z * (45 * K + Ring * 22.5) }
      #declare K = K + 1;
    #end
    #declare Ring = Ring + 1;
  #end
  plane { -z, 0.40 }
}
object {
  Jewel
  texture {
    pigment { rgbf <1.0, 0.52, 0.10, 0.88> }
    finish { emission <0.10, 0.035, 0.004> diffuse 0.05 specular 1.0 roughness 0.001 reflection { 0.04, 0.25 fresnel } }
  }
  interior { ior 1.52 }
}
// Reflector cup and bulb behind the jewel.
difference {
  sphere { <0, 0, 0.30>, 0.60 }
  sphere { <0, 0, 0.30>, 0.58 }
  plane { z, 0.0 }
  texture { pigment { rgb <1.0, 0.93, 0.80> } finish { diffuse 0.9 emission <0.08, 0.05, 0.02> } }
}
sphere {
  <0, 0, 0.14>, 0.11
  texture { pigment { rgb <1, 0.8, 0.5> } finish { emission <3.2, 1.9, 0.7> diffuse 0 } }
  no_shadow
}
light_source { <0, 0, 0.14> color rgb <1.6, 0.95, 0.38> fade_distance 0.3 fade_power 2 }
