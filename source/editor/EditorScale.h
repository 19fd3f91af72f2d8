#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vorn::editor
{
// Where the editor's scale comes from, in order: the host's own (a VST3 content scale) wins, then the
// user's choice, then the desktop's text scale (Xft.dpi), else 1. The framework already scales by the
// display's own factor, so the editor adds only what that leaves.
struct ScaleSources
{
    std::optional<float> host, user, desktopText;
    float display = 1.0f; // what the framework applies for the display already
};

inline constexpr float smallestScale = 0.5f, largestScale = 4.0f;

// The transform the editor applies to itself.
float editorScaleFor(const ScaleSources& sources);

// The largest size of the editor's aspect, within its size range, whose scaled size fits the area; the
// size itself when it fits. Where even the smallest does not fit, the smallest.
juce::Point<int> sizeThatFits(juce::Point<int> size, float scale, juce::Point<int> area);

// The scale, lowered where needed so that the smallest size fits the area.
float scaleThatFits(float scale, juce::Point<int> area);
} // namespace vorn::editor
