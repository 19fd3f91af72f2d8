/*
 * Shows the active preset's name on a button and lets the user step through, recall, save, rename
 * and delete presets from it. Free functions build the menus, turn result codes back into choices
 * and word the questions; the component opens menus and windows asynchronously and passes each
 * result to a handler, which may open the next one. A menu item's code is a range base plus the
 * preset's index in its own table or list, not its place on screen. Changes to the user presets
 * are handed to the processor as background work, with a callback that refreshes the display and
 * reports failures.
 */
#include "editor/PresetBrowser.h"

#include "editor/Layout.h"
#include "editor/Palette.h"
#include "presets/FactoryPresets.h"

#include <numeric>

namespace vorn::editor
{
namespace
{
// Within a thousandth of a step of the finest control, so a value read back through its range still matches.
bool holds(const VornSchematicPluginAudioProcessor& processor, const juce::String& id, float value)
{
    // An id with no parameter in the tree counts as holding, so it can't mark a preset as
    // modified.
    const auto* parameter = processor.getParameterTree().getParameter(id);
    // Both sides are compared in the parameter's normalised 0 to 1 form, which lets one tolerance
    // serve every range. On a linear range from 0 to 10 it comes to 0.0001.
    return parameter == nullptr ||
           std::abs(parameter->getValue() - parameter->convertTo0to1(value)) < 1.0e-5f;
}

const VornSchematicPluginAudioProcessor::UserPreset* findUserPreset(const UserPresetList& presets,
                                                                    const juce::String& name)
{
    // Ignores case and takes the first match. The pointer refers into the caller's list, so it
    // holds only as long as that list is unchanged; callers compare it by address or subtract the
    // list's start to get an index.
    const auto found =
        std::find_if(presets.begin(), presets.end(),
                     [&name](const auto& preset) { return preset.name.equalsIgnoreCase(name); });
    return found != presets.end() ? &*found : nullptr;
}
} // namespace

bool differsFromActivePreset(const VornSchematicPluginAudioProcessor& processor)
{
    // The active preset supplies ids and values, and the test reads the live parameter for each
    // one it is given.
    return processor.getActivePreset().isModified([&processor](const juce::String& id, float value)
                                                  { return holds(processor, id, value); });
}

juce::String presetDisplayText(const VornSchematicPluginAudioProcessor& processor)
{
    const auto [program, userPresetName] = processor.getActivePreset().get();
    // The program number is used as an index unchecked, so it must lie within the factory table.
    // The table's names are raw bytes and go through fromUTF8, or accented letters would come out
    // wrong.
    const auto name = userPresetName.isNotEmpty()
                          ? userPresetName
                          : juce::String::fromUTF8(factoryPresets[(size_t) program].name);
    return name.toUpperCase() + (differsFromActivePreset(processor) ? modifiedMark : "");
}

namespace
{
// The program a fresh instance starts with: first in the menu, outside the groups.
constexpr int defaultProgram = 0;

std::vector<int> inNameOrder(std::vector<int> indices, const std::function<juce::String(int)>& nameOf)
{
    // Natural comparison puts "Lead 2" before "Lead 10". The sort is stable, so names that compare
    // equal keep their index order and the lists and the arrows can't disagree about them.
    std::stable_sort(indices.begin(), indices.end(),
                     [&nameOf](int a, int b) { return nameOf(a).compareNatural(nameOf(b)) < 0; });
    return indices;
}
} // namespace

std::vector<int> userPresetsInNameOrder(const UserPresetList& userPresets)
{
    // Sorts indices rather than presets, because menu codes and processor calls need the position
    // in the stored list. Names {"Pad", "Bass"} give {1, 0}: entry 0 is the first one shown, and
    // its value is where that preset is stored.
    std::vector<int> order((size_t) userPresets.size());
    std::iota(order.begin(), order.end(), 0);
    return inNameOrder(order, [&userPresets](int i) { return userPresets[(size_t) i].name; });
}

juce::PopupMenu createPresetMenu(const UserPresetList& userPresets, int currentProgramIndex,
                                 const juce::String& activeUserPresetName)
{
    juce::PopupMenu menu;
    menu.addItem(preset_menu_ids::saveCurrentSettings, "Save Current Settings...");
    if (!userPresets.empty())
    {
        menu.addItem(preset_menu_ids::deleteUserPreset, "Delete User Preset...");
        menu.addItem(preset_menu_ids::renameUserPreset, "Rename User Preset...");
    }
    menu.addSeparator();

    // The active user preset is ticked; the factory program only while no user preset is active.
    const auto* activeUser =
        activeUserPresetName.isNotEmpty() ? findUserPreset(userPresets, activeUserPresetName) : nullptr;
    // -1 equals no program, so neither the default item nor a category is ticked beside an active
    // user preset. A name that is no longer in the list leaves activeUser null, and the factory
    // program is ticked instead.
    const auto tickedProgram = activeUser == nullptr ? currentProgramIndex : -1;
    if (!userPresets.empty())
    {
        juce::PopupMenu userMenu;
        // The loop runs in display order, but the code carries the stored index. The tick compares
        // addresses, so where names differ only in case a single item gets it.
        for (auto i : userPresetsInNameOrder(userPresets))
            userMenu.addItem(preset_menu_ids::firstUserPreset + i, userPresets[(size_t) i].name, true,
                             &userPresets[(size_t) i] == activeUser);
        menu.addSubMenu("User Presets", userMenu, true, std::unique_ptr<juce::Drawable>{},
                        activeUser != nullptr);
        menu.addSeparator();
    }

    const auto factoryName = [](int i) { return juce::String::fromUTF8(factoryPresets[(size_t) i].name); };
    menu.addItem(preset_menu_ids::firstFactoryPreset + defaultProgram, factoryName(defaultProgram), true,
                 tickedProgram == defaultProgram);
    // The category number is the name's position, so presetCategoryNames must stay in the order of
    // the PresetCategory values. A program whose category has no name there would appear in no
    // submenu.
    for (size_t c = 0; c < presetCategoryNames.size(); ++c)
    {
        std::vector<int> members;
        for (int i = 0; i < numFactoryPresets; ++i)
            if (i != defaultProgram && factoryPresets[(size_t) i].category == (PresetCategory) c)
                members.push_back(i);
        // A category without programs, or with only the default one, gets no submenu.
        if (members.empty())
            continue;
        juce::PopupMenu categoryMenu;
        // Carried up to the parent item, so the path to the current program is visible before the
        // submenu opens.
        auto holdsTicked = false;
        for (auto i : inNameOrder(members, factoryName))
        {
            categoryMenu.addItem(preset_menu_ids::firstFactoryPreset + i, factoryName(i), true,
                                 i == tickedProgram);
            holdsTicked = holdsTicked || i == tickedProgram;
        }
        menu.addSubMenu(presetCategoryNames[c], categoryMenu, true, std::unique_ptr<juce::Drawable>{},
                        holdsTicked);
    }
    return menu;
}

namespace
{
// The delete and rename lists differ only in heading and firstId. The base tells their results
// apart: the preset at index 4 is 30004 in one and 40004 in the other. An empty list gives an
// empty menu, without the heading.
juce::PopupMenu userPresetListMenu(const UserPresetList& userPresets, int firstId,
                                   const juce::String& heading, const juce::String& activeUserPresetName)
{
    juce::PopupMenu menu;
    if (!userPresets.empty())
        menu.addSectionHeader(heading);
    for (auto i : userPresetsInNameOrder(userPresets))
        menu.addItem(firstId + i, userPresets[(size_t) i].name, true,
                     activeUserPresetName.isNotEmpty() &&
                         userPresets[(size_t) i].name.equalsIgnoreCase(activeUserPresetName));
    return menu;
}
} // namespace

juce::PopupMenu createDeleteUserPresetMenu(const UserPresetList& userPresets,
                                           const juce::String& activeUserPresetName)
{
    return userPresetListMenu(userPresets, preset_menu_ids::firstUserPresetToDelete, "Delete which preset?",
                              activeUserPresetName);
}

juce::PopupMenu createRenameUserPresetMenu(const UserPresetList& userPresets,
                                           const juce::String& activeUserPresetName)
{
    return userPresetListMenu(userPresets, preset_menu_ids::firstUserPresetToRename, "Rename which preset?",
                              activeUserPresetName);
}

juce::PopupMenu::Options presetMenuOptions(juce::Component& presetDisplay)
{
    return juce::PopupMenu::Options()
        .withTargetComponent(presetDisplay)
        .withMinimumWidth(presetMenuMinimumWidth)
        .withMaximumNumColumns(1)
        .withStandardItemHeight(presetMenuItemHeight);
}

int presetPositionAfterStep(int position, int step, int numPositions)
{
    // Also keeps the remainder below from dividing by zero.
    if (numPositions <= 0)
        return 0;
    // The remainder takes the sign of the sum, so stepping back from the start needs a correction.
    // With 12 positions, 0 - 1 gives -1 and becomes 11, while 11 + 1 gives 0. Steps larger than
    // the list wrap in the same way.
    const auto moved = (position + step) % numPositions;
    return moved < 0 ? moved + numPositions : moved;
}

PresetMenuChoice interpretPresetMenuResult(int result, int numUserPresets)
{
    using Action = PresetMenuChoice::Action;
    if (result == preset_menu_ids::saveCurrentSettings)
        return {Action::openSaveWindow};
    if (result == preset_menu_ids::deleteUserPreset)
        return {Action::openDeleteMenu};
    if (result == preset_menu_ids::renameUserPreset)
        return {Action::openRenameMenu};
    // Program 0 has code 1, because 0 is what a dismissed menu returns. The factory codes must end
    // before saveCurrentSettings, or a program would be taken for one of the commands tested
    // above.
    if (result >= preset_menu_ids::firstFactoryPreset &&
        result < preset_menu_ids::firstFactoryPreset + numFactoryPresets)
        return {Action::recallFactoryPreset, result - preset_menu_ids::firstFactoryPreset};
    // With 3 user presets, 20002 gives index 2, while 20003 falls through to no action.
    if (result >= preset_menu_ids::firstUserPreset &&
        result - preset_menu_ids::firstUserPreset < numUserPresets)
        return {Action::recallUserPreset, result - preset_menu_ids::firstUserPreset};
    return {};
}

int userPresetIndexToDelete(int result)
{
    // The rename base closes the delete range, so 30000 to 39999 map to 0 to 9999. The length of
    // the list isn't known here; handleDeleteUserPresetMenuResult checks the index against it.
    return result >= preset_menu_ids::firstUserPresetToDelete &&
                   result < preset_menu_ids::firstUserPresetToRename
               ? result - preset_menu_ids::firstUserPresetToDelete
               : -1;
}

int userPresetIndexToRename(int result)
{
    // This is the last range and has no upper end here; handleRenameUserPresetMenuResult compares
    // the index with the list's size before using it.
    return result >= preset_menu_ids::firstUserPresetToRename
               ? result - preset_menu_ids::firstUserPresetToRename
               : -1;
}

juce::String userPresetNameFromTyped(const juce::String& typed)
{
    const auto name = typed.trim();
    return name.isNotEmpty() ? name : juce::String("User Preset");
}
juce::String deleteConfirmationText(const juce::String& presetName)
{
    // The name on a line of its own, so it is not broken where it fits.
    return "Delete the user preset\n\"" + presetName + "\"?\nThis cannot be undone.";
}

juce::String replaceConfirmationText(const juce::String& presetName)
{
    return "A user preset named \"" + presetName + "\" exists. Replace it with the current settings?";
}

juce::String renameReplaceConfirmationText(const juce::String& newName, const juce::String& oldName)
{
    return "A user preset named \"" + newName + "\" exists. Replace it with \"" + oldName + "\"?";
}

PresetBrowser::PresetBrowser(VornSchematicPluginAudioProcessor& processor,
                             juce::LookAndFeel& displayLookAndFeel)
    : processorRef(processor)
{
    display.setName(layout::rowOf(layout::Child::presetDisplayButton).componentName);
    // The button only refers to the look, so the caller must keep displayLookAndFeel alive for as
    // long as this browser.
    display.setLookAndFeel(&displayLookAndFeel);
    display.setColour(juce::TextButton::buttonColourId, presetDisplayBackground);
    display.setColour(juce::TextButton::buttonOnColourId, presetDisplayBackgroundOn);
    display.setColour(juce::TextButton::textColourOffId, presetDisplayInk);
    display.setColour(juce::TextButton::textColourOnId, presetDisplayInk);
    // A plain this is enough here: the button is a member and can't outlive the browser. The
    // asynchronous callbacks below need a SafePointer instead.
    display.onClick = [this] { showPresetMenu(); };
    addAndMakeVisible(display);
    updatePresetDisplay();
}

PresetBrowser::~PresetBrowser()
{
    // What the browser opened goes with it: nothing is left drawn with its look or answering to it.
    for (auto& window : openWindows)
        delete window.getComponent();
    // dismissAllActiveMenus also closes menus that other components opened, so it is called only
    // while one of this browser's own is up.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    // Members are destroyed after this body, so the button lets go of the shared look first.
    display.setLookAndFeel(nullptr);
}

int PresetBrowser::numOpenWindows() const
{
    // A closed window leaves a null entry behind until showWindow next clears the list, so the
    // vector's size would count too many.
    return (int) std::count_if(openWindows.begin(), openWindows.end(),
                               [](const auto& window) { return window != nullptr; });
}

void PresetBrowser::showWindow(juce::AlertWindow* window, std::function<void(int)> onResult)
{
    window->setLookAndFeel(&windowLookAndFeel);
    // Entries turn null when their windows are deleted. Dropping them here keeps the list from
    // growing with each window opened.
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), nullptr), openWindows.end());
    openWindows.emplace_back(window);
    // The modal manager owns the window and deletes it after this callback.
    window->enterModalState(true, juce::ModalCallbackFunction::create(std::move(onResult)), true);
}

