/*
 * Checks the preset browser at three depths: menus are built and compared as lines of text, their
 * item IDs are fed to the result handlers, and real windows are driven by keys, clicks and mouse
 * drags. The shared fixture writes a preset file with one processor before it starts the processor
 * and editor under test. Tables of steps then compare the display, the parameters and the preset
 * list, often with a new processor that reads the file again. Windows and clicks work through the
 * message loop, so tests pump messages before they look at the outcome.
 */
#include "editor/PresetBrowser.h"
#include "EditorTestAccess.h"
#include "MouseEvents.h"
#include "PresetTestHelpers.h"
#include "editor/PluginEditor.h"
#include "presets/FactoryPresets.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

using Editor = VornSchematicPluginAudioProcessorEditor;

namespace
{
using namespace vorn::editor;

// One line per item: "id text", " *" when ticked, "---" for a separator, "name >" (" *" when ticked) then the
// submenu indented.
std::vector<std::string> describe(const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are tested first because they carry no text or ID worth printing. A submenu
        // line shows no ID either, as only its items can be chosen.
        if (item.isSeparator)
            lines.push_back(indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back(indent + item.text.toStdString() + " >" + (item.isTicked ? " *" : ""));
            // The recursion adds two spaces per level, so a line such as "  6 Mastering Air Lift"
            // is known to belong to the submenu named above it.
            for (auto& line : describe(*item.subMenu, indent + "  "))
                lines.push_back(std::move(line));
        }
        else
            lines.push_back(indent + std::to_string(item.itemID) + " " + item.text.toStdString() +
                            (item.isTicked ? " *" : ""));
    }
    return lines;
}

// The factory presets as the menu shows them: the default program, then a submenu per category, in the
// category table's order, each listing its presets by name.
std::vector<std::string> factoryLines(int tickedProgram)
{
    // Item IDs are the program index plus one, because a popup menu reports 0 when it is
    // dismissed. Program 0 is therefore item 1 and program 5 item 6.
    std::vector<std::string> lines{std::string("1 ") + factoryPresets[0].name +
                                   (tickedProgram == 0 ? " *" : "")};
    for (size_t c = 0; c < presetCategoryNames.size(); ++c)
    {
        std::vector<int> members;
        // The loop starts at 1, since the default program has its own line above the categories
        // and must not appear twice.
        for (int i = 1; i < numFactoryPresets; ++i)
            if (factoryPresetCategories[(size_t) i] == (PresetCategory) c)
                members.push_back(i);
        // Natural order compares runs of digits as numbers, so a name ending in 2 comes before the
        // same name ending in 10. The menu's own order is compared with this one.
        std::sort(members.begin(), members.end(),
                  [](int a, int b)
                  {
                      return juce::String(factoryPresets[(size_t) a].name)
                                 .compareNatural(factoryPresets[(size_t) b].name) < 0;
                  });
        // A ticked program also ticks its category. With -1, which no program has, neither a
        // category nor an item is ticked; that is the case of an active user preset.
        const auto ticked = std::find(members.begin(), members.end(), tickedProgram) != members.end();
        lines.push_back(std::string(presetCategoryNames[c]) + " >" + (ticked ? " *" : ""));
        for (auto i : members)
            lines.push_back("  " + std::to_string(i + 1) + " " + factoryPresets[(size_t) i].name +
                            (i == tickedProgram ? " *" : ""));
    }
    return lines;
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Hosts install an X error handler; a test process keeps Xlib's default one, which exits on the first
// error, and a virtual display without a window manager lacks some atoms the framework asks about.
void ignoreXErrorsAsHostsDo()
{
#if defined(_WIN32)
    // No X on Windows: nothing to quiet.
#else
    [[maybe_unused]] static const bool installed = []
    {
        using ErrorHandler = int (*)(void* display, void* event);
        // The library is opened at run time, so the tests need no link to it and also start where
        // it is absent. A null handle or symbol leaves the default handler in place.
        auto* x11 = dlopen("libX11.so.6", RTLD_LAZY);
        auto* setErrorHandler =
            x11 != nullptr ? reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"))
                           : nullptr;
        if (setErrorHandler == nullptr)
            return false;
        // Returning lets the process go on after an X error. The lambda captures nothing, which is
        // what allows it to be passed as a plain function pointer.
        setErrorHandler([](void*, void*) { return 0; });
        return true;
    }();
#endif
}

// Runs the message loop of this thread for a limited time. Triggered clicks, results of modal
// windows and calls posted from other threads arrive only while it runs, so a check made without
// it would see the state from before.
void pumpMessages(int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::AlertWindow* openAlertWindow()
{
    // The cast gives null both when nothing is modal and when the modal component is something
    // else, such as a popup menu.
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

// The open popup menu's window (JUCE names it "menu"), or null.
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    // Every top-level window of the process is looked at, and the first visible match is returned.
    // An open submenu is a window of the same name, so this is meant for a single open menu.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// Closes whatever menu or window a case left open, so the next one starts clean.
void closeTransientWindows()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Result 0 is the cancel answer, so nothing is saved or deleted on the way out. An ended
    // window is no longer the current modal one, so the loop moves on to the one beneath it.
    while (auto* window = openAlertWindow())
        window->exitModalState(0);
    // The windows have only been told to end; their callbacks run and they go away while messages
    // are pumped.
    pumpMessages(30);
}

// A key press delivered the way the window system delivers it: to the focused component of the window.
// Other test programs share the display and may hold its focus; a person types into a window that
// has it, so the window gets it back first (the window then picks its own focused component).
void pressKey(juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    // Only a component that is on the desktop has a peer. The assertion leaves this function
    // alone, not the test that called it, though the test is still marked as failed.
    ASSERT_NE(peer, nullptr);
    // Waits up to 50 * 20 ms, about one second, for the focus. After that the key is sent anyway,
    // and a missing focus shows up as a failure in the checks that follow.
    for (int tries = 0; !peer->isFocused() && tries < 50; ++tries)
    {
        peer->grabFocus();
        pumpMessages(20);
    }
    peer->handleKeyPress(key);
}

void typeText(juce::Component& window, const juce::String& text)
{
    // Each character is a key press of its own with no key code, only the character it types,
    // which is what a text field inserts.
    for (auto character : text)
        pressKey(window, juce::KeyPress(0, {}, character));
}

const juce::KeyPress returnKey(juce::KeyPress::returnKey), escapeKey(juce::KeyPress::escapeKey),
    downKey(juce::KeyPress::downKey);

// Found by its component name anywhere inside the editor.
juce::TextButton* findPresetDisplay(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // A button of the wanted name is returned at once; any other child is searched in turn.
        // The display may therefore sit at any depth without this search having to know the
        // layout.
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && child->getName() == "preset-display-button")
            return button;
        if (auto* found = findPresetDisplay(*child))
            return found;
    }
    return nullptr;
}

