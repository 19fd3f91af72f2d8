// Loads the built VST3 through JUCE's VST3 hosting, as a host would.

#include "WaitUntil.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Checks a plug-in binary from the host's side: parameter names and value texts, latency, channel
// layouts, saved state, audio output and editor windows. The tests share no plug-in object; each
// loads its own instance through one helper, finds controls by their displayed name and sets them
// with normalised values from 0 to 1. Where the plug-in answers through messages, a test has to
// run the message loop for a while before it reads the result. The editor tests need a display and
// are skipped without one.
void ignoreXErrors();

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // VORN_VST3_PATH in the environment loads another copy, such as the one an unpacked package holds.
    format.findAllTypesForFile(types,
                               juce::SystemStats::getEnvironmentVariable("VORN_VST3_PATH", VORN_VST3_PATH));
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return instance;
}

// Compares the whole displayed name, case included, and gives null when nothing matches.
juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(64) == name)
            return p;
    return nullptr;
}

// Latency changes reach the host through restartComponent, which JUCE hands to the message thread.
// The plug-in's own messages run from its copy of JUCE, through the host's run loop, where no marker of
// ours can follow them; what a test expects to change it waits for, and the pause stays for what must
// not change afterwards (a program a host re-applies late must not undo a restored edit).
void processSilenceAndDispatch(juce::AudioPluginInstance& plugin, int blocks)
{
    // Two channels of 512 samples, the block size the caller prepared the plug-in with.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        // Processing writes its output into the same buffer, so it is cleared again to keep every
        // block's input silent.
        buffer.clear();
        plugin.processBlock(buffer, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
}

struct ParameterRow
{
    const char* name;
    const char* defaultText;
};

TEST(Vst3, NameAndParametersInOrderWithValueTexts)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr) << "could not load " << VORN_VST3_PATH;
    EXPECT_EQ(plugin->getName(), "Vorn Passive Tube EQ");

    // The row order is part of the check: row i is compared with the parameter at index i.
    const ParameterRow rows[] = {{"Input", "0.0 dB"},
                                 {"Low Boost", "0.0 dB"},
                                 {"Low Atten", "0.0 dB"},
                                 {"Low Freq", "60 Hz"},
                                 {"High Boost", "0.0 dB"},
                                 {"Bandwidth", "5.00"},
                                 {"HF Q", "1.00"},
                                 {"High Freq", "8 kHz"},
                                 {"High Atten", "0.0 dB"},
                                 {"High Atten Freq", "10 kHz"},
                                 {"High Cut Slope", "6 dB/oct"},
                                 {"Output", "0.0 dB"},
                                 {"LF Ext", "DEEP"},
                                 {"Oversampling", "4x"},
                                 {"Power", "On"}};
    const auto& params = plugin->getParameters();
    // More than 15 is accepted because the wrapper appends parameters of its own; fewer would make
    // the loop below index past the end, hence a fatal assertion.
    ASSERT_GE(params.size(), 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(params[i]->getName(64), rows[i].name) << "parameter " << i;
        EXPECT_EQ(params[i]->getCurrentValueAsText(), rows[i].defaultText) << rows[i].name;
    }
}

TEST(Vst3, ReportsTheLatencyOfTheChosenOversampler)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    processSilenceAndDispatch(*plugin, 1);
    const auto latency4x = plugin->getLatencySamples();
    EXPECT_GT(latency4x, 0);

    auto* oversampling = parameterNamed(*plugin, "Oversampling");
    ASSERT_NE(oversampling, nullptr);
    oversampling->setValueNotifyingHost(1.0f); // 16x
    processSilenceAndDispatch(*plugin, 2);
    vorn::test::waitUntil([&] { return plugin->getLatencySamples() != latency4x; });
    const auto latency16x = plugin->getLatencySamples();
    EXPECT_GT(latency16x, 0);
    EXPECT_NE(latency16x, latency4x);
    plugin->releaseResources();
}

// Stereo only: Ardour 7 would take a mono arrangement and still pass two channels, which JUCE's
// wrapper plays as silence (ArdourHost.*MonoTrack* plays a mono track through the stereo bus).
TEST(Vst3, OffersTheStereoLayoutOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    using Set = juce::AudioChannelSet;
    auto layout = [](Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
}

TEST(Vst3, StateRoundTripsThroughTheBinary)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto* highBoost = parameterNamed(*plugin, "High Boost");
    ASSERT_NE(highBoost, nullptr);
    // Halfway through a range of 0 to 14 dB is 7 dB, the text expected at the end.
    highBoost->setValueNotifyingHost(0.5f);
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    EXPECT_GT(state.getSize(), 9u);

    // A fresh instance starts at 0.0 dB, so 7.0 dB can only come from the restored state.
    auto other = loadPlugin();
    ASSERT_NE(other, nullptr);
    other->setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_EQ(parameterNamed(*other, "High Boost")->getCurrentValueAsText(), "7.0 dB");
}

