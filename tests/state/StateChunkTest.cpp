/*
 * Saves a processor's state, often edits its XML by hand, restores it into a second processor and
 * compares the two. The fixture's source starts on program 21 with an editor size of 1536 by 800;
 * the target is often put on another program first, so that a restore which does nothing cannot
 * pass. Tables cover chunk versions, the naming of the active preset and the order of restore and
 * program change. Where a test restores on a thread of its own, it joins that thread before
 * looking at the result.
 */
#include "StateTest.h"

// The chunk: its format, the round trip, what a restore takes from a careless writer, the active preset it
// names and the order of a restore and a program change.
namespace
{
TEST_F(StateFixture, ChunkIsTheFrameworksXmlWrappingOnOneLine)
{
    const auto chunk = chunkOf(source);
    // Past the nine bytes of frame there has to be text, or the reads below could run off the
    // block.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(chunk.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    // The eight bytes of header and the closing zero are left out of the count: a chunk of 1000
    // bytes states 991.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const std::string text(bytes + 8);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const auto xml = xmlOf(chunk);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    // One PARAM for each parameter and nothing else: the source has not switched its A/B slot, so
    // there is no COMPARISON child.
    EXPECT_EQ(xml->getNumChildElements(), 15);
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1536);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 800);
}

TEST_F(StateFixture, RoundTripRestoresEveryParameterAndTheEditorSize)
{
    const auto chunk = chunkOf(source);
    VornSchematicPluginAudioProcessor restored;
    // Another program first, so that values equal to the source's can only come from the restore.
    restored.setCurrentProgram(7);
    restore(restored, chunk);

    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{1536, 800}));
    EXPECT_EQ(restored.getCurrentProgram(), 21) << "the active program travels with the state";
    EXPECT_EQ(source.getCurrentProgram(), 21);
}

TEST_F(StateFixture, WithoutAStoredSizeTheChunkHasNoneAndRestoringClearsIt)
{
    // A size with a zero side counts as no size, so the 800 is dropped along with the 0.
    source.getStoredEditorSize().set({0, 800});
    const auto chunk = chunkOf(source);
    const auto xml = xmlOf(chunk);
    EXPECT_FALSE(xml->hasAttribute("editorWidth"));
    EXPECT_FALSE(xml->hasAttribute("editorHeight"));

    VornSchematicPluginAudioProcessor restored;
    // Gives the target a size to lose: a chunk without one has to reset it, not leave 1000 by 520
    // standing.
    restored.getStoredEditorSize().set({1000, 520});
    restore(restored, chunk);
    EXPECT_EQ(currentValues(restored), currentValues(source));
    EXPECT_EQ(restored.getStoredEditorSize().get(), (StoredEditorSize::Size{0, 0}));
}

TEST_F(StateFixture, ARestoredSizeIsSavedAgainUntilTheEditorStoresANewOne)
{
    VornSchematicPluginAudioProcessor restored;
    // No editor is opened between restoring and saving; the size has to survive in the processor
    // alone.
    restore(restored, chunkOf(source));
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
    // The user preset and the switch to slot b give the chunk a userPreset attribute and a
    // COMPARISON child, so that these too are restored from among the junk.
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    source.selectComparisonSlot(Comparison::Slot::b);
    const auto clean = chunkOf(source);
    auto xml = xmlOf(clean);
    // The root may have any name; a restore does not depend on it.
    xml->setTagName("SOMETHING_ELSE");
    for (int i = 0; i < 1000; ++i)
        xml->setAttribute("junk" + juce::String(i), "x");
    // Carries the id of a real parameter under a tag other than PARAM, so it must not count as
    // one.
    xml->createNewChildElement("JUNK")->setAttribute("id", "input");
    // The reverse case: the right tag with an id that belongs to no parameter.
    auto* unknown = xml->createNewChildElement("PARAM");
    unknown->setAttribute("id", "tape_speed");
    unknown->setAttribute("value", 15);
    auto* kept = xml->getChildByName("COMPARISON");
    // Stops the test before the pointer is used.
    ASSERT_NE(kept, nullptr);
    kept->setAttribute("junk", "y");
    kept->createNewChildElement("JUNK");
    // This second COMPARISON comes after the saved one and must be ignored, or the kept setting
    // would name program 3.
    xml->createNewChildElement("COMPARISON")->setAttribute("presetProgram", 3);

    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(currentValues(restored), currentValues(source));
    // Equal bytes show that none of the junk is carried along, and that slot, names and size came
    // back as well as the values.
    EXPECT_TRUE(chunkOf(restored) == clean) << "saved back byte for byte as the plug-in wrote it";
}