juce::TextButton& presetDisplayOf(Editor& editor)
{
    if (auto* display = findPresetDisplay(editor))
        return *display;
    // A reference cannot be null, so a missing display ends the test with an exception that names
    // the cause.
    throw std::runtime_error("the editor has no preset display");
}

// Names in the order of the store, which is not the name order of the menu. An index into this
// list plus 20000 is the item ID of the preset.
std::vector<juce::String> userPresetNames(const VornSchematicPluginAudioProcessor& processor)
{
    std::vector<juce::String> names;
    for (const auto& preset : processor.getUserPresetStore().getPresets())
        names.push_back(preset.name);
    return names;
}

// An editor on screen over a processor whose preset file, in a temporary folder, already holds
// "Bright Vox" (a high boost) and "Dark Keys" (a high cut), written by an earlier instance.
class PresetBrowserTest : public testing::Test
{
protected:
    PresetBrowserTest()
    {
        // Comes before the window is put on the desktop, as creating and focusing it is what talks
        // to the X server. The members, the editor among them, already exist when this body runs.
        ignoreXErrorsAsHostsDo();
        // Gives the editor a window of its own. Focus and key presses need one, and the menus open
        // relative to the display inside it.
        editor->addToDesktop(0);
        editor->setVisible(true);
        // A menu closes itself while no window of the process has the focus, which a person's click gives.
        editor->toFront(true);
    }

    ~PresetBrowserTest() override
    {
        // Open windows are closed while the editor they belong to still exists. The editor goes
        // next, before the processor it refers to, and the last pump delivers what its end has
        // posted.
        closeTransientWindows();
        editor.reset();
        pumpMessages(10);
    }

    // Saves two presets through a processor that is gone when the function returns, so the one
    // under test learns of them from the file. It returns a value only so that it can initialise a
    // member and run at that point in the order.
    static bool seedPresetFile()
    {
        VornSchematicPluginAudioProcessor writer;
        vorn::test::presets::setRealValue(writer, "high_boost", 7.0f);
        writer.addOrReplaceUserPreset(writer.captureUserPreset("Bright Vox"));
        // Goes back to the default values. Otherwise "Dark Keys" would also hold the high boost of
        // 7 set for "Bright Vox", and the two could not be told apart by their values.
        writer.setCurrentProgram(0);
        vorn::test::presets::setRealValue(writer, "high_atten", 6.0f);
        writer.addOrReplaceUserPreset(writer.captureUserPreset("Dark Keys"));
        return true;
    }

    juce::String displayText() { return presetDisplayOf(*editor).getButtonText(); }

    // The order of these four members matters. The temporary folder comes first, then the file is
    // written into it, then the processor reads it and the editor opens over that processor. They
    // are destroyed in the reverse order.
    vorn::test::presets::PresetFolder folder;
    bool seeded = seedPresetFile();
    VornSchematicPluginAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor>(processor);
};

TEST_F(PresetBrowserTest, MenuWithoutUserPresetsOffersSaveAndTheFactoryPresets)
{
    const auto menu = describe(createPresetMenu({}, 0));
    // With no user presets the menu has no Delete or Rename item and no "User Presets" submenu, so
    // the factory part starts right after the first separator, at index 2.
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
            // The names are sorted in a copy and compared with the original, so a failure prints
            // both orders.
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
    // No user presets are passed, so every submenu in this menu is a category and is found in the
    // table by its name. Program 66 is the last one, in "Keys & Synths", the only category that
    // may be ticked.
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
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected(numFactoryPresets);
    std::iota(expected.begin(), expected.end(), 1);
    // Comparing sorted IDs with 1, 2, 3 and so on up to the number of programs finds a missing
    // program as well as one listed twice.
    EXPECT_EQ(ids, expected);
    for (size_t c = 0; c < perCategory.size(); ++c)
        EXPECT_GT(perCategory[c], 0) << presetCategoryNames[c];
    // No submenu is taller than the screen the flat list overflowed.
    EXPECT_LE(*std::max_element(perCategory.begin(), perCategory.end()) * presetMenuItemHeight, 1200 - 100);
}

// What is ticked is what plays: the active user preset (and its submenu), else the factory program.
TEST_F(PresetBrowserTest, MenuTicksTheActivePresetOnly)
{
    // Leaves program 5 current beneath the user preset. The menu must then tick the user preset
    // alone, although the program number it is given is still 5.
    editor->handlePresetMenuResult(6);     // factory "Mastering Air Lift"
    editor->handlePresetMenuResult(20001); // then the user preset "Dark Keys"
    ASSERT_EQ(processor.getActivePreset().getUserPresetName(), "Dark Keys");

    // The three arguments are the list, the program and the name of the active user preset. A name
    // found in the list takes the tick from the factory program, which is why -1 is expected for
    // the factory lines.
    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(),
                                                processor.getActivePreset().getProgram(),
                                                processor.getActivePreset().getUserPresetName()));
    EXPECT_EQ(menu, concat({"10001 Save Current Settings...", "10002 Delete User Preset...",
                            "10003 Rename User Preset...", "---", "User Presets > *", "  20000 Bright Vox",
                            "  20001 Dark Keys *", "---"},
                           factoryLines(-1)));

    // The same list with an empty name: now program 5 is ticked as item 6, along with its
    // category, and no user preset is.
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
    // The new preset is third in the store and so gets ID 20002, although its name puts it first
    // in the menu. The ID follows the store and not the place on screen, so sorting cannot make a
    // choice recall the wrong preset.
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Acoustic Guitar"));
    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(), 0,
                                                processor.getActivePreset().getUserPresetName()));
    EXPECT_EQ(
        std::vector<std::string>(menu.begin() + 5, menu.begin() + 8),
        (std::vector<std::string>{"  20002 Acoustic Guitar *", "  20000 Bright Vox", "  20001 Dark Keys"}))
        << "the newest, active preset ticked";
}

TEST_F(PresetBrowserTest, DeleteMenuListsTheUserPresetsInOrder)
{
    // Here the IDs start at 30000 instead of 20000. With separate ranges, an ID of this menu given
    // to the preset menu's handler, or the other way round, does nothing.
    EXPECT_EQ(describe(createDeleteUserPresetMenu(processor.getUserPresetStore().getPresets())),
              (std::vector<std::string>{"30000 Bright Vox", "30001 Dark Keys"}));
    EXPECT_TRUE(describe(createDeleteUserPresetMenu({})).empty());
}

