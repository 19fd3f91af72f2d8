#pragma once

#include "dsp/ChannelModel.h"
#include "dsp/StereoModel.h"
#include "parameters/Parameters.h"
#include "parameters/ProcessorParameters.h"
#include "plugin/DryPath.h"
#include "plugin/LatencyReporter.h"
#include "plugin/MeterReadings.h"
#include "plugin/OversamplerBank.h"
#include "plugin/ParameterAnnouncement.h"
#include "presets/ActivePreset.h"
#include "presets/UserPresetStore.h"
#include "session/Comparison.h"
#include "session/EditHistory.h"
#include "state/StoredEditorSize.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <optional>

class VornSchematicPluginAudioProcessor : public juce::AudioProcessor
{
public:
    VornSchematicPluginAudioProcessor();
    ~VornSchematicPluginAudioProcessor() override;

    //==============================================================================
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Vorn Passive Tube EQ"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.15; }

    //==============================================================================
    // Host programs: the factory presets. A host's program change applies the program, except the first
    // one after a restored state when it repeats the program that state names (see ActivePreset).
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    // A program chosen in the editor: always applied, one undo step.
    void chooseProgram(int index);

    //==============================================================================
    // User presets: one XML file per user account, shared by every instance. Message thread only.
    using UserPreset = ::UserPreset;

    // The real location; VORN_USER_PRESETS_FILE, read at construction, redirects it for tests and vorn-eq.
    static juce::File defaultUserPresetsFile();
    UserPresetStore& getUserPresetStore() noexcept { return userPresetStore; }
    const UserPresetStore& getUserPresetStore() const noexcept { return userPresetStore; }
    // The live values of the parameters a preset holds.
    UserPreset captureUserPreset(const juce::String& name) const;
    // These change the list and the active preset together.
    void addOrReplaceUserPreset(const UserPreset& preset);
    void applyUserPreset(int index);
    void deleteUserPreset(int index);
    // False when refused (nameless, no such preset); see UserPresetStore::rename.
    bool renameUserPreset(int index, const juce::String& newName);
    // The same three with the file's read-change-write in the background, for the editor, which must not
    // wait on a lock another program holds: the list and the active preset change on the message thread
    // when the write is done (or failed), then done is called there. Nothing is called once the processor
    // is gone. False when refused at once.
    bool addOrReplaceUserPresetInBackground(const UserPreset& preset, std::function<void()> done);
    void deleteUserPresetInBackground(int index, std::function<void()> done);
    bool renameUserPresetInBackground(int index, const juce::String& newName, std::function<void()> done);

    // Which preset is in use, and whether the live values still hold it. Any thread.
    ActivePreset& getActivePreset() noexcept { return activePreset; }
    const ActivePreset& getActivePreset() const noexcept { return activePreset; }

    //==============================================================================
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The editor's last window size, saved in the state chunk.
    StoredEditorSize& getStoredEditorSize() noexcept { return storedEditorSize; }
    const StoredEditorSize& getStoredEditorSize() const noexcept { return storedEditorSize; }

    //==============================================================================
    // A/B comparison and the undo history of editor changes. Message thread only.
    using ComparisonSlot = Comparison::Slot;
    ComparisonSlot getComparisonSlot() const { return comparison.getActive(); }
    // Keeps the live setting for the slot in use and brings in the other one (the first time, a copy of
    // the live one). One undo step.
    void selectComparisonSlot(ComparisonSlot slot);
    // Copies one setting over the other, whichever of the two is live. One undo step.
    void copyComparisonSlot(ComparisonSlot from, ComparisonSlot to);
    EditHistory& getEditHistory() noexcept { return editHistory; }

