#pragma once

#include "DryPath.h"
#include "MeterReadings.h"
#include "OversamplerBank.h"
#include "Parameters.h"
#include "ProcessorParameters.h"
#include "dsp/ChannelModel.h"

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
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
    // User presets: one XML file per user account, shared by every instance. Message thread only.
    struct UserPreset
    {
        juce::String name;
        std::map<juce::String, float> values;
    };

    // The real location; VORN_USER_PRESETS_FILE, read at construction, redirects it for tests and vorn-eq.
    static juce::File defaultUserPresetsFile();
    juce::File getUserPresetsFile() const { return userPresetsFile; }
    // Replaces userPresets with what the file holds now.
    void loadUserPresets();
    // Picks up what other instances wrote. Keeps this instance's list while the file cannot be read,
    // and after a failed write retries it on top of the file, so no preset shown here goes missing.
    void refreshUserPresets();
    void saveUserPresets() const;
    UserPreset captureUserPreset(const juce::String& name) const;
    void addOrReplaceUserPreset(const UserPreset& preset);
    void deleteUserPreset(int index);
    void applyUserPreset(int index);

    //==============================================================================
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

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

    // Written by setCurrentProgram on whatever thread the host calls it from.
    std::atomic<int> currentProgramIndex{0};
    // Message thread only; a program change from another thread clears it through the message queue.
    juce::String activeUserPresetName;
    // The active user preset's name for the state chunk, which hosts may ask for on any thread.
    juce::String getActiveUserPresetNameForState() const;

    juce::File userPresetsFile{resolveUserPresetsFile()};
    std::vector<UserPreset> userPresets{readUserPresets(userPresetsFile).value_or(std::vector<UserPreset>{})};
    // The last change to userPresets could not be written to the file.
    bool userPresetsUnsaved = false;

private:
    static juce::File resolveUserPresetsFile();
    // Nothing when the file is missing or is not a preset list.
    static std::optional<std::vector<UserPreset>> readUserPresets(const juce::File& file);
    void changeUserPresetsOnDisk(const std::function<void(std::vector<UserPreset>&)>& change);
    bool writeUserPresets() const;
    void forgetUserPresetAfterProgramChange();
    void noteUserPresetChosen(const juce::String& name);
    // Writes activeUserPresetName and its copy for the state chunk.
    void setActiveUserPresetName(const juce::String& name);
    // Names the preset a restored chunk was using, without applying its values; on the message thread,
    // through the message queue when restored on another one.
    void restoreActivePreset(int program, const juce::String& userPresetName);
    void applyRestoredActivePreset();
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

    void processSlice(juce::AudioBuffer<float>& buffer);

    // Built once from the layout above; declared after the tree.
    ProcessorParameters params{parameters};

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