TEST_F(PresetBrowserTest, MenusOpenAtThePresetDisplayInOneColumn)
{
    auto& display = presetDisplayOf(*editor);
    const auto options = presetMenuOptions(display);
    // The menu is anchored to the display button, and a single column keeps a long list from
    // spreading sideways over the editor.
    EXPECT_EQ(options.getTargetComponent(), &display);
    EXPECT_EQ(options.getMinimumWidth(), 210);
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
    int expectedProgram;
    const char* expectedActiveUserPreset;
    Opens expectedWindow;
};

// GoogleTest finds this by the type of its argument and uses it to name the row in messages.
// Without it, a row would be printed as raw bytes.
void PrintTo(const PresetMenuResultCase& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class PresetMenuResultTest : public PresetBrowserTest,
                             public testing::WithParamInterface<PresetMenuResultCase>
{
};

TEST_P(PresetMenuResultTest, ActsOnlyOnItsOwnRange)
{
    const auto& row = GetParam();
    // Starts from a program that is neither the default nor a result of any row, so a handler that
    // wrongly falls back to program 0 or recalls a neighbour is noticed.
    processor.setCurrentProgram(10);
    const auto valuesBefore = vorn::test::presets::currentValues(processor);

    editor->handlePresetMenuResult(row.result);

    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), row.expectedActiveUserPreset);
    // No messages are pumped before this, so the window or menu has to be open by the time the
    // handler returns.
    const auto* alert = openAlertWindow();
    const auto* menu = openMenuWindow();
    EXPECT_EQ(alert != nullptr, row.expectedWindow == Opens::saveWindow);
    EXPECT_EQ(menu != nullptr, row.expectedWindow == Opens::deleteMenu);
    if (alert != nullptr)
    {
        EXPECT_EQ(alert->getName(), "Save User Preset");
    }
    // Holds for the rows that recall nothing, including those that only open a window. Rows that
    // choose a preset are left out, as their values are meant to change.
    if (row.expectedProgram == 10 && juce::String(row.expectedActiveUserPreset).isEmpty())
    {
        EXPECT_EQ(vorn::test::presets::currentValues(processor), valuesBefore) << "nothing may be recalled";
    }
    // Opening the save window or the delete menu must not yet touch the list; that takes a further
    // answer.
    EXPECT_EQ(processor.getUserPresetStore().getPresets().size(), 2u);
}

// The rows stand on either side of each range. Results 1 to 67 are programs 0 to 66, so 4 gives
// program 3 and 68 does nothing. With two user presets, 20000 and 20001 are theirs and 20002 is
// past the end, while 30000 belongs to another menu.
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
    // Choosing a user preset leaves the factory program as it was, so the program is checked on
    // its own, apart from the text shown.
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

    EXPECT_EQ(displayText(), row.expectedText);
    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);

    // A new processor reads the file as another instance would. This catches a change that was
    // made to the list in memory but not written, or the reverse.
    VornSchematicPluginAudioProcessor reader; // what the file holds now
    EXPECT_EQ(userPresetNames(reader), row.expectedUserPresets);
}

using Steps = std::function<void(Editor&, VornSchematicPluginAudioProcessor&)>;
const std::vector<juce::String> seededNames{"Bright Vox", "Dark Keys"};

// Builds a step that answers the save window with 1, its Save result, and the typed text, without
// opening the window. The step keeps the pointer and not a copy, so the text has to outlive the
// table, as string literals do.
Steps saveAs(const char* typed)
{
    return [typed](Editor& e, VornSchematicPluginAudioProcessor&)
    { e.handleSaveUserPresetWindowResult(1, typed); };
}

INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, PresetDisplayTest,
    testing::Values(
        DisplayCase{"FreshEditor", [](Editor&, auto&) {}, "DEFAULT HARDWARE FLAT", 0, seededNames},
        DisplayCase{"UserPresetKeepsTheFactoryProgram",
                    [](Editor& e, auto&)
                    {
                        // Item 6 is program 5 and item 20000 the first user preset. The display
                        // changes to the user preset while the program stays 5.
                        e.handlePresetMenuResult(6);
                        e.handlePresetMenuResult(20000);
                    },
                    "BRIGHT VOX", 5, seededNames},
        DisplayCase{"FactoryPresetAfterAUserPreset",
                    [](Editor& e, auto&)
                    {
                        // The reverse order: item 4 recalls program 3, and the user preset chosen
                        // before must no longer give the display its name.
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
                        // Names are compared without regard to case, so this save finds "Bright
                        // Vox" and asks before replacing it. The next line gives the answer
                        // straight to the handler. The preset keeps its first place in the list
                        // and takes the new spelling.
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
                        // Program 3 becomes the one to fall back to, then "Dark Keys" is made
                        // active and deleted. Its name is gone, but its values still sound, and
                        // they differ from program 3; hence the star after the factory name.
                        e.handlePresetMenuResult(4);
                        e.handlePresetMenuResult(20001);
                        // ID 30001 is index 1 in the delete menu, "Dark Keys". Nothing is deleted
                        // until the confirmation is answered with 1 on the next line, which takes
                        // the name and not the index.
                        e.handleDeleteUserPresetMenuResult(30001);
                        EditorTestAccess::presetBrowser(e).handleDeleteConfirmationResult(1, "Dark Keys");
                    },
                    "MASTERING SUBTLE POLISH *", // the values are still the deleted preset's,
                    3,
                    {"Bright Vox"}},
        DisplayCase{"DeleteAnotherUserPresetKeepsTheActiveOne",
                    [](Editor& e, auto&)
                    {
                        // Deleting index 0 moves the active preset from index 1 to 0. The display
                        // must still show it, so the active preset cannot be remembered by its
                        // position.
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
                        // Zero is a dismissed menu, 20000 belongs to the preset menu, and 30002
                        // would be a third preset where there are two. None of them may ask or
                        // delete.
                        e.handleDeleteUserPresetMenuResult(0);
                        e.handleDeleteUserPresetMenuResult(20000);
                        e.handleDeleteUserPresetMenuResult(30002);
                    },
                    "DEFAULT HARDWARE FLAT", 0, seededNames},
        DisplayCase{"HostProgramChangeWithinOneTick",
                    [](Editor& e, VornSchematicPluginAudioProcessor& p)
                    {
                        // The host changes the program without going through the editor, so a
                        // single timer tick has to be enough for the display to follow. No
                        // messages are pumped in between.
                        p.setCurrentProgram(21);
                        e.timerCallback();
                    },
                    "LOFI TUBE TONE", 21, seededNames},
        DisplayCase{"HostProgramChangeFromItsOwnThreadReplacesAUserPreset",
                    [](Editor& e, VornSchematicPluginAudioProcessor& p)
                    {
                        e.handlePresetMenuResult(20000);
                        // The change is made on another thread, as some hosts do. Joining it first
                        // makes sure that whatever it posts is already waiting when the messages
                        // are pumped.
                        std::thread host([&p] { p.setCurrentProgram(21); });
                        host.join();
                        pumpMessages(10); // the program change clears the user preset name on this thread
                        e.timerCallback();
                    },
                    "LOFI TUBE TONE", 21, seededNames}),
    [](const testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.name); });

