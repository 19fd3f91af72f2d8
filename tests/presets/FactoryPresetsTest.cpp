/*
 * Selects factory programs on plugin processors through the host's program calls and checks what
 * the parameters and the host then see. Names and sampled values are compared with literals
 * written here, so a changed table entry they cover fails until the literal is changed too.
 * Program zero and clamping are checked by comparing two processors, one of them the reference.
 * The gesture test takes its expected values from the table itself and checks how they are sent.
 * The processors are local to each test, so parameter changes do not carry over.
 */
#include "PresetStoreTest.h"

// The factory table: names, tabled values, program clamping and the gestures of a program change.
namespace
{
TEST(PresetFactory, EveryProgramHasItsNameInOrderAndOutOfRangeIndicesHaveNone)
{
    // A name's position is its program number: "LoFi Tube Tone" is element 21 and so program 21.
    // Inserting a name in the middle shifts the programs after it and fails for all of them.
    const std::vector<juce::String> expected{"Default Hardware Flat",
                                             "Mix Bus Gentle Weight",
                                             "Mix Bus Open Top",
                                             "Mastering Subtle Polish",
                                             "Mastering Vinyl Warmth",
                                             "Mastering Air Lift",
                                             "Drum Bus Punch",
                                             "Drum Bus Fat Parallel",
                                             "Kick Sub Focus",
                                             "Kick Tight 30 Hz",
                                             "Snare Body And Crack",
                                             "Bass DI Round Low",
                                             "Bass Amp Tight Low",
                                             "Electric Guitar Presence",
                                             "Acoustic Guitar Gloss",
                                             "Piano Full Range",
                                             "Vocal Warm Forward",
                                             "Vocal Air Smooth",
                                             "Backing Vocals Silk",
                                             "Synth Pad Wide Shine",
                                             "Strings Warm Sheen",
                                             "LoFi Tube Tone",
                                             "Mastering Low Anchor",
                                             "Mastering Clear Mid",
                                             "Mix Bus Glue",
                                             "Mix Bus Big Pop",
                                             "808 Low Bloom",
                                             "Tom Weight",
                                             "Overheads Smooth Air",
                                             "Room Mics Thunder",
                                             "Lead Guitar Edge",
                                             "Keys Warm Lift",
                                             "Percussion Spark",
                                             "Mastering Gentle Smile",
                                             "Mastering Tight Bottom",
                                             "Mastering Dark Control",
                                             "Mastering Wide Air",
                                             "Mastering Club Low",
                                             "Mix Bus Rock Push",
                                             "Mix Bus Modern Clear",
                                             "Mix Bus Dark Glue",
                                             "Mix Bus Dance Lift",
                                             "Mix Bus Tape Top",
                                             "Kick Beater Click",
                                             "Kick Vintage Thump",
                                             "Snare Thick Shell",
                                             "Snare Bright Snap",
                                             "Drum Crush Tone",
                                             "Hi Hat Soft Shine",
                                             "Bass Synth Deep",
                                             "Bass Pick Definition",
                                             "Bass Motown Round",
                                             "Bass Slap Glass",
                                             "Vocal Intimate Warmth",
                                             "Vocal Bright Pop",
                                             "Vocal De Harsh Air",
                                             "Rap Vocal Weight",
                                             "Lead Vocal Vintage",
                                             "Acoustic Body",
                                             "Acoustic Strum Air",
                                             "Electric Guitar Warm Solo",
                                             "Electric Guitar Clean Chime",
                                             "Piano Soft Felt",
                                             "Piano Pop Bright",
                                             "Rhodes Velvet",
                                             "Organ Thick Top",
                                             "Synth Lead Cut"};

    VornSchematicPluginAudioProcessor processor;
    // Fatal, because the loop and the edge indices below are written for exactly 67 programs.
    ASSERT_EQ(processor.getNumPrograms(), 67);
    for (int i = 0; i < 67; ++i)
        EXPECT_EQ(processor.getProgramName(i), expected[(size_t) i]) << "program " << i;

    // -1 and 67 lie just past the two ends; the int limits catch index arithmetic that overflows.
    // Names are not clamped as selection is: 67 gives an empty name, not that of program 66.
    for (const int outside : {-1, 67, INT_MIN, INT_MAX})
        EXPECT_TRUE(processor.getProgramName(outside).isEmpty()) << outside;

    // 66 is a valid index, so the name stays because renaming is ignored, not because the index is
    // refused.
    processor.changeProgramName(66, "Renamed");
    EXPECT_EQ(processor.getProgramName(66), "Synth Lead Cut");
}

struct TableValue
{
    int program;
    const char* id;
    // In the parameter's own range, not the host's 0 to 1: input's -2.8 could not be a normalised
    // value.
    float value;
};

class PresetFactoryValues : public testing::TestWithParam<TableValue>
{
};

TEST_P(PresetFactoryValues, SelectingTheProgramSetsTheTabledRealValue)
{
    const auto row = GetParam();
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(row.program);
    // The tolerance allows for float rounding on the way through the normalised range.
    EXPECT_NEAR(realValue(processor, row.id), row.value, 1.0e-5f);
}

// One or more samples from every column of the table.
INSTANTIATE_TEST_SUITE_P(
    PresetFactory, PresetFactoryValues,
    testing::Values(TableValue{47, "input", -2.8f}, TableValue{26, "low_boost", 6.5f},
                    TableValue{66, "low_atten", 0.8f}, TableValue{8, "low_freq", 0.0f},
                    TableValue{13, "low_freq", 3.0f}, TableValue{13, "high_boost", 3.4f},
                    TableValue{1, "bandwidth", 7.2f}, TableValue{36, "bandwidth", 9.0f},
                    TableValue{30, "high_q", 1.25f}, TableValue{18, "high_q", 0.78f},
                    TableValue{5, "high_freq", 6.0f}, TableValue{21, "high_atten", 3.0f},
                    TableValue{36, "high_atten_freq", 2.0f}, TableValue{21, "high_atten_slope", 1.0f},
                    TableValue{3, "output", 0.8f}, TableValue{26, "output", -2.0f},
                    TableValue{51, "lf_extension", 0.0f}, TableValue{11, "lf_extension", 1.0f}),
    [](const auto& row)
    { return vorn::test::caseName("program " + std::to_string(row.param.program) + " " + row.param.id); });

TEST(PresetFactory, ProgramZeroIsTheParameterDefaults)
{
    VornSchematicPluginAudioProcessor fresh, selected;
    // Both are moved off their defaults first, or a call that did nothing would pass. The
    // processor is already on program 0, so this also shows that selecting the current program
    // again writes its values.
    setRealValue(selected, "input", 5.0f);
    setRealValue(selected, "oversampling", 4.0f);
    selected.setCurrentProgram(0);
    EXPECT_EQ(currentValues(selected), currentValues(fresh));
}

struct Clamping
{
    // requested is what the host passes, any int; selected is the program expected from it, 0 to
    // 66.
    int requested, selected;
};

class PresetProgramClamping : public testing::TestWithParam<Clamping>
{
};

// Checks the number and the values separately. For 100, getCurrentProgram() must say 66, and the
// values must equal those of a second processor sent straight to 66, so clamping only the reported
// number would fail.
TEST_P(PresetProgramClamping, AnyIndexSelectsTheNearestProgram)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor, reference;
    processor.setCurrentProgram(c.requested);
    reference.setCurrentProgram(c.selected);
    EXPECT_EQ(processor.getCurrentProgram(), c.selected);
    EXPECT_EQ(currentValues(processor), currentValues(reference));
}

