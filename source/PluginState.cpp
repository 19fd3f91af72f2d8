#include "FactoryPresets.h"
#include "ParameterAnnouncement.h"
#include "PluginProcessor.h"
#include "StateTree.h"
#include "StoredNumbers.h"
#include "XmlNesting.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace stateTree;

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
        juce::ValueTree param(paramType);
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

Comparison::Slot readComparisonSlot(const juce::ValueTree& tree)
{
    return tree.getProperty(comparisonSlotProperty).toString() == Comparison::letter(Comparison::Slot::b)
               ? Comparison::Slot::b
               : Comparison::Slot::a;
}

// A kept comparison setting from a chunk, with only what applying it can use: finite values of the
// parameters a comparison holds, and a valid preset. Invalid when there is none.
juce::ValueTree readKeptComparison(const juce::ValueTree& state)
{
    const auto stored = state.getChildWithName(comparisonType);
    if (!stored.isValid())
        return {};
    juce::ValueTree kept(comparisonType);
    if (const auto program = readProgram(stored); program >= 0)
        kept.setProperty(presetProgramProperty, program, nullptr);
    if (const auto name = stored.getProperty(userPresetProperty).toString().trim(); name.isNotEmpty())
        kept.setProperty(userPresetProperty, name, nullptr);
    for (const auto& info : parameterTable)
    {
        if (!Comparison::holds(info))
            continue;
        const auto param = stored.getChildWithProperty(idProperty, juce::String(info.id));
        const auto value = param.isValid() && param.hasProperty(valueProperty)
                               ? readStoredNumber(param.getProperty(valueProperty).toString())
                               : std::numeric_limits<double>::quiet_NaN();
        if (!fitsFiniteFloat(value))
            continue;
        juce::ValueTree keptParam(paramType);
        keptParam.setProperty(idProperty, juce::String(info.id), nullptr);
        keptParam.setProperty(valueProperty, value, nullptr);
        kept.appendChild(keptParam, nullptr);
    }
    return kept;
}
} // namespace

int stateTree::readProgram(const juce::ValueTree& state)
{
    if (!state.hasProperty(presetProgramProperty))
        return -1;
    const auto value = readStoredNumber(state.getProperty(presetProgramProperty).toString());
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}

void VornSchematicPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameterTree.copyState();
    if (const auto size = storedEditorSize.get(); size.isStored())
    {
        state.setProperty(editorWidthProperty, size.width, nullptr);
        state.setProperty(editorHeightProperty, size.height, nullptr);
    }
    const auto [program, userPresetName] = activePreset.get();
    state.setProperty(presetProgramProperty, program, nullptr);
    if (userPresetName.isNotEmpty())
        state.setProperty(userPresetProperty, userPresetName, nullptr);
    else
        state.removeProperty(userPresetProperty, nullptr);
    state.removeChild(state.getChildWithName(comparisonType), nullptr);
    if (const auto [slot, kept] = comparison.getState(); kept.isValid())
    {
        state.setProperty(comparisonSlotProperty, Comparison::letter(slot), nullptr);
        state.appendChild(kept, nullptr);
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
    const auto keptComparison = readKeptComparison(state);
    const auto comparisonSlot = readComparisonSlot(state);
    // Not left in the tree, where the next chunk would carry it whatever the comparison becomes.
    for (auto stored = state.getChildWithName(comparisonType); stored.isValid();
         stored = state.getChildWithName(comparisonType))
        state.removeChild(stored, nullptr);
    state.removeProperty(comparisonSlotProperty, nullptr);
    keepCurrentValuesWhereTheStateHasNone(state, parameterTree);

    storedEditorSize.set({readStoredSize(state.getProperty(editorWidthProperty)),
                          readStoredSize(state.getProperty(editorHeightProperty))});
    const auto program = readProgram(state);
    const auto userPresetName = state.getProperty(userPresetProperty).toString().trim();
    parameterTree.replaceState(state);
    announceStoredParameterValues(parameterTree);
    // Without a kept setting, the comparison starts afresh, as it did before chunks held one.
    comparison.setState(keptComparison.isValid() ? comparisonSlot : Comparison::Slot::a, keptComparison);
    // Steps recorded before the restore would take back values the chunk replaced.
    editHistory.clearFromAnyThread();
    if (program >= 0 || userPresetName.isNotEmpty())
        activePreset.restoreState(program, userPresetName);
}
