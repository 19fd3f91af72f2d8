#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The pure geometry behind the hardware controls' drawing, kept apart so it can be tested exactly.
namespace vorn::editor::hardware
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

// The editor keeps this property on itself: true while the keyboard moved the focus last, false once a
// click has come since. A control outside such an editor shows its mark whenever it has the focus.
inline constexpr const char* focusMarksShownProperty = "vornFocusMarksShown";
bool showsFocusMark(const juce::Component& control);

// The mark of the keyboard focus: an amber line, like the pilot lamp, on a dark edge so it reads on the
// plate, the glass and the knobs alike; a circle (or ellipse) or a rounded rectangle along ring.
void drawFocusMark(juce::Graphics& g, juce::Rectangle<float> ring, bool round);

// Where a knob or selector wears the mark: on its own body, inside the scale printed around it (round
// the dark body inside a knob's lights, just outside a selector's disc).
juce::Rectangle<float> knobFocusRing(juce::Rectangle<float> knobArea, ControlKind kind);

// Where the transformer toggle wears it: round the washer and lever, clear of the legends beside it.
juce::Rectangle<float> toggleFocusRing(juce::Rectangle<float> bounds);

// Pointer angle, radians clockwise from the positive x axis.
inline float pointerAngle(float sliderPos, float startAngle, float endAngle)
{
    return startAngle + sliderPos * (endAngle - startAngle);
}
} // namespace vorn::editor::hardware

namespace vorn::editor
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

    // With the unit off, the knobs' and selectors' lights are out.
    void setPowered(bool on) { powered = on; }
    bool isPowered() const { return powered; }

private:
    // The LED-ring strip to draw (the finer one where the screen is fine): lit, or (made when first
    // needed) with every light out.
    const juce::Image& ledRing(juce::Graphics& g);

    const EditorImages& images;
    bool powered = true;
    juce::Image unlitLedRing, unlitLedRing2x;
};
} // namespace vorn::editor
