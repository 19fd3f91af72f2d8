/*
 * Checks what the plug-in writes as its saved state and how it takes one back. Most tests save a
 * processor to a chunk, sometimes edit the chunk's XML or bytes, restore it, and compare parameter
 * values, editor size and active preset with what should be in force. The small helpers convert
 * between processor, chunk and XML; tables of cases drive the parameterised suites, each row
 * holding the edit or host sequence and its expected outcome. Later tests listen as a host would,
 * since normalised values and announcements can be wrong while the real values look right.
 */
#include "PresetTestHelpers.h"

#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace preset_helpers;

namespace
{
juce::MemoryBlock chunkOf(VornSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

// Uses the framework's own reader, not the plug-in's restore path, and gives null for a chunk that
// reader cannot parse. The tests call it on chunks a processor has just written.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
}

// The framework writes the header, length and closing zero byte afresh, so a chunk made from
// edited XML is well formed around the edit. A test using it therefore exercises the handling of
// the content, not of the framing.
juce::MemoryBlock chunkFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    return chunk;
}

// Runs the restore on the calling thread, which lets a test play a host that restores from a
// thread of its own.
void restore(VornSchematicPluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
}

// Looks only at the root's direct children. The element stays owned by root, and the result is
// null when no child has that id.
juce::XmlElement* paramElement(juce::XmlElement& root, const char* id)
{
    return root.getChildByAttribute("id", id);
}

// A saved instance whose every parameter differs from the defaults.
struct StateFixture : testing::Test
{
    StateFixture()
    {
        // The program comes first because choosing one applies its values; the three edits must
        // land on top of it to be part of the saved state.
        source.setCurrentProgram(21);
        setRealValue(source, "input", 3.3f);
        setRealValue(source, "oversampling", 4.0f);
        setRealValue(source, "power", 0.0f);
        source.getStoredEditorSize().set({1536, 800});
    }

    // Declared before source, so it is constructed before the processor and destroyed after it.
    PresetFolder folder;
    VornSchematicPluginAudioProcessor source;
};

// Pins the byte layout: four magic bytes, a four-byte little-endian length, the text, then one
// zero byte. The length counts the text alone, which is why it equals the chunk size minus 9 (8 of
// header, 1 of terminator).
TEST_F(StateFixture, ChunkIsTheFrameworksXmlWrappingOnOneLine)
{
    const auto chunk = chunkOf(source);
    // Stops the test here if the chunk is too short, because the lines below read the header and
    // the last byte directly.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(chunk.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const std::string text(bytes + 8);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const auto xml = xmlOf(chunk);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    // One child per parameter; the active preset and the editor size are attributes of the root
    // and do not add to the count.
    EXPECT_EQ(xml->getNumChildElements(), 15);
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1536);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 800);
}

TEST_F(StateFixture, RoundTripRestoresEveryParameterAndTheEditorSize)
{
    const auto chunk = chunkOf(source);
    VornSchematicPluginAudioProcessor restored;
    // Starts from another program, so that ending on 21 can only come from the restored chunk.
    restored.setCurrentProgram(7);
    restore(restored, chunk);

    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{1536, 800}));
    EXPECT_EQ(restored.getCurrentProgram(), 21) << "the active program travels with the state";
    EXPECT_EQ(source.getCurrentProgram(), 21);
}

TEST_F(StateFixture, WithoutAStoredSizeTheChunkHasNoneAndRestoringClearsIt)
{
    // A zero width alone means that no size is stored: the height of 800 is left out of the chunk
    // as well.
    source.getStoredEditorSize().set({0, 800});
    const auto chunk = chunkOf(source);
    const auto xml = xmlOf(chunk);
    EXPECT_FALSE(xml->hasAttribute("editorWidth"));
    EXPECT_FALSE(xml->hasAttribute("editorHeight"));

    VornSchematicPluginAudioProcessor restored;
    // A size is set beforehand to show that a chunk without one resets it to 0 by 0 instead of
    // leaving 1000 by 520 in place.
    restored.getStoredEditorSize().set({1000, 520});
    restore(restored, chunk);
    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{0, 0}));
}

