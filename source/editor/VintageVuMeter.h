#pragma once

#include "editor/StillLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorn::editor
{
// How a VU meter is drawn, the first whose pictures decoded.
enum class VuFacePath
{
    facePicture,      // the meter face picture in a drawn housing
    referencePicture, // the whole reference meter, needle clipped to its window
    sheetFace,        // the face cut from the hardware-parts sheet
    vectorFace,       // drawn face with title, ticks and numbers
};

struct EditorImages;

VuFacePath vuFacePathFor(const EditorImages& images);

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
// Where that mask draws, its outline included.
juce::Rectangle<int> vuPivotMaskArea(juce::Rectangle<float> face);

// What a meter's tooltip says it reads, and its reference.
juce::String vuMeterTooltip(const juce::String& meterTitle);

// An analogue level meter; the editor's timer moves its needle. With a backdrop it is opaque and keeps its
// still parts as a picture, so a needle step repaints only the strip the needle sweeps.
class VintageVuMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    VintageVuMeter(const juce::String& meterTitle, const EditorImages& pictures, Backdrop* behind = nullptr);
    void paint(juce::Graphics& g) override;

    // Moves the needle, repainting the area between where it was and where it goes.
    void showLevel(float newLevel);
    // Where the needle is drawn at a level, with room for its shadow and smoothing.
    juce::Rectangle<int> needleArea(float atLevel) const;
    // At most two boxes that cover the needle at both levels, shadow and smoothing included.
    std::array<juce::Rectangle<int>, 2> repaintBoxes(float from, float to) const;
    void setBackdrop(Backdrop* behind);
    // The kept picture of the still parts is painted again at the next paint.
    void forgetStillLayer() { stillLayer.forget(); }

    const juce::String title;
    float level = 0.0f;
    bool powered = true; // off: the face's lamp is out

private:
    // Everything under the needle: housing, face and lettering.
    void paintStill(juce::Graphics& g);

    const EditorImages& images;
    Backdrop* backdrop = nullptr;
    StillLayer stillLayer;
    // Where the last repaint asked for put the needle.
    float repaintedLevel = 0.0f;
};
} // namespace vorn::editor
