// Every window of the preset browser walked with the keyboard: where the focus opens, where Tab and
// Shift+Tab take it (never wrapping, so a destructive button is never one Tab from the default), the mark
// on the focused button, and what Return and Escape then do. Also the pick lists' order and headings, and
// the knobs' right-click menu.

#include "EditorTestAccess.h"
#include "PresetTestHelpers.h"
#include "editor/HardwareSlider.h"
#include "editor/PresetBrowser.h"
#include "editor/VornLookAndFeel.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

void ignoreXErrors(); // host/XErrors.cpp

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;
using vorn::editor::PresetBrowser;

void pump(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::AlertWindow* openWindow()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

// What has the focus, as a person would name it: a button's text, or "field".
std::string focusName()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (auto* button = dynamic_cast<juce::Button*>(focused))
        return button->getButtonText().toStdString();
    if (dynamic_cast<juce::TextEditor*>(focused) != nullptr)
        return "field";
    return focused == nullptr ? "nothing" : "other";
}

// Pixels of the amber mark in a picture of the button.
int amberPixels(juce::Component& button)
{
    const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            count +=
                c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 220 && c.getBlue() < 110 ? 1 : 0;
        }
    return count;
}

void press(juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    for (int tries = 0; !peer->isFocused() && tries < 50; ++tries)
    {
        peer->grabFocus();
        pump(20);
    }
    peer->handleKeyPress(key);
    pump(10);
}

const juce::KeyPress tab(juce::KeyPress::tabKey),
    shiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0),
    returnKey(juce::KeyPress::returnKey), escapeKey(juce::KeyPress::escapeKey);

enum class Opens
{
    save,
    saveUnderAnExistingName,
    rename,
    deleteConfirmation,
};

struct Step
{
    const char* key; // "Tab", "Shift+Tab"
    const char* focus;
};

struct DialogRow
{
    const char* name;
    Opens opens;
    const char* opensOn;
    std::vector<Step> steps;
    const char* finalKey; // "Return" or "Escape"
    std::vector<juce::String> presetsAfter;
};

void PrintTo(const DialogRow& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<juce::String> names(const VornSchematicPluginAudioProcessor& processor)
{
    std::vector<juce::String> list;
    for (const auto& preset : processor.getUserPresetStore().getPresets())
        list.push_back(preset.name);
    return list;
}

class DialogKeyboard : public testing::TestWithParam<DialogRow>
{
protected:
    DialogKeyboard()
    {
        ignoreXErrors();
        processor.addOrReplaceUserPreset(processor.captureUserPreset("Dark Keys"));
        processor.addOrReplaceUserPreset(processor.captureUserPreset("Bright Vox"));
        editor = std::make_unique<Editor>(processor);
        editor->addToDesktop(0);
        editor->setVisible(true);
        editor->toFront(true);
    }
    ~DialogKeyboard() override
    {
        while (auto* window = openWindow())
            window->exitModalState(0);
        pump();
        editor.reset();
        pump(10);
    }

    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    std::unique_ptr<Editor> editor;
};

TEST_P(DialogKeyboard, WalksItsPathAndActsOnlyOnWhatShowsTheFocus)
{
    const auto& row = GetParam();
    auto& browser = EditorTestAccess::presetBrowser(*editor);
    switch (row.opens)
    {
    case Opens::save:
        browser.showSaveUserPresetWindow();
        break;
    case Opens::saveUnderAnExistingName:
        browser.handleSaveUserPresetWindowResult(1, "Dark Keys");
        break;
    case Opens::rename:
        browser.showRenameUserPresetWindow("Dark Keys");
        break;
    case Opens::deleteConfirmation:
        browser.handleDeleteUserPresetMenuResult(vorn::editor::preset_menu_ids::firstUserPresetToDelete + 0);
        break;
    }
    pump();
    auto* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(focusName(), row.opensOn) << "at opening";

    for (const auto& step : row.steps)
    {
        press(*window, std::string(step.key) == "Tab" ? tab : shiftTab);
        EXPECT_EQ(focusName(), step.focus) << "after " << step.key;
        if (auto* button = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent()))
        {
            EXPECT_TRUE(vorn::editor::hardware::showsFocusMark(*button));
            EXPECT_GT(amberPixels(*button), 20) << button->getButtonText() << " shows no mark";
        }
    }
    // The buttons without the focus wear no mark.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child);
            button != nullptr && !button->hasKeyboardFocus(false))
        {
            EXPECT_EQ(amberPixels(*button), 0) << button->getButtonText();
        }

    press(*window, std::string(row.finalKey) == "Return" ? returnKey : escapeKey);
    pump();
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_EQ(names(processor), row.presetsAfter);
}