//==============================================================================
// The real save window and menus, driven by key presses.
TEST_F(PresetBrowserTest, SaveWindowStoresTheTypedNameOnReturn)
{
    // A value that differs from the default, so the check at the end can tell that the current
    // settings were stored with the name.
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
    // The key only ends the modal state; the save itself happens in the window's callback, which
    // runs while messages are pumped.
    pumpMessages();

    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(displayText(), "WIDE MIX");
    // A new processor reads the file, so the preset must have been written and not only listed.
    // The assertion is fatal because the next line looks at the last entry.
    ASSERT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}),
              (std::vector<juce::String>{"Bright Vox", "Dark Keys", "Wide Mix"}));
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
    // A cancelled window must leave no trace: the display keeps the factory name and the file
    // holds the two seeded presets.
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
    EXPECT_EQ(window->createFocusTraverser()->getDefaultComponent(window), nameField);
    closeTransientWindows();
}

// A choice made in a menu or the save window, with the editor closed before the choice arrives.
struct ClosedEditorCase
{
    const char* name;
    std::function<void(Editor&)> open;
    // Acts on the window that the previous member opened. It is called only when that window is
    // still there, so in the rows that close the editor first it runs only if the window wrongly
    // survived.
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
    pumpMessages(30);
    // A row opens either a popup menu or an alert window. The menu is looked for first, and null
    // from both means that nothing opened.
    auto* window = openMenuWindow() != nullptr ? openMenuWindow() : openAlertWindow();
    ASSERT_NE(window, nullptr);

    // Becomes null by itself when the component is deleted. A plain pointer could not be tested
    // after the editor has gone.
    juce::Component::SafePointer<juce::Component> safeWindow(window);
    if (row.closeEditorFirst)
    {
        // Drawn with the editor's look, it cannot outlive the editor; nor can its buttons do nothing.
        editor.reset();
        pumpMessages(30);
        EXPECT_EQ(safeWindow, nullptr) << "the window closes with the editor";
    }
    if (safeWindow != nullptr)
        row.choose(*safeWindow);
    // A longer wait than elsewhere, as a choice may pass through a menu, its callback and a
    // confirmation window before everything has closed.
    pumpMessages(200);

    EXPECT_EQ(safeWindow, nullptr) << "the window closes";
    // The processor outlives the editor, so it can still be asked whether a choice reached it:
    // program 5 or a changed list when the editor was open, the seeded state when it was closed.
    EXPECT_EQ(processor.getActivePreset().getProgram(), row.expectedProgram);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), row.expectedUserPresets);
}

// Save, Delete, Rename, the "User Presets" submenu and the default program come first, so the sixth step
// down is the "Mix Bus & Mastering" submenu, whose first item by name is "Mastering Air Lift" (program 5).
void chooseFirstMasteringPreset(juce::Component& menu)
{
    for (int i = 0; i < 6; ++i) // save, delete, rename, user presets, the default, then the first category
        menu.keyPressed(downKey);
    // Opens the submenu as a second window with its first item highlighted, so Return alone
    // chooses that item.
    menu.keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    auto& desktop = juce::Desktop::getInstance();
    // The submenu is told from its parent by address, as both windows have the same name. The
    // number of windows is read again on each turn, since the choice may close some of them.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != &menu && c->getName() == "menu" && c->isVisible())
            c->keyPressed(returnKey);
}

void chooseFirstItem(juce::Component& menu)
{
    // Nothing is highlighted when a menu opens, so the first press of Down reaches the first item.
    // In the delete menu that is "Bright Vox".
    menu.keyPressed(downKey);
    menu.keyPressed(returnKey);
}

// Deleting asks first; the confirmation opens only while the editor exists.
void chooseFirstItemAndConfirm(juce::Component& menu)
{
    chooseFirstItem(menu);
    pumpMessages(60);
    // The confirmation may be absent, for example when the choice had no effect; the test then
    // fails on the list of presets instead of on a null pointer here.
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

// Each way of choosing appears twice, with the editor open and with it closed first. The closed
// rows expect program 0 and the seeded names, the state before the choice.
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

TEST_F(PresetBrowserTest, PresetMenuSeesAPresetSavedByASecondProcessorSharingTheFile)
{
    VornSchematicPluginAudioProcessor secondInstance;
    vorn::test::presets::setRealValue(secondInstance, "output", -4.0f);
    secondInstance.addOrReplaceUserPreset(secondInstance.captureUserPreset("Second Instance"));
    // The first processor still lists two presets: a save by another instance does not reach it by
    // itself. Opening the menu below is what makes it look at the file again.
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), 2u);

    presetDisplayOf(*editor).triggerClick();
    pumpMessages();
    EXPECT_NE(openMenuWindow(), nullptr);
    const auto menu = describe(createPresetMenu(processor.getUserPresetStore().getPresets(),
                                                processor.getActivePreset().getProgram()));
    EXPECT_EQ(menu[7], "  20002 Second Instance");
    closeTransientWindows();

    // Recalling the preset shows that its values came across with its name: the output of -4 was
    // set only in the other processor.
    editor->handlePresetMenuResult(20002);
    EXPECT_EQ(displayText(), "SECOND INSTANCE");
    EXPECT_FLOAT_EQ(processor.getParameterTree().getRawParameterValue("output")->load(), -4.0f);
}

TEST_F(PresetBrowserTest, PresetMenuKeepsTheListWhileThePresetFileCannotBeRead)
{
    // The text breaks off inside a tag and cannot be parsed, as when a file is read while being
    // written. An unreadable file must not be taken for an empty list.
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
    // The failed save has left the preset in memory only, next to the two from the file, which no
    // longer exists.
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), 3u);

    // Later the file is writable again, and another instance has saved a preset meanwhile.
    ASSERT_TRUE(folder.file().deleteRecursively());
    // Starts while there is no file, so its list is empty and its save writes a file with a single
    // preset.
    VornSchematicPluginAudioProcessor secondInstance;
    secondInstance.addOrReplaceUserPreset(secondInstance.captureUserPreset("Second Instance"));

    presetDisplayOf(*editor).triggerClick();
    pumpMessages();
    closeTransientWindows();

    // The presets found in the file come first, followed by those that only this processor knew,
    // in their own order. None is dropped from either side.
    EXPECT_EQ(userPresetNames(processor),
              (std::vector<juce::String>{"Second Instance", "Bright Vox", "Dark Keys", "Unsaved Mix"}));
    // The joined list must also have been written back, so that the unsaved preset is now in the
    // file for other instances.
    VornSchematicPluginAudioProcessor reader;
    EXPECT_EQ(userPresetNames(reader), userPresetNames(processor));
}
} // namespace

