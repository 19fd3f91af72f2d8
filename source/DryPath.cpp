/*
 * Keeps a copy of the input, delayed by the latency given to setLatency, and fades between it and
 * the processed signal when the power changes. For each block, capture must run before processing
 * overwrites the samples, because playDry and crossfade read what it stored. setPower only moves
 * the ramp's target; crossfade advances the ramp.
 */
#include "DryPath.h"

void DryPath::prepare(double sampleRate, int numChannels, int maxBlockSize, int longestLatency, bool powerOn)
{
    delay.setMaximumDelayInSamples(std::max(1, longestLatency));
    delay.prepare({sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels});
    delayChannels = numChannels;
    if (dry.getNumChannels() != numChannels || dry.getNumSamples() != maxBlockSize)
        dry.setSize(numChannels, maxBlockSize);
    ramp.reset(std::max(1, juce::roundToInt(rampSeconds * sampleRate)));
    ramp.setCurrentAndTargetValue(powerOn ? 1.0 : 0.0);
}

void DryPath::setLatency(int samples) noexcept
{
    delay.setDelay((float) samples);
}

void DryPath::reset() noexcept
{
    delay.reset();
}

bool DryPath::setPower(bool on) noexcept
{
    const auto target = on ? 1.0 : 0.0;
    if (target == ramp.getTargetValue())
        return false;
    // Power restored during a fade out, say at 0.4, gives false, and the ramp climbs again from
    // 0.4.
    const auto fromFullyOff = on && ramp.getCurrentValue() <= 0.001;
    ramp.setTargetValue(target);
    return fromFullyOff;
}

void DryPath::capture(const juce::AudioBuffer<float>& block, int numChannels)
{
    const auto numSamples = block.getNumSamples();
    numChannels = std::min(numChannels, delayChannels);
    // Grows but never shrinks, so blocks within the prepared size cause no allocation.
    dry.setSize(std::max(numChannels, dry.getNumChannels()), std::max(numSamples, dry.getNumSamples()), true,
                false, true);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = block.getReadPointer(ch);
        auto* out = dry.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
        {
            // Pushing before popping lets a delay of 0 return the sample just written.
            delay.pushSample(ch, in[i]);
            out[i] = delay.popSample(ch);
        }
    }
}

void DryPath::playDry(juce::AudioBuffer<float>& block, int numChannels) const
{
    for (int ch = 0; ch < numChannels; ++ch)
        block.copyFrom(ch, 0, dry, ch, 0, block.getNumSamples());
}

void DryPath::crossfade(juce::AudioBuffer<float>& block, int numChannels) noexcept
{
    if (!ramp.isSmoothing() && ramp.getTargetValue() >= 1.0)
        return;
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        // One step per sample, shared by the channels; stepping inside the channel loop would make
        // a stereo fade twice as fast. With wet 0.25, dry 0.4 and processed 0.8, the output is
        // 0.5.
        const auto wet = (float) std::clamp(ramp.getNextValue(), 0.0, 1.0);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample(ch, i);
            block.setSample(ch, i, d + wet * (block.getSample(ch, i) - d));
        }
    }
}