TEST_F(StateFixture, ARestoredSizeIsSavedAgainUntilTheEditorStoresANewOne)
{
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkOf(source));
    // Setting zero after a restore does not erase the size that came with the state: the next
    // chunk still carries 1536. This differs from a processor that never restored a size, where
    // zero leaves the attributes out.
    restored.getStoredEditorSize().set({0, 0});
    EXPECT_EQ(xmlOf(chunkOf(restored))->getIntAttribute("editorWidth"), 1536);

    restored.getStoredEditorSize().set({1200, 625});
    const auto xml = xmlOf(chunkOf(restored));
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1200);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 625);
}

//==============================================================================
// The active preset is named in the chunk, so a reopened project shows what it used; restoring names it
// without applying its values. Chunks from before, and unusable entries, leave the active preset alone.
struct ActivePresetCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::function<void(juce::XmlElement&)> edit; // applied to a chunk saved on program 21 with a user preset
    // The restoring processor is put on program 7 first, so 7 here means that the chunk's program
    // entry was ignored, and 21 that it was taken.
    int expectedProgram;
    const char* expectedUserPreset;
};

class StateActivePreset : public StateFixture, public testing::WithParamInterface<ActivePresetCase>
{
};

TEST_P(StateActivePreset, RestoresTheNameNotTheValues)
{
    const auto& c = GetParam();
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    // Makes the chunk differ from the preset it names. If restoring applied the preset's values,
    // output would go back to what was captured and the last check would fail.
    setRealValue(source, "output", 4.5f); // edited after saving the preset
    auto xml = xmlOf(chunkOf(source));
    c.edit(*xml);

    VornSchematicPluginAudioProcessor restored;
    restored.setCurrentProgram(7);
    restore(restored, chunkFromXml(*xml));

    EXPECT_EQ(restored.getCurrentProgram(), c.expectedProgram);
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), c.expectedUserPreset);
    EXPECT_EQ(currentValues(restored), currentValues(source)) << "the chunk's values, not the preset's";
}

