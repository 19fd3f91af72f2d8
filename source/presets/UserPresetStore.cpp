/*
 * Keeps a store's list of user presets in step with a file that other instances write too. A
 * change is a function that edits a list; changeFile applies it to what the file holds at that
 * moment, and writeLocked does the locking, backup and writing. The plain methods do this on the
 * calling thread, the InBackground ones on a shared worker thread that reports back through the
 * message thread. Either way the store then takes over the resulting list, and sets unsaved when
 * the write failed so that a later refresh tries again.
 */
#include "presets/UserPresetStore.h"

#include "presets/ActivePreset.h"

#include "platform/Platform.h"
#include "platform/SafeFileWrite.h"
#include "presets/UserPresetFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <mutex>
#include <optional>

// One worker thread for every store of the process, so that changes run in the order they were made. The
// last store to go waits for the changes still queued, so that none made just before is lost.
class UserPresetStore::Worker
{
public:
    // getNumJobs counts the running job as well as the waiting ones, so zero means that the last
    // write is finished. The wait is capped at 60 seconds, so that a stuck disk does not keep this
    // loop going for ever.
    ~Worker()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(2);
    }

    void add(std::function<void()> job) { pool.addJob(std::move(job)); }

    static std::shared_ptr<Worker> shared()
    {
        static std::mutex mutex;
        // Weak, so that the worker goes with the last store that holds it; a strong static would
        // keep its thread until the process ends. The mutex keeps two stores that ask at once from
        // making a worker each.
        static std::weak_ptr<Worker> current;
        const std::scoped_lock hold(mutex);
        auto worker = current.lock();
        if (worker == nullptr)
            current = worker = std::make_shared<Worker>();
        return worker;
    }

private:
    juce::ThreadPool pool{1};
};

UserPresetStore::UserPresetStore(juce::File presetsFile, int lockTimeout)
    : file(std::move(presetsFile)), lockTimeoutMilliseconds(lockTimeout)
{
    // At once: hosts ask for the list of programs as soon as the plug-in is made.
    load();
}

UserPresetStore::~UserPresetStore() = default;

void UserPresetStore::load()
{
    // A missing or unusable file gives an empty list here without a message; refresh, in contrast,
    // keeps the list it has.
    presets = readUserPresetFile(file).presets.value_or(std::vector<UserPreset>{});
}

namespace
{
// Adds what this list holds and the file lacks.
std::function<void(std::vector<UserPreset>&)> keeping(std::vector<UserPreset> kept)
{
    return [kept = std::move(kept)](std::vector<UserPreset>& onDisk)
    {
        // The file wins where a name is in both, whatever its case: with "Kick" here and "KICK" on
        // disk nothing is added and the preset on disk keeps its values.
        for (const auto& mine : kept)
            if (std::none_of(onDisk.begin(), onDisk.end(),
                             [&mine](const UserPreset& p) { return p.name.equalsIgnoreCase(mine.name); }))
                onDisk.push_back(mine);
    };
}
} // namespace

void UserPresetStore::refresh()
{
    // After a failed write the file is behind this list, so reading it would drop the change; the
    // list is merged into the file instead.
    if (unsaved)
    {
        changeOnDisk(keeping(presets));
        return;
    }
    if (auto onDisk = readUserPresetFile(file).presets)
        presets = std::move(*onDisk);
}

void UserPresetStore::refreshWithoutWaiting()
{
    if (isWriting())
        return;
    // The retry goes to the worker, while the plain read still runs on the calling thread. The
    // empty callback is enough because changeInBackground updates the list and unsaved by itself.
    if (unsaved)
        changeInBackground(keeping(presets), [](const WriteOutcome&) {});
    else if (auto onDisk = readUserPresetFile(file).presets)
        presets = std::move(*onDisk);
}

bool UserPresetStore::save() const
{
    // Writes this list as it is, whatever the file holds, so presets that another instance added
    // meanwhile are not merged in. unsaved is left as it was.
    const auto outcome = writeLocked(file, lockTimeoutMilliseconds, [this](const auto&) { return presets; });
    record(outcome);
    return outcome.written;
}

