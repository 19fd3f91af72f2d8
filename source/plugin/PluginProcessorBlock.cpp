#include "plugin/PluginProcessor.h"

namespace
{
// A sample that is not a finite number plays as silence through the models, so it cannot reach
// the filters' state or the oversampler's history.
void silenceNonFinite(juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

void VornSchematicPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInSlices(buffer, false);
}

void VornSchematicPluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                             juce::MidiBuffer&)
{
    processInSlices(buffer, true);
}

void VornSchematicPluginAudioProcessor::processInSlices(juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    // Before prepareToPlay there is nothing to run the audio through: leave it as it is.
    if (!oversamplers.isPrepared())
        return;

    if (wrapperType == wrapperType_VST3)
        restoredValuesReport.sendIfRequested(*this);
    updateOversamplingChoice();
    if (firstBlockSincePrepare)
        startWithCurrentValues(hostBypassed);

    for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The oversamplers and the dry copy are sized for maxBlockSize; longer host blocks run in slices.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), numChannels, start,
                                       std::min(maxBlockSize, numSamples - start));
        processSlice(slice, hostBypassed);
    }
}

// JUCE's LV2 wrapper, for one, hands over the control ports' values only in the first run, after
// prepare settled the models' resting state with the defaults; the stages would then take most of
// a second to settle to the drive in force. They settle with the values in force, as prepare does,
// and the power switch and the host's bypass stand where they are set. With the values prepare saw,
// this changes nothing.
void VornSchematicPluginAudioProcessor::startWithCurrentValues(bool hostBypassed) noexcept
{
    firstBlockSincePrepare = false;
    dryPath.setAtOnce(parameterValues.powerOn() && !hostBypassed);
    channelModels.applySettings(parameterValues.channelSettings());
    channelModels.reset();
}

// The power switch and the host's bypass fade between the processed and the delayed dry signal.
// The models and the oversampler run in every state, so that the processed signal is there, settled
// and in time, the moment a fade towards it starts: starting them over from silence would put a step
// at the fade's start and a second one a latency later, when the fresh input reaches the output.
void VornSchematicPluginAudioProcessor::processSlice(juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const auto activeChannels = std::min(buffer.getNumChannels(), 2);

    bool inputFinite = true;
    const auto peaksIn = MeterReadings::peaksOf(buffer, inputFinite);
    dryPath.fadeTo(parameterValues.powerOn() && !hostBypassed);
    dryPath.capture(buffer, activeChannels);

    const auto settings = parameterValues.channelSettings();
    const auto modelChannels = std::min(activeChannels, (int) oversamplers.getNumChannels());
    if (!inputFinite)
        silenceNonFinite(buffer, modelChannels);

    // A state that overflowed would silence its channel for good; only that channel starts over.
    for (int lane = 0; lane < modelChannels; ++lane)
    {
        if (channelModels.hasNonFiniteState(lane))
        {
            channelModels.resetLane(lane);
            oversamplers.resetChannel(lane);
        }
    }
    channelModels.glideToSettings(settings);

    float blockHeatMax = 0.0f;
    juce::dsp::AudioBlock<float> block(buffer.getArrayOfWritePointers(), (size_t) modelChannels, 0,
                                       (size_t) buffer.getNumSamples());
    auto upsampled = oversamplers.processUp(block);
    const auto upsampledLength = (int) upsampled.getNumSamples();
    if (upsampledLength > 0)
    {
        float* lanes[2] = {upsampled.getChannelPointer(0),
                           modelChannels > 1 ? upsampled.getChannelPointer(1) : nullptr};
        const auto heat = channelModels.processBlock(lanes, modelChannels, upsampledLength);
        blockHeatMax = heat[0];
        if (modelChannels > 1)
            blockHeatMax = std::max(blockHeatMax, heat[1]);
        oversamplers.processDown(block);
    }

    if (dryPath.isFullyDry())
    {
        dryPath.playDry(buffer, activeChannels);
        meterReadings.publishBypassed(peaksIn, buffer.getNumSamples());
        return;
    }
    dryPath.crossfade(buffer, activeChannels);

    bool outputFinite = true;
    meterReadings.publishLevels(peaksIn, MeterReadings::peaksOf(buffer, outputFinite),
                                buffer.getNumSamples());
    meterReadings.publishHeat(blockHeatMax, tubeeq::drivePresence(settings), buffer.getNumSamples());
}