// The two entries are judged separately. With presetProgram set to 67, -1, 2.5 or nan the program
// stays at 7, yet "Mix Print" is still taken; with userPreset removed the program still becomes
// 21. An unusable program is dropped whole, never clamped or rounded: 2.5 does not select 2.
INSTANTIATE_TEST_SUITE_P(
    State, StateActivePreset,
    testing::Values(
        ActivePresetCase{"AsSaved", [](juce::XmlElement&) {}, 21, "Mix Print"},
        ActivePresetCase{"ChunkFromBeforeNamesNone",
                         [](juce::XmlElement& x)
                         {
                             x.removeAttribute("presetProgram");
                             x.removeAttribute("userPreset");
                         },
                         7, ""},
        ActivePresetCase{"FactoryProgramOnly", [](juce::XmlElement& x) { x.removeAttribute("userPreset"); },
                         21, ""},
        ActivePresetCase{"ProgramPastTheTable",
                         [](juce::XmlElement& x) { x.setAttribute("presetProgram", 67); }, 7, "Mix Print"},
        ActivePresetCase{"ProgramNegative", [](juce::XmlElement& x) { x.setAttribute("presetProgram", -1); },
                         7, "Mix Print"},
        ActivePresetCase{"ProgramNotAWholeNumber",
                         [](juce::XmlElement& x) { x.setAttribute("presetProgram", "2.5"); }, 7, "Mix Print"},
        ActivePresetCase{"ProgramNan", [](juce::XmlElement& x) { x.setAttribute("presetProgram", "nan"); }, 7,
                         "Mix Print"},
        ActivePresetCase{"UserPresetOnlySpaces",
                         [](juce::XmlElement& x)
                         {
                             x.removeAttribute("presetProgram");
                             // A name of nothing but spaces counts as no name, so the active user
                             // preset stays empty.
                             x.setAttribute("userPreset", "   ");
                         },
                         7, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(StateFixture, AFactoryProgramSavedAfterAUserPresetIsNotSavedAsTheUserPreset)
{
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    VornSchematicPluginAudioProcessor restored;
    // The restore matters here: it brings the name in with the state, where it could outlive the
    // change of program below and be written out again.
    restore(restored, chunkOf(source));
    ASSERT_EQ(restored.getActivePreset().getUserPresetName(), "Mix Print");

    restored.setCurrentProgram(3);
    const auto xml = xmlOf(chunkOf(restored));
    EXPECT_FALSE(xml->hasAttribute("userPreset")) << "a restored name left on the tree is not saved again";
    EXPECT_EQ(xml->getIntAttribute("presetProgram"), 3);
}

// Hosts restore on their own threads; the preset is named at once, its values are looked up on the message
// thread, and a program the host chose after the restore wins.
TEST_F(StateFixture, ARestoreOnAHostThreadNamesThePresetAndAProgramChosenAfterItWins)
{
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    const auto chunk = chunkOf(source);
    // Both get the same chunk; only overtaken has a program chosen afterwards, so the difference
    // between them at the end comes from that choice.
    VornSchematicPluginAudioProcessor restored, overtaken;
    std::thread host(
        [&]
        {
            restore(restored, chunk);
            restore(overtaken, chunk);
            overtaken.setCurrentProgram(5);
        });
    // Joining first means the checks never run alongside the restore, and that whatever was left
    // for the message thread is already waiting.
    host.join();
    // Checked before any messages are dispatched: the program number must not depend on the
    // message thread having run.
    EXPECT_EQ(restored.getCurrentProgram(), 21);
    // Gives the message thread 50 ms to do the deferred lookup. For overtaken the same lookup must
    // find itself out of date and not bring "Mix Print" back over program 5.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), "Mix Print");
    EXPECT_TRUE(overtaken.getActivePreset().getUserPresetName().isEmpty());
    EXPECT_EQ(overtaken.getCurrentProgram(), 5);
}

//==============================================================================
// Hosts restore a session and choose a program in either order, or choose one alone. A program change
// that only repeats the program the restored state names keeps the restored edit; a different program,
// or a later change of the same one, applies the program. The editor's own choice always applies.
struct ProgramOrder
{
    const char* name;
    // Receives a fresh processor and a state saved on program 11 with High Boost edited to 7.0,
    // and makes the calls in the order under test.
    std::function<void(VornSchematicPluginAudioProcessor&, const juce::MemoryBlock& state)> host;
    float expectedHighBoost;
    int expectedProgram;
};

// Does not build on StateFixture, because the saved state here needs its own program and a single
// known edit.
class StateAndProgramOrder : public testing::TestWithParam<ProgramOrder>
{
protected:
    PresetFolder folder;
};

TEST_P(StateAndProgramOrder, TheRestoredEditSurvivesOnlyARepeatedProgram)
{
    constexpr int bassDiRoundLow = 11; // High Boost 0.4 dB
    VornSchematicPluginAudioProcessor source;
    source.setCurrentProgram(bassDiRoundLow);
    // The edit is what tells the outcomes apart: 7.0 afterwards means the restored state stood,
    // 0.4 that program 11 was applied over it, and 0.7 that program 12 was.
    setRealValue(source, "high_boost", 7.0f);
    const auto state = chunkOf(source);

    VornSchematicPluginAudioProcessor restored;
    GetParam().host(restored, state);
    EXPECT_NEAR(restored.getParameterTree().getRawParameterValue("high_boost")->load(),
                GetParam().expectedHighBoost, 1.0e-5f);
    EXPECT_EQ(restored.getCurrentProgram(), GetParam().expectedProgram);
}

// In StateThenTheSameProgram, the restore names 11 and sets 7.0, so the following change to 11 is
// taken as a repeat and 7.0 stays. ProgramAloneAtLoad has no restored state to protect, so the
// same call gives 0.4.
INSTANTIATE_TEST_SUITE_P(State, StateAndProgramOrder,
                         testing::Values(ProgramOrder{"StateThenTheSameProgram",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          p.setCurrentProgram(11);
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"StateThenTheSameProgramFromAHostThread",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          // The thread is joined inside the case and no
                                                          // messages are dispatched before the checks, so the
                                                          // repeated program has to be recognised without help
                                                          // from the message thread.
                                                          std::thread host(
                                                              [&]
                                                              {
                                                                  restore(p, state);
                                                                  p.setCurrentProgram(11);
                                                              });
                                                          host.join();
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"ProgramThenState",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          // Here the program is applied first, giving 0.4, and
                                                          // the state then replaces it with 7.0.
                                                          p.setCurrentProgram(11);
                                                          restore(p, state);
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"ProgramAloneAtLoad",
                                                      [](auto& p, const auto&) { p.setCurrentProgram(11); },
                                                      0.4f, 11},
                                         ProgramOrder{"StateThenTheSameProgramTwice",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          p.setCurrentProgram(11);
                                                          // The first call used up the allowance for a
                                                          // repeated program; this one counts as a real choice
                                                          // and puts High Boost back to 0.4.
                                                          p.setCurrentProgram(11);
                                                      },
                                                      0.4f, 11},
                                         ProgramOrder{"StateThenAnotherProgram",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          p.setCurrentProgram(12);
                                                      },
                                                      0.7f, 12},
                                         ProgramOrder{"StateThenTheSameProgramChosenInTheEditor",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          // Unlike setCurrentProgram, this applies the program
                                                          // even directly after a restore that names the same
                                                          // one.
                                                          p.chooseProgram(11);
                                                      },
                                                      0.4f, 11}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

//==============================================================================
struct Rejected
{
    const char* name;
    // Builds the bad chunk. It is handed a valid one to damage, though some rows ignore that and
    // make their own from scratch.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& valid)> damage;
};

// Takes the chunk by value, so the caller's copy keeps its true length. Only bytes 4 to 7 change;
// the text stays as it was, and the chunk must hold at least the 8 header bytes.
juce::MemoryBlock withStoredLength(juce::MemoryBlock chunk, juce::uint32 length)
{
    std::memcpy(static_cast<char*>(chunk.getData()) + 4, &length, 4);
    return chunk;
}

juce::MemoryBlock headerAndText(const std::string& text)
{
    juce::MemoryBlock chunk;
    // The first word is the "VC2!" magic when stored little-endian. The length here includes the
    // closing zero byte, one more than the framework itself writes, so that it states the full
    // size the cap is measured against.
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
    // The two fixed parts take 17 and 44 characters and the zero byte one more, so at the cap of
    // 4194304 the padding is 4194242 characters. textBytes must be at least 62, or the unsigned
    // subtraction wraps round.
    const std::string head = "<PARAMETERS pad=\"", tail = "\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>";
    return headerAndText(head + std::string((size_t) textBytes - 1 - head.size() - tail.size(), 'x') + tail);
}

class StateRejection : public StateFixture, public testing::WithParamInterface<Rejected>
{
};

TEST_P(StateRejection, LeavesParametersAndEditorSizeUntouched)
{
    const auto valid = chunkOf(source);
    VornSchematicPluginAudioProcessor target;
    // Input and editor size are set to something other than the valid chunk holds (3.3, and 1536
    // by 800), so even a partly applied state would show in the comparison.
    setRealValue(target, "input", -4.0f);
    setRealValue(target, "power", 0.0f);
    target.getStoredEditorSize().set({1000, 520});
    const auto before = currentValues(target);

    restore(target, GetParam().damage(valid));

    EXPECT_EQ(currentValues(target), before);
    EXPECT_EQ(target.getStoredEditorSize().get(), (StoredEditorSize::Size{1000, 520}));
}

// The rows fail at different stages: too few bytes for any text, a bad header, a length that is
// zero, negative (0x80000010 read as a signed int) or too short for the XML, and text that is cut,
// empty, malformed or too long. Each must be refused before anything is changed.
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
                     // Counts 60 bytes into the text, past the 8 of header. The stored length
                     // still covers the whole text, so the length and the terminator disagree.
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
    // This is the largest positive signed length. Reading has to stop at the chunk's real end,
    // where the whole text is present, so the state loads in full.
    restore(restored, withStoredLength(chunkOf(source), 0x7fffffffu));
    EXPECT_EQ(currentValues(restored), currentValues(source));
}

TEST_F(StateFixture, AChunkAtTheCapStillLoads)
{
    // The cap is inclusive: 4194304 bytes load, while one more is refused in the rejection table.
    // The padding attribute, unknown to the plug-in, does no harm.
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkWithTextBytes(stateChunkCap));
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("input")->load(), 3.0f);
}