// The framework's own look-up took the first; a value that cannot be used does not count.
TEST_F(StateFixture, OfTwoParamsForOneParameterTheFirstUsableOneWins)
{
    auto xml = xmlOf(chunkOf(source));
    // Both duplicates go in at the front, ahead of the saved PARAMs. The nan is skipped, so Output
    // keeps its saved value; -6 is usable and comes first, so it beats the saved Input.
    for (const auto& [id, value] : {std::pair{"output", "nan"}, std::pair{"input", "-6"}})
    {
        // insertChildElement takes ownership of the element, so it is not deleted here.
        auto* duplicate = new juce::XmlElement("PARAM");
        duplicate->setAttribute("id", id);
        duplicate->setAttribute("value", value);
        xml->insertChildElement(duplicate, 0);
    }
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("input")->load(), -6.0f);
    EXPECT_EQ(restored.getParameterTree().getRawParameterValue("output")->load(),
              source.getParameterTree().getRawParameterValue("output")->load());
    // A saved PARAM has just its id and value, and the count of 15 below shows that the duplicates
    // are not written again.
    EXPECT_EQ(xmlOf(chunkOf(restored))->getChildByName("PARAM")->getNumAttributes(), 2);
    EXPECT_EQ(xmlOf(chunkOf(restored))->getNumChildElements(), 15);
}

TEST_F(StateFixture, RestoredNamesAreCutAndCleanedAndOneNotInTheFileIsShownAsEdited)
{
    auto xml = xmlOf(chunkOf(source));
    // The line break has to become a space, and the three million characters have to be cut to
    // maxPresetNameLength.
    const auto longName = "Two\nLines " + juce::String::repeatedString("x", 3000000);
    xml->setAttribute("userPreset", longName);
    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    const auto name = restored.getActivePreset().getUserPresetName();
    EXPECT_EQ(name, cleanPresetName(longName));
    EXPECT_EQ(name.length(), maxPresetNameLength);
    EXPECT_TRUE(name.startsWith("Two Lines x"));
    // The cut name is the one saved, so the oversized one does not travel on into later sessions.
    EXPECT_LT(chunkOf(restored).getSize(), 4096u);
    EXPECT_TRUE(restored.getActivePreset().isModified([](const juce::String&, float) { return true; }))
        << "a user preset the file does not hold cannot be recalled as it stands";
}

TEST_F(StateFixture, TheChunkCarriesItsVersionAndALaterVersionLoadsWhatItKnows)
{
    auto xml = xmlOf(chunkOf(source));
    EXPECT_EQ(xml->getIntAttribute("version"), 1);
    // Imitates a chunk from a newer version: a higher number, and an attribute, a parameter and an
    // element unknown here.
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
    // The next save is in this version's own form. What was not understood is dropped, so it does
    // not survive a trip through this version.
    const auto saved = xmlOf(chunkOf(restored));
    EXPECT_EQ(saved->getIntAttribute("version"), 1);
    EXPECT_FALSE(saved->hasAttribute("newFeature"));
    EXPECT_EQ(saved->getNumChildElements(), 15);
}

// Chunks name their version; each is read as that version, migrated to this one, and loads its values.
struct VersionCase
{
    const char* name;
    std::optional<const char*> attribute; // none: a chunk from before chunks had a version
};

