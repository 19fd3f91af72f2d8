// The figures the meters' tooltips and the manual give for reading them: 0 VU is about -3 dBFS peak on a
// sine, a mix at -18 dBFS RMS barely moves the needle, and TUBE HEAT reads about 5 % there, 13 % at -6 dBFS
// and 21 % at full scale (sines, every control at its default).

#include "TestHelpers.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Reading
{
    float level, heat;
};

// Two seconds of a 1 kHz sine of the given peak, in 512-sample blocks at 48 kHz: the readings settle.
Reading readingsFor(float peakDb)
{
    VornSchematicPluginAudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay(rate, block);
    juce::AudioBuffer<float> audio(2, (int) (2 * rate));
    const auto peak = juce::Decibels::decibelsToGain(peakDb);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample(
                ch, i, peak * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    vorn::test::processInBlocks(processor, audio, block);
    const auto readings = processor.meterReadings.read();
    return {readings.inputLevel, readings.tubeHeat};
}

TEST(MeterFigures, ZeroVuIsAboutMinusThreeDbfsPeakAndTheHeatFiguresHold)
{
    // The needle is linear in amplitude with +3 VU at full sweep, so 0 VU sits at 0.708 of it.
    const auto zeroVu = juce::Decibels::decibelsToGain(-3.0f);
    const auto atZeroVu = readingsFor(-3.0f);
    EXPECT_NEAR(atZeroVu.level, zeroVu, 0.03f);

    // -18 dBFS RMS on a sine is -15 dBFS peak: under a fifth of the sweep, about -20 VU.
    const auto mix = readingsFor(-15.0f);
    EXPECT_LT(mix.level, 0.2f);

    // TUBE HEAT on the same sines: the needle's -18 dBFS RMS mix, -6 dBFS and full scale.
    EXPECT_NEAR(mix.heat, 0.05f, 0.01f);
    EXPECT_NEAR(readingsFor(-6.0f).heat, 0.13f, 0.015f);
    EXPECT_NEAR(readingsFor(0.0f).heat, 0.21f, 0.015f);
}
} // namespace
