#pragma once

#include "dsp/ChannelModel.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// Turns each block's peaks and heat into the eight readings the editor shows. The readings stay
// members of the processor, where the editor reads them; this only writes them.
class MeterReadings
{
public:
    struct Targets
    {
        std::atomic<float>&inputLevelLeft, &inputLevelRight, &outputLevelLeft, &outputLevelRight, &inputLevel,
            &outputLevel, &tubeHeat, &tubeGlow;
    };

    struct StereoPeaks
    {
        float left = 0.0f, right = 0.0f;
    };

    // The most the meters show; a sample that is not a finite number counts as this.
    static constexpr float nonFinitePeak = 1.25f;

    explicit MeterReadings(Targets t) : targets(t) {}

    // Largest absolute sample; true in finite when every sample was a finite number.
    static float peakOf(const float* samples, int numSamples, bool& finite) noexcept;
    // Channel 0 and 1, or channel 0 twice for a one-channel block.
    static StereoPeaks peaksOf(const juce::AudioBuffer<float>& block, bool& finite) noexcept;

    void publishLevels(StereoPeaks in, StereoPeaks out) noexcept;
    void publishHeat(float blockHeatMax, const tubeeq::ChannelSettings& settings) noexcept;
    // While bypassed the output is the input and the heat cools.
    void publishBypassed(StereoPeaks in) noexcept;

private:
    Targets targets;
};
