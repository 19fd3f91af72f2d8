// The shared writer every file the user owns goes through.

#include "platform/SafeFileWrite.h"
#include "SmallDisk.h"
#include "TestHelpers.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using vorn::test::SmallDisk;

// Checks that a write through the shared writer either replaces the target whole or fails and
// leaves its folder as it was. Most tests take a snapshot with this helper, run the writer, and
// compare a second snapshot with the first, so a stray temporary file shows up as well as a
// damaged target. Refusals go through the one-call writeFileSafely; the tests of abandoned,
// stopped and seeking writers drive SafeFileWriter step by step, where nothing reaches the target
// until commit. The choice between unnamed and hidden files is a process-wide switch, so a test
// that changes it must put it back or run in a process of its own.
std::map<juce::String, std::string> folderContents(const juce::File& folder)
{
    return vorn::test::folderContents(folder, false);
}

struct RefusedCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores.
    std::string name;
    // Prepares the folder and returns the target to write.
    std::function<juce::File(const juce::File& folder)> prepare;
    // The full-disk rows use 2 << 20, which is 2097152 bytes; the others need just a few, as their
    // target is refused whatever the size.
    size_t bytesToWrite;
    // Matched as a part of the message, case included, so a row can quote just the words that
    // matter.
    juce::String reason;
    bool needsSmallDisk = false;
};

class SafeFileWriteRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

// Whatever goes wrong, the folder ends as it began (no temporary file, the old target unchanged)
// and the message names the file and the reason.
TEST_P(SafeFileWriteRefuses, LeavesTheFolderAsItWasAndSaysWhy)
{
    const auto& row = GetParam();
    // Filled for the rows that need it, so the other rows still run on a machine where the small
    // disk can't be had.
    std::optional<SmallDisk> disk;
    juce::TemporaryFile scratch;
    juce::File folder = scratch.getFile();
    if (row.needsSmallDisk)
    {
        disk.emplace();
        if (!disk->available())
            GTEST_SKIP() << disk->reason().toStdString();
        // The root belongs to the disk, which is why the clean-up at the end leaves this folder
        // alone.
        folder = disk->root();
    }
    else
        folder.createDirectory();

    const auto target = row.prepare(folder);
    // Taken after prepare, so the files, links and pipes a row sets up count as the state to be
    // kept.
    const auto before = folderContents(folder);
    const juce::HeapBlock<char> data(row.bytesToWrite, true);
    const auto result = vorn::platform::writeFileSafely(target, data.get(), row.bytesToWrite);

    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(target.getFullPathName())) << result.getErrorMessage();
    EXPECT_TRUE(result.getErrorMessage().contains(row.reason)) << result.getErrorMessage();
    EXPECT_EQ(folderContents(folder), before);
    if (!row.needsSmallDisk)
        folder.deleteRecursively();
}

// Leaves 4 x 25000 = 100000 bytes in the target, so a truncated or partly overwritten file differs
// from the snapshot.
juce::File withGoodFile(const juce::File& folder)
{
    const auto target = folder.getChildFile("out.wav");
    target.replaceWithText(juce::String::repeatedString("good", 25000));
    return target;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileWriteRefuses,
    ::testing::Values(RefusedCase{"full_disk_keeps_the_previous_file", withGoodFile, 2 << 20,
                                  "no space left on device", true},
                      RefusedCase{"full_disk_new_file",
                                  [](const juce::File& f) { return f.getChildFile("new.csv"); }, 2 << 20,
                                  "no space left on device", true},
                      RefusedCase{"fifo",
                                  [](const juce::File& f)
                                  {
                                      // Opening a pipe for writing normally waits until something
                                      // reads it, so a writer that did not check the file type
                                      // first could hang here instead of failing.
                                      const auto fifo = f.getChildFile("pipe.wav");
                                      ::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644);
                                      return fifo;
                                  },
                                  10, "not a regular file"},
                      RefusedCase{"device", [](const juce::File&) { return juce::File("/dev/null"); }, 10,
                                  "not a regular file"},
                      RefusedCase{"folder",
                                  [](const juce::File& f)
                                  {
                                      f.getChildFile("sub").createDirectory();
                                      return f.getChildFile("sub");
                                  },
                                  10, "folder"},
                      RefusedCase{"symlink_loop",
                                  [](const juce::File& f)
                                  {
                                      // Each link names the other, relative to their own folder,
                                      // so following either one never arrives at a file.
                                      const auto a = f.getChildFile("a.wav"), b = f.getChildFile("b.wav");
                                      ::symlink("b.wav", a.getFullPathName().toRawUTF8());
                                      ::symlink("a.wav", b.getFullPathName().toRawUTF8());
                                      return a;
                                  },
                                  10, "symbolic links"},
                      RefusedCase{"missing_folder",
                                  [](const juce::File& f) { return f.getChildFile("none/out.wav"); }, 10,
                                  "no such file or directory"},
                      RefusedCase{"write_protected",
                                  [](const juce::File& f)
                                  {
                                      // Renaming over a file needs write permission on the folder,
                                      // not on the file, so the system alone would let a
                                      // replacement through; the refusal has to come from looking
                                      // at the target's own mode.
                                      const auto target = withGoodFile(f);
                                      ::chmod(target.getFullPathName().toRawUTF8(), 0444);
                                      return target;
                                  },
                                  10, "it is write-protected"}),
    [](const auto& row) { return row.param.name; });

