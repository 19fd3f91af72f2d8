#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorneditor
{
// How a VU meter is drawn, the first whose pictures decoded.
enum class VuFacePath
{
    facePicture,      // the meter face picture in a drawn housing
    referencePicture, // the whole reference meter, needle clipped to its window
    sheetFace,        // the face cut from the hardware-parts sheet
    vectorFace,       // drawn face with title, ticks and numbers
};

VuFacePath currentVuFacePath();

// The needle is linear in amplitude; the printed scale on each face matches its own law.
struct VuNeedleLaw
{
    float startAngle; // radians from +x towards +y, at level 0
    float sweep;      // radians added at level 1 (full scale)
};

VuNeedleLaw vuNeedleLaw(VuFacePath path);
float vuNeedleAngle(VuFacePath path, float level);

// A dark half-disc over the needle's root at the bottom centre of a face.
void drawVuPivotMask(juce::Graphics& g, juce::Rectangle<float> face);
} // namespace vorneditor
