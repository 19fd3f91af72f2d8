#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Sets every parameter of the tree to the exact normalised form of its stored value and tells the host
// each value. The tree writes only values that change, so a host that left a switch or a selector
// between its steps, or set a value the parameter rounded away, would keep seeing its own value; and
// the LV2 wrapper tells the host only the values its listener hears. The stored values, and so the
// sound, do not change.
void announceStoredParameterValues(juce::AudioProcessorValueTreeState& tree);

// Sets a parameter to a real value as one host-recordable gesture: begin, value, end. Unknown IDs are
// ignored.
void setParameterAsGesture(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
