/*
 * Tests how the plug-in saves and restores its state: chunk layout, parameter values, editor size,
 * active preset, A/B comparison and what the host is told. Small helpers turn a processor into a
 * chunk and a chunk into XML and back, so a test can save from one instance, edit the XML or
 * bytes, restore into a second instance and compare the two. Later tests read the chunk out of
 * stored host files instead. A restore on another thread leaves part of its work to the message
 * thread, so posted messages are delivered before that part is checked.
 */
#include "PresetTestHelpers.h"

#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace vorn::test::presets;

namespace
{
// Takes a non-const reference because getStateInformation is not a const method. Each call saves
// afresh, so two calls on one processor show whether its state changed in between.
juce::MemoryBlock chunkOf(VornSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

// Gives null when the chunk does not start with the framework's magic bytes or its text does not
// parse. Callers here use the result unchecked, since they pass chunks the plug-in has just saved.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
}

// Wraps edited XML in the same header, text and closing zero byte that a saved chunk has, so a
// test that edits XML exercises the content and not the wrapping.
juce::MemoryBlock chunkFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    return chunk;
}

// Passes an empty block on as size 0, which is how the Empty rejection row reaches the processor.
void restore(VornSchematicPluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
}

// Finds the first direct child with this id, whatever its tag, or null. The root keeps ownership
// of the element, so the pointer lasts only as long as the root and the child's place in it.
juce::XmlElement* paramElement(juce::XmlElement& root, const char* id)
{
    return root.getChildByAttribute("id", id);
}

// A saved instance whose every parameter differs from the defaults.
struct StateFixture : testing::Test
{
    StateFixture()
    {
        // The program comes first because choosing one applies its values; after the edits it
        // would overwrite them.
        source.setCurrentProgram(21);
        setRealValue(source, "input", 3.3f);
        setRealValue(source, "oversampling", 4.0f);
        setRealValue(source, "power", 0.0f);
        source.getStoredEditorSize().set({1536, 800});
    }

    // Declared before source, so the folder is set up before the processor is built and is
    // destroyed after it. Swapping the two members would reverse both.
    PresetFolder folder;
    VornSchematicPluginAudioProcessor source;
};

TEST_F(StateFixture, ChunkIsTheFrameworksXmlWrappingOnOneLine)
{
    const auto chunk = chunkOf(source);
    // The 9 bytes are the eight-byte header and the closing zero. An assertion, not an
    // expectation, because the lines below read the header and the last byte.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(chunk.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    // The stored length covers the text alone: a chunk of 100 bytes stores 91, which leaves out
    // the header and the closing zero.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const std::string text(bytes + 8);
    // With a start position of 0, rfind can match only at the beginning, so this checks a prefix
    // without searching the whole text.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const auto xml = xmlOf(chunk);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    // One child for each parameter and nothing else: no comparison setting has been kept, so no
    // COMPARISON child is added to the 15.
    EXPECT_EQ(xml->getNumChildElements(), 15);
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1536);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 800);
}

TEST_F(StateFixture, RoundTripRestoresEveryParameterAndTheEditorSize)
{
    const auto chunk = chunkOf(source);
    VornSchematicPluginAudioProcessor restored;
    // A different program beforehand, so the 21 expected below can only have come from the chunk.
    restored.setCurrentProgram(7);
    restore(restored, chunk);

    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{1536, 800}));
    EXPECT_EQ(restored.getCurrentProgram(), 21) << "the active program travels with the state";
    // Saving must not disturb the saved instance, so source is checked as well.
    EXPECT_EQ(source.getCurrentProgram(), 21);
}

TEST_F(StateFixture, WithoutAStoredSizeTheChunkHasNoneAndRestoringClearsIt)
{
    // A width of 0 makes the whole size count as not stored: the valid height of 800 is not saved
    // either.
    source.getStoredEditorSize().set({0, 800});
    const auto chunk = chunkOf(source);
    const auto xml = xmlOf(chunk);
    EXPECT_FALSE(xml->hasAttribute("editorWidth"));
    EXPECT_FALSE(xml->hasAttribute("editorHeight"));

    VornSchematicPluginAudioProcessor restored;
    // Gives the target a size of its own. Ending at 0 by 0 shows that a chunk without a size
    // clears the old one, unlike a missing parameter, which keeps its current value.
    restored.getStoredEditorSize().set({1000, 520});
    restore(restored, chunk);
    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{0, 0}));
}

