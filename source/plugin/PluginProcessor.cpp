#include "plugin/PluginProcessor.h"
#include "platform/Platform.h"

#include "editor/PluginEditor.h"
#include "plugin/ParameterAnnouncement.h"
#include "presets/FactoryPresets.h"
#include "state/StateTree.h"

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

VornSchematicPluginAudioProcessor::VornSchematicPluginAudioProcessor()
    : VornSchematicPluginAudioProcessor(juce::AudioProcessorValueTreeState::ParameterLayout{})
{
}

VornSchematicPluginAudioProcessor::VornSchematicPluginAudioProcessor(
    juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameterValues(layout), parameterTree(*this, nullptr, "PARAMETERS", std::move(layout))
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
    dryPath.prepare(sampleRate, 2, maxBlockSize, oversamplers.getLongestLatencySamples(),
                    parameterValues.powerOn());
    outgoingPath.prepare(sampleRate, 2, maxBlockSize, oversamplers.getLongestLatencySamples(), true);
    outgoingBlock.setSize(2, maxBlockSize);
    outgoingChoice = -1;
    updateOversamplingChoice();
    // Hosts read the latency as soon as they have prepared, so it is reported here at once.
    latencyReporter.cancel();
    setLatencySamples(oversamplers.getLatencySamples());
    // The LV2 wrapper prepares once, right after it starts listening, and hosts do not ask it for values.
    if (wrapperType == wrapperType_LV2)
        announceStoredParameterValues(parameterTree);
    firstBlockSincePrepare = true;
    longestRunSamples = 0;
}

void VornSchematicPluginAudioProcessor::releaseResources()
{
    oversamplers.reset();
    for (auto& m : models)
        m.reset();
    dryPath.reset();
    outgoingPath.reset();
    outgoingPath.setAtOnce(true);
    outgoingChoice = -1;
    firstBlockSincePrepare = true;
}

void VornSchematicPluginAudioProcessor::updateOversamplingChoice()
{
    // Before prepareToPlay nothing is selected; prepareToPlay applies the choice.
    const auto previous = oversamplers.getChoice();
    if (!oversamplers.select(parameterValues.oversamplingChoice()))
        return;

    const auto latency = oversamplers.getLatencySamples();
    // While playing, the path left behind plays on and fades out. A change during such a fade drops
    // the older path at once.
    if (previous >= 0 && !firstBlockSincePrepare)
    {
        outgoingChoice = previous;
        activeModel = 1 - activeModel;
        settleSamplesLeft = std::max(1, juce::roundToInt(oversamplingSettleSeconds * currentSampleRate));
        outgoingPath.setLatency(latency - oversamplers.latencyOf(previous));
        outgoingPath.setAtOnce(false);
    }
    else
    {
        outgoingChoice = -1;
        outgoingPath.setAtOnce(true);
    }
    dryPath.setLatency(latency);
    // JUCE's LV2 wrapper copies the latency to its port on the audio thread at the end of every
    // run, and nothing else reads it there: the port must carry the new value from this block on.
    if (wrapperType == wrapperType_LV2)
        setLatencySamples(latency);
    else
        latencyReporter.post(latency);

    // The models settle to silence with the drive they are about to play with.
    channelModels().applySettings(parameterValues.channelSettings());
    channelModels().prepare(currentSampleRate * (double) oversamplers.getFactor());
}

bool VornSchematicPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    if (in != out)
        return false;
    // Ardour 7 asks the VST3 for a mono arrangement on a mono track and then passes the bus's two
    // channels, which JUCE's wrapper answers with silence. Refused, it feeds the stereo bus and takes
    // its first channel, which is exactly the mono result: the channels run independently.
    if (wrapperType == wrapperType_VST3)
        return out == juce::AudioChannelSet::stereo();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* VornSchematicPluginAudioProcessor::createEditor()
{
    return new VornSchematicPluginAudioProcessorEditor(*this);
}

void setParameter(VornSchematicPluginAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornSchematicPluginAudioProcessor();
}