void PresetBrowser::resized()
{
    display.setBounds(getLocalBounds());
}

void PresetBrowser::updatePresetDisplay()
{
    // The text is worked out afresh from the processor, so the display follows a changed preset or
    // parameter only when this is called.
    const auto text = presetDisplayText(processorRef);
    if (text != display.getButtonText())
        display.setButtonText(text);
}

void PresetBrowser::stepPreset(int step)
{
    // Refreshed before the list is read, since the order, the active position and the final index
    // below must all come from the same state of it.
    processorRef.getUserPresetStore().refreshWithoutWaiting();
    const auto& userPresets = processorRef.getUserPresetStore().getPresets();
    const auto [program, activeUserPresetName] = processorRef.getActivePreset().get();
    // The user presets follow in the menu's order.
    const auto order = userPresetsInNameOrder(userPresets);
    // Factory programs take positions 0 to numFactoryPresets - 1 and user presets follow. If the
    // active user preset is not in the list, stepping starts from the factory program.
    auto position = program;
    // The pointer difference gives the stored index, and its place in order gives the position.
    // With, say, 40 factory programs and user presets "B" and "A", order is {1, 0}; active "B" has
    // stored index 0, place 1 and position 41. One step on is 42 of 42, which wraps to program 0.
    if (activeUserPresetName.isNotEmpty())
        if (const auto* active = findUserPreset(userPresets, activeUserPresetName))
            position = numFactoryPresets +
                       (int) (std::find(order.begin(), order.end(), (int) (active - userPresets.data())) -
                              order.begin());

    const auto next = presetPositionAfterStep(position, step, numFactoryPresets + (int) userPresets.size());
    // Past the factory programs the position is a place in name order, so it goes back through
    // order to the stored index that applyUserPreset is given.
    if (next < numFactoryPresets)
        recallFactoryPreset(next);
    else
        processorRef.applyUserPreset(order[(size_t) (next - numFactoryPresets)]);
    updatePresetDisplay();
}