namespace
{
// The changes, by value, so that they can run on the worker thread.
std::function<void(std::vector<UserPreset>&)> addOrReplacing(UserPreset stored)
{
    return [stored = std::move(stored)](std::vector<UserPreset>& list)
    {
        const auto existing =
            std::find_if(list.begin(), list.end(),
                         [&stored](const UserPreset& p) { return p.name.equalsIgnoreCase(stored.name); });
        if (existing != list.end())
            *existing = stored;
        else
            list.push_back(stored);
    };
}

std::function<void(std::vector<UserPreset>&)> removing(int index, juce::String name)
{
    return [index, name = std::move(name)](std::vector<UserPreset>& list)
    {
        // The same position when the lists agree, so that the right one of two equal names goes.
        auto match = [&name](const UserPreset& p) { return p.name.equalsIgnoreCase(name); };
        // Say B is at 1 in this list while the file now holds X, A, B: position 1 there is A, so
        // the search by name finds B at 2. A preset that is gone already is no error.
        if (index < static_cast<int>(list.size()) && match(list[static_cast<size_t>(index)]))
            list.erase(list.begin() + index);
        else if (const auto found = std::find_if(list.begin(), list.end(), match); found != list.end())
            list.erase(found);
    };
}

std::function<void(std::vector<UserPreset>&)> renaming(int index, juce::String oldName, juce::String name)
{
    return [index, oldName = std::move(oldName), name = std::move(name)](std::vector<UserPreset>& list)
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
        // Removes other presets that already have the new name, from the end so that erasing moves
        // no entry still to be visited. Renaming Snare to Kick in Bass, Kick, Snare: at is 2, the
        // old Kick at 1 is erased and at drops to 1, leaving Bass, Kick. The test against at
        // spares the renamed preset itself.
        for (auto i = list.size(); i-- > 0;)
            if (i != at && list[i].name.equalsIgnoreCase(name))
            {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                at -= i < at ? 1 : 0;
            }
    };
}
} // namespace

bool UserPresetStore::addOrReplace(const UserPreset& preset)
{
    // The reader skips nameless and empty presets, so storing one would only lose it later.
    UserPreset stored{cleanPresetName(preset.name), preset.values};
    if (stored.name.isEmpty() || stored.values.empty())
        return false;

    // Has to come before stored is moved from on the next line. The true returned below means that
    // the preset was accepted, not that it reached the disk.
    activeName = stored.name;
    changeOnDisk(addOrReplacing(std::move(stored)));
    return true;
}

void UserPresetStore::remove(int index)
{
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;

    // A copy, because changeOnDisk replaces the list the name is taken from.
    const auto name = presets[static_cast<size_t>(index)].name;
    changeOnDisk(removing(index, name));
    if (activeName == name)
        activeName = {};
}

bool UserPresetStore::rename(int index, const juce::String& newName)
{
    const auto name = cleanPresetName(newName);
    if (name.isEmpty() || index < 0 || index >= static_cast<int>(presets.size()))
        return false;

    const auto oldName = presets[static_cast<size_t>(index)].name;
    changeOnDisk(renaming(index, oldName, name));
    // The second test covers an active preset that the renamed one has just replaced.
    if (activeName.equalsIgnoreCase(oldName) || activeName.equalsIgnoreCase(name))
        activeName = name;
    return true;
}

bool UserPresetStore::addOrReplaceInBackground(const UserPreset& preset, Done done)
{
    UserPreset stored{cleanPresetName(preset.name), preset.values};
    if (stored.name.isEmpty() || stored.values.empty())
        return false;

    // stored is copied rather than moved: the callback in the same call reads stored.name, and the
    // order in which arguments are evaluated is not fixed. The bare this in the callback holds
    // because changeInBackground checks that the store still exists before calling it.
    changeInBackground(addOrReplacing(stored),
                       [this, name = stored.name, done = std::move(done)](const WriteOutcome& outcome)
                       {
                           activeName = name;
                           if (done)
                               done(outcome.written);
                       });
    return true;
}

void UserPresetStore::removeInBackground(int index, Done done)
{
    // An index out of range returns without calling done, so a caller must not wait for it.
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;

    const auto name = presets[static_cast<size_t>(index)].name;
    changeInBackground(removing(index, name),
                       [this, name, done = std::move(done)](const WriteOutcome& outcome)
                       {
                           if (activeName == name)
                               activeName = {};
                           if (done)
                               done(outcome.written);
                       });
}

