/*
 * Builds the preset menus and compares their text with expected lines, then feeds item IDs
 * straight to the editor's result handlers and reads back the active preset, the display text and
 * open windows. An ID carries the choice: 1 to 67 select factory program ID minus 1, 20000 upward
 * a user preset by its index in the store, 30000 upward the same index in the delete menu. Tests
 * that change the file from outside open the menu by a click, which makes the processor read it
 * again. A second processor shows what was written.
 */
#include "PresetBrowserTest.h"

// The preset menu: what it lists and ticks, what each of its results does, what the display shows, and
// the list it reads when the file changes under it.
namespace
{
TEST_F(PresetBrowserTest, MenuWithoutUserPresetsOffersSaveAndTheFactoryPresets)
{
    // An empty list drops the Delete and Rename items and the User Presets submenu, so Save is
    // followed by one separator and then the factory lines, with program 0 ticked.
    const auto menu = describe(createPresetMenu({}, 0));
    EXPECT_EQ(menu, concat({"10001 Save Current Settings...", "---"}, factoryLines(0)));
    EXPECT_EQ(menu[2], "1 Default Hardware Flat *"); // first, where a user looks for the way back
    EXPECT_EQ(menu.back(), "  22 LoFi Tube Tone");
}

// Each group reads in name order, so the mastering and the mix-bus programs stand together.
TEST_F(PresetBrowserTest, EachFactoryGroupIsInNameOrder)
{
    const auto menu = createPresetMenu({}, 0);
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (const auto* sub = it.getItem().subMenu.get())
        {
            juce::StringArray names;
            for (juce::PopupMenu::MenuItemIterator item(*sub); item.next();)
                names.add(item.getItem().text);
            auto sorted = names;
            sorted.sortNatural();
            EXPECT_EQ(names, sorted) << it.getItem().text;
        }
}

// Each category holds at least one program, and every program keeps its item ID, so hosts' and users'
// habits (and the tests above) see the same numbers as in the flat list.
TEST_F(PresetBrowserTest, FactorySubmenusHoldEveryProgramOnceAndNoneIsEmpty)
{
    std::vector<int> ids;
    std::vector<int> perCategory(presetCategoryNames.size(), 0);
    // Program 66 is the last one, item ID 67, and sits in Keys & Synths, so that submenu must be
    // the ticked one. The empty user list keeps the User Presets submenu out of the loop.
    const auto menu = createPresetMenu({}, 66);
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (const auto* sub = it.getItem().subMenu.get())
        {
            const auto index =
                std::find(presetCategoryNames.begin(), presetCategoryNames.end(), it.getItem().text) -
                presetCategoryNames.begin();
            EXPECT_EQ(it.getItem().isTicked, it.getItem().text == "Keys & Synths") << it.getItem().text;
            for (juce::PopupMenu::MenuItemIterator item(*sub); item.next();)
            {
                ids.push_back(item.getItem().itemID);
                ++perCategory[(size_t) index];
            }
        }
    ids.push_back(1); // the default program, outside the groups
    // Sorted, the IDs must read 1, 2, 3 and so on up to numFactoryPresets. A program listed twice
    // or left out breaks the comparison, even when the two errors cancel in the total count.
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected(numFactoryPresets);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);
    for (size_t c = 0; c < perCategory.size(); ++c)
        EXPECT_GT(perCategory[c], 0) << presetCategoryNames[c];
    // No submenu is taller than the screen the flat list overflowed.
    EXPECT_LE(*std::max_element(perCategory.begin(), perCategory.end()) * presetMenuItemHeight, 1200 - 100);
}

