/*
 * Runs each table row's steps against a live editor and processor, then compares the display text
 * and the parameter values with what the row expects. A row's steps are a function taking the
 * editor and the processor, so it can mix preset menu results, arrow steps and parameter changes
 * in the order that matters to it. The tests after the table use the base fixture for what a row
 * can't express: the notification the host receives and the geometry of the rail's buttons.
 */
#include "PresetBrowserTest.h"

// A user's steps through the presets (the rail's arrows, edits, saving, reopening, renaming), and what the
// display and the parameters show after them. The undo history's and the comparison's steps are in
// tests/session/.
TEST_P(PresetWorkflowTest, DisplayAndValuesFollow)
{
    const auto& row = GetParam();
    row.steps(*editor, processor);
    // Steps may save or rename a user preset, so pending writes are waited for before the display
    // is brought up to date.
    vorn::test::presets::waitForUserPresetWrites(processor);
    // Running the timer's work by hand keeps the check independent of when the timer would next
    // fire.
    editor->timerCallback();

    EXPECT_EQ(displayText(), row.expectedText);
    // The raw values are in the parameter's own units, not 0 to 1, so a row writes 7.0 and not a
    // fraction. An id the tree doesn't know yields a null pointer here, so ids must be spelled
    // exactly.
    for (const auto& [id, value] : row.expectedValues)
        EXPECT_NEAR(processor.getParameterTree().getRawParameterValue(id)->load(), value, 1.0e-5f) << id;
}

// Program numbers count factory presets from 0, while menu results from 20000 up pick user
// presets: 20000 is Bright Vox and 20001 is Dark Keys. A trailing asterisk in the expected text is
// the mark of an edit. Row names become test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, PresetWorkflowTest,
    testing::Values(WorkflowCase{"NextFromTheLastFactoryPresetIsTheFirstUserPreset",
                                 [](Editor& e, auto& p)
                                 {
                                     // Programs 0 to 66 are the factory presets, so 66 must change
                                     // when that table grows or shrinks, or the step would stay
                                     // among them.
                                     p.setCurrentProgram(66);
                                     next(e, p);
                                 },
                                 "BRIGHT VOX",
                                 {{"high_boost", 7.0f}}},
                    WorkflowCase{"NextFromTheLastUserPresetWrapsToTheFirstFactoryPreset",
                                 [](Editor& e, auto& p)
                                 {
                                     // 20001 is the last user preset, so the step runs off the end
                                     // of the whole list and lands on program 0.
                                     e.handlePresetMenuResult(20001);
                                     next(e, p);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"high_atten", 0.0f}}},
                    WorkflowCase{"PreviousFromTheFirstFactoryPresetWrapsToTheLastUserPreset",
                                 previous,
                                 "DARK KEYS",
                                 {{"high_atten", 6.0f}}},
                    WorkflowCase{"PreviousFromTheFirstUserPresetIsTheLastFactoryPreset",
                                 [](Editor& e, auto& p)
                                 {
                                     // Crosses the border between user and factory presets
                                     // backwards, from 20000 to program 66.
                                     e.handlePresetMenuResult(20000);
                                     previous(e, p);
                                 },
                                 "SYNTH LEAD CUT",
                                 {{"high_boost", 4.2f}}},
                    WorkflowCase{"NextStepsThroughTheFactoryTable",
                                 [](Editor& e, auto& p)
                                 {
                                     // Two steps go from 20 through 21 to 22, which shows that the
                                     // second one starts where the first ended.
                                     p.setCurrentProgram(20);
                                     next(e, p);
                                     next(e, p);
                                 },
                                 "MASTERING LOW ANCHOR",
                                 {{"output", 0.7f}}},
                    WorkflowCase{"AnEditMarksTheDisplay",
                                 [](Editor&, auto& p)
                                 { vorn::test::presets::setRealValue(p, "high_boost", 3.0f); },
                                 "DEFAULT HARDWARE FLAT *",
                                 {{"high_boost", 3.0f}}},
                    WorkflowCase{"TheMarkGoesWhenTheValueIsBack",
                                 [](Editor& e, auto& p)
                                 {
                                     vorn::test::presets::setRealValue(p, "high_boost", 3.0f);
                                     // Lets the editor see the edited value first, so the row
                                     // tests that a mark is removed and not merely that none was
                                     // ever set.
                                     e.timerCallback();
                                     vorn::test::presets::setRealValue(p, "high_boost", 0.0f);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"high_boost", 0.0f}}},
                    WorkflowCase{"OversamplingAndPowerAreNoEditOfAFactoryPreset",
                                 [](Editor&, auto& p)
                                 {
                                     // The expected oversampling of 4 proves the change took
                                     // effect, so the missing mark can't come from an edit that
                                     // was lost.
                                     vorn::test::presets::setRealValue(p, "oversampling", 4.0f);
                                     vorn::test::presets::setRealValue(p, "power", 0.0f);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"oversampling", 4.0f}}},
                    WorkflowCase{"AnEditOfAUserPresetMarksIt",
                                 [](Editor& e, auto& p)
                                 {
                                     // Expecting 7.0 for high_boost as well shows that the edit to
                                     // output left the recalled preset's other values alone.
                                     e.handlePresetMenuResult(20000);
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                 },
                                 "BRIGHT VOX *",
                                 {{"high_boost", 7.0f}, {"output", -2.0f}}},
                    WorkflowCase{"RecallingAPresetClearsTheMark",
                                 [](Editor& e, auto& p)
                                 {
                                     // The edit comes before the recall, so the preset's 0.8 has
                                     // to replace the -2.0.
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                     e.handlePresetMenuResult(4);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}}},
                    WorkflowCase{"SavingClearsTheMark",
                                 [](Editor& e, auto& p)
                                 {
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                     // The edited -2.0 must survive the save: the current values
                                     // become the preset, and nothing is reset.
                                     e.handleSaveUserPresetWindowResult(1, "Quieter");
                                 },
                                 "QUIETER",
                                 {{"output", -2.0f}}},
                    WorkflowCase{"ReopenedChunkOfAUserPresetShowsItUnmarked",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(20001);
                                     reopenAfterChanges(e, p);
                                 },
                                 "DARK KEYS",
                                 {{"high_atten", 6.0f}, {"input", 0.0f}}},
                    WorkflowCase{"ReopenedChunkOfAnEditedFactoryPresetShowsItMarked",
                                 [](Editor& e, auto& p)
                                 {
                                     // Program 21 is edited in one parameter only. After
                                     // reopening, output must hold the edited 3.0 and
                                     // high_atten_slope the preset's own 1.0.
                                     p.setCurrentProgram(21);
                                     vorn::test::presets::setRealValue(p, "output", 3.0f);
                                     reopenAfterChanges(e, p);
                                 },
                                 "LOFI TUBE TONE *",
                                 {{"output", 3.0f}, {"high_atten_slope", 1.0f}}},
                    // Rename.
                    WorkflowCase{"RenamingTheActivePresetRenamesTheDisplay",
                                 [](Editor& e, auto&)
                                 {
                                     e.handlePresetMenuResult(20001);
                                     // Takes the old name, then the new one. The unchanged 6.0 for
                                     // high_atten shows that only the name moved.
                                     EditorTestAccess::presetBrowser(e).handleRenameWindowResult(
                                         1, "Dark Keys", "Night Keys");
                                 },
                                 "NIGHT KEYS",
                                 {{"high_atten", 6.0f}}}),
    [](const testing::TestParamInfo<WorkflowCase>& row) { return std::string(row.param.name); });

