#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// An analogue level meter; the editor's timer writes level and repaints it.
class VintageVuMeter : public juce::Component
{
public:
    VintageVuMeter(const juce::String& meterTitle, const EditorImages& pictures)
        : title(meterTitle), images(pictures)
    {
    }
    void paint(juce::Graphics& g) override;

    const juce::String title;
    float level = 0.0f;
    bool powered = true; // off: the face's lamp is out

private:
    const EditorImages& images;
};
} // namespace vorn::editor
