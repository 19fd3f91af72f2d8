#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The pure geometry behind the hardware controls' drawing, kept apart so it can be tested exactly.
namespace vorneditor::hardware
{
enum class ControlKind
{
    largeKnob,
    frequencySelector,
    oversamplingSelector,
};

// Chosen by component name; anything unknown draws as a large knob.
ControlKind controlKindForName(const juce::String& componentName);

inline bool isSelector(ControlKind kind)
{
    return kind != ControlKind::largeKnob;
}

// The area a knob or selector is drawn in, for a slider's bounds.
juce::Rectangle<float> knobArea(juce::Rectangle<int> bounds, ControlKind kind);

inline constexpr int filmstripFrames = 128;

// The frame shown for a slider position 0..1: nearest of 0..127, halves to even.
int filmstripFrame(float sliderPos);

// The source rectangle of that frame in a strip, or nothing for a strip too short to hold 128 frames.
std::optional<juce::Rectangle<int>> filmstripFrameSource(const juce::Image& strip, float sliderPos);

// The ring a control wears while it has keyboard focus: amber, like the pilot lamp, around area.
void drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area, bool round);

// Pointer angle, radians clockwise from the positive x axis.
inline float pointerAngle(float sliderPos, float startAngle, float endAngle)
{
    return startAngle + sliderPos * (endAngle - startAngle);
}
} // namespace vorneditor::hardware

namespace vorneditor
{
struct EditorImages;

// Draws the hardware controls, chosen by each control's component name, from the editor's pictures.
class VornLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit VornLookAndFeel(const EditorImages& pictures);

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

private:
    const EditorImages& images;
};
} // namespace vorneditor
