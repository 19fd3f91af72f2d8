/*
 * Tests how a preset list saved to disk survives files that cannot be written, files that cannot
 * be used, a lock held elsewhere and two processes saving at once. Each test arranges the folder
 * or file first, then saves through a plugin processor or directly through a store, and compares
 * three things: the list in memory, the names or bytes on disk, and the problem or notice the
 * store reports. One group changes limits on the running process and another runs its save on a
 * less privileged thread, so those tests also confine or undo that change before checking results.
 */
#include "PresetStoreTest.h"

namespace
{
//==============================================================================
// When the file cannot be written the old file stays as it was and the instance keeps the change.
class PresetStoreUnwritable : public PresetStore
{
protected:
    // The first check must be an ASSERT because back() on an empty list is undefined. It leaves
    // only this helper, so the calling test still runs its remaining checks.
    void expectChangeKeptInMemory(VornSchematicPluginAudioProcessor& processor)
    {
        ASSERT_FALSE(processor.getUserPresetStore().getPresets().empty());
        EXPECT_EQ(processor.getUserPresetStore().getPresets().back().name, "Kept In Memory");
        EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Kept In Memory");
    }

    // Counts hidden and ordinary entries directly in the folder without descending into
    // subfolders, so a temporary file left beside the target raises the number by one.
    int entriesInFolder() const
    {
        return folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    }
};

TEST_F(PresetStoreUnwritable, TargetIsADirectory)
{
    ASSERT_TRUE(folder.file().createDirectory());
    // An empty folder would simply be replaced by the file.
    ASSERT_TRUE(folder.file().getChildFile("occupant").replaceWithText("x"));
    VornSchematicPluginAudioProcessor processor;
    // Two saves are needed here. The first never reaches the disk, so the second shows whether an
    // unsaved preset is lost when the next change is made.
    processor.addOrReplaceUserPreset(preset("Earlier", {{"input", 1.0f}}));
    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 2.0f}}));

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Earlier", "Kept In Memory"}))
        << "with nothing readable on disk, changes build on the instance's own list";
    EXPECT_TRUE(folder.file().isDirectory());
    // The one entry is the directory standing in the file's place; its occupant lies a level
    // deeper and is not counted.
    EXPECT_EQ(entriesInFolder(), 1) << "no temporary file is left behind";
}

TEST_F(PresetStoreUnwritable, ParentFolderIsARegularFile)
{
    const auto blocker = folder.directory().getChildFile("Vorn Passive Tube EQ");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    // The path now runs through a regular file, so neither the preset file nor its parent folder
    // can be created.
    folder.redirectTo(blocker.getChildFile("User Presets.xml"));

    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 1.0f}}));

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");
}

// Lowering the file-size limit makes the write stop part-way, as a full disk does; a truncated temporary
// file must not replace the good one.
TEST_F(PresetStoreUnwritable, WriteStopsPartWay)
{
    VornSchematicPluginAudioProcessor processor;
    // This save runs under the normal limit, so a good file exists whose text can be compared
    // after the failed one.
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Old"));
    const auto oldText = folder.file().loadFileAsString();
    ASSERT_TRUE(oldText.contains("Old"));

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it makes
    // the write return an error instead, so this has to be in place before the limit drops.
    auto* const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered. The hard limit keeps its value, because a process without
    // privileges may raise the soft limit again only up to the hard one.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 1.0f}}));

    // The limit covers every file this process writes, test reports included, so it is lifted
    // before any check can print. It goes back before the signal handler does, so that no write
    // can meet the low limit with the default action restored.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Old", "Kept In Memory"}));
    EXPECT_EQ(folder.file().loadFileAsString(), oldText);
    EXPECT_EQ(entriesInFolder(), 1) << "no temporary file is left behind";
}

//==============================================================================
// A file that exists but cannot be used is never written over: before the first save its bytes are moved
// aside to a dated backup, and the user is told where.

