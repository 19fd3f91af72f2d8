#include "presets/UserPresetFile.h"

#include "platform/Platform.h"
#include "presets/Utf8Repair.h"
#include "state/StoredNumbers.h"
#include "state/XmlNesting.h"

#include <cerrno>
#include <cstring>

namespace
{
constexpr const char* rootTag = "USER_PRESETS";
constexpr const char* presetTag = "PRESET";
constexpr const char* paramTag = "PARAM";
const juce::Identifier nameAttribute("name");
const juce::Identifier idAttribute("id");
const juce::Identifier valueAttribute("value");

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
    return status.size > maxUserPresetFileBytes ? tooLargeProblem() : juce::String();
}

// The framework's XML parser can step past the end of text that is not valid UTF-8, so such text is
// repaired first; a document nested deeper than the parser's recursion can bear is refused. A UTF-16
// file, with its byte order mark, is converted by the framework.
std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file, UserPresetFileReading& reading)
{
    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in(file);
        if (in.failedToOpen())
        {
            reading.problem = "it cannot be read (" + in.getStatus().getErrorMessage().toLowerCase() + ")";
            return {};
        }
        // Read no further than the cap: the file may have grown since it was measured.
        if (in.readIntoMemoryBlock(bytes, maxUserPresetFileBytes + 1) > maxUserPresetFileBytes)
        {
            reading.problem = tooLargeProblem();
            return {};
        }
    }
    const auto* data = static_cast<const char*>(bytes.getData());
    auto size = bytes.getSize();
    // The framework's decoder reads a byte past a file that holds nothing but the UTF-8 mark.
    if (size == 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
        size = 0;
    const auto utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data));
    juce::String text;
    if (utf16 || juce::CharPointer_UTF8::isValidString(data, (int) size))
        text = juce::String::createStringFromData(data, (int) size);
    else
    {
        int replaced = 0;
        text = decodeUtf8Replacing(data, size, replaced);
        reading.repair = juce::String(replaced) + (replaced == 1 ? " byte that is" : " bytes that are") +
                         " not UTF-8 read as U+FFFD";
    }

    const auto utf8 = text.toRawUTF8();
    switch (checkXmlNesting({utf8, std::strlen(utf8)}, maxXmlNesting))
    {
    case XmlNestingCheck::within:
        break;
    case XmlNestingCheck::tooDeep:
        reading.problem = "its elements are nested deeper than " + juce::String(maxXmlNesting) + " levels";
        return {};
    case XmlNestingCheck::declarations:
        reading.problem = "it declares entities or a document type";
        return {};
    case XmlNestingCheck::strayAmpersand:
        reading.problem = "it is not well-formed XML (an '&' that starts no reference)";
        return {};
    case XmlNestingCheck::nameBeyondAscii:
        reading.problem = "it names an element or attribute with characters beyond ASCII";
        return {};
    case XmlNestingCheck::invalidName:
        reading.problem = "it names an element or attribute with a digit, '-' or '.' first";
        return {};
    case XmlNestingCheck::instructionInContent:
        reading.problem = "it holds a processing instruction inside an element";
        return {};
    }
    juce::XmlDocument document(text);
    auto root = document.getDocumentElement();
    // The parser carries on past some errors (a root left unclosed by a cut-off file) and returns what
    // it has; writing that back would lose the rest, so such a file is refused too.
    if (document.getLastParseError().isNotEmpty())
        root.reset();
    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        reading.problem = text.trim().isEmpty() ? juce::String("it is empty")
                          : error.isEmpty()     ? juce::String("it is not well-formed XML")
                                                : "it is not well-formed XML (" + error + ")";
    }
    return root;
}

bool hasTagIgnoringCase(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase(tag);
}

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
    if (!file.existsAsFile())
        return reading;

    const auto root = parseXmlFile(file, reading);
    const auto isEmpty = reading.problem == "it is empty";
    reading.keepBeforeWriting = reading.repair.isNotEmpty() || (reading.problem.isNotEmpty() && !isEmpty);
    if (root == nullptr)
        return reading;
    if (!hasTagIgnoringCase(*root, rootTag))
    {
        reading.problem = "its root element is <" + root->getTagName() + ">, not <" + rootTag + ">";
        reading.keepBeforeWriting = true;
        return reading;
    }

    std::vector<UserPreset> presets;
    for (const auto* presetElement : root->getChildIterator())
    {
        if (!hasTagIgnoringCase(*presetElement, presetTag))
            continue;

        const auto written = presetElement->getStringAttribute(nameAttribute);
        UserPreset preset{written.trim(), {}};
        if (preset.name.isEmpty())
            continue;

        for (const auto* param : presetElement->getChildIterator())
        {
            if (!hasTagIgnoringCase(*param, paramTag))
                continue;
            const auto id = param->getStringAttribute(idAttribute);
            if (id.isEmpty())
                continue;
            const auto text = param->getStringAttribute(valueAttribute);
            const auto value = readStoredNumber(text);
            if (fitsFiniteFloat(value))
                preset.values[id] = static_cast<float>(value);
            else
                reading.droppedValues.add("preset '" + preset.name + "': " + id + "=\"" + text +
                                          "\" left out, not a finite number");
        }

        if (!preset.values.empty())
        {
            presets.push_back(std::move(preset));
            reading.writtenNames.add(written);
        }
    }
    reading.presets = std::move(presets);
    return reading;
}

juce::File userPresetBackupFileFor(const juce::File& file, juce::Time when)
{
    const auto stem = file.getFileNameWithoutExtension() + ".unreadable-" + when.formatted("%Y%m%d-%H%M%S");
    auto backup = file.getSiblingFile(stem + file.getFileExtension());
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
            param->setAttribute(valueAttribute, static_cast<double>(value));
        }
    }
    return root.toString();
}
