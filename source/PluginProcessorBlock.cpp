/*
 * Runs each host block through the oversampled channel model and publishes level and tube readings
 * through atomics. processBlock cuts the block into slices of at most maxBlockSize, and
 * processSlice takes a delayed dry copy, processes the slice in place and crossfades the two while
 * the power ramp runs. processBlockBypassed plays the delayed input alone. Both paths advance the
 * same dry delay line, so its history stays continuous when the host switches between them.
 */
#include "PluginProcessor.h"

namespace
{
float peakOf(const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude(channel, 0, buffer.getNumSamples());
}

// One step per call towards the new peak: from 0, a steady peak of 1.0 reads 0.2, then 0.36, then
// 0.488.
float smoothed(const std::atomic<float>& previous, float peak)
{
    return 0.8f * previous.load(std::memory_order_relaxed) + 0.2f * peak;
}
} // namespace

tubeeq::ChannelSettings VornSchematicPluginAudioProcessor::readChannelSettings() const noexcept
{
    tubeeq::ChannelSettings s;
    s.inputDb = readParameter(inputParam, 0.0f);
    s.lowBoost = readParameter(lowBoostParam, 0.0f);
    s.lowAtten = readParameter(lowAttenParam, 0.0f);
    // The index parameters are read as floats, so rounding rather than truncating makes 1.9999
    // select 2.
    s.lowFreqIndex = juce::roundToInt(readParameter(lowFreqParam, 2.0f));
    s.highBoost = readParameter(highBoostParam, 0.0f);
    s.bandwidth = readParameter(bandwidthParam, 5.0f);
    s.highQ = readParameter(highQParam, 1.0f);
    s.highFreqIndex = juce::roundToInt(readParameter(highFreqParam, 3.0f));
    s.highAtten = readParameter(highAttenParam, 0.0f);
    s.highAttenFreqIndex = juce::roundToInt(readParameter(highAttenFreqParam, 1.0f));
    s.highAttenSlope = juce::roundToInt(readParameter(highAttenSlopeParam, 0.0f));
    s.outputDb = readParameter(outputParam, 0.0f);
    s.lfExtension = readParameter(lfExtensionParam, 0.0f) >= 0.5f;
    return s;
}

void VornSchematicPluginAudioProcessor::clearDryDelay()
{
    dryDelayLine.clear();
    dryDelayWritePosition = 0;
}

// Writes the first channels of source, delayed by the reported latency, into destination
// (which may be source itself).
void VornSchematicPluginAudioProcessor::delayDryInto(juce::AudioBuffer<float>& source, int numChannels,
                                                     juce::AudioBuffer<float>& destination)
{
    const auto length = dryDelayLine.getNumSamples();
    const auto numSamples = source.getNumSamples();
    // The delay must stay below the line's length: a delay equal to it would wrap round to no
    // delay at all.
    const auto delay = std::max(0, dryDelaySamples);
    numChannels = std::min(numChannels, dryDelayLine.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* line = dryDelayLine.getWritePointer(ch);
        const auto* in = source.getReadPointer(ch);
        auto* out = destination.getWritePointer(ch);
        // Each channel starts from the same shared position, which moves on only once, after the
        // last channel.
        auto write = dryDelayWritePosition;
        // Adding length keeps the left side of % from going negative: with length 512, write 10
        // and delay 64, reading starts at 458.
        auto read = (write - delay + length) % length;
        for (int i = 0; i < numSamples; ++i)
        {
            // Storing before reading lets a delay of 0 return the current sample, and saves in[i]
            // before out[i] overwrites it when both are the same buffer.
            line[write] = in[i];
            out[i] = line[read];
            if (++write == length)
                write = 0;
            if (++read == length)
                read = 0;
        }
    }
    dryDelayWritePosition = (dryDelayWritePosition + numSamples) % length;
}

void VornSchematicPluginAudioProcessor::publishLevels(float peakInL, float peakInR, float peakOutL,
                                                      float peakOutR)
{
    const auto inL = smoothed(inputLevelLeft, peakInL);
    const auto inR = smoothed(inputLevelRight, peakInR);
    const auto outL = smoothed(outputLevelLeft, peakOutL);
    const auto outR = smoothed(outputLevelRight, peakOutR);
    inputLevelLeft.store(inL);
    inputLevelRight.store(inR);
    outputLevelLeft.store(outL);
    outputLevelRight.store(outR);
    inputLevel.store(std::max(inL, inR));
    outputLevel.store(std::max(outL, outR));
}

