#pragma once

#include "PluginProcessor.h"

// What reading the user preset file found, for tools that tell the user about it. The processor keeps
// only the presets and stays silent.
struct UserPresetFileReading
{
    // Nothing when the file is missing or is not a preset list.
    std::optional<std::vector<VornSchematicPluginAudioProcessor::UserPreset>> presets;
    // Why an existing file is not a preset list; empty otherwise.
    juce::String problem;
    // One line per value left out, naming the preset and the parameter.
    juce::StringArray droppedValues;
};

UserPresetFileReading readUserPresetFile(const juce::File& file);
