/*
 * Checks the look-ups that pick a factory preset by index or name and a user preset by name, and
 * the printed factory list. A look-up returns whether it found a preset and fills the error string
 * if not, so the tests check both results along with the processor's state.
 */
#include "PresetStoreTest.h"

// vorn-eq's preset look-ups.
namespace
{
struct ToolLookup
{
    const char* argument;
    int program; // -1: refused
};

class PresetTool : public testing::TestWithParam<ToolLookup>
{
};

TEST_P(PresetTool, FactoryPresetByIndexOrNameIgnoringCase)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    // Program 1 comes first, so a refusal can be told from a fall-back to program 0: "067" has to
    // leave 1 selected.
    processor.setCurrentProgram(1);
    juce::String error;
    EXPECT_EQ(vorn::eq::applyFactoryPresetByNameOrIndex(processor, c.argument, error), c.program >= 0);
    EXPECT_EQ(processor.getCurrentProgram(), c.program >= 0 ? c.program : 1);
    EXPECT_EQ(error.isEmpty(), c.program >= 0) << error;
    if (c.program < 0)
    {
        EXPECT_TRUE(error.contains(c.argument)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PresetTool, PresetTool,
    testing::Values(ToolLookup{"0", 0}, ToolLookup{"66", 66}, ToolLookup{"067", -1}, ToolLookup{"67", -1},
                    ToolLookup{"-1", -1}, ToolLookup{"99999999999999", -1}, ToolLookup{"LoFi Tube Tone", 21},
                    ToolLookup{"lofi tube TONE", 21}, ToolLookup{"808 Low Bloom", 26},
                    ToolLookup{"LoFi Tube", -1}, ToolLookup{"", -1}),
    [](const auto& row)
    { return vorn::test::caseName(std::to_string(row.index) + " " + row.param.argument); });

TEST(PresetToolUser, UserPresetByNameIgnoringCaseOrAClearError)
{
    PresetFolder folder;
    {
        // The saver is gone before the look-up begins, so the preset has to come from the file.
        VornSchematicPluginAudioProcessor saver;
        saver.addOrReplaceUserPreset({"Bright Vocal", {{"high_boost", 4.5f}}});
    }
    VornSchematicPluginAudioProcessor processor;
    juce::String error;
    EXPECT_TRUE(vorn::eq::applyUserPresetByName(processor, "bright VOCAL", error)) << error;
    EXPECT_EQ(processor.getParameterTree().getRawParameterValue("high_boost")->load(), 4.5f);

    EXPECT_FALSE(vorn::eq::applyUserPresetByName(processor, "Dark Vocal", error));
    EXPECT_TRUE(error.contains("Dark Vocal") && error.contains(folder.file().getFullPathName())) << error;
}

TEST(PresetToolList, ListsEveryFactoryPresetWithItsIndex)
{
    std::ostringstream out;
    vorn::eq::printFactoryPresets(out);
    // Without trimEnd, a line break at the end of the output would count as one more, empty line.
    const auto lines = juce::StringArray::fromLines(juce::String(out.str()).trimEnd());
    ASSERT_EQ(lines.size(), 67);
    EXPECT_EQ(lines[0].trim(), "0  Default Hardware Flat");
    EXPECT_EQ(lines[66].trim(), "66  Synth Lead Cut");
}
} // namespace
