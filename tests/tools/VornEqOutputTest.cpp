// vorn-eq's output files: what a failed, stopped or refused run leaves, and what a replaced OUT keeps.

#include "VornEqToolHelpers.h"

namespace
{
using namespace vorn::test::tool;

TEST_F(VornEqTool, AFailedRunLeavesAnExistingOutputUntouched)
{
    const auto target = folder.getChildFile("keep.wav");
    target.replaceWithText("previous render");
    const auto result =
        runTool({"render", input.getFullPathName(), target.getFullPathName(), "--set", "input=99"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(target.loadFileAsString(), "previous render");
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 2);
}

// A stopped render removes its temporary file and leaves OUT as it was.
class VornEqStopped : public VornEqTool, public ::testing::WithParamInterface<int>
{
};

// True once the process has a file open in folder other than the input: the output being written, named
// or not (an unnamed one shows as "folder/#inode (deleted)").
bool isWritingIn(pid_t pid, const juce::File& folder, const juce::File& input)
{
    const juce::File fds("/proc/" + juce::String(pid) + "/fd");
    for (const auto& fd :
         fds.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto target = fd.getLinkedTarget().getFullPathName();
        if (target.startsWith(folder.getFullPathName() + "/") && target != input.getFullPathName())
            return true;
    }
    return false;
}

TEST_P(VornEqStopped, LeavesNoTemporaryFile)
{
    const auto longInput = folder.getChildFile("long.wav");
    writeWav(longInput, vorn::test::makeNoise(2, 48000 * 60, 0.2f), 48000.0);
    const auto target = folder.getChildFile("out.wav");
    target.replaceWithText("previous render");
    const auto before = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);

    const auto pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const rlimit noCore{0, 0}; // SIGQUIT would dump one
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execl(VORN_EQ_PATH, VORN_EQ_PATH, "render", longInput.getFullPathName().toRawUTF8(),
                target.getFullPathName().toRawUTF8(), "--oversampling", "16x", (char*) nullptr);
        ::_exit(127);
    }
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i)
        if (!(writing = isWritingIn(pid, folder, longInput)))
            juce::Thread::sleep(10);
    juce::Thread::sleep(50);
    ::kill(pid, GetParam());
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the render never started writing";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "status " << status;
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), before)
        << "a file was left behind";
    EXPECT_EQ(target.loadFileAsString(), "previous render");
}

// SIGKILL cannot be caught: the output is written unnamed, so that the file system takes it back.
INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqStopped,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

// Runs vorn-eq with arguments that are raw bytes, as a shell passes them, in a given working folder, under
// a file-size limit or as the user "nobody". status is the exit code, or minus the signal that ended it.
struct RawRun
{
    std::vector<std::string> args;
    std::string workingFolder;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asNobody = false;
    std::shared_ptr<vorn::test::SmallDisk> disk; // kept mounted for the run
    juce::String skip;                           // why the row cannot run here
};

RawRun rawRun(std::vector<std::string> args, std::string workingFolder = {})
{
    RawRun run;
    run.args = std::move(args);
    run.workingFolder = std::move(workingFolder);
    return run;
}