// What is ticked is what plays: the active user preset (and its submenu), else the factory program.
TEST_F(PresetBrowserTest, MenuTicksTheActivePresetOnly)
{
    // Item ID 6 is program 5, and 20001 is index 1 in the store. The user preset chosen second
    // leaves the program at 5, so the menu is given both and has to pick one to tick.
    editor->handlePresetMenuResult(6);     // factory "Mastering Air Lift"
    editor->handlePresetMenuResult(20001); // then the user preset "Dark Keys"
    ASSERT_EQ(processor.getActivePreset().getUserPresetName(), "Dark Keys");

    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(),
                                                processor.getActivePreset().getProgram(),
                                                processor.getActivePreset().getUserPresetName()));
    // factoryLines(-1) matches no program and gives the factory part without a tick, while the
    // stars on User Presets and on Dark Keys follow from the active name.
    EXPECT_EQ(menu, concat({"10001 Save Current Settings...", "10002 Delete User Preset...",
                            "10003 Rename User Preset...", "---", "User Presets > *", "  20000 Bright Vox",
                            "  20001 Dark Keys *", "---"},
                           factoryLines(-1)));

    const auto factory = describe(createPresetMenu(processor.getUserPresetStore().getPresets(), 5, {}));
    EXPECT_EQ(factory, concat({"10001 Save Current Settings...", "10002 Delete User Preset...",
                               "10003 Rename User Preset...", "---", "User Presets >", "  20000 Bright Vox",
                               "  20001 Dark Keys", "---"},
                              factoryLines(5)));
    EXPECT_NE(std::find(factory.begin(), factory.end(), "  6 Mastering Air Lift *"), factory.end());
    EXPECT_NE(std::find(factory.begin(), factory.end(), "Mix Bus & Mastering > *"), factory.end());

    // A user preset named by another instance but gone from the list leaves the factory program ticked.
    EXPECT_EQ(describe(createPresetMenu(processor.getUserPresetStore().getPresets(), 5, "Deleted Elsewhere")),
              factory);
}

TEST_F(PresetBrowserTest, UserPresetsAreListedByName)
{
    // Storing a preset also makes it the active one. It is appended as index 2 and so gets ID
    // 20002, yet by name it is listed first: the ID follows the place in the store, not the line
    // in the menu.
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Acoustic Guitar"));
    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(), 0,
                                                processor.getActivePreset().getUserPresetName()));
    // Counted from 0, entries 5 to 7 are the submenu's items; before them come Save, Delete,
    // Rename, a separator and the User Presets title.
    EXPECT_EQ(
        std::vector<std::string>(menu.begin() + 5, menu.begin() + 8),
        (std::vector<std::string>{"  20002 Acoustic Guitar *", "  20000 Bright Vox", "  20001 Dark Keys"}))
        << "the newest, active preset ticked";
}

TEST_F(PresetBrowserTest, DeleteMenuListsTheUserPresetsInOrder)
{
    // ID 0 marks the title line, which is no choice. The presets count from 30000 here, so the
    // same preset has a different ID in each menu.
    EXPECT_EQ(describe(createDeleteUserPresetMenu(processor.getUserPresetStore().getPresets())),
              (std::vector<std::string>{"0 Delete which preset?", "30000 Bright Vox", "30001 Dark Keys"}));
    EXPECT_TRUE(describe(createDeleteUserPresetMenu({})).empty());
}

TEST_F(PresetBrowserTest, MenusOpenAtThePresetDisplayInOneColumn)
{
    auto& display = presetDisplayOf(*editor);
    const auto options = presetMenuOptions(display);
    EXPECT_EQ(options.getTargetComponent(), &display);
    EXPECT_EQ(options.getMinimumWidth(), 210);
    // With one column as the maximum, a list that does not fit scrolls instead of spreading
    // sideways.
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getStandardItemHeight(), 23);
}

TEST_F(PresetBrowserTest, PresetDisplayHasItsColours)
{
    auto& display = presetDisplayOf(*editor);
    EXPECT_EQ(display.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF080908));
    EXPECT_EQ(display.findColour(juce::TextButton::buttonOnColourId), juce::Colour(0xFF4E442C));
    EXPECT_EQ(display.findColour(juce::TextButton::textColourOffId), juce::Colour(0xFFE0C67E));
    EXPECT_EQ(display.findColour(juce::TextButton::textColourOnId), juce::Colour(0xFFE0C67E));
}

//==============================================================================
// Every range of results of the preset menu, fed to an editor whose processor is on factory program 10
// with two user presets.
enum class Opens
{
    nothing,
    saveWindow,
    deleteMenu
};

struct PresetMenuResultCase
{
    const char* name;
    int result;
    // Stays at 10 where the result is not a factory item, even when a user preset is recalled.
    int expectedProgram;
    const char* expectedActiveUserPreset;
    Opens expectedWindow;
};

void PrintTo(const PresetMenuResultCase& row, std::ostream* out)
{
    *out << row.name;
}