//==============================================================================
// What a user does with the editor, step by step, and what the display and the parameters show after it.
struct WorkflowCase
{
    const char* name;
    std::function<void(Editor&, VornSchematicPluginAudioProcessor&)> steps;
    const char* expectedText;
    std::map<juce::String, float> expectedValues; // a few telling parameters
};

void PrintTo(const WorkflowCase& row, std::ostream* out)
{
    *out << row.name;
}

class PresetWorkflowTest : public PresetBrowserTest, public testing::WithParamInterface<WorkflowCase>
{
};

juce::Button& railButton(Editor& editor, const char* name)
{
    // Only direct children of the editor are searched, unlike the search for the preset display. A
    // button moved into another component would no longer be found and would throw below.
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && child->getName() == name)
            return *button;
    throw std::runtime_error(std::string("the editor has no ") + name);
}

// A click on a top-rail button, as the mouse gives it.
void click(Editor& editor, const char* name)
{
    editor.timerCallback(); // a tick, as passes before any person's click, enables what can be clicked
    // A triggered click is posted as a message, so the button's action runs in the pump on the
    // next line. A disabled button would ignore it, which is why the tick has to come first.
    railButton(editor, name).triggerClick();
    pumpMessages(20);
}

// A step of a row that clicks a top-rail button.
struct RailClick
{
    const char* name;
    // Having the same signature as the steps of a row lets such an object serve as a whole row, as
    // "previous" does, or be called inside a longer one.
    void operator()(Editor& e, VornSchematicPluginAudioProcessor&) const { click(e, name); }
};
const RailClick next{"preset-next-button"}, previous{"preset-previous-button"}, undo{"undo-button"},
    redo{"redo-button"}, compareA{"compare-a-button"}, compareB{"compare-b-button"};

// The output knob dragged up by the mouse: one gesture of many values.
void dragOutput(Editor& e, VornSchematicPluginAudioProcessor&)
{
    vorn::test::dragUp(EditorTestAccess::slider(e, layout::Child::outputKnob), 40.0f);
    pumpMessages(20);
}

// A value typed into a knob's field.
void typeValue(Editor& e, layout::Child control, const char* text)
{
    // The cast to a reference throws if the control is not a HardwareSlider, so a changed control
    // type fails here by name.
    auto& knob = dynamic_cast<HardwareSlider&>(EditorTestAccess::slider(e, control));
    knob.showValueEntry();
    knob.valueEntryField().setText(text);
    // Leaves only this helper when it fails. The steps after it still run, but the test is already
    // marked as failed.
    ASSERT_TRUE(knob.commitValueEntry());
    pumpMessages(20);
}

void typeOutput(Editor& e, const char* text)
{
    typeValue(e, layout::Child::outputKnob, text);
}

