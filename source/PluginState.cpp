#include "ParameterAnnouncement.h"
#include "PluginProcessor.h"
#include "StoredNumbers.h"
#include "XmlNesting.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const juce::Identifier editorWidthProperty("editorWidth");
const juce::Identifier editorHeightProperty("editorHeight");
const juce::Identifier idProperty("id");
const juce::Identifier valueProperty("value");

// The tree hands each child's "value" to the parameter named by the child's "id", whatever the child's
// type. It would let "nan" and "inf" through the range clamping and give a parameter without a child its
// default. So every such value is read here: a finite one is stored back as a number, a child without one
// is dropped, and each parameter left without a child gets one holding its current value.
void keepCurrentValuesWhereTheStateHasNone(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild(i);
        if (tree.getParameter(child.getProperty(idProperty).toString()) == nullptr)
            continue;
        const auto value = child.hasProperty(valueProperty)
                               ? readStoredNumber(child.getProperty(valueProperty).toString())
                               : std::numeric_limits<double>::quiet_NaN();
        if (fitsFiniteFloat(value))
            child.setProperty(valueProperty, value, nullptr);
        else
            state.removeChild(i, nullptr);
    }

    for (const auto& info : parameterTable)
    {
        const auto* id = info.id;
        const auto* current = tree.getRawParameterValue(id);
        if (current == nullptr || state.getChildWithProperty(idProperty, juce::String(id)).isValid())
            continue;
        juce::ValueTree param("PARAM");
        param.setProperty(idProperty, juce::String(id), nullptr);
        param.setProperty(valueProperty, current->load(), nullptr);
        state.appendChild(param, nullptr);
    }
}

int readStoredSize(const juce::var& property)
{
    const auto value = readStoredNumber(property.toString());
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, (double) std::numeric_limits<int>::min(),
                                       (double) std::numeric_limits<int>::max()));
}

// A real chunk holds about two kilobytes of text. A hostile one of tens of megabytes would take seconds
// and gigabytes to parse on the host's thread, so longer text is ignored like any corrupt chunk.
constexpr int maxStateChunkTextBytes = 4 * 1024 * 1024;

// The framework's binary XML wrapping, read by its rules: at least 9 bytes, the magic number, a stored
// length above 0, and at most min(stored length, size - 8) bytes of text, ending at a zero byte. Text
// that is not valid UTF-8 is refused too, as the XML parser can step past the end of it, and so is text
// nested deeper than the parser's recursion can bear, or longer than maxStateChunkTextBytes.
std::unique_ptr<juce::XmlElement> readChunkXml(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicNumber = 0x21324356;
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt(data) != magicNumber)
        return {};
    const auto storedLength =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*>(data) + 8;
    const auto length = std::min(storedLength, sizeInBytes - 8);
    if (length > maxStateChunkTextBytes)
        return {};
    if (!juce::CharPointer_UTF8::isValidString(text, length))
        return {};
    const auto* end = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(length)));
    const auto textLength = end != nullptr ? static_cast<size_t>(end - text) : static_cast<size_t>(length);
    if (!isXmlNestingWithin({text, textLength}, maxXmlNesting))
        return {};
    return juce::parseXML(juce::String::fromUTF8(text, length));
}
} // namespace

void announceStoredParameterValues(juce::AudioProcessorValueTreeState& tree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto* stored =
            ranged != nullptr ? tree.getRawParameterValue(ranged->getParameterID()) : nullptr;
        if (stored == nullptr)
            continue;
        const auto exact = ranged->convertTo0to1(stored->load());
        if (ranged->getValue() != exact)
            ranged->setValueNotifyingHost(exact);
        else
            ranged->sendValueChangedMessageToListeners(exact);
    }
}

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

void VornSchematicPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readChunkXml(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    if (!state.isValid())
        return;
    keepCurrentValuesWhereTheStateHasNone(state, parameters);

    storedEditorWidth.store(readStoredSize(state.getProperty(editorWidthProperty)));
    storedEditorHeight.store(readStoredSize(state.getProperty(editorHeightProperty)));
    parameters.replaceState(state);
    announceStoredParameterValues(parameters);
}
