#pragma once

#include "UserPresetStore.h"

#include <optional>

// What reading the user preset file found, for the store and for tools that tell the user about it.
struct UserPresetFileReading
{
    // Nothing when the file is missing or is not a preset list.
    std::optional<std::vector<UserPreset>> presets;
    // Why an existing file is not a preset list; empty otherwise.
    juce::String problem;
    // What was mended to read it (bytes that are not UTF-8, read as U+FFFD); empty otherwise.
    juce::String repair;
    // One line per value left out, naming the preset and the parameter.
    juce::StringArray droppedValues;
    // The file holds something that writing the list back would lose: it cannot be read or parsed, or
    // was read only after a repair. It is kept as a backup before it is written over.
    bool keepBeforeWriting = false;
};

UserPresetFileReading readUserPresetFile(const juce::File& file);

// Where an unreadable file is kept: beside it, "User Presets.unreadable-YYYYMMDD-HHMMSS.xml", with a
// number added when a backup of that second exists already.
juce::File userPresetBackupFileFor(const juce::File& file, juce::Time when);
