// Black chicken-head pointer on a round skirt, with a cream line along the
// pointer. Declares:
//   Animated=1  frame n (the clock) points at 140 + 260 * n / 127 degrees
//               (clockwise from +x on screen); otherwise it points straight up
//   Tall=1      a picture taller than wide that holds the whole pointer
//   SkirtOnly=1 the skirt with a round boss instead of the pointer
#ifndef (Animated) #declare Animated = 0; #end
#ifndef (Tall) #declare Tall = 0; #end
#ifndef (SkirtOnly) #declare SkirtOnly = 0; #end
#ifndef (Aspect) #declare Aspect = 1.5; #end
// A tall picture is widened when needed so the whole pointer (up to 1.45 from the axis) fits.
#declare Zoom = max(1.0, 1.45 / Aspect);
#if (Tall) #declare ViewHalfWidth = Zoom; #declare ViewHalfHeight = Aspect * Zoom; #end
#include "studio.inc"

#declare ScreenAngle = 270;
#if (Animated) #declare ScreenAngle = 140 + 260 * clock / 127; #end

// Pointer geometry in a unit where the skirt has radius 1; it points along +y.
#declare SkirtRadius = 1.0;
#declare PointerScale = (Tall ? 1.0 : 0.72);

// Skirt: a shallow disc with a rounded rim and fine flutes on its edge.
#declare Skirt = union {
  cone { <0, 0, 0>, SkirtRadius, <0, 0, -0.12>, SkirtRadius - 0.10 }
  cylinder { <0, 0, -0.11>, <0, 0, -0.16>, SkirtRadius - 0.10 }
  torus { SkirtRadius - 0.13, 0.03 rotate x * 90 translate <0, 0, -0.16> }
  texture {
    SatinBlack
    normal { radial 0.25 sine_wave frequency 72 rotate x * 90 }
  }
}

#declare LineMask = box { <-0.035, 0.16, -2>, <0.035, 1.28, 2> }

#declare Pointer = intersection {
  union {
    // Tapered nose: the lens between two large cylinders.
    intersection {
      cylinder { <-1.00, 0.38, -2>, <-1.00, 0.38, 2>, 1.44 }
      cylinder { < 1.00, 0.38, -2>, < 1.00, 0.38, 2>, 1.44 }
    }
    // Round head at the back.
    cylinder { <0, -0.50, -2>, <0, -0.50, 2>, 0.48 }
  }
  // Domed top, highest along the spine.
  sphere { 0, 1 scale <0.75, 1.9, 0.62> translate <0, 0.0, -0.10> }
  plane { z, 0 }
  texture {
    object { LineMask texture { GlossBlack } texture { CreamPaint } }
  }
  scale PointerScale
}

union {
  object { Skirt }
  #if (SkirtOnly)
    intersection {
      cylinder { <0, 0, 0>, <0, 0, -1>, 0.46 }
      sphere { <0, 0, 1.2>, 1.85 }
      texture { GlossBlack }
    }
  #else
    object { Pointer }
  #end
  scale (Tall ? 0.94 : 0.80)
  rotate z * (-ScreenAngle - 90)
}
