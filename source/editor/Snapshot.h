#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vorn::editor
{
struct SnapshotOptions
{
    int width = 1152;
    int height = 600;
    std::optional<float> inputLevel, outputLevel; // published level readings to show
    std::optional<float> heat;                    // published tube heat (and glow)
    bool missingImages = false;                   // draw as if no picture had decoded
    float scale = 1.0f; // the screen's pixels per editor unit: 2 draws the editor as a 2x screen shows it
};

// Builds the real editor for the processor without a window, sizes it, publishes the readings
// through the processor, runs one timer tick and returns what the window would show (width x height
// times the scale in pixels).
juce::Image renderEditorSnapshot(VornSchematicPluginAudioProcessor& processor,
                                 const SnapshotOptions& options);
} // namespace vorn::editor
