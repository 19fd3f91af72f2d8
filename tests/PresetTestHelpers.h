#pragma once

#include "TemporaryFolder.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vorn::test::presets
{
inline constexpr const char* userPresetsVariable = "VORN_USER_PRESETS_FILE";

// A fresh temporary folder, with the user preset file of every processor constructed meanwhile redirected
// into it, so that no test reads or writes the real user's file.
class PresetFolder
{
public:
    PresetFolder() { redirectTo(temporary.file("User Presets.xml")); }

    ~PresetFolder()
    {
        if (previous.isNotEmpty())
            setenv(userPresetsVariable, previous.toRawUTF8(), 1);
        else
            unsetenv(userPresetsVariable);
    }

    void redirectTo(const juce::File& file)
    {
        presetsFile = file;
        setenv(userPresetsVariable, file.getFullPathName().toRawUTF8(), 1);
    }

    const juce::File& file() const { return presetsFile; }
    const juce::File& directory() const { return temporary.get(); }

private:
    juce::String previous = juce::SystemStats::getEnvironmentVariable(userPresetsVariable, {});
    TemporaryFolder temporary{"vorn-presets-test"};
    juce::File presetsFile;
};

using Values = std::map<juce::String, float>;

// Runs the message loop until the user preset changes the editor made in the background are applied.
inline void waitForUserPresetWrites(VornSchematicPluginAudioProcessor& processor)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (processor.getUserPresetStore().isWriting() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    ASSERT_FALSE(processor.getUserPresetStore().isWriting()) << "a user preset write never came back";
}

inline Values currentValues(VornSchematicPluginAudioProcessor& processor)
{
    Values values;
    for (const auto* id : presetParameterIds)
        values[id] = processor.getParameterTree().getRawParameterValue(id)->load();
    return values;
}

inline void setRealValue(VornSchematicPluginAudioProcessor& processor, const char* id, float value)
{
    vorn::test::setParameter(processor, id, value);
}

// Runs a block of noise through a freshly prepared processor; true when every parameter and sample is finite.
inline bool producesFiniteAudio(VornSchematicPluginAudioProcessor& processor, int numSamples = 256)
{
    for (const auto& [id, value] : currentValues(processor))
        if (!std::isfinite(value))
            return false;
    processor.prepareToPlay(48000.0, numSamples);
    auto audio = vorn::test::makeNoise(2, numSamples, 0.5f);
    vorn::test::processInBlocks(processor, audio, numSamples);
    return vorn::test::allFinite(audio);
}

// Records what a host sees of parameter changes: "begin id", "value id", "end id", in order.
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    explicit GestureRecorder(VornSchematicPluginAudioProcessor& p) : processor(p)
    {
        processor.addListener(this);
    }
    ~GestureRecorder() override { processor.removeListener(this); }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + idOf(index));
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override
    {
        events.push_back("value " + idOf(index));
        normalisedValues.push_back(normalised);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + idOf(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::string> events;
    std::vector<float> normalisedValues;

private:
    std::string idOf(int index) const
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        return parameter != nullptr ? parameter->paramID.toStdString() : "?";
    }

    VornSchematicPluginAudioProcessor& processor;
};

// The triple a preset recall must produce for each of these IDs, in this order.
inline std::vector<std::string> gestureTriples(const std::vector<std::string>& ids)
{
    std::vector<std::string> events;
    for (const auto& id : ids)
        for (const auto* kind : {"begin ", "value ", "end "})
            events.push_back(kind + id);
    return events;
}
} // namespace vorn::test::presets
