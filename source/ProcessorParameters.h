#pragma once

#include "dsp/ChannelModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The fifteen parameters as their own types, looked up once from the tree; the audio thread reads
// them once per block without any string look-up. The layout guarantees every one exists.
struct ProcessorParameters
{
    explicit ProcessorParameters(juce::AudioProcessorValueTreeState& tree);

    tubeeq::ChannelSettings channelSettings() const noexcept;
    int oversamplingChoice() const noexcept { return oversampling.getIndex(); }
    bool powerOn() const noexcept { return power.get(); }

    juce::AudioParameterFloat &input, &lowBoost, &lowAtten, &lowFreq, &highBoost, &bandwidth, &highQ,
        &highFreq, &highAtten, &highAttenFreq, &highAttenSlope, &output;
    juce::AudioParameterChoice &lfExtension, &oversampling;
    juce::AudioParameterBool& power;
};