// A validator's state-restoration sequence through the binary: for each parameter a value set by the
// host, then the saved state restored; the host reads back exactly the saved value, also where it had
// left a switch or a selector between its steps (0.601 turns the power switch on, as it was).
TEST(Vst3, EveryParameterReadsItsSavedValueExactlyAfterARestore)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    // Saved once, before any edit, so every restore below aims at the same values.
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    juce::Random random(0x1);
    for (auto* parameter : plugin->getParameters())
    {
        // The wrapper's own program and bypass parameters follow ours; the program is not in the state.
        if (parameter->getParameterIndex() >= 15)
            continue;
        // With five steps 0.601 falls at 0.601 * 4 = 2.404, between steps 2 and 3, and 0.2499 just
        // under step 1. The fixed seed repeats the random values on every run.
        for (const auto hostValue : {0.601f, 0.2499f, random.nextFloat(), random.nextFloat()})
        {
            const auto original = parameter->getValue();
            parameter->setValueNotifyingHost(hostValue);
            plugin->setStateInformation(state.getData(), (int) state.getSize());
            // Compared without tolerance: a value that is merely close after the restore fails.
            EXPECT_EQ(parameter->getValue(), original)
                << parameter->getName(64) << " after the host set " << hostValue;
        }
    }
}

TEST(Vst3, AudioPassesAndStaysFinite)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    juce::Random random(5);
    double energy = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
                energy += buffer.getSample(ch, i) * buffer.getSample(ch, i);
            }
    }
    EXPECT_GT(energy, 1.0);
    plugin->releaseResources();
}
// The value the plug-in itself holds for a parameter, as it saves it for the host: JUCE's host wraps
// the component's chunk (the plug-in's PARAMETERS tree) in its own XML.
float savedValue(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize());
    if (hostXml == nullptr || hostXml->getChildByName("IComponent") == nullptr)
        return std::nanf("");
    juce::MemoryBlock component;
    component.fromBase64Encoding(hostXml->getChildByName("IComponent")->getAllSubText());
    const auto tree = juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
    if (tree == nullptr)
        return std::nanf("");
    for (const auto* param : tree->getChildWithTagNameIterator("PARAM"))
        if (param->getStringAttribute("id") == id)
            return (float) param->getDoubleAttribute("value");
    return std::nanf("");
}

// Hosts reopening a session restore the state and pick the program they remember, in either order, or
// pick a program alone for a new instance. Only a program the restored state already names is kept
// from overwriting the restored edit; another program, or the same one picked again, applies.
struct HostOrder
{
    const char* name;
    std::function<void(juce::AudioPluginInstance&, const juce::MemoryBlock& state)> host;
    float expectedHighBoost;
    int expectedProgram;
};

class Vst3HostOrder : public testing::TestWithParam<HostOrder>
{
};

constexpr int bassDiRoundLow = 11; // High Boost 0.4 dB

void restoreState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation(state.getData(), (int) state.getSize());
    processSilenceAndDispatch(plugin, 2);
}

void chooseProgram(juce::AudioPluginInstance& plugin, int program)
{
    plugin.setCurrentProgram(program);
    processSilenceAndDispatch(plugin, 2);
}

