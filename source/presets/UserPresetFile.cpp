/*
 * Turns the user preset XML into a list of presets and a list back into XML, and picks the name
 * for a backup. readUserPresetFile works in stages: the path is checked, the bytes are read and
 * decoded, the XML is parsed, and PresetListReader collects the presets from the parser's
 * callbacks. A stage that fails leaves its reason in reading.problem and returns early with no
 * presets. Nothing here writes to disk; keepBeforeWriting tells the caller whether the file has to
 * be set aside before it is overwritten.
 */
#include "presets/UserPresetFile.h"

#include "platform/Platform.h"
#include "presets/Utf8Repair.h"
#include "state/StoredNumbers.h"
#include "state/XmlStream.h"

#include <cerrno>
#include <cstring>

namespace
{
// The reader and the writer share these names, so they are the file format: with a changed root
// tag, preset files already on disk would be refused and set aside at the next write.
constexpr const char* rootTag = "USER_PRESETS";
constexpr const char* presetTag = "PRESET";
constexpr const char* paramTag = "PARAM";
constexpr const char* nameAttribute = "name";
constexpr const char* idAttribute = "id";
constexpr const char* valueAttribute = "value";

juce::String tooLargeProblem()
{
    return "it is larger than " + juce::String(maxUserPresetFileBytes / (1024 * 1024)) +
           " MB, the most a user preset file may hold";
}

// What makes the path unusable as a file before any byte is read; empty when it is a file or missing.
juce::String problemWithPath(const juce::File& file)
{
    using vorn::platform::FileKind;
    const auto status = vorn::platform::statusOf(file);
    switch (status.kind)
    {
    case FileKind::missing:
        return {};
    case FileKind::unreachable:
        return status.error == ELOOP
                   ? juce::String("it is a symbolic link that loops back on itself")
                   : "it cannot be reached (" + vorn::platform::describeError(status.error) + ")";
    case FileKind::folder:
        return "it is a folder, not a file";
    case FileKind::other:
        return "it is not a regular file";
    case FileKind::regular:
        break;
    }
    // A file of exactly 8388608 bytes passes. The capped read later agrees: it asks for one byte
    // more than that and refuses when it gets it.
    return status.size > maxUserPresetFileBytes ? tooLargeProblem() : juce::String();
}

// The text of the file as the framework decoded it: UTF-16 with its byte order mark converted, UTF-8 with
// bytes that are not UTF-8 read as U+FFFD (saying so in reading.repair). Nothing when it cannot be read.
std::optional<juce::String> readFileText(const juce::File& file, UserPresetFileReading& reading)
{
    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in(file);
        if (in.failedToOpen())
        {
            reading.problem = "it cannot be read (" + in.getStatus().getErrorMessage().toLowerCase() + ")";
            return std::nullopt;
        }
        // Read no further than the cap: the file may have grown since it was measured.
        if (in.readIntoMemoryBlock(bytes, maxUserPresetFileBytes + 1) > maxUserPresetFileBytes)
        {
            reading.problem = tooLargeProblem();
            return std::nullopt;
        }
    }
    const auto* data = static_cast<const char*>(bytes.getData());
    auto size = bytes.getSize();
    // The framework's decoder reads a byte past a file that holds nothing but the UTF-8 mark.
    if (size == 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
        size = 0;
    // Looked for before UTF-8, because the bytes FE and FF of a UTF-16 mark never occur in valid
    // UTF-8 and would be replaced as damage. The size test keeps the look at two bytes inside the
    // data.
    const auto utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data));
    if (utf16 || juce::CharPointer_UTF8::isValidString(data, (int) size))
        return juce::String::createStringFromData(data, (int) size);
    int replaced = 0;
    auto text = decodeUtf8Replacing(data, size, replaced);
    reading.repair = juce::String(replaced) + (replaced == 1 ? " byte that is" : " bytes that are") +
                     " not UTF-8 read as U+FFFD";
    return text;
}

juce::String describeRefusal(const vorn::state::XmlReading& xml)
{
    using vorn::state::XmlRefusal;
    switch (xml.refusal)
    {
    case XmlRefusal::none:
        break;
    case XmlRefusal::notWellFormed:
        return "it is not well-formed XML (" + xml.detail + ")";
    case XmlRefusal::tooDeep:
        return "its elements are nested deeper than " + juce::String(vorn::state::maxXmlNesting) + " levels";
    case XmlRefusal::declarations:
        return "it declares entities or a document type";
    case XmlRefusal::strayAmpersand:
        return "it is not well-formed XML (an '&' that starts no reference)";
    case XmlRefusal::nameBeyondAscii:
        return "it names an element or attribute with characters beyond ASCII";
    case XmlRefusal::invalidName:
        return "it names an element or attribute with a digit, '-' or '.' first";
    case XmlRefusal::instructionInContent:
        return "it holds a processing instruction inside an element";
    }
    return {};
}

