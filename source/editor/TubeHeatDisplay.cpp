#include "editor/Lettering.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"

void VornSchematicPluginAudioProcessorEditor::TubeHeatDisplay::paint(juce::Graphics&) {}
