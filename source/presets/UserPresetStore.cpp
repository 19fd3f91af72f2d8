#include "presets/UserPresetStore.h"

#include "presets/ActivePreset.h"

#include "platform/Platform.h"
#include "platform/SafeFileWrite.h"
#include "presets/UserPresetFile.h"

#include <algorithm>
#include <optional>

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

juce::String UserPresetStore::describeWriteFailure() const
{
    return writeFailureText(file, lastWriteProblem.isNotEmpty() ? lastWriteProblem : writeProblemOf(file));
}

juce::String UserPresetStore::writeFailureText(const juce::File& file, const juce::String& reason)
{
    return "The user preset file could not be written:\n" + file.getFullPathName() + "\n\nReason: " + reason +
           ".\n\nThe change is kept in this window's list and written again the next time the list changes.";
}

juce::String UserPresetStore::writeProblemOf(const juce::File& file)
{
    if (file.isDirectory())
        return "a folder of that name is in the way";
    auto folder = file.getParentDirectory();
    while (!folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    if (!folder.isDirectory())
        return "its folder cannot be created";
    if (!folder.hasWriteAccess() || (file.exists() && !file.hasWriteAccess()))
        return "there is no permission to write there";
    return "the disk refused the write (it may be full)";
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
    const vorn::platform::FolderLock lock(folder, lockTimeoutMilliseconds);
    if (!lock.isLocked())
        return fail(lock.getProblem());

    // What the user said about the file counts before anything is moved aside or written.
    const auto status = vorn::platform::statusOf(file);
    if (status.kind == vorn::platform::FileKind::regular && status.writeProtected)
        return fail("it is write-protected");
    const auto reading = readUserPresetFile(file);
    if (reading.keepBeforeWriting)
    {
        const auto backup = userPresetBackupFileFor(file, juce::Time::getCurrentTime());
        if (const auto moved = vorn::platform::moveAside(file, backup); moved.failed())
            return fail((reading.problem.isNotEmpty() ? reading.problem : reading.repair) +
                        ", and it could not be kept aside (" + moved.getErrorMessage() + ")");
        lastBackup = backup;
        notice << "The user preset file " << path << " "
               << (reading.problem.isNotEmpty() ? "could not be used: " + reading.problem
                                                : "was read with " + reading.repair)
               << ". The file as it was is kept, unchanged, as " << backup.getFullPathName() << ".";
    }
    else if (reading.problem.isNotEmpty() && status.kind != vorn::platform::FileKind::regular)
    {
        return fail(reading.problem); // a folder, a device, a link loop: never moved aside or written over
    }

    // Through a temporary file beside it, checked complete, then renamed over it.
    const auto written = vorn::platform::writeFileSafely(file, createUserPresetsText(build(reading.presets)));
    if (written.failed())
    {
        const auto prefix = "cannot write " + path + ": ";
        const auto message = written.getErrorMessage();
        return fail(message.startsWith(prefix) ? message.substring(prefix.length()) : message);
    }
    return true;
}