TEST_F(StateFixture, ARestoredSizeIsSavedAgainUntilTheEditorStoresANewOne)
{
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkOf(source));
    // No editor has been opened on restored, so the width saved here is the one that came with the
    // chunk.
    EXPECT_EQ(xmlOf(chunkOf(restored))->getIntAttribute("editorWidth"), 1536);

    restored.getStoredEditorSize().set({1200, 625});
    const auto xml = xmlOf(chunkOf(restored));
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1200);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 625);
}

//==============================================================================
// Restore reads only what the plug-in writes, and what it saves next is its own canonical chunk.
TEST_F(StateFixture, AChunkFullOfJunkRestoresItsValuesAndSavesBackCanonically)
{
    // Capturing a user preset and switching to slot b put a preset name and a COMPARISON child
    // into the chunk, so the junk below lands beside each kind of content that must survive.
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    source.selectComparisonSlot(Comparison::Slot::b);
    const auto clean = chunkOf(source);
    auto xml = xmlOf(clean);
    xml->setTagName("SOMETHING_ELSE");
    for (int i = 0; i < 1000; ++i)
        xml->setAttribute("junk" + juce::String(i), "x");
    // Carries the id of a real parameter but no value. It stands after the real element and must
    // not displace it.
    xml->createNewChildElement("JUNK")->setAttribute("id", "input");
    auto* unknown = xml->createNewChildElement("PARAM");
    unknown->setAttribute("id", "tape_speed");
    unknown->setAttribute("value", 15);
    auto* kept = xml->getChildByName("COMPARISON");
    ASSERT_NE(kept, nullptr);
    kept->setAttribute("junk", "y");
    kept->createNewChildElement("JUNK");
    // Appended after the genuine COMPARISON, so it is the second of the two. Had it been used or
    // kept, the byte comparison below would fail.
    xml->createNewChildElement("COMPARISON")->setAttribute("presetProgram", 3);

    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(currentValues(restored), currentValues(source));
    // Equal bytes need the same root tag, attributes, child order and text, so this one check
    // covers all the junk at once, including the kinds not looked at one by one.
    EXPECT_TRUE(chunkOf(restored) == clean) << "saved back byte for byte as the plug-in wrote it";
}

// The framework's own look-up took the first; a value that cannot be used does not count.
TEST_F(StateFixture, OfTwoParamsForOneParameterTheFirstUsableOneWins)
{
    auto xml = xmlOf(chunkOf(source));
    // Both duplicates are inserted at position 0, ahead of the saved elements. For input the
    // usable -6 comes first and wins over the saved 3.3; for output the nan comes first, is passed
    // over, and the saved value behind it counts.
    for (const auto& [id, value] : {std::pair{"output", "nan"}, std::pair{"input", "-6"}})
    {
        auto* duplicate = new juce::XmlElement("PARAM");
        duplicate->setAttribute("id", id);
        duplicate->setAttribute("value", value);
        // The root takes ownership of the new element, so it is not deleted here.
        xml->insertChildElement(duplicate, 0);
    }
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("input")->load(), -6.0f);
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("output")->load(),
              source.getParameterTree().getRawParameterValue("output")->load());
    // The first PARAM has an id and a value and no more, and the count of 15 shows that neither
    // duplicate was carried into the next save.
    EXPECT_EQ(xmlOf(chunkOf(restored))->getChildByName("PARAM")->getNumAttributes(), 2);
    EXPECT_EQ(xmlOf(chunkOf(restored))->getNumChildElements(), 15);
}

