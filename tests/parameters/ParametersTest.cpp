/*
 * Checks the processor's parameters from three sides: what a host reads from them, how plain
 * values turn into text, and whether moving one changes the audio. The first two tests build a
 * processor and compare it with tables written out here. The third runs once for each row of the
 * plug-in's own parameter table, renders the same program with and without one parameter moved,
 * and compares the samples.
 */
#include "PresetTestHelpers.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

// Failures name the parameter, not the row's bytes.
static void PrintTo(const ParameterInfo& info, std::ostream* os)
{
    *os << info.id;
}

namespace
{
// Expected values in plain units, not the 0 to 1 a host sends. Inside this namespace the
// unqualified name parameterTable means the array of these rows and hides the global table of
// ParameterInfo.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, step, defaultValue;
    const char* label;
    const char* defaultText;
};

// Row order is part of the check: row i is compared with parameter i and with
// presetParameterIds[i]. For selectors the numbers are indices, so low_freq's default 2 is the
// third choice, 60 Hz.
const ParameterRow parameterTable[] = {
    {"input", "Input", -18, 18, 0.01f, 0, "dB", "0.0 dB"},
    {"low_boost", "Low Boost", 0, 14, 0.01f, 0, "dB", "0.0 dB"},
    {"low_atten", "Low Atten", 0, 14, 0.01f, 0, "dB", "0.0 dB"},
    {"low_freq", "Low Freq", 0, 3, 1, 2, "", "60 Hz"},
    {"high_boost", "High Boost", 0, 14, 0.01f, 0, "dB", "0.0 dB"},
    {"bandwidth", "Bandwidth", 0, 10, 0.01f, 5, "", "5.00"},
    {"high_q", "HF Q", 0.55f, 1.85f, 0.001f, 1, "", "1.00"},
    {"high_freq", "High Freq", 0, 6, 1, 3, "", "8 kHz"},
    {"high_atten", "High Atten", 0, 14, 0.01f, 0, "dB", "0.0 dB"},
    {"high_atten_freq", "High Atten Freq", 0, 2, 1, 1, "", "10 kHz"},
    {"high_atten_slope", "High Cut Slope", 0, 3, 1, 0, "", "6 dB/oct"},
    {"output", "Output", -18, 18, 0.01f, 0, "dB", "0.0 dB"},
    {"lf_extension", "LF Ext", 0, 1, 1, 1, "", "DEEP"},
    {"oversampling", "Oversampling", 0, 4, 1, 2, "", "4x"},
    {"power", "Power", 0, 1, 1, 1, "", "On"},
};

TEST(Parameters, HostSeesFifteenInRegistrationOrderWithRangesDefaultsAndTexts)
{
    VornSchematicPluginAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Stops the test on a mismatch, because the loop indexes the fifteen rows by parameter number.
    ASSERT_EQ(params.size(), 15);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(row.id);
        EXPECT_EQ(p->getParameterID(), row.id);
        EXPECT_EQ(juce::String(presetParameterIds[(size_t) i]), row.id);
        EXPECT_EQ(p->getName(100), row.name);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getLabel(), row.label);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        EXPECT_FLOAT_EQ(range.skew, 1.0f);
        // The step is compared for float parameters only; for the other kinds the step column goes
        // unchecked.
        if (dynamic_cast<juce::AudioParameterFloat*>(p) != nullptr)
        {
            EXPECT_FLOAT_EQ(range.interval, row.step);
        }
        // JUCE keeps the default normalised, so it is converted back first: high_q's 1 in 0.55 to
        // 1.85 is stored as about 0.346.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ(p->getCurrentValueAsText(), row.defaultText);
        EXPECT_FLOAT_EQ(processor.getParameterTree().getRawParameterValue(row.id)->load(), row.defaultValue);
    }
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

