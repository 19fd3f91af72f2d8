#include "editor/PresetBrowser.h"

#include "FactoryPresets.h"
#include "editor/PluginEditor.h"

namespace vorneditor
{
juce::String presetDisplayText(const VornSchematicPluginAudioProcessor& processor)
{
    if (processor.activeUserPresetName.isNotEmpty())
        return processor.activeUserPresetName.toUpperCase();
    const auto program = std::clamp(processor.currentProgramIndex.load(), 0, numFactoryPresets - 1);
    return juce::String::fromUTF8(factoryPresets[(size_t) program].name).toUpperCase();
}

juce::PopupMenu createPresetMenu(const UserPresetList& userPresets, int currentProgramIndex)
{
    juce::PopupMenu menu;
    menu.addItem(presetMenuIds::saveCurrentSettings, "Save Current Settings...");
    if (!userPresets.empty())
        menu.addItem(presetMenuIds::deleteUserPreset, "Delete User Preset...");
    menu.addSeparator();

    if (!userPresets.empty())
    {
        juce::PopupMenu userMenu;
        for (size_t i = 0; i < userPresets.size(); ++i)
            userMenu.addItem(presetMenuIds::firstUserPreset + (int) i, userPresets[i].name);
        menu.addSubMenu("User Presets", userMenu);
        menu.addSeparator();
    }

    for (int i = 0; i < numFactoryPresets; ++i)
        menu.addItem(presetMenuIds::firstFactoryPreset + i,
                     juce::String::fromUTF8(factoryPresets[(size_t) i].name), true, i == currentProgramIndex);
    return menu;
}

juce::PopupMenu createDeleteUserPresetMenu(const UserPresetList& userPresets)
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < userPresets.size(); ++i)
        menu.addItem(presetMenuIds::firstUserPresetToDelete + (int) i, userPresets[i].name);
    return menu;
}

juce::PopupMenu::Options presetMenuOptions(juce::Component& presetDisplay)
{
    return juce::PopupMenu::Options()
        .withTargetComponent(presetDisplay)
        .withMinimumWidth(presetMenuMinimumWidth)
        .withMaximumNumColumns(1)
        .withStandardItemHeight(presetMenuItemHeight);
}

PresetMenuChoice interpretPresetMenuResult(int result, int numUserPresets)
{
    using Action = PresetMenuChoice::Action;
    if (result == presetMenuIds::saveCurrentSettings)
        return {Action::openSaveWindow};
    if (result == presetMenuIds::deleteUserPreset)
        return {Action::openDeleteMenu};
    if (result >= presetMenuIds::firstFactoryPreset &&
        result < presetMenuIds::firstFactoryPreset + numFactoryPresets)
        return {Action::recallFactoryPreset, result - presetMenuIds::firstFactoryPreset};
    if (result >= presetMenuIds::firstUserPreset && result - presetMenuIds::firstUserPreset < numUserPresets)
        return {Action::recallUserPreset, result - presetMenuIds::firstUserPreset};
    return {};
}

int userPresetIndexToDelete(int result)
{
    return result >= presetMenuIds::firstUserPresetToDelete ? result - presetMenuIds::firstUserPresetToDelete
                                                            : -1;
}

juce::String userPresetNameFromTyped(const juce::String& typed)
{
    const auto name = typed.trim();
    return name.isNotEmpty() ? name : juce::String("User Preset");
}

// A backup made of an unreadable preset file, or a failed write, is the user's to know about.
void showUserPresetFileNotice(VornSchematicPluginAudioProcessor& processor)
{
    if (const auto notice = processor.takeUserPresetFileNotice(); notice.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "User Presets", notice);
}
} // namespace vorneditor

//==============================================================================
using Editor = VornSchematicPluginAudioProcessorEditor;

void Editor::updatePresetDisplay()
{
    const auto text = vorneditor::presetDisplayText(processorRef);
    if (text != presetDisplayButton.getButtonText())
        presetDisplayButton.setButtonText(text);
}

void Editor::showPresetMenu()
{
    // Another instance may have saved or deleted presets since this list was read.
    processorRef.refreshUserPresets();
    vorneditor::createPresetMenu(processorRef.userPresets, processorRef.currentProgramIndex.load())
        .showMenuAsync(vorneditor::presetMenuOptions(presetDisplayButton),
                       [editor = SafePointer<Editor>(this)](int result)
                       {
                           if (editor != nullptr)
                               editor->handlePresetMenuResult(result);
                       });
}

void Editor::handlePresetMenuResult(int result)
{
    using Action = vorneditor::PresetMenuChoice::Action;
    const auto choice = vorneditor::interpretPresetMenuResult(result, (int) processorRef.userPresets.size());
    switch (choice.action)
    {
    case Action::openSaveWindow:
        showSaveUserPresetWindow();
        break;
    case Action::openDeleteMenu:
        showDeleteUserPresetMenu();
        break;
    case Action::recallFactoryPreset:
        processorRef.setCurrentProgram(choice.index);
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

void Editor::showDeleteUserPresetMenu()
{
    vorneditor::createDeleteUserPresetMenu(processorRef.userPresets)
        .showMenuAsync(vorneditor::presetMenuOptions(presetDisplayButton),
                       [editor = SafePointer<Editor>(this)](int result)
                       {
                           if (editor != nullptr)
                               editor->handleDeleteUserPresetMenuResult(result);
                       });
}

void Editor::handleDeleteUserPresetMenuResult(int result)
{
    const auto index = vorneditor::userPresetIndexToDelete(result);
    if (index < 0)
        return;
    processorRef.deleteUserPreset(index);
    updatePresetDisplay();
    vorneditor::showUserPresetFileNotice(processorRef);
}

void Editor::showSaveUserPresetWindow()
{
    auto* window = new juce::AlertWindow(
        "Save User Preset",
        "Name this preset. It will store the current knob, switch, oversampling, and power settings.",
        juce::MessageBoxIconType::NoIcon, nullptr);
    window->addTextEditor("presetName", {}, "Preset name");
    window->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    // The modal manager owns the window and deletes it after this callback.
    window->enterModalState(
        true,
        juce::ModalCallbackFunction::create(
            [editor = SafePointer<Editor>(this),
             safeWindow = juce::Component::SafePointer<juce::AlertWindow>(window)](int result)
            {
                if (editor != nullptr && safeWindow != nullptr)
                    editor->handleSaveUserPresetWindowResult(result,
                                                             safeWindow->getTextEditorContents("presetName"));
            }),
        true);
    // The buttons come first in focus order, so typing would otherwise go nowhere until the field is
    // clicked, and return would store the fallback name instead of the typed one. The field also
    // joins the front of the order, so it is where the focus lands when the window system hands the
    // window its focus only later (a busy machine, another application's window in front).
    if (auto* nameField = window->getTextEditor("presetName"))
    {
        nameField->setExplicitFocusOrder(1);
        nameField->grabKeyboardFocus();
    }
}

void Editor::handleSaveUserPresetWindowResult(int result, const juce::String& typedName)
{
    if (result != 1)
        return;
    processorRef.addOrReplaceUserPreset(
        processorRef.captureUserPreset(vorneditor::userPresetNameFromTyped(typedName)));
    updatePresetDisplay();
    vorneditor::showUserPresetFileNotice(processorRef);
}
