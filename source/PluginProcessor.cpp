#include "PluginProcessor.h"

VornSchematicPluginAudioProcessor::VornSchematicPluginAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMETERS", createParameterLayout())
{
    namespace id = ParameterIds;
    inputParam = parameters.getRawParameterValue(id::input);
    lowBoostParam = parameters.getRawParameterValue(id::lowBoost);
    lowAttenParam = parameters.getRawParameterValue(id::lowAtten);
    lowFreqParam = parameters.getRawParameterValue(id::lowFreq);
    highBoostParam = parameters.getRawParameterValue(id::highBoost);
    bandwidthParam = parameters.getRawParameterValue(id::bandwidth);
    highQParam = parameters.getRawParameterValue(id::highQ);
    highFreqParam = parameters.getRawParameterValue(id::highFreq);
    highAttenParam = parameters.getRawParameterValue(id::highAtten);
    highAttenFreqParam = parameters.getRawParameterValue(id::highAttenFreq);
    highAttenSlopeParam = parameters.getRawParameterValue(id::highAttenSlope);
    outputParam = parameters.getRawParameterValue(id::output);
    lfExtensionParam = parameters.getRawParameterValue(id::lfExtension);
    oversamplingParam = parameters.getRawParameterValue(id::oversampling);
    powerParam = parameters.getRawParameterValue(id::power);
}

VornSchematicPluginAudioProcessor::~VornSchematicPluginAudioProcessor() = default;

int VornSchematicPluginAudioProcessor::oversamplingFactorForIndex(int index) noexcept
{
    return OversamplerBank::factorFor(index);
}

std::unique_ptr<juce::dsp::Oversampling<float>>
VornSchematicPluginAudioProcessor::createOversamplerForIndex(int index, size_t numChannels) const
{
    return OversamplerBank::create(index, numChannels);
}

void VornSchematicPluginAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = std::max(1, samplesPerBlock);
    const auto oversamplerChannels =
        std::max(getTotalNumInputChannels(), getTotalNumOutputChannels()) < 2 ? 1u : 2u;
    oversamplers.prepare(oversamplerChannels, maxBlockSize);

    if (dryBuffer.getNumChannels() != (int) oversamplerChannels || dryBuffer.getNumSamples() != maxBlockSize)
        dryBuffer.setSize((int) oversamplerChannels, maxBlockSize);

    dryDelayLine.setSize(2, oversamplers.getLongestLatencySamples() + 1);
    dryDelaySamples = -1;

    powerGain = powerTarget = readParameter(powerParam, 1.0f) >= 0.5f ? 1.0f : 0.0f;
    powerRampSamplesLeft = 0;

    updateOversamplingChoice();
}

void VornSchematicPluginAudioProcessor::releaseResources()
{
    oversamplers.reset();
    channelModels.reset();
    clearDryDelay();
}

void VornSchematicPluginAudioProcessor::updateOversamplingChoice()
{
    const auto index =
        oversamplingParam != nullptr
            ? std::clamp(juce::roundToInt(oversamplingParam->load(std::memory_order_relaxed)), 0, 4)
            : 2;
    // Before prepareToPlay nothing is selected; prepareToPlay applies the choice.
    if (!oversamplers.select(index))
        return;

    const auto latency = oversamplers.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    if (latency != dryDelaySamples)
    {
        dryDelaySamples = std::min(latency, dryDelayLine.getNumSamples() - 1);
        clearDryDelay();
    }

    channelModels.prepare(currentSampleRate * (double) oversamplers.getFactor());
}

bool VornSchematicPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* VornSchematicPluginAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornSchematicPluginAudioProcessor();
}
