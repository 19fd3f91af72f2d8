/*
 * Guards the active slot and the kept tree with one lock, and passes trees in and out as deep
 * copies.
 */
#include "Comparison.h"

Comparison::Slot Comparison::getActive() const
{
    const juce::ScopedLock hold(lock);
    return active;
}

juce::ValueTree Comparison::getKept() const
{
    const juce::ScopedLock hold(lock);
    return kept.createCopy();
}

void Comparison::set(Slot newActive, const juce::ValueTree& newKept)
{
    // Declared before the lock, so the tree swapped out is let go only after unlocking.
    auto copy = newKept.createCopy();
    const juce::ScopedLock hold(lock);
    active = newActive;
    std::swap(kept, copy);
}