// Leaves the button's text alone; both callers run updatePresetDisplay afterwards.
void PresetBrowser::recallFactoryPreset(int program)
{
    processorRef.chooseProgram(program);
    // Hosts that list programs show the one the editor chose.
    processorRef.updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

void PresetBrowser::showPresetMenu()
{
    // Another instance may have saved or deleted presets since this list was read.
    processorRef.getUserPresetStore().refreshWithoutWaiting();
    auto menu = createPresetMenu(processorRef.getUserPresetStore().getPresets(),
                                 processorRef.getActivePreset().getProgram(),
                                 processorRef.getActivePreset().getUserPresetName());
    showMenu(std::move(menu), &PresetBrowser::handlePresetMenuResult);
}

void PresetBrowser::showMenu(juce::PopupMenu menu, void (PresetBrowser::*handler)(int))
{
    // The menu borrows this member look, which is why the destructor has to close an open menu.
    menu.setLookAndFeel(&windowLookAndFeel);
    menuOpen = true;
    menu.showMenuAsync(presetMenuOptions(display),
                       [browser = SafePointer<PresetBrowser>(this), handler](int result)
                       {
                           if (browser == nullptr)
                               return;
                           // Cleared before the handler is posted: the handler may open the delete
                           // or rename menu, which sets the flag again, and clearing it later
                           // would hide that menu from the destructor.
                           browser->menuOpen = false;
                           // A menu or window that follows opens once this menu has left the screen.
                           juce::MessageManager::callAsync(
                               [browser, handler, result]
                               {
                                   // Checked a second time because the browser may be deleted
                                   // between the menu closing and this message arriving. A
                                   // dismissed menu comes through here too, with result 0, and
                                   // each handler ignores it.
                                   if (browser != nullptr)
                                       (browser.getComponent()->*handler)(result);
                               });
                       });
}

void PresetBrowser::handlePresetMenuResult(int result)
{
    using Action = PresetMenuChoice::Action;
    // The size is read now, not when the menu was built, so a code whose index lies past the end
    // of the present list results in no action.
    const auto choice =
        interpretPresetMenuResult(result, (int) processorRef.getUserPresetStore().getPresets().size());
    switch (choice.action)
    {
    case Action::openSaveWindow:
        showSaveUserPresetWindow();
        break;
    case Action::openDeleteMenu:
        showDeleteUserPresetMenu();
        break;
    case Action::openRenameMenu:
        showRenameUserPresetMenu();
        break;
    // Recalls refresh the display straight away. Save, rename and delete leave that to
    // whenWritten, after their background work.
    case Action::recallFactoryPreset:
        recallFactoryPreset(choice.index);
        updatePresetDisplay();
        break;
    case Action::recallUserPreset:
        processorRef.applyUserPreset(choice.index);
        updatePresetDisplay();
        break;
    case Action::nothing:
        break;
    }
}

void PresetBrowser::showDeleteUserPresetMenu()
{
    auto menu = createDeleteUserPresetMenu(processorRef.getUserPresetStore().getPresets(),
                                           processorRef.getActivePreset().getUserPresetName());
    showMenu(std::move(menu), &PresetBrowser::handleDeleteUserPresetMenuResult);
}

void PresetBrowser::handleDeleteUserPresetMenuResult(int result)
{
    const auto index = userPresetIndexToDelete(result);
    // Covers both a dismissed menu, which gives -1, and an index past the end of the present list.
    if (index < 0 || index >= (int) processorRef.getUserPresetStore().getPresets().size())
        return;
    // Copied, because the confirmation is answered after this function has returned, when the
    // list's own string may have moved or gone.
    const auto name = processorRef.getUserPresetStore().getPresets()[(size_t) index].name;
    // Return cancels: deleting cannot be undone.
    showChoiceWindow(
        "Delete User Preset", deleteConfirmationText(name), "Delete", "Cancel",
        [name](PresetBrowser& browser, int choice) { browser.handleDeleteConfirmationResult(choice, name); },
        DefaultButton::cancel);
}

void PresetBrowser::handleDeleteConfirmationResult(int result, const juce::String& presetName)
{
    if (result != 1)
        return;
    // Found by name: the list may have changed while the window was open.
    const auto& presets = processorRef.getUserPresetStore().getPresets();
    // Compares exactly, unlike findUserPreset, so only the preset the question named can match,
    // not one that differs in case.
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&presetName](const auto& preset) { return preset.name == presetName; });
    if (found == presets.end())
        return;
    processorRef.deleteUserPresetInBackground((int) (found - presets.begin()), whenWritten());
}

