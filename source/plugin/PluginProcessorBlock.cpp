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

    // An LV2 gets its values as patch messages, which JUCE's wrapper applies before the run whatever
    // their frame. Ardour sends the automation's value at each run's start (so a glide across the run
    // reaches it a run late) and splits its cycle into runs where the automation has a point. Glides
    // as long as its whole cycle, each turning from where the last has got to, follow a straight move
    // a cycle late however the cycle is split; a glide across each run would bend at every split.
    if (wrapperType == wrapperType_LV2)
        longestRunSamples = std::max(longestRunSamples, std::min(numSamples, maxBlockSize));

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
    channelModels().applySettings(parameterValues.channelSettings());
    channelModels().reset();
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

    const auto numSamples = buffer.getNumSamples();
    const auto fading = outgoingChoice >= 0;
    if (fading)
        for (int ch = 0; ch < modelChannels; ++ch)
            outgoingBlock.copyFrom(ch, 0, buffer, ch, 0, numSamples);

    const auto blockHeatMax =
        runModels(buffer, oversamplers.getChoice(), channelModels(), modelChannels, settings);

    if (!fading)
    {
        // Keeps the output's recent past, for the fade of the next change.
        outgoingPath.capture(buffer, modelChannels);
    }
    else
    {
        juce::AudioBuffer<float> old(outgoingBlock.getArrayOfWritePointers(), modelChannels, numSamples);
        runModels(old, outgoingChoice, outgoingModels(), modelChannels, settings);
        outgoingPath.capture(old, modelChannels);
        if (settleSamplesLeft > 0)
        {
            settleSamplesLeft -= numSamples;
            outgoingPath.playDry(buffer, modelChannels);
        }
        else
        {
            outgoingPath.fadeTo(true);
            outgoingPath.crossfade(buffer, modelChannels);
            if (outgoingPath.isFullyProcessed())
                outgoingChoice = -1;
        }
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

// One path: the models between one choice's oversampler's way up and way down, in place. The
// largest heat of the block.
float VornSchematicPluginAudioProcessor::runModels(juce::AudioBuffer<float>& audio, int choice,
                                                   tubeeq::StereoModel& stereoModel, int modelChannels,
                                                   const tubeeq::ChannelSettings& settings) noexcept
{
    // A state that overflowed would silence its channel for good; only that channel starts over.
    for (int lane = 0; lane < modelChannels; ++lane)
    {
        if (stereoModel.hasNonFiniteState(lane))
        {
            stereoModel.resetLane(lane);
            oversamplers.resetChannel(choice, lane);
        }
    }
    stereoModel.glideToSettings(settings, longestRunSamples * OversamplerBank::factorFor(choice));

    float heatMax = 0.0f;
    juce::dsp::AudioBlock<float> block(audio.getArrayOfWritePointers(), (size_t) modelChannels, 0,
                                       (size_t) audio.getNumSamples());
    auto upsampled = oversamplers.processUp(choice, block);
    const auto upsampledLength = (int) upsampled.getNumSamples();
    if (upsampledLength > 0)
    {
        float* lanes[2] = {upsampled.getChannelPointer(0),
                           modelChannels > 1 ? upsampled.getChannelPointer(1) : nullptr};
        const auto heat = stereoModel.processBlock(lanes, modelChannels, upsampledLength);
        heatMax = heat[0];
        if (modelChannels > 1)
            heatMax = std::max(heatMax, heat[1]);
        oversamplers.processDown(choice, block);
    }
    return heatMax;
}
