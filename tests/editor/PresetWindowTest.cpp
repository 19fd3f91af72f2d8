/*
 * Drives the browser's windows by key presses, button clicks or modal results, and compares the
 * preset list in memory, the list in the file and the display text. The usual path is to open a
 * window, answer it, pump the messages so that the answer is handled, and wait for the background
 * write before reading the file. Reading is done by building a temporary processor, which loads
 * the list afresh. Two tables of cases run along this path, one varying whether the editor is
 * still there, the other the answer given.
 */
#include "PresetBrowserTest.h"

// The preset browser's windows: saving, deleting, replacing and renaming, each asking first where a preset
// could be lost, and what happens to a choice that arrives after the editor closed.
namespace
{
//==============================================================================
// The real save window and menus, driven by key presses.
TEST_F(PresetBrowserTest, SaveWindowStoresTheTypedNameOnReturn)
{
    // The 2.5 is set before saving so that the last check can tell that the preset captured the
    // current settings and not the defaults.
    vorn::test::presets::setRealValue(processor, "bandwidth", 2.5f);
    editor->showSaveUserPresetWindow();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Save User Preset");
    ASSERT_NE(window->getTextEditor("presetName"), nullptr);
    EXPECT_TRUE(window->getTextEditorContents("presetName").isEmpty());
    EXPECT_EQ(window->getNumButtons(), 2);

    typeText(*window, "Wide Mix");
    pressKey(*window, returnKey);
    // Return only ends the window's modal state; the save runs from a callback delivered with the
    // messages, and the write follows in the background.
    pumpMessages();
    vorn::test::presets::waitForUserPresetWrites(processor);

    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(displayText(), "WIDE MIX");
    ASSERT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}),
              (std::vector<juce::String>{"Bright Vox", "Dark Keys", "Wide Mix"}));
    // A new preset is appended, so it is the last one in the store.
    EXPECT_FLOAT_EQ(processor.getUserPresetStore().getPresets().back().values.at("bandwidth"), 2.5f);
}

TEST_F(PresetBrowserTest, SaveWindowEscapeCancels)
{
    editor->showSaveUserPresetWindow();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    typeText(*window, "Never Stored");
    pressKey(*window, escapeKey);
    pumpMessages();

    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(displayText(), "DEFAULT HARDWARE FLAT");
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), seededNames);
}

// Where the window system hands the window its focus only later, the window's default focus is taken:
// the name field, not the Save button.
TEST_F(PresetBrowserTest, SaveWindowFocusLandsOnTheNameFieldWhenTheWindowGetsItLate)
{
    editor->showSaveUserPresetWindow();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    auto* nameField = window->getTextEditor("presetName");
    ASSERT_NE(nameField, nullptr);
    // The focus traverser is asked directly, so the result does not depend on whether the system
    // gives the test's window the focus.
    EXPECT_EQ(window->createFocusTraverser()->getDefaultComponent(window), nameField);
    closeTransientWindows();
}

// A choice made in a menu or the save window, with the editor closed before the choice arrives.
struct ClosedEditorCase
{
    const char* name;
    std::function<void(Editor&)> open;
    std::function<void(juce::Component& window)> choose;
    bool closeEditorFirst;
    int expectedProgram;
    std::vector<juce::String> expectedUserPresets;
};

void PrintTo(const ClosedEditorCase& row, std::ostream* out)
{
    *out << row.name;
}

class EditorClosedTest : public PresetBrowserTest, public testing::WithParamInterface<ClosedEditorCase>
{
};

TEST_P(EditorClosedTest, ChoiceTakesEffectOnlyWhileTheEditorExists)
{
    const auto& row = GetParam();
    row.open(*editor);
    pumpMessages();
    auto* window = openMenuWindow() != nullptr ? openMenuWindow() : openAlertWindow();
    ASSERT_NE(window, nullptr);

    // A SafePointer turns null when its component is deleted. The plain pointer would dangle after
    // the editor is reset, so everything below goes through this one.
    juce::Component::SafePointer<juce::Component> safeWindow(window);
    if (row.closeEditorFirst)
    {
        // Drawn with the editor's look, it cannot outlive the editor; nor can its buttons do nothing.
        editor.reset();
        pumpMessages();
        EXPECT_EQ(safeWindow, nullptr) << "the window closes with the editor";
    }
    // In the rows that close the editor this is expected to be skipped. Were the window still
    // alive, the choice would be made, and the checks below would show whether it changed
    // anything.
    if (safeWindow != nullptr)
        row.choose(*safeWindow);
    pumpMessages();
    // The processor outlives the editor, so its list and its writes can still be checked.
    vorn::test::presets::waitForUserPresetWrites(processor);

    EXPECT_EQ(safeWindow, nullptr) << "the window closes";
    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), row.expectedUserPresets);
}

