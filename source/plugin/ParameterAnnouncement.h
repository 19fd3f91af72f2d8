#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Sets every parameter of the tree to the exact normalised form of its stored value and tells the host
// each value. The tree writes only values that change, so a host that left a switch or a selector
// between its steps, or set a value the parameter rounded away, would keep seeing its own value; and
// the LV2 wrapper tells the host only the values its listener hears. The stored values, and so the
// sound, do not change.
void announceStoredParameterValues(juce::AudioProcessorValueTreeState& tree);

// Sets a parameter to a real value as one host-recordable gesture: begin, value, end. Unknown IDs are
// ignored.
void setParameterAsGesture(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

// A VST3 host that picks a program right before it restores a state (Ardour does, on reopening a
// session) keeps the program's values in the wrapper's list of changes to report, which a restore cannot
// update, and later pushes them back. So after a restore, the next audio block tells the host each
// restored value once more, the way automation is reported from the audio thread.
class RestoredValuesReport
{
public:
    void request() noexcept { pending.store(true); }
    // Audio thread.
    void sendIfRequested(juce::AudioProcessor& processor) noexcept
    {
        if (!pending.exchange(false))
            return;
        for (auto* parameter : processor.getParameters())
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
    }

private:
    std::atomic<bool> pending{false};
};
