#pragma once

// The preset browser's fixture and helpers: an editor on screen over a processor with two user presets,
// the menus and windows it opens, the rail's buttons and the steps a user takes.
#include "EditorTestAccess.h"
#include "MouseEvents.h"
#include "PresetTestHelpers.h"
#include "editor/PluginEditor.h"
#include "editor/PresetBrowser.h"
#include "presets/FactoryPresets.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

using Editor = VornSchematicPluginAudioProcessorEditor;

namespace vorn::test::browser
{
using namespace vorn::editor;

// One line per item: "id text", " *" when ticked, "---" for a separator, "name >" (" *" when ticked) then the
// submenu indented.
inline std::vector<std::string> describe(const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.push_back(indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back(indent + item.text.toStdString() + " >" + (item.isTicked ? " *" : ""));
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
inline std::vector<std::string> factoryLines(int tickedProgram)
{
    std::vector<std::string> lines{std::string("1 ") + factoryPresets[0].name +
                                   (tickedProgram == 0 ? " *" : "")};
    for (size_t c = 0; c < presetCategoryNames.size(); ++c)
    {
        std::vector<int> members;
        for (int i = 1; i < numFactoryPresets; ++i)
            if (factoryPresets[(size_t) i].category == (PresetCategory) c)
                members.push_back(i);
        std::sort(members.begin(), members.end(),
                  [](int a, int b)
                  {
                      return juce::String(factoryPresets[(size_t) a].name)
                                 .compareNatural(factoryPresets[(size_t) b].name) < 0;
                  });
        const auto ticked = std::find(members.begin(), members.end(), tickedProgram) != members.end();
        lines.push_back(std::string(presetCategoryNames[c]) + " >" + (ticked ? " *" : ""));
        for (auto i : members)
            lines.push_back("  " + std::to_string(i + 1) + " " + factoryPresets[(size_t) i].name +
                            (i == tickedProgram ? " *" : ""));
    }
    return lines;
}

inline std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Hosts install an X error handler; a test process keeps Xlib's default one, which exits on the first
// error, and a virtual display without a window manager lacks some atoms the framework asks about.
inline void ignoreXErrorsAsHostsDo()
{
#if defined(_WIN32)
    // No X on Windows: nothing to quiet.
#else
    [[maybe_unused]] static const bool installed = []
    {
        using ErrorHandler = int (*)(void* display, void* event);
        auto* x11 = dlopen("libX11.so.6", RTLD_LAZY);
        auto* setErrorHandler =
            x11 != nullptr ? reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"))
                           : nullptr;
        if (setErrorHandler == nullptr)
            return false;
        setErrorHandler([](void*, void*) { return 0; });
        return true;
    }();
#endif
}

// Runs what the clicks, keys and closed windows posted: menus and windows open and close, and their
// callbacks act, through the message queue.
inline void pumpMessages()
{
    EXPECT_TRUE(vorn::test::deliverPostedMessages()) << "the message queue did not empty";
}

inline juce::AlertWindow* openAlertWindow()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

// The open popup menu's window (JUCE names it "menu"), or null.
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// Closes whatever menu or window a case left open, so the next one starts clean.
inline void closeTransientWindows()
{
    juce::PopupMenu::dismissAllActiveMenus();
    while (auto* window = openAlertWindow())
        window->exitModalState(0);
    pumpMessages();
}

// A key press delivered the way the window system delivers it: to the focused component of the window.
// Other test programs share the display and may hold its focus; a person types into a window that
// has it, so the window gets it back first (the window then picks its own focused component).
inline void pressKey(juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    if (!peer->isFocused())
    {
        peer->grabFocus();
        vorn::test::waitUntil([peer] { return peer->isFocused(); }, 2000);
    }
    peer->handleKeyPress(key);
}

inline void typeText(juce::Component& window, const juce::String& text)
{
    for (auto character : text)
        pressKey(window, juce::KeyPress(0, {}, character));
}

const juce::KeyPress returnKey(juce::KeyPress::returnKey), escapeKey(juce::KeyPress::escapeKey),
    downKey(juce::KeyPress::downKey);

// Found by its component name anywhere inside the editor.
inline juce::TextButton* findPresetDisplay(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && child->getName() == "preset-display-button")
            return button;
        if (auto* found = findPresetDisplay(*child))
            return found;
    }
    return nullptr;
}

inline juce::TextButton& presetDisplayOf(Editor& editor)
{
    if (auto* display = findPresetDisplay(editor))
        return *display;
    throw std::runtime_error("the editor has no preset display");
}

inline std::vector<juce::String> userPresetNames(const VornSchematicPluginAudioProcessor& processor)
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
        ignoreXErrorsAsHostsDo();
        editor->addToDesktop(0);
        editor->setVisible(true);
        // A menu closes itself while no window of the process has the focus, which a person's click gives.
        editor->toFront(true);
    }

    ~PresetBrowserTest() override
    {
        closeTransientWindows();
        editor.reset();
        pumpMessages();
    }

    static bool seedPresetFile()
    {
        VornSchematicPluginAudioProcessor writer;
        vorn::test::presets::setRealValue(writer, "high_boost", 7.0f);
        writer.addOrReplaceUserPreset(writer.captureUserPreset("Bright Vox"));
        writer.setCurrentProgram(0);
        vorn::test::presets::setRealValue(writer, "high_atten", 6.0f);
        writer.addOrReplaceUserPreset(writer.captureUserPreset("Dark Keys"));
        return true;
    }

    juce::String displayText() { return presetDisplayOf(*editor).getButtonText(); }

    vorn::test::presets::PresetFolder folder;
    bool seeded = seedPresetFile();
    VornSchematicPluginAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor>(processor);
};

