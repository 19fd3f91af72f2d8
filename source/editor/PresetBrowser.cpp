#include "editor/PresetBrowser.h"

#include "FactoryPresets.h"
#include "editor/Layout.h"
#include "editor/Palette.h"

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

PresetBrowser::PresetBrowser(VornSchematicPluginAudioProcessor& processor,
                             juce::LookAndFeel& displayLookAndFeel)
    : processorRef(processor)
{
    display.setName(layout::rowOf(layout::Child::presetDisplayButton).componentName);
    display.setLookAndFeel(&displayLookAndFeel);
    display.setColour(juce::TextButton::buttonColourId, presetDisplayBackground);
    display.setColour(juce::TextButton::buttonOnColourId, presetDisplayBackgroundOn);
    display.setColour(juce::TextButton::textColourOffId, presetDisplayInk);
    display.setColour(juce::TextButton::textColourOnId, presetDisplayInk);
    display.onClick = [this] { showPresetMenu(); };
    addAndMakeVisible(display);
    updatePresetDisplay();
}

PresetBrowser::~PresetBrowser()
{
    display.setLookAndFeel(nullptr);
}

void PresetBrowser::resized()
{
    display.setBounds(getLocalBounds());
}

void PresetBrowser::updatePresetDisplay()
{
    const auto text = presetDisplayText(processorRef);
    if (text != display.getButtonText())
        display.setButtonText(text);
}

void PresetBrowser::showPresetMenu()
{
    // Another instance may have saved or deleted presets since this list was read.
    processorRef.refreshUserPresets();
    createPresetMenu(processorRef.userPresets, processorRef.currentProgramIndex.load())
        .showMenuAsync(presetMenuOptions(display),
                       [browser = SafePointer<PresetBrowser>(this)](int result)
                       {
                           if (browser != nullptr)
                               browser->handlePresetMenuResult(result);
                       });
}

void PresetBrowser::handlePresetMenuResult(int result)
{
    using Action = PresetMenuChoice::Action;
    const auto choice = interpretPresetMenuResult(result, (int) processorRef.userPresets.size());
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

void PresetBrowser::showDeleteUserPresetMenu()
{
    createDeleteUserPresetMenu(processorRef.userPresets)
        .showMenuAsync(presetMenuOptions(display),
                       [browser = SafePointer<PresetBrowser>(this)](int result)
                       {
                           if (browser != nullptr)
                               browser->handleDeleteUserPresetMenuResult(result);
                       });
}

void PresetBrowser::handleDeleteUserPresetMenuResult(int result)
{
    const auto index = userPresetIndexToDelete(result);
    if (index < 0)
        return;
    processorRef.deleteUserPreset(index);
    updatePresetDisplay();
    vorneditor::showUserPresetFileNotice(processorRef);
}

void PresetBrowser::showSaveUserPresetWindow()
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
            [browser = SafePointer<PresetBrowser>(this),
             safeWindow = juce::Component::SafePointer<juce::AlertWindow>(window)](int result)
            {
                if (browser != nullptr && safeWindow != nullptr)
                    browser->handleSaveUserPresetWindowResult(
                        result, safeWindow->getTextEditorContents("presetName"));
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

void PresetBrowser::handleSaveUserPresetWindowResult(int result, const juce::String& typedName)
{
    if (result != 1)
        return;
    processorRef.addOrReplaceUserPreset(processorRef.captureUserPreset(userPresetNameFromTyped(typedName)));
    updatePresetDisplay();
    vorneditor::showUserPresetFileNotice(processorRef);
}
} // namespace vorneditor
