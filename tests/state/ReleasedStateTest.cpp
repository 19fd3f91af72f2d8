/*
 * Loads state stored in several host formats and checks the exact result. A reader for each format
 * digs the chunk out of its file and hands back an empty block when it cannot, which the test
 * turns into a failure of that row. The chunk is then restored into a new processor and its
 * values, program, preset name and A/B slot are compared; after that the other slot is selected
 * and compared too. Values are compared without tolerance, so the long decimals in the tables
 * matter.
 */
#include "StateTest.h"

namespace
{
// State as released versions stored it, in the files hosts keep. These fixtures never change: each
// must keep loading to exactly its values, preset and A/B setting (tests/fixtures/state/README.md).
juce::File stateFixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("state").getChildFile(name);
}

juce::MemoryBlock bytesOfFixture(const char* name)
{
    juce::MemoryBlock bytes;
    // A file that cannot be read leaves the block empty; the size check in the test reports it.
    stateFixture(name).loadFileAsData(bytes);
    return bytes;
}

// Ardour keeps a VST3 state as a base64 .vstpreset in its session; the component's part is the chunk.
juce::MemoryBlock componentStateOfArdourVst3(const char* name)
{
    const auto xml = juce::parseXML(stateFixture(name));
    juce::MemoryOutputStream decoded;
    // The null check has to come first, since the second operand reads through xml. Text that is
    // not valid base64 ends here as well.
    if (xml == nullptr ||
        !juce::Base64::convertFromBase64(decoded, xml->getChildElementAllSubText("chunk", {})))
        return {};
    const auto preset = decoded.getMemoryBlock();
    const auto* bytes = static_cast<const char*>(preset.getData());
    // The offset of the list is read from bytes 40 to 47, so a block shorter than 48 must not get
    // past this line.
    if (preset.getSize() < 48 || std::string(bytes, 4) != "VST3")
        return {};
    const auto list = (size_t) juce::ByteOrder::littleEndianInt64(bytes + 40);
    // Eight bytes are needed here: the four of "List" and the four of the entry count after it.
    if (list + 8 > preset.getSize() || std::string(bytes + list, 4) != "List")
        return {};
    const auto entries = (size_t) juce::ByteOrder::littleEndianInt(bytes + list + 4);
    // An entry is 20 bytes: a four-character id, an eight-byte offset and an eight-byte size. The
    // bound is on the end of entry i, so with the list at 100 the first entry needs a block of 128
    // bytes. A count larger than the block can hold therefore just ends the loop.
    for (size_t i = 0; i < entries && list + 8 + (i + 1) * 20 <= preset.getSize(); ++i)
    {
        const auto* entry = bytes + list + 8 + i * 20;
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt64(entry + 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt64(entry + 12);
        // The offset counts from the start of the whole preset, not from the list. The returned
        // block copies its range, so it outlives the decoded data.
        if (std::string(entry, 4) == "Comp" && offset + size <= preset.getSize())
            return juce::MemoryBlock(bytes + offset, size);
    }
    return {};
}

// JUCE's LV2 wrapper keeps the chunk as a string in JUCE's own base64, which Ardour writes to state.ttl.
juce::MemoryBlock chunkOfLv2StateFile(const char* name)
{
    const auto text = stateFixture(name).loadFileAsString();
    // Gives an empty string if the marker is missing, and so an empty chunk.
    const auto start = text.fromFirstOccurrenceOf("StateString> \"", false, false);
    juce::MemoryBlock chunk;
    // The value ends at the next quote, a character the encoding does not use. This encoding is
    // MemoryBlock's own and starts with the byte count and a dot; juce::Base64, used for the VST3
    // session above, cannot read it.
    chunk.fromBase64Encoding(start.upToFirstOccurrenceOf("\"", false, false));
    return chunk;
}

// The Standalone keeps its state in its settings file, as "filterState".
juce::MemoryBlock chunkOfStandaloneSettings(const char* name)
{
    juce::MemoryBlock chunk;
    // A missing file or entry falls through to the empty block.
    if (const auto xml = juce::parseXML(stateFixture(name)))
        if (const auto* value = xml->getChildByAttribute("name", "filterState"))
            chunk.fromBase64Encoding(value->getStringAttribute("val"));
    return chunk;
}

using Values = std::map<juce::String, float>;

// Bass DI Round Low with High Boost turned to 7 dB.
const Values programElevenEdited{{"input", -1.5f},          {"low_boost", 4.5f},        {"low_atten", 1.0f},
                                 {"low_freq", 0.0f},        {"high_boost", 7.0f},       {"bandwidth", 6.0f},
                                 {"high_q", 1.0f},          {"high_freq", 1.0f},        {"high_atten", 0.5f},
                                 {"high_atten_freq", 1.0f}, {"high_atten_slope", 0.0f}, {"output", -1.0f},
                                 {"lf_extension", 1.0f},    {"oversampling", 2.0f},     {"power", 1.0f}};
// The user preset "Vocal Print" (Vocal Warm Forward, High Boost 3.1 dB, 8x) with Output at 1.2 dB.
const Values vocalPrintEdited{{"input", -1.200000762939453f},
                              {"low_boost", 1.0f},
                              {"low_atten", 0.3999999761581421f},
                              {"low_freq", 3.0f},
                              {"high_boost", 3.099999904632568f},
                              {"bandwidth", 5.199999809265137f},
                              {"high_q", 1.080000042915344f},
                              {"high_freq", 3.0f},
                              {"high_atten", 0.5f},
                              {"high_atten_freq", 1.0f},
                              {"high_atten_slope", 0.0f},
                              {"output", 1.19999885559082f},
                              {"lf_extension", 0.0f},
                              {"oversampling", 3.0f},
                              {"power", 1.0f}};

struct StoredStateFixture
{
    const char* name;
    // A function, so that the file is read while the row's test runs and a failure is reported
    // there, not while the table is being set up.
    std::function<juce::MemoryBlock()> read;
    Values values;
    int program;
    const char* userPreset;
    Comparison::Slot slot;
    // The other A/B setting's values, where one was kept; empty otherwise.
    Values kept;
};

class StateFromReleasedFiles : public testing::TestWithParam<StoredStateFixture>
{
protected:
    PresetFolder folder;
};

TEST_P(StateFromReleasedFiles, LoadsExactlyItsValuesPresetAndComparison)
{
    const auto& row = GetParam();
    // Written before the processor is created, so that "Vocal Print" is there to be found when a
    // chunk names it.
    folder.file().replaceWithText(stateFixture("user-presets.xml").loadFileAsString());
    VornSchematicPluginAudioProcessor restored;
    const auto chunk = row.read();
    // Nine bytes are the frame alone: marker, length and closing zero. Anything usable is longer.
    ASSERT_GT(chunk.getSize(), 9u) << row.name << " could not be read";
    restore(restored, chunk);
    // Part of a restore is finished by messages posted to the message thread; without this line
    // the preset checks below could look too early.
    vorn::test::deliverPostedMessages();

    for (const auto& [id, value] : row.values)
        EXPECT_EQ(restored.getParameterTree().getRawParameterValue(id)->load(), value) << id;
    EXPECT_EQ(restored.getCurrentProgram(), row.program);
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), row.userPreset);
    EXPECT_EQ(restored.getComparisonSlot(), row.slot);

    // Selecting the other slot replaces the current values, so the stored slot has to be checked
    // before this.
    restored.selectComparisonSlot(Comparison::other(row.slot));
    // Where no second setting was kept, the other slot must show the same values as the stored
    // one.
    const auto& other = row.kept.empty() ? row.values : row.kept;
    for (const auto& [id, value] : other)
    {
        // These two are not checked as part of a slot. It matters in the rows stored on B, whose
        // two maps give oversampling as 3 and 2.
        if (id != "oversampling" && id != "power")
        {
            EXPECT_EQ(restored.getParameterTree().getRawParameterValue(id)->load(), value)
                << "other setting " << id;
        }
    }
}