// Uses lstat, so a link reports itself and not what it points to. The struct starts zeroed: if the
// call fails the mode is 0, which matches none of the expected values. The result includes the
// file type bits, hence the 07777 mask where permissions are compared.
mode_t modeOf(const juce::File& file)
{
    struct stat info
    {
    };
    ::lstat(file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode;
}

TEST(SafeFileWrite, ReplacesTheTargetKeepingItsPermissions)
{
    juce::TemporaryFile scratch(".txt");
    const auto target = scratch.getFile();
    target.replaceWithText("old");
    ::chmod(target.getFullPathName().toRawUTF8(), 0604);

    ASSERT_TRUE(vorn::platform::writeFileSafely(target, juce::String("new text")).wasOk());
    EXPECT_EQ(target.loadFileAsString(), "new text");
    EXPECT_EQ(modeOf(target) & 07777, 0604u);
}

// The link stays a link and the file it points to gets the bytes, even when that file is not there yet.
TEST(SafeFileWrite, WritesThroughASymbolicLink)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    folder.createDirectory();
    for (const bool targetExists : {true, false})
    {
        const auto real = folder.getChildFile(targetExists ? "real.txt" : "later.txt");
        const auto link = folder.getChildFile(targetExists ? "link.txt" : "dangling.txt");
        if (targetExists)
            real.replaceWithText("old");
        // The link holds a bare file name, which is resolved against the link's folder and not the
        // working directory.
        ASSERT_EQ(::symlink(real.getFileName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        const auto result = vorn::platform::writeFileSafely(link, juce::String("through the link"));
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
        // Would fail if the new file had been renamed over the link itself.
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        EXPECT_EQ(real.loadFileAsString(), "through the link");
    }
    folder.deleteRecursively();
}

// Both ways of making the new file: unnamed where the file system allows it (nothing to leave behind even
// after a kill), and the hidden ".vorn-*.tmp" elsewhere. Either replaces the target whole, keeps its
// permissions and, abandoned, leaves the folder as it was.
class SafeFileWriteBothWays : public ::testing::TestWithParam<bool>
{
protected:
    // Runs after a failed ASSERT too, so the HiddenName row can't leave unnamed files switched off
    // for later tests.
    void TearDown() override { vorn::platform::ReplacementFile::allowUnnamedFiles(true); }
};

TEST_P(SafeFileWriteBothWays, ReplacesWholeAndLeavesNothingBehind)
{
    const auto unnamed = GetParam();
    vorn::platform::ReplacementFile::allowUnnamedFiles(unnamed);
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    folder.createDirectory();
    const auto target = withGoodFile(folder);
    ::chmod(target.getFullPathName().toRawUTF8(), 0640);
    const auto old = folderContents(folder);
    const std::string body(300000, 'n');

    {
        // Goes out of scope without a commit, which is what abandons the write.
        vorn::platform::SafeFileWriter abandoned(target);
        ASSERT_TRUE(abandoned.open().wasOk());
        abandoned.write(body.data(), body.size());
    }
    EXPECT_EQ(folderContents(folder), old);

    vorn::platform::SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open().wasOk());
    // Also makes the Unnamed row fail where the file system can't make unnamed files, rather than
    // pass by testing the other way twice.
    EXPECT_EQ(writer.writesUnnamed(), unnamed);
    writer.write(body.data(), body.size());
    writer.flush();
    // Looked for between flush and commit, while the temporary file must still exist; afterwards
    // it has become the target.
    const auto hidden = folder.findChildFiles(juce::File::findFiles, false, ".vorn-*.tmp");
    EXPECT_EQ(hidden.size(), unnamed ? 0 : 1);
    const auto result = writer.commit();
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ(target.loadFileAsString().toStdString(), body);
    EXPECT_EQ(modeOf(target) & 07777, 0640u);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileWriteBothWays, ::testing::Values(true, false),
                         [](const auto& row) { return std::string(row.param ? "Unnamed" : "HiddenName"); });

// With vorn-eq's stop handling on, a stop signal while the hidden file exists removes it before the process
// ends as the signal would; the unnamed file needs nothing. The writer runs in a fresh copy of this program
// (as vorn-eq is a process of its own), which the signal ends: a forked copy of a process that has had
// threads would not do under ThreadSanitizer, which then holds the signal back for ever.
class SafeFileWriteStopped : public ::testing::TestWithParam<std::pair<bool, int>>
{
};

// Set in the copy's environment alone. Its presence tells the test body that it is the copy, and
// its value is the file to write.
constexpr const char* stoppedWriterTarget = "VORN_TEST_STOPPED_WRITER_TARGET";

TEST_P(SafeFileWriteStopped, LeavesNothingBehind)
{
    const auto [unnamed, signalNumber] = GetParam();
    if (const char* targetPath = std::getenv(stoppedWriterTarget))
    {
        // The copy: write part of the file, then stop as a user would.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        vorn::platform::removeTemporariesOnStop();
        vorn::platform::ReplacementFile::allowUnnamedFiles(unnamed);
        // Still alive when the signal is raised, and neither the signal nor _exit runs
        // destructors, so the writer's own clean-up can't be what removes the hidden file.
        vorn::platform::SafeFileWriter writer(juce::File(juce::String::fromUTF8(targetPath)));
        // Each exit code marks a stage: 3 for a writer that didn't open as asked, 4 for a signal
        // that didn't end the process, 5 for a failed exec. The parent prints the raw wait status,
        // where code 3 appears as 3 x 256 = 768.
        if (writer.open().failed() || writer.writesUnnamed() != unnamed)
            ::_exit(3);
        writer.write("partial", 7);
        writer.flush();
        ::raise(signalNumber);
        ::_exit(4);
    }

    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    folder.createDirectory();
    const auto target = withGoodFile(folder);
    const auto before = folderContents(folder);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Picks out this very row, such as
    // Cases/SafeFileWriteStopped.LeavesNothingBehind/HiddenNameTERM, so the copy comes back to
    // this body with the same parameters.
    const auto filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    const auto pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::setenv(stoppedWriterTarget, target.getFullPathName().toRawUTF8(), 1);
        if (const auto quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
            ::dup2(quiet, STDOUT_FILENO);
        ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An ordinary exit is not enough: the process must be seen to die of the same signal it was
    // sent.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
    EXPECT_EQ(folderContents(folder), before);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileWriteStopped,
                         ::testing::Values(std::pair{false, SIGTERM}, std::pair{false, SIGQUIT},
                                           std::pair{false, SIGHUP}, std::pair{true, SIGTERM}),
                         [](const auto& row) {
                             return std::string(row.param.first ? "Unnamed" : "HiddenName") +
                                    sigabbrev_np(row.param.second);
                         });

// libsndfile's encoders seek back to patch their headers and read them again.
TEST(SafeFileWrite, SeeksAndReadsBackWhatItWrote)
{
    juce::TemporaryFile scratch(".bin");
    vorn::platform::SafeFileWriter writer(scratch.getFile());
    ASSERT_TRUE(writer.open().wasOk());
    const std::string body(200000, 'x');
    writer.write("HEAD", 4);
    writer.write(body.data(), body.size());
    // Overwrites bytes 1 and 2, turning HEAD into HEED without touching what follows.
    writer.setPosition(1);
    writer.write("EE", 2);
    writer.setPosition(0);
    char head[4]{};
    EXPECT_EQ(writer.read(head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "HEED");
    ASSERT_TRUE(writer.commit().wasOk());
    // The position is 4 at commit, after the read, yet all 200004 bytes must be there: the file
    // doesn't end where the writer last stood.
    EXPECT_EQ(scratch.getFile().getSize(), (juce::int64) body.size() + 4);
}
} // namespace
