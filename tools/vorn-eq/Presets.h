#pragma once

#include "plugin/PluginProcessor.h"

#include <ostream>

namespace vorn::eq
{
// A factory preset by index 0–66 or by exact name, letter case ignored, applied as a program change
// (which also sets oversampling to "4x" and power on). False, with a message, for an unknown one.
bool applyFactoryPresetByNameOrIndex(VornSchematicPluginAudioProcessor& processor,
                                     const juce::String& nameOrIndex, juce::String& error);

// A preset of the user preset file by name, letter case ignored; the first of equal names wins.
bool applyUserPresetByName(VornSchematicPluginAudioProcessor& processor, const juce::String& name,
                           juce::String& error);

// One line per factory preset: its index and name.
void printFactoryPresets(std::ostream& out);

// vorn-eq presets: the factory presets, then the user presets; what is wrong with the user preset
// file goes to stderr.
int runPresets();
} // namespace vorn::eq
