#include "FactoryPresets.h"
#include "editor/PluginEditor.h"

void VornSchematicPluginAudioProcessorEditor::updatePresetDisplay()
{
    const auto index =
        juce::jlimit(0, (int) factoryPresets.size() - 1, processorRef.currentProgramIndex.load());
    const auto name = juce::String(factoryPresets[(size_t) index].name).toUpperCase();
    if (presetDisplayButton.getButtonText() != name)
        presetDisplayButton.setButtonText(name);
}

void VornSchematicPluginAudioProcessorEditor::showPresetMenu() {}

void VornSchematicPluginAudioProcessorEditor::showDeleteUserPresetMenu() {}

void VornSchematicPluginAudioProcessorEditor::showSaveUserPresetWindow() {}