// The presets, taken from the parser's stream: PRESET children of the root, each with its PARAM children.
// Tags match ignoring case, as the framework's look-ups did; everything else is passed over.
class PresetListReader
{
public:
    // The depth counts the root as 1, so a PRESET is taken at 2 and a PARAM at 3. current has a
    // value just while a named PRESET is open, which is how a PARAM under a nameless preset or
    // under another element is passed over.
    void elementStarts(int depth, std::string_view tag, const vorn::state::XmlAttributes& attributes)
    {
        using vorn::state::tagIs;
        if (depth == 1)
        {
            rootName = juce::String::fromUTF8(tag.data(), (int) tag.size());
            rightRoot = tagIs(tag, rootTag);
        }
        else if (depth == 2 && rightRoot && tagIs(tag, presetTag))
        {
            // " Kick " gives the name "Kick" and the written name " Kick "; a name of spaces alone
            // makes no preset.
            const auto written = attributes.get(nameAttribute);
            if (auto name = written.trim(); name.isNotEmpty())
            {
                current = UserPreset{std::move(name), {}};
                currentWrittenName = written;
            }
        }
        else if (depth == 3 && current.has_value() && tagIs(tag, paramTag))
            readParam(attributes);
    }

    void elementEnds(int depth)
    {
        if (depth == 2 && current.has_value())
        {
            // A preset without a usable value is dropped. Both lists grow together, so
            // writtenNames[i] stays the spelling of presets[i].
            if (!current->values.empty())
            {
                presets.push_back(std::move(*current));
                writtenNames.add(currentWrittenName);
            }
            // A moved-from optional still has a value, so without this the PARAMs of a later
            // nameless PRESET would be added to a leftover.
            current.reset();
        }
    }

    juce::String rootName;
    bool rightRoot = false;
    std::vector<UserPreset> presets;
    juce::StringArray writtenNames;
    juce::StringArray droppedValues;

private:
    void readParam(const vorn::state::XmlAttributes& param)
    {
        const auto id = param.get(idAttribute);
        if (id.isEmpty())
            return;
        const auto text = param.get(valueAttribute);
        const auto value = readStoredNumber(text);
        // An ID that comes twice keeps its last accepted value, as a refused one does not erase an
        // earlier one.
        if (fitsFiniteFloat(value))
            current->values[id] = static_cast<float>(value);
        else
            droppedValues.add("preset '" + current->name + "': " + id + "=\"" + text +
                              "\" left out, not a finite number");
    }

    std::optional<UserPreset> current;
    juce::String currentWrittenName;
};

} // namespace

UserPresetFileReading readUserPresetFile(const juce::File& file)
{
    UserPresetFileReading reading;
    reading.problem = problemWithPath(file);
    if (reading.problem.isNotEmpty())
    {
        // Too large to read, but its bytes are the user's all the same.
        reading.keepBeforeWriting = vorn::platform::statusOf(file).kind == vorn::platform::FileKind::regular;
        return reading;
    }
    // A missing file ends here with neither a list nor a problem, which sets it apart from a file
    // that exists but cannot be used.
    if (!file.existsAsFile())
        return reading;

    const auto text = readFileText(file, reading);
    if (!text.has_value())
    {
        reading.keepBeforeWriting = true;
        return reading;
    }
    if (text->trim().isEmpty())
    {
        // Nothing in it to lose.
        reading.problem = "it is empty";
        reading.keepBeforeWriting = reading.repair.isNotEmpty();
        return reading;
    }

    PresetListReader list;
    // Points into text's own storage, so text must stay alive and unchanged until readXml returns.
    const auto* utf8 = text->toRawUTF8();
    const auto xml = vorn::state::readXml(
        {utf8, std::strlen(utf8)},
        {[&list](int depth, std::string_view tag, const vorn::state::XmlAttributes& attributes)
         { list.elementStarts(depth, tag, attributes); },
         [&list](int depth) { list.elementEnds(depth); }});
    // Assumed until the document has proved to be a preset list, so that both refusals below
    // return with it set. Presets collected before a parse error stay in the local list and are
    // dropped with it.
    reading.keepBeforeWriting = true;
    if (!xml.succeeded())
    {
        reading.problem = describeRefusal(xml);
        return reading;
    }
    if (!list.rightRoot)
    {
        reading.problem = "its root element is <" + list.rootName + ">, not <" + juce::String(rootTag) + ">";
        return reading;
    }
    reading.keepBeforeWriting = reading.repair.isNotEmpty();
    reading.presets = std::move(list.presets);
    reading.writtenNames = std::move(list.writtenNames);
    reading.droppedValues = std::move(list.droppedValues);
    return reading;
}

juce::File userPresetBackupFileFor(const juce::File& file, juce::Time when)
{
    const auto stem = file.getFileNameWithoutExtension() + ".unreadable-" + when.formatted("%Y%m%d-%H%M%S");
    auto backup = file.getSiblingFile(stem + file.getFileExtension());
    // exists() follows links, so a link whose target is gone needs its own test to count as a
    // taken name. The first backup has no number; the next ones in the same second end in -2, -3
    // and so on.
    for (int number = 2; backup.exists() || backup.isSymbolicLink(); ++number)
        backup = file.getSiblingFile(stem + "-" + juce::String(number) + file.getFileExtension());
    return backup;
}

juce::String createUserPresetsText(const std::vector<UserPreset>& presets)
{
    juce::XmlElement root(rootTag);
    for (const auto& preset : presets)
    {
        auto* presetElement = root.createNewChildElement(presetTag);
        presetElement->setAttribute(nameAttribute, preset.name);
        for (const auto& [id, value] : preset.values)
        {
            auto* param = presetElement->createNewChildElement(paramTag);
            param->setAttribute(idAttribute, id);
            // Each float has an exact double, so widening loses nothing.
            param->setAttribute(valueAttribute, static_cast<double>(value));
        }
    }
    return root.toString();
}