// The host's program list follows a step through the factory presets.
TEST_F(PresetBrowserTest, StepsTellTheHostTheProgramChanged)
{
    struct ProgramWatcher : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Other kinds of change arrive through the same callback, so only those flagged as a
            // program change are counted.
            programChanges += details.programChanged ? 1 : 0;
        }
        int programChanges = 0;
    } watcher;
    processor.addListener(&watcher);
    click(*editor, "preset-next-button");
    // The watcher is local and the processor outlives it, so it has to be detached before the test
    // returns.
    processor.removeListener(&watcher);

    EXPECT_EQ(processor.getCurrentProgram(), 1);
    // At least one, because repeated notifications for a single step are accepted.
    EXPECT_GE(watcher.programChanges, 1);
}

TEST_F(PresetBrowserTest, RailButtonsHaveTooltipsAndAreClickableAtTheSmallestSize)
{
    editor->setSize(960, 500);
    for (const auto& row : layout::railControls)
    {
        const auto* name = row.componentName;
        auto& button = railButton(*editor, name);
        EXPECT_TRUE(button.getTooltip().isNotEmpty()) << name;
        EXPECT_GE(button.getWidth(), 14) << name;
        EXPECT_GE(button.getHeight(), 12) << name;
        // A button's bounds are relative to its parent, so the display's screen bounds are shifted
        // by the editor's screen position to compare both in the editor's coordinates.
        EXPECT_FALSE(button.getBounds().intersects(presetDisplayOf(*editor).getScreenBounds().translated(
            -editor->getScreenX(), -editor->getScreenY())))
            << name;
        // Compares each button with all the others, skipping itself, since it would always overlap
        // its own bounds.
        for (const auto& other : layout::railControls)
            if (other.control != row.control)
            {
                EXPECT_FALSE(
                    button.getBounds().intersects(railButton(*editor, other.componentName).getBounds()))
                    << name << " and " << other.componentName;
            }
    }
}