void PresetBrowser::showChoiceWindow(const juce::String& title, const juce::String& text,
                                     const juce::String& confirm, const juce::String& cancel,
                                     std::function<void(PresetBrowser&, int)> handler,
                                     DefaultButton defaultButton)
{
    auto* window = new KeyboardDialog(title, text);
    const juce::KeyPress returnKey(juce::KeyPress::returnKey), escapeKey(juce::KeyPress::escapeKey);
    // Without a confirm text the window is a plain alert: its one button returns 0 and takes both
    // Return and Escape.
    const auto cancelIsDefault = defaultButton == DefaultButton::cancel || confirm.isEmpty();
    if (confirm.isNotEmpty())
        window->addButton(confirm, 1, cancelIsDefault ? juce::KeyPress() : returnKey);
    // Return belongs to exactly one button. For deleting it is bound to Cancel and the confirm
    // button has no key; for replacing it is bound to the confirm button, and Cancel has Escape
    // alone.
    window->addButton(cancel, 0, escapeKey, cancelIsDefault ? returnKey : juce::KeyPress());
    // The confirm button comes first and the path stops at its ends: where Cancel is the default, the
    // window opens on it and only Shift+Tab, with the mark showing, reaches the button that acts.
    auto* confirmButton = confirm.isNotEmpty() ? window->findButton(confirm) : nullptr;
    auto* cancelButton = window->findButton(cancel);
    std::vector<juce::Component*> order;
    if (confirmButton != nullptr)
        order.push_back(confirmButton);
    order.push_back(cancelButton);
    window->setKeyboardPath(order, cancelIsDefault ? (juce::Component*) cancelButton : confirmButton);
    // Alerts pass a null handler, as closing them needs no further action.
    showWindow(window,
               [browser = SafePointer<PresetBrowser>(this), handler](int result)
               {
                   if (browser != nullptr && handler != nullptr)
                       handler(*browser, result);
               });
    // Comes after showWindow, because a component can take the keyboard focus only once it is on
    // screen.
    if (auto* initial = cancelIsDefault ? (juce::Component*) cancelButton : confirmButton)
        initial->grabKeyboardFocus();
}