TEST_F(StateFixture, RestoredNamesAreCutAndCleanedAndOneNotInTheFileIsShownAsEdited)
{
    auto xml = xmlOf(chunkOf(source));
    // Ten characters plus three million, which stays below the 4 MiB cap on the text. The chunk is
    // therefore accepted and it is the name itself that gets shortened.
    const auto longName = "Two\nLines " + juce::String::repeatedString("x", 3000000);
    xml->setAttribute("userPreset", longName);
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    const auto name = restored.getActivePreset().getUserPresetName();
    EXPECT_EQ(name, cleanPresetName(longName));
    EXPECT_EQ(name.length(), maxPresetNameLength);
    EXPECT_TRUE(name.startsWith("Two Lines x"));
    // Shows that the shortened name is the one saved: with the full name the chunk would take
    // about three million bytes.
    EXPECT_LT(chunkOf(restored).getSize(), 4096u);
    // The callback answers true for every parameter and value, so the result does not come from a
    // value that differs.
    EXPECT_TRUE(restored.getActivePreset().isModified([](const juce::String&, float) { return true; }))
        << "a user preset the file does not hold cannot be recalled as it stands";
}

TEST_F(StateFixture, TheChunkCarriesItsVersionAndALaterVersionLoadsWhatItKnows)
{
    auto xml = xmlOf(chunkOf(source));
    EXPECT_EQ(xml->getIntAttribute("version"), 1);
    // Stands in for a chunk from a later version: a higher number, an unknown attribute, an
    // unknown parameter and an unknown child element.
    xml->setAttribute("version", 7);
    xml->setAttribute("newFeature", "on");
    auto* later = xml->createNewChildElement("PARAM");
    later->setAttribute("id", "saturation");
    later->setAttribute("value", 3);
    xml->createNewChildElement("MODULATION")->setAttribute("rate", 2);

    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getCurrentProgram(), 21);
    const auto saved = xmlOf(chunkOf(restored));
    // The next save states its own version, 1, and not the 7 it was loaded from. The count of 15
    // shows that neither the extra PARAM nor the MODULATION element was kept.
    EXPECT_EQ(saved->getIntAttribute("version"), 1);
    EXPECT_FALSE(saved->hasAttribute("newFeature"));
    EXPECT_EQ(saved->getNumChildElements(), 15);
}

//==============================================================================
// The active preset is named in the chunk, so a reopened project shows what it used; restoring names it
// without applying its values. Chunks from before, and unusable entries, leave the active preset alone.
struct ActivePresetCase
{
    const char* name;
    std::function<void(juce::XmlElement&)> edit; // applied to a chunk saved on program 21 with a user preset
    // Is 7, the program chosen before the restore, in the rows whose chunk names no usable
    // program.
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
    // Moves the live values away from the preset just captured. Without this edit, applying the
    // preset by mistake would give the same values and the test could not tell.
    setRealValue(source, "output", 4.5f); // edited after saving the preset
    auto xml = xmlOf(chunkOf(source));
    c.edit(*xml);

    VornSchematicPluginAudioProcessor restored;
    restored.setCurrentProgram(7);
    // By now restored is on program 7 with no user preset, so each expected result shows whether
    // the chunk's entry was taken or the earlier state stayed.
    restore(restored, chunkFromXml(*xml));

    EXPECT_EQ(restored.getCurrentProgram(), c.expectedProgram);
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), c.expectedUserPreset);
    EXPECT_EQ(currentValues(restored), currentValues(source)) << "the chunk's values, not the preset's";
}

// The program and the user preset name are judged separately. A presetProgram of 67, -1, 2.5 or
// nan is ignored and leaves program 7, while Mix Print from the same chunk is still taken. A name
// of spaces counts as no name.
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
                             x.setAttribute("userPreset", "   ");
                         },
                         7, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(StateFixture, AFactoryProgramSavedAfterAUserPresetIsNotSavedAsTheUserPreset)
{
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkOf(source));
    // Makes sure the name really arrived with the restore; otherwise its absence after the program
    // change would prove nothing.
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
    // Both instances are built on the test's own thread; only the restores and the later program
    // change run on the host thread.
    VornSchematicPluginAudioProcessor restored, overtaken;
    std::thread host(
        [&]
        {
            restore(restored, chunk);
            restore(overtaken, chunk);
            overtaken.setCurrentProgram(5);
        });
    // Joining first means the checks below never run at the same time as the host thread's work on
    // the two processors.
    host.join();
    // Checked before any posted message is delivered, so the program must already be in place when
    // the restore returns.
    EXPECT_EQ(restored.getCurrentProgram(), 21);
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), "Mix Print");
    // Delivering the messages runs whatever the restore put off. That late step must notice the
    // program chosen since and must not bring the name Mix Print back.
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
    std::function<void(VornSchematicPluginAudioProcessor&, const juce::MemoryBlock& state)> host;
    // Tells which side won: 7.0 is the edit held in the state, 0.4 is the value of program 11
    // itself and 0.7 that of program 12.
    float expectedHighBoost;
    int expectedProgram;
};