// WithParamInterface rather than TestWithParam, because StateFixture already brings testing::Test
// and a second copy of that base would be ambiguous.
class StateVersion : public StateFixture, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(StateVersion, LoadsTheValuesItHolds)
{
    auto xml = xmlOf(chunkOf(source));
    // Removed first, so that the row without a version really has none; the other rows then set
    // their own text.
    xml->removeAttribute("version");
    if (const auto attribute = GetParam().attribute)
        xml->setAttribute("version", *attribute);

    VornSchematicPluginAudioProcessor restored;
    restore(restored, chunkFromXml(*xml));
    EXPECT_EQ(currentValues(restored), currentValues(source));
    // Whatever the chunk claimed, saving writes the current version.
    EXPECT_EQ(xmlOf(chunkOf(restored))->getIntAttribute("version"), vorn::state::currentStateVersion);
}

INSTANTIATE_TEST_SUITE_P(Chunks, StateVersion,
                         testing::Values(VersionCase{"without_a_version", std::nullopt},
                                         VersionCase{"version_1", "1"}, VersionCase{"version_0", "0"},
                                         VersionCase{"not_a_number", "new"}, VersionCase{"a_later_one", "7"}),
                         [](const testing::TestParamInfo<VersionCase>& row)
                         { return std::string(row.param.name); });

TEST(StateMigration, ReadsTheVersionAttributeAndPassesTheCurrentVersionThrough)
{
    using vorn::state::chunkVersion;
    // Text that is not a number, and a negative number such as -2, count as version 1, so such
    // chunks still have a version to be read as.
    EXPECT_EQ(chunkVersion(""), 1);
    EXPECT_EQ(chunkVersion("junk"), 1);
    EXPECT_EQ(chunkVersion("-2"), 1);
    EXPECT_EQ(chunkVersion(" 1"), 1);
    EXPECT_EQ(chunkVersion("7"), 7);
    // Too large for an int, so it is held at the largest one; a direct conversion would be
    // undefined.
    EXPECT_EQ(chunkVersion("1e30"), std::numeric_limits<int>::max());

    vorn::state::StoredValues values;
    // Sets every second entry, 0 at index 0, 0.5 at 2, 1 at 4, so that the entries left as
    // constructed have to pass through unchanged too.
    for (size_t i = 0; i < values.size(); i += 2)
        values[i] = 0.25f * (float) i;
    // The current version has nothing to migrate, and one five ahead is unknown here; both must
    // come out as they went in.
    for (const auto version : {vorn::state::currentStateVersion, vorn::state::currentStateVersion + 5})
    {
        // migrate works on its argument in place, so each version gets a fresh copy.
        auto migrated = values;
        vorn::state::migrate(version, migrated);
        EXPECT_EQ(migrated, values) << "version " << version;
    }
}

//==============================================================================
// The active preset is named in the chunk, so a reopened project shows what it used; restoring names it
// without applying its values. Chunks from before, and unusable entries, leave the active preset alone.
struct ActivePresetCase
{
    const char* name;
    std::function<void(juce::XmlElement&)> edit; // applied to a chunk saved on program 21 with a user preset
    // 21 is the program saved in the chunk. 7 means the chunk's program was not taken, as the
    // target is put on 7 beforehand.
    int expectedProgram;
    const char* expectedUserPreset;
};

class StateActivePreset : public StateFixture, public testing::WithParamInterface<ActivePresetCase>
{
};