bool UserPresetStore::renameInBackground(int index, const juce::String& newName, Done done)
{
    const auto name = cleanPresetName(newName);
    if (name.isEmpty() || index < 0 || index >= static_cast<int>(presets.size()))
        return false;

    const auto oldName = presets[static_cast<size_t>(index)].name;
    changeInBackground(renaming(index, oldName, name),
                       [this, oldName, name, done = std::move(done)](const WriteOutcome& outcome)
                       {
                           if (activeName.equalsIgnoreCase(oldName) || activeName.equalsIgnoreCase(name))
                               activeName = name;
                           if (done)
                               done(outcome.written);
                       });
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
    // Climbs to the nearest ancestor that exists, as the missing folders would be created in it;
    // at the root a folder is its own parent, which ends the loop.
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
UserPresetStore::WriteOutcome UserPresetStore::changeFile(const juce::File& file, int lockTimeout,
                                                          const std::vector<UserPreset>& fallback,
                                                          const Change& change)
{
    // Stays empty whenever writeLocked gives up before building the list: no folder, no lock, a
    // write-protected file, something that is not a regular file, or a backup that failed. The
    // change is then made to the fallback, so that it still shows in the store's list.
    std::optional<std::vector<UserPreset>> changed;
    auto outcome = writeLocked(file, lockTimeout,
                               [&](const std::optional<std::vector<UserPreset>>& onDisk)
                               {
                                   changed = onDisk.value_or(fallback);
                                   change(*changed);
                                   return *changed;
                               });
    if (!changed.has_value()) // the file could not even be locked
    {
        changed = fallback;
        change(*changed);
    }
    outcome.list = std::move(*changed);
    return outcome;
}

bool UserPresetStore::changeOnDisk(const Change& change)
{
    const auto outcome = changeFile(file, lockTimeoutMilliseconds, presets, change);
    record(outcome);
    // Taken over even when the write failed, so that the list shows the change and unsaved makes a
    // later refresh write it.
    presets = outcome.list;
    unsaved = !outcome.written;
    return outcome.written;
}

void UserPresetStore::changeInBackground(Change change, std::function<void(const WriteOutcome&)> applied)
{
    static_assert(std::is_copy_constructible_v<WriteOutcome>);
    ++pendingWrites;
    // The job carries copies of what it needs, so the worker thread touches no member of the
    // store. The weak reference is followed in the callback on the message thread; if the store is
    // gone by then, the write has still been tried.
    auto job = [target = file, timeout = lockTimeoutMilliseconds, fallback = presets,
                change = std::move(change), store = juce::WeakReference<UserPresetStore>(this),
                applied = std::move(applied)]
    {
        auto outcome = std::make_shared<WriteOutcome>(changeFile(target, timeout, fallback, change));
        juce::MessageManager::callAsync(
            [store, outcome, applied]
            {
                auto* self = store.get();
                if (self == nullptr)
                    return;
                --self->pendingWrites;
                self->record(*outcome);
                self->presets = outcome->list;
                self->unsaved = !outcome->written;
                // Last, so that the callback and the caller's done see the new list and flags.
                applied(*outcome);
            });
    };
    if (worker == nullptr)
        worker = Worker::shared();
    worker->add(std::move(job));
}

void UserPresetStore::record(const WriteOutcome& outcome) const
{
    lastBackup = outcome.backup;
    lastWriteProblem = outcome.problem;
    notice = outcome.notice;
}

UserPresetStore::WriteOutcome UserPresetStore::writeLocked(const juce::File& file, int lockTimeout,
                                                           const BuildList& build)
{
    WriteOutcome outcome;
    const auto path = file.getFullPathName();
    const auto fail = [&](const juce::String& why)
    {
        outcome.problem = why;
        // When the file was already set aside, the notice about that stays and this one follows
        // after a blank line, so the user learns where the backup is even if the new file could
        // not be written.
        outcome.notice << (outcome.notice.isEmpty() ? "" : "\n\n")
                       << "The user presets could not be written to " << path << ": " << why
                       << ". This window keeps the change and tries again with the next one.";
        return outcome;
    };

    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory() && !folder.createDirectory())
        return fail("its folder cannot be created");
    // Held until the method returns, so that reading, setting aside and writing are one step for
    // instances that take the same lock. The folder must exist first, hence its creation above.
    const vorn::platform::FolderLock lock(folder, lockTimeout);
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
        // If the move fails nothing is written, as that would destroy the one copy. After a move,
        // a list read through a repair still goes to build; for an unusable file build gets none,
        // and changeFile uses its fallback.
        if (const auto moved = vorn::platform::moveAside(file, backup); moved.failed())
            return fail((reading.problem.isNotEmpty() ? reading.problem : reading.repair) +
                        ", and it could not be kept aside (" + moved.getErrorMessage() + ")");
        outcome.backup = backup;
        outcome.notice << "The user preset file " << path << " "
                       << (reading.problem.isNotEmpty() ? "could not be used: " + reading.problem
                                                        : "was read with " + reading.repair)
                       << ". The file as it was is kept, unchanged, as " << backup.getFullPathName() << ".";
    }
    else if (reading.problem.isNotEmpty() && status.kind != vorn::platform::FileKind::regular)
    {
        // A regular file that is merely empty does not come here and is written over.
        return fail(reading.problem); // a folder, a device, a link loop: never moved aside or written over
    }

    // Through a temporary file beside it, checked complete, then renamed over it.
    const auto written = vorn::platform::writeFileSafely(file, createUserPresetsText(build(reading.presets)));
    if (written.failed())
    {
        // fail puts the path into its notice, so the same path at the front of the message is cut
        // off.
        const auto prefix = "cannot write " + path + ": ";
        const auto message = written.getErrorMessage();
        return fail(message.startsWith(prefix) ? message.substring(prefix.length()) : message);
    }
    outcome.written = true;
    return outcome;
}