using Steps = std::function<void(Editor&, VornSchematicPluginAudioProcessor&)>;
const std::vector<juce::String> seededNames{"Bright Vox", "Dark Keys"};

inline Steps saveAs(const char* typed)
{
    return [typed](Editor& e, VornSchematicPluginAudioProcessor&)
    { e.handleSaveUserPresetWindowResult(1, typed); };
}

//==============================================================================
// What a user does with the editor, step by step, and what the display and the parameters show after it.
struct WorkflowCase
{
    const char* name;
    std::function<void(Editor&, VornSchematicPluginAudioProcessor&)> steps;
    const char* expectedText;
    std::map<juce::String, float> expectedValues; // a few telling parameters
};

inline void PrintTo(const WorkflowCase& row, std::ostream* out)
{
    *out << row.name;
}

class PresetWorkflowTest : public PresetBrowserTest, public testing::WithParamInterface<WorkflowCase>
{
};

inline juce::Button& railButton(Editor& editor, const char* name)
{
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && child->getName() == name)
            return *button;
    throw std::runtime_error(std::string("the editor has no ") + name);
}

// A click on a top-rail button, as the mouse gives it.
inline void click(Editor& editor, const char* name)
{
    editor.timerCallback(); // a tick, as passes before any person's click, enables what can be clicked
    railButton(editor, name).triggerClick();
    pumpMessages();
}

// A step of a row that clicks a top-rail button.
struct RailClick
{
    const char* name;
    void operator()(Editor& e, VornSchematicPluginAudioProcessor&) const { click(e, name); }
};
const RailClick next{"preset-next-button"}, previous{"preset-previous-button"}, undo{"undo-button"},
    redo{"redo-button"}, compareA{"compare-a-button"}, compareB{"compare-b-button"};

// The output knob dragged up by the mouse: one gesture of many values.
inline void dragOutput(Editor& e, VornSchematicPluginAudioProcessor&)
{
    vorn::test::dragUp(EditorTestAccess::slider(e, layout::Child::outputKnob), 40.0f);
    pumpMessages();
}

// A value typed into a knob's field.
inline void typeValue(Editor& e, layout::Child control, const char* text)
{
    auto& knob = dynamic_cast<HardwareSlider&>(EditorTestAccess::slider(e, control));
    knob.showValueEntry();
    knob.valueEntryField().setText(text);
    ASSERT_TRUE(knob.commitValueEntry());
    pumpMessages();
}

inline void typeOutput(Editor& e, const char* text)
{
    typeValue(e, layout::Child::outputKnob, text);
}

// The editor's keys, as the focused editor receives them.
inline void press(Editor& e, int letter, juce::ModifierKeys mods)
{
    e.keyPressed(juce::KeyPress(letter, mods, 0));
    pumpMessages();
}
const juce::ModifierKeys ctrl(juce::ModifierKeys::commandModifier);
const juce::ModifierKeys ctrlShift(juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

// Saved, then the instance goes elsewhere, then the chunk is reopened.
inline void reopenAfterChanges(Editor&, VornSchematicPluginAudioProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation(chunk);
    p.setCurrentProgram(40);
    vorn::test::presets::setRealValue(p, "input", 9.0f);
    p.setStateInformation(chunk.getData(), (int) chunk.getSize());
}

} // namespace vorn::test::browser

using namespace vorn::test::browser;