// Save, Delete, Rename, the "User Presets" submenu and the default program come first, so the sixth step
// down is the "Mix Bus & Mastering" submenu, whose first item by name is "Mastering Air Lift" (program 5).
void chooseFirstMasteringPreset(juce::Component& menu)
{
    // Separators take no step, so six presses reach the sixth item that can be chosen.
    for (int i = 0; i < 6; ++i) // save, delete, rename, user presets, the default, then the first category
        menu.keyPressed(downKey);
    menu.keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    // The open submenu is a desktop window of its own, also named menu. Return must go to it and
    // not to its parent, so the loop passes over the parent and sends the key to the other visible
    // one.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != &menu && c->getName() == "menu" && c->isVisible())
            c->keyPressed(returnKey);
}

void chooseFirstItem(juce::Component& menu)
{
    // The first press of Down skips the title line of the delete menu, so Return takes item 30000,
    // Bright Vox; that is why Dark Keys alone is left in afterDelete.
    menu.keyPressed(downKey);
    menu.keyPressed(returnKey);
}

// Deleting asks first; the confirmation opens only while the editor exists.
void chooseFirstItemAndConfirm(juce::Component& menu)
{
    chooseFirstItem(menu);
    // The choice arrives with the messages, and handling it is what opens the confirmation.
    pumpMessages();
    if (auto* confirmation = openAlertWindow())
        confirmation->exitModalState(1);
}

void typeNameAndReturn(juce::Component& window)
{
    typeText(window, "Late Save");
    pressKey(window, returnKey);
}

const std::vector<juce::String> afterSave{"Bright Vox", "Dark Keys", "Late Save"};
const std::vector<juce::String> afterDelete{"Dark Keys"};

// The rows come in pairs, the same window with the editor open and closed. With it open, the
// choice changes something: program 5, one preset less, or one more. With it closed, the program
// stays at 0 and the list as seeded.
INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, EditorClosedTest,
    testing::Values(ClosedEditorCase{"PresetMenuEditorOpen", [](Editor& e) { e.showPresetMenu(); },
                                     chooseFirstMasteringPreset, false, 5, seededNames},
                    ClosedEditorCase{"PresetMenuEditorClosed", [](Editor& e) { e.showPresetMenu(); },
                                     chooseFirstMasteringPreset, true, 0, seededNames},
                    ClosedEditorCase{"DeleteMenuEditorOpen", [](Editor& e) { e.showDeleteUserPresetMenu(); },
                                     chooseFirstItemAndConfirm, false, 0, afterDelete},
                    ClosedEditorCase{"DeleteMenuEditorClosed",
                                     [](Editor& e) { e.showDeleteUserPresetMenu(); }, chooseFirstItem, true,
                                     0, seededNames},
                    ClosedEditorCase{"SaveWindowEditorOpen", [](Editor& e) { e.showSaveUserPresetWindow(); },
                                     typeNameAndReturn, false, 0, afterSave},
                    ClosedEditorCase{"SaveWindowEditorClosed",
                                     [](Editor& e) { e.showSaveUserPresetWindow(); }, typeNameAndReturn, true,
                                     0, seededNames}),
    [](const testing::TestParamInfo<ClosedEditorCase>& row) { return std::string(row.param.name); });

//==============================================================================
// No silent loss: deleting and replacing ask first, and a write that fails says so.
struct BrowserWindowCase
{
    const char* name;
    std::function<void(Editor&)> open;
    const char* expectedTitle;
    int choice; // the window's result: 1 confirms, 0 cancels
    std::vector<juce::String> expectedUserPresets;
    const char* expectedText;
};

void PrintTo(const BrowserWindowCase& row, std::ostream* out)
{
    *out << row.name;
}

