#include "PresetTestHelpers.h"
#include "editor/EditorTestAccess.h"
#include "presets/UserPresetFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

void ignoreXErrors(); // host/XErrors.cpp

// The user preset file's read-change-write on the worker thread: the message thread never waits on the
// folder's lock, results come back on the message thread, and nothing is lost on the way.
namespace
{
using namespace vorn::test::presets;

std::vector<juce::String> namesOf(const std::vector<UserPreset>& presets)
{
    std::vector<juce::String> names;
    for (const auto& preset : presets)
        names.push_back(preset.name);
    return names;
}

// The folder's lock, held through a descriptor of its own as another program holds it.
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere(const juce::File& folder)
        : handle(::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC))
    {
        held = handle >= 0 && ::flock(handle, LOCK_EX) == 0;
    }
    ~LockHeldElsewhere() { release(); }

    void release()
    {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }
    bool isHeld() const { return held; }

private:
    int handle;
    bool held = false;
};

void runMessagesUntil(const std::function<bool()>& done, int timeoutMilliseconds = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (!done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
}

class PresetStoreJob : public testing::Test
{
protected:
    PresetFolder folder;
};

TEST_F(PresetStoreJob, ALockHeldElsewhereNeverHoldsUpTheMessageThread)
{
    UserPresetStore store(folder.file(), 400);
    ASSERT_TRUE(store.addOrReplace({"Saved", {{"input", 1.0f}}}));
    LockHeldElsewhere lock(folder.directory());
    ASSERT_TRUE(lock.isHeld());

    std::optional<bool> written;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(store.addOrReplaceInBackground({"Kept In Memory", {{"input", 2.0f}}},
                                               [&written](bool ok) { written = ok; }));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0) << "the call waited for the lock";
    EXPECT_TRUE(store.isWriting());
    EXPECT_FALSE(written.has_value()) << "the result comes back through the message loop, not in the call";

    runMessagesUntil([&written] { return written.has_value(); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_FALSE(store.isWriting());
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_EQ(store.getLastWriteProblem(), "another program kept it locked for more than 400 milliseconds");
    EXPECT_EQ(namesOf(store.getPresets()), (std::vector<juce::String>{"Saved", "Kept In Memory"}));
    EXPECT_EQ(namesOf(*readUserPresetFile(folder.file()).presets), std::vector<juce::String>{"Saved"});

    lock.release();
    store.refresh(); // the lock is free again: the kept change is written
    EXPECT_EQ(namesOf(*readUserPresetFile(folder.file()).presets),
              (std::vector<juce::String>{"Saved", "Kept In Memory"}));
}

// The editor's save: the window closes at once, and the alert naming the lock comes when the write gives up.
TEST_F(PresetStoreJob, TheEditorShowsTheLockedSaveWhenItsResultArrives)
{
    ignoreXErrors(); // the alert opens a window on a bare virtual display
    VornSchematicPluginAudioProcessor processor;
    processor.getUserPresetStore().setLockTimeout(400);
    auto editor = std::make_unique<VornSchematicPluginAudioProcessorEditor>(processor);
    LockHeldElsewhere lock(folder.directory());
    ASSERT_TRUE(lock.isHeld());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EditorTestAccess::presetBrowser(*editor).handleSaveUserPresetWindowResult(1, "Locked Out");
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0) << "the save waited for the lock";

    waitForUserPresetWrites(processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "User Preset Not Saved");
    EXPECT_TRUE(processor.getUserPresetStore().describeWriteFailure().contains(
        "locked for more than 400 milliseconds"))
        << processor.getUserPresetStore().describeWriteFailure();
    alert->exitModalState(0);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()), std::vector<juce::String>{"Locked Out"});
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Two processors sharing the file, each saving in the background while a third writer on its own thread
// saves through the waiting calls: every preset lands, and each list shows them all once refreshed.
TEST_F(PresetStoreJob, ConcurrentSavesSharingOneFileLoseNothing)
{
    VornSchematicPluginAudioProcessor first, second;
    std::vector<juce::String> expected;
    std::thread other(
        [file = folder.file()]
        {
            UserPresetStore store(file);
            for (int i = 0; i < 30; ++i)
                store.addOrReplace({"Thread " + juce::String(i), {{"input", (float) i}}});
        });
    int done = 0;
    for (int i = 0; i < 30; ++i)
    {
        for (auto* processor : {&first, &second})
        {
            const auto name = juce::String(processor == &first ? "First " : "Second ") + juce::String(i);
            ASSERT_TRUE(processor->addOrReplaceUserPresetInBackground(processor->captureUserPreset(name),
                                                                      [&done] { ++done; }));
            expected.push_back(name);
        }
    }
    other.join();
    runMessagesUntil([&done] { return done == 60; });
    ASSERT_EQ(done, 60);
    for (int i = 0; i < 30; ++i)
        expected.push_back("Thread " + juce::String(i));

    auto sorted = [](std::vector<juce::String> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(namesOf(*readUserPresetFile(folder.file()).presets)), sorted(expected));
    for (auto* processor : {&first, &second})
    {
        EXPECT_FALSE(processor->getUserPresetStore().hasUnsavedChanges());
        processor->getUserPresetStore().refresh();
        EXPECT_EQ(sorted(namesOf(processor->getUserPresetStore().getPresets())), sorted(expected));
    }
    EXPECT_EQ(first.getActivePreset().getUserPresetName(), "First 29");
}

