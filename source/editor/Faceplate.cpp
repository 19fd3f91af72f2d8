#include "editor/Images.h"
#include "editor/Layout.h"
#include "editor/Lettering.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"

void VornSchematicPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF161513));
}
