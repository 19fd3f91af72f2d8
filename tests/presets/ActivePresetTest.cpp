/*
 * Drives an ActivePreset without a processor and checks which program and user preset name it
 * reports, whether the live values still match that choice, and which host program changes it lets
 * through. The fixture plays both of its partners: a look-up lambda stands for the preset store
 * and a map for the parameters. A test fills the map, says what was chosen or restored, then reads
 * get() and modified(). Preset name cleaning is tested at the end.
 */
#include "PresetStoreTest.h"

namespace
{
//==============================================================================
// The active preset on its own: a store of one preset, and live values the test sets by hand.
class ActivePresetAlone : public testing::Test
{
protected:
    ActivePreset::Values stored{{"input", 1.0f}, {"high_boost", 7.0f}};
    // Reads stored at call time, so stored is declared first. nullopt means no preset has that
    // name.
    ActivePreset active{[this](const juce::String& name) -> std::optional<ActivePreset::Values>
                        {
                            if (name.equalsIgnoreCase("Mine"))
                                return stored;
                            return std::nullopt;
                        }};
    // An id missing here counts as changed.
    std::map<juce::String, float> live;

    bool modified() const
    {
        return active.isModified([this](const juce::String& id, float value)
                                 { return live.contains(id) && live.at(id) == value; });
    }
    // program indexes the table unchecked: 0 to 66. Ids that factory presets do not hold keep
    // their value.
    void holdProgram(int program)
    {
        for (const auto& info : parameterTable)
            if (info.heldByFactoryPresets)
                live[info.id] = factoryPresets[(size_t) program].valueOf(info.which);
    }
};

TEST_F(ActivePresetAlone, AProgramIsComparedWithItsTableValues)
{
    holdProgram(0);
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{0, {}}));
    EXPECT_FALSE(modified());
    // 100 becomes 66 while the map still holds program 0, hence modified until holdProgram(66).
    active.programChosen(100);
    EXPECT_EQ(active.getProgram(), 66) << "clamped to the table";
    EXPECT_TRUE(modified());
    holdProgram(66);
    EXPECT_FALSE(modified());
    live["high_boost"] += 0.5f;
    EXPECT_TRUE(modified());
}

TEST_F(ActivePresetAlone, AUserPresetIsComparedWithWhatTheFileHolds)
{
    live = stored;
    active.userPresetChosen("Mine", stored);
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{0, "Mine"}));
    EXPECT_FALSE(modified());
    active.userPresetChosen("Mine", std::nullopt);
    EXPECT_TRUE(modified()) << "a preset the file could not take is not recallable as it stands";

    active.restore(-1, "mine");
    EXPECT_FALSE(modified()) << "found in the store ignoring case";
    active.restore(3, "Gone");
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{3, "Gone"}));
    EXPECT_TRUE(modified()) << "a name no longer in the file";

    // The program stays 3 from the restore above, so removing the name at the end falls back to
    // {3, {}}.
    active.userPresetChosen("Mine", stored);
    active.userPresetRenamed("MINE", "Yours");
    EXPECT_EQ(active.getUserPresetName(), "Yours");
    active.userPresetRemoved("Other");
    EXPECT_EQ(active.getUserPresetName(), "Yours");
    active.userPresetRemoved("Yours");
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{3, {}}));
}

TEST_F(ActivePresetAlone, ARestoreOnAHostThreadLooksTheValuesUpOnTheMessageThread)
{
    live = stored;
    std::thread host([this] { active.restore(5, "Mine"); });
    host.join();
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{5, "Mine"})) << "named at once";
    EXPECT_TRUE(modified()) << "values not known until the message thread looks";
    // The look-up was queued by restore and runs only here, as nothing pumped messages before.
    vorn::test::deliverPostedMessages();
    EXPECT_FALSE(modified());

    // A program chosen before the message thread gets to the look-up wins.
    std::thread again([this] { active.restore(5, "Mine"); });
    again.join();
    active.programChosen(7);
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{7, {}}));
}

TEST_F(ActivePresetAlone, OnlyTheFirstHostProgramChangeAfterARestoreIsCheckedForARepeat)
{
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "no restore: applies";
    // Arms a check for one change: the first 11 is swallowed, the second applies. Further down, 12
    // uses the check up, so the 11 after it applies.
    active.restoreState(11, {});
    EXPECT_FALSE(active.takeHostProgramChange(11)) << "repeats the restored program";
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "a later change of the same program";
    active.restoreState(11, {});
    EXPECT_TRUE(active.takeHostProgramChange(12)) << "a different program";
    EXPECT_TRUE(active.takeHostProgramChange(11));
    active.restoreState(-1, "Mine");
    EXPECT_TRUE(active.takeHostProgramChange(0)) << "a state naming no program";
    active.restore(11, {});
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "an undo step or A/B switch is not a restored state";
}

TEST(PresetNames, AreCutAndCleanedLikeTypedNames)
{
    // Newline and tab become single spaces; the DEL character and outer blanks leave nothing
    // behind.
    EXPECT_EQ(cleanPresetName("  Two\nLines\tand\x7f "), "Two Lines and");
    EXPECT_EQ(cleanPresetName(juce::String::repeatedString("x", 3000)).length(), maxPresetNameLength);
    EXPECT_EQ(cleanPresetName(juce::CharPointer_UTF8("Caf\xc3\xa9 \xe2\x80\x93 B")),
              juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 \xe2\x80\x93 B")));
    EXPECT_TRUE(cleanPresetName("\n\r").isEmpty());
}
} // namespace