class StateAndProgramOrder : public testing::TestWithParam<ProgramOrder>
{
protected:
    // Set up before the test body runs, and so before either processor is built, and kept until
    // both are gone.
    PresetFolder folder;
};

TEST_P(StateAndProgramOrder, TheRestoredEditSurvivesOnlyARepeatedProgram)
{
    constexpr int bassDiRoundLow = 11; // High Boost 0.4 dB
    VornSchematicPluginAudioProcessor source;
    source.setCurrentProgram(bassDiRoundLow);
    // Moves High Boost away from the program's 0.4 dB so that the two possible sources of the
    // final value can be told apart.
    setRealValue(source, "high_boost", 7.0f);
    const auto state = chunkOf(source);

    VornSchematicPluginAudioProcessor restored;
    GetParam().host(restored, state);
    EXPECT_NEAR(restored.getParameterTree().getRawParameterValue("high_boost")->load(),
                GetParam().expectedHighBoost, 1.0e-5f);
    EXPECT_EQ(restored.getCurrentProgram(), GetParam().expectedProgram);
}

// Each row replays one host's sequence on a fresh instance. After a restore of program 11, the
// first change to 11 is taken as a repeat and the edit of 7.0 stays; a second change to 11 applies
// it and gives 0.4. Program 11 without a restore gives 0.4 at once, and program 12 after a restore
// gives 0.7.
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
                                                          std::thread host(
                                                              [&]
                                                              {
                                                                  restore(p, state);
                                                                  p.setCurrentProgram(11);
                                                              });
                                                          // The lambda captures p and state by reference, so
                                                          // the thread must end before this function returns.
                                                          host.join();
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"ProgramThenState",
                                                      [](auto& p, const auto& state)
                                                      {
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
                                                          // Takes the editor's path instead of the host's. The
                                                          // program is the same one the state names, yet it
                                                          // applies and High Boost falls from 7.0 to 0.4.
                                                          p.chooseProgram(11);
                                                      },
                                                      0.4f, 11}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

//==============================================================================
struct Rejected
{
    const char* name;
    // Given a chunk the plug-in has just saved, so that a row can change one detail and leave the
    // rest valid. The refusal can then be put down to that detail.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& valid)> damage;
};

// Writes the length in the machine's own byte order, which matches the chunk's little-endian field
// on little-endian machines.
juce::MemoryBlock withStoredLength(juce::MemoryBlock chunk, juce::uint32 length)
{
    std::memcpy(static_cast<char*>(chunk.getData()) + 4, &length, 4);
    return chunk;
}

juce::MemoryBlock headerAndText(const std::string& text)
{
    juce::MemoryBlock chunk;
    // Stored little-endian, the first number gives the bytes of VC2!, the start that the layout
    // test expects. The second counts the text and its closing zero byte.
    const juce::uint32 header[2] = {0x21324356, (juce::uint32) text.size() + 1};
    chunk.append(header, sizeof(header));
    // c_str ends in a zero byte, so appending size + 1 bytes copies that terminator into the
    // chunk.
    chunk.append(text.c_str(), text.size() + 1);
    return chunk;
}

// The documented cap on a state chunk's text, its closing zero byte included (README).
constexpr int stateChunkCap = 4 * 1024 * 1024;

// A well-formed state that sets input to 3, padded so that its text and closing zero byte take textBytes.
juce::MemoryBlock chunkWithTextBytes(int textBytes)
{
    const std::string head = "<PARAMETERS pad=\"", tail = "\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>";
    // For the cap of 4194304 bytes this gives 4194242 padding characters: 61 go to the fixed
    // markup and one to the closing zero. The whole chunk is eight bytes longer because of the
    // header, which the cap does not count.
    return headerAndText(head + std::string((size_t) textBytes - 1 - head.size() - tail.size(), 'x') + tail);
}

class StateRejection : public StateFixture, public testing::WithParamInterface<Rejected>
{
};