//==============================================================================
juce::File VornSchematicPluginAudioProcessor::defaultUserPresetsFile()
{
#if defined(_WIN32)
    // %APPDATA%, the roaming application data every Windows program keeps its settings in.
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vorn Plugins")
        .getChildFile("Vorn Passive Tube EQ")
        .getChildFile("User Presets.xml");
#else
    // A configuration folder or home that is empty or relative is not one: the framework would take
    // HOME="" for the root folder and look under /.config.
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    const auto home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto config = juce::File::isAbsolutePath(xdg) ? juce::File(xdg)
                        : juce::File::isAbsolutePath(home)
                            ? juce::File(home).getChildFile(".config")
                            : juce::File(vorn::platform::accountHomeFolder()).getChildFile(".config");
    return config.getChildFile("Vorn Plugins")
        .getChildFile("Vorn Passive Tube EQ")
        .getChildFile("User Presets.xml");
#endif
}

juce::File VornSchematicPluginAudioProcessor::resolveUserPresetsFile()
{
    // A relative path is taken from the working folder, as a shell user expects.
    const auto redirected = juce::SystemStats::getEnvironmentVariable("VORN_USER_PRESETS_FILE", {});
    if (redirected.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(redirected);
    return defaultUserPresetsFile();
}

//==============================================================================
int VornSchematicPluginAudioProcessor::getNumPrograms()
{
    return numFactoryPresets;
}

int VornSchematicPluginAudioProcessor::getCurrentProgram()
{
    return activePreset.getProgram();
}

const juce::String VornSchematicPluginAudioProcessor::getProgramName(int index)
{
    if (index < 0 || index >= numFactoryPresets)
        return {};
    return juce::String::fromUTF8(factoryPresets[(size_t) index].name);
}

void VornSchematicPluginAudioProcessor::changeProgramName(int, const juce::String&) {}

// Hosts may change programs from their own threads. The parameters are written right here, so the
// program is in force when the call returns.
void VornSchematicPluginAudioProcessor::setCurrentProgram(int index)
{
    if (activePreset.takeHostProgramChange(index))
        applyProgram(index);
}

void VornSchematicPluginAudioProcessor::chooseProgram(int index)
{
    activePreset.takeHostProgramChange(-1);
    applyProgram(index);
}

void VornSchematicPluginAudioProcessor::applyProgram(int index)
{
    const auto program = std::clamp(index, 0, numFactoryPresets - 1);
    // Chosen on the message thread (the editor, most hosts), a program is one undo step.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    std::optional<EditHistory::ScopedStep> step;
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        step.emplace(editHistory);
    activePreset.programChosen(program);

    for (const auto& info : parameterTable)
        setParameterAsGesture(parameterTree, info.id, factoryPresets[(size_t) program].valueOf(info.which));
}

//==============================================================================
std::optional<ActivePreset::Values>
VornSchematicPluginAudioProcessor::findUserPresetValues(const juce::String& name) const
{
    for (const auto& preset : userPresetStore.getPresets())
        if (preset.name.equalsIgnoreCase(name))
            return preset.values;
    return std::nullopt;
}

VornSchematicPluginAudioProcessor::UserPreset
VornSchematicPluginAudioProcessor::captureUserPreset(const juce::String& name) const
{
    UserPreset preset{name, {}};
    for (const auto* id : presetParameterIds)
        if (const auto* value = parameterTree.getRawParameterValue(id))
            preset.values[id] = value->load();
    return preset;
}

void VornSchematicPluginAudioProcessor::addOrReplaceUserPreset(const UserPreset& preset)
{
    // The name joins the step that made these settings, and an A/B setting that holds exactly them (a copy
    // made before the save) takes it too: undo, redo and A/B then show the name the settings are saved as.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    std::optional<EditHistory::ScopedAmendment> amendment;
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        amendment.emplace(editHistory);
    const auto namedBefore = activePreset.get();
    if (!userPresetStore.addOrReplace(preset))
        return;
    const auto& name = userPresetStore.getActiveName();
    // A preset the file could not take cannot be recalled as it stands.
    activePreset.userPresetChosen(name, userPresetStore.hasUnsavedChanges() ? std::nullopt
                                                                            : findUserPresetValues(name));
    comparison.nameKeptSettingIfItHolds(namedBefore.first, namedBefore.second, name, preset.values);
}

void VornSchematicPluginAudioProcessor::applyUserPreset(int index)
{
    const auto& presets = userPresetStore.getPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;

    const EditHistory::ScopedStep step(editHistory);
    const auto preset = presets[static_cast<size_t>(index)];
    for (const auto* id : presetParameterIds)
        if (const auto found = preset.values.find(id); found != preset.values.end())
            setParameterAsGesture(parameterTree, id, found->second);
    activePreset.userPresetChosen(preset.name, preset.values);
}

void VornSchematicPluginAudioProcessor::deleteUserPreset(int index)
{
    const auto& presets = userPresetStore.getPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    const auto name = presets[(size_t) index].name;
    userPresetStore.remove(index);
    activePreset.userPresetRemoved(name);
}

bool VornSchematicPluginAudioProcessor::renameUserPreset(int index, const juce::String& newName)
{
    const auto& presets = userPresetStore.getPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return false;
    const auto oldName = presets[(size_t) index].name;
    if (!userPresetStore.rename(index, newName))
        return false;
    activePreset.userPresetRenamed(oldName, cleanPresetName(newName));
    return true;
}

bool VornSchematicPluginAudioProcessor::addOrReplaceUserPresetInBackground(const UserPreset& preset,
                                                                           std::function<void()> done)
{
    return userPresetStore.addOrReplaceInBackground(
        preset,
        [this, done = std::move(done)](bool written)
        {
            const auto& name = userPresetStore.getActiveName();
            activePreset.userPresetChosen(name, written ? findUserPresetValues(name) : std::nullopt);
            if (done)
                done();
        });
}

void VornSchematicPluginAudioProcessor::deleteUserPresetInBackground(int index, std::function<void()> done)
{
    const auto& presets = userPresetStore.getPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    userPresetStore.removeInBackground(
        index,
        [this, name = presets[(size_t) index].name, done = std::move(done)](bool)
        {
            activePreset.userPresetRemoved(name);
            if (done)
                done();
        });
}

bool VornSchematicPluginAudioProcessor::renameUserPresetInBackground(int index, const juce::String& newName,
                                                                     std::function<void()> done)
{
    const auto& presets = userPresetStore.getPresets();
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return false;
    return userPresetStore.renameInBackground(index, newName,
                                              [this, oldName = presets[(size_t) index].name,
                                               cleaned = cleanPresetName(newName),
                                               done = std::move(done)](bool)
                                              {
                                                  activePreset.userPresetRenamed(oldName, cleaned);
                                                  if (done)
                                                      done();
                                              });
}

//==============================================================================
void VornSchematicPluginAudioProcessor::selectComparisonSlot(ComparisonSlot slot)
{
    if (slot == comparison.getActive())
        return;
    const EditHistory::ScopedStep step(editHistory);
    if (comparison.select(slot))
        updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

void VornSchematicPluginAudioProcessor::copyComparisonSlot(ComparisonSlot from, ComparisonSlot to)
{
    if (from == to)
        return;
    const EditHistory::ScopedStep step(editHistory);
    if (comparison.copy(from, to))
        updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

juce::ValueTree VornSchematicPluginAudioProcessor::captureEditContext() const
{
    using namespace vorn::state;
    const auto [program, userPresetName] = activePreset.get();
    const auto [slot, kept] = comparison.getState();
    juce::ValueTree context(editContextType);
    context.setProperty(presetProgramProperty, program, nullptr);
    context.setProperty(userPresetProperty, userPresetName, nullptr);
    context.setProperty(comparisonSlotProperty, Comparison::letter(slot), nullptr);
    if (kept.isValid())
        context.appendChild(kept, nullptr);
    return context;
}

void VornSchematicPluginAudioProcessor::restoreEditContext(const juce::ValueTree& context)
{
    using namespace vorn::state;
    const auto program = readProgram(context);
    const auto programChanged = program >= 0 && program != activePreset.getProgram();
    activePreset.restore(program, context.getProperty(userPresetProperty).toString());
    comparison.setState(context.getProperty(comparisonSlotProperty).toString() ==
                                Comparison::letter(Comparison::Slot::b)
                            ? Comparison::Slot::b
                            : Comparison::Slot::a,
                        context.getChildWithName(comparisonType));
    if (programChanged)
        updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}
