#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

// Engraved and silk-screened panel lettering and the scales around knobs and selectors.
// Everything works in design units; each routine sets the colour and font it needs.
namespace vorn::editor
{
// Lettering is never smaller than this many pixels high, at the smallest window size.
inline constexpr float minimumLetteringPixels = 8.0f;
inline constexpr float smallestEditorScale = 960.0f / 1536.0f;

// A design height raised only as far as the smallest window needs to keep it legible.
constexpr float legibleHeight(float designHeight)
{
    return std::max(designHeight, minimumLetteringPixels / smallestEditorScale);
}

// Letter-spaced single line on a fixed per-character grid (not the font's own metrics), so the
// spacing looks the same with any typeface. igKerning pulls an "IG" pair closer.
void drawTrackedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     float fontHeight, juce::Justification justification, juce::Colour colour, float tracking,
                     float igKerning);

// Centred text with a light under-shadow.
void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float fontHeight);

// Section title between two rules.
void drawHardwareGroupTitle(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);

// Numerals 0 to 10 around a 130-unit knob.
void drawKnobTicks(juce::Graphics& g, juce::Rectangle<float> knobArea);

// Dots and dB labels around a 102-unit knob.
void drawGainTrimScale(juce::Graphics& g, juce::Rectangle<float> knobArea);

// Ticks and labels around a selector whose positions spread evenly from 140 to 400 degrees
// (four labels for the usual selectors, seven for the high-frequency one).
void drawSelectorScale(juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                       float labelPadding);

// The grid arithmetic behind the routines above, shared with the tests.
float trackedTextWidth(const juce::String& text, float fontHeight, float tracking, float igKerning);
std::vector<juce::Rectangle<float>> trackedTextCells(const juce::String& text, juce::Rectangle<float> area,
                                                     float fontHeight, juce::Justification justification,
                                                     float tracking, float igKerning);
float hardwareGroupTitleGap(const juce::String& title);
float hardwareGroupTitleKerning(const juce::String& title);
juce::Rectangle<float> selectorLabelBox(juce::Point<float> centre, float radius, juce::Point<float> direction,
                                        const juce::String& label);
} // namespace vorn::editor
