#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

VornSchematicPluginAudioProcessor::VornSchematicPluginAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMETERS", createParameterLayout())
{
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
    const auto channels = std::max(getTotalNumInputChannels(), getTotalNumOutputChannels()) < 2 ? 1 : 2;
    oversamplers.prepare((size_t) channels, maxBlockSize);
    // A project loaded with the power off starts bypassed, with no ramp.
    dryPath.prepare(sampleRate, 2, maxBlockSize, oversamplers.getLongestLatencySamples(), params.powerOn());
    updateOversamplingChoice();
    // Hosts read the latency as soon as they have prepared, so it is reported here at once.
    latencyReporter.pending = LatencyReporter::noLatencyPending;
    setLatencySamples(oversamplers.getLatencySamples());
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
    dryPath.setLatency(latency);
    // JUCE's LV2 wrapper copies the latency to its port on the audio thread at the end of every
    // run, and nothing else reads it there: the port must carry the new value from this block on.
    if (wrapperType == wrapperType_LV2)
        setLatencySamples(latency);
    else
        latencyReporter.pending = latency;

    // The models settle to silence with the drive they are about to play with.
    channelModels.applySettings(params.channelSettings());
    channelModels.prepare(currentSampleRate * (double) oversamplers.getFactor());
}

// setLatencySamples tells the host only when the value differs from the last one reported, so a
// change is reported once, and one undone before the next poll not at all.
void VornSchematicPluginAudioProcessor::LatencyReporter::timerCallback()
{
    if (const auto latency = pending.exchange(noLatencyPending); latency != noLatencyPending)
        processor.setLatencySamples(latency);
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
