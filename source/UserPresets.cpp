/*
 * Finds, reads, changes and writes the XML file that holds the user's presets, and moves presets
 * to and from the plug-in's parameters. A read checks the raw text before parsing it and yields
 * either a list, possibly empty, or nothing; callers rely on that difference. Adding, deleting and
 * retrying a failed write all go through changeUserPresetsOnDisk, which edits a fresh reading,
 * adopts the result and writes it. When that write fails the change stays in memory with
 * userPresetsUnsaved set, and the next refreshUserPresets tries again. Capturing and applying a
 * preset do not touch the file.
 */
#include "PluginProcessor.h"
#include "StoredNumbers.h"
#include "UserPresetFile.h"
#include "XmlNesting.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The reader and the writer share these names, so changing one makes files already saved
// unreadable or drops part of them.
constexpr const char* rootTag = "USER_PRESETS";
constexpr const char* presetTag = "PRESET";
constexpr const char* paramTag = "PARAM";
const juce::Identifier nameAttribute("name");
const juce::Identifier idAttribute("id");
const juce::Identifier valueAttribute("value");

// The framework's XML parser can step past the end of text that is not valid UTF-8, so such a file is
// refused rather than parsed; so is one nested deeper than the parser's recursion can bear. A UTF-16
// file, with its byte order mark, is converted by the framework. On failure, problem says why.
std::unique_ptr<juce::XmlElement> parseXmlFile(const juce::File& file, juce::String& problem)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
    {
        problem = "it cannot be read";
        return {};
    }
    // The checks and the conversion below take the size as an int, so a larger file must be turned
    // away before the cast.
    if (bytes.getSize() > static_cast<size_t>(std::numeric_limits<int>::max()))
    {
        problem = "it is too large";
        return {};
    }
    const auto* data = static_cast<const char*>(bytes.getData());
    const auto size = static_cast<int>(bytes.getSize());
    // A byte order mark takes two bytes, so shorter data is not probed for one. UTF-16 text would
    // fail the UTF-8 check and therefore bypasses it.
    const auto utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data));
    if (!utf16 && !juce::CharPointer_UTF8::isValidString(data, size))
    {
        problem = "it is not valid UTF-8 text";
        return {};
    }
    // From here on the text is UTF-8 whatever the file held, so the nesting check measures the
    // same text that is parsed.
    const auto text = juce::String::createStringFromData(data, size);
    const auto utf8 = text.toRawUTF8();
    if (!isXmlNestingWithin({utf8, std::strlen(utf8)}, maxXmlNesting))
    {
        problem = "its elements are nested deeper than " + juce::String(maxXmlNesting) +
                  " levels (or it declares entities)";
        return {};
    }
    juce::XmlDocument document(text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        // The parser may fail without a message, so blank text and a missing message each get
        // wording of their own.
        problem = text.trim().isEmpty() ? juce::String("it is empty")
                  : error.isEmpty()     ? juce::String("it is not well-formed XML")
                                        : "it is not well-formed XML (" + error + ")";
    }
    return root;
}

bool hasTagIgnoringCase(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase(tag);
}

// Presets keep their list order, which becomes the order after the next read; within a preset the
// map sorts the parameters by ID. The root owns every element added below it.
std::unique_ptr<juce::XmlElement>
createUserPresetsXml(const std::vector<VornSchematicPluginAudioProcessor::UserPreset>& presets)
{
    auto root = std::make_unique<juce::XmlElement>(rootTag);
    for (const auto& preset : presets)
    {
        auto* presetElement = root->createNewChildElement(presetTag);
        presetElement->setAttribute(nameAttribute, preset.name);
        for (const auto& [id, value] : preset.values)
        {
            auto* param = presetElement->createNewChildElement(paramTag);
            param->setAttribute(idAttribute, id);
            param->setAttribute(valueAttribute, static_cast<double>(value));
        }
    }
    return root;
}