class BrowserWindowTest : public PresetBrowserTest, public testing::WithParamInterface<BrowserWindowCase>
{
};

TEST_P(BrowserWindowTest, AsksBeforeItLosesAPreset)
{
    const auto& row = GetParam();
    // This moves the settings away from program 0, so the default name gets a star. It also gives
    // the star's absence a meaning: after ReplaceConfirmed the preset holds these very settings,
    // and the display shows DARK KEYS alone.
    vorn::test::presets::setRealValue(processor, "output", -3.0f);
    row.open(*editor);
    pumpMessages();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), row.expectedTitle);
    EXPECT_EQ(userPresetNames(processor), seededNames) << "nothing happens before the answer";

    window->exitModalState(row.choice);
    pumpMessages();
    vorn::test::presets::waitForUserPresetWrites(processor);
    // The tick is run by hand, so the display is up to date before its text is read.
    editor->timerCallback();

    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), row.expectedUserPresets);
    EXPECT_EQ(displayText(), row.expectedText);
}

// 30000 stands for index 0, Bright Vox. Names are matched without regard to case: dark keys
// replaces Dark Keys in its place, with the new spelling. Renaming Bright Vox to dark keys leaves
// one preset of the two, and the display stays on the default program, since renaming a preset
// that is not active does not recall it.
INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, BrowserWindowTest,
    testing::Values(BrowserWindowCase{"DeleteConfirmed",
                                      [](Editor& e) { e.handleDeleteUserPresetMenuResult(30000); },
                                      "Delete User Preset",
                                      1,
                                      {"Dark Keys"},
                                      "DEFAULT HARDWARE FLAT *"},
                    BrowserWindowCase{"DeleteCancelled",
                                      [](Editor& e) { e.handleDeleteUserPresetMenuResult(30000); },
                                      "Delete User Preset", 0, seededNames, "DEFAULT HARDWARE FLAT *"},
                    BrowserWindowCase{"ReplaceConfirmed",
                                      [](Editor& e) { e.handleSaveUserPresetWindowResult(1, "dark keys"); },
                                      "Replace User Preset",
                                      1,
                                      {"Bright Vox", "dark keys"},
                                      "DARK KEYS"},
                    BrowserWindowCase{"ReplaceCancelled",
                                      [](Editor& e) { e.handleSaveUserPresetWindowResult(1, "Dark Keys"); },
                                      "Replace User Preset", 0, seededNames, "DEFAULT HARDWARE FLAT *"},
                    BrowserWindowCase{"RenameOverAnotherConfirmed",
                                      [](Editor& e) {
                                          EditorTestAccess::presetBrowser(e).handleRenameWindowResult(
                                              1, "Bright Vox", "dark keys");
                                      },
                                      "Replace User Preset",
                                      1,
                                      {"dark keys"},
                                      "DEFAULT HARDWARE FLAT *"},
                    BrowserWindowCase{"RenameOverAnotherCancelled",
                                      [](Editor& e) {
                                          EditorTestAccess::presetBrowser(e).handleRenameWindowResult(
                                              1, "Bright Vox", "Dark Keys");
                                      },
                                      "Replace User Preset", 0, seededNames, "DEFAULT HARDWARE FLAT *"}),
    [](const testing::TestParamInfo<BrowserWindowCase>& row) { return std::string(row.param.name); });

// Deleting cannot be undone, so Return (and the focus the window opens with) cancel; only the button deletes.
TEST_F(PresetBrowserTest, ReturnInTheDeleteConfirmationCancels)
{
    editor->handleDeleteUserPresetMenuResult(30000);
    pumpMessages();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    pressKey(*window, returnKey);
    pumpMessages();
    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(userPresetNames(processor), seededNames);

    // The first window is gone, so the same choice is made again to get a new one, and the pointer
    // is fetched anew.
    editor->handleDeleteUserPresetMenuResult(30000);
    pumpMessages();
    window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    // The button is found by its label. If the label changes, no click is made, the list keeps
    // both names and the last check fails.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child);
            button != nullptr && button->getButtonText() == "Delete")
            button->triggerClick();
    pumpMessages();
    vorn::test::presets::waitForUserPresetWrites(processor);
    EXPECT_EQ(userPresetNames(processor), (std::vector<juce::String>{"Dark Keys"}));
}

