/*
 * Turns block peaks and heat values into smoothed meter readings held in atomics. Peaks are
 * measured first, publishLevels smooths them, and publishHeat builds on the levels just stored, so
 * it has to follow publishLevels for the same block. Each smoothing step loads the old reading and
 * stores the new one separately, which holds up only with a single writing thread.
 */
#include "plugin/MeterReadings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double referenceRate = 48000.0;
constexpr double referenceBlock = 512.0;

// Moves from the previous reading towards the target: with 0.8 retained, a reading of 0.5 and a
// target of 1 give 0.6.
float smoothed(const std::atomic<float>& previous, float target, float retained)
{
    return retained * previous.load(std::memory_order_relaxed) + (1.0f - retained) * target;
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
    // Only ever cleared here, so one flag gathers the result over several channels; the caller
    // sets it to true beforehand.
    finite = finite && allFinite;
    // A bad sample must not pin the meters: it counts as their full scale and decays as usual.
    return allFinite ? peak : std::max(peak, nonFinitePeak);
}

MeterReadings::StereoPeaks MeterReadings::peaksOf(const juce::AudioBuffer<float>& block,
                                                  bool& finite) noexcept
{
    const auto n = block.getNumSamples();
    const auto left = peakOf(block.getReadPointer(0), n, finite);
    return {left, block.getNumChannels() > 1 ? peakOf(block.getReadPointer(1), n, finite) : left};
}

MeterReadings::Snapshot MeterReadings::read() const noexcept
{
    return {inputLevelLeft.load(), inputLevelRight.load(), outputLevelLeft.load(), outputLevelRight.load(),
            inputLevel.load(),     outputLevel.load(),     tubeHeat.load(),        tubeGlow.load()};
}

void MeterReadings::show(const Snapshot& r) noexcept
{
    inputLevelLeft.store(r.inputLevelLeft);
    inputLevelRight.store(r.inputLevelRight);
    outputLevelLeft.store(r.outputLevelLeft);
    outputLevelRight.store(r.outputLevelRight);
    inputLevel.store(r.inputLevel);
    outputLevel.store(r.outputLevel);
    tubeHeat.store(r.tubeHeat);
    tubeGlow.store(r.tubeGlow);
}

void MeterReadings::prepare(double sampleRate) noexcept
{
    // An unusable rate keeps the factor already in place. At 96 kHz the factor is 1/1024, so 512
    // samples count as half a reference block.
    if (sampleRate > 0.0 && std::isfinite(sampleRate))
        referenceBlocksPerSample = referenceRate / (referenceBlock * sampleRate);
}

float MeterReadings::retainedAfter(float perReferenceBlock, int numSamples) const noexcept
{
    // Two blocks of 256 samples at 48 kHz keep 0.8^0.5 each, about 0.894, and together the same
    // 0.8 as one block of 512. An empty block gives an exponent of 0 and keeps the whole reading.
    return (float) std::pow((double) perReferenceBlock,
                            (double) std::max(numSamples, 0) * referenceBlocksPerSample);
}

void MeterReadings::publishLevels(StereoPeaks in, StereoPeaks out, int numSamples) noexcept
{
    const auto retained = retainedAfter(0.8f, numSamples);
    const auto inL = smoothed(inputLevelLeft, in.left, retained);
    const auto inR = smoothed(inputLevelRight, in.right, retained);
    const auto outL = smoothed(outputLevelLeft, out.left, retained);
    const auto outR = smoothed(outputLevelRight, out.right, retained);
    inputLevelLeft.store(inL);
    inputLevelRight.store(inR);
    outputLevelLeft.store(outL);
    outputLevelRight.store(outR);
    inputLevel.store(std::max(inL, inR));
    outputLevel.store(std::max(outL, outR));
}

void MeterReadings::publishHeat(float blockHeatMax, float drivePresence, int numSamples) noexcept
{
    // The 0.08 floor lets the drive add a little heat even in silence; the factor reaches its top
    // of 1.08 once the input level is about 0.71.
    const auto levelFactor = 0.08f + std::clamp(1.4f * inputLevel.load(), 0.0f, 1.0f);
    const auto heatTarget =
        std::clamp(1.85f * blockHeatMax + 0.85f * drivePresence * levelFactor, 0.0f, 1.0f);
    tubeHeat.store(smoothed(tubeHeat, heatTarget, retainedAfter(0.84f, numSamples)));
    // Glow follows the unsmoothed target, not the stored heat, so the heat's own lag is not added
    // to it.
    tubeGlow.store(smoothed(tubeGlow, std::clamp(1.12f * heatTarget + 0.08f * outputLevel.load(), 0.0f, 1.0f),
                            retainedAfter(0.82f, numSamples)));
}

void MeterReadings::publishBypassed(StereoPeaks in, int numSamples) noexcept
{
    publishLevels(in, in, numSamples);
    // The same as smoothing towards 0: a heat of 1 is down to 0.85 after one reference block.
    tubeHeat.store(tubeHeat.load() * retainedAfter(0.85f, numSamples));
    tubeGlow.store(tubeGlow.load() * retainedAfter(0.82f, numSamples));
}