// The user presets were saved "Dark Keys" then "Bright Vox"; the delete window is opened for "Dark Keys".
INSTANTIATE_TEST_SUITE_P(
    Windows, DialogKeyboard,
    testing::Values(DialogRow{"SaveWindowTypedNameFirst",
                              Opens::save,
                              "field",
                              {{"Tab", "Save"}, {"Tab", "Cancel"}, {"Tab", "Cancel"}, {"Shift+Tab", "Save"}},
                              "Escape",
                              {"Dark Keys", "Bright Vox"}},
                    DialogRow{"SaveWindowReturnFromTheField",
                              Opens::save,
                              "field",
                              {},
                              "Return",
                              {"Dark Keys", "Bright Vox", "User Preset"}},
                    DialogRow{"RenameWindowWalksBackToTheField",
                              Opens::rename,
                              "field",
                              {{"Tab", "Rename"}, {"Shift+Tab", "field"}, {"Shift+Tab", "field"}},
                              "Escape",
                              {"Dark Keys", "Bright Vox"}},
                    // Cancel is the default and the end of the path: Tab stays on it, Return cancels.
                    DialogRow{"DeleteTabStaysOnCancel",
                              Opens::deleteConfirmation,
                              "Cancel",
                              {{"Tab", "Cancel"}, {"Tab", "Cancel"}},
                              "Return",
                              {"Dark Keys", "Bright Vox"}},
                    // Only Shift+Tab reaches Delete, and it shows the mark before Return deletes.
                    DialogRow{"DeleteReachedBackwardsWithItsMark",
                              Opens::deleteConfirmation,
                              "Cancel",
                              {{"Shift+Tab", "Delete"}, {"Shift+Tab", "Delete"}},
                              "Return",
                              {"Bright Vox"}},
                    DialogRow{"DeleteEscapeFromDelete",
                              Opens::deleteConfirmation,
                              "Cancel",
                              {{"Shift+Tab", "Delete"}},
                              "Escape",
                              {"Dark Keys", "Bright Vox"}},
                    DialogRow{"ReplaceTabToCancel",
                              Opens::saveUnderAnExistingName,
                              "Replace",
                              {{"Tab", "Cancel"}, {"Tab", "Cancel"}},
                              "Return",
                              {"Dark Keys", "Bright Vox"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// One order everywhere: the menu's (by name); the pick lists have a heading and tick the preset in use.
TEST(PresetLists, FollowTheMenusOrderWithAHeadingAndTheCurrentTicked)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    for (const auto* name : {"Zeta", "alpha 10", "Alpha 9", "Mid"})
        processor.addOrReplaceUserPreset(processor.captureUserPreset(name));
    const auto& presets = processor.getUserPresetStore().getPresets();
    const auto texts = [&presets](const juce::PopupMenu& menu)
    {
        std::vector<std::string> lines;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            lines.push_back((it.getItem().isSectionHeader ? "# " : "") + it.getItem().text.toStdString() +
                            (it.getItem().isTicked ? " *" : ""));
        return lines;
    };
    const std::vector<std::string> inOrder{"Alpha 9", "alpha 10", "Mid", "Zeta"};
    const auto withHeading = [&inOrder](const std::string& heading, const std::string& ticked)
    {
        std::vector<std::string> lines{"# " + heading};
        for (const auto& name : inOrder)
            lines.push_back(name + (name == ticked ? " *" : ""));
        return lines;
    };
    EXPECT_EQ(texts(vorn::editor::createDeleteUserPresetMenu(presets, "Mid")),
              withHeading("Delete which preset?", "Mid"));
    EXPECT_EQ(texts(vorn::editor::createRenameUserPresetMenu(presets, "zeta")),
              withHeading("Rename which preset?", "Zeta"));

    // The user presets' submenu of the preset menu.
    const auto menu = vorn::editor::createPresetMenu(presets, 0, "Mid");
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == "User Presets")
        {
            EXPECT_EQ(texts(*it.getItem().subMenu),
                      (std::vector<std::string>{"Alpha 9", "alpha 10", "Mid *", "Zeta"}));
        }

    // The arrows walk the same order after the factory presets, and wrap.
    Editor editor(processor);
    auto& browser = EditorTestAccess::presetBrowser(editor);
    processor.chooseProgram(numFactoryPresets - 1);
    std::vector<std::string> stepped;
    for (int i = 0; i < 5; ++i)
    {
        browser.stepPreset(1);
        const auto [program, userName] = processor.getActivePreset().get();
        stepped.push_back(userName.isNotEmpty() ? userName.toStdString()
                                                : "program " + std::to_string(program));
    }
    EXPECT_EQ(stepped, (std::vector<std::string>{"Alpha 9", "alpha 10", "Mid", "Zeta", "program 0"}));
    browser.stepPreset(-1);
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Zeta");
}

// A right-click on a knob offers the typed entry (Alt-click is taken by window managers) and the default.
TEST(KnobMenu, OffersTypedEntryAndTheDefault)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    Editor editor(processor);
    auto& knob = dynamic_cast<vorn::editor::HardwareSlider&>(
        EditorTestAccess::child(editor, vorn::editor::layout::Child::highBoostKnob));
    knob.setValue(7.0, juce::sendNotificationSync);

    const auto menu = knob.createContextMenu();
    std::vector<juce::String> items;
    std::vector<std::function<void()>> actions;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        items.push_back(it.getItem().text);
        actions.push_back(it.getItem().action);
    }
    ASSERT_EQ(items,
              (std::vector<juce::String>{juce::String::fromUTF8("Type a value\xe2\x80\xa6"), "Default"}))
        << "no host: no host entries";

    actions[1]();
    const auto* info = &parameterInfo(Param::highBoost);
    EXPECT_FLOAT_EQ((float) knob.getValue(), info->defaultValue);
    EXPECT_FLOAT_EQ(processor.getParameterTree().getRawParameterValue("high_boost")->load(),
                    info->defaultValue);
    EXPECT_TRUE(processor.getEditHistory().canUndo()) << "the reset is a gesture the user can undo";

    actions[0]();
    EXPECT_TRUE(knob.isShowingValueEntry());
    knob.cancelValueEntry();
}
} // namespace