// Root reads every file whatever its permissions, so then the store runs on a thread whose file-system
// user is "nobody"; Linux checks permissions against that ID, per thread, and drops root's override.
void runAsAUserWhoCannotReadIt(const juce::File& folder, const std::function<void()>& run)
{
    // An ordinary user is already bound by the file's permissions, so the work can run directly on
    // the calling thread.
    if (geteuid() != 0)
    {
        run();
        return;
    }
    // The other user must be able to create and rename entries in a folder that root owns; without
    // this the save would fail for a reason the test is not about.
    ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), 0777), 0);
    // The changed IDs end with this thread, so the rest of the test, and the tests after it, keep
    // root's file access.
    std::thread unprivileged(
        [&run]
        {
            setfsgid(65534);
            setfsuid(65534);
            run();
        });
    // The callable is captured by reference and writes into the caller's variables, so the thread
    // must finish before this function returns.
    unprivileged.join();
}

struct DamagedFileCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold no
    // spaces or punctuation.
    const char* name;
    std::function<void(const juce::File&)> write;
    bool unreadable; // no read permission
    // A fragment that must appear somewhere in the notice, not its whole text.
    const char* noticeSays;
    // The complete list on disk after the save, in order, with the added "New" at the end.
    std::vector<juce::String> namesAfterSaving;
};

// A failed copy marks the test as failed but returns only from this helper; the caller carries on.
void copyFixture(const char* name, const juce::File& to)
{
    ASSERT_TRUE(fixture(name).copyFileTo(to));
}

// PresetStore already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class PresetStoreDamagedFile : public PresetStore, public testing::WithParamInterface<DamagedFileCase>
{
};

TEST_P(PresetStoreDamagedFile, IsKeptAsADatedBackupBeforeTheFirstSave)
{
    const auto& c = GetParam();
    c.write(folder.file());
    // Taken before the permissions change, since afterwards an ordinary user could no longer read
    // the file.
    const auto original = bytesOf(folder.file());
    // Guards the later comparison: if nothing had been written, an empty backup would count as
    // equal.
    ASSERT_GT(original.getSize(), 0u);
    if (c.unreadable)
    {
        // Writable, so only the reading fails; a file nobody may write is left alone (ProtectedFile).
        ASSERT_EQ(chmod(folder.file().getFullPathName().toRawUTF8(), 0222), 0);
    }

    juce::File backup;
    juce::String notice;
    std::vector<juce::String> namesBeforeSaving;
    // The store is built inside the lambda so that its reading, as well as its saving, happens on
    // whichever thread runs it. Results are copied to variables outside because the store is gone
    // when the lambda returns.
    const auto save = [&]
    {
        UserPresetStore store(folder.file());
        namesBeforeSaving = namesOf(store.getPresets());
        ASSERT_TRUE(store.addOrReplace({"New", {{"input", 2.0f}}}));
        EXPECT_FALSE(store.hasUnsavedChanges()) << store.getLastWriteProblem();
        backup = store.getLastBackup();
        notice = store.takeNotice();
    };
    if (c.unreadable)
        runAsAUserWhoCannotReadIt(folder.directory(), save);
    else
        save();

    EXPECT_EQ(backup.getParentDirectory(), folder.directory());
    // Each question mark stands for one character, so this checks the shape, eight characters, a
    // hyphen and six more, and not the actual time, which differs from run to run.
    EXPECT_TRUE(backup.getFileName().matchesWildcard("User Presets.unreadable-" +
                                                         juce::String::repeatedString("?", 8) + "-" +
                                                         juce::String::repeatedString("?", 6) + ".xml",
                                                     false))
        << backup.getFileName();
    EXPECT_TRUE(bytesOf(backup) == original) << "the backup holds the file's bytes as they were";
    EXPECT_TRUE(notice.contains(backup.getFullPathName()) && notice.contains(c.noticeSays)) << notice;

    // Compared in two ways: what was listed before the save must survive it, and the result must
    // match the table. With the Latin-1 file three names grow to four; where nothing could be
    // read, the list is just "New".
    auto expectedNames = namesBeforeSaving;
    expectedNames.push_back("New");
    EXPECT_EQ(namesOnDisk(), expectedNames);
    EXPECT_EQ(namesOnDisk(), c.namesAfterSaving);

    // The next save finds a readable file and keeps no further backup.
    UserPresetStore store(folder.file());
    store.addOrReplace({"Newer", {{"input", 3.0f}}});
    EXPECT_EQ(store.getLastBackup(), juce::File());
    EXPECT_TRUE(store.takeNotice().isEmpty());
}

