#pragma once

#include "Comparison.h"
#include "DryPath.h"
#include "EditHistory.h"
#include "MeterReadings.h"
#include "OversamplerBank.h"
#include "Parameters.h"
#include "ProcessorParameters.h"
#include "UserPresetStore.h"
#include "dsp/ChannelModel.h"

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <map>
#include <optional>
#include <vector>

class VornSchematicPluginAudioProcessor : public juce::AudioProcessor
{
public:
    VornSchematicPluginAudioProcessor();
    ~VornSchematicPluginAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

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
    // Host programs: the factory presets.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    //==============================================================================
    // User presets: one XML file per user account, shared by every instance, kept by userPresetStore.
    // Message thread only.
    using UserPreset = ::UserPreset;

    // The real location; VORN_USER_PRESETS_FILE, read at construction, redirects it for tests and vorn-eq.
    static juce::File defaultUserPresetsFile();
    juce::File getUserPresetsFile() const { return userPresetStore.getFile(); }
    // Replaces the list with what the file holds now.
    void loadUserPresets() { userPresetStore.load(); }
    // Picks up what other instances wrote; see UserPresetStore::refresh.
    void refreshUserPresets() { userPresetStore.refresh(); }
    void saveUserPresets() const { userPresetStore.save(); }
    UserPreset captureUserPreset(const juce::String& name) const;
    void addOrReplaceUserPreset(const UserPreset& preset);
    void deleteUserPreset(int index)
    {
        userPresetStore.remove(index);
        setActiveUserPresetName(userPresetStore.getActiveName());
    }
    void applyUserPreset(int index);
    // False when refused (nameless, no such preset); see UserPresetStore::rename.
    bool renameUserPreset(int index, const juce::String& newName)
    {
        const auto renamed = userPresetStore.rename(index, newName);
        setActiveUserPresetName(userPresetStore.getActiveName());
        return renamed;
    }
    const UserPresetStore& getUserPresetStore() const noexcept { return userPresetStore; }
    // What the user should hear about the last preset change written (a backup made, a failed write).
    juce::String takeUserPresetFileNotice() { return userPresetStore.takeNotice(); }

private:
    UserPresetStore userPresetStore{resolveUserPresetsFile()};

public:
    // The store's list and active name, read-only, under the names the editor uses.
    const std::vector<UserPreset>& userPresets = userPresetStore.getPresets();
    const juce::String& activeUserPresetName = userPresetStore.getActiveName();

    //==============================================================================
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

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
    double getModelSampleRate() const noexcept { return channelModels.getSampleRate(); }

    // The fifteen parameters of the table in Parameters.h.
    juce::AudioProcessorValueTreeState parameters;

    // Published once per block by the audio thread; the editor's timer reads them.
    MeterReadings meterReadings;

    // The editor's last window size; 0 means none stored.
    std::atomic<int> storedEditorWidth{0}, storedEditorHeight{0};

    // Written by setCurrentProgram on whatever thread the host calls it from. A program change from
    // another thread clears the active user preset's name through the message queue.
    std::atomic<int> currentProgramIndex{0};
    // The active user preset's name for the state chunk, which hosts may ask for on any thread.
    juce::String getActiveUserPresetNameForState() const;

private:
    static juce::File resolveUserPresetsFile();
    void forgetUserPresetAfterProgramChange();
    void noteUserPresetChosen(const juce::String& name);
    // Writes activeUserPresetName and its copy for the state chunk.
    void setActiveUserPresetName(const juce::String& name);
    // Names the preset a restored chunk was using, without applying its values; on the message thread,
    // through the message queue when restored on another one.
    void restoreActivePreset(int program, const juce::String& userPresetName);
    void applyRestoredActivePreset();
    // Names the active preset on the message thread: a user preset, else (empty) the current program.
    void nameActivePreset(const juce::String& userPresetName);

    // A comparison setting: the values it holds and the preset it came from, in the state chunk's shape.
    juce::ValueTree captureComparisonSetting() const;
    void applyComparisonSetting(const juce::ValueTree& setting);
    // What an undo step restores besides the values: the active preset and the comparison.
    juce::ValueTree captureEditContext() const;
    void restoreEditContext(const juce::ValueTree& context);
    // One host-recordable gesture: begin, value, end.
    void setParameterAsGesture(const char* id, float value);

    // Clears activeUserPresetName on the message thread unless a user preset was chosen after the
    // program change that asked for it.
    struct UserPresetNameClearer : juce::AsyncUpdater
    {
        explicit UserPresetNameClearer(VornSchematicPluginAudioProcessor& p) : processor(p) {}
        void handleAsyncUpdate() override { processor.forgetUserPresetAfterProgramChange(); }
        VornSchematicPluginAudioProcessor& processor;
    };
    std::atomic<unsigned> programChangeCount{0};
    juce::CriticalSection activePresetLock;
    juce::String activeUserPresetNameForState;
    juce::String restoredUserPresetName; // waiting for the message thread
    unsigned restoredAfterProgramChanges = 0;
    struct RestoredPresetNamer : juce::AsyncUpdater
    {
        explicit RestoredPresetNamer(VornSchematicPluginAudioProcessor& p) : processor(p) {}
        void handleAsyncUpdate() override { processor.applyRestoredActivePreset(); }
        VornSchematicPluginAudioProcessor& processor;
    };
    RestoredPresetNamer restoredPresetNamer{*this};
    unsigned programChangesSeenByName = 0;
    UserPresetNameClearer userPresetNameClearer{*this};

    // Both entry points open the same way and run the block in slices no longer than prepared for.
    void processInSlices(juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void processSlice(juce::AudioBuffer<float>& buffer);
    void bypassSlice(juce::AudioBuffer<float>& buffer);

    // The audio thread switches oversampler at a block boundary and leaves the new latency here;
    // the message thread tells the host. Posting a message from the audio thread would take the
    // message queue's lock (and on Linux allocate its storage), so the message thread polls.
    struct LatencyReporter : juce::Timer
    {
        explicit LatencyReporter(VornSchematicPluginAudioProcessor& p) : processor(p) { startTimer(20); }
        ~LatencyReporter() override { stopTimer(); }
        void timerCallback() override;
        VornSchematicPluginAudioProcessor& processor;
        std::atomic<int> pending{noLatencyPending};
        static constexpr int noLatencyPending = -1;
    };
    LatencyReporter latencyReporter{*this};

    // Built once from the layout above; declared after the tree.
    ProcessorParameters params{parameters};

    Comparison comparison;
    EditHistory editHistory{*this, [this] { return captureEditContext(); },
                            [this](const juce::ValueTree& context) { restoreEditContext(context); }};
    // A state restored on another thread clears the history on the message thread.
    struct HistoryClearer : juce::AsyncUpdater
    {
        explicit HistoryClearer(EditHistory& h) : history(h) {}
        void handleAsyncUpdate() override { history.clear(); }
        EditHistory& history;
    };
    HistoryClearer historyClearer{editHistory};

    OversamplerBank oversamplers;
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;
    // Both channels run together, one per SIMD lane.
    tubeeq::StereoChannelModel channelModels;
    DryPath dryPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornSchematicPluginAudioProcessor)
};

// Sets a parameter to a real value the way a host does, without a gesture; unknown IDs are ignored.
// For vorn-eq, the tests and the benchmark.
void setParameter(VornSchematicPluginAudioProcessor& processor, const juce::String& id, float value);
