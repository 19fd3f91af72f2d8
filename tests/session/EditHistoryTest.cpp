/*
 * Runs rows of edits against an editor and checks what the undo history leaves behind. A row gives
 * a name, the steps to perform, the preset title that must then show and a few parameter values. A
 * title ending in " *" means the values have moved away from the preset. The order of steps within
 * a row matters, since undo works back from the newest one.
 */
#include "editor/PresetBrowserTest.h"

// The undo history, as the editor's rail and keys drive it: what one step is, and what undo and redo bring
// back (the steps of PresetWorkflowTest, tests/editor/PresetWorkflowTest.cpp).
INSTANTIATE_TEST_SUITE_P(PresetBrowser, PresetWorkflowTest,
                         testing::Values( // Undo and redo.
                             WorkflowCase{"UndoAfterADragTakesTheWholeDragBack",
                                          [](Editor& e, auto& p)
                                          {
                                              // The recall gives the drag a known start, Output at
                                              // 0.8, which is also what must come back.
                                              e.handlePresetMenuResult(4);
                                              dragOutput(e, p);
                                              // A single undo has to reach 0.8. Were the drag
                                              // stored movement by movement, it would stop part
                                              // way and the title would keep its star.
                                              undo(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}},
                             WorkflowCase{"AWheelTurnIsOneStep",
                                          [](Editor& e, auto& p)
                                          {
                                              e.handlePresetMenuResult(4);
                                              // A wheel turn has no button press and release to
                                              // mark its start and end, yet the one undo below
                                              // must take all of it back.
                                              vorn::test::turnWheel(
                                                  EditorTestAccess::slider(e, layout::Child::outputKnob), 6);
                                              undo(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}},
                             WorkflowCase{"RedoAfterUndoDoesItAgain",
                                          [](Editor& e, auto& p)
                                          {
                                              e.handlePresetMenuResult(4);
                                              typeOutput(e, "-6");
                                              undo(e, p);
                                              // Redo restores -6 and, because that differs from
                                              // the preset's 0.8, the star as well.
                                              redo(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH *",
                                          {{"output", -6.0f}}},
                             WorkflowCase{"UndoTakesBackAPresetRecallWithItsName",
                                          [](Editor& e, auto& p)
                                          {
                                              e.handlePresetMenuResult(4);
                                              e.handlePresetMenuResult(20001);
                                              // The title and the values must come back together
                                              // in this one undo, which is why two parameters are
                                              // checked.
                                              undo(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}, {"high_atten", 0.7f}}},
                             WorkflowCase{"UndoTakesBackAStep",
                                          [](Editor& e, auto& p)
                                          {
                                              e.handlePresetMenuResult(4);
                                              next(e, p);
                                              undo(e, p);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}},
                             WorkflowCase{"HostAutomationIsNotUndone",
                                          [](Editor& e, auto& p)
                                          {
                                              typeOutput(e, "-6");
                                              // This change comes from the host and adds nothing
                                              // to the history: the only step there is the typed
                                              // Output.
                                              vorn::test::presets::setRealValue(p, "input", 4.0f);
                                              undo(e, p);
                                              // No step is left by now. This undo must do nothing,
                                              // and Input at 4 keeps the star on the flat preset.
                                              undo(e, p);
                                          },
                                          "DEFAULT HARDWARE FLAT *",
                                          {{"output", 0.0f}, {"input", 4.0f}}},
                             WorkflowCase{"CtrlZUndoesAndCtrlShiftZRedoes",
                                          [](Editor& e, auto&)
                                          {
                                              typeValue(e, layout::Child::inputKnob, "4");
                                              typeOutput(e, "-6");
                                              // The history holds Input 0 to 4, then Output 0 to
                                              // -6, so the two undos take back Output first and
                                              // Input second.
                                              press(e, 'z', ctrl);
                                              press(e, 'z', ctrl);
                                              // Redo starts with the step undone last, so Input
                                              // returns to 4 while Output stays at 0.
                                              press(e, 'z', ctrlShift);
                                          },
                                          "DEFAULT HARDWARE FLAT *",
                                          {{"input", 4.0f}, {"output", 0.0f}}},
                             WorkflowCase{"CtrlYRedoes",
                                          [](Editor& e, auto&)
                                          {
                                              e.handlePresetMenuResult(4);
                                              press(e, 'z', ctrl);
                                              // The recall comes back whole: no star, since
                                              // nothing differs from the preset.
                                              press(e, 'y', ctrl);
                                          },
                                          "MASTERING SUBTLE POLISH",
                                          {{"output", 0.8f}}}),
                         [](const testing::TestParamInfo<WorkflowCase>& row)
                         { return std::string(row.param.name); });
