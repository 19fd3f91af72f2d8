#include "plugin/ParameterAnnouncement.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "state/Migration.h"
#include "state/StateTree.h"
#include "state/StoredNumbers.h"
#include "state/XmlStream.h"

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
    int version = 1;
};

// A finite float, or nothing: "nan" and "inf" would pass the parameters' range clamping.
std::optional<float> readValue(const XmlAttributes& param)
{
    const auto text = param.find(valueProperty.toString().toStdString());
    if (!text.has_value())
        return std::nullopt;
    const auto value = readStoredNumber(*text);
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

int readStoredProgram(const XmlAttributes& element)
{
    const auto text = element.find(presetProgramProperty.toString().toStdString());
    if (!text.has_value())
        return -1;
    const auto value = readStoredNumber(*text);
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}

using StoredValues = std::array<std::optional<float>, parameterTable.size()>;

// For each parameter, the first PARAM naming it with a usable value wins, as the framework's own look-up
// found the first; later duplicates are dropped.
template <typename Holds> void readParam(const XmlAttributes& param, Holds&& holds, StoredValues& values)
{
    const auto id = param.get(idProperty.toString().toStdString());
    const auto* info = std::find_if(parameterTable.begin(), parameterTable.end(),
                                    [&id](const auto& row) { return id == row.id; });
    if (info != parameterTable.end() && holds(*info))
        if (auto& value = values[(size_t) (info - parameterTable.begin())]; !value.has_value())
            value = readValue(param);
}

// The chunk's fields, taken from the parser's stream: the root's attributes, its PARAM children, and the
// first COMPARISON child with its own PARAM children. Tags match ignoring case, as the framework's
// look-ups did; everything else is passed over.
class StoredStateReader
{
public:
    void elementStarts(int depth, std::string_view tag, const XmlAttributes& attributes)
    {
        if (depth == 1)
            readRoot(attributes);
        else if (depth == 2)
        {
            inComparison = false;
            if (tagIs(tag, paramType.toString().toStdString()))
                readParam(
                    attributes, [](const ParameterInfo&) { return true; }, stored.values);
            else if (!comparisonFound && tagIs(tag, comparisonType.toString().toStdString()))
                readComparison(attributes);
        }
        else if (depth == 3 && inComparison && tagIs(tag, paramType.toString().toStdString()))
            readParam(
                attributes, [](const ParameterInfo& info) { return Comparison::holds(info); },
                comparisonValues);
    }

    StoredState take()
    {
        if (comparisonFound)
        {
            stored.keptComparison = juce::ValueTree(comparisonType);
            auto& kept = stored.keptComparison;
            if (comparisonProgram >= 0)
                kept.setProperty(presetProgramProperty, comparisonProgram, nullptr);
            if (comparisonPreset.isNotEmpty())
                kept.setProperty(userPresetProperty, comparisonPreset, nullptr);
            for (size_t i = 0; i < parameterTable.size(); ++i)
            {
                if (!comparisonValues[i].has_value())
                    continue;
                juce::ValueTree param(paramType);
                param.setProperty(idProperty, juce::String(parameterTable[i].id), nullptr);
                param.setProperty(valueProperty, *comparisonValues[i], nullptr);
                kept.appendChild(param, nullptr);
            }
            // Without a kept setting, the comparison starts afresh, as it did before chunks held one.
            if (slotIsB)
                stored.comparisonSlot = Comparison::Slot::b;
        }
        return std::move(stored);
    }

private:
    void readRoot(const XmlAttributes& root)
    {
        stored.editorSize = {readStoredSize(root.get(editorWidthProperty.toString().toStdString())),
                             readStoredSize(root.get(editorHeightProperty.toString().toStdString()))};
        stored.program = readStoredProgram(root);
        stored.version = chunkVersion(root.get(versionProperty.toString().toStdString()));
        stored.userPresetName = cleanPresetName(root.get(userPresetProperty.toString().toStdString()));
        slotIsB = root.get(comparisonSlotProperty.toString().toStdString()) ==
                  Comparison::letter(Comparison::Slot::b);
    }

    // A kept comparison setting, with only what applying it can use: finite values of the parameters a
    // comparison holds, and a valid preset.
    void readComparison(const XmlAttributes& comparison)
    {
        comparisonFound = inComparison = true;
        comparisonProgram = readStoredProgram(comparison);
        comparisonPreset = cleanPresetName(comparison.get(userPresetProperty.toString().toStdString()));
    }

    StoredState stored;
    bool slotIsB = false, comparisonFound = false, inComparison = false;
    int comparisonProgram = -1;
    juce::String comparisonPreset;
    StoredValues comparisonValues;
};

// A real chunk holds about two kilobytes of text. A hostile one of tens of megabytes would take seconds
// and gigabytes to parse on the host's thread, so longer text is ignored like any corrupt chunk.
constexpr int maxStateChunkTextBytes = 4 * 1024 * 1024;

// The framework's wrapping begins with its magic number, taken here from the framework's own writer.
juce::uint32 chunkMagicNumber()
{
    static const auto magic = []
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("M"), block);
        return juce::ByteOrder::littleEndianInt(block.getData());
    }();
    return magic;
}

// The framework's binary XML wrapping, read by its rules: at least 9 bytes, the magic number, a stored
// length above 0, and at most min(stored length, size - 8) bytes of text, ending at a zero byte. Text
// that is not valid UTF-8 or longer than maxStateChunkTextBytes is refused, and so is XML the reader
// refuses.
std::optional<StoredState> readChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt(data) != chunkMagicNumber())
        return std::nullopt;
    const auto storedLength =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return std::nullopt;

    const auto* text = static_cast<const char*>(data) + 8;
    const auto length = std::min(storedLength, sizeInBytes - 8);
    if (length > maxStateChunkTextBytes)
        return std::nullopt;
    if (!juce::CharPointer_UTF8::isValidString(text, length))
        return std::nullopt;
    const auto* end = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(length)));
    const auto textLength = end != nullptr ? static_cast<size_t>(end - text) : static_cast<size_t>(length);
    // The framework's parser took a byte order mark for text before the root and refused the chunk (its
    // writer never puts one there).
    if (textLength >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0)
        return std::nullopt;
    // The framework read no further than its root's end, but refused a chunk whose text then did not
    // end with '>'.
    auto last = textLength;
    while (last > 0 && juce::CharacterFunctions::isWhitespace(text[last - 1]))
        --last;
    if (last == 0 || text[last - 1] != '>')
        return std::nullopt;

    StoredStateReader reader;
    const XmlVisitor visitor{[&reader](int depth, std::string_view tag, const XmlAttributes& attributes)
                             { reader.elementStarts(depth, tag, attributes); },
                             {}};
    if (!readXml({text, textLength}, visitor).succeeded())
        return std::nullopt;
    return reader.take();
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
    auto read = readChunk(data, sizeInBytes);
    if (!read.has_value())
        return;
    auto& stored = *read;
    migrate(stored.version, stored.values);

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
