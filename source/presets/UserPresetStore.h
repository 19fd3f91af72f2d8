#pragma once

#include "presets/UserPresetFile.h"
#include <functional>

#include <juce_core/juce_core.h>
#include <memory>
#include <optional>
#include <vector>

// The user preset list of one file, which every instance of the plug-in and vorn-eq share. Each change is
// applied to what the file holds now, read and written under a lock on the file's folder, so that no
// instance writes over a change it has not seen. A file that exists but cannot be read is moved aside to a
// dated backup before it is first written over. Message thread only; the background changes run their
// read-change-write on a worker thread and apply its result on the message thread.
class UserPresetStore
{
public:
    static constexpr juce::int64 maxFileBytes = maxUserPresetFileBytes;
    // Another process holds the lock only while it rewrites the file, a few milliseconds.
    static constexpr int defaultLockTimeoutMilliseconds = 5000;

    explicit UserPresetStore(juce::File presetsFile,
                             int lockTimeoutMilliseconds = defaultLockTimeoutMilliseconds);
    ~UserPresetStore();

    const juce::File& getFile() const noexcept { return file; }
    // How long a write waits for another holder of the folder's lock before it fails. Changes made after.
    void setLockTimeout(int milliseconds) noexcept { lockTimeoutMilliseconds = milliseconds; }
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
    // The same without waiting on the folder's lock: a failed write is retried in the background (this
    // list stays as it is meanwhile), and nothing is read while a background change is on its way.
    void refreshWithoutWaiting();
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

    // The same three changes with the file's read-change-write on a worker thread, so that a lock held
    // elsewhere never holds up the message thread. When the file is written (or the write failed), the
    // list, the active name and the notice change on the message thread, and then done is called there
    // with whether it was written; neither happens once the store is gone. Changes run in the order made.
    // False when refused at once, as the waiting versions refuse.
    using Done = std::function<void(bool written)>;
    bool addOrReplaceInBackground(const UserPreset& preset, Done done);
    void removeInBackground(int index, Done done);
    bool renameInBackground(int index, const juce::String& newName, Done done);
    // A background change has not been applied yet.
    bool isWriting() const noexcept { return pendingWrites > 0; }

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
    using Change = std::function<void(std::vector<UserPreset>&)>;
    // Builds the list to write from what the file holds (nothing when it cannot be read).
    using BuildList = std::function<std::vector<UserPreset>(const std::optional<std::vector<UserPreset>>&)>;

    // What one write did. Made on any thread from its inputs alone.
    struct WriteOutcome
    {
        std::vector<UserPreset> list; // the list after the change
        bool written = false;
        juce::File backup;
        juce::String problem, notice;
    };

    // Applies change to what the file holds now, or to fallback when the file cannot be read, and writes
    // the result. Touches nothing but the file: safe on the worker thread.
    static WriteOutcome changeFile(const juce::File& file, int lockTimeoutMilliseconds,
                                   const std::vector<UserPreset>& fallback, const Change& change);
    // Under the folder's lock: reads the file, moves it aside when it cannot be read, and writes the list
    // that build makes.
    static WriteOutcome writeLocked(const juce::File& file, int lockTimeoutMilliseconds,
                                    const BuildList& build);

    bool changeOnDisk(const Change& change);
    void changeInBackground(Change change, std::function<void(const WriteOutcome&)> applied);
    void record(const WriteOutcome& outcome) const;

    juce::File file;
    int lockTimeoutMilliseconds;
    std::vector<UserPreset> presets;
    juce::String activeName;
    bool unsaved = false;
    int pendingWrites = 0;
    // What the last write found; written by the const save() too.
    mutable juce::File lastBackup;
    mutable juce::String lastWriteProblem, notice;

    // The worker thread the background changes run on, shared by every store; taken with the first.
    class Worker;
    std::shared_ptr<Worker> worker;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UserPresetStore)
};
