#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <optional>
#include <vector>

// The user preset file's XML: reading it into a list, with what was wrong or mended, and writing a list.

// One named user preset: parameter ID to real value. A preset read from the file keeps every ID the file
// lists, also IDs that name no parameter.
struct UserPreset
{
    juce::String name;
    std::map<juce::String, float> values;
};

// Real preset files hold tens of kilobytes; a larger one is refused unread, like a damaged one.
inline constexpr juce::int64 maxUserPresetFileBytes = 8 * 1024 * 1024;

// What reading the user preset file found, for the store and for tools that tell the user about it.
struct UserPresetFileReading
{
    // Nothing when the file is missing or is not a preset list.
    std::optional<std::vector<UserPreset>> presets;
    // Each preset's name as the file spells it, spaces kept (a preset's name is trimmed), in list order.
    juce::StringArray writtenNames;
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

// The whole document for a list, in list order, each preset's values in ID order.
juce::String createUserPresetsText(const std::vector<UserPreset>& presets);
