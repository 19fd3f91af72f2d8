/*
 * Feeds damaged, oversized and unfamiliar state chunks to a plug-in processor and checks what it
 * keeps. The helpers make such input either by altering a chunk saved from the fixture's source or
 * by assembling a header and text by hand. Two tables drive parameterised tests, one for chunks
 * that are refused and one for single parameter values that cannot be used, while separate tests
 * cover input that still loads. A refused chunk must change nothing; an accepted one sets the
 * parameters it holds usable values for and leaves the others as they were.
 */
#include "StateTest.h"

namespace
{
struct Rejected
{
    const char* name;
    // Receives the chunk saved from source and returns the bytes to restore. A row may ignore the
    // argument and build its own chunk.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& valid)> damage;
};

juce::MemoryBlock withStoredLength(juce::MemoryBlock chunk, juce::uint32 length)
{
    // The length field is bytes 4 to 7, after the four magic bytes, so the chunk must hold at
    // least eight bytes. The parameter is a by-value copy, which leaves the caller's block as it
    // was.
    std::memcpy(static_cast<char*>(chunk.getData()) + 4, &length, 4);
    return chunk;
}

juce::MemoryBlock headerAndText(const std::string& text)
{
    juce::MemoryBlock chunk;
    // The length counts the closing zero byte, so an empty text stores 1 and gives a chunk of 8 +
    // 1 = 9 bytes.
    const juce::uint32 header[2] = {0x21324356, (juce::uint32) text.size() + 1};
    chunk.append(header, sizeof(header));
    chunk.append(text.c_str(), text.size() + 1);
    return chunk;
}

// The documented cap on a state chunk's text, its closing zero byte included (README).
constexpr int stateChunkCap = 4 * 1024 * 1024;

// A well-formed state that sets input to 3, padded so that its text and closing zero byte take textBytes.
juce::MemoryBlock chunkWithTextBytes(int textBytes)
{
    const std::string head = "<PARAMETERS pad=\"", tail = "\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>";
    // head and tail take 17 + 44 characters and the zero byte one more, so the padding is
    // textBytes - 62 characters. A smaller textBytes would wrap round in this unsigned
    // subtraction.
    return headerAndText(head + std::string((size_t) textBytes - 1 - head.size() - tail.size(), 'x') + tail);
}

class StateRejection : public StateFixture, public testing::WithParamInterface<Rejected>
{
};

TEST_P(StateRejection, LeavesParametersAndEditorSizeUntouched)
{
    const auto valid = chunkOf(source);
    VornSchematicPluginAudioProcessor target;
    setRealValue(target, "input", -4.0f);
    setRealValue(target, "power", 0.0f);
    target.getStoredEditorSize().set({1000, 520});
    // Taken after the edits above, so the comparison catches a partly applied chunk as well as a
    // reset to defaults.
    const auto before = currentValues(target);

    restore(target, GetParam().damage(valid));

    EXPECT_EQ(currentValues(target), before);
    EXPECT_EQ(target.getStoredEditorSize().get(), (StoredEditorSize::Size{1000, 520}));
}

// The rows damage one layer at a time: the eight-byte header, the stored length, the extent of the
// text, its encoding and last its size.
INSTANTIATE_TEST_SUITE_P(
    State, StateRejection,
    testing::Values(
        Rejected{"Empty", [](const auto&) { return juce::MemoryBlock(); }},
        Rejected{"EightBytes", [](const auto& valid) { return juce::MemoryBlock(valid.getData(), 8); }},
        Rejected{"WrongMagic",
                 [](const auto& valid)
                 {
                     auto chunk = valid;
                     static_cast<char*>(chunk.getData())[0] = 'W';
                     return chunk;
                 }},
        Rejected{"StoredLengthZero", [](const auto& valid) { return withStoredLength(valid, 0); }},
        Rejected{"StoredLengthNegative",
                 [](const auto& valid) { return withStoredLength(valid, 0x80000010u); }},
        Rejected{"StoredLengthCutsTheXml", [](const auto& valid) { return withStoredLength(valid, 60); }},
        Rejected{"ChunkCutsTheXml",
                 [](const auto& valid) { return juce::MemoryBlock(valid.getData(), valid.getSize() / 2); }},
        Rejected{"ZeroByteEndsTheTextEarly",
                 [](const auto& valid)
                 {
                     auto chunk = valid;
                     static_cast<char*>(chunk.getData())[8 + 60] = 0;
                     return chunk;
                 }},
        Rejected{"EmptyText", [](const auto&) { return headerAndText(""); }},
        Rejected{"TextIsNotXml", [](const auto&) { return headerAndText("input=7 power=on"); }},
        // A multi-byte sequence cut off by the end: the XML parser would step past the text.
        Rejected{"TextIsNotUtf8", [](const auto&) { return headerAndText("<PARAMETERS>\xf0"); }},
        Rejected{"TextOneByteOverTheCap", [](const auto&) { return chunkWithTextBytes(stateChunkCap + 1); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

//==============================================================================
// Chunks that are accepted although they are not what this plug-in writes.
TEST_F(StateFixture, AStoredLengthBeyondTheChunkReadsWhatIsThere)
{
    VornSchematicPluginAudioProcessor restored;
    // 0x7fffffff is the largest length that stays positive as a signed 32-bit number. It is
    // accepted, while 0x80000010 in the table above is refused.
    restore(restored, withStoredLength(chunkOf(source), 0x7fffffffu));
    EXPECT_EQ(currentValues(restored), currentValues(source));
}

TEST_F(StateFixture, AChunkAtTheCapStillLoads)
{
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkWithTextBytes(stateChunkCap));
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("input")->load(), 3.0f);
}

TEST_F(StateFixture, ARootWithAnotherTagStillReplacesTheState)
{
    auto xml = xmlOf(chunkOf(source));
    xml->setTagName("SOMETHING_ELSE");
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(currentValues(restored), currentValues(source));
}

// The framework alone would give such a parameter its default.
TEST_F(StateFixture, AMissingParameterKeepsItsCurrentValue)
{
    auto xml = xmlOf(chunkOf(source));
    // Passing true deletes the removed element, so the pointer from paramElement must not be used
    // after this line.
    xml->removeChildElement(paramElement(*xml, "oversampling"), true);
    VornSchematicPluginAudioProcessor restored;
    setRealValue(restored, "oversampling", 1.0f);
    restore(restored, chunkFromXml(*xml));

    auto expected = currentValues(source);
    expected["oversampling"] = 1.0f;
    EXPECT_EQ(currentValues(restored), expected);
}

//==============================================================================
struct Unusable
{
    const char* id;
    const char* text; // nullptr: no "value" at all
    float current;    // not the default, which the framework alone would give it
    const char* tag = "PARAM";
};

class StateUnusableValue : public StateFixture, public testing::WithParamInterface<Unusable>
{
};

TEST_P(StateUnusableValue, ParameterKeepsItsCurrentValueAndTheAudioStaysFinite)
{
    const auto c = GetParam();
    auto xml = xmlOf(chunkOf(source));
    auto* param = paramElement(*xml, c.id);
    // The element is looked up by id before its tag changes, and the id stays, so a row with
    // another tag still addresses the same parameter.
    param->setTagName(c.tag);
    if (c.text != nullptr)
        param->setAttribute("value", c.text);
    else
        param->removeAttribute("value");

    VornSchematicPluginAudioProcessor restored;
    setRealValue(restored, c.id, c.current);
    restore(restored, chunkFromXml(*xml));

    auto expected = currentValues(source);
    expected[c.id] = c.current;
    EXPECT_EQ(currentValues(restored), expected);
    EXPECT_TRUE(producesFiniteAudio(restored));
}

// 1e39 looks finite but lies above the largest float, about 3.4e38, so it belongs with the
// infinities.
INSTANTIATE_TEST_SUITE_P(
    State, StateUnusableValue,
    testing::Values(Unusable{"input", "nan", -7.0f}, Unusable{"input", "-nan", -7.0f},
                    Unusable{"output", "inf", 5.0f}, Unusable{"low_boost", "-Infinity", 9.0f},
                    Unusable{"high_q", "1e39", 0.6f}, Unusable{"high_freq", "NaN", 5.0f},
                    Unusable{"oversampling", "nan", 1.0f}, Unusable{"power", "inf", 0.0f},
                    Unusable{"lf_extension", nullptr, 0.0f},
                    // the tree takes a value by id, whatever the element's tag
                    Unusable{"bandwidth", "nan", 2.0f, "OTHER"}),
    [](const auto& row)
    {
        return vorn::test::caseName(std::to_string(row.index) + " " + row.param.id + " " +
                                    (row.param.text != nullptr ? row.param.text : "missing") + " " +
                                    row.param.tag);
    });
} // namespace
