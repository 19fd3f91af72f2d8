#pragma once

#include <juce_graphics/juce_graphics.h>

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

// Pointer angle, radians clockwise from the positive x axis.
inline float pointerAngle(float sliderPos, float startAngle, float endAngle)
{
    return startAngle + sliderPos * (endAngle - startAngle);
}
} // namespace vorneditor::hardware