// A store (or its processor) gone before its result arrives: the write still lands and nothing is called.
TEST_F(PresetStoreJob, AStoreGoneBeforeItsResultArrivesIsSafe)
{
    auto store = std::make_unique<UserPresetStore>(folder.file());
    bool called = false;
    ASSERT_TRUE(
        store->addOrReplaceInBackground({"Outlived", {{"input", 1.0f}}}, [&called](bool) { called = true; }));
    store.reset();
    runMessagesUntil(
        [this]
        {
            const auto presets = readUserPresetFile(folder.file()).presets;
            return presets.has_value() && !presets->empty();
        });
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(called);
    EXPECT_EQ(namesOf(*readUserPresetFile(folder.file()).presets), std::vector<juce::String>{"Outlived"});
}

// Opening the menu after a failed save retries it; with the lock still held elsewhere, that too happens in
// the background.
TEST_F(PresetStoreJob, RetryingAFailedWriteNeverHoldsUpTheMessageThread)
{
    UserPresetStore store(folder.file(), 400);
    LockHeldElsewhere lock(folder.directory());
    ASSERT_TRUE(lock.isHeld());
    ASSERT_TRUE(store.addOrReplace({"Kept In Memory", {{"input", 2.0f}}}));
    ASSERT_TRUE(store.hasUnsavedChanges());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    store.refreshWithoutWaiting();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0) << "the retry waited for the lock";
    EXPECT_TRUE(store.isWriting());
    lock.release();
    runMessagesUntil([&store] { return !store.isWriting(); });
    EXPECT_FALSE(store.hasUnsavedChanges()) << store.getLastWriteProblem();
    EXPECT_EQ(namesOf(*readUserPresetFile(folder.file()).presets),
              std::vector<juce::String>{"Kept In Memory"});
}

TEST_F(PresetStoreJob, RefusedChangesAreRefusedAtOnce)
{
    UserPresetStore store(folder.file());
    EXPECT_FALSE(store.addOrReplaceInBackground({"  ", {{"input", 1.0f}}}, {}));
    EXPECT_FALSE(store.addOrReplaceInBackground({"Empty", {}}, {}));
    EXPECT_FALSE(store.renameInBackground(0, "Nothing To Rename", {}));
    store.removeInBackground(3, {});
    EXPECT_FALSE(store.isWriting());
}
} // namespace
