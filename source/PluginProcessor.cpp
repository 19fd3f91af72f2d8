#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <string_view>

namespace
{
// The bank is built per `oversampling` choice, so both must list the same choices.
constexpr bool oversamplingChoicesMatchTheBank()
{
    if (oversamplingChoices.size() != OversamplerBank::choices.size() ||
        parameterInfo(Param::oversampling).defaultValue != (float) OversamplerBank::defaultChoice)
        return false;
    for (size_t i = 0; i < oversamplingChoices.size(); ++i)
        if (std::string_view(oversamplingChoices[i]) != OversamplerBank::choices[i].label)
            return false;
    return true;
}
static_assert(oversamplingChoicesMatchTheBank());
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VornSchematicPluginAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& info : parameterTable)
        layout.add(createParameter(info));
    return layout;
}

VornSchematicPluginAudioProcessor::VornSchematicPluginAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMETERS", createParameterLayout())
{
}

VornSchematicPluginAudioProcessor::~VornSchematicPluginAudioProcessor() = default;

void VornSchematicPluginAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = std::max(1, samplesPerBlock);
    meterReadings.prepare(sampleRate);
    const auto channels = std::max(getTotalNumInputChannels(), getTotalNumOutputChannels()) < 2 ? 1 : 2;
    oversamplers.prepare((size_t) channels, maxBlockSize);
    // A project loaded with the power off starts bypassed, with no ramp.
    dryPath.prepare(sampleRate, 2, maxBlockSize, oversamplers.getLongestLatencySamples(), params.powerOn());
    updateOversamplingChoice();
}

void VornSchematicPluginAudioProcessor::releaseResources()
{
    oversamplers.reset();
    channelModels.reset();
    dryPath.reset();
}

void VornSchematicPluginAudioProcessor::updateOversamplingChoice()
{
    // Before prepareToPlay nothing is selected; prepareToPlay applies the choice.
    if (!oversamplers.select(params.oversamplingChoice()))
        return;

    const auto latency = oversamplers.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    dryPath.setLatency(latency);

    // The models settle to silence with the drive they are about to play with.
    channelModels.applySettings(params.channelSettings());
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
    return new VornSchematicPluginAudioProcessorEditor(*this);
}

void setParameter(VornSchematicPluginAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornSchematicPluginAudioProcessor();
}