TEST(Parameters, ValueTextsFollowTheSelectorTablesAndFormats)
{
    const TextCase cases[] = {
        {"low_freq", 0, "20 Hz"},
        {"low_freq", 3, "100 Hz"},
        {"low_freq", 1, "30 Hz"},
        {"high_freq", 6, "16 kHz"},
        {"high_freq", 3, "8 kHz"},
        {"high_freq", 0, "4 kHz"},
        {"high_atten_freq", 2, "20 kHz"},
        {"high_atten_freq", 0, "5 kHz"},
        {"high_atten_slope", 0, "6 dB/oct"},
        {"high_atten_slope", 3, "24 dB/oct"},
        {"input", 18, "18.0 dB"},
        {"input", -18, "-18.0 dB"},
        {"output", -4.5f, "-4.5 dB"},
        {"high_q", 1.85f, "1.85"},
        {"high_q", 0.55f, "0.55"},
        {"bandwidth", 7.25f, "7.25"},
        {"lf_extension", 0, "NORM"},
        {"oversampling", 4, "16x"},
        {"oversampling", 0, "OFF"},
        {"power", 0, "Off"},
    };
    VornSchematicPluginAudioProcessor processor;
    for (const auto& c : cases)
    {
        auto* p = processor.getParameterTree().getParameter(c.id);
        // The value takes the route a host's would, through 0 to 1: output -4.5 becomes (-4.5 +
        // 18) / 36 = 0.375, and the text is made from that.
        EXPECT_EQ(p->getText(p->convertTo0to1(c.value), 0), c.text) << c.id << " = " << c.value;
    }
    // Out-of-table indices use the nearest end.
    EXPECT_EQ(lowFreqText(-2.0f), "20 Hz");
    EXPECT_EQ(highFreqText(9.0f), "16 kHz");
    EXPECT_EQ(highAttenSlopeText(7.0f), "24 dB/oct");
}

// A parameter the processor does not read is a knob that moves and changes nothing. From a program with
// both bands and the cut in use, so that every selector has something to select, each parameter moves to
// the end of its range further from the program's value.
std::vector<float> playedWith(const char* id, float value)
{
    VornSchematicPluginAudioProcessor processor;
    // The program comes before the single change, since choosing it afterwards could overwrite the
    // moved value. A null id leaves the program as it is and ignores the value.
    processor.setCurrentProgram(1);
    if (id != nullptr)
        vorn::test::setParameter(processor, id, value);
    processor.prepareToPlay(48000.0, 512);
    auto audio = vorn::test::makeNoise(2, 4096, 0.25f);
    vorn::test::processInBlocks(processor, audio, 512);
    // Only the first channel is returned, all 4096 samples after eight blocks of 512.
    return {audio.getReadPointer(0), audio.getReadPointer(0) + audio.getNumSamples()};
}

class ParameterSound : public testing::TestWithParam<ParameterInfo>
{
    vorn::test::presets::PresetFolder folder;
};

TEST_P(ParameterSound, MovingItChangesWhatTheProcessorPlays)
{
    const auto& info = GetParam();
    const auto programValue = factoryPresets[1].valueOf(info.which);
    // With a range of 0 to 14 and a program value of 4, the end is 10 away and the start 4, so 14
    // is used; a tie goes to the start. The preset index must match the program playedWith
    // selects.
    const auto moved =
        std::abs(info.end - programValue) > std::abs(info.start - programValue) ? info.end : info.start;
    // The vectors are compared exactly, so one differing sample is enough; this relies on both
    // runs getting identical noise.
    EXPECT_NE(playedWith(info.id, moved), playedWith(nullptr, 0.0f)) << info.id << " = " << moved;
}

// The leading :: selects the global ParameterInfo table, not the expected rows above.
INSTANTIATE_TEST_SUITE_P(Parameters, ParameterSound, testing::ValuesIn(::parameterTable),
                         [](const testing::TestParamInfo<ParameterInfo>& row)
                         { return vorn::test::caseName(row.param.id); });
} // namespace
