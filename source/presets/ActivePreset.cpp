/*
 * Holds a program index, a user preset name and the reference values that the live parameters are
 * compared with, all under one lock. Choosing or naming a preset replaces the three together
 * through set(), which also moves generation and revision. On the message thread a name's values
 * are looked up at once; on another thread the name is stored without values and
 * handleAsyncUpdate() fills them in later, provided generation has not moved. Until then
 * isModified() answers true.
 */
#include "presets/ActivePreset.h"

#include "presets/FactoryPresets.h"

#include <algorithm>

juce::String cleanPresetName(const juce::String& name)
{
    juce::String cleaned;
    cleaned.preallocateBytes((size_t) std::min(name.getNumBytesAsUTF8(), (size_t) maxPresetNameLength * 4));
    int length = 0;
    // The limit counts characters before the trim: 130 characters starting with two spaces end up
    // as 126.
    for (auto p = name.getCharPointer(); !p.isEmpty() && length < maxPresetNameLength; ++p, ++length)
    {
        const auto c = *p;
        // Control characters turn into spaces rather than vanish, so "Warm\nBass" becomes "Warm
        // Bass".
        cleaned += (c < 0x20 || (c >= 0x7f && c < 0xa0)) ? juce::juce_wchar(' ') : c;
    }
    return cleaned.trim();
}

namespace
{
// Oversampling and power are the same for every program, so they do not count as an edit.
ActivePreset::Values programValues(int program)
{
    // The index goes straight into the table, so it must already be clamped.
    ActivePreset::Values values;
    for (const auto& info : parameterTable)
        if (info.heldByFactoryPresets)
            values[info.id] = factoryPresets[(size_t) program].valueOf(info.which);
    return values;
}

bool onMessageThread()
{
    // With no message manager there is no loop to deliver an async update, so the caller counts as
    // the message thread and looks values up directly.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

int clampProgram(int program)
{
    return std::clamp(program, 0, numFactoryPresets - 1);
}
} // namespace

ActivePreset::ActivePreset(FindUserPreset find) : findUserPreset(std::move(find)), reference(programValues(0))
{
}

ActivePreset::~ActivePreset()
{
    // An update still queued must not reach a destroyed object.
    cancelPendingUpdate();
}

int ActivePreset::getProgram() const
{
    const juce::ScopedLock hold(lock);
    return program;
}

juce::String ActivePreset::getUserPresetName() const
{
    const juce::ScopedLock hold(lock);
    return userPresetName;
}

std::pair<int, juce::String> ActivePreset::get() const
{
    const juce::ScopedLock hold(lock);
    return {program, userPresetName};
}

void ActivePreset::set(int newProgram, const juce::String& newName, std::optional<Values> values)
{
    const juce::ScopedLock hold(lock);
    ++generation;
    ++revision;
    // An update already queued for an earlier name then returns without a lookup.
    lookupPending = false;
    program = newProgram;
    userPresetName = newName;
    reference = std::move(values);
}

void ActivePreset::programChosen(int newProgram)
{
    const auto clamped = clampProgram(newProgram);
    set(clamped, {}, programValues(clamped));
}

void ActivePreset::userPresetChosen(const juce::String& name, std::optional<Values> values)
{
    set(getProgram(), name, std::move(values));
}

void ActivePreset::name(int newProgram, const juce::String& newName)
{
    const auto cleaned = cleanPresetName(newName);
    const auto kept = newProgram >= 0 ? clampProgram(newProgram) : getProgram();
    // A name of nothing but spaces or control characters selects the factory program instead.
    if (cleaned.isEmpty())
        return set(kept, {}, programValues(kept));
    if (onMessageThread())
        return set(kept, cleaned, findUserPreset != nullptr ? findUserPreset(cleaned) : std::nullopt);

    // The store is the message thread's: its values are looked up there.
    set(kept, cleaned, std::nullopt);
    {
        // set() has just cleared this flag, so it is raised afterwards, and before the trigger, or
        // the callback could find it false and do nothing.
        const juce::ScopedLock hold(lock);
        lookupPending = true;
    }
    triggerAsyncUpdate();
}

void ActivePreset::restore(int newProgram, const juce::String& newName)
{
    name(newProgram, newName);
}

void ActivePreset::restoreState(int newProgram, const juce::String& newName)
{
    name(newProgram, newName);
    const juce::ScopedLock hold(lock);
    restoredProgram = newProgram >= 0 ? clampProgram(newProgram) : -1;
}

bool ActivePreset::takeHostProgramChange(int newProgram)
{
    const juce::ScopedLock hold(lock);
    const auto repeatsRestored = restoredProgram >= 0 && restoredProgram == clampProgram(newProgram);
    // Cleared whether or not it matched: after a state naming program 3, the first change to 3
    // returns false, a second one true.
    restoredProgram = -1;
    return !repeatsRestored;
}

void ActivePreset::handleAsyncUpdate()
{
    juce::String name;
    unsigned namedAt = 0;
    {
        const juce::ScopedLock hold(lock);
        if (!lookupPending)
            return;
        name = userPresetName;
        namedAt = generation;
    }
    // Runs without the lock, so the choice can change meanwhile; the generation copied with the
    // name reveals that.
    auto values = findUserPreset != nullptr ? findUserPreset(name) : std::nullopt;
    const juce::ScopedLock hold(lock);
    // A preset chosen since the restore wins over the restored name.
    if (generation != namedAt)
        return;
    lookupPending = false;
    reference = std::move(values);
    ++revision;
}

void ActivePreset::userPresetRenamed(const juce::String& from, const juce::String& to)
{
    const juce::ScopedLock hold(lock);
    if (userPresetName.isNotEmpty() && userPresetName.equalsIgnoreCase(from))
    {
        // The values and generation stay, so a pending lookup goes ahead under the new name.
        userPresetName = to;
        ++revision;
    }
}

void ActivePreset::userPresetRemoved(const juce::String& name)
{
    const juce::ScopedLock hold(lock);
    if (userPresetName.isNotEmpty() && userPresetName == name)
    {
        ++generation;
        ++revision;
        lookupPending = false;
        userPresetName = {};
        // Falls back to the factory program kept beneath the user preset.
        reference = programValues(program);
    }
}

bool ActivePreset::isModified(const std::function<bool(const juce::String& id, float value)>& holds) const
{
    const juce::ScopedLock hold(lock);
    if (!reference.has_value())
        return true;
    return !std::all_of(reference->begin(), reference->end(),
                        [&holds](const auto& entry) { return holds(entry.first, entry.second); });
}
