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
    void updateOversamplingChoice();
    std::unique_ptr<juce::dsp::Oversampling<float>> createOversamplerForIndex(int index,
                                                                              size_t numChannels) const;
    static int oversamplingFactorForIndex(int index) noexcept;
    double getModelSampleRate() const noexcept { return channelModels.getSampleRate(); }

    juce::AudioProcessorValueTreeState parameters;

    // Published once per block by the audio thread for the editor's meters.
    std::atomic<float> inputLevelLeft{0.0f}, inputLevelRight{0.0f};
    std::atomic<float> outputLevelLeft{0.0f}, outputLevelRight{0.0f};
    std::atomic<float> inputLevel{0.0f}, outputLevel{0.0f};
    std::atomic<float> tubeHeat{0.0f}, tubeGlow{0.0f};

    // The editor's last window size; 0 means none stored.
    std::atomic<int> storedEditorWidth{0}, storedEditorHeight{0};

    // Written by setCurrentProgram on whatever thread the host calls it from.
    std::atomic<int> currentProgramIndex{0};
    // Message thread only; a program change from another thread clears it through the message queue.
    juce::String activeUserPresetName;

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
    MeterReadings readings{{inputLevelLeft, inputLevelRight, outputLevelLeft, outputLevelRight, inputLevel,
                            outputLevel, tubeHeat, tubeGlow}};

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
