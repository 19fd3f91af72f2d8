#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

// Preset names are shown on one line of the faceplate and stored in chunks and files: a name longer than
// this, or with control characters (a newline would show on two lines), is cut and cleaned the same way
// whether it was typed or restored.
inline constexpr int maxPresetNameLength = 128;
juce::String cleanPresetName(const juce::String& name);

// Which preset is in use: a factory program, or a user preset by name, and the values it holds, which the
// modified mark compares the live parameters with. Hosts change programs and restore state on threads of
// their own while the editor reads this on the message thread, so every member is read and written under
// one lock; a user preset's values are only looked up on the message thread, where the store lives.
class ActivePreset : private juce::AsyncUpdater
{
public:
    // Parameter ID to real value, as a user preset holds them.
    using Values = std::map<juce::String, float>;
    // Message thread: a user preset's values as the preset file holds them; nothing when it holds none
    // under that name.
    using FindUserPreset = std::function<std::optional<Values>(const juce::String& name)>;

    explicit ActivePreset(FindUserPreset findUserPreset);
    ~ActivePreset() override;

    // The factory program last chosen; it stays when a user preset is chosen after it.
    int getProgram() const;
    // The user preset in use; empty when a factory program is.
    juce::String getUserPresetName() const;
    // Both, read together.
    std::pair<int, juce::String> get() const;

    // Any thread: a factory program was chosen (the index is clamped to the table).
    void programChosen(int program);
    // Message thread: a user preset was recalled or saved with these values. Nothing means that the preset
    // file does not hold them (its write failed), so the setting cannot be recalled as it stands.
    void userPresetChosen(const juce::String& name, std::optional<Values> values);
    // Any thread: names the preset that an undo step or an A/B setting was using, without applying values.
    // A negative program keeps the current one.
    void restore(int program, const juce::String& userPresetName);
    // Any thread: the same for a restored state chunk. A host that repeats the restored program right after
    // the restore (some re-apply their own remembered program) must not replace the restored values.
    void restoreState(int program, const juce::String& userPresetName);
    // Whether a host's change to this program should apply the program's values: false only for the first
    // program change after a restored state, when it repeats the program the state names.
    bool takeHostProgramChange(int program);

    // Message thread: the store renamed or removed a user preset.
    void userPresetRenamed(const juce::String& from, const juce::String& to);
    void userPresetRemoved(const juce::String& name);

    // True when a value differs from the preset's, or the preset's values are not known (a user preset no
    // longer in the file). holds(id, value) says whether the live parameter holds that value.
    bool isModified(const std::function<bool(const juce::String& id, float value)>& holds) const;
    // Any thread: moves with every change of what get() or isModified() answer (the live values aside), so
    // a display can look again only when it moved.
    unsigned getRevision() const { return revision.load(std::memory_order_acquire); }

private:
    void handleAsyncUpdate() override;
    void set(int program, const juce::String& userPresetName, std::optional<Values> values);
    void name(int program, const juce::String& userPresetName);

    FindUserPreset findUserPreset;
    juce::CriticalSection lock;
    int program = 0;
    juce::String userPresetName;
    std::optional<Values> reference;
    // Bumped by every change, so that a user preset's values looked up later belong to the latest naming.
    unsigned generation = 0;
    std::atomic<unsigned> revision{0};
    bool lookupPending = false;
    // The program a restored state named, until the next program change.
    int restoredProgram = -1;

    JUCE_DECLARE_NON_COPYABLE(ActivePreset)
};