TEST_P(StateRejection, LeavesParametersAndEditorSizeUntouched)
{
    const auto valid = chunkOf(source);
    VornSchematicPluginAudioProcessor target;
    // The chunk holds 3.3 for input and 1536 by 800 for the size, so neither can be mistaken for
    // the target's own -4 and 1000 by 520.
    setRealValue(target, "input", -4.0f);
    setRealValue(target, "power", 0.0f);
    target.getStoredEditorSize().set({1000, 520});
    const auto before = currentValues(target);

    restore(target, GetParam().damage(valid));

    EXPECT_EQ(currentValues(target), before);
    EXPECT_EQ(target.getStoredEditorSize().get(), (StoredEditorSize::Size{1000, 520}));
}

// EightBytes is a header with no text. StoredLengthCutsTheXml shortens the length while the bytes
// stay; ChunkCutsTheXml shortens the bytes while the length stays. 0x80000010 is negative as a
// signed 32-bit number.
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
                     // Byte 60 of the text, counted after the eight-byte header. The XML
                     // declaration takes 38 characters, so the text now stops early in the root
                     // element, although the stored length and the chunk's size are unchanged.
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
    // The stored length claims about 2 GiB. The bytes present hold the whole text, so limiting the
    // read to them still gives a complete document.
    restore(restored, withStoredLength(chunkOf(source), 0x7fffffffu));
    EXPECT_EQ(currentValues(restored), currentValues(source));
}

TEST_F(StateFixture, AChunkAtTheCapStillLoads)
{
    VornSchematicPluginAudioProcessor restored;
    // The counterpart of TextOneByteOverTheCap: the two chunks differ by one padding character, so
    // together they pin the limit to the exact byte.
    restore(restored, chunkWithTextBytes(stateChunkCap));
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("input")->load(), 3.0f);
}

