/*
 * Checks the two-slot comparison from the editor's side and from the processor's. The table feeds
 * scripted steps to an existing parameterised suite: each row gives its steps, the preset title
 * expected at the end, where a star marks edits, and the parameter values expected with it. The
 * single tests then read the state of the buttons, rebuild the editor around a living processor,
 * and restore state chunks, one with no comparison in it and one with damaged entries.
 */
#include "editor/PresetBrowserTest.h"

// The A/B comparison, as the editor's rail drives it: switching, copying, what stays global, what a chunk
// keeps of it (the steps of PresetWorkflowTest, tests/editor/PresetWorkflowTest.cpp).
INSTANTIATE_TEST_SUITE_P(PresetBrowser, PresetWorkflowTest,
                         testing::Values( // A/B.
                             WorkflowCase{"SwitchingToBTheFirstTimeKeepsTheSetting",
                                          [](Editor& e, auto& p)
                                          {
                                              // B has not been used yet, so the switch must carry
                                              // the setting over instead of showing a default one.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}},
                             WorkflowCase{"SwitchingBackToABringsBackItsSetting",
                                          [](Editor& e, auto& p)
                                          {
                                              // B starts as a copy of A and is then given another
                                              // preset and an output of -6. Going back must
                                              // restore A's own 0.8 and 0.7, so the edits in B may
                                              // not reach A.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                              e.handlePresetMenuResult(20001);
                                              typeOutput(e, "-6");
                                              compareA(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}, {"high_atten", 0.7f}}},
                             WorkflowCase{"SwitchingToBAgainBringsBackItsEdits",
                                          [](Editor& e, auto& p)
                                          {
                                              // The edit mark belongs to the slot too: after the
                                              // way to A and back, B still shows the star that
                                              // typing -6 earned it.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                              e.handlePresetMenuResult(20001);
                                              typeOutput(e, "-6");
                                              compareA(e, p);
                                              compareB(e, p);
                                          },
                                          "DARK KEYS *",
                                          {{"output", -6.0f}, {"high_atten", 6.0f}}},
                             WorkflowCase{"CopyAToB",
                                          [](Editor& e, auto& p)
                                          {
                                              // B is visited and given a preset of its own before
                                              // the copy. Otherwise the last switch could be a
                                              // first visit, which takes over A's setting anyway,
                                              // and the case would pass without the button doing
                                              // anything.
                                              compareB(e, p);
                                              e.handlePresetMenuResult(7);
                                              compareA(e, p);
                                              e.handlePresetMenuResult(4);
                                              click(e, "compare-copy-button");
                                              compareB(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}},
                             WorkflowCase{"CopyBToA",
                                          [](Editor& e, auto& p)
                                          {
                                              // The same button copies from the slot in use to the
                                              // other one, so pressed in B it overwrites A. The
                                              // star travels with the values.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                              typeOutput(e, "-6");
                                              click(e, "compare-copy-button");
                                              compareA(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH *",
                                          {{"output", -6.0f}}},
                             WorkflowCase{"PowerAndOversamplingStayGlobal",
                                          [](Editor& e, auto& p)
                                          {
                                              // Both parameters are changed while B is in use and
                                              // must read the same in A. The title without a star
                                              // shows that they do not count as edits of A's
                                              // preset either.
                                              compareB(e, p);
                                              vorn::test::presets::setRealValue(p, "oversampling", 4.0f);
                                              vorn::test::presets::setRealValue(p, "power", 0.0f);
                                              compareA(e, p);
                                          },
                                          "DEFAULT HARDWARE FLAT",
                                          {{"oversampling", 4.0f}, {"power", 0.0f}}},
                             WorkflowCase{"UndoTakesBackASwitch",
                                          [](Editor& e, auto& p)
                                          {
                                              // One undo takes back only the last step, the switch
                                              // to A. B is in use again with the preset chosen
                                              // there, not with the setting it started from.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                              e.handlePresetMenuResult(20001);
                                              compareA(e, p);
                                              undo(e, p);
                                          },
                                          "DARK KEYS",
                                          {{"high_atten", 6.0f}}},
                             WorkflowCase{"ReopenedChunkKeepsTheComparison",
                                          [](Editor& e, auto& p)
                                          {
                                              // The state is saved while B is in use, so A's
                                              // setting can come back only if the chunk carries
                                              // the slot that is not in use.
                                              e.handlePresetMenuResult(4);
                                              compareB(e, p);
                                              e.handlePresetMenuResult(20001);
                                              reopenAfterChanges(e, p);
                                              compareA(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}, {"input", -1.5f}}}),
                         [](const testing::TestParamInfo<WorkflowCase>& row)
                         { return std::string(row.param.name); });

// The rail shows what a click would do: what can be undone, the setting in use, the way a copy goes.
TEST_F(PresetBrowserTest, RailShowsTheHistoryAndTheComparison)
{
    // Called by hand, since the test does not wait for the timer to refresh the buttons.
    editor->timerCallback();
    EXPECT_FALSE(railButton(*editor, "undo-button").isEnabled());
    EXPECT_FALSE(railButton(*editor, "redo-button").isEnabled());
    EXPECT_TRUE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_EQ(railButton(*editor, "compare-copy-button").getTooltip(), "Copy A to B");

    vorn::test::presets::setRealValue(processor, "output", -2.0f); // the host's, not undoable
    editor->timerCallback();
    EXPECT_FALSE(railButton(*editor, "undo-button").isEnabled());

    // The switch itself is a step in the history, so undo becomes available although no parameter
    // was edited in the editor.
    click(*editor, "compare-b-button");
    EXPECT_TRUE(railButton(*editor, "undo-button").isEnabled());
    EXPECT_TRUE(railButton(*editor, "compare-b-button").getToggleState());
    EXPECT_FALSE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_EQ(railButton(*editor, "compare-copy-button").getTooltip(), "Copy B to A");

    // Taking back the switch selects A again and leaves a step to redo.
    click(*editor, "undo-button");
    EXPECT_TRUE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_TRUE(railButton(*editor, "redo-button").isEnabled());
}

// The comparison lives in the processor: it outlasts the editor, and a chunk without one starts afresh.
TEST_F(PresetBrowserTest, ComparisonOutlastsTheEditorAndOldChunksStartAfresh)
{
    // As long as the comparison has not been used, the chunk holds no trace of it, so this one can
    // serve as a chunk without a comparison.
    juce::MemoryBlock oldChunk;
    processor.getStateInformation(oldChunk);
    EXPECT_FALSE(oldChunk.toString().contains("COMPARISON"));

    editor->handlePresetMenuResult(4);
    click(*editor, "compare-b-button");
    editor.reset();
    // Done while no editor exists, so the processor must be able to copy between the slots by
    // itself.
    processor.copyComparisonSlot(Comparison::Slot::a, Comparison::Slot::b);
    editor = std::make_unique<Editor>(processor);
    editor->timerCallback();
    // The new editor has to take the slot in use from the processor; starting at A would be wrong
    // here.
    EXPECT_TRUE(railButton(*editor, "compare-b-button").getToggleState());

    processor.setStateInformation(oldChunk.getData(), (int) oldChunk.getSize());
    EXPECT_EQ(processor.getComparisonSlot(), Comparison::Slot::a);
    EXPECT_FALSE(processor.getEditHistory().canUndo()) << "steps from before the restore are gone";
    juce::MemoryBlock again;
    processor.getStateInformation(again);
    // Byte for byte the same as at the start: neither the preset chosen since nor the used
    // comparison leaves anything behind after the restore.
    EXPECT_EQ(again, oldChunk);
}

// A damaged kept setting gives what it can: finite values of the parameters a comparison holds.
TEST_F(PresetBrowserTest, ADamagedComparisonInAChunkKeepsOnlyWhatIsValid)
{
    // Starts from a valid chunk, so that only the parts added below are out of order.
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(xml, nullptr);
    // With B in use, the COMPARISON element describes the other slot, A.
    xml->setAttribute("comparisonSlot", "B");
    auto* kept = xml->createNewChildElement("COMPARISON");
    kept->setAttribute("presetProgram", "9999");
    // Only input can be used. The values for output and high_boost are not finite, no_such names
    // no parameter, and power is real but global, so a comparison does not hold it.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"output", "nan"}, {"input", "5"}, {"no_such", "1"}, {"power", "0"}, {"high_boost", "inf"}})
    {
        auto* param = kept->createNewChildElement("PARAM");
        param->setAttribute("id", id);
        param->setAttribute("value", value);
    }
    juce::MemoryBlock damaged;
    // setStateInformation takes the binary form, so the edited XML is wrapped again the way the
    // processor's own chunks are.
    juce::AudioProcessor::copyXmlToBinary(*xml, damaged);
    processor.setStateInformation(damaged.getData(), (int) damaged.getSize());

    EXPECT_EQ(processor.getComparisonSlot(), Comparison::Slot::b);
    // The kept setting reaches the parameters only when its slot is selected, so the damage would
    // show from here on.
    processor.selectComparisonSlot(Comparison::Slot::a);
    // Input takes the 5 from the chunk. The others keep the values they had, so power stays at 1
    // although the chunk says 0.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>>{
             {"input", 5.0f}, {"output", 0.0f}, {"power", 1.0f}, {"high_boost", 0.0f}})
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(id)->load(), value) << id;
    // The program number 9999 in the chunk names no program, and the result is 0.
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}
