#pragma once

#include "Parameters.h"

#include <juce_data_structures/juce_data_structures.h>

// A/B: two settings to compare. The live parameters are the setting in use; the other one is kept here,
// as a tree of the state chunk's shape. Written on the message thread; hosts may read it for the state
// chunk on any thread.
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

    Slot getActive() const;
    // A copy of the setting not in use; invalid until the first switch or copy.
    juce::ValueTree getKept() const;
    void set(Slot active, const juce::ValueTree& kept);
    void reset() { set(Slot::a, {}); }

private:
    juce::CriticalSection lock;
    Slot active = Slot::a;
    juce::ValueTree kept;
};