TEST_P(StateActivePreset, RestoresTheNameNotTheValues)
{
    const auto& c = GetParam();
    // Storing the preset also makes it the active one, which is how its name gets into the chunk.
    source.addOrReplaceUserPreset(source.captureUserPreset("Mix Print"));
    // The chunk now has Output at 4.5 while the preset keeps the earlier value. If the restore
    // recalled the preset, the last check would fail.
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

// Program and user preset are judged separately: an unusable presetProgram leaves the target on 7,
// yet "Mix Print" is still named. A fraction is refused, not rounded, so 2.5 does not become
// program 2.
INSTANTIATE_TEST_SUITE_P(
    State, StateActivePreset,
    testing::Values(
        ActivePresetCase{"AsSaved", [](juce::XmlElement&) {}, 21, "Mix Print"},
        ActivePresetCase{"ChunkFromBeforeNamesNone",
                         [](juce::XmlElement& x)
                         {
                             // With neither attribute the active preset stays what it was, program
                             // 7 and no user preset.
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
                             // With the program gone too, only the name is left to judge, and a
                             // name of nothing but spaces counts as none.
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
    // The name has to be there first, otherwise its absence below would prove nothing.
    ASSERT_EQ(restored.getActivePreset().getUserPresetName(), "Mix Print");

    // Program 3 differs from the restored 21, so it is applied; 21 would count as a repeat of the
    // restored program.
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
    // One processor gets the state alone, the other a program after it, so that both outcomes can
    // be compared.
    VornSchematicPluginAudioProcessor restored, overtaken;
    std::thread host(
        [&]
        {
            restore(restored, chunk);
            restore(overtaken, chunk);
            overtaken.setCurrentProgram(5);
        });
    // Joined before the checks, because the thread works on this test's locals by reference.
    host.join();
    // No message has been delivered yet, so the program must already have been set on the host's
    // thread.
    EXPECT_EQ(restored.getCurrentProgram(), 21);
    // Runs the look-ups that the restores left for the message thread.
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(restored.getActivePreset().getUserPresetName(), "Mix Print");
    // Messages from the overtaken restore have been delivered by now as well; they must not bring
    // "Mix Print" back over program 5.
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
    // The host's calls, in the order under test. The state was saved on program 11 with High Boost
    // turned to 7.
    std::function<void(VornSchematicPluginAudioProcessor&, const juce::MemoryBlock& state)> host;
    // Tells which side won: 7.0 is the restored edit, 0.4 the value of program 11 and 0.7 that of
    // program 12.
    float expectedHighBoost;
    int expectedProgram;
};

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
    // Without this edit the state and program 11 would give the same High Boost, and the rows
    // could not tell them apart.
    setRealValue(source, "high_boost", 7.0f);
    const auto state = chunkOf(source);

    VornSchematicPluginAudioProcessor restored;
    GetParam().host(restored, state);
    EXPECT_NEAR(restored.getParameterTree().getRawParameterValue("high_boost")->load(),
                GetParam().expectedHighBoost, 1.0e-5f);
    EXPECT_EQ(restored.getCurrentProgram(), GetParam().expectedProgram);
}

INSTANTIATE_TEST_SUITE_P(State, StateAndProgramOrder,
                         testing::Values(ProgramOrder{"StateThenTheSameProgram",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          // Repeats the program the state names, so the edit
                                                          // stays at 7.
                                                          p.setCurrentProgram(11);
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"StateThenTheSameProgramFromAHostThread",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          std::thread host(
                                                              [&]
                                                              {
                                                                  // The same order on another thread. No messages are
                                                                  // delivered between the two calls, so the repeat has
                                                                  // to be recognised without the message thread's
                                                                  // help.
                                                                  restore(p, state);
                                                                  p.setCurrentProgram(11);
                                                              });
                                                          host.join();
                                                      },
                                                      7.0f, 11},
                                         ProgramOrder{"ProgramThenState",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          p.setCurrentProgram(11);
                                                          // The state comes last and replaces the program's
                                                          // 0.4 with its own 7.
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
                                                          // The first repeat used up the allowance; this one
                                                          // is a choice of its own and brings back 0.4.
                                                          p.setCurrentProgram(11);
                                                      },
                                                      0.4f, 11},
                                         ProgramOrder{"StateThenAnotherProgram",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          // Not the program the state names, so it applies on
                                                          // the first call.
                                                          p.setCurrentProgram(12);
                                                      },
                                                      0.7f, 12},
                                         ProgramOrder{"StateThenTheSameProgramChosenInTheEditor",
                                                      [](auto& p, const auto& state)
                                                      {
                                                          restore(p, state);
                                                          // The editor's route makes no allowance for a
                                                          // repeat: one call applies the program, although the
                                                          // state names the same number.
                                                          p.chooseProgram(11);
                                                      },
                                                      0.4f, 11}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace
