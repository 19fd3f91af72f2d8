#include "StateTest.h"

namespace
{
// A host sets and reads parameters by their normalised values. After a restore or a program change it
// must read exactly the values in force, and have heard them, even where it had left a switch or a
// stepped parameter between its steps, which leaves the real value and so the tree unchanged.

// What the host last heard about each parameter, by index.
struct HostView : juce::AudioProcessorListener
{
    explicit HostView(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostView() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        heard[index] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::map<int, float> heard;
};

// The normalised form of each parameter's real value in the tree.
std::vector<float> exactValuesInForce(VornSchematicPluginAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : presetParameterIds)
        values.push_back(processor.getParameterTree().getParameter(id)->convertTo0to1(
            processor.getParameterTree().getRawParameterValue(id)->load()));
    return values;
}

// A validator's state-restoration sequence: for each parameter, a value set by the host, then the saved
// state restored. Values between steps (0.601 turns the switch on, 0.2499 sits below a selector's second
// step) as well as on them.
TEST_F(StateFixture, EveryParameterReadsAndAnnouncesItsStoredValueExactlyAfterARestore)
{
    const auto chunk = chunkOf(source);
    const auto stored = currentValues(source);
    juce::Random random(0x1);
    for (auto* parameter : source.getParameters())
    {
        for (const auto hostValue : {0.601f, 0.2499f, 0.0f, 1.0f, random.nextFloat(), random.nextFloat()})
        {
            const auto original = parameter->getValue();
            HostView host(source);
            parameter->setValueNotifyingHost(hostValue);
            restore(source, chunk);

            const auto context = parameter->getName(64) + " after the host set " + juce::String(hostValue);
            EXPECT_EQ(parameter->getValue(), original) << context;
            const auto heard = host.heard.find(parameter->getParameterIndex());
            ASSERT_NE(heard, host.heard.end()) << context;
            EXPECT_EQ(heard->second, original) << context;
            EXPECT_EQ(currentValues(source), stored) << context;
        }
    }
}

TEST(ProgramChange, EveryParameterReadsAndAnnouncesTheProgramsValueExactly)
{
    PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    for (const auto program : {21, 0})
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(0.601f);
        HostView host(processor);
        processor.setCurrentProgram(program);

        const auto exact = exactValuesInForce(processor);
        for (auto* parameter : processor.getParameters())
        {
            const auto index = parameter->getParameterIndex();
            EXPECT_EQ(parameter->getValue(), exact[(size_t) index]) << parameter->getName(64);
            EXPECT_EQ(host.heard[index], exact[(size_t) index]) << parameter->getName(64);
        }
    }
}

// LV2 hosts hear of a value only through the wrapper, which passes on what its listener hears, and ask
// for none: every value is announced once the LV2 wrapper prepares the instance. After a restore every
// host hears every value.
struct Announcement
{
    const char* name;
    juce::AudioProcessor::WrapperType wrapper;
    size_t announcedWhenPrepared;
};

class StateAnnouncement : public testing::TestWithParam<Announcement>
{
};

TEST_P(StateAnnouncement, ReachesTheHostForEveryParameterAfterARestoreAndWhenLv2Prepares)
{
    PresetFolder folder;
    juce::AudioProcessor::setTypeOfNextNewPlugin(GetParam().wrapper);
    VornSchematicPluginAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    setRealValue(processor, "power", 0.0f);
    setRealValue(processor, "high_freq", 5.0f);
    const auto chunk = chunkOf(processor);

    HostView host(processor);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(host.heard.size(), GetParam().announcedWhenPrepared);
    for (const auto& [index, value] : host.heard)
        EXPECT_EQ(value, exactValuesInForce(processor)[(size_t) index]);

    host.heard.clear();
    restore(processor, chunk);
    EXPECT_EQ(host.heard.size(), 15u);
    for (const auto& [index, value] : host.heard)
        EXPECT_EQ(value, exactValuesInForce(processor)[(size_t) index]);
}

INSTANTIATE_TEST_SUITE_P(State, StateAnnouncement,
                         testing::Values(Announcement{"Lv2", juce::AudioProcessor::wrapperType_LV2, 15},
                                         Announcement{"Vst3", juce::AudioProcessor::wrapperType_VST3, 0},
                                         Announcement{"Standalone",
                                                      juce::AudioProcessor::wrapperType_Standalone, 0}),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
