#pragma once

#include "presets/UserPresetFile.h"
#include <functional>

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// The user preset list of one file, which every instance of the plug-in and vorn-eq share. Each change is
// applied to what the file holds now, read and written under a lock on the file's folder, so that no
// instance writes over a change it has not seen. A file that exists but cannot be read is moved aside to a
// dated backup before it is first written over. Message thread only.
class UserPresetStore
{
public:
    static constexpr juce::int64 maxFileBytes = maxUserPresetFileBytes;
    // Another process holds the lock only while it rewrites the file, a few milliseconds.
    static constexpr int lockTimeoutMilliseconds = 5000;

    explicit UserPresetStore(juce::File presetsFile);

    const juce::File& getFile() const noexcept { return file; }
    // In list order: file order after reading, new presets at the end, replaced ones in place.
    const std::vector<UserPreset>& getPresets() const noexcept { return presets; }
    // The preset recalled or saved most recently; empty when none.
    const juce::String& getActiveName() const noexcept { return activeName; }
    void setActiveName(const juce::String& name) { activeName = name; }
    // The last change could not be written; refresh() retries it.
    bool hasUnsavedChanges() const noexcept { return unsaved; }

    // Replaces the list with what the file holds now (empty when it cannot be read).
    void load();
    // Picks up what other instances wrote. Keeps this list while the file cannot be read, and after a
    // failed write retries it on top of the file, so that no preset shown here goes missing.
    void refresh();
    // Writes this list over the file. False when it could not be written.
    bool save() const;
    // Stores a preset under its trimmed name, replacing one whose name differs only in letter case, and
    // makes it the active one. False when it is refused: nameless or empty. A change the file could not
    // take stays in the list (hasUnsavedChanges).
    bool addOrReplace(const UserPreset& preset);
    // Removes the preset at index (the same name on disk, when another instance changed the file) and
    // clears the active name if it was that preset's.
    void remove(int index);
    // Gives the preset at index a new trimmed name, replacing another preset of that name as saving under
    // it would; the active name follows the preset. False when refused: nameless, or no such preset.
    bool rename(int index, const juce::String& newName);

    // Says, once, what the user should know about the last write: where an unreadable file was kept, or
    // why the write failed. Empty when there is nothing to tell.
    juce::String takeNotice();
    // Where the last write moved an unreadable file; nothing when it moved none.
    const juce::File& getLastBackup() const noexcept { return lastBackup; }
    // Why the last write failed; empty after a good one.
    const juce::String& getLastWriteProblem() const noexcept { return lastWriteProblem; }
    // The "not saved" alert's text for the last failed write: the file, why, and that the change is kept.
    juce::String describeWriteFailure() const;

    static juce::String writeFailureText(const juce::File& file, const juce::String& reason);
    // Why the file could not be written, as far as its folder shows it, for a failure that gave no reason.
    static juce::String writeProblemOf(const juce::File& file);

private:
    // Builds the list to write from what the file holds (nothing when it cannot be read).
    using BuildList = std::function<std::vector<UserPreset>(const std::optional<std::vector<UserPreset>>&)>;

    bool changeOnDisk(const std::function<void(std::vector<UserPreset>&)>& change);
    // Under the folder's lock: reads the file, moves it aside when it cannot be read, and writes the list
    // that build makes. Records what happened for takeNotice().
    bool writeLocked(const BuildList& build) const;

    juce::File file;
    std::vector<UserPreset> presets;
    juce::String activeName;
    bool unsaved = false;
    // What the last write found; written by the const save() too.
    mutable juce::File lastBackup;
    mutable juce::String lastWriteProblem, notice;
};