    //==============================================================================
    // Applies a changed `oversampling` choice: latency, and the models' rate.
    void updateOversamplingChoice();
    // The rate the channel models run at: the host rate times the oversampling factor.
    double getModelSampleRate() const noexcept { return models[(size_t) activeModel].getSampleRate(); }
    // The build of the channel model that prepareToPlay chose (VORN_PORTABLE_DSP, the processor).
    tubeeq::InstructionSet getModelInstructionSet() const noexcept
    {
        return models[(size_t) activeModel].getInstructionSet();
    }

    // The fifteen parameters of the table in Parameters.h, for hosts, attachments and tools.
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameterTree; }
    const juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return parameterTree; }

    // Published once per block by the audio thread; the editor's timer reads them.
    MeterReadings meterReadings;

private:
    // The parameters' references are kept while the layout is built, before the tree takes it.
    explicit VornSchematicPluginAudioProcessor(juce::AudioProcessorValueTreeState::ParameterLayout layout);

    static juce::File resolveUserPresetsFile();
    std::optional<ActivePreset::Values> findUserPresetValues(const juce::String& name) const;
    void applyProgram(int program);

    // What an undo step restores besides the values: the active preset and the comparison.
    juce::ValueTree captureEditContext() const;
    void restoreEditContext(const juce::ValueTree& context);

    // Both entry points open the same way and run the block in slices no longer than prepared for.
    void processInSlices(juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void processSlice(juce::AudioBuffer<float>& buffer, bool hostBypassed);
    // Values a host sets between prepare and the first block are where it starts, not a move.
    void startWithCurrentValues(bool hostBypassed) noexcept;

    // Typed references, made with the layout the tree is built from; what the audio thread reads per block.
    ProcessorParameters parameterValues;
    juce::AudioProcessorValueTreeState parameterTree;

    UserPresetStore userPresetStore{resolveUserPresetsFile()};
    ActivePreset activePreset{[this](const juce::String& name) { return findUserPresetValues(name); }};
    Comparison comparison{parameterTree, activePreset};
    EditHistory editHistory{*this, [this] { return captureEditContext(); },
                            [this](const juce::ValueTree& context) { restoreEditContext(context); }};
    StoredEditorSize storedEditorSize;
    RestoredValuesReport restoredValuesReport;
    LatencyReporter latencyReporter{*this};

    OversamplerBank oversamplers;
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;
    bool firstBlockSincePrepare = true;
    // The LV2 host's longest run since prepare, which its automation's glides last at least (see
    // processInSlices); 0 in the other formats.
    int longestRunSamples = 0;
    // Both channels run together, one per SIMD lane. Two sets, so that the path an oversampling
    // change leaves can play on beside the new one while that settles.
    std::array<tubeeq::StereoModel, 2> models;
    int activeModel = 0;
    tubeeq::StereoModel& channelModels() noexcept { return models[(size_t) activeModel]; }
    tubeeq::StereoModel& outgoingModels() noexcept { return models[(size_t) (1 - activeModel)]; }
    DryPath dryPath;

    // An oversampling change while playing: the new path starts from rest and takes about 0.1 s to
    // settle to within -50 dB of one that ran all along, so the old one plays on that long and then
    // fades out over the power switch's 18 ms.
    static constexpr double oversamplingSettleSeconds = 0.1;
    int outgoingChoice = -1;
    int settleSamplesLeft = 0;
    // The active path's recent output, delayed to the new latency when a change leaves it (it cannot
    // be brought forward when the new latency is shorter), and the fade from it to the new path.
    DryPath outgoingPath;
    juce::AudioBuffer<float> outgoingBlock;
    float runModels(juce::AudioBuffer<float>& audio, int choice, tubeeq::StereoModel& stereoModel,
                    int modelChannels, const tubeeq::ChannelSettings& settings) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornSchematicPluginAudioProcessor)
};

// Sets a parameter to a real value the way a host does, without a gesture; unknown IDs are ignored.
// For vorn-eq, the tests and the benchmark.
void setParameter(VornSchematicPluginAudioProcessor& processor, const juce::String& id, float value);