RunResult runRaw(const RawRun& run)
{
    std::vector<char*> argv{const_cast<char*>(VORN_EQ_PATH)};
    for (const auto& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Run through a descriptor opened here, so that "nobody" needs no way into the build folder (a
    // checkout under a private folder keeps it out).
    const int tool = ::open(VORN_EQ_PATH, O_RDONLY | O_CLOEXEC);
    if (tool < 0)
        return {-1, "cannot open the tool"};
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
    {
        ::close(tool);
        return {-1, "no pipe"};
    }
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (!run.workingFolder.empty() && ::chdir(run.workingFolder.c_str()) != 0)
            ::_exit(126);
        const rlimit limit{run.fileSizeLimit, run.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (run.asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::fexecve(tool, argv.data(), environ);
        ::_exit(127);
    }
    ::close(tool);
    ::close(pipeEnds[1]);
    juce::MemoryOutputStream output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            output.write(buffer, (size_t) got);
        else if (errno != EINTR)
            break;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status),
            vorn::test::withoutFrameworkBanner(output.toString())};
}

// Odd names and the system's limits: each run fails in one line saying why, and OUT and its folder are
// left as they were.
struct RawRunCase
{
    const char* name;
    std::function<RawRun(const juce::File& folder)> prepare; // makes the files; says how to run
    const char* message;
};

std::string raw(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

const RawRunCase rawRunCases[] = {
    {"OutNameNotUtf8",
     [](auto& f) {
         return rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out\xe9.wav"});
     },
     "/out\\xe9.wav' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only"},
    {"OutFolderNameNotUtf8",
     [](auto& f)
     {
         ::mkdir((raw(f) + "/mix\xe9").c_str(), 0755);
         return rawRun({"render", raw(f) + "/in.wav", raw(f) + "/mix\xe9/out.wav"});
     },
     "/mix\\xe9/out.wav' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only"},
    {"RelativeOutInAWorkingFolderNotUtf8",
     [](auto& f)
     {
         ::mkdir((raw(f) + "/mix\xe9").c_str(), 0755);
         return rawRun({"render", raw(f) + "/in.wav", "out.wav"}, raw(f) + "/mix\xe9");
     },
     "the working folder's name is not UTF-8, so 'out.wav' cannot be found from it"},
    // Past `ulimit -f` the write fails (EFBIG) and takes the ordinary path instead of a SIGXFSZ death.
    {"FileSizeLimit",
     [](auto& f)
     {
         writeWav(f.getChildFile("in.wav"), vorn::test::makeNoise(2, 48000, 0.2f), 48000.0);
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out.wav"});
         run.fileSizeLimit = 64 * 1024;
         return run;
     },
     "/out.wav: file too large"},
    {"ReadOnlyFileSystem",
     [](auto& f)
     {
         auto disk = std::make_shared<vorn::test::SmallDisk>();
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(disk->root()) + "/out.wav"});
         run.disk = disk;
         if (!disk->available())
             run.skip = disk->reason();
         else
         {
             disk->file("out.wav").replaceWithText("previous render");
             if (::mount(nullptr, raw(disk->root()).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                 run.skip = "cannot remount read-only";
         }
         return run;
     },
     "/out.wav: read-only file system"},
    // An ordinary user may not replace a file that only its owner may write, though the folder is open.
    {"AnotherUsersFile",
     [](auto& f)
     {
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out.wav"});
         run.asNobody = true;
         if (::geteuid() != 0)
             run.skip = "needs root to make a file that another user owns";
         ::chmod(raw(f).c_str(), 0777);
         return run;
     },
     "/out.wav: it is write-protected"},
};

class VornEqRawRun : public VornEqTool, public ::testing::WithParamInterface<RawRunCase>
{
};

TEST_P(VornEqRawRun, RefusesInOneLineAndLeavesEverythingAsItWas)
{
    const auto& c = GetParam();
    juce::File(out(folder)).replaceWithText("previous render");
    const auto run = c.prepare(folder);
    if (run.skip.isNotEmpty())
        GTEST_SKIP() << run.skip.toStdString();
    const auto before = snapshotFolder(folder);
    const auto diskBefore = run.disk != nullptr ? snapshotFolder(run.disk->root()) : decltype(before){};

    const auto result = runRaw(run);
    if (run.disk != nullptr)
        ::mount(nullptr, raw(run.disk->root()).c_str(), nullptr, MS_REMOUNT, nullptr);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.contains(c.message)) << result.output;
    EXPECT_EQ(result.output.trim().indexOf("\n"), -1) << "one line: " << result.output;
    EXPECT_EQ(snapshotFolder(folder), before) << "a file was changed or left behind";
    if (run.disk != nullptr)
    {
        EXPECT_EQ(snapshotFolder(run.disk->root()), diskBefore);
    }
    std::filesystem::remove_all(raw(folder)); // names the framework cannot spell
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqRawRun, ::testing::ValuesIn(rawRunCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every file the tool writes, on a disk with too little room for it: the run fails in one line naming
// the file and the reason, and the disk is left as it was (the previous OUT byte for byte, no
// temporary file).
struct FullDiskCase
{
    const char* name;
    const char* outName; // on the small disk
    std::function<juce::StringArray(const juce::File& in, const juce::File& out)> args;
};

const FullDiskCase fullDiskCases[] = {
    {"RenderWav", "out.wav", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"RenderAiff", "out.aiff", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"RenderFlac", "out.flac", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"SnapshotPng", "shot.png",
     [](auto&, auto& out) {
         return juce::StringArray{"snapshot", out.getFullPathName()};
     }},
    {"ResponseCsv", "curve.csv",
     [](auto&, auto& out) {
         return juce::StringArray{"response", "--out", out.getFullPathName()};
     }},
    {"ResponsePng", "curve.png",
     [](auto&, auto& out) {
         return juce::StringArray{"response", "--out", out.getFullPathName()};
     }},
    {"Assets", "sheet.png",
     [](auto&, auto& out) {
         return juce::StringArray{"assets", out.getFullPathName()};
     }},
    {"Demo", "demo-input.wav",
     [](auto&, auto& out) {
         return juce::StringArray{"demo", out.getParentDirectory().getFullPathName()};
     }},
};

class VornEqFullDisk : public VornEqTool, public ::testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(VornEqFullDisk, FailsNamingTheReasonAndKeepsThePreviousFile)
{
    const auto& c = GetParam();
    vorn::test::SmallDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const auto target = disk.file(c.outName);
    target.replaceWithText("previous output");
    disk.fillLeaving(2048);
    const auto before = snapshotFolder(disk.root());

    const auto result = runTool(c.args(input, target));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(
        result.output.contains("cannot write " + target.getFullPathName() + ": no space left on device"))
        << result.output;
    EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << "one line: " << result.output;
    EXPECT_EQ(snapshotFolder(disk.root()), before);
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqFullDisk, ::testing::ValuesIn(fullDiskCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder the demo made for itself goes again when the demo fails in it.
TEST_F(VornEqTool, DemoOnAFullDiskLeavesNoFolderBehind)
{
    vorn::test::SmallDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    disk.fillLeaving(2048);
    const auto before = snapshotFolder(disk.root());
    const auto result = runTool({"demo", disk.file("new-demo").getFullPathName()});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.contains("no space left on device")) << result.output;
    EXPECT_FALSE(disk.file("new-demo").exists());
    EXPECT_EQ(snapshotFolder(disk.root()), before);
}

// Integer output clips at full scale (never wraps round) and says so once, with the peak; float
// WAV keeps the overs and says nothing.
TEST_F(VornEqTool, IntegerOutputThatClipsSaysSoOnce)
{
    const auto hot = folder.getChildFile("hot.wav");
    writeWav(hot, vorn::test::makeNoise(2, 9600, 1.9f), 48000.0);
    for (const auto* name : {"hot-out.wav", "hot-out.aiff", "hot-out.flac"})
    {
        SCOPED_TRACE(name);
        const auto out = folder.getChildFile(name);
        const auto result =
            runTool({"render", hot.getFullPathName(), out.getFullPathName(), "--oversampling", "OFF"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto rendered = readAudio(out);
        if (out.hasFileExtension("wav"))
        {
            EXPECT_TRUE(result.output.isEmpty()) << result.output;
            EXPECT_GT(rendered.getMagnitude(0, rendered.getNumSamples()), 1.0f);
            continue;
        }
        EXPECT_TRUE(result.output.contains(out.getFullPathName() + " clipped: the output peaks at +"))
            << result.output;
        EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << "once: " << result.output;
        // Clipped, not wrapped: the loudest stretch stays near full scale rather than flipping sign.
        int nearFullScale = 0;
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            nearFullScale += std::abs(rendered.getSample(0, i)) > 0.99f;
        EXPECT_GT(nearFullScale, 100);
    }
}

// OUT that is a symbolic link: the file it points to is replaced and the link stays; an existing
// OUT keeps its permission bits.
TEST_F(VornEqTool, OutKeepsItsLinkAndItsPermissions)
{
    const auto real = folder.getChildFile("real.wav");
    const auto link = folder.getChildFile("link.wav");
    real.replaceWithText("previous render");
    ::chmod(real.getFullPathName().toRawUTF8(), 0640);
    ASSERT_EQ(::symlink("real.wav", link.getFullPathName().toRawUTF8()), 0);

    const auto result = runTool({"render", input.getFullPathName(), link.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    struct stat linkInfo
    {
    }, realInfo{};
    ASSERT_EQ(::lstat(link.getFullPathName().toRawUTF8(), &linkInfo), 0);
    ASSERT_EQ(::lstat(real.getFullPathName().toRawUTF8(), &realInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    EXPECT_EQ(realInfo.st_mode & 07777, 0640u);
    EXPECT_EQ(readAudio(real).getNumChannels(), 2);
}

// As cp keeps a file's owner and group when it writes over it, so does the replacement, where the user
// may give them (an administrator: always).
TEST_F(VornEqTool, OutKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only an administrator can make a file another user's";
    const auto target = folder.getChildFile("theirs.wav");
    target.replaceWithText("previous render");
    ASSERT_EQ(::chown(target.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0664), 0);

    const auto result = runTool({"render", input.getFullPathName(), target.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// As README says: OUT is replaced by a new file, so another name of the old one keeps the old content.
TEST_F(VornEqTool, AHardLinkOfOutKeepsTheOldContent)
{
    const auto target = folder.getChildFile("out.wav");
    const auto other = folder.getChildFile("other-name.wav");
    target.replaceWithText("previous render");
    ASSERT_EQ(::link(target.getFullPathName().toRawUTF8(), other.getFullPathName().toRawUTF8()), 0);

    const auto result = runTool({"render", input.getFullPathName(), target.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(other.loadFileAsString(), "previous render");
    EXPECT_EQ(readAudio(target).getNumChannels(), 2);
}

// In a sticky folder only a file's owner may have it replaced; the refusal says so before any work.
TEST_F(VornEqTool, AnotherUsersFileInAStickyFolderIsRefusedWithTheReason)
{
    if (::geteuid() != 0 || !juce::File("/usr/bin/setpriv").existsAsFile())
        GTEST_SKIP() << "needs an administrator to run the tool as another user (setpriv)";
    const auto sticky = folder.getChildFile("shared");
    ASSERT_TRUE(sticky.createDirectory());
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(::chmod(sticky.getFullPathName().toRawUTF8(), 01777), 0);
    const auto theirs = sticky.getChildFile("theirs.wav");
    theirs.replaceWithText("someone else's render");
    ASSERT_EQ(::chmod(theirs.getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_EQ(::chmod(input.getFullPathName().toRawUTF8(), 0644), 0);

    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                "--clear-groups", VORN_EQ_PATH, "render",
                                                input.getFullPathName(), theirs.getFullPathName()}));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE(process.waitForProcessToFinish(30000));
    EXPECT_EQ(process.getExitCode(), 1u) << output;
    EXPECT_TRUE(output.contains("it belongs to another user and its folder is sticky")) << output;
    EXPECT_EQ(theirs.loadFileAsString(), "someone else's render");
    EXPECT_EQ(sticky.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
}

} // namespace