TEST_F(StateFixture, ARootWithAnotherTagStillReplacesTheState)
{
    // Only the root's tag changes; the parameter elements below it are still found and applied.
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
    xml->removeChildElement(paramElement(*xml, "oversampling"), true);
    VornSchematicPluginAudioProcessor restored;
    // The chunk was saved with 4.0, so 1.0 afterwards shows that the current value was kept and
    // nothing was taken from the saved instance.
    setRealValue(restored, "oversampling", 1.0f);
    restore(restored, chunkFromXml(*xml));

    // Every other parameter must still come from the chunk: one missing entry does not cause the
    // rest to be refused.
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
    // For most rows this writes the same tag again; the row with "OTHER" shows that a bad value is
    // caught there too.
    param->setTagName(c.tag);
    if (c.text != nullptr)
        param->setAttribute("value", c.text);
    else
        param->removeAttribute("value");

    VornSchematicPluginAudioProcessor restored;
    // Must come before the restore, since this is the value that has to survive it.
    setRealValue(restored, c.id, c.current);
    restore(restored, chunkFromXml(*xml));

    auto expected = currentValues(source);
    expected[c.id] = c.current;
    EXPECT_EQ(currentValues(restored), expected);
    // A NaN or infinity that reached the processing could spread into the output even where the
    // parameter reads back correctly, so the audio is checked as well.
    EXPECT_TRUE(producesFiniteAudio(restored));
}