void PresetBrowser::alertIfNotWritten()
{
    // The store says once where an unreadable file was kept, or why a write failed.
    auto& store = processorRef.getUserPresetStore();
    const auto notice = store.takeNotice();
    // A failed write takes precedence over a notice, so one call opens at most one alert.
    if (store.hasUnsavedChanges())
    {
        showChoiceWindow("User Preset Not Saved", store.describeWriteFailure(), {}, "OK", nullptr);
    }
    else if (notice.isNotEmpty())
    {
        showChoiceWindow("User Presets", notice, {}, "OK", nullptr);
    }
}

void PresetBrowser::showSaveUserPresetWindow()
{
    showNameWindow(
        "Save User Preset",
        "Name this preset. It will store the current knob, switch, oversampling, and power settings.", {},
        "Save",
        [](PresetBrowser& browser, int result, const juce::String& typed)
        { browser.handleSaveUserPresetWindowResult(result, typed); });
}

void PresetBrowser::showNameWindow(const juce::String& title, const juce::String& text,
                                   const juce::String& initialName, const juce::String& confirm,
                                   std::function<void(PresetBrowser&, int, const juce::String&)> handler)
{
    auto* window = new KeyboardDialog(title, text);
    // "presetName" is the key by which the field is found again, for its contents in the callback
    // and for the focus below; all of them must match.
    window->addTextEditor("presetName", initialName, "Preset name");
    window->addButton(confirm, 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    // The typed text is read from the window inside the callback, while the window still exists.
    // If either the window or the browser is gone, the handler isn't called.
    showWindow(window,
               [browser = SafePointer<PresetBrowser>(this),
                safeWindow = juce::Component::SafePointer<juce::AlertWindow>(window), handler](int result)
               {
                   if (browser != nullptr && safeWindow != nullptr)
                       handler(*browser, result, safeWindow->getTextEditorContents("presetName"));
               });
    // Typing goes to the name field from the start, or Return would store the fallback name instead of
    // the typed one; the field leads the path, so it is also where the focus lands when the window system
    // hands the window its focus only later (a busy machine, another application's window in front).
    if (auto* nameField = window->getTextEditor("presetName"))
    {
        window->setKeyboardPath({nameField, window->findButton(confirm), window->findButton("Cancel")},
                                nameField);
        // For a rename the field starts with the old name; selecting it lets the first key typed
        // replace it.
        nameField->selectAll();
        nameField->grabKeyboardFocus();
    }
}

void PresetBrowser::handleSaveUserPresetWindowResult(int result, const juce::String& typedName)
{
    if (result != 1)
        return;
    // The fallback is applied before the search, so confirming an empty field twice leads to the
    // replace question the second time.
    const auto name = userPresetNameFromTyped(typedName);
    const auto& presets = processorRef.getUserPresetStore().getPresets();
    // Case is ignored, so typing "lead" where "Lead" exists asks before replacing it.
    const auto exists =
        std::any_of(presets.begin(), presets.end(),
                    [&name](const auto& preset) { return preset.name.equalsIgnoreCase(name); });
    if (!exists)
    {
        saveUserPreset(name);
        return;
    }
    showChoiceWindow("Replace User Preset", replaceConfirmationText(name), "Replace", "Cancel",
                     [name](PresetBrowser& browser, int choice)
                     { browser.handleReplaceConfirmationResult(choice, name); });
}

void PresetBrowser::handleReplaceConfirmationResult(int result, const juce::String& presetName)
{
    if (result == 1)
        saveUserPreset(presetName);
}

void PresetBrowser::showRenameUserPresetMenu()
{
    auto menu = createRenameUserPresetMenu(processorRef.getUserPresetStore().getPresets(),
                                           processorRef.getActivePreset().getUserPresetName());
    showMenu(std::move(menu), &PresetBrowser::handleRenameUserPresetMenuResult);
}

void PresetBrowser::handleRenameUserPresetMenuResult(int result)
{
    const auto index = userPresetIndexToRename(result);
    if (index >= 0 && index < (int) processorRef.getUserPresetStore().getPresets().size())
        showRenameUserPresetWindow(processorRef.getUserPresetStore().getPresets()[(size_t) index].name);
}

void PresetBrowser::showRenameUserPresetWindow(const juce::String& presetName)
{
    // The lambda keeps its own copy of the old name, since the reference passed in may point into
    // the store's list and the window is answered later.
    showNameWindow("Rename User Preset", "Give the user preset \"" + presetName + "\" a new name.",
                   presetName, "Rename",
                   [presetName](PresetBrowser& browser, int result, const juce::String& typed)
                   { browser.handleRenameWindowResult(result, presetName, typed); });
}

void PresetBrowser::handleRenameWindowResult(int result, const juce::String& oldName,
                                             const juce::String& typedName)
{
    const auto newName = typedName.trim();
    // An empty name means no change here, where saving would use the fallback. The last test is
    // exact, so a change of case alone still goes ahead.
    if (result != 1 || newName.isEmpty() || newName == oldName)
        return;
    const auto* other = findUserPreset(processorRef.getUserPresetStore().getPresets(), newName);
    // Renaming "lead" to "Lead" finds the preset itself, which is no conflict, so no question is
    // asked. Renaming "lead" to "Bass" where "bass" exists does ask, and shows the existing
    // spelling.
    if (other == nullptr || other->name.equalsIgnoreCase(oldName))
    {
        renameUserPreset(oldName, newName);
        return;
    }
    showChoiceWindow("Replace User Preset", renameReplaceConfirmationText(other->name, oldName), "Replace",
                     "Cancel",
                     [oldName, newName](PresetBrowser& browser, int choice)
                     { browser.handleRenameReplaceConfirmationResult(choice, oldName, newName); });
}

void PresetBrowser::handleRenameReplaceConfirmationResult(int result, const juce::String& oldName,
                                                          const juce::String& newName)
{
    if (result == 1)
        renameUserPreset(oldName, newName);
}

void PresetBrowser::renameUserPreset(const juce::String& oldName, const juce::String& newName)
{
    // Found by name: the list may have changed while the window was open.
    const auto& presets = processorRef.getUserPresetStore().getPresets();
    // An exact match on the old name; if that preset has gone in the meantime, nothing is renamed.
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&oldName](const auto& preset) { return preset.name == oldName; });
    if (found == presets.end())
        return;
    processorRef.renameUserPresetInBackground((int) (found - presets.begin()), newName, whenWritten());
}

void PresetBrowser::saveUserPreset(const juce::String& name)
{
    // The settings are captured at this point, after any replace question, so what is stored is
    // their state on confirming and not when the window opened.
    processorRef.addOrReplaceUserPresetInBackground(processorRef.captureUserPreset(name), whenWritten());
}

std::function<void()> PresetBrowser::whenWritten()
{
    // The background work may finish after the editor has closed, hence the SafePointer. The
    // callback changes components and may open a window, so it has to run on the message thread.
    return [browser = SafePointer<PresetBrowser>(this)]
    {
        if (browser == nullptr)
            return;
        browser->updatePresetDisplay();
        browser->alertIfNotWritten();
    };
}
} // namespace vorn::editor