TEST_F(StateFixture, ARootWithAnotherTagStillReplacesTheState)
{
    auto xml = xmlOf(chunkOf(source));
    // Only the root's name changes. The parameters are found through its children, so they load as
    // before.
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
    // Set to 1 where source has 4, so the result shows that the current value was kept and not the
    // one source holds.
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
    // Given to the element as text, so the row tests how the number is read and not how a float is
    // written.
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
    param->setTagName(c.tag);
    // A null text takes the attribute away altogether, which is a different case from an attribute
    // whose text is no usable number.
    if (c.text != nullptr)
        param->setAttribute("value", c.text);
    else
        param->removeAttribute("value");

    VornSchematicPluginAudioProcessor restored;
    setRealValue(restored, c.id, c.current);
    restore(restored, chunkFromXml(*xml));

    auto expected = currentValues(source);
    // The other 14 parameters must still come from the chunk: one unusable value does not cause
    // the whole chunk to be refused.
    expected[c.id] = c.current;
    EXPECT_EQ(currentValues(restored), expected);
    // Equal parameter values do not show what reached the audio code, so the processor is also run
    // and its output checked for nan and infinity.
    EXPECT_TRUE(producesFiniteAudio(restored));
}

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
        // GoogleTest needs a different name for each row. The index sets apart rows such as input
        // with nan and input with -nan, which differ only by a character that test names may not
        // contain.
        return vorn::test::caseName(std::to_string(row.index) + " " + row.param.id + " " +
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
    // Registers with the processor here and unregisters in the destructor. A HostView must
    // therefore be declared after its processor, so that it is destroyed first.
    explicit HostView(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostView() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // A later announcement replaces an earlier one, so the map holds the last value heard for
        // each index and its size is the number of parameters heard at least once.
        heard[index] = value;
    }
    // The listener interface requires this method; these tests follow parameter values only.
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
    // A fixed seed, so the two random values per parameter are the same in every run and a failure
    // can be repeated.
    juce::Random random(0x1);
    for (auto* parameter : source.getParameters())
    {
        for (const auto hostValue : {0.601f, 0.2499f, 0.0f, 1.0f, random.nextFloat(), random.nextFloat()})
        {
            // Read before the host's change. Each pass restores the same chunk, so this stays the
            // saved value from one pass to the next.
            const auto original = parameter->getValue();
            // New in each pass, so nothing heard earlier can satisfy the check. It hears the
            // host's own change first, and the restore must then replace that entry with the saved
            // value.
            HostView host(source);
            parameter->setValueNotifyingHost(hostValue);
            restore(source, chunk);

            const auto context = parameter->getName(64) + " after the host set " + juce::String(hostValue);
            EXPECT_EQ(parameter->getValue(), original) << context;
            const auto heard = host.heard.find(parameter->getParameterIndex());
            ASSERT_NE(heard, host.heard.end()) << context;
            EXPECT_EQ(heard->second, original) << context;
            // Compares all parameters, not just the one that was changed, so a restore that
            // disturbs a neighbour fails here too.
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
        // Leaves each parameter at 0.601, which for a stepped one lies between steps. The listener
        // is added afterwards, so it hears the program change and not these calls.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(0.601f);
        HostView host(processor);
        processor.setCurrentProgram(program);

        // Worked out after the program change, from the real values in the tree. What a parameter
        // reports and what the host heard are then both held to the same figures.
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
    // Counts the parameters heard during prepareToPlay, not the calls: 15 for LV2 and 0 for the
    // other two wrappers.
    size_t announcedWhenPrepared;
};

class StateAnnouncement : public testing::TestWithParam<Announcement>
{
};

TEST_P(StateAnnouncement, ReachesTheHostForEveryParameterAfterARestoreAndWhenLv2Prepares)
{
    PresetFolder folder;
    // Sets the wrapper type that the next processor takes when it is constructed, so it has to
    // come before the declaration. The line after the declaration sets it back, so that processors
    // in later tests are not built as this type.
    juce::AudioProcessor::setTypeOfNextNewPlugin(GetParam().wrapper);
    VornSchematicPluginAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    setRealValue(processor, "power", 0.0f);
    setRealValue(processor, "high_freq", 5.0f);
    const auto chunk = chunkOf(processor);

    // Added after the two edits and the save, so the count below covers preparation alone.
    HostView host(processor);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(host.heard.size(), GetParam().announcedWhenPrepared);
    for (const auto& [index, value] : host.heard)
        EXPECT_EQ(value, exactValuesInForce(processor)[(size_t) index]);

    // Emptied so that the count of 15 must come from the restore and cannot include what was heard
    // during preparation.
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

//==============================================================================
// State as released versions stored it, in the files hosts keep. These fixtures never change: each
// must keep loading to exactly its values, preset and A/B setting (tests/fixtures/state/README.md).
juce::File stateFixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("state").getChildFile(name);
}

// The result of the load is not looked at: a file that cannot be read leaves the block empty, and
// the test using it stops at its check on the chunk's size.
juce::MemoryBlock bytesOfFixture(const char* name)
{
    juce::MemoryBlock bytes;
    stateFixture(name).loadFileAsData(bytes);
    return bytes;
}

// Ardour keeps a VST3 state as a base64 .vstpreset in its session; the component's part is the chunk.
juce::MemoryBlock componentStateOfArdourVst3(const char* name)
{
    const auto xml = juce::parseXML(stateFixture(name));
    juce::MemoryOutputStream decoded;
    // The null check comes first, so the XML is not touched when the file did not parse. Each
    // failure in this function returns an empty block, which the calling test reports as
    // unreadable.
    if (xml == nullptr ||
        !juce::Base64::convertFromBase64(decoded, xml->getChildElementAllSubText("chunk", {})))
        return {};
    const auto preset = decoded.getMemoryBlock();
    const auto* bytes = static_cast<const char*>(preset.getData());
    // The offset of the list is read from bytes 40 to 47, so at least 48 bytes are needed before
    // going on.
    if (preset.getSize() < 48 || std::string(bytes, 4) != "VST3")
        return {};
    const auto list = (size_t) juce::ByteOrder::littleEndianInt64(bytes + 40);
    if (list + 8 > preset.getSize() || std::string(bytes + list, 4) != "List")
        return {};
    const auto entries = (size_t) juce::ByteOrder::littleEndianInt(bytes + list + 4);
    // Entries are 20 bytes each and follow the list's eight-byte head. With the list at 1000,
    // entry 0 starts at 1008 and entry 1 at 1028, which needs 1048 bytes in all. The size test
    // ends the loop when the stated count exceeds what the data holds.
    for (size_t i = 0; i < entries && list + 8 + (i + 1) * 20 <= preset.getSize(); ++i)
    {
        // An entry is a four-character id, then an eight-byte offset at 4 and an eight-byte size
        // at 12, both little-endian. The offset counts from the start of the preset, not from the
        // list.
        const auto* entry = bytes + list + 8 + i * 20;
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt64(entry + 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt64(entry + 12);
        if (std::string(entry, 4) == "Comp" && offset + size <= preset.getSize())
            return juce::MemoryBlock(bytes + offset, size);
    }
    return {};
}

// JUCE's LV2 wrapper keeps the chunk as a string in JUCE's own base64, which Ardour writes to state.ttl.
juce::MemoryBlock chunkOfLv2StateFile(const char* name)
{
    const auto text = stateFixture(name).loadFileAsString();
    // Takes the text between the quote after the marker and the next quote. Without the marker
    // this is an empty string, the decoding fails and the chunk stays empty.
    const auto start = text.fromFirstOccurrenceOf("StateString> \"", false, false);
    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding(start.upToFirstOccurrenceOf("\"", false, false));
    return chunk;
}

// The Standalone keeps its state in its settings file, as "filterState".
juce::MemoryBlock chunkOfStandaloneSettings(const char* name)
{
    juce::MemoryBlock chunk;
    // A file that does not parse, or one without the entry, skips the decoding and returns an
    // empty block.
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
    // A function and not a ready block, so the file is read when the test runs and not when the
    // table is built.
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
    // The preset file has to be in place before the processor is constructed on the next line,
    // since the state's preset name refers to an entry in it.
    folder.file().replaceWithText(stateFixture("user-presets.xml").loadFileAsString());
    VornSchematicPluginAudioProcessor restored;
    const auto chunk = row.read();
    // Stops here with the row's name when the container could not be unpacked, instead of
    // reporting every parameter as wrong.
    ASSERT_GT(chunk.getSize(), 9u) << row.name << " could not be read";
    restore(restored, chunk);
    vorn::test::deliverPostedMessages();

    // Compared with exact equality, not a tolerance: a stored value must come back as the same
    // float, which is why the tables spell out numbers such as -1.200000762939453.
    for (const auto& [id, value] : row.values)
        EXPECT_EQ(restored.getParameterTree().getRawParameterValue(id)->load(), value) << id;
    EXPECT_EQ(restored.getCurrentProgram(), row.program);
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), row.userPreset);
    EXPECT_EQ(restored.getComparisonSlot(), row.slot);

    restored.selectComparisonSlot(Comparison::other(row.slot));
    // Where no other setting was kept, switching slots must show the same values again, so the
    // row's own values are expected for both.
    const auto& other = row.kept.empty() ? row.values : row.kept;
    for (const auto& [id, value] : other)
    {
        // These two are left out of the check after the switch. In the rows that keep a second
        // setting, oversampling differs between the tables, 3 in one and 2 in the other, so
        // including it would demand that it change with the slot.
        if (id != "oversampling" && id != "power")
        {
            EXPECT_EQ(restored.getParameterTree().getRawParameterValue(id)->load(), value)
                << "other setting " << id;
        }
    }
}

// Two states, each reached through more than one container: the edited program as a plain chunk, a
// VST3 session and an LV2 state file, the user preset on slot b as a plain chunk and the
// standalone settings. A failure in one row alone points to its container. The program stays 11
// under the user preset.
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
    PresetFolder folder;
    // Written before the processor is built, and no state is restored here, so the presets can
    // only come from this file.
    folder.file().replaceWithText(stateFixture("user-presets.xml").loadFileAsString());
    VornSchematicPluginAudioProcessor processor;
    const auto& presets = processor.getUserPresetStore().getPresets();
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Vocal Print");
    // A copy, since the table is constant and one value has to change: the stored state has Output
    // at about 1.2 dB, while the preset itself holds about -0.2.
    auto vocalPrint = vocalPrintEdited;
    vocalPrint["output"] = -0.2000007629394531f; // edited after the preset was saved
    EXPECT_EQ(presets[0].values, vocalPrint);
    EXPECT_EQ(presets[1].name, "Every Knob Turned");
    // Compares whole maps, so a missing or an extra parameter id fails as well as a wrong value.
    // It includes oversampling and power, which a user preset stores too.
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