// The editor's keys, as the focused editor receives them.
void press(Editor& e, int letter, juce::ModifierKeys mods)
{
    // Calls the editor's key handler directly, so these rows do not depend on the window having
    // the focus. The letter is passed as a key code, without a typed character.
    e.keyPressed(juce::KeyPress(letter, mods, 0));
    pumpMessages(20);
}
// The command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the same rows hold on
// each of them.
const juce::ModifierKeys ctrl(juce::ModifierKeys::commandModifier);
const juce::ModifierKeys ctrlShift(juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

// Saved, then the instance goes elsewhere, then the chunk is reopened.
void reopenAfterChanges(Editor&, VornSchematicPluginAudioProcessor& p)
{
    // The chunk is taken first, then both the program and a parameter are moved away. If restoring
    // left either of them alone, a row would show program 40 or an input of 9.
    juce::MemoryBlock chunk;
    p.getStateInformation(chunk);
    p.setCurrentProgram(40);
    vorn::test::presets::setRealValue(p, "input", 9.0f);
    p.setStateInformation(chunk.getData(), (int) chunk.getSize());
}

TEST_P(PresetWorkflowTest, DisplayAndValuesFollow)
{
    const auto& row = GetParam();
    row.steps(*editor, processor);
    // The edit mark and the display text are brought up to date by the timer, so one tick is given
    // by hand before they are read.
    editor->timerCallback();

    EXPECT_EQ(displayText(), row.expectedText);
    for (const auto& [id, value] : row.expectedValues)
        EXPECT_NEAR(processor.getParameterTree().getRawParameterValue(id)->load(), value, 1.0e-5f) << id;
}

INSTANTIATE_TEST_SUITE_P(
    PresetBrowser, PresetWorkflowTest,
    testing::Values(WorkflowCase{"NextFromTheLastFactoryPresetIsTheFirstUserPreset",
                                 [](Editor& e, auto& p)
                                 {
                                     // Stepping treats the factory programs 0 to 66 and the user
                                     // presets as one ring. After the last program comes the first
                                     // user preset, known by its high boost of 7.
                                     p.setCurrentProgram(66);
                                     next(e, p);
                                 },
                                 "BRIGHT VOX",
                                 {{"high_boost", 7.0f}}},
                    WorkflowCase{"NextFromTheLastUserPresetWrapsToTheFirstFactoryPreset",
                                 [](Editor& e, auto& p)
                                 {
                                     // Item 20001 is the last user preset, the end of the ring, so
                                     // the next step is program 0 and its high cut of 0.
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
                                     // The border crossed the other way: before the first user
                                     // preset comes program 66, the last of the factory table.
                                     e.handlePresetMenuResult(20000);
                                     previous(e, p);
                                 },
                                 "SYNTH LEAD CUT",
                                 {{"high_boost", 4.2f}}},
                    WorkflowCase{"NextStepsThroughTheFactoryTable",
                                 [](Editor& e, auto& p)
                                 {
                                     // Two steps from 20 give program 22. Steps follow the numbers
                                     // of the table and not the categories of the menu, where
                                     // programs 21 and 22 are in different submenus.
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
                                     // The tick in between lets the mark appear first. Without it,
                                     // only the final values would be compared and the removal of
                                     // the mark would go untested.
                                     e.timerCallback();
                                     vorn::test::presets::setRealValue(p, "high_boost", 0.0f);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"high_boost", 0.0f}}},
                    WorkflowCase{"OversamplingAndPowerAreNoEditOfAFactoryPreset",
                                 [](Editor&, auto& p)
                                 {
                                     // Neither parameter counts as part of a factory preset, so
                                     // the display stays unmarked although both have left their
                                     // starting values.
                                     vorn::test::presets::setRealValue(p, "oversampling", 4.0f);
                                     vorn::test::presets::setRealValue(p, "power", 0.0f);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"oversampling", 4.0f}}},
                    WorkflowCase{"AnEditOfAUserPresetMarksIt",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(20000);
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                 },
                                 "BRIGHT VOX *",
                                 {{"high_boost", 7.0f}, {"output", -2.0f}}},
                    WorkflowCase{"RecallingAPresetClearsTheMark",
                                 [](Editor& e, auto& p)
                                 {
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                     e.handlePresetMenuResult(4);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}}},
                    WorkflowCase{"SavingClearsTheMark",
                                 [](Editor& e, auto& p)
                                 {
                                     // The edited output is saved as it is, so the values of the
                                     // new preset are the ones now playing and there is nothing
                                     // left to mark.
                                     vorn::test::presets::setRealValue(p, "output", -2.0f);
                                     e.handleSaveUserPresetWindowResult(1, "Quieter");
                                 },
                                 "QUIETER",
                                 {{"output", -2.0f}}},
                    WorkflowCase{"ReopenedChunkOfAUserPresetShowsItUnmarked",
                                 [](Editor& e, auto& p)
                                 {
                                     // The restored chunk must bring back the name of the user
                                     // preset as well as its values. An input of 0 instead of 9
                                     // shows that the later change was overwritten.
                                     e.handlePresetMenuResult(20001);
                                     reopenAfterChanges(e, p);
                                 },
                                 "DARK KEYS",
                                 {{"high_atten", 6.0f}, {"input", 0.0f}}},
                    WorkflowCase{"ReopenedChunkOfAnEditedFactoryPresetShowsItMarked",
                                 [](Editor& e, auto& p)
                                 {
                                     // The chunk has to carry the program and the edited value
                                     // together. The slope of 1 comes from the preset, the output
                                     // of 3 from the edit, and the difference between edit and
                                     // preset gives the star.
                                     p.setCurrentProgram(21);
                                     vorn::test::presets::setRealValue(p, "output", 3.0f);
                                     reopenAfterChanges(e, p);
                                 },
                                 "LOFI TUBE TONE *",
                                 {{"output", 3.0f}, {"high_atten_slope", 1.0f}}},
                    // Undo and redo.
                    WorkflowCase{"UndoAfterADragTakesTheWholeDragBack",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     // The drag sends several values in one gesture between press
                                     // and release. A single undo must go back to the 0.8 of the
                                     // preset and not to the last value on the way.
                                     dragOutput(e, p);
                                     undo(e, p);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}}},
                    WorkflowCase{"AWheelTurnIsOneStep",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     // A wheel has no press and release, so the six notches arrive
                                     // as separate events. They still have to join into one step,
                                     // or the undo would take back a single notch.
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
                                     // A typed value is one step of its own after the recall. Undo
                                     // returns the output to 0.8, and redo sets -6 again, with the
                                     // star that belongs to it.
                                     typeOutput(e, "-6");
                                     undo(e, p);
                                     redo(e, p);
                                 },
                                 "MASTERING SUBTLE POLISH *",
                                 {{"output", -6.0f}}},
                    WorkflowCase{"UndoTakesBackAPresetRecallWithItsName",
                                 [](Editor& e, auto& p)
                                 {
                                     // The recall of "Dark Keys" is undone as a whole: the name
                                     // goes back to program 3, and the high cut from 6 to the 0.7
                                     // of that program.
                                     e.handlePresetMenuResult(4);
                                     e.handlePresetMenuResult(20001);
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
                                     // This change comes from the host's side and makes no step.
                                     // The first undo takes the output back to 0, and the second
                                     // finds nothing more to do. The input stays at 4, which keeps
                                     // the star.
                                     vorn::test::presets::setRealValue(p, "input", 4.0f);
                                     undo(e, p);
                                     undo(e, p);
                                 },
                                 "DEFAULT HARDWARE FLAT *",
                                 {{"output", 0.0f}, {"input", 4.0f}}},
                    WorkflowCase{"CtrlZUndoesAndCtrlShiftZRedoes",
                                 [](Editor& e, auto&)
                                 {
                                     // Two steps, input then output. Two undos take back the
                                     // output and then the input; the one redo repeats the oldest
                                     // undone step, so the input is 4 again while the output stays
                                     // at 0.
                                     typeValue(e, layout::Child::inputKnob, "4");
                                     typeOutput(e, "-6");
                                     press(e, 'z', ctrl);
                                     press(e, 'z', ctrl);
                                     press(e, 'z', ctrlShift);
                                 },
                                 "DEFAULT HARDWARE FLAT *",
                                 {{"input", 4.0f}, {"output", 0.0f}}},
                    WorkflowCase{"CtrlYRedoes",
                                 [](Editor& e, auto&)
                                 {
                                     // The step here is a preset recall, so the redo has to bring
                                     // back its name and values after the undo has returned to the
                                     // default.
                                     e.handlePresetMenuResult(4);
                                     press(e, 'z', ctrl);
                                     press(e, 'y', ctrl);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}}},
                    // A/B.
                    WorkflowCase{"SwitchingToBTheFirstTimeKeepsTheSetting",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     // B has no setting of its own yet and starts as a copy of A,
                                     // so the first switch changes nothing that can be heard or
                                     // seen.
                                     compareB(e, p);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}}},
                    WorkflowCase{"SwitchingBackToABringsBackItsSetting",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     // Everything done from here until the switch back belongs to
                                     // B. A must return just as it was left, at program 3 and
                                     // unmarked.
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
                                     e.handlePresetMenuResult(4);
                                     compareB(e, p);
                                     e.handlePresetMenuResult(20001);
                                     typeOutput(e, "-6");
                                     compareA(e, p);
                                     // B has to keep both the preset it recalled and the edit made
                                     // on top of it, so it returns with the star and an output of
                                     // -6.
                                     compareB(e, p);
                                 },
                                 "DARK KEYS *",
                                 {{"output", -6.0f}, {"high_atten", 6.0f}}},
                    WorkflowCase{"CopyAToB",
                                 [](Editor& e, auto& p)
                                 {
                                     // Item 7 puts program 6 into B first, then A gets program 3.
                                     // If the copy did nothing, the last switch would show program
                                     // 6, so the result can only come from the copy.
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
                                     e.handlePresetMenuResult(4);
                                     compareB(e, p);
                                     typeOutput(e, "-6");
                                     // The same button copies the other way when B is in use. The
                                     // edit goes along, so A shows the star too.
                                     click(e, "compare-copy-button");
                                     compareA(e, p);
                                 },
                                 "MASTERING SUBTLE POLISH *",
                                 {{"output", -6.0f}}},
                    WorkflowCase{"PowerAndOversamplingStayGlobal",
                                 [](Editor& e, auto& p)
                                 {
                                     compareB(e, p);
                                     // Both are changed while B is in use and must hold after the
                                     // switch to A: they belong to the instance, not to either
                                     // setting.
                                     vorn::test::presets::setRealValue(p, "oversampling", 4.0f);
                                     vorn::test::presets::setRealValue(p, "power", 0.0f);
                                     compareA(e, p);
                                 },
                                 "DEFAULT HARDWARE FLAT",
                                 {{"oversampling", 4.0f}, {"power", 0.0f}}},
                    WorkflowCase{"UndoTakesBackASwitch",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     compareB(e, p);
                                     e.handlePresetMenuResult(20001);
                                     // A switch is a step of the history like any other. Undoing
                                     // it goes back to B with "Dark Keys" and does not undo the
                                     // recall made there before.
                                     compareA(e, p);
                                     undo(e, p);
                                 },
                                 "DARK KEYS",
                                 {{"high_atten", 6.0f}}},
                    WorkflowCase{"ReopenedChunkKeepsTheComparison",
                                 [](Editor& e, auto& p)
                                 {
                                     e.handlePresetMenuResult(4);
                                     compareB(e, p);
                                     e.handlePresetMenuResult(20001);
                                     // The chunk is saved while B is in use, so it has to hold A
                                     // as the kept setting as well. After the restore, the switch
                                     // to A brings back program 3 with an input of -1.5.
                                     reopenAfterChanges(e, p);
                                     compareA(e, p);
                                 },
                                 "MASTERING SUBTLE POLISH",
                                 {{"output", 0.8f}, {"input", -1.5f}}},
                    // Rename.
                    WorkflowCase{"RenamingTheActivePresetRenamesTheDisplay",
                                 [](Editor& e, auto&)
                                 {
                                     e.handlePresetMenuResult(20001);
                                     // Answers the rename window with 1, the old name and the new
                                     // one. The display has to follow because the renamed preset
                                     // is the active one; its values are not touched.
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
            // Other changes are reported through the same call, so only those that carry the
            // program flag are counted.
            programChanges += details.programChanged ? 1 : 0;
        }
        int programChanges = 0;
    } watcher;
    processor.addListener(&watcher);
    click(*editor, "preset-next-button");
    // The watcher is a local object, so it is taken off the processor before it goes out of scope.
    processor.removeListener(&watcher);

    EXPECT_EQ(processor.getCurrentProgram(), 1);
    // At least one notice is needed; more than one is allowed, as a host only reads the list
    // again.
    EXPECT_GE(watcher.programChanges, 1);
}

