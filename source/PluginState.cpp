#include "PluginProcessor.h"

namespace
{
const juce::Identifier editorWidthProperty("editorWidth");
const juce::Identifier editorHeightProperty("editorHeight");
} // namespace

void VornSchematicPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    const auto width = storedEditorWidth.load();
    const auto height = storedEditorHeight.load();
    if (width > 0 && height > 0)
    {
        state.setProperty(editorWidthProperty, width, nullptr);
        state.setProperty(editorHeightProperty, height, nullptr);
    }
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VornSchematicPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    if (!state.isValid())
        return;

    storedEditorWidth.store(static_cast<int>(state.getProperty(editorWidthProperty, 0)));
    storedEditorHeight.store(static_cast<int>(state.getProperty(editorHeightProperty, 0)));
    parameters.replaceState(state);
}