TEST_F(PresetBrowserTest, WindowTextsNameThePreset)
{
    EXPECT_EQ(deleteConfirmationText("Dark Keys"),
              "Delete the user preset\n\"Dark Keys\"?\nThis cannot be undone.");
    EXPECT_EQ(replaceConfirmationText("Dark Keys"),
              "A user preset named \"Dark Keys\" exists. Replace it with the current settings?");
}

// A folder where the file should be: the save and the delete fail, say so naming the file, and the list
// keeps what the user sees.
TEST_F(PresetBrowserTest, AWriteThatFailsShowsAnAlertNamingTheFileAndWhy)
{
    ASSERT_TRUE(folder.file().deleteFile());
    ASSERT_TRUE(folder.file().createDirectory());
    // Asked before a write is tried, so the reason is worked out from the path itself.
    EXPECT_EQ(UserPresetStore::writeProblemOf(folder.file()), "a folder of that name is in the way");
    EXPECT_TRUE(
        UserPresetStore::writeFailureText(folder.file(), "why").contains(folder.file().getFullPathName()));

    auto& browser = EditorTestAccess::presetBrowser(*editor);
    browser.handleSaveUserPresetWindowResult(1, "Unsaved Mix");
    // The order matters: the write has to fail before the messages are pumped, or the alert may
    // not be up when it is looked for.
    vorn::test::presets::waitForUserPresetWrites(processor);
    pumpMessages();
    auto* alert = openAlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "User Preset Not Saved");
    // Closing this alert makes sure that the one found after the deletion is new.
    alert->exitModalState(0);
    pumpMessages();
    EXPECT_EQ(userPresetNames(processor).back(), "Unsaved Mix");

    // A deletion also writes the file, so it fails for the same reason and under the same title.
    browser.handleDeleteConfirmationResult(1, "Bright Vox");
    vorn::test::presets::waitForUserPresetWrites(processor);
    pumpMessages();
    ASSERT_NE(openAlertWindow(), nullptr);
    EXPECT_EQ(openAlertWindow()->getName(), "User Preset Not Saved");
}

// The whole path of a rename: the menu, the window holding the old name, the typed one.
TEST_F(PresetBrowserTest, RenameWindowRenamesThePresetInTheFile)
{
    EXPECT_EQ(describe(createRenameUserPresetMenu(processor.getUserPresetStore().getPresets())),
              (std::vector<std::string>{"0 Rename which preset?", "40000 Bright Vox", "40001 Dark Keys"}));
    EXPECT_EQ(interpretPresetMenuResult(preset_menu_ids::renameUserPreset, 2).action,
              PresetMenuChoice::Action::openRenameMenu);
    // A rename ID lies above 30000, so subtracting that start alone would give index 10001; the
    // answer -1 means that nothing is to be deleted.
    EXPECT_EQ(userPresetIndexToDelete(40001), -1);

    // 40001 is index 1, Dark Keys, whose name the window must offer for editing.
    EditorTestAccess::presetBrowser(*editor).handleRenameUserPresetMenuResult(40001);
    pumpMessages();
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Rename User Preset");
    EXPECT_EQ(window->getTextEditorContents("presetName"), "Dark Keys");
    // The spaces around the name are there to be trimmed; the list below expects Night Keys
    // without them.
    window->getTextEditor("presetName")->setText("  Night Keys ");
    window->exitModalState(1);
    pumpMessages();
    vorn::test::presets::waitForUserPresetWrites(processor);

    EXPECT_EQ(userPresetNames(processor), (std::vector<juce::String>{"Bright Vox", "Night Keys"}));
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), userPresetNames(processor));
    EXPECT_EQ(openAlertWindow(), nullptr);
}

TEST_F(PresetBrowserTest, AGoodSaveShowsNoAlert)
{
    EditorTestAccess::presetBrowser(*editor).handleSaveUserPresetWindowResult(1, "Fine");
    // Waiting and then pumping gives a failure alert its chance to appear; without both steps,
    // finding none would prove nothing.
    vorn::test::presets::waitForUserPresetWrites(processor);
    pumpMessages();
    EXPECT_EQ(openAlertWindow(), nullptr) << "no alert after a good save";
}
} // namespace
