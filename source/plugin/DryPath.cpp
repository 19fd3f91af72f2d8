#include "plugin/DryPath.h"

void DryPath::prepare(double sampleRate, int numChannels, int maxBlockSize, int longestLatency,
                      bool processed)
{
    longestDelay = std::max(0, longestLatency);
    delaySamples = std::min(delaySamples, longestDelay);
    delayChannels = numChannels;
    // Room for the longest delay behind a whole block written ahead of it.
    history.setSize(numChannels, longestDelay + std::max(1, maxBlockSize));
    reset();
    if (dry.getNumChannels() != numChannels || dry.getNumSamples() != maxBlockSize)
        dry.setSize(numChannels, maxBlockSize);
    ramp.reset(std::max(1, juce::roundToInt(rampSeconds * sampleRate)));
    ramp.setCurrentAndTargetValue(processed ? 1.0 : 0.0);
}

void DryPath::setLatency(int samples) noexcept
{
    delaySamples = std::clamp(samples, 0, longestDelay);
}

void DryPath::reset() noexcept
{
    history.clear();
    writePosition = 0;
}

void DryPath::fadeTo(bool processed) noexcept
{
    const auto target = processed ? 1.0 : 0.0;
    if (target != ramp.getTargetValue())
        ramp.setTargetValue(target);
}

void DryPath::capture(const juce::AudioBuffer<float>& block, int numChannels)
{
    const auto numSamples = block.getNumSamples();
    numChannels = std::min(numChannels, delayChannels);
    dry.setSize(std::max(numChannels, dry.getNumChannels()), std::max(numSamples, dry.getNumSamples()), true,
                false, true);
    // Host blocks longer than the ring's spare room go through in pieces.
    const auto piece = history.getNumSamples() - longestDelay;
    if (numChannels <= 0 || piece <= 0)
        return;
    for (int start = 0; start < numSamples; start += piece)
    {
        const auto length = std::min(piece, numSamples - start);
        for (int ch = 0; ch < numChannels; ++ch)
            delayInto(block.getReadPointer(ch, start), dry.getWritePointer(ch, start), ch, length);
        // A channel the block does not carry hears silence, so its history stays in step.
        for (int ch = numChannels; ch < delayChannels; ++ch)
            silenceInto(ch, length);
        writePosition = (writePosition + length) % history.getNumSamples();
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
        const auto wet = (float) std::clamp(ramp.getNextValue(), 0.0, 1.0);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample(ch, i);
            block.setSample(ch, i, d + wet * (block.getSample(ch, i) - d));
        }
    }
}

// Writes the input at the write position, then reads the same length delaySamples behind it. A
// piece is never longer than the ring's spare room, so each copy wraps once at most.
void DryPath::delayInto(const float* in, float* out, int channel, int numSamples) noexcept
{
    const auto size = history.getNumSamples();
    auto* ring = history.getWritePointer(channel);
    const auto firstIn = std::min(numSamples, size - writePosition);
    std::copy(in, in + firstIn, ring + writePosition);
    std::copy(in + firstIn, in + numSamples, ring);

    const auto readPosition = (writePosition - delaySamples + size) % size;
    const auto firstOut = std::min(numSamples, size - readPosition);
    std::copy(ring + readPosition, ring + readPosition + firstOut, out);
    std::copy(ring, ring + (numSamples - firstOut), out + firstOut);
}

void DryPath::silenceInto(int channel, int numSamples) noexcept
{
    const auto size = history.getNumSamples();
    const auto first = std::min(numSamples, size - writePosition);
    history.clear(channel, writePosition, first);
    history.clear(channel, 0, numSamples - first);
}
