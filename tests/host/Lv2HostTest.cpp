// Loads the built LV2 bundle through JUCE's LV2 hosting, beside the built VST3, as hosts do.

#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One format per test: its lilv world has to outlive the instance made from it.
struct Lv2Plugin
{
    juce::LV2PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<Lv2Plugin> loadLv2()
{
    // JUCE's LV2 hosting reads ~/.lv2 first, and lilv ignores a later bundle with the same URI.
    const auto bundle = juce::File(VORN_LV2_BUNDLE);
    const auto installed = juce::File("~/.lv2").getChildFile(bundle.getFileName());
    EXPECT_FALSE(installed.exists()) << installed.getFullPathName()
                                     << " would shadow the built bundle; run through ctest, which sets HOME";

    auto plugin = std::make_unique<Lv2Plugin>();
    plugin->format.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                         false);
    juce::OwnedArray<juce::PluginDescription> types;
    plugin->format.findAllTypesForFile(types, VORN_LV2_URI);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    plugin->instance = plugin->format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return plugin->instance != nullptr ? std::move(plugin) : nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, VORN_VST3_PATH);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(64) == name)
            return p;
    return nullptr;
}

void processSilence(juce::AudioPluginInstance& plugin, int blocks = 1)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
    }
}

// The parameter values the plug-in itself holds, read back from the state it gives the host.
std::map<juce::String, float> processorValues(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    const auto turtle = state.toString();
    const auto key = turtle.indexOf(":StateString>");
    const auto open = turtle.indexOfChar(key, '"');
    const auto close = turtle.indexOfChar(open + 1, '"');
    juce::MemoryBlock chunk;
    if (key < 0 || open < 0 || close < 0 || !chunk.fromBase64Encoding(turtle.substring(open + 1, close)))
    {
        ADD_FAILURE() << "no plug-in state in\n" << turtle;
        return {};
    }
    std::map<juce::String, float> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize()))
    {
        for (const auto* param : xml->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = (float) param->getDoubleAttribute("value");
    }
    return values;
}

struct SteppedRow
{
    const char* id;
    const char* name;
    int count;
};

std::string steppedCaseName(const testing::TestParamInfo<SteppedRow>& info)
{
    return juce::String(info.param.name).removeCharacters(" ").toStdString();
}

class SteppedParameter : public testing::TestWithParam<SteppedRow>
{
};

// Every value text a VST3 host shows, LV2 hosts show too: one labelled step per value.
TEST_P(SteppedParameter, ShowsTheVst3ValueTextsAsItsSteps)
{
    const auto row = GetParam();
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE(lv2, nullptr) << "could not load " << VORN_LV2_URI << " from " << VORN_LV2_BUNDLE;
    ASSERT_NE(vst3, nullptr) << "could not load " << VORN_VST3_PATH;
    auto* lv2Param = parameterNamed(*lv2->instance, row.name);
    auto* vst3Param = parameterNamed(*vst3, row.name);
    ASSERT_NE(lv2Param, nullptr);
    ASSERT_NE(vst3Param, nullptr);

    EXPECT_TRUE(lv2Param->isDiscrete());
    ASSERT_EQ(lv2Param->getNumSteps(), row.count);
    EXPECT_EQ(lv2Param->getText(lv2Param->getDefaultValue(), 64), vst3Param->getCurrentValueAsText());
    for (int step = 0; step < row.count; ++step)
    {
        const auto normalised = (float) step / (float) (row.count - 1);
        EXPECT_EQ(lv2Param->getText(normalised, 64), vst3Param->getText(normalised, 64)) << "step " << step;
    }
}

// A host that offers the labels sends the value of the chosen one; the processor must get that choice.
TEST_P(SteppedParameter, EachLabelSelectsItsValueInTheProcessor)
{
    const auto row = GetParam();
    auto lv2 = loadLv2();
    ASSERT_NE(lv2, nullptr);
    auto& plugin = *lv2->instance;
    auto* param = parameterNamed(plugin, row.name);
    ASSERT_NE(param, nullptr);
    plugin.prepareToPlay(sampleRate, blockSize);

    // Walk down from the top so that every step is a change, the default included.
    for (int step = row.count - 1; step >= 0; --step)
    {
        const auto label = param->getText((float) step / (float) (row.count - 1), 64);
        param->setValue(param->getValueForText(label));
        processSilence(plugin);
        EXPECT_EQ(processorValues(plugin)[row.id], (float) step) << label;
    }
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Lv2, SteppedParameter,
                         testing::Values(SteppedRow{"low_freq", "Low Freq", 4},
                                         SteppedRow{"high_freq", "High Freq", 7},
                                         SteppedRow{"high_atten_freq", "High Atten Freq", 3},
                                         SteppedRow{"high_atten_slope", "High Cut Slope", 4},
                                         SteppedRow{"lf_extension", "LF Ext", 2},
                                         SteppedRow{"oversampling", "Oversampling", 5},
                                         SteppedRow{"power", "Power", 2}),
                         steppedCaseName);

