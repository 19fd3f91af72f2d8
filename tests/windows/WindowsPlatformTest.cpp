// The Windows platform seam (source/platform/Windows.cpp) keeps the promises of Platform.h: the safe
// replace on non-ASCII and long paths, refusals of write-protected and non-regular targets, a full disk,
// the folder lock against another process, and the user preset file under %APPDATA%.

#include "platform/SafeFileWrite.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace
{
namespace platform = vorn::platform;

// Paths past MAX_PATH need the \\?\ form for the wide APIs; the test reads and lists through it, so that
// what it sees does not depend on the code under test.
std::wstring longForm(const juce::File& file)
{
    return L"\\\\?\\" + std::wstring(file.getFullPathName().toWideCharPointer());
}

std::string readBytes(const juce::File& file)
{
    const auto handle = CreateFileW(longForm(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(handle, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(handle);
    return bytes;
}

std::vector<std::wstring> namesIn(const juce::File& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const auto search = FindFirstFileW((longForm(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool leftTemporaries(const juce::File& folder)
{
    for (const auto& name : namesIn(folder))
        if (name.rfind(L".vorn-", 0) == 0 && name != L".vorn-lock")
            return true;
    return false;
}

// Each test its own folder (the tests run in parallel).
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("vorn-windows-seam", {}, false);
        folder.createDirectory();
    }
    ~TemporaryFolder()
    {
        // Long paths: remove through the \\?\ form, deepest first.
        removeTree(folder);
    }
    const juce::File& get() const { return folder; }

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    static void removeTree(const juce::File& where)
    {
        for (const auto& name : namesIn(where))
        {
            const auto child = where.getChildFile(juce::String(name.c_str()));
            const auto path = longForm(child);
            const auto attributes = GetFileAttributesW(path.c_str());
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(child);
            else
                DeleteFileW(path.c_str());
        }
        RemoveDirectoryW(longForm(where).c_str());
    }

    juce::File folder;
};

// Level by level through the \\?\ form, which JUCE's createDirectory does not use.
bool makeFolders(const juce::File& folder, const juce::File& existing)
{
    if (folder == existing)
        return true;
    return makeFolders(folder.getParentDirectory(), existing) &&
           (CreateDirectoryW(longForm(folder).c_str(), nullptr) != 0 ||
            GetLastError() == ERROR_ALREADY_EXISTS);
}

struct NameRow
{
    const char* caseName;
    juce::String folder; // below the temporary folder, made first
    juce::String name;
};

class SafeReplaceOnWindows : public testing::TestWithParam<NameRow>
{
};

// A new file and a replaced one, under names a Windows user has: accents and other scripts, and a path
// longer than MAX_PATH.
TEST_P(SafeReplaceOnWindows, WritesNewAndReplacesOldLeavingNothingBehind)
{
    const TemporaryFolder temporary;
    const auto folder = temporary.get().getChildFile(GetParam().folder);
    ASSERT_TRUE(makeFolders(folder, temporary.get())) << "cannot make " << folder.getFullPathName();
    const auto target = folder.getChildFile(GetParam().name);

    const auto written = platform::writeFileSafely(target, juce::String::fromUTF8("first \xc3\xa9t\xc3\xa9"));
    ASSERT_TRUE(written.wasOk()) << written.getErrorMessage();
    EXPECT_EQ(readBytes(target), "first \xc3\xa9t\xc3\xa9");

    const auto replaced = platform::writeFileSafely(target, juce::String("second"));
    ASSERT_TRUE(replaced.wasOk()) << replaced.getErrorMessage();
    EXPECT_EQ(readBytes(target), "second");
    EXPECT_EQ(platform::statusOf(target).kind, platform::FileKind::regular);
    EXPECT_EQ(platform::statusOf(target).size, 6);
    EXPECT_FALSE(leftTemporaries(folder));
}

juce::String longFolderName()
{
    juce::String path;
    for (int i = 0; i < 6; ++i)
        path += (i == 0 ? "" : "\\") + juce::String::repeatedString("deep", 12) + juce::String(i);
    return path; // about 300 characters below the temporary folder
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeReplaceOnWindows,
    testing::Values(NameRow{"Ascii", "plain", "User Presets.xml"},
                    NameRow{"Accents", juce::String::fromUTF8("Pr\xc3\xa9r\xc3\xa9glages"),
                            juce::String::fromUTF8("\xc3\x9c"
                                                   "ber M\xc3\xbcnchen.xml")},
                    NameRow{"OtherScripts", juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac"),
                            juce::String::fromUTF8("\xd0\xbf\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82 "
                                                   "\xf0\x9f\x8e\x9b.xml")},
                    NameRow{"LongerThanMaxPath", longFolderName(), "User Presets.xml"}),
    [](const auto& row) { return std::string(row.param.caseName); });

// What the user protected stays as it was: a read-only file, a folder and a device in the target's place
// are refused with the target untouched and nothing left beside it.
TEST(WindowsSeam, RefusesReadOnlyFilesFoldersAndDevices)
{
    const TemporaryFolder temporary;
    const auto readOnly = temporary.get().getChildFile("read-only.xml");
    ASSERT_TRUE(platform::writeFileSafely(readOnly, juce::String("kept")).wasOk());
    ASSERT_TRUE(SetFileAttributesW(longForm(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(platform::statusOf(readOnly).writeProtected);
    const auto refused = platform::writeFileSafely(readOnly, juce::String("lost"));
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(readBytes(readOnly), "kept");

    const auto folder = temporary.get().getChildFile("a folder");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    EXPECT_EQ(platform::statusOf(folder).kind, platform::FileKind::folder);
    EXPECT_TRUE(platform::writeFileSafely(folder, juce::String("x")).failed());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_TRUE(platform::moveAside(folder, temporary.get().getChildFile("moved")).failed());
    EXPECT_TRUE(folder.isDirectory());

    // NUL is the null device in every folder; a plain open reaches the device, not a file.
    const auto device = temporary.get().getChildFile("NUL");
    EXPECT_EQ(platform::statusOf(device).kind, platform::FileKind::other);
    EXPECT_TRUE(platform::writeFileSafely(device, juce::String("x")).failed());
    EXPECT_FALSE(leftTemporaries(temporary.get()));
}

TEST(WindowsSeam, DescribesErrorsAsTheEndOfASentenceAndTellsHardLinksApart)
{
    // The system's words (Windows says "Access is denied.", Wine "Access denied."), fit for "...: <reason>.".
    for (const auto code : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_DISK_FULL})
    {
        const auto text = platform::describeError((int) code);
        EXPECT_TRUE(text.isNotEmpty());
        EXPECT_TRUE(juce::CharacterFunctions::isLowerCase(text[0])) << text;
        EXPECT_FALSE(text.endsWithChar('.') || text.containsAnyOf("\r\n")) << text;
    }
    EXPECT_TRUE(platform::describeError(ERROR_ACCESS_DENIED).startsWith("access")) << "in English systems";

    const TemporaryFolder temporary;
    const auto one = temporary.get().getChildFile("one.xml"),
               other = temporary.get().getChildFile("other.xml");
    ASSERT_TRUE(platform::writeFileSafely(one, juce::String("1")).wasOk());
    ASSERT_TRUE(platform::writeFileSafely(other, juce::String("1")).wasOk());
    const auto link = temporary.get().getChildFile("link.xml");
    ASSERT_TRUE(CreateHardLinkW(longForm(link).c_str(), longForm(one).c_str(), nullptr));
    EXPECT_TRUE(platform::sameFile(one, link));
    EXPECT_FALSE(platform::sameFile(one, other));
    EXPECT_EQ(platform::statusOf(temporary.get().getChildFile("missing.xml")).kind,
              platform::FileKind::missing);
    EXPECT_TRUE(platform::folderWriteProblem(temporary.get()).isEmpty());
    EXPECT_FALSE(platform::folderWriteProblem(temporary.get().getChildFile("missing")).isEmpty());
    EXPECT_FALSE(leftTemporaries(temporary.get()));
}

// A symbolic link is followed: the file it names is replaced and the link stays a link.
TEST(WindowsSeam, ReplacingThroughASymbolicLinkKeepsTheLink)
{
    const TemporaryFolder temporary;
    const auto real = temporary.get().getChildFile("real.xml"),
               link = temporary.get().getChildFile("link.xml");
    ASSERT_TRUE(platform::writeFileSafely(real, juce::String("old")).wasOk());
    // Wine 8 answers success and makes nothing; Windows makes the link (unprivileged in developer mode).
    if (!CreateSymbolicLinkW(longForm(link).c_str(), real.getFullPathName().toWideCharPointer(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(longForm(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links here";
    juce::File resolved;
    ASSERT_TRUE(platform::followLinks(link, resolved).wasOk());
    EXPECT_EQ(resolved.getFullPathName(), real.getFullPathName());
    ASSERT_TRUE(platform::writeFileSafely(link, juce::String("new")).wasOk());
    EXPECT_EQ(readBytes(real), "new");
    EXPECT_NE(GetFileAttributesW(longForm(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_FALSE(leftTemporaries(temporary.get()));
}

// A full disk, where the test script could give one (a small tmpfs, as Wine's drive Z: sees it): the
// replace fails with the system's reason and the old file stays whole.
TEST(WindowsSeam, AFullDiskFailsTheReplaceAndKeepsTheOldFile)
{
    const auto smallDisk = juce::SystemStats::getEnvironmentVariable("VORN_SMALL_DISK", {});
    if (smallDisk.isEmpty())
        GTEST_SKIP() << "VORN_SMALL_DISK names no small disk (the test script mounts one where it may)";
    const TemporaryFolder unused;
    const auto folder = juce::File(smallDisk).getNonexistentChildFile("full", {}, false);
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto target = folder.getChildFile("User Presets.xml");
    ASSERT_TRUE(platform::writeFileSafely(target, juce::String("old presets")).wasOk());

    // Fill what is left, then ask for more than that.
    const auto filler = folder.getChildFile("filler");
    const auto handle = CreateFileW(longForm(filler).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const std::vector<char> block(65536, 'f');
    DWORD wrote = 0;
    while (WriteFile(handle, block.data(), (DWORD) block.size(), &wrote, nullptr) && wrote > 0)
    {
    }
    CloseHandle(handle);

    const auto big = juce::String::repeatedString("preset ", 100000);
    const auto result = platform::writeFileSafely(target, big);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("disk")) << result.getErrorMessage();
    EXPECT_EQ(readBytes(target), "old presets");
    EXPECT_FALSE(leftTemporaries(folder));
    DeleteFileW(longForm(filler).c_str());
    folder.deleteRecursively();
}

// Run as a child process: takes the lock named by VORN_HOLD_LOCK, says so with a file beside it, and
// holds it until killed.
TEST(WindowsSeamChild, HoldsTheFolderLockUntilKilled)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable("VORN_HOLD_LOCK", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "only as the child of FolderLockExcludesAnotherProcessUntilItDies";
    const platform::FolderLock lock(folder, 1000);
    ASSERT_TRUE(lock.isLocked()) << lock.getProblem();
    juce::File(folder).getChildFile("held").create();
    for (;;)
        Sleep(1000);
}

TEST(WindowsSeam, FolderLockExcludesAnotherProcessUntilItDies)
{
    const TemporaryFolder temporary;
    const auto folder = temporary.get();
    {
        // Within one process, a second lock is refused as well.
        const platform::FolderLock first(folder, 1000);
        ASSERT_TRUE(first.isLocked()) << first.getProblem();
        const platform::FolderLock second(folder, 50);
        EXPECT_FALSE(second.isLocked());
        EXPECT_TRUE(second.getProblem().contains("another program")) << second.getProblem();
    }

    wchar_t self[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VORN_HOLD_LOCK", folder.getFullPathName().toWideCharPointer()));
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsSeamChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    const auto started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &child);
    SetEnvironmentVariableW(L"VORN_HOLD_LOCK", nullptr);
    ASSERT_TRUE(started);

    for (int i = 0; i < 600 && !folder.getChildFile("held").existsAsFile(); ++i)
        Sleep(50);
    ASSERT_TRUE(folder.getChildFile("held").existsAsFile()) << "the child never took the lock";
    {
        const platform::FolderLock refused(folder, 300);
        EXPECT_FALSE(refused.isLocked());
        EXPECT_TRUE(refused.getProblem().contains("another program")) << refused.getProblem();
    }

    // The lock goes with the process, killed as a crash would end it.
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    const platform::FolderLock taken(folder, 5000);
    EXPECT_TRUE(taken.isLocked()) << taken.getProblem();
}

// Where Windows users look for their files: JUCE's user application-data folder is %APPDATA%.
TEST(WindowsSeam, UserPresetFileLivesUnderAppData)
{
    wchar_t appData[32768] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, 32768), 0u);
    EXPECT_EQ(VornSchematicPluginAudioProcessor::defaultUserPresetsFile().getFullPathName(),
              juce::File(juce::String(appData))
                  .getChildFile("Vorn Plugins\\Vorn Passive Tube EQ\\User Presets.xml")
                  .getFullPathName());
}
} // namespace