// The framework's own XML file writer ignores short writes (a full disk), which would let a truncated
// temporary file replace a good one; so the bytes that reached the file are counted here.
bool writeThroughTemporaryFile(const juce::File& target, const juce::String& text)
{
    if (target.isDirectory())
        return false; // never replaced, and the framework would retry for half a second
    // The temporary file lies beside the target and is deleted by its destructor, so each early
    // return below leaves the old preset file untouched.
    juce::TemporaryFile temporary(target);
    const auto bytes = text.toUTF8();
    // The size includes the terminating null, which must not reach the file: "abc" counts 4 bytes
    // and 3 are written.
    const auto numBytes = bytes.sizeInBytes() - 1;
    {
        // The inner block closes the stream before the size is checked and the file is moved; an
        // open file could block the move on Windows.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.write(bytes.getAddress(), numBytes))
            return false;
        // Written bytes may still sit in the stream's buffer, so a failure can first show up in
        // the status after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (temporary.getFile().getSize() != static_cast<juce::int64>(numBytes))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::File VornSchematicPluginAudioProcessor::defaultUserPresetsFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vorn Plugins")
        .getChildFile("Vorn Passive Tube EQ")
        .getChildFile("User Presets.xml");
}

juce::File VornSchematicPluginAudioProcessor::resolveUserPresetsFile()
{
    // A relative path is taken from the working folder, as a shell user expects.
    const auto redirected = juce::SystemStats::getEnvironmentVariable("VORN_USER_PRESETS_FILE", {});
    // An empty variable counts as unset. An absolute path replaces the working folder altogether.
    if (redirected.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(redirected);
    return defaultUserPresetsFile();
}

// A missing file gives no list and sets no problem, while a file that fails a check gives no list
// and a reason. Single bad values do not fail the file; they are listed in droppedValues.
UserPresetFileReading readUserPresetFile(const juce::File& file)
{
    using UserPreset = VornSchematicPluginAudioProcessor::UserPreset;
    UserPresetFileReading reading;
    if (!file.existsAsFile())
        return reading;

    const auto root = parseXmlFile(file, reading.problem);
    if (root == nullptr)
        return reading;
    if (!hasTagIgnoringCase(*root, rootTag))
    {
        reading.problem = "its root element is <" + root->getTagName() + ">, not <" + rootTag + ">";
        return reading;
    }

    // Filled separately and handed over at the end, so a list in the result means the whole file
    // was gone through.
    std::vector<UserPreset> presets;
    for (const auto* presetElement : root->getChildIterator())
    {
        if (!hasTagIgnoringCase(*presetElement, presetTag))
            continue;

        // Trimmed as addOrReplaceUserPreset trims, so that names from the file and names being
        // saved compare alike.
        UserPreset preset{presetElement->getStringAttribute(nameAttribute).trim(), {}};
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
            // Tested before the cast, because converting a double outside float's range is
            // undefined. When an ID occurs twice, the later usable value wins.
            if (fitsFiniteFloat(value))
                preset.values[id] = static_cast<float>(value);
            else
                reading.droppedValues.add("preset '" + preset.name + "': " + id + "=\"" + text +
                                          "\" left out, not a finite number");
        }

        // A preset whose values were all dropped is left out as well. Presets with equal names are
        // all kept, in file order.
        if (!preset.values.empty())
            presets.push_back(std::move(preset));
    }
    // A valid file without presets gives an empty list rather than nothing, so
    // changeUserPresetsOnDisk starts from empty instead of from the instance's own list.
    reading.presets = std::move(presets);
    return reading;
}

// For callers that only need the list; the reason for a failure and the dropped values are
// discarded.
std::optional<std::vector<VornSchematicPluginAudioProcessor::UserPreset>>
VornSchematicPluginAudioProcessor::readUserPresets(const juce::File& file)
{
    return readUserPresetFile(file).presets;
}

// Unlike refreshUserPresets, this empties the list when the file is missing or unreadable.
void VornSchematicPluginAudioProcessor::loadUserPresets()
{
    userPresets = readUserPresets(userPresetsFile).value_or(std::vector<UserPreset>{});
}

// Writes the list as it stands, without reading the file first; changes to single presets go
// through changeUserPresetsOnDisk.
void VornSchematicPluginAudioProcessor::saveUserPresets() const
{
    writeUserPresets();
}

bool VornSchematicPluginAudioProcessor::writeUserPresets() const
{
    const auto text = createUserPresetsXml(userPresets)->toString();
    // The folder must exist before the temporary file can be created in it. If it cannot be made,
    // the stream fails to open and the write returns false.
    userPresetsFile.getParentDirectory().createDirectory();
    return writeThroughTemporaryFile(userPresetsFile, text);
}

void VornSchematicPluginAudioProcessor::refreshUserPresets()
{
    if (userPresetsUnsaved)
    {
        // Adds the presets whose names the file lacks: with A and B on disk and B and C here, the
        // result is A, B, C, with B as the file has it.
        changeUserPresetsOnDisk(
            [this](std::vector<UserPreset>& onDisk)
            {
                for (const auto& mine : userPresets)
                    if (std::none_of(onDisk.begin(), onDisk.end(),
                                     [&mine](const UserPreset& p)
                                     { return p.name.equalsIgnoreCase(mine.name); }))
                        onDisk.push_back(mine);
            });
        return;
    }
    // Without a readable file the current list stays.
    if (auto onDisk = readUserPresets(userPresetsFile))
        userPresets = std::move(*onDisk);
}

// Other open instances write the same file, so every change is applied to what the file holds now
// rather than to this instance's copy, which may be stale. Only when the file cannot be read is the
// instance's own list the base, so that nothing it holds is lost.
void VornSchematicPluginAudioProcessor::changeUserPresetsOnDisk(
    const std::function<void(std::vector<UserPreset>&)>& change)
{
    // The change works on a separate list, so it can still read userPresets, as the retry in
    // refreshUserPresets does.
    auto presets = readUserPresets(userPresetsFile).value_or(userPresets);
    change(presets);
    // Must come before the write, since writeUserPresets writes userPresets. The list is adopted
    // even if the write then fails.
    userPresets = std::move(presets);
    userPresetsUnsaved = !writeUserPresets();
}

VornSchematicPluginAudioProcessor::UserPreset
VornSchematicPluginAudioProcessor::captureUserPreset(const juce::String& name) const
{
    UserPreset preset{name, {}};
    // IDs unknown to the parameter tree give null and are skipped. The values are the parameters'
    // real ones, not normalised to 0..1.
    for (const auto* id : presetParameterIds)
        if (const auto* value = parameters.getRawParameterValue(id))
            preset.values[id] = value->load();
    return preset;
}

void VornSchematicPluginAudioProcessor::addOrReplaceUserPreset(const UserPreset& preset)
{
    // The loader skips nameless and empty presets, so storing one would only lose it later.
    const UserPreset stored{preset.name.trim(), preset.values};
    if (stored.name.isEmpty() || stored.values.empty())
        return;

    changeUserPresetsOnDisk(
        [&stored](std::vector<UserPreset>& presets)
        {
            const auto existing =
                std::find_if(presets.begin(), presets.end(),
                             [&stored](const UserPreset& p) { return p.name.equalsIgnoreCase(stored.name); });
            // The whole entry is replaced, name included: saving "Warm" over "warm" keeps the
            // position and takes the new spelling.
            if (existing != presets.end())
                *existing = stored;
            else
                presets.push_back(stored);
        });
    noteUserPresetChosen(stored.name);
}

void VornSchematicPluginAudioProcessor::deleteUserPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(userPresets.size()))
        return;

    // Copied because the change replaces the list this name comes from.
    const auto name = userPresets[static_cast<size_t>(index)].name;
    changeUserPresetsOnDisk(
        [index, &name](std::vector<UserPreset>& presets)
        {
            // The same position when the lists agree, so that the right one of two equal names goes.
            auto match = [&name](const UserPreset& p) { return p.name.equalsIgnoreCase(name); };
            // If index 1 was B here but the file now holds X, A, B, position 1 does not match and
            // the search finds B at 2. If B is already gone, nothing is removed.
            if (index < static_cast<int>(presets.size()) && match(presets[static_cast<size_t>(index)]))
                presets.erase(presets.begin() + index);
            else if (const auto found = std::find_if(presets.begin(), presets.end(), match);
                     found != presets.end())
                presets.erase(found);
        });
    if (activeUserPresetName == name)
        setActiveUserPresetName({});
}

void VornSchematicPluginAudioProcessor::applyUserPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(userPresets.size()))
        return;

    const auto& preset = userPresets[static_cast<size_t>(index)];
    // Parameters the preset does not list keep their current value, and IDs in the preset that are
    // not in presetParameterIds are ignored.
    for (const auto* id : presetParameterIds)
        if (const auto found = preset.values.find(id); found != preset.values.end())
            setParameterAsGesture(id, found->second);
    noteUserPresetChosen(preset.name);
}

// Stores the program change count along with the name, so a count that differs later shows that a
// program change came after this choice.
void VornSchematicPluginAudioProcessor::noteUserPresetChosen(const juce::String& name)
{
    setActiveUserPresetName(name);
    programChangesSeenByName = programChangeCount.load();
}