TEST(Lv2, ContinuousParametersStayContinuousInTheirOwnRange)
{
    auto lv2 = loadLv2();
    ASSERT_NE(lv2, nullptr);
    for (const auto* name : {"Input", "Low Boost", "Bandwidth", "HF Q", "Output"})
    {
        auto* param = parameterNamed(*lv2->instance, name);
        ASSERT_NE(param, nullptr) << name;
        EXPECT_FALSE(param->isDiscrete()) << name;
    }
    // Plain dB values in, as the description's range says.
    auto* input = parameterNamed(*lv2->instance, "Input");
    EXPECT_FLOAT_EQ(input->getValueForText("-18"), 0.0f);
    EXPECT_FLOAT_EQ(input->getValueForText("9"), 0.75f);
}

struct SettingsRow
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> values; // parameter name, value text or label
};

std::string settingsCaseName(const testing::TestParamInfo<SettingsRow>& info)
{
    return info.param.name;
}

class SameSoundAsVst3 : public testing::TestWithParam<SettingsRow>
{
};

// Both binaries wrap the same processor: with the same settings their outputs and latencies match.
TEST_P(SameSoundAsVst3, ForTheSameSettings)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE(lv2, nullptr);
    ASSERT_NE(vst3, nullptr);
    juce::AudioPluginInstance* plugins[] = {lv2->instance.get(), vst3.get()};
    // Prepared first: a VST3 edit reaches the processor at once, an LV2 one with the next block, and
    // a change before preparing would start the power ramp in one of them only.
    for (auto* plugin : plugins)
        plugin->prepareToPlay(sampleRate, blockSize);

    for (const auto& [name, text] : GetParam().values)
    {
        auto* lv2Param = parameterNamed(*lv2->instance, name);
        auto* vst3Param = parameterNamed(*vst3, name);
        ASSERT_NE(lv2Param, nullptr) << name;
        ASSERT_NE(vst3Param, nullptr) << name;
        // The LV2 range is the plug-in's own, so its normalised value means the same to the VST3.
        const auto normalised = lv2Param->getValueForText(text);
        lv2Param->setValue(normalised);
        vst3Param->setValue(normalised);
        if (lv2Param->isDiscrete())
        {
            EXPECT_EQ(vst3Param->getCurrentValueAsText(), text) << name;
        }
    }

    juce::AudioBuffer<float> buffers[2]{{2, blockSize}, {2, blockSize}};
    juce::MidiBuffer midi;
    juce::Random random(11);

    float largestDifference = 0.0f;
    double energy = 0.0;
    for (int block = 0; block < 24; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.25f * (2.0f * random.nextFloat() - 1.0f);
                buffers[0].setSample(ch, i, sample);
                buffers[1].setSample(ch, i, sample);
            }
        for (int p = 0; p < 2; ++p)
            plugins[p]->processBlock(buffers[p], midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                largestDifference = std::max(
                    largestDifference, std::abs(buffers[0].getSample(ch, i) - buffers[1].getSample(ch, i)));
                energy += buffers[0].getSample(ch, i) * buffers[0].getSample(ch, i);
            }
    }
    // Each wrapper tells its host of a latency change through the message thread.
    vorn::test::waitUntil([&] { return lv2->instance->getLatencySamples() == vst3->getLatencySamples(); },
                          2000);

    EXPECT_GT(energy, 1.0);
    EXPECT_LE(largestDifference, 1.0e-6f);
    EXPECT_EQ(lv2->instance->getLatencySamples(), vst3->getLatencySamples());
    for (auto* plugin : plugins)
        plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(
    Lv2, SameSoundAsVst3,
    testing::Values(
        SettingsRow{"Defaults", {}},
        SettingsRow{"LowBoostAndCutAt30Hz", {{"Low Freq", "30 Hz"}, {"Low Boost", "10"}, {"Low Atten", "4"}}},
        SettingsRow{"NarrowHighBoostAt16kHz",
                    {{"High Freq", "16 kHz"}, {"High Boost", "8"}, {"Bandwidth", "2"}, {"HF Q", "1.6"}}},
        SettingsRow{"HighCut5kHzAt24dBPerOct",
                    {{"High Atten Freq", "5 kHz"}, {"High Cut Slope", "24 dB/oct"}, {"High Atten", "9"}}},
        SettingsRow{"NormalLfAndHotTrims", {{"LF Ext", "NORM"}, {"Input", "12"}, {"Output", "-6"}}},
        SettingsRow{"OversamplingOff", {{"Oversampling", "OFF"}, {"High Boost", "6"}}},
        SettingsRow{"Oversampling16x", {{"Oversampling", "16x"}, {"High Boost", "6"}}},
        SettingsRow{"PowerOff", {{"Power", "Off"}, {"Low Boost", "12"}}}),
    settingsCaseName);

