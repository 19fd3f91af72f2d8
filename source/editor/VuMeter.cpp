/*
 * The editor's nested meter class draws nothing: its paint is empty.
 */
#include "editor/Images.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"

void VornSchematicPluginAudioProcessorEditor::VintageVuMeter::paint(juce::Graphics&) {}