// The input peaks stand in for the output peaks too, as the signal is only delayed here. With no
// tube processing, heat and glow fade at each call: a heat of 0.5 becomes 0.425, then about 0.361.
void VornSchematicPluginAudioProcessor::publishBypassReadings(float peakInL, float peakInR)
{
    publishLevels(peakInL, peakInR, peakInL, peakInR);
    tubeHeat.store(tubeHeat.load() * 0.85f);
    tubeGlow.store(tubeGlow.load() * 0.82f);
}

void VornSchematicPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Before prepareToPlay there is nothing to run the audio through: leave it as it is.
    if (!oversamplers.isPrepared())
        return;

    updateOversamplingChoice();

    // Output channels without a matching input may arrive holding leftover data, so they are
    // silenced first.
    for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The oversamplers are sized for maxBlockSize; longer host blocks run in slices.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        // The slice refers to the host's own samples, so work done in place needs no copying back.
        // With maxBlockSize 512, a block of 1200 runs as 512, 512 and 176.
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), numChannels, start,
                                       std::min(maxBlockSize, numSamples - start));
        processSlice(slice);
    }
}

void VornSchematicPluginAudioProcessor::processSlice(juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto activeChannels = std::min(numChannels, 2);

    // Taken before the processing overwrites the buffer. A mono buffer shows its one peak on both
    // sides.
    const auto peakInL = peakOf(buffer, 0);
    const auto peakInR = numChannels > 1 ? peakOf(buffer, 1) : peakInL;

    const auto power = readParameter(powerParam, 1.0f) >= 0.5f ? 1.0f : 0.0f;
    // A change of the switch starts an 18 ms ramp, 864 samples at 48 kHz, from wherever the gain
    // stands, so switching back halfway through a fade does not jump.
    if (std::abs(power - powerTarget) > 0.001f)
    {
        powerTarget = power;
        powerRampSamplesLeft = std::max(1, juce::roundToInt(0.018 * currentSampleRate));
        // The models do not run while fully off, so their state is stale when power returns.
        // Halfway through a fade they are still audible, and a reset would be heard as a break.
        if (power > powerGain && powerGain <= 0.001f)
        {
            oversamplers.resetCurrent();
            channelModels.reset();
        }
    }

    // The dry copy, delayed like the processed path; the delay line runs in every state.
    dryBuffer.setSize(std::max(activeChannels, dryBuffer.getNumChannels()),
                      std::max(numSamples, dryBuffer.getNumSamples()), true, false, true);
    // Must come before the oversamplers write their result back into the same buffer.
    delayDryInto(buffer, activeChannels, dryBuffer);

    // The models are skipped only once the fade-out has finished; until then their output is still
    // part of the mix.
    if (powerTarget <= 0.0f && powerGain <= 0.0f && powerRampSamplesLeft <= 0)
    {
        for (int ch = 0; ch < activeChannels; ++ch)
            buffer.copyFrom(ch, 0, dryBuffer, ch, 0, numSamples);
        publishBypassReadings(peakInL, peakInR);
        return;
    }

    const auto settings = readChannelSettings();
    const auto modelChannels = std::min(activeChannels, (int) oversamplers.getNumChannels());

    // A NaN or infinity that reached a filter state would silence the channel for good. The
    // upsampler's delay line held the same bad input, so it starts over too.
    for (int lane = 0; lane < modelChannels; ++lane)
    {
        if (channelModels.hasNonFiniteState(lane))
        {
            channelModels.resetLane(lane);
            oversamplers.resetChannel(lane);
        }
    }
    channelModels.applySettings(settings);

    float blockHeatMax = 0.0f;
    // A view of the buffer's samples, so processDown writes its result over the input.
    juce::dsp::AudioBlock<float> block(buffer.getArrayOfWritePointers(), (size_t) modelChannels, 0,
                                       (size_t) numSamples);
    auto upsampled = oversamplers.processUp(block);
    const auto upsampledLength = (int) upsampled.getNumSamples();
    if (upsampledLength > 0)
    {
        float* lanes[2] = {upsampled.getChannelPointer(0),
                           modelChannels > 1 ? upsampled.getChannelPointer(1) : nullptr};
        const auto heat = channelModels.processBlock(lanes, modelChannels, upsampledLength);
        blockHeatMax = heat.lane(0);
        if (modelChannels > 1)
            blockHeatMax = std::max(blockHeatMax, heat.lane(1));
        oversamplers.processDown(block);
    }

    // Skipped when power is on and settled, where the mix would be the processed signal alone.
    if (powerGain < 1.0f || powerTarget < 1.0f || powerRampSamplesLeft > 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (powerRampSamplesLeft > 0)
            {
                // Dividing the remaining distance by the remaining samples gives a straight line:
                // from 0 to 1 over four samples the gain is 0.25, 0.5, 0.75 and 1.
                powerGain += (powerTarget - powerGain) / (float) powerRampSamplesLeft;
                --powerRampSamplesLeft;
            }
            else
            {
                powerGain = powerTarget;
            }
            const auto wet = std::clamp(powerGain, 0.0f, 1.0f);
            for (int ch = 0; ch < activeChannels; ++ch)
            {
                const auto dry = dryBuffer.getSample(ch, i);
                // The dry sample carries the reported latency too, so the two signals line up and
                // the crossfade causes no comb filtering.
                buffer.setSample(ch, i, dry + wet * (buffer.getSample(ch, i) - dry));
            }
        }
        // Drops any rounding remainder, since the tests for fully on and fully off compare the
        // gain with exact limits.
        if (powerRampSamplesLeft <= 0)
            powerGain = powerTarget;
    }

    const auto peakOutL = peakOf(buffer, 0);
    const auto peakOutR = numChannels > 1 ? peakOf(buffer, 1) : peakOutL;
    publishLevels(peakInL, peakInR, peakOutL, peakOutR);

    // An estimate of drive from the knobs: a lowBoost of 10 and a highBoost of 5 alone give 0.2 +
    // 0.11 = 0.31. Negative input gain adds nothing.
    const auto drivePresence =
        std::clamp(0.02f * settings.lowBoost + 0.014f * settings.lowAtten + 0.022f * settings.highBoost +
                       0.014f * settings.highAtten + 0.018f * std::max(settings.inputDb, 0.0f),
                   0.0f, 1.0f);
    // Uses the level publishLevels has just stored, so it must follow that call. The factor runs
    // from 0.08 in silence to 1.08, reached at a level of about 0.71.
    const auto levelFactor = 0.08f + std::clamp(1.4f * inputLevel.load(), 0.0f, 1.0f);
    // With drivePresence 0.31, an input level of 0.5 and a block heat of 0.1, this is 0.185 + 0.85
    // * 0.31 * 0.78, about 0.39.
    const auto heatTarget =
        std::clamp(1.85f * blockHeatMax + 0.85f * drivePresence * levelFactor, 0.0f, 1.0f);
    // The two weights add up to 1, so the reading moves 16% of the way to the target and stays
    // within 0 to 1.
    tubeHeat.store(0.84f * tubeHeat.load() + 0.16f * heatTarget);
    tubeGlow.store(0.82f * tubeGlow.load() +
                   0.18f * std::clamp(1.12f * heatTarget + 0.08f * outputLevel.load(), 0.0f, 1.0f));
}

void VornSchematicPluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                             juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    if (!oversamplers.isPrepared())
        return;

    updateOversamplingChoice();
    for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    // The delay below works in place, so the input peaks have to be measured first. No slicing is
    // needed, as the delay line wraps sample by sample.
    const auto peakInL = peakOf(buffer, 0);
    const auto peakInR = buffer.getNumChannels() > 1 ? peakOf(buffer, 1) : peakInL;
    // Host bypass plays the input delayed by the reported latency, as the power switch does.
    delayDryInto(buffer, std::min(buffer.getNumChannels(), 2), buffer);
    publishBypassReadings(peakInL, peakInR);
}