// A host's values before the first block are where the plug-in starts, whether they arrive before
// prepare or between prepare and the first block (as JUCE's LV2 wrapper hands them over): no glide
// from the defaults and no settling from their resting state. The reference is the VST3 given the
// values before prepare.
class FirstValues : public testing::TestWithParam<SettingsRow>
{
protected:
    static void set(juce::AudioPluginInstance& plugin, const SettingsRow& row)
    {
        for (const auto& [name, text] : row.values)
        {
            auto* param = parameterNamed(plugin, name);
            ASSERT_NE(param, nullptr) << name;
            param->setValue(param->getValueForText(text));
        }
    }

    // Noise through the plug-in, both channels of every block one after the other.
    static std::vector<float> render(juce::AudioPluginInstance& plugin)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random(5);
        for (int block = 0; block < 48; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
            plugin.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.insert(output.end(), buffer.getReadPointer(ch), buffer.getReadPointer(ch) + blockSize);
        }
        plugin.releaseResources();
        return output;
    }
};

TEST_P(FirstValues, TakeEffectFromTheFirstSampleInEveryFormatAndOrder)
{
    auto reference = loadVst3();
    ASSERT_NE(reference, nullptr);
    ASSERT_NO_FATAL_FAILURE(set(*reference, GetParam()));
    reference->prepareToPlay(sampleRate, blockSize);
    const auto expected = render(*reference);

    for (const auto* format : {"LV2", "VST3"})
        for (const auto setBeforePrepare : {true, false})
        {
            SCOPED_TRACE(juce::String(format) +
                         (setBeforePrepare ? ", set before prepare" : ", set after prepare"));
            std::unique_ptr<Lv2Plugin> lv2;
            std::unique_ptr<juce::AudioPluginInstance> vst3;
            if (juce::String(format) == "LV2")
                lv2 = loadLv2();
            else
                vst3 = loadVst3();
            auto* plugin = lv2 != nullptr ? lv2->instance.get() : vst3.get();
            ASSERT_NE(plugin, nullptr);
            if (setBeforePrepare)
            {
                ASSERT_NO_FATAL_FAILURE(set(*plugin, GetParam()));
            }
            plugin->prepareToPlay(sampleRate, blockSize);
            if (!setBeforePrepare)
            {
                ASSERT_NO_FATAL_FAILURE(set(*plugin, GetParam()));
            }
            const auto output = render(*plugin);
            ASSERT_EQ(output.size(), expected.size());
            size_t firstDifferent = output.size();
            float largest = 0.0f;
            for (size_t i = 0; i < output.size(); ++i)
            {
                const auto difference = std::abs(output[i] - expected[i]);
                if (difference > 1.0e-6f && firstDifferent == output.size())
                    firstDifferent = i;
                largest = std::max(largest, difference);
            }
            EXPECT_LE(largest, 1.0e-6f) << "first differs at sample " << firstDifferent % blockSize
                                        << " of block " << firstDifferent / (2 * blockSize);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Lv2, FirstValues,
    testing::Values(SettingsRow{"HotInputLowOutput", {{"Input", "18"}, {"Output", "-12"}}},
                    SettingsRow{
                        "DrivenBoostsAndCut",
                        {{"Input", "12"}, {"Low Boost", "10"}, {"High Boost", "8"}, {"High Atten", "6"}}},
                    SettingsRow{"PowerOff", {{"Power", "Off"}, {"Input", "6"}}},
                    // A change of oversampling before the first block must not crossfade either.
                    SettingsRow{"Oversampling16x", {{"Oversampling", "16x"}, {"Input", "9"}}}),
    settingsCaseName);
} // namespace
