// Black knob with an aluminium cap and a white pointer dot, sitting in a black
// bezel that carries a ring of orange LED segments. Rendered as an animation:
// frame n (the clock) points at 140 + 260 * n / 127 degrees, clockwise from +x
// on screen, and lights 1 + round(n * (Segments - 1) / 127) segments.
// Declare BodyOnly=1 for the bare knob (no bezel, no LEDs, no dot).
#ifndef (BodyOnly) #declare BodyOnly = 0; #end
#if (BodyOnly) #declare ViewHalfWidth = 1.5 / 1.40; #declare ViewHalfHeight = 1.0 / 1.40; #end
// The bezel (radius 0.985) ends 2.5 pixels inside a 128-pixel frame, so the
// editor never draws it cut by the frame's edge.
#if (!BodyOnly) #declare ViewHalfWidth = 0.985 * 64 / 61.5; #end
#include "studio.inc"

#declare Frames = 128;
#declare Frame = clock;
#declare Segments = 21;
#declare ScreenAngle = 140 + 260 * Frame / (Frames - 1);
#declare LitCount = 1 + floor(Frame * (Segments - 1) / (Frames - 1) + 0.5);

// Screen angles run clockwise with y down; the scene has y up, so negate.
#macro AtScreenAngle(Degrees)
  rotate z * (-Degrees)
#end

#if (!BodyOnly)
difference {
  cylinder { <0, 0, 0>, <0, 0, -0.05>, 0.985 }
  cylinder { <0, 0, 1>, <0, 0, -1>, 0.66 }
  texture { SatinBlack }
}
torus { 0.985, 0.012 rotate x * 90 translate <0, 0, -0.038> texture { SatinBlack } }

// LED segments: small domed lenses set into the bezel.
#declare SegmentLit = texture {
  pigment { rgb <1.0, 0.48, 0.10> }
  finish { emission <4.0, 1.05, 0.12> diffuse 0.3 specular 0.5 roughness 0.01 }
}
#declare SegmentDark = texture {
  pigment { rgb <0.09, 0.022, 0.004> }
  finish { diffuse 0.6 specular 0.55 roughness 0.006 reflection { 0.03, 0.1 fresnel } }
}
#declare I = 0;
#while (I < Segments)
  superellipsoid {
    <0.25, 0.25>
    scale <0.042, 0.020, 0.03>
    translate <0.83, 0, -0.05>
    texture { #if (I < LitCount) SegmentLit #else SegmentDark #end }
    AtScreenAngle(140 + 260 * I / (Segments - 1))
  }
  #declare I = I + 1;
#end
#end

// Knob body: a slightly tapered skirt with a rounded top edge.
union {
  cone { <0, 0, -0.04>, 0.70, <0, 0, -0.40>, 0.655 }
  torus { 0.60, 0.055 rotate x * 90 translate <0, 0, -0.40> }
  cylinder { <0, 0, -0.40>, <0, 0, -0.455>, 0.60 }
  texture { GlossBlack }
}

// Cap: a very flat dome of aluminium. Its spun grooves are far finer than a
// pixel, so the radial highlight they make is added when the frames are composed.
intersection {
  cylinder { <0, 0, -0.44>, <0, 0, -0.50>, 0.45 }
  sphere { <0, 0, 2.2>, 2.7 }
  texture { SatinAluminium }
}
torus { 0.45, 0.012 rotate x * 90 translate <0, 0, -0.47> texture { Chrome } }

#if (!BodyOnly)
// Pointer dot, inlaid near the cap's edge.
cylinder {
  <0.335, 0, -0.40>, <0.335, 0, -0.502>, 0.052
  texture { WhitePaint }
  AtScreenAngle(ScreenAngle)
}
#end