// Only the first row keeps presets from the damaged file; its bytes ef bf bd are the UTF-8 form of
// the replacement character. In the other rows the whole file is refused and the list starts again
// from empty.
INSTANTIATE_TEST_SUITE_P(
    PresetStore, PresetStoreDamagedFile,
    testing::Values(
        // Read with the byte replaced; the backup keeps the original name's byte.
        DamagedFileCase{"LatinOneByteInAName",
                        [](const juce::File& f) { copyFixture("latin1-name.xml", f); },
                        false,
                        "was read with 1 byte that is not UTF-8",
                        {"Fine", juce::CharPointer_UTF8("Caf\xef\xbf\xbd Vocal"), "Last", "New"}},
        DamagedFileCase{"BareAmpersandInAName",
                        [](const juce::File& f) { copyFixture("bare-ampersand.xml", f); },
                        false,
                        "it is not well-formed XML",
                        {"New"}},
        DamagedFileCase{"AttributeNamedWithADigitFirst",
                        [](const juce::File& f)
                        {
                            // An XML name may not begin with a digit. The preset is otherwise
                            // complete, so this one attribute is what gets the list refused.
                            f.replaceWithText("<USER_PRESETS><PRESET name=\"A\" 1x=\"2\">"
                                              "<PARAM id=\"input\" value=\"1\"/></PRESET></USER_PRESETS>");
                        },
                        false,
                        "it names an element or attribute with a digit",
                        {"New"}},
        DamagedFileCase{"WrongRoot",
                        [](const juce::File& f) { copyFixture("wrong-root.xml", f); },
                        false,
                        "its root element is <PRESETS>",
                        {"New"}},
        DamagedFileCase{"NoReadPermission",
                        [](const juce::File& f) { copyFixture("tag-case.xml", f); },
                        true,
                        "it cannot be read (permission denied)",
                        {"New"}},
        DamagedFileCase{"LargerThanTheCap",
                        [](const juce::File& f)
                        {
                            // A valid list, made too large by a comment.
                            juce::FileOutputStream out(f);
                            // The comment alone fills the whole allowance, so the tags around it
                            // push the file over whatever the constant is set to. The stream is
                            // flushed and closed when the lambda ends, before the test reads the
                            // bytes.
                            out << "<USER_PRESETS><!--"
                                << juce::String::repeatedString("x", (int) UserPresetStore::maxFileBytes)
                                << "--><PRESET name=\"Big\"><PARAM id=\"input\" value=\"1\"/></PRESET>"
                                   "</USER_PRESETS>";
                        },
                        false,
                        "it is larger than 8 MB",
                        {"New"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetStore, ALaterBackupNeverReplacesAnEarlierOne)
{
    std::vector<juce::File> backups;
    for (const auto* damaged : {"bare-ampersand.xml", "wrong-root.xml", "malformed.xml"})
    {
        // Overwrites the good list left by the previous round, so every round starts from a
        // damaged file and needs its own backup.
        copyFixture(damaged, folder.file());
        UserPresetStore store(folder.file());
        store.addOrReplace({"New", {{"input", 2.0f}}});
        ASSERT_TRUE(store.getLastBackup().existsAsFile()) << damaged;
        EXPECT_TRUE(bytesOf(store.getLastBackup()) == bytesOf(fixture(damaged))) << damaged;
        backups.push_back(store.getLastBackup());
    }
    // The rounds follow each other quickly and may share a timestamp, so the paths are checked to
    // be distinct: each must occur exactly once.
    for (const auto& backup : backups)
        EXPECT_EQ(std::count(backups.begin(), backups.end(), backup), 1) << backup.getFileName();
    // Checked again after the later rounds, which is when an overwritten first backup would show.
    EXPECT_TRUE(bytesOf(backups.front()) == bytesOf(fixture("bare-ampersand.xml")));
}

// The editor shows the notice after a save; it names the backup, and is handed over once.
TEST_F(PresetStore, TheProcessorHandsOverTheNoticeOnce)
{
    copyFixture("bare-ampersand.xml", folder.file());
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(processor.captureUserPreset("New"));
    const auto backup = processor.getUserPresetStore().getLastBackup();
    ASSERT_TRUE(backup.existsAsFile());
    EXPECT_TRUE(processor.getUserPresetStore().takeNotice().contains(backup.getFullPathName()));
    EXPECT_TRUE(processor.getUserPresetStore().takeNotice().isEmpty());
}

// Another process holding the lock makes a save fail after a while, with a reason; it never hangs.
TEST_F(PresetStore, ALockHeldElsewhereMakesTheSaveFailWithAReason)
{
    UserPresetStore store(folder.file(), 50);
    store.addOrReplace({"Saved", {{"input", 1.0f}}});
    const auto before = bytesOf(folder.file());

    // The lock is taken on the folder, not on the preset file. A flock lock belongs to the open
    // file description, so this separate open conflicts with the store's even within one process.
    const auto otherHolder = open(folder.directory().getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE(otherHolder, 0);
    ASSERT_EQ(flock(otherHolder, LOCK_EX), 0);
    store.addOrReplace({"Kept In Memory", {{"input", 2.0f}}});
    // Closing the only descriptor releases the lock, which the refresh further down depends on.
    close(otherHolder);

    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_TRUE(store.getLastWriteProblem().contains("locked")) << store.getLastWriteProblem();
    EXPECT_EQ(namesOf(store.getPresets()), (std::vector<juce::String>{"Saved", "Kept In Memory"}));
    EXPECT_TRUE(bytesOf(folder.file()) == before);

    store.refresh(); // the lock is free again: the change is written
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"Saved", "Kept In Memory"}));
}

//==============================================================================
// Two processes (vorn-preset-writer, tests/presets/PresetWriterProcess.cpp) each add 100 presets to a
// file holding 3, at once.
TEST_F(PresetStore, TwoProcessesSavingAtOnceLoseNothing)
{
    UserPresetStore seed(folder.file());
    for (const auto* name : {"One", "Two", "Three"})
        seed.addOrReplace({name, {{"input", 1.0f}}});
    // Only a path at this point. Both writers receive it, and the file is created once both have
    // been launched, so neither gets a head start.
    const auto start = folder.directory().getChildFile("start");

    std::vector<std::unique_ptr<juce::ChildProcess>> writers;
    for (const auto* prefix : {"First", "Second"})
    {
        writers.push_back(std::make_unique<juce::ChildProcess>());
        // Passing the arguments as an array keeps a path containing spaces as one argument.
        ASSERT_TRUE(writers.back()->start(juce::StringArray{
            VORN_PRESET_WRITER_PATH, folder.file().getFullPathName(), prefix, start.getFullPathName()}));
    }
    ASSERT_TRUE(start.create());

    for (auto& writer : writers)
    {
        // Reading goes on until the writer closes its output, so it comes before the wait; a
        // writer blocked on a full pipe would never finish.
        const auto output = writer->readAllProcessOutput();
        EXPECT_TRUE(writer->waitForProcessToFinish(60000));
        EXPECT_EQ(writer->getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("added 100 presets")) << output;
    }

    const auto names = namesOnDisk();
    // The 3 seeded presets plus 2 times 100 added ones.
    EXPECT_EQ(names.size(), 203u);
    // The total alone could hide one lost preset behind one duplicate, so every name from "First
    // 0" to "Second 99" must appear exactly once.
    for (const auto* prefix : {"First", "Second"})
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(std::count(names.begin(), names.end(), juce::String(prefix) + " " + juce::String(i)), 1)
                << prefix << " " << i;
}
} // namespace
