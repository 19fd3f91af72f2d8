#pragma once

#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

class ActivePreset;

// A/B: two settings to compare. The live parameters are the setting in use; the other one is kept here,
// as a tree of the state chunk's shape, with the preset it came from. Changed on the message thread; hosts
// may read it for the state chunk on any thread.
class Comparison
{
public:
    enum class Slot
    {
        a,
        b
    };

    static constexpr Slot other(Slot slot) { return slot == Slot::a ? Slot::b : Slot::a; }
    static const char* letter(Slot slot) { return slot == Slot::a ? "A" : "B"; }
    // Power and oversampling stay global: a comparison is of the equalisation.
    static constexpr bool holds(const ParameterInfo& info)
    {
        return info.which != Param::power && info.which != Param::oversampling;
    }

    Comparison(juce::AudioProcessorValueTreeState& parameterTree, ActivePreset& activePreset);

    // The slot in use and a copy of the setting not in use (invalid until the first switch or copy),
    // read together.
    struct State
    {
        Slot active = Slot::a;
        juce::ValueTree kept;
    };
    State getState() const;
    Slot getActive() const { return getState().active; }
    void setState(Slot active, const juce::ValueTree& kept);
    void reset() { setState(Slot::a, {}); }

    // Message thread. The live setting: the values a comparison holds and the preset in use.
    juce::ValueTree capture() const;
    // Sets the setting's values as host gestures and names its preset.
    void apply(const juce::ValueTree& setting);
    // Keeps the live setting for the slot in use and brings in the other one (the first time, a copy of the
    // live one). False when the slot is already in use.
    bool select(Slot slot);
    // Copies one setting over the other, whichever of the two is live. True when the live one changed.
    bool copy(Slot from, Slot to);
    // The live setting was just saved as a user preset: the kept one, if it was named as the live one was
    // (program, user preset) and holds exactly the saved values, is named after the saved preset too.
    void nameKeptSettingIfItHolds(int program, const juce::String& userPresetName,
                                  const juce::String& savedName,
                                  const std::map<juce::String, float>& savedValues);

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    ActivePreset& activePreset;
    juce::CriticalSection lock;
    State state;
};