// Three of the rows hold the same edited program as a bare chunk, a VST3 session and an LV2 state.
// If just one of them fails, look at the reader for that format before the restore itself.
INSTANTIATE_TEST_SUITE_P(
    State, StateFromReleasedFiles,
    testing::Values(StoredStateFixture{"ChunkOfAnEditedProgram",
                                       [] { return bytesOfFixture("state-program-edit.bin"); },
                                       programElevenEdited,
                                       11,
                                       "",
                                       Comparison::Slot::a,
                                       {}},
                    StoredStateFixture{
                        "ChunkWithAUserPresetOnB", [] { return bytesOfFixture("state-ab-user-preset.bin"); },
                        vocalPrintEdited, 11, "Vocal Print", Comparison::Slot::b, programElevenEdited},
                    StoredStateFixture{"ArdourVst3Session",
                                       [] { return componentStateOfArdourVst3("vst3-ardour-plugin.xml"); },
                                       programElevenEdited,
                                       11,
                                       "",
                                       Comparison::Slot::a,
                                       {}},
                    StoredStateFixture{"ArdourLv2State",
                                       [] { return chunkOfLv2StateFile("lv2-ardour-state.ttl"); },
                                       programElevenEdited,
                                       11,
                                       "",
                                       Comparison::Slot::a,
                                       {}},
                    StoredStateFixture{
                        "StandaloneSettings", [] { return chunkOfStandaloneSettings("standalone.settings"); },
                        vocalPrintEdited, 11, "Vocal Print", Comparison::Slot::b, programElevenEdited}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StateFromReleasedFiles, TheUserPresetFileLoadsExactlyItsPresets)
{
    // A plain TEST gets no fixture, although it shares the name of one, so it needs its own
    // folder.
    PresetFolder folder;
    folder.file().replaceWithText(stateFixture("user-presets.xml").loadFileAsString());
    VornSchematicPluginAudioProcessor processor;
    const auto& presets = processor.getUserPresetStore().getPresets();
    // Stops on a wrong count, since the lines below index the list.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Vocal Print");
    // The table holds the edited session with Output at 1.2; the preset itself has -0.2 there and
    // agrees in the other 14 values.
    auto vocalPrint = vocalPrintEdited;
    vocalPrint["output"] = -0.2000007629394531f; // edited after the preset was saved
    // Whole maps are compared, so a parameter missing from the preset, or one too many, fails as
    // well.
    EXPECT_EQ(presets[0].values, vocalPrint);
    EXPECT_EQ(presets[1].name, "Every Knob Turned");
    EXPECT_EQ(presets[1].values, (Values{{"input", -2.5f},
                                         {"low_boost", 4.199999809265137f},
                                         {"low_atten", 1.5f},
                                         {"low_freq", 1.0f},
                                         {"high_boost", 3.599999904632568f},
                                         {"bandwidth", 3.199999809265137f},
                                         {"high_q", 1.300000071525574f},
                                         {"high_freq", 5.0f},
                                         {"high_atten", 2.399999856948853f},
                                         {"high_atten_freq", 2.0f},
                                         {"high_atten_slope", 2.0f},
                                         {"output", 1.5f},
                                         {"lf_extension", 0.0f},
                                         {"oversampling", 1.0f},
                                         {"power", 0.0f}}));
}
} // namespace
