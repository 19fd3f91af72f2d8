#include "plugin/ParameterAnnouncement.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "state/Migration.h"
#include "state/StateTree.h"
#include "state/StoredNumbers.h"
#include "state/XmlNesting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace vorn::state;

const juce::Identifier versionProperty("version");

// What a chunk holds that this plug-in reads; everything else in it is dropped.
struct StoredState
{
    std::array<std::optional<float>, parameterTable.size()> values;
    StoredEditorSize::Size editorSize;
    int program = -1;
    juce::String userPresetName;
    Comparison::Slot comparisonSlot = Comparison::Slot::a;
    juce::ValueTree keptComparison;
};

// A finite float, or nothing: "nan" and "inf" would pass the parameters' range clamping.
std::optional<float> readValue(const juce::XmlElement& param)
{
    if (!param.hasAttribute(valueProperty.toString()))
        return std::nullopt;
    const auto value = readStoredNumber(param.getStringAttribute(valueProperty.toString()));
    return fitsFiniteFloat(value) ? std::optional<float>((float) value) : std::nullopt;
}

int readStoredSize(const juce::String& text)
{
    const auto value = readStoredNumber(text);
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, (double) std::numeric_limits<int>::min(),
                                       (double) std::numeric_limits<int>::max()));
}

int readStoredProgram(const juce::XmlElement& element)
{
    if (!element.hasAttribute(presetProgramProperty.toString()))
        return -1;
    const auto value = readStoredNumber(element.getStringAttribute(presetProgramProperty.toString()));
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}

// Tags match ignoring case, as the framework's look-ups do, without their complaint about it.
template <typename Visit>
void forEachChildNamed(const juce::XmlElement& element, const juce::Identifier& tag, Visit&& visit)
{
    for (const auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag.toString()) && !visit(*child))
            return;
}

// For each parameter, the first PARAM child naming it with a usable value wins, as the framework's own
// look-up found the first; later duplicates are dropped.
template <typename Holds>
void readParams(const juce::XmlElement& element, Holds&& holds,
                std::array<std::optional<float>, parameterTable.size()>& values)
{
    forEachChildNamed(element, paramType,
                      [&](const juce::XmlElement& child)
                      {
                          const auto id = child.getStringAttribute(idProperty.toString());
                          const auto* info = std::find_if(parameterTable.begin(), parameterTable.end(),
                                                          [&id](const auto& row) { return id == row.id; });
                          if (info != parameterTable.end() && holds(*info))
                          {
                              auto& value = values[(size_t) (info - parameterTable.begin())];
                              if (!value.has_value())
                                  value = readValue(child);
                          }
                          return true;
                      });
}

// A kept comparison setting, with only what applying it can use: finite values of the parameters a
// comparison holds, and a valid preset. Invalid when there is none.
juce::ValueTree readKeptComparison(const juce::XmlElement& root)
{
    const juce::XmlElement* stored = nullptr;
    forEachChildNamed(root, comparisonType,
                      [&stored](const juce::XmlElement& child)
                      {
                          stored = &child;
                          return false;
                      });
    if (stored == nullptr)
        return {};
    juce::ValueTree kept(comparisonType);
    if (const auto program = readStoredProgram(*stored); program >= 0)
        kept.setProperty(presetProgramProperty, program, nullptr);
    if (const auto name = cleanPresetName(stored->getStringAttribute(userPresetProperty.toString()));
        name.isNotEmpty())
        kept.setProperty(userPresetProperty, name, nullptr);
    std::array<std::optional<float>, parameterTable.size()> values;
    readParams(
        *stored, [](const ParameterInfo& info) { return Comparison::holds(info); }, values);
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        if (!values[i].has_value())
            continue;
        juce::ValueTree param(paramType);
        param.setProperty(idProperty, juce::String(parameterTable[i].id), nullptr);
        param.setProperty(valueProperty, *values[i], nullptr);
        kept.appendChild(param, nullptr);
    }
    return kept;
}

StoredState readState(const juce::XmlElement& root)
{
    StoredState stored;
    readParams(
        root, [](const ParameterInfo&) { return true; }, stored.values);
    stored.editorSize = {readStoredSize(root.getStringAttribute(editorWidthProperty.toString())),
                         readStoredSize(root.getStringAttribute(editorHeightProperty.toString()))};
    stored.program = readStoredProgram(root);
    stored.userPresetName = cleanPresetName(root.getStringAttribute(userPresetProperty.toString()));
    stored.keptComparison = readKeptComparison(root);
    // Without a kept setting, the comparison starts afresh, as it did before chunks held one.
    if (stored.keptComparison.isValid() &&
        root.getStringAttribute(comparisonSlotProperty.toString()) == Comparison::letter(Comparison::Slot::b))
        stored.comparisonSlot = Comparison::Slot::b;
    return stored;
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
    // The parser accepts a document cut short after its root's opening; a whole one ends with '>'.
    auto last = textLength;
    while (last > 0 && juce::CharacterFunctions::isWhitespace(text[last - 1]))
        --last;
    if (last == 0 || text[last - 1] != '>')
        return {};
    return juce::parseXML(juce::String::fromUTF8(text, length));
}
} // namespace

// Written in one order, with only the fields below, whatever the restored chunk held.
void VornSchematicPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree state(parametersType);
    state.setProperty(versionProperty, currentStateVersion, nullptr);
    if (const auto size = storedEditorSize.get(); size.isStored())
    {
        state.setProperty(editorWidthProperty, size.width, nullptr);
        state.setProperty(editorHeightProperty, size.height, nullptr);
    }
    const auto [program, userPresetName] = activePreset.get();
    state.setProperty(presetProgramProperty, program, nullptr);
    if (userPresetName.isNotEmpty())
        state.setProperty(userPresetProperty, userPresetName, nullptr);
    const auto [slot, kept] = comparison.getState();
    if (kept.isValid())
        state.setProperty(comparisonSlotProperty, Comparison::letter(slot), nullptr);
    for (const auto& info : parameterTable)
    {
        juce::ValueTree param(paramType);
        param.setProperty(idProperty, juce::String(info.id), nullptr);
        param.setProperty(valueProperty, parameterTree.getRawParameterValue(info.id)->load(), nullptr);
        state.appendChild(param, nullptr);
    }
    if (kept.isValid())
        state.appendChild(kept, nullptr);
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VornSchematicPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readChunkXml(data, sizeInBytes);
    if (xml == nullptr)
        return;
    auto stored = readState(*xml);
    migrate(chunkVersion(xml->getStringAttribute(versionProperty.toString())), stored.values);

    // The tree takes exactly the fifteen parameters; one the chunk has no usable value for keeps its
    // current value (the framework alone would give it its default).
    juce::ValueTree state(parametersType);
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto* id = parameterTable[i].id;
        juce::ValueTree param(paramType);
        param.setProperty(idProperty, juce::String(id), nullptr);
        param.setProperty(valueProperty,
                          stored.values[i].value_or(parameterTree.getRawParameterValue(id)->load()), nullptr);
        state.appendChild(param, nullptr);
    }

    storedEditorSize.set(stored.editorSize);
    parameterTree.replaceState(state);
    announceStoredParameterValues(parameterTree);
    restoredValuesReport.request();
    comparison.setState(stored.comparisonSlot, stored.keptComparison);
    // Steps recorded before the restore would take back values the chunk replaced.
    editHistory.clearFromAnyThread();
    if (stored.program >= 0 || stored.userPresetName.isNotEmpty())
        activePreset.restoreState(stored.program, stored.userPresetName);
}