class PresetMenuResultTest : public PresetBrowserTest,
                             public testing::WithParamInterface<PresetMenuResultCase>
{
};

TEST_P(PresetMenuResultTest, ActsOnlyOnItsOwnRange)
{
    const auto& row = GetParam();
    // Starting from 10 and not from 0 makes a wrong recall visible, since item 1 leads to program
    // 0.
    processor.setCurrentProgram(10);
    const auto valuesBefore = vorn::test::presets::currentValues(processor);

    editor->handlePresetMenuResult(row.result);

    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), row.expectedActiveUserPreset);
    // Looked up without pumping messages first, so a window has to be open by the time the handler
    // returns.
    const auto* alert = openAlertWindow();
    const auto* menu = openMenuWindow();
    EXPECT_EQ(alert != nullptr, row.expectedWindow == Opens::saveWindow);
    EXPECT_EQ(menu != nullptr, row.expectedWindow == Opens::deleteMenu);
    if (alert != nullptr)
    {
        EXPECT_EQ(alert->getName(), "Save User Preset");
    }
    // A row that ends on program 10 without a user preset had nothing to recall. The program and
    // the name alone would not reveal values that changed all the same, so these are compared with
    // the snapshot.
    if (row.expectedProgram == 10 && juce::String(row.expectedActiveUserPreset).isEmpty())
    {
        EXPECT_EQ(vorn::test::presets::currentValues(processor), valuesBefore) << "nothing may be recalled";
    }
    EXPECT_EQ(processor.getUserPresetStore().getPresets().size(), 2u);
}

// The rows probe the edges of the ranges. With 67 factory programs, 67 is the last item and gives
// program 66, and 68 does nothing; with two user presets, 20001 is the last and 20002 does
// nothing. 30000 means something in the delete menu, so here it must be ignored.
INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, PresetMenuResultTest,
    testing::Values(PresetMenuResultCase{"Dismissed", 0, 10, "", Opens::nothing},
                    PresetMenuResultCase{"Negative", -1, 10, "", Opens::nothing},
                    PresetMenuResultCase{"FirstFactoryPreset", 1, 0, "", Opens::nothing},
                    PresetMenuResultCase{"FactoryPreset3", 4, 3, "", Opens::nothing},
                    PresetMenuResultCase{"LastFactoryPreset", 67, 66, "", Opens::nothing},
                    PresetMenuResultCase{"PastTheFactoryPresets", 68, 10, "", Opens::nothing},
                    PresetMenuResultCase{"SaveCurrentSettings", 10001, 10, "", Opens::saveWindow},
                    PresetMenuResultCase{"DeleteUserPreset", 10002, 10, "", Opens::deleteMenu},
                    PresetMenuResultCase{"BelowTheUserPresets", 19999, 10, "", Opens::nothing},
                    PresetMenuResultCase{"FirstUserPreset", 20000, 10, "Bright Vox", Opens::nothing},
                    PresetMenuResultCase{"LastUserPreset", 20001, 10, "Dark Keys", Opens::nothing},
                    PresetMenuResultCase{"PastTheUserPresets", 20002, 10, "", Opens::nothing},
                    PresetMenuResultCase{"DeleteMenuItem", 30000, 10, "", Opens::nothing}),
    [](const testing::TestParamInfo<PresetMenuResultCase>& row) { return std::string(row.param.name); });

//==============================================================================
// What the display shows after what the user or the host did.
struct DisplayCase
{
    const char* name;
    std::function<void(Editor&, VornSchematicPluginAudioProcessor&)> steps;
    const char* expectedText;
    int expectedProgram;
    std::vector<juce::String> expectedUserPresets;
};

void PrintTo(const DisplayCase& row, std::ostream* out)
{
    *out << row.name;
}

class PresetDisplayTest : public PresetBrowserTest, public testing::WithParamInterface<DisplayCase>
{
};

TEST_P(PresetDisplayTest, ShowsTheCurrentPresetInUpperCase)
{
    const auto& row = GetParam();
    row.steps(*editor, processor);
    // Saves are written in the background, so the reader below could load an older list if it were
    // built before this wait ends.
    vorn::test::presets::waitForUserPresetWrites(processor);

    EXPECT_EQ(displayText(), row.expectedText);
    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);

    VornSchematicPluginAudioProcessor reader; // what the file holds now
    EXPECT_EQ(userPresetNames(reader), row.expectedUserPresets);
}

INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, PresetDisplayTest,
    testing::Values(
        DisplayCase{"FreshEditor", [](Editor&, auto&) {}, "DEFAULT HARDWARE FLAT", 0, seededNames},
        DisplayCase{"UserPresetKeepsTheFactoryProgram",
                    [](Editor& e, auto&)
                    {
                        // Item 6 sets program 5; the user preset then takes over the display but
                        // leaves the program at 5.
                        e.handlePresetMenuResult(6);
                        e.handlePresetMenuResult(20000);
                    },
                    "BRIGHT VOX", 5, seededNames},
        DisplayCase{"FactoryPresetAfterAUserPreset",
                    [](Editor& e, auto&)
                    {
                        e.handlePresetMenuResult(20000);
                        e.handlePresetMenuResult(4);
                    },
                    "MASTERING SUBTLE POLISH", 3, seededNames},
        DisplayCase{
            "SaveWithoutAName", saveAs(""), "USER PRESET", 0, {"Bright Vox", "Dark Keys", "User Preset"}},
        DisplayCase{"SaveWithSpacesOnly",
                    saveAs("  \t  "),
                    "USER PRESET",
                    0,
                    {"Bright Vox", "Dark Keys", "User Preset"}},
        DisplayCase{"SaveTrimsTheName",
                    saveAs("  Drum Room "),
                    "DRUM ROOM",
                    0,
                    {"Bright Vox", "Dark Keys", "Drum Room"}},
        DisplayCase{"SaveDifferingOnlyInLetterCaseReplacesInPlace",
                    [](Editor& e, auto& p)
                    {
                        // The name matches Bright Vox when letter case is ignored, so the save
                        // waits for an answer, which the next call gives with 1 for replace. The
                        // new spelling is stored at the old position, first in the list.
                        saveAs("bright VOX")(e, p);
                        EditorTestAccess::presetBrowser(e).handleReplaceConfirmationResult(1, "bright VOX");
                    },
                    "BRIGHT VOX",
                    0,
                    {"bright VOX", "Dark Keys"}},
        DisplayCase{"SaveCancelled",
                    [](Editor& e, auto&) { e.handleSaveUserPresetWindowResult(0, "Ignored"); },
                    "DEFAULT HARDWARE FLAT", 0, seededNames},
        DisplayCase{"DeleteActiveUserPresetFallsBackToTheFactoryName",
                    [](Editor& e, auto&)
                    {
                        // Program 3 is set first so that the fallback can be told from the default
                        // program once the user preset is deleted.
                        e.handlePresetMenuResult(4);
                        e.handlePresetMenuResult(20001);
                        e.handleDeleteUserPresetMenuResult(30001);
                        EditorTestAccess::presetBrowser(e).handleDeleteConfirmationResult(1, "Dark Keys");
                    },
                    "MASTERING SUBTLE POLISH *", // the values are still the deleted preset's,
                    3,
                    {"Bright Vox"}},
        DisplayCase{"DeleteAnotherUserPresetKeepsTheActiveOne",
                    [](Editor& e, auto&)
                    {
                        // Index 1 is active and index 0 is deleted, which moves Dark Keys to index
                        // 0. The active preset must survive this shift.
                        e.handlePresetMenuResult(20001);
                        e.handleDeleteUserPresetMenuResult(30000);
                        EditorTestAccess::presetBrowser(e).handleDeleteConfirmationResult(1, "Bright Vox");
                    },
                    "DARK KEYS",
                    0,
                    {"Dark Keys"}},
        DisplayCase{"DeleteMenuDismissedOrPastTheEnd",
                    [](Editor& e, auto&)
                    {
                        // None of these is a delete choice: 0 is a dismissed menu, 20000 belongs
                        // to the preset menu, and 30002 is one past the two presets.
                        e.handleDeleteUserPresetMenuResult(0);
                        e.handleDeleteUserPresetMenuResult(20000);
                        e.handleDeleteUserPresetMenuResult(30002);
                    },
                    "DEFAULT HARDWARE FLAT", 0, seededNames},
        DisplayCase{"HostProgramChangeWithinOneTick",
                    [](Editor& e, VornSchematicPluginAudioProcessor& p)
                    {
                        p.setCurrentProgram(21);
                        e.timerCallback();
                    },
                    "LOFI TUBE TONE", 21, seededNames},
        DisplayCase{"HostProgramChangeFromItsOwnThreadReplacesAUserPreset",
                    [](Editor& e, VornSchematicPluginAudioProcessor& p)
                    {
                        e.handlePresetMenuResult(20000);
                        // Joining before the messages are pumped ensures that the change, and what
                        // it posts to this thread, is already there.
                        std::thread host([&p] { p.setCurrentProgram(21); });
                        host.join();
                        pumpMessages(); // the program change clears the user preset name on this thread
                        e.timerCallback();
                    },
                    "LOFI TUBE TONE", 21, seededNames}),
    [](const testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.name); });

