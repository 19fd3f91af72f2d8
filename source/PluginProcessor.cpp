#include "PluginProcessor.h"

#include "ParameterAnnouncement.h"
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
    // Hosts read the latency as soon as they have prepared, so it is reported here at once.
    latencyReporter.pending = LatencyReporter::noLatencyPending;
    setLatencySamples(oversamplers.getLatencySamples());
    // The LV2 wrapper prepares once, right after it starts listening, and hosts do not ask it for values.
    if (wrapperType == wrapperType_LV2)
        announceStoredParameterValues(parameters);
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

//==============================================================================
juce::File VornSchematicPluginAudioProcessor::defaultUserPresetsFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vorn Plugins")
        .getChildFile("Vorn Passive Tube EQ")
        .getChildFile("User Presets.xml");
}

juce::File VornSchematicPluginAudioProcessor::resolveUserPresetsFile()
{
    // A relative path is taken from the working folder, as a shell user expects.
    const auto redirected = juce::SystemStats::getEnvironmentVariable("VORN_USER_PRESETS_FILE", {});
    if (redirected.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(redirected);
    return defaultUserPresetsFile();
}

VornSchematicPluginAudioProcessor::UserPreset
VornSchematicPluginAudioProcessor::captureUserPreset(const juce::String& name) const
{
    UserPreset preset{name, {}};
    for (const auto* id : presetParameterIds)
        if (const auto* value = parameters.getRawParameterValue(id))
            preset.values[id] = value->load();
    return preset;
}

void VornSchematicPluginAudioProcessor::addOrReplaceUserPreset(const UserPreset& preset)
{
    if (userPresetStore.addOrReplace(preset))
        noteUserPresetChosen(userPresetStore.getActiveName());
}

void VornSchematicPluginAudioProcessor::applyUserPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(userPresets.size()))
        return;

    const EditHistory::ScopedStep step(editHistory);
    const auto& preset = userPresets[static_cast<size_t>(index)];
    for (const auto* id : presetParameterIds)
        if (const auto found = preset.values.find(id); found != preset.values.end())
            setParameterAsGesture(id, found->second);
    noteUserPresetChosen(preset.name);
}

void VornSchematicPluginAudioProcessor::noteUserPresetChosen(const juce::String& name)
{
    setActiveUserPresetName(name);
    programChangesSeenByName = programChangeCount.load();
}
