#pragma once

#include "dsp/ChannelModel.h"
#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Typed handles on the tree's parameters, found once from the parameter table; the audio thread reads
// them once per block without any string look-up. The layout guarantees every one exists.
class ProcessorParameters
{
public:
    explicit ProcessorParameters(juce::AudioProcessorValueTreeState& tree);

    // The real value: dB or the like for numbers, the index of a selector or choice, 0 or 1 for a toggle.
    float get(Param which) const noexcept;
    // The value rounded to the nearest index.
    int index(Param which) const noexcept { return juce::roundToInt(get(which)); }

    tubeeq::ChannelSettings channelSettings() const noexcept;
    int oversamplingChoice() const noexcept { return index(Param::oversampling); }
    bool powerOn() const noexcept { return get(Param::power) >= 0.5f; }

private:
    // One of the three is set, by the row's kind.
    struct Handle
    {
        juce::AudioParameterFloat* number = nullptr;
        juce::AudioParameterChoice* choice = nullptr;
        juce::AudioParameterBool* toggle = nullptr;
    };
    std::array<Handle, parameterTable.size()> handles;
};