TEST_F(PresetBrowserTest, PresetMenuSeesAPresetSavedByASecondProcessorSharingTheFile)
{
    VornSchematicPluginAudioProcessor secondInstance;
    vorn::test::presets::setRealValue(secondInstance, "output", -4.0f);
    secondInstance.addOrReplaceUserPreset(secondInstance.captureUserPreset("Second Instance"));
    // The first processor still has its old list of two; a change of the file alone does not reach
    // it.
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), 2u);

    // triggerClick merely posts the click, so the menu opens, and the file is read, while the
    // messages are pumped.
    presetDisplayOf(*editor).triggerClick();
    pumpMessages();
    EXPECT_NE(openMenuWindow(), nullptr);
    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(),
                                                processor.getActivePreset().getProgram()));
    // Bright Vox and Dark Keys are at 5 and 6, so the third preset by name is at 7. Its ID 20002
    // means that it has index 2 in the store.
    EXPECT_EQ(menu[7], "  20002 Second Instance");
    closeTransientWindows();

    editor->handlePresetMenuResult(20002);
    EXPECT_EQ(displayText(), "SECOND INSTANCE");
    EXPECT_FLOAT_EQ(processor.getParameterTree().getRawParameterValue("output")->load(), -4.0f);
}

TEST_F(PresetBrowserTest, PresetMenuKeepsTheListWhileThePresetFileCannotBeRead)
{
    // The XML breaks off inside an attribute, so it cannot be parsed. Reading it as an empty list
    // would cost the user both presets in memory.
    ASSERT_TRUE(folder.file().replaceWithText("<USER_PRESETS><PRESET name=\"half-written"));

    presetDisplayOf(*editor).triggerClick();
    pumpMessages();
    closeTransientWindows();

    EXPECT_EQ(userPresetNames(processor), (std::vector<juce::String>{"Bright Vox", "Dark Keys"}));
}

TEST_F(PresetBrowserTest, PresetMenuWritesAgainAPresetWhoseSaveFailedInsteadOfDroppingIt)
{
    // A folder where the file should be makes the save fail; the preset stays in the list.
    ASSERT_TRUE(folder.file().deleteFile());
    ASSERT_TRUE(folder.file().createDirectory());
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Unsaved Mix"));
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), 3u);

    // Later the file is writable again, and another instance has saved a preset meanwhile.
    ASSERT_TRUE(folder.file().deleteRecursively());
    // Built while no file exists, this processor starts without presets, so its save leaves a file
    // holding Second Instance alone.
    VornSchematicPluginAudioProcessor secondInstance;
    secondInstance.addOrReplaceUserPreset(secondInstance.captureUserPreset("Second Instance"));

    // Opening the menu now reads a file that lacks three of this processor's presets. As their
    // last write failed, they are kept, added to what the file holds, and written again.
    presetDisplayOf(*editor).triggerClick();
    pumpMessages();
    vorn::test::presets::waitForUserPresetWrites(processor); // the retry runs in the background
    closeTransientWindows();

    // The file's own preset comes first, followed by the three that this processor still held.
    EXPECT_EQ(userPresetNames(processor),
              (std::vector<juce::String>{"Second Instance", "Bright Vox", "Dark Keys", "Unsaved Mix"}));
    VornSchematicPluginAudioProcessor reader;
    EXPECT_EQ(userPresetNames(reader), userPresetNames(processor));
}
} // namespace
