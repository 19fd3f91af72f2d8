#include "PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier editorWidthProperty("editorWidth");
const juce::Identifier editorHeightProperty("editorHeight");
const juce::Identifier idProperty("id");
const juce::Identifier valueProperty("value");

bool fitsFiniteFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

// The tree hands each child's "value" to the parameter named by the child's "id", whatever the child's
// type; it lets "nan" and "inf" through the range clamping, and gives a parameter without a child its
// default. A parameter's child without a finite value is dropped, and every parameter left without a child
// gets one holding its current value, so that parameter stays as it is.
void keepCurrentValuesWhereTheStateHasNone(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild(i);
        const auto namesParameter = tree.getParameter(child.getProperty(idProperty).toString()) != nullptr;
        const auto hasUsableValue =
            child.hasProperty(valueProperty) && fitsFiniteFloat(child.getProperty(valueProperty));
        if (namesParameter && !hasUsableValue)
            state.removeChild(i, nullptr);
    }

    for (const auto* id : presetParameterIds)
    {
        const auto* current = tree.getRawParameterValue(id);
        if (current == nullptr || state.getChildWithProperty(idProperty, juce::String(id)).isValid())
            continue;
        juce::ValueTree param("PARAM");
        param.setProperty(idProperty, juce::String(id), nullptr);
        param.setProperty(valueProperty, current->load(), nullptr);
        state.appendChild(param, nullptr);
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
    keepCurrentValuesWhereTheStateHasNone(state, parameters);

    storedEditorWidth.store(static_cast<int>(state.getProperty(editorWidthProperty, 0)));
    storedEditorHeight.store(static_cast<int>(state.getProperty(editorHeightProperty, 0)));
    parameters.replaceState(state);
}