namespace
{
// The editor inside a window with a button of the window's own (as the Standalone's Options button): Tab
// walks the rail in reading order and never leaves the editor for the button, which wears no mark of ours.
TEST(EditorTabCycle, ReadsTheRailLeftToRightAndStaysInTheEditor)
{
    ignoreXErrors();
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    Editor editor(processor);
    juce::Component window;
    juce::TextButton options("Options");
    window.setSize(editor.getWidth(), editor.getHeight() + 30);
    options.setBounds(4, 4, 60, 22);
    options.setWantsKeyboardFocus(true);
    editor.setTopLeftPosition(0, 30);
    window.addAndMakeVisible(options);
    window.addAndMakeVisible(editor);
    window.addToDesktop(0);
    window.setVisible(true);
    pump();

    const auto nameOf = [](juce::Component* c) -> std::string
    {
        if (c == nullptr)
            return "nothing";
        return c->getName().isNotEmpty() ? c->getName().toStdString() : c->getTitle().toStdString();
    };
    // Something to undo: the undo button is a stop (redo, disabled, is not).
    auto* boost = processor.getParameterTree().getParameter("high_boost");
    boost->beginChangeGesture();
    boost->setValueNotifyingHost(0.5f);
    boost->endChangeGesture();
    editor.timerCallback();
    EditorTestAccess::child(editor, vorn::editor::layout::Child::websiteLinkButton).grabKeyboardFocus();
    std::vector<std::string> stops;
    for (int i = 0; i < 8; ++i)
    {
        press(window, tab);
        stops.push_back(nameOf(juce::Component::getCurrentlyFocusedComponent()));
    }
    EXPECT_EQ(stops,
              (std::vector<std::string>{"undo-button", "compare-a-button", "compare-b-button",
                                        "compare-copy-button", "preset-previous-button", "preset-next-button",
                                        "preset-display-button", "Window size S"}));

    // Round the whole cycle twice: the window's own button never takes the focus.
    for (int i = 0; i < 70; ++i)
    {
        press(window, tab);
        EXPECT_NE(juce::Component::getCurrentlyFocusedComponent(), &options) << "after " << i + 1 << " Tabs";
        EXPECT_TRUE(editor.isParentOf(juce::Component::getCurrentlyFocusedComponent()));
    }
    window.removeFromDesktop();
}
} // namespace