INSTANTIATE_TEST_SUITE_P(PresetFactory, PresetProgramClamping,
                         testing::Values(Clamping{-5, 0}, Clamping{INT_MIN, 0}, Clamping{0, 0},
                                         Clamping{21, 21}, Clamping{66, 66}, Clamping{67, 66},
                                         Clamping{100, 66}, Clamping{INT_MAX, 66}),
                         [](const auto& row)
                         {
                             // A test name cannot hold a minus sign, so -5 is spelled "minus 5".
                             // The cast comes before abs because INT_MIN's magnitude, 2147483648,
                             // does not fit in an int.
                             return vorn::test::caseName(
                                 "index " + std::string(row.param.requested < 0 ? "minus " : "") +
                                 std::to_string(std::abs((long long) row.param.requested)));
                         });

TEST(PresetFactory, ProgramChangeIsFifteenHostGesturesInRegistrationOrder)
{
    VornSchematicPluginAudioProcessor processor;
    // Set away from their defaults so that the program change has something to put back, which the
    // last lines check.
    setRealValue(processor, "oversampling", 4.0f);
    setRealValue(processor, "power", 0.0f);

    // Created after the two changes above, so that their events are not in the recording.
    GestureRecorder recorder(processor);
    processor.setCurrentProgram(21);

    // Compares the whole sequence, so a missing, extra or reordered event fails, not just a wrong
    // count.
    EXPECT_EQ(recorder.events, gestureTriples({presetParameterIds.begin(), presetParameterIds.end()}));

    const auto& table = factoryPresets[21];
    // Oversampling and power go to their defaults, "4x" and on.
    const std::vector<float> expected(table.values.begin(), table.values.end());
    // Fatal, because the loop uses the same index for the recorded and the expected values.
    ASSERT_EQ(recorder.normalisedValues.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The host receives 0 to 1 values while the table holds real ones, so each expected value
        // is converted by its own parameter. This relies on the table's columns being in the order
        // of presetParameterIds.
        const auto* parameter = processor.getParameterTree().getParameter(presetParameterIds[i]);
        EXPECT_NEAR(recorder.normalisedValues[i], parameter->convertTo0to1(expected[i]), 1.0e-6f)
            << presetParameterIds[i];
    }
    EXPECT_EQ(realValue(processor, "high_atten_slope"), 1.0f);
    // The value is a choice index, not a factor: 2 is "4x", and the 4 set above was a different
    // choice.
    EXPECT_EQ(realValue(processor, "oversampling"), 2.0f);
    EXPECT_EQ(realValue(processor, "power"), 1.0f);
}
} // namespace
