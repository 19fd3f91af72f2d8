#pragma once

#include "editor/KeyboardDialog.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
// Result codes of the preset menus; 0 is a dismissed menu.
namespace preset_menu_ids
{
inline constexpr int firstFactoryPreset = 1; // factory preset i is item i + 1
inline constexpr int saveCurrentSettings = 10001;
inline constexpr int deleteUserPreset = 10002;
inline constexpr int renameUserPreset = 10003;
inline constexpr int firstUserPreset = 20000;         // recall user preset i: 20000 + i
inline constexpr int firstUserPresetToDelete = 30000; // in the delete menu: 30000 + i
inline constexpr int firstUserPresetToRename = 40000; // in the rename menu: 40000 + i
} // namespace preset_menu_ids

inline constexpr int presetMenuMinimumWidth = 210;
inline constexpr int presetMenuItemHeight = 23;

using UserPresetList = std::vector<VornSchematicPluginAudioProcessor::UserPreset>;

// Whether a parameter the active preset holds (the user preset, else the factory program) now has
// another value.
bool differsFromActivePreset(const VornSchematicPluginAudioProcessor& processor);

inline constexpr const char* modifiedMark = " *";

// The active user preset's name, else the current factory program's, in upper case, with the modified
// mark while differsFromActivePreset.
juce::String presetDisplayText(const VornSchematicPluginAudioProcessor& processor);

// Save, delete and rename (with user presets), a separator, the "User Presets" submenu and a separator (with
// user presets), the default program, then a submenu per preset category; each list is in name order. What
// is active is ticked with its submenu: the active user preset, else the current program.
juce::PopupMenu createPresetMenu(const UserPresetList& userPresets, int currentProgramIndex,
                                 const juce::String& activeUserPresetName = {});
// The pick lists of the delete and rename windows: a heading ("Delete which preset?"), then the user
// presets in the menu's order, the active one ticked.
juce::PopupMenu createDeleteUserPresetMenu(const UserPresetList& userPresets,
                                           const juce::String& activeUserPresetName = {});
juce::PopupMenu createRenameUserPresetMenu(const UserPresetList& userPresets,
                                           const juce::String& activeUserPresetName = {});

// The user presets' indices in the one order every list and the arrows follow: by name, numbers in
// names counted as numbers.
std::vector<int> userPresetsInNameOrder(const UserPresetList& userPresets);

// Where stepping from a position of the preset list lands: the factory presets in table order, then the
// user presets in name order, wrapping at both ends.
int presetPositionAfterStep(int position, int step, int numPositions);

// Both menus open at the preset display, in one column.
juce::PopupMenu::Options presetMenuOptions(juce::Component& presetDisplay);

struct PresetMenuChoice
{
    enum class Action
    {
        nothing,
        openSaveWindow,
        openDeleteMenu,
        openRenameMenu,
        recallFactoryPreset,
        recallUserPreset
    };

    Action action = Action::nothing;
    int index = -1; // program index or user preset index for the recalls

    bool operator==(const PresetMenuChoice&) const = default;
};

// What a result of the preset menu asks for, with numUserPresets the length of the list it was built from.
PresetMenuChoice interpretPresetMenuResult(int result, int numUserPresets);

// The user preset a result of the delete (rename) menu names, or -1 for none.
int userPresetIndexToDelete(int result);
int userPresetIndexToRename(int result);

// The name a typed text stores under: trimmed, and "User Preset" when nothing is left.
juce::String userPresetNameFromTyped(const juce::String& typed);

// The texts of the browser's confirmations and alerts.
juce::String deleteConfirmationText(const juce::String& presetName);
juce::String replaceConfirmationText(const juce::String& presetName);
juce::String renameReplaceConfirmationText(const juce::String& newName, const juce::String& oldName);

// The preset display and what it opens: a button showing the active preset's name, the preset menu,
// the delete menu and the save window. Menus and window act on the processor only while this
// browser (and so its editor) still exists.
class PresetBrowser : public juce::Component
{
public:
    PresetBrowser(VornSchematicPluginAudioProcessor& processor, juce::LookAndFeel& displayLookAndFeel);
    ~PresetBrowser() override;

    void resized() override;

    void updatePresetDisplay();
    // Recalls the preset step places after (or, negative, before) the active one.
    void stepPreset(int step);
    void showPresetMenu();
    void showDeleteUserPresetMenu();
    void showSaveUserPresetWindow();
    void showRenameUserPresetMenu();
    void showRenameUserPresetWindow(const juce::String& presetName);
    // What the menus and the windows do with their results; 0 is a dismissed menu.
    void handlePresetMenuResult(int result);
    void handleDeleteUserPresetMenuResult(int result);
    void handleSaveUserPresetWindowResult(int result, const juce::String& typedName);
    // 1 confirms, anything else cancels.
    void handleDeleteConfirmationResult(int result, const juce::String& presetName);
    void handleReplaceConfirmationResult(int result, const juce::String& presetName);
    void handleRenameUserPresetMenuResult(int result);
    void handleRenameWindowResult(int result, const juce::String& oldName, const juce::String& typedName);
    void handleRenameReplaceConfirmationResult(int result, const juce::String& oldName,
                                               const juce::String& newName);

    juce::TextButton& displayButton() { return display; }
    // The browser's windows still open (a save, rename or confirmation window, or an alert).
    int numOpenWindows() const;

private:
    void recallFactoryPreset(int program);
    // Opens a menu at the display; its result goes to handler while this browser exists.
    void showMenu(juce::PopupMenu menu, void (PresetBrowser::*handler)(int));
    void saveUserPreset(const juce::String& name);
    void renameUserPreset(const juce::String& oldName, const juce::String& newName);
    // A window with a name field (result 1 for the confirm button) whose typed text goes to the handler.
    void showNameWindow(const juce::String& title, const juce::String& text, const juce::String& initialName,
                        const juce::String& confirm,
                        std::function<void(PresetBrowser&, int, const juce::String&)> handler);
    enum class DefaultButton
    {
        confirm,
        cancel
    };
    // A window with the given buttons (result 1 first, then 0); Return presses the default one, Escape
    // cancels. The result goes to the handler while this browser exists.
    void showChoiceWindow(const juce::String& title, const juce::String& text, const juce::String& confirm,
                          const juce::String& cancel, std::function<void(PresetBrowser&, int)> handler,
                          DefaultButton defaultButton = DefaultButton::confirm);
    // Opens a window modally and keeps it for closing with the browser.
    void showWindow(juce::AlertWindow* window, std::function<void(int)> onResult);
    // After a change to the user preset list: an alert when it did not reach the file.
    void alertIfNotWritten();
    // What a change made in the background does when it is done: shows the list's new state, and the
    // alert, while this browser exists.
    std::function<void()> whenWritten();

    VornSchematicPluginAudioProcessor& processorRef;
    // Declared before everything that draws with it. The menus and windows drawn with it close with the
    // browser, before it goes.
    DialogLookAndFeel windowLookAndFeel;
    juce::TextButton display;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openWindows;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};
} // namespace vorn::editor
