#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The one place for operating-system calls: what the files a user owns need (facts about a path, atomic
// replacement, a lock across processes) and vorn-eq's stop signals. Everything else in the product stays
// on the framework. Posix.cpp implements it for Linux (and any POSIX system), Windows.cpp for Windows (wide
// characters throughout, so long and non-ASCII paths work); each keeps every guarantee stated here, function
// by function, and where Windows cannot, the comment says what it does instead ("Windows:").
namespace vorn::platform
{
// The system's text for an error number as the end of a sentence: "no space left on device".
// Windows: the numbers in FileStatus::error are Win32 error codes (GetLastError), described by the system's
// own messages ("access is denied"); other callers' errno values are described as errno values.
juce::String describeError(int errorNumber);

enum class FileKind
{
    missing,     // nothing there, or a symbolic link to nothing
    regular,     // a regular file (after symbolic links are followed)
    folder,      // a folder
    other,       // a FIFO, socket or device: never renamed, replaced or written over
    unreachable, // cannot be looked at: a loop of links, a folder on the way that may not be entered
};

struct FileStatus
{
    FileKind kind = FileKind::missing;
    juce::int64 size = 0;
    // The user said the file is not to be written: this process may not write it, or its owner has no
    // write permission (refused even to an administrator, who may write anything, as cp -i would ask).
    bool writeProtected = false;
    int error = 0; // why it is unreachable
};

// Follows symbolic links. Guarantee: a device, FIFO or socket is never reported as regular.
FileStatus statusOf(const juce::File& file);

// True when both name one file once links are followed (a hard link counts).
bool sameFile(const juce::File& a, const juce::File& b);

// The longest file name (in bytes) the folder's file system takes, and the longest path.
// Windows: in UTF-16 units, as its file systems count them; the longest path is that of the wide APIs.
int maxNameBytes(const juce::File& folder);
int maxPathBytes();

// Why a new file cannot be made in folder ("permission denied", "read-only file system"); empty when it
// can.
juce::String folderWriteProblem(const juce::File& folder);

// True when the folder is sticky (as /tmp is) and the existing file in it belongs to another user: only
// its owner, the folder's owner or an administrator may then remove it or rename another file over it.
bool stickyFolderProtects(const juce::File& file);

// The home folder of the account running the process, as the password database gives it, ignoring
// HOME; empty when there is none.
juce::String accountHomeFolder();

// Gives a regular file a new name in the same folder, keeping its bytes, as one step. Guarantee: any
// other kind of file (FIFO, socket, device, folder) is refused and left where it is.
juce::Result moveAside(const juce::File& file, const juce::File& newName);

// The file a path names once symbolic links are followed; a dangling link gives the file it would create.
// Fails, with the reason, for a loop or an unreadable link.
juce::Result followLinks(const juce::File& path, juce::File& resolved);

// The working folder's name is text the framework can hold (UTF-8 on Linux); relative paths resolve
// against a garbled name otherwise. Windows: names are UTF-16, always text.
bool currentFolderNameIsText();
// Why the working folder's full name cannot be had ("file name too long" beyond PATH_MAX, or the
// folder was removed); empty when it can.
juce::String currentFolderProblem();

// Whether the standard error stream is a terminal (so a progress bar may be drawn on it).
bool standardErrorIsTerminal();

// A new file that replaces its target atomically. Guarantees of every implementation:
// - until commit() succeeds, the target is untouched, byte for byte;
// - after it, the target's name gives the new bytes, complete (flushed to the disk and checked to be as
//   long as written), with the old target's permission bits and, where the user may give them, its owner and
//   group; no reader ever sees a partial file;
// - on failure, or when the object dies uncommitted, nothing is left behind; when vorn-eq's stop handling
//   is on (removeTemporariesOnStop), a stop signal leaves nothing behind either, and a kill or power cut
//   leaves at most an unnamed file that the file system reclaims (where it supports one: Linux's
//   O_TMPFILE; elsewhere a hidden ".vorn-XXXXXXXX.tmp" beside the target).
// Windows: the new file is always the named ".vorn-XXXXXXXX.tmp"; commit() flushes it (FlushFileBuffers) and
// moves it over the target with MoveFileExW (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); "the
// permission bits" are the target's access-control list and read-only attribute; vorn-eq's stop handling
// covers Ctrl+C, Ctrl+Break and closing the console window.
class ReplacementFile
{
public:
    // target is the file to replace, links already followed.
    explicit ReplacementFile(juce::File target);
    ~ReplacementFile(); // discards the new file unless committed

    // Creates the new file beside the target; keepPermissionsOf gives it that existing file's bits.
    juce::Result create(bool keepPermissionsOfTarget);
    juce::Result writeAt(juce::int64 offset, const void* data, size_t numBytes);
    // Reads back what was written; fewer bytes than asked only at the end.
    juce::int64 readAt(juce::int64 offset, void* destination, juce::int64 numBytes);
    // Syncs, checks that expectedLength bytes are on the disk, and puts the file in the target's place.
    juce::Result commit(juce::int64 expectedLength);
    void discard();

    // While it is written: true when the new file has no name (nothing can be left behind).
    bool isUnnamed() const noexcept { return unnamed; }
    // The hidden name it has while written, or empty.
    const std::string& temporaryPath() const noexcept { return namedPath; }

    // For tests: make new files hidden named ones even where unnamed ones are supported.
    static void allowUnnamedFiles(bool allowed);

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

private:
    juce::Result giveHiddenName();

    juce::File target;
#if defined(_WIN32)
    void* handle = nullptr; // a HANDLE
#else
    int handle = -1;
#endif
    bool unnamed = false;
    std::string namedPath;
    const char* previouslyRegistered = nullptr;
    bool registered = false;
};

// An exclusive lock on a folder, across processes and within this one. Guarantees: another lock of the
// same folder is refused until this one dies, also when taken in this process; the lock goes with the
// process when it dies; a folder that cannot be locked is reported, never taken as locked.
// Windows: a folder cannot be locked itself, so the lock (LockFileEx) is on a file ".vorn-lock" in it,
// which stays there.
class FolderLock
{
public:
    // Waits up to timeoutMilliseconds for another holder to let go.
    FolderLock(const juce::File& folder, int timeoutMilliseconds);
    ~FolderLock(); // releases the lock

    bool isLocked() const noexcept { return locked; }
    // Why it is not locked, as the end of a sentence; empty when it is.
    const juce::String& getProblem() const noexcept { return problem; }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    // The problem when another holder outlasts the wait, in the same words on every platform.
    static juce::String heldElsewhereFor(int timeoutMilliseconds)
    {
        return "another program kept it locked for more than " +
               (timeoutMilliseconds % 1000 == 0 ? juce::String(timeoutMilliseconds / 1000) + " seconds"
                                                : juce::String(timeoutMilliseconds) + " milliseconds");
    }

#if defined(_WIN32)
    void* handle = nullptr; // a HANDLE
#else
    int handle = -1;
#endif
    bool locked = false;
    juce::String problem;
};

// For vorn-eq only (a plug-in leaves a host's signals alone). From the first call on, an interrupt,
// terminate, hang-up or quit request removes the hidden file of any ReplacementFile being written and
// then ends the process as that signal would; and a write beyond the process's file-size limit fails
// with an error (EFBIG) instead of killing the process, so that it takes the ordinary failure path.
// Windows: the stop requests are the console's (Ctrl+C, Ctrl+Break, closing the window, logging off, shutting
// down); Windows has no file-size limit of a process.
void removeTemporariesOnStop();
} // namespace vorn::platform
