/*
 * Reduces each block to peaks and blends them, with the heat, into the shared atomics by
 * exponential smoothing. Call publishLevels before publishHeat, which reads the smoothed input and
 * output levels back. Each update is a separate load and store, so only one thread may publish.
 */
#include "MeterReadings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
float smoothed(const std::atomic<float>& previous, float peak)
{
    // From 0.5, a peak of 1.0 moves the reading to 0.6.
    return 0.8f * previous.load(std::memory_order_relaxed) + 0.2f * peak;
}
} // namespace

float MeterReadings::peakOf(const float* samples, int numSamples, bool& finite) noexcept
{
    float peak = 0.0f;
    bool allFinite = true;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs(samples[i]);
        // False for infinities and NaN alike.
        if (magnitude <= std::numeric_limits<float>::max())
            peak = std::max(peak, magnitude);
        else
            allFinite = false;
    }
    // Only ever cleared here, so the caller sets it to true first and one flag can gather several
    // channels or blocks.
    finite = finite && allFinite;
    // A bad sample must not pin the meters: it counts as their full scale and decays as usual.
    return allFinite ? peak : std::max(peak, nonFinitePeak);
}

MeterReadings::StereoPeaks MeterReadings::peaksOf(const juce::AudioBuffer<float>& block,
                                                  bool& finite) noexcept
{
    // The block must have at least one channel, since channel 0 is read unconditionally.
    const auto n = block.getNumSamples();
    const auto left = peakOf(block.getReadPointer(0), n, finite);
    return {left, block.getNumChannels() > 1 ? peakOf(block.getReadPointer(1), n, finite) : left};
}

void MeterReadings::publishLevels(StereoPeaks in, StereoPeaks out) noexcept
{
    const auto inL = smoothed(targets.inputLevelLeft, in.left);
    const auto inR = smoothed(targets.inputLevelRight, in.right);
    const auto outL = smoothed(targets.outputLevelLeft, out.left);
    const auto outR = smoothed(targets.outputLevelRight, out.right);
    targets.inputLevelLeft.store(inL);
    targets.inputLevelRight.store(inR);
    targets.outputLevelLeft.store(outL);
    targets.outputLevelRight.store(outR);
    targets.inputLevel.store(std::max(inL, inR));
    targets.outputLevel.store(std::max(outL, outR));
}

void MeterReadings::publishHeat(float blockHeatMax, const tubeeq::ChannelSettings& s) noexcept
{
    // Only input gain above 0 dB adds drive; a cut does not offset the boosts.
    const auto drivePresence = std::clamp(0.02f * s.lowBoost + 0.014f * s.lowAtten + 0.022f * s.highBoost +
                                              0.014f * s.highAtten + 0.018f * std::max(s.inputDb, 0.0f),
                                          0.0f, 1.0f);
    // The 0.08 floor lets the settings add a little warmth even with no input.
    const auto levelFactor = 0.08f + std::clamp(1.4f * targets.inputLevel.load(), 0.0f, 1.0f);
    // With blockHeatMax 0.2, lowBoost 10 alone and input level 0.5, drivePresence is 0.2 and
    // levelFactor 0.78, so the target is 0.37 + 0.133, about 0.50. A cold tubeHeat then rises to
    // about 0.08 in one block.
    const auto heatTarget =
        std::clamp(1.85f * blockHeatMax + 0.85f * drivePresence * levelFactor, 0.0f, 1.0f);
    targets.tubeHeat.store(0.84f * targets.tubeHeat.load() + 0.16f * heatTarget);
    targets.tubeGlow.store(
        0.82f * targets.tubeGlow.load() +
        0.18f * std::clamp(1.12f * heatTarget + 0.08f * targets.outputLevel.load(), 0.0f, 1.0f));
}

void MeterReadings::publishBypassed(StereoPeaks in) noexcept
{
    // Input and output are smoothed from their own previous readings, so the two meters converge
    // over several blocks instead of jumping together.
    publishLevels(in, in);
    targets.tubeHeat.store(targets.tubeHeat.load() * 0.85f);
    targets.tubeGlow.store(targets.tubeGlow.load() * 0.82f);
}