TEST_F(PresetBrowserTest, RailButtonsHaveTooltipsAndAreClickableAtTheSmallestSize)
{
    // The small size is where the buttons are most likely to shrink below a usable size or to run
    // into each other.
    editor->setSize(960, 500);
    for (const auto& row : layout::railControls)
    {
        const auto* name = row.componentName;
        auto& button = railButton(*editor, name);
        EXPECT_TRUE(button.getTooltip().isNotEmpty()) << name;
        EXPECT_GE(button.getWidth(), 14) << name;
        EXPECT_GE(button.getHeight(), 12) << name;
        // The buttons are direct children of the editor, but the display lies inside another
        // component, so its own bounds have another origin. Taking its place on the screen less
        // that of the editor puts both in the same coordinates.
        EXPECT_FALSE(button.getBounds().intersects(presetDisplayOf(*editor).getScreenBounds().translated(
            -editor->getScreenX(), -editor->getScreenY())))
            << name;
        // Each button is compared with each other one. It is skipped for itself, since a rectangle
        // always intersects itself.
        for (const auto& other : layout::railControls)
            if (other.control != row.control)
            {
                EXPECT_FALSE(
                    button.getBounds().intersects(railButton(*editor, other.componentName).getBounds()))
                    << name << " and " << other.componentName;
            }
    }
}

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
    // An edit made before the window opens. It marks the factory name in the rows that leave the
    // display alone, and it goes into the preset when the current settings replace one.
    vorn::test::presets::setRealValue(processor, "output", -3.0f);
    row.open(*editor);
    pumpMessages(30);
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), row.expectedTitle);
    // The list is checked while the question is still open, so a handler that acts first and asks
    // afterwards is caught.
    EXPECT_EQ(userPresetNames(processor), seededNames) << "nothing happens before the answer";

    window->exitModalState(row.choice);
    pumpMessages(30);
    // The marked text depends on a timer tick, which is given here by hand after the answer has
    // been handled.
    editor->timerCallback();

    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(userPresetNames(processor), row.expectedUserPresets);
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), row.expectedUserPresets);
    EXPECT_EQ(displayText(), row.expectedText);
}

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
                                          // "dark keys" matches the other preset, "Dark Keys",
                                          // when case is ignored. On a yes the two become one,
                                          // under the new spelling. Neither preset is active, so
                                          // the display does not change.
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
    pumpMessages(30);
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    // Sent right after opening, with no change of focus, so the key reaches whatever the window
    // has chosen as its first focused component.
    pressKey(*window, returnKey);
    pumpMessages(30);
    EXPECT_EQ(openAlertWindow(), nullptr);
    EXPECT_EQ(userPresetNames(processor), seededNames);

    editor->handleDeleteUserPresetMenuResult(30000);
    pumpMessages(30);
    window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    // The button is found by its label, which tests the way a person takes: the second window is
    // confirmed by the click and not by a result passed in.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child);
            button != nullptr && button->getButtonText() == "Delete")
            button->triggerClick();
    pumpMessages(30);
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
    // The reason is worked out from what lies at the path, so the message can say more than that
    // the write failed.
    EXPECT_EQ(UserPresetStore::writeProblemOf(folder.file()), "a folder of that name is in the way");
    EXPECT_TRUE(
        UserPresetStore::writeFailureText(folder.file(), "why").contains(folder.file().getFullPathName()));

    auto& browser = EditorTestAccess::presetBrowser(*editor);
    browser.handleSaveUserPresetWindowResult(1, "Unsaved Mix");
    pumpMessages(30);
    auto* alert = openAlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "User Preset Not Saved");
    alert->exitModalState(0);
    pumpMessages(30);
    // A failed save keeps the preset at the end of the list, so the settings can still be used and
    // written later.
    EXPECT_EQ(userPresetNames(processor).back(), "Unsaved Mix");

    // A delete writes the file as well, so it meets the same obstacle and has to report it under
    // the same title. The earlier alert has been closed, so this one is new.
    browser.handleDeleteConfirmationResult(1, "Bright Vox");
    pumpMessages(30);
    ASSERT_NE(openAlertWindow(), nullptr);
    EXPECT_EQ(openAlertWindow()->getName(), "User Preset Not Saved");
}

