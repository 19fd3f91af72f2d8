// The platform calls for Windows, on the wide-character APIs throughout.

#include "platform/Platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace vorn::platform
{
namespace
{
constexpr int maxLinkHops = 40;        // as Linux's own limit; Windows stops at 63
constexpr int longestWidePath = 32767; // in UTF-16 units, with the \\?\ prefix
// Below this, plain paths work everywhere; above, only the \\?\ form passes MAX_PATH.
constexpr size_t plainPathLimit = MAX_PATH - 12;

std::atomic<bool> stopHandlingOn{false};
// What the console's stop handler (a thread of its own) removes; the lock keeps it from reading the
// name while it changes.
SRWLOCK hiddenFileLock{}; // SRWLOCK_INIT, without its literal 0
const char* hiddenFileToRemoveOnStop = nullptr;

struct HiddenFileGuard
{
    HiddenFileGuard() { AcquireSRWLockExclusive(&hiddenFileLock); }
    ~HiddenFileGuard() { ReleaseSRWLockExclusive(&hiddenFileLock); }
    HiddenFileGuard(const HiddenFileGuard&) = delete;
    HiddenFileGuard& operator=(const HiddenFileGuard&) = delete;
};

// A path for the wide APIs: long ones in the \\?\ form, which takes them past MAX_PATH.
std::wstring widePath(const juce::String& path)
{
    std::wstring wide(path.toWideCharPointer());
    if (wide.size() < plainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    if (wide.size() > 2 && wide[1] == L':')
        return L"\\\\?\\" + wide;
    return wide;
}

std::wstring widePath(const juce::File& file)
{
    return widePath(file.getFullPathName());
}

juce::String fromWide(const std::wstring& wide)
{
    auto text = juce::String(wide.c_str());
    if (text.startsWith("\\\\?\\UNC\\"))
        return "\\\\" + text.substring(8);
    if (text.startsWith("\\\\?\\"))
        return text.substring(4);
    return text;
}

juce::Result failWith(DWORD code)
{
    return juce::Result::fail(describeError((int) code));
}

juce::Result lastError()
{
    return failWith(GetLastError());
}

struct Handle
{
    explicit Handle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle()
    {
        if (handle != nullptr)
            CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const noexcept { return handle != nullptr; }
    HANDLE handle;
};

// Opens for looking only (no access to the data), following links; a folder opens too.
HANDLE openToLookAt(const std::wstring& path, DWORD extraFlags = 0)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

bool isMissingError(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
           code == ERROR_BAD_NETPATH || code == ERROR_DIRECTORY;
}

juce::String folderOf(const std::wstring& path)
{
    return juce::File(fromWide(path)).getParentDirectory().getFullPathName();
}

std::wstring hiddenNameIn(const juce::String& folder)
{
    // Short and of our own: the target's name may already be as long as the folder allows.
    return widePath(juce::File(folder).getChildFile(
        ".vorn-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt()).paddedLeft('0', 8) +
        ".tmp"));
}

// The target of a symbolic link, from its reparse data (MinGW's headers leave the structure out).
struct SymbolicLinkData
{
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    WORD SubstituteNameOffset;
    WORD SubstituteNameLength;
    WORD PrintNameOffset;
    WORD PrintNameLength;
    ULONG Flags;
    WCHAR PathBuffer[1];
};
constexpr ULONG symbolicLinkIsRelative = 1;

bool readLink(const std::wstring& path, std::wstring& linkTarget, DWORD& error)
{
    const Handle link(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link)
    {
        error = GetLastError();
        return false;
    }
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(link.handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         (DWORD) buffer.size(), &got, nullptr))
    {
        error = GetLastError();
        return false;
    }
    const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer.data());
    const auto* names =
        reinterpret_cast<const wchar_t*>(reinterpret_cast<const unsigned char*>(data->PathBuffer));
    // The print name is the path as the user gave it; the substitute name is in the NT form (\??\C:\...).
    auto target = data->PrintNameLength > 0
                      ? std::wstring(names + data->PrintNameOffset / 2, data->PrintNameLength / 2)
                      : std::wstring(names + data->SubstituteNameOffset / 2, data->SubstituteNameLength / 2);
    if (target.rfind(L"\\??\\", 0) == 0)
        target = target.substr(4);
    if ((data->Flags & symbolicLinkIsRelative) != 0)
        target = std::wstring(folderOf(path).toWideCharPointer()) + L"\\" + target;
    linkTarget = target;
    return true;
}

extern "C" BOOL WINAPI removeHiddenFileOnStop(DWORD)
{
    AcquireSRWLockExclusive(&hiddenFileLock);
    if (hiddenFileToRemoveOnStop != nullptr)
    {
        // A thread of its own, not a signal: converting and deleting are safe here.
        wchar_t path[longestWidePath + 1] = L"\\\\?\\";
        if (MultiByteToWideChar(CP_UTF8, 0, hiddenFileToRemoveOnStop, -1, path + 4, longestWidePath - 3) > 0)
            DeleteFileW(std::wcslen(path + 4) < plainPathLimit || path[5] != L':' ? path + 4 : path);
    }
    // Forgotten, so nothing that runs while the process ends deletes it again or waits for the lock.
    hiddenFileToRemoveOnStop = nullptr;
    ReleaseSRWLockExclusive(&hiddenFileLock);
    return FALSE; // the default handler then ends the process
}

void registerHiddenFile(const char*& previous, bool& registered, const std::string& path)
{
    if (!stopHandlingOn)
        return;
    const HiddenFileGuard guard;
    previous = hiddenFileToRemoveOnStop;
    hiddenFileToRemoveOnStop = path.c_str();
    registered = true;
}

void unregisterHiddenFile(const char* previous, bool& registered)
{
    if (!registered)
        return;
    const HiddenFileGuard guard;
    hiddenFileToRemoveOnStop = previous;
    registered = false;
}
} // namespace

juce::String describeError(int errorNumber)
{
    wchar_t* message = nullptr;
    const auto length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        (DWORD) errorNumber, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message),
        0, nullptr);
    juce::String text;
    if (length > 0 && message != nullptr)
        text = juce::String(message).trim();
    if (message != nullptr)
        LocalFree(message);
    if (text.isEmpty())
        text = juce::String(std::strerror(errorNumber));
    if (text.endsWithChar('.'))
        text = text.dropLastCharacters(1);
    // Acronyms ("I/O error") keep their case.
    if (text.length() > 1 && juce::CharacterFunctions::isUpperCase(text[0]) &&
        juce::CharacterFunctions::isLowerCase(text[1]))
        text = text.substring(0, 1).toLowerCase() + text.substring(1);
    return text;
}