// "1e39" is an ordinary number in the text but exceeds the largest float, about 3.4e38, so it has
// to be refused just as "inf" is.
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
        // The row index keeps names distinct where id and text are nearly the same, as for "nan"
        // and "-nan" on input.
        return testing_helpers::caseName(std::to_string(row.index) + " " + row.param.id + " " +
                                         (row.param.text != nullptr ? row.param.text : "missing") + " " +
                                         row.param.tag);
    });
//==============================================================================
// A host sets and reads parameters by their normalised values. After a restore or a program change it
// must read exactly the values in force, and have heard them, even where it had left a switch or a
// stepped parameter between its steps, which leaves the real value and so the tree unchanged.

// What the host last heard about each parameter, by index.
struct HostView : juce::AudioProcessorListener
{
    // Listens from construction to destruction, so it hears only changes made during its own
    // lifetime and must be destroyed before the processor it refers to.
    explicit HostView(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostView() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // Keeps just the latest value, so after several announcements a test sees where the host
        // ended up.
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
    // The results are later looked up by parameter index, so this list must be in the same order
    // as the processor's parameters.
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
    // A fixed seed makes every run try the same values, so a failure can be repeated.
    juce::Random random(0x1);
    for (auto* parameter : source.getParameters())
    {
        for (const auto hostValue : {0.601f, 0.2499f, 0.0f, 1.0f, random.nextFloat(), random.nextFloat()})
        {
            // Read before the host's change. Each round ends with a restore, so this is the stored
            // value in every round.
            const auto original = parameter->getValue();
            // A new listener each time starts with nothing heard. It also hears the host's own
            // change, so an entry alone proves little; its last value must be the restored one.
            HostView host(source);
            // Take a switch stored as off: 0.2499 leaves it off, so the real value never changes.
            // A restore that wrote only changed real values would leave the host reading 0.2499
            // instead of 0.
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
        // Leaves switches and stepped parameters between steps, so the program change must correct
        // the normalised value even where the real one already matches.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(0.601f);
        // Attached after the values above are set, so it hears the program change and not the
        // setup.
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
    // The wrapper type is picked up when a processor is constructed, so it is set just before and
    // put back straight after, keeping it from reaching processors made later.
    juce::AudioProcessor::setTypeOfNextNewPlugin(GetParam().wrapper);
    VornSchematicPluginAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    // Moves two parameters off their defaults, so announcing defaults in place of current values
    // would be noticed.
    setRealValue(processor, "power", 0.0f);
    setRealValue(processor, "high_freq", 5.0f);
    const auto chunk = chunkOf(processor);

    HostView host(processor);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(host.heard.size(), GetParam().announcedWhenPrepared);
    for (const auto& [index, value] : host.heard)
        EXPECT_EQ(value, exactValuesInForce(processor)[(size_t) index]);

    // Forgets what was announced during preparation, so the count below belongs to the restore
    // alone.
    host.heard.clear();
    // The chunk holds the values already in force. Nothing changes, and all 15 must be announced
    // all the same.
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
