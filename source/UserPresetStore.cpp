#include "UserPresetStore.h"

#include "ActivePreset.h"

#include "SafeFileWrite.h"
#include "StoredNumbers.h"
#include "UserPresetFile.h"
#include "XmlNesting.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* rootTag = "USER_PRESETS";
constexpr const char* presetTag = "PRESET";
constexpr const char* paramTag = "PARAM";
const juce::Identifier nameAttribute("name");
const juce::Identifier idAttribute("id");
const juce::Identifier valueAttribute("value");

// Length of the well-formed UTF-8 sequence at text[at], or 0 when there is none (a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF or a sequence cut short).
size_t utf8SequenceLength(const unsigned char* text, size_t at, size_t size)
{
    const auto lead = text[at];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    if (length == 0 || size - at < length || text[at + 1] < low || text[at + 1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((text[at + i] & 0xc0) != 0x80)
            return 0;
    return length;
}

// A file saved by an editor in Latin-1 is well-formed apart from the odd byte in a name; each byte that
// starts no UTF-8 sequence is read as U+FFFD, so that every preset still loads. Counts what it replaced.
juce::String decodeUtf8Replacing(const char* data, size_t size, int& replaced)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    juce::MemoryOutputStream repaired(size + 16);
    replaced = 0;
    for (size_t at = 0; at < size;)
    {
        if (const auto length = utf8SequenceLength(bytes, at, size); length > 0)
        {
            repaired.write(bytes + at, length);
            at += length;
            continue;
        }
        repaired.write("\xef\xbf\xbd", 3);
        ++replaced;
        ++at;
    }
    return repaired.toUTF8();
}

juce::String tooLargeProblem()
{
    return "it is larger than " + juce::String(UserPresetStore::maxFileBytes / (1024 * 1024)) +
           " MB, the most a user preset file may hold";
}

// What makes the path unusable as a file before any byte is read; empty when it is a file or missing.
juce::String problemWithPath(const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        const auto error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        return error == ELOOP ? juce::String("it is a symbolic link that loops back on itself")
                              : "it cannot be reached (" + vorn::describeErrno(error) + ")";
    }
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a file";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if ((juce::int64) info.st_size > UserPresetStore::maxFileBytes)
        return tooLargeProblem();
    return {};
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
        if (in.readIntoMemoryBlock(bytes, UserPresetStore::maxFileBytes + 1) > UserPresetStore::maxFileBytes)
        {
            reading.problem = tooLargeProblem();
            return {};
        }
    }
    const auto* data = static_cast<const char*>(bytes.getData());
    const auto size = bytes.getSize();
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

// Every instance and vorn-eq rewrite the same file; a lock on its folder makes each read-change-write one
// step. The framework's InterProcessLock reports success when it cannot open its lock file, so flock() is
// used directly; it also excludes a second lock taken within the same process.
class FolderLock
{
public:
    FolderLock(const juce::File& folder, int timeoutMilliseconds)
    {
        handle = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (handle < 0)
        {
            problem = "its folder cannot be locked (" + vorn::describeErrno(errno) + ")";
            return;
        }
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
        while (::flock(handle, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
            {
                problem = "its folder cannot be locked (" + vorn::describeErrno(errno) + ")";
                return;
            }
            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                problem = "another program kept it locked for more than " +
                          juce::String(timeoutMilliseconds / 1000) + " seconds";
                return;
            }
            juce::Thread::sleep(2);
        }
        locked = true;
    }

    ~FolderLock()
    {
        if (handle >= 0)
            ::close(handle); // releases the lock
    }

    bool isLocked() const noexcept { return locked; }
    const juce::String& getProblem() const noexcept { return problem; }

private:
    int handle = -1;
    bool locked = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE(FolderLock)
};
} // namespace

