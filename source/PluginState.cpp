#include "PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier editorWidthProperty("editorWidth");
const juce::Identifier editorHeightProperty("editorHeight");
const juce::Identifier valueProperty("value");

bool fitsFiniteFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

// The tree hands every child's "value" to the parameter with that child's "id", whatever the child's
// type, and a "nan" or "inf" there would pass the range clamping. Such a child is dropped, so its
// parameter keeps its current value.
void removeNonFiniteValues(juce::ValueTree& state)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild(i);
        if (child.hasProperty(valueProperty) && !fitsFiniteFloat(child.getProperty(valueProperty)))
            state.removeChild(i, nullptr);
    }
}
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
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

// The framework's reader refuses a chunk shorter than 9 bytes, a wrong magic number and a stored length
// of 0 or less, and reads at most min(stored length, size - 8) bytes of text.
void VornSchematicPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    if (!state.isValid())
        return;
    removeNonFiniteValues(state);

    storedEditorWidth.store(static_cast<int>(state.getProperty(editorWidthProperty, 0)));
    storedEditorHeight.store(static_cast<int>(state.getProperty(editorHeightProperty, 0)));
    parameters.replaceState(state);
}