TEST_P(Vst3HostOrder, KeepsTheRestoredEditUnlessAProgramIsReallyChosen)
{
    auto source = loadPlugin();
    ASSERT_NE(source, nullptr);
    source->prepareToPlay(48000.0, 512);
    chooseProgram(*source, bassDiRoundLow);
    ASSERT_NEAR(savedValue(*source, "high_boost"), 0.4f, 1.0e-5f);
    auto* sourceHighBoost = parameterNamed(*source, "High Boost");
    ASSERT_NE(sourceHighBoost, nullptr);
    sourceHighBoost->setValueNotifyingHost(0.5f); // 7 dB
    processSilenceAndDispatch(*source, 2);
    ASSERT_NEAR(savedValue(*source, "high_boost"), 7.0f, 1.0e-5f);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    source->releaseResources();

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    GetParam().host(*plugin, state);
    processSilenceAndDispatch(*plugin, 4);
    // What the host saves next, and so what the session reopens with.
    EXPECT_NEAR(savedValue(*plugin, "high_boost"), GetParam().expectedHighBoost, 1.0e-5f);
    EXPECT_EQ(plugin->getCurrentProgram(), GetParam().expectedProgram);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Vst3, Vst3HostOrder,
                         testing::Values(HostOrder{"StateThenTheSameProgram",
                                                   [](auto& p, const auto& state)
                                                   {
                                                       restoreState(p, state);
                                                       chooseProgram(p, bassDiRoundLow);
                                                   },
                                                   7.0f, bassDiRoundLow},
                                         HostOrder{"ProgramThenState",
                                                   [](auto& p, const auto& state)
                                                   {
                                                       chooseProgram(p, bassDiRoundLow);
                                                       restoreState(p, state);
                                                   },
                                                   7.0f, bassDiRoundLow},
                                         HostOrder{"ProgramThenStateInOneBlock",
                                                   [](auto& p, const auto& state)
                                                   {
                                                       p.setCurrentProgram(bassDiRoundLow);
                                                       p.setStateInformation(state.getData(),
                                                                             (int) state.getSize());
                                                   },
                                                   7.0f, bassDiRoundLow},
                                         HostOrder{"ProgramAloneAtLoad",
                                                   [](auto& p, const auto&)
                                                   { chooseProgram(p, bassDiRoundLow); },
                                                   0.4f, bassDiRoundLow},
                                         HostOrder{"StateThenTheSameProgramChosenAgain",
                                                   [](auto& p, const auto& state)
                                                   {
                                                       restoreState(p, state);
                                                       chooseProgram(p, bassDiRoundLow);
                                                       chooseProgram(p, 0);
                                                       chooseProgram(p, bassDiRoundLow);
                                                   },
                                                   0.4f, bassDiRoundLow},
                                         HostOrder{"StateThenAnotherProgram",
                                                   [](auto& p, const auto& state)
                                                   {
                                                       restoreState(p, state);
                                                       chooseProgram(p, bassDiRoundLow + 1);
                                                   },
                                                   0.7f, bassDiRoundLow + 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// The editor opens in a real window, follows the host's resizes to the three skin sizes and, once
// closed, reopens at the size it was closed at (the plug-in stored it).
TEST(Vst3, EditorOpensFollowsHostResizesAndRemembersItsSize)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ignoreXErrors();
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->hasEditor());

    const auto open = [&plugin]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
            vorn::test::waitUntil([&editor] { return editor->isShowing(); });
            vorn::test::deliverPostedMessages();
        }
        return editor;
    };

    auto editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 1152);
    EXPECT_EQ(editor->getHeight(), 600);

    for (const auto& [width, height] : {std::pair{960, 500}, std::pair{1152, 600}, std::pair{1536, 800}})
    {
        editor->setSize(width, height);
        vorn::test::waitUntil([&, w = width, h = height]
                              { return editor->getWidth() == w && editor->getHeight() == h; });
        EXPECT_EQ(editor->getWidth(), width);
        EXPECT_EQ(editor->getHeight(), height);
    }
    editor->setSize(960, 500);
    vorn::test::waitUntil([&editor] { return editor->getWidth() == 960 && editor->getHeight() == 500; });
    editor.reset();
    vorn::test::deliverPostedMessages();

    auto reopened = open();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getWidth(), 960);
    EXPECT_EQ(reopened->getHeight(), 500);
    reopened.reset();
    vorn::test::deliverPostedMessages();
}

// Every editor reloads the pictures that all editors of the process share; a second instance's editor
// opening next to the first must leave both working.
TEST(Vst3, EditorsOfTwoInstancesOpenOneAfterTheOther)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ignoreXErrors();
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> firstEditor(first->createEditorIfNeeded());
    ASSERT_NE(firstEditor, nullptr);
    firstEditor->addToDesktop(0);
    firstEditor->setVisible(true);
    vorn::test::waitUntil([&firstEditor] { return firstEditor->isShowing(); });
    vorn::test::deliverPostedMessages();

    std::unique_ptr<juce::AudioProcessorEditor> secondEditor(second->createEditorIfNeeded());
    ASSERT_NE(secondEditor, nullptr);
    secondEditor->addToDesktop(0);
    secondEditor->setVisible(true);
    vorn::test::waitUntil([&secondEditor] { return secondEditor->isShowing(); });
    vorn::test::deliverPostedMessages();

    for (auto* editor : {firstEditor.get(), secondEditor.get()})
    {
        EXPECT_EQ(editor->getWidth(), 1152);
        EXPECT_EQ(editor->getHeight(), 600);
    }
    firstEditor->setSize(960, 500); // the first still answers after the second reloaded the pictures
    vorn::test::waitUntil([&firstEditor] { return firstEditor->getWidth() == 960; });
    EXPECT_EQ(firstEditor->getWidth(), 960);

    secondEditor.reset();
    firstEditor.reset();
    vorn::test::deliverPostedMessages();
}

} // namespace