FileStatus statusOf(const juce::File& file)
{
    const auto path = widePath(file);
    FileStatus status;
    const Handle looked(openToLookAt(path));
    if (!looked)
    {
        status.error = (int) GetLastError();
        status.kind = isMissingError((DWORD) status.error) ? FileKind::missing : FileKind::unreachable;
        return status;
    }
    // Devices (CON, NUL, COM1) and pipes are not disk files, whatever their name looks like.
    if (GetFileType(looked.handle) != FILE_TYPE_DISK)
    {
        status.kind = FileKind::other;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(looked.handle, &info))
    {
        status.error = (int) GetLastError();
        status.kind = FileKind::unreachable;
        return status;
    }
    status.kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
    status.size = (juce::int64)(((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    if (status.kind == FileKind::regular)
    {
        // The read-only attribute is the user's word; an access-control list that refuses this process
        // writing is the other half. Opening for writing changes nothing in the file.
        status.writeProtected = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (!status.writeProtected)
        {
            const Handle writable(CreateFileW(path.c_str(), FILE_WRITE_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            status.writeProtected = !writable && GetLastError() == ERROR_ACCESS_DENIED;
        }
    }
    return status;
}

bool sameFile(const juce::File& a, const juce::File& b)
{
    const Handle first(openToLookAt(widePath(a)));
    const Handle second(openToLookAt(widePath(b)));
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    return first && second && GetFileInformationByHandle(first.handle, &one) &&
           GetFileInformationByHandle(second.handle, &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

int maxNameBytes(const juce::File& folder)
{
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD longestName = 0;
    if (GetVolumePathNameW(widePath(folder).c_str(), volume, MAX_PATH) &&
        GetVolumeInformationW(volume, nullptr, 0, nullptr, &longestName, nullptr, nullptr, 0) &&
        longestName > 0)
        return (int) longestName;
    return 255; // NTFS, FAT32's long names, exFAT
}

int maxPathBytes()
{
    return longestWidePath;
}

juce::String folderWriteProblem(const juce::File& folder)
{
    // Windows has no access() for folders that tells the whole truth (access-control lists, read-only
    // media): make a file, which removes itself when closed.
    const auto probe = hiddenNameIn(folder.getFullPathName());
    const Handle made(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (made)
        return {};
    return describeError((int) GetLastError());
}

bool stickyFolderProtects(const juce::File&)
{
    // No sticky folders: whoever may write the folder may replace the files in it.
    return false;
}

juce::String accountHomeFolder()
{
    // The profile folder the system keeps for the account (FOLDERID_Profile), whatever HOME says.
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
}

juce::String currentFolderProblem()
{
    const auto length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return describeError((int) GetLastError());
    std::wstring name(length, L'\0');
    return GetCurrentDirectoryW(length, name.data()) == 0 ? describeError((int) GetLastError())
                                                          : juce::String{};
}

juce::Result moveAside(const juce::File& file, const juce::File& newName)
{
    const auto status = statusOf(file);
    if (status.kind == FileKind::missing || status.kind == FileKind::unreachable)
        return failWith((DWORD) status.error);
    if (status.kind != FileKind::regular)
        return juce::Result::fail("it is not a regular file");
    if (!MoveFileExW(widePath(file).c_str(), widePath(newName).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError();
    return juce::Result::ok();
}

juce::Result followLinks(const juce::File& file, juce::File& resolved)
{
    auto path = widePath(file);
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        const auto isLink = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) &&
                            (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        std::wstring linkTarget;
        DWORD error = 0;
        if (isLink && !readLink(path, linkTarget, error) && error != ERROR_NOT_A_REPARSE_POINT)
            return failWith(error);
        // Other reparse points (junctions as folders, cloud placeholders) are the file itself.
        if (!isLink || linkTarget.empty())
        {
            resolved = juce::File(fromWide(path));
            return juce::Result::ok();
        }
        path = widePath(juce::File(fromWide(linkTarget)));
    }
    return failWith(ERROR_CANT_RESOLVE_FILENAME);
}

bool currentFolderNameIsText()
{
    return true;
}

bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

//==============================================================================
ReplacementFile::ReplacementFile(juce::File targetFile) : target(std::move(targetFile)) {}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::allowUnnamedFiles(bool)
{
    // Windows has no unnamed files: every new file is a named hidden one.
}

juce::Result ReplacementFile::create(bool keepPermissionsOfTarget)
{
    discard();
    const auto targetPath = widePath(target);
    const auto folder = target.getParentDirectory().getFullPathName();

    // The target's access-control list, to give the new file; none when there is no target yet.
    std::vector<unsigned char> security;
    if (keepPermissionsOfTarget)
    {
        DWORD needed = 0;
        GetFileSecurityW(targetPath.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        security.resize(needed);
        if (needed == 0 || !GetFileSecurityW(targetPath.c_str(), DACL_SECURITY_INFORMATION, security.data(),
                                             needed, &needed))
            security.clear();
    }

    HANDLE made = nullptr;
    {
        const HiddenFileGuard guard;
        for (int attempt = 0; attempt < 100 && made == nullptr; ++attempt)
        {
            const auto candidate = hiddenNameIn(folder);
            // Shared for deleting, so the stop handler can remove it while it is open.
            made = CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made == INVALID_HANDLE_VALUE)
            {
                made = nullptr;
                if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                    return lastError();
            }
            else
                namedPath = fromWide(candidate).toStdString();
        }
    }
    if (made == nullptr)
        return juce::Result::fail("no free temporary name beside it");
    handle = made;
    registerHiddenFile(previouslyRegistered, registered, namedPath);

    if (!security.empty() && !SetFileSecurityW(widePath(juce::String::fromUTF8(namedPath.c_str())).c_str(),
                                               DACL_SECURITY_INFORMATION, security.data()))
    {
        const auto reason = describeError((int) GetLastError());
        discard();
        return juce::Result::fail("cannot keep its permissions: " + reason);
    }
    return juce::Result::ok();
}

juce::Result ReplacementFile::writeAt(juce::int64 offset, const void* data, size_t numBytes)
{
    if (handle == nullptr)
        return juce::Result::fail("the file is not open");
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < numBytes)
    {
        const auto at = (juce::uint64) offset + done;
        OVERLAPPED where{};
        where.Offset = (DWORD) (at & 0xffffffffU);
        where.OffsetHigh = (DWORD) (at >> 32);
        const auto chunk = (DWORD) std::min<size_t>(numBytes - done, 1U << 30);
        DWORD written = 0;
        if (!WriteFile(handle, bytes + done, chunk, &written, &where))
            return lastError();
        if (written == 0)
            return juce::Result::fail("nothing more could be written");
        done += written;
    }
    return juce::Result::ok();
}

juce::int64 ReplacementFile::readAt(juce::int64 offset, void* destination, juce::int64 numBytes)
{
    auto* bytes = static_cast<char*>(destination);
    juce::int64 done = 0;
    while (handle != nullptr && done < numBytes)
    {
        const auto at = (juce::uint64)(offset + done);
        OVERLAPPED where{};
        where.Offset = (DWORD) (at & 0xffffffffU);
        where.OffsetHigh = (DWORD) (at >> 32);
        DWORD got = 0;
        const auto chunk = (DWORD) std::min<juce::int64>(numBytes - done, 1 << 30);
        if (!ReadFile(handle, bytes + done, chunk, &got, &where) || got == 0)
            break; // ERROR_HANDLE_EOF at the end
        done += got;
    }
    return done;
}

juce::Result ReplacementFile::giveHiddenName()
{
    return juce::Result::ok(); // it has one from the start
}

juce::Result ReplacementFile::commit(juce::int64 expectedLength)
{
    if (handle == nullptr)
        return juce::Result::fail("the file was never opened");
    auto result = juce::Result::ok();
    LARGE_INTEGER written{};
    if (!FlushFileBuffers(handle) || !GetFileSizeEx(handle, &written))
        result = lastError();
    else if ((juce::int64) written.QuadPart != expectedLength)
        result = juce::Result::fail("only " + juce::String((juce::int64) written.QuadPart) + " of " +
                                    juce::String(expectedLength) + " bytes reached the disk");
    if (!CloseHandle(handle) && result.wasOk())
        result = lastError();
    handle = nullptr;
    if (result.failed())
    {
        discard();
        return result;
    }
    // One rename on the same volume: a reader sees the old file or the new one, never a part. A
    // read-only target is refused here too.
    if (!MoveFileExW(widePath(juce::String::fromUTF8(namedPath.c_str())).c_str(), widePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        result = lastError();
        discard();
        return result;
    }
    {
        const HiddenFileGuard guard;
        namedPath.clear();
    }
    unregisterHiddenFile(previouslyRegistered, registered);
    return result;
}

void ReplacementFile::discard()
{
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
    unnamed = false;
    unregisterHiddenFile(previouslyRegistered, registered);
    const HiddenFileGuard guard;
    if (!namedPath.empty())
        DeleteFileW(widePath(juce::String::fromUTF8(namedPath.c_str())).c_str());
    namedPath.clear();
}

//==============================================================================
// Windows locks byte ranges of an open file, per handle: a second lock in this process is refused as one
// in another process is, and the lock goes when the process dies.
FolderLock::FolderLock(const juce::File& folder, int timeoutMilliseconds)
{
    const auto lockFile = widePath(folder.getChildFile(".vorn-lock"));
    const auto opened = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
    {
        problem = "its folder cannot be locked (" + describeError((int) GetLastError()) + ")";
        return;
    }
    handle = opened;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    for (;;)
    {
        OVERLAPPED whole{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            break;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
        {
            problem = "its folder cannot be locked (" + describeError((int) GetLastError()) + ")";
            return;
        }
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            problem = heldElsewhereFor(timeoutMilliseconds);
            return;
        }
        juce::Thread::sleep(2);
    }
    locked = true;
}

FolderLock::~FolderLock()
{
    if (handle != nullptr)
        CloseHandle(handle); // releases the lock
}

//==============================================================================
void removeTemporariesOnStop()
{
    static const bool installed = []
    {
        SetConsoleCtrlHandler(removeHiddenFileOnStop, TRUE);
        stopHandlingOn = true;
        return true;
    }();
    juce::ignoreUnused(installed);
}
} // namespace vorn::platform
