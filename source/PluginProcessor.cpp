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
    return 1 << std::clamp(index, 1, 4);
}

// First stage, then stages 1 … index − 1 with the later-stage widths and relaxing stopbands.
std::vector<tubeeq::HalfBandStageSpec>
VornSchematicPluginAudioProcessor::oversamplingStagesForIndex(int index)
{
    std::vector<tubeeq::HalfBandStageSpec> stages{{0.033f, -120.0f, 0.042f, -112.0f}};
    for (int stage = 1; stage < std::clamp(index, 1, 4); ++stage)
    {
        const auto relax = 8.0f * static_cast<float>(stage);
        stages.push_back({0.051f, -120.0f + relax, 0.063f, -112.0f + relax});
    }
    return stages;
}

std::unique_ptr<juce::dsp::Oversampling<float>>
VornSchematicPluginAudioProcessor::createOversamplerForIndex(int index, size_t numChannels) const
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto oversampler = std::make_unique<Oversampling>(numChannels);
    oversampler->clearOversamplingStages();
    oversampler->setUsingIntegerLatency(true);
    for (const auto& s : oversamplingStagesForIndex(index))
        oversampler->addOversamplingStage(Oversampling::filterHalfBandFIREquiripple, s.transitionWidthUp,
                                          s.stopbandDbUp, s.transitionWidthDown, s.stopbandDbDown);
    return oversampler;
}

void VornSchematicPluginAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = std::max(1, samplesPerBlock);
    oversamplerChannels = std::max(getTotalNumInputChannels(), getTotalNumOutputChannels()) < 2 ? 1u : 2u;

    int longestLatency = 0;
    for (int index = 0; index < (int) oversamplers.size(); ++index)
    {
        oversamplers[(size_t) index] = createOversamplerForIndex(index, oversamplerChannels);
        oversamplers[(size_t) index]->initProcessing((size_t) maxBlockSize);
        longestLatency =
            std::max(longestLatency, juce::roundToInt(oversamplers[(size_t) index]->getLatencyInSamples()));
    }

    currentOversamplingIndex = -1;
    if (dryBuffer.getNumChannels() != (int) oversamplerChannels || dryBuffer.getNumSamples() != maxBlockSize)
        dryBuffer.setSize((int) oversamplerChannels, maxBlockSize);

    dryDelayLine.setSize(2, longestLatency + 1);
    dryDelaySamples = -1;

    powerGain = powerTarget = readParameter(powerParam, 1.0f) >= 0.5f ? 1.0f : 0.0f;
    powerRampSamplesLeft = 0;

    updateOversamplingChoice();
}

void VornSchematicPluginAudioProcessor::releaseResources()
{
    for (auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            oversampler->reset();
    channelModels.reset();
    clearDryDelay();
}

void VornSchematicPluginAudioProcessor::updateOversamplingChoice()
{
    const auto index =
        oversamplingParam != nullptr
            ? std::clamp(juce::roundToInt(oversamplingParam->load(std::memory_order_relaxed)), 0, 4)
            : 2;
    if (index == currentOversamplingIndex)
        return;

    auto& oversampler = oversamplers[(size_t) index];
    if (oversampler == nullptr)
        return; // not prepared yet; applied by prepareToPlay

    currentOversamplingIndex = index;
    oversampler->reset();

    const auto latency = juce::roundToInt(oversampler->getLatencyInSamples());
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    if (latency != dryDelaySamples)
    {
        dryDelaySamples = std::min(latency, dryDelayLine.getNumSamples() - 1);
        clearDryDelay();
    }

    channelModels.prepare(currentSampleRate * (double) oversampler->getOversamplingFactor());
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