// The whole path of a rename: the menu, the window holding the old name, the typed one.
TEST_F(PresetBrowserTest, RenameWindowRenamesThePresetInTheFile)
{
    EXPECT_EQ(describe(createRenameUserPresetMenu(processor.getUserPresetStore().getPresets())),
              (std::vector<std::string>{"40000 Bright Vox", "40001 Dark Keys"}));
    // The second argument is the number of user presets, which the function needs to tell a valid
    // item from one past the end.
    EXPECT_EQ(interpretPresetMenuResult(preset_menu_ids::renameUserPreset, 2).action,
              PresetMenuChoice::Action::openRenameMenu);
    // IDs of the rename menu start at 40000. Given to the lookup of the delete menu, one of them
    // yields -1, so a rename can never be read as a delete.
    EXPECT_EQ(userPresetIndexToDelete(40001), -1);

    EditorTestAccess::presetBrowser(*editor).handleRenameUserPresetMenuResult(40001);
    pumpMessages(30);
    auto* window = openAlertWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Rename User Preset");
    // The field opens with the old name, so a small correction does not need the whole name typed
    // again.
    EXPECT_EQ(window->getTextEditorContents("presetName"), "Dark Keys");
    // The spaces around the name have to be trimmed, as they are for a save. The preset keeps its
    // place in the list.
    window->getTextEditor("presetName")->setText("  Night Keys ");
    window->exitModalState(1);
    pumpMessages(30);

    EXPECT_EQ(userPresetNames(processor), (std::vector<juce::String>{"Bright Vox", "Night Keys"}));
    EXPECT_EQ(userPresetNames(VornSchematicPluginAudioProcessor{}), userPresetNames(processor));
    EXPECT_EQ(openAlertWindow(), nullptr);
}

// The rail shows what a click would do: what can be undone, the setting in use, the way a copy goes.
TEST_F(PresetBrowserTest, RailShowsTheHistoryAndTheComparison)
{
    // Whether the buttons are enabled is refreshed by the timer, so a tick is needed before the
    // first check and again after the host's change below.
    editor->timerCallback();
    EXPECT_FALSE(railButton(*editor, "undo-button").isEnabled());
    EXPECT_FALSE(railButton(*editor, "redo-button").isEnabled());
    EXPECT_TRUE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_EQ(railButton(*editor, "compare-copy-button").getTooltip(), "Copy A to B");

    vorn::test::presets::setRealValue(processor, "output", -2.0f); // the host's, not undoable
    editor->timerCallback();
    EXPECT_FALSE(railButton(*editor, "undo-button").isEnabled());

    click(*editor, "compare-b-button");
    // Switching to B is itself a step, so undo becomes available although no edit was made by
    // hand.
    EXPECT_TRUE(railButton(*editor, "undo-button").isEnabled());
    EXPECT_TRUE(railButton(*editor, "compare-b-button").getToggleState());
    EXPECT_FALSE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_EQ(railButton(*editor, "compare-copy-button").getTooltip(), "Copy B to A");

    click(*editor, "undo-button");
    // Undoing the switch moves the lit button back to A and leaves the switch to be redone.
    EXPECT_TRUE(railButton(*editor, "compare-a-button").getToggleState());
    EXPECT_TRUE(railButton(*editor, "redo-button").isEnabled());
}

// The comparison lives in the processor: it outlasts the editor, and a chunk without one starts afresh.
TEST_F(PresetBrowserTest, ComparisonOutlastsTheEditorAndOldChunksStartAfresh)
{
    // Taken before any comparison is begun, so it stands for a chunk that knows nothing of one. It
    // is restored further down over a processor that has one.
    juce::MemoryBlock oldChunk;
    processor.getStateInformation(oldChunk);
    EXPECT_FALSE(oldChunk.toString().contains("COMPARISON"));

    editor->handlePresetMenuResult(4);
    click(*editor, "compare-b-button");
    editor.reset();
    // Done while there is no editor, so the new one cannot have been told about it and has to take
    // its state from the processor.
    processor.copyComparisonSlot(Comparison::Slot::a, Comparison::Slot::b);
    editor = std::make_unique<Editor>(processor);
    editor->timerCallback();
    EXPECT_TRUE(railButton(*editor, "compare-b-button").getToggleState());

    processor.setStateInformation(oldChunk.getData(), (int) oldChunk.getSize());
    EXPECT_EQ(processor.getComparisonSlot(), Comparison::Slot::a);
    // Undoing such a step would put values from the earlier session over the restored ones.
    EXPECT_FALSE(processor.getEditHistory().canUndo()) << "steps from before the restore are gone";
    juce::MemoryBlock again;
    processor.getStateInformation(again);
    // Saving again gives the same bytes, so nothing of the comparison has been left behind by the
    // restore.
    EXPECT_EQ(again, oldChunk);
}

// A damaged kept setting gives what it can: finite values of the parameters a comparison holds.
TEST_F(PresetBrowserTest, ADamagedComparisonInAChunkKeepsOnlyWhatIsValid)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(xml, nullptr);
    // The chunk claims that B is in use, so the COMPARISON element added next is the setting kept
    // for A.
    xml->setAttribute("comparisonSlot", "B");
    auto* kept = xml->createNewChildElement("COMPARISON");
    // Far beyond the last program. The restore must not take it over as an index, and the last
    // check expects program 0 in its place.
    kept->setAttribute("presetProgram", "9999");
    // One good entry among four that must be ignored: two values that are not finite, an ID that
    // does not exist, and power, which is no part of a comparison.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"output", "nan"}, {"input", "5"}, {"no_such", "1"}, {"power", "0"}, {"high_boost", "inf"}})
    {
        auto* param = kept->createNewChildElement("PARAM");
        param->setAttribute("id", id);
        param->setAttribute("value", value);
    }
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary(*xml, damaged);
    processor.setStateInformation(damaged.getData(), (int) damaged.getSize());

    EXPECT_EQ(processor.getComparisonSlot(), Comparison::Slot::b);
    // The kept setting is held back until its slot is chosen, so only this switch shows what the
    // restore has made of it.
    processor.selectComparisonSlot(Comparison::Slot::a);
    // Only the input takes its value from the chunk. The other three keep their defaults, so one
    // bad entry does not spoil the rest.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>>{
             {"input", 5.0f}, {"output", 0.0f}, {"power", 1.0f}, {"high_boost", 0.0f}})
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(id)->load(), value) << id;
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST_F(PresetBrowserTest, AGoodSaveShowsNoAlert)
{
    EditorTestAccess::presetBrowser(*editor).handleSaveUserPresetWindowResult(1, "Fine");
    // Gives an alert the time to open; without the wait, the check could pass before a window had
    // a chance to appear.
    pumpMessages(30);
    EXPECT_EQ(openAlertWindow(), nullptr) << "no alert after a good save";
}