UserPresetFileReading readUserPresetFile(const juce::File& file)
{
    UserPresetFileReading reading;
    reading.problem = problemWithPath(file);
    if (reading.problem.isNotEmpty())
    {
        // Too large to read, but its bytes are the user's all the same.
        reading.keepBeforeWriting = file.existsAsFile();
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
            if (fitsFiniteFloat(value))
                preset.values[id] = static_cast<float>(value);
            else
                reading.droppedValues.add("preset '" + preset.name + "': " + id + "=\"" + text +
                                          "\" left out, not a finite number");
        }

        if (!preset.values.empty())
            presets.push_back(std::move(preset));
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

//==============================================================================
UserPresetStore::UserPresetStore(juce::File presetsFile) : file(std::move(presetsFile))
{
    load();
}

void UserPresetStore::load()
{
    presets = readUserPresetFile(file).presets.value_or(std::vector<UserPreset>{});
}

void UserPresetStore::refresh()
{
    if (unsaved)
    {
        changeOnDisk(
            [this](std::vector<UserPreset>& onDisk)
            {
                for (const auto& mine : presets)
                    if (std::none_of(onDisk.begin(), onDisk.end(),
                                     [&mine](const UserPreset& p)
                                     { return p.name.equalsIgnoreCase(mine.name); }))
                        onDisk.push_back(mine);
            });
        return;
    }
    if (auto onDisk = readUserPresetFile(file).presets)
        presets = std::move(*onDisk);
}

bool UserPresetStore::save() const
{
    return writeLocked([this](const auto&) { return presets; });
}

bool UserPresetStore::addOrReplace(const UserPreset& preset)
{
    // The reader skips nameless and empty presets, so storing one would only lose it later.
    const UserPreset stored{cleanPresetName(preset.name), preset.values};
    if (stored.name.isEmpty() || stored.values.empty())
        return false;

    changeOnDisk(
        [&stored](std::vector<UserPreset>& list)
        {
            const auto existing =
                std::find_if(list.begin(), list.end(),
                             [&stored](const UserPreset& p) { return p.name.equalsIgnoreCase(stored.name); });
            if (existing != list.end())
                *existing = stored;
            else
                list.push_back(stored);
        });
    activeName = stored.name;
    return true;
}

void UserPresetStore::remove(int index)
{
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;

    const auto name = presets[static_cast<size_t>(index)].name;
    changeOnDisk(
        [index, &name](std::vector<UserPreset>& list)
        {
            // The same position when the lists agree, so that the right one of two equal names goes.
            auto match = [&name](const UserPreset& p) { return p.name.equalsIgnoreCase(name); };
            if (index < static_cast<int>(list.size()) && match(list[static_cast<size_t>(index)]))
                list.erase(list.begin() + index);
            else if (const auto found = std::find_if(list.begin(), list.end(), match); found != list.end())
                list.erase(found);
        });
    if (activeName == name)
        activeName = {};
}

bool UserPresetStore::rename(int index, const juce::String& newName)
{
    const auto name = cleanPresetName(newName);
    if (name.isEmpty() || index < 0 || index >= static_cast<int>(presets.size()))
        return false;

    const auto oldName = presets[static_cast<size_t>(index)].name;
    changeOnDisk(
        [index, &oldName, &name](std::vector<UserPreset>& list)
        {
            auto isOld = [&oldName](const UserPreset& p) { return p.name.equalsIgnoreCase(oldName); };
            auto at = static_cast<size_t>(index);
            if (at >= list.size() || !isOld(list[at]))
            {
                const auto found = std::find_if(list.begin(), list.end(), isOld);
                if (found == list.end())
                    return; // deleted by another instance meanwhile
                at = static_cast<size_t>(found - list.begin());
            }
            list[at].name = name;
            for (auto i = list.size(); i-- > 0;)
                if (i != at && list[i].name.equalsIgnoreCase(name))
                {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    at -= i < at ? 1 : 0;
                }
        });
    if (activeName.equalsIgnoreCase(oldName) || activeName.equalsIgnoreCase(name))
        activeName = name;
    return true;
}

juce::String UserPresetStore::takeNotice()
{
    return std::exchange(notice, {});
}

// Other instances write the same file, so a change is applied to what the file holds now rather than to
// this list, which may be stale. Only when the file cannot be read is this list the base, so that nothing
// it holds is lost.
bool UserPresetStore::changeOnDisk(const std::function<void(std::vector<UserPreset>&)>& change)
{
    std::optional<std::vector<UserPreset>> changed;
    const auto written = writeLocked(
        [&](const std::optional<std::vector<UserPreset>>& onDisk)
        {
            changed = onDisk.value_or(presets);
            change(*changed);
            return *changed;
        });
    if (!changed.has_value()) // the file could not even be locked
    {
        changed = presets;
        change(*changed);
    }
    presets = std::move(*changed);
    unsaved = !written;
    return written;
}

bool UserPresetStore::writeLocked(const BuildList& build) const
{
    lastBackup = juce::File();
    lastWriteProblem = {};
    notice = {};
    const auto path = file.getFullPathName();
    const auto fail = [&](const juce::String& why)
    {
        lastWriteProblem = why;
        notice << (notice.isEmpty() ? "" : "\n\n") << "The user presets could not be written to " << path
               << ": " << why << ". This window keeps the change and tries again with the next one.";
        return false;
    };

    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory() && !folder.createDirectory())
        return fail("its folder cannot be created");
    const FolderLock lock(folder, lockTimeoutMilliseconds);
    if (!lock.isLocked())
        return fail(lock.getProblem());

    const auto reading = readUserPresetFile(file);
    if (reading.keepBeforeWriting)
    {
        const auto backup = userPresetBackupFileFor(file, juce::Time::getCurrentTime());
        if (::rename(path.toRawUTF8(), backup.getFullPathName().toRawUTF8()) != 0)
        {
            const auto error = errno;
            return fail((reading.problem.isNotEmpty() ? reading.problem : reading.repair) +
                        ", and it could not be kept aside (" + vorn::describeErrno(error) + ")");
        }
        lastBackup = backup;
        notice << "The user preset file " << path << " "
               << (reading.problem.isNotEmpty() ? "could not be used: " + reading.problem
                                                : "was read with " + reading.repair)
               << ". The file as it was is kept, unchanged, as " << backup.getFullPathName() << ".";
    }
    else if (reading.problem.isNotEmpty() && !file.existsAsFile())
    {
        return fail(reading.problem); // a folder, a symbolic link loop: nothing to write over
    }

    // Through a temporary file beside it, checked complete, then renamed over it.
    const auto written = vorn::writeFileSafely(file, createUserPresetsText(build(reading.presets)));
    if (written.failed())
    {
        const auto prefix = "cannot write " + path + ": ";
        const auto message = written.getErrorMessage();
        return fail(message.startsWith(prefix) ? message.substring(prefix.length()) : message);
    }
    return true;
}
