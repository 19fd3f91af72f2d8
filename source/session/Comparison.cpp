/*
 * Exchanges the live parameters with one kept setting. capture() turns the live values and preset
 * names into a tree and apply() writes such a tree back; select() and copy() combine the two with
 * the slot state. The lock covers access to that state but is not held while parameters change, so
 * listeners called by a change run without it.
 */
#include "session/Comparison.h"

#include "plugin/ParameterAnnouncement.h"
#include "presets/ActivePreset.h"
#include "state/StateTree.h"

Comparison::Comparison(juce::AudioProcessorValueTreeState& tree, ActivePreset& preset)
    : parameterTree(tree), activePreset(preset)
{
}

Comparison::State Comparison::getState() const
{
    const juce::ScopedLock hold(lock);
    // A ValueTree is a reference to shared data, so a deep copy is needed: otherwise a reader on
    // another thread would see nameKeptSettingIfItHolds() change the tree.
    return {state.active, state.kept.createCopy()};
}

void Comparison::setState(Slot newActive, const juce::ValueTree& newKept)
{
    // Declared before the lock, so the old tree swapped into it is released only after the lock
    // is.
    auto copy = newKept.createCopy();
    const juce::ScopedLock hold(lock);
    state.active = newActive;
    std::swap(state.kept, copy);
}

juce::ValueTree Comparison::capture() const
{
    using namespace vorn::state;
    const auto [program, userPresetName] = activePreset.get();
    juce::ValueTree setting(comparisonType);
    setting.setProperty(presetProgramProperty, program, nullptr);
    if (userPresetName.isNotEmpty())
        setting.setProperty(userPresetProperty, userPresetName, nullptr);
    for (const auto& info : parameterTable)
    {
        if (!holds(info))
            continue;
        juce::ValueTree param(paramType);
        param.setProperty(idProperty, juce::String(info.id), nullptr);
        param.setProperty(valueProperty, parameterTree.getRawParameterValue(info.id)->load(), nullptr);
        setting.appendChild(param, nullptr);
    }
    return setting;
}

void Comparison::apply(const juce::ValueTree& setting)
{
    using namespace vorn::state;
    for (const auto& info : parameterTable)
    {
        const auto param = setting.getChildWithProperty(idProperty, juce::String(info.id));
        if (!holds(info) || !param.isValid())
            continue;
        const auto value = (float) param.getProperty(valueProperty);
        // Values that already match are skipped, so the host gets no gesture for them.
        if (parameterTree.getRawParameterValue(info.id)->load() != value)
            setParameterAsGesture(parameterTree, info.id, value);
    }
    activePreset.restore(readProgram(setting), setting.getProperty(userPresetProperty).toString());
}

bool Comparison::select(Slot slot)
{
    const auto [active, kept] = getState();
    if (slot == active)
        return false;
    const auto live = capture();
    // The live setting is stored before apply() overwrites it. On the first switch from A to B
    // nothing is kept yet, so A's values are stored for A and applied again as B's.
    setState(slot, live);
    apply(kept.isValid() ? kept : live);
    return true;
}

bool Comparison::copy(Slot from, Slot to)
{
    if (from == to)
        return false;
    const auto [active, kept] = getState();
    if (from == active)
    {
        // The source is live, so only the kept setting is replaced: with A in use, copying A to B
        // changes no parameter.
        setState(active, capture());
        return false;
    }
    if (!kept.isValid())
        return false;
    apply(kept);
    return true;
}

void Comparison::nameKeptSettingIfItHolds(int program, const juce::String& userPresetName,
                                          const juce::String& savedName,
                                          const std::map<juce::String, float>& savedValues)
{
    using namespace vorn::state;
    const juce::ScopedLock hold(lock);
    auto& kept = state.kept;
    if (!kept.isValid() || readProgram(kept) != program ||
        kept.getProperty(userPresetProperty).toString() != userPresetName)
        return;
    for (const auto& [id, value] : savedValues)
    {
        const auto param = kept.getChildWithProperty(idProperty, id);
        // An id the kept tree lacks does not count as a difference; one that is present must match
        // exactly.
        if (param.isValid() && (float) param.getProperty(valueProperty) != value)
            return;
    }
    kept.setProperty(userPresetProperty, savedName, nullptr);
}
