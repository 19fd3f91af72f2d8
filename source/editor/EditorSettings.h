#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorn::editor
{
// The editor's own settings for this user account, kept in a small file beside the user presets
// ("Editor Settings.xml"), shared by every instance in every host.
struct EditorSettings
{
    // The user's choice of the editor's scale; nothing follows the desktop. A host's own scale wins.
    std::optional<float> scale;

    bool operator==(const EditorSettings&) const = default;
};

// The scales the user may choose between.
inline constexpr float chosenScales[] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f};

// Beside the user presets file, wherever that is (VORN_USER_PRESETS_FILE moves both).
juce::File editorSettingsFileBeside(const juce::File& userPresetsFile);

// A missing or unreadable file, or a scale outside the choices' range, reads as no choice.
EditorSettings readEditorSettings(const juce::File& file);
// Written whole through the safe file writer: a crash midway leaves the old file.
juce::Result writeEditorSettings(const juce::File& file, const EditorSettings& settings);
} // namespace vorn::editor
