// The platform calls for Linux and other POSIX systems. What is Linux's own (O_TMPFILE, /proc/self/fd,
// AT_EMPTY_PATH) is behind checks, with the portable path beside it, so the file builds on macOS too.

#include "platform/Platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform
{
namespace
{
constexpr int maxLinkHops = 40; // as the kernel's own limit

std::atomic<bool> unnamedFilesAllowed{true};
std::atomic<bool> stopHandlingOn{false};

// The signal handler may run at any moment, so it only reads this pointer and calls unlink, both safe
// there.
std::atomic<const char*> hiddenFileToRemoveOnStop{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeHiddenFileAndDie(int signalNumber)
{
    if (const auto* path = hiddenFileToRemoveOnStop.load())
        ::unlink(path);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Holds the stop signals back while it exists; one that came meanwhile is delivered after, so that a
// hidden file is never created, named or removed without the handler knowing.
struct StopsHeldBack
{
    StopsHeldBack()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (const auto signalNumber : stopSignals)
            sigaddset(&stops, signalNumber);
        ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    }
    ~StopsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    StopsHeldBack(const StopsHeldBack&) = delete;
    StopsHeldBack& operator=(const StopsHeldBack&) = delete;

    sigset_t previous{};
};

// macOS's fsync leaves the bytes in the drive's cache; F_FULLFSYNC is its way to reach the disk.
int syncToDisk(int fd)
{
#if defined(F_FULLFSYNC)
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd);
}

std::string pathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string{"."} : path.substr(0, slash + 1);
}

std::string hiddenNameIn(const std::string& folder)
{
    // Short and of our own: the target's name may already be as long as the folder allows.
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + ".vorn-" +
           juce::String::toHexString(juce::Random::getSystemRandom().nextInt()).toStdString() + ".tmp";
}
} // namespace

juce::String describeError(int errorNumber)
{
    auto text = juce::String(std::strerror(errorNumber));
    // Acronyms ("I/O error") keep their case.
    if (text.length() > 1 && juce::CharacterFunctions::isUpperCase(text[0]) &&
        juce::CharacterFunctions::isLowerCase(text[1]))
        text = text.substring(0, 1).toLowerCase() + text.substring(1);
    return text;
}

FileStatus statusOf(const juce::File& file)
{
    const auto path = pathOf(file);
    struct stat info
    {
    };
    FileStatus status;
    if (::stat(path.c_str(), &info) != 0)
    {
        status.error = errno;
        status.kind =
            status.error == ENOENT || status.error == ENOTDIR ? FileKind::missing : FileKind::unreachable;
        return status;
    }
    status.kind = S_ISREG(info.st_mode)   ? FileKind::regular
                  : S_ISDIR(info.st_mode) ? FileKind::folder
                                          : FileKind::other;
    status.size = (juce::int64) info.st_size;
    if (status.kind == FileKind::regular)
        status.writeProtected =
            (info.st_mode & S_IWUSR) == 0 || (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
                                              (errno == EACCES || errno == EPERM));
    return status;
}

bool sameFile(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second{};
    return ::stat(pathOf(a).c_str(), &first) == 0 && ::stat(pathOf(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int maxNameBytes(const juce::File& folder)
{
    const auto limit = ::pathconf(pathOf(folder).c_str(), _PC_NAME_MAX);
    return limit > 0 ? (int) limit : NAME_MAX;
}

int maxPathBytes()
{
    return PATH_MAX;
}

juce::String folderWriteProblem(const juce::File& folder)
{
    // As the process's own file-system identity sees it, which is what creating the file will meet.
    if (::faccessat(AT_FDCWD, pathOf(folder).c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return describeError(errno);
}

bool stickyFolderProtects(const juce::File& file)
{
    const auto path = pathOf(file);
    struct stat folderInfo
    {
    }, fileInfo{};
    if (::stat(folderOf(path).c_str(), &folderInfo) != 0 || ::lstat(path.c_str(), &fileInfo) != 0)
        return false;
    const auto user = ::geteuid();
    // An administrator passes the sticky bit (CAP_FOWNER): asking the system is the only sure test, so
    // root is taken as able.
    return (folderInfo.st_mode & S_ISVTX) != 0 && user != 0 && fileInfo.st_uid != user &&
           folderInfo.st_uid != user;
}

juce::String accountHomeFolder()
{
    if (const auto* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr)
        return juce::String::fromUTF8(account->pw_dir);
    return {};
}

juce::Result moveAside(const juce::File& file, const juce::File& newName)
{
    struct stat info
    {
    };
    if (::stat(pathOf(file).c_str(), &info) != 0)
        return juce::Result::fail(describeError(errno));
    if (!S_ISREG(info.st_mode))
        return juce::Result::fail("it is not a regular file");
    if (::rename(pathOf(file).c_str(), pathOf(newName).c_str()) != 0)
        return juce::Result::fail(describeError(errno));
    return juce::Result::ok();
}

juce::Result followLinks(const juce::File& file, juce::File& resolved)
{
    auto path = pathOf(file);
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        {
            resolved = juce::File(juce::String::fromUTF8(path.c_str()));
            return juce::Result::ok();
        }
        std::string link(PATH_MAX, '\0');
        const auto length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return juce::Result::fail(describeError(errno));
        link.resize(static_cast<size_t>(length));
        if (link.empty() || link.front() != '/')
            link = folderOf(path) + link;
        path = link;
    }
    return juce::Result::fail(describeError(ELOOP));
}

bool currentFolderNameIsText()
{
    std::string name(PATH_MAX, '\0');
    if (::getcwd(name.data(), name.size()) == nullptr)
        return true; // nothing to garble; the framework reports the folder as missing
    return juce::CharPointer_UTF8::isValidString(name.c_str(), (int) std::strlen(name.c_str()));
}

juce::String currentFolderProblem()
{
    std::string name(PATH_MAX, '\0');
    return ::getcwd(name.data(), name.size()) == nullptr ? describeError(errno) : juce::String{};
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

//==============================================================================
ReplacementFile::ReplacementFile(juce::File targetFile) : target(std::move(targetFile)) {}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::allowUnnamedFiles(bool allowed)
{
    unnamedFilesAllowed = allowed;
}

juce::Result ReplacementFile::create(bool keepPermissionsOfTarget)
{
    discard();
    const auto targetPath = pathOf(target);
    const auto folder = folderOf(targetPath);
    struct stat existing
    {
    };
    if (keepPermissionsOfTarget && ::stat(targetPath.c_str(), &existing) != 0)
        keepPermissionsOfTarget = false;

        // Unnamed, where the file system allows it: a kill or power cut then leaves nothing behind.
#if defined(O_TMPFILE)
    if (unnamedFilesAllowed)
    {
        handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (handle >= 0)
            unnamed = true;
        else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return juce::Result::fail(describeError(errno));
    }
#endif
    if (handle < 0)
    {
        const StopsHeldBack heldBack;
        for (int attempt = 0; attempt < 100 && handle < 0; ++attempt)
        {
            const auto candidate = hiddenNameIn(folder);
            handle = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (handle >= 0)
                namedPath = candidate;
            else if (errno != EEXIST)
                return juce::Result::fail(describeError(errno));
        }
        if (handle < 0)
            return juce::Result::fail("no free temporary name beside it");
        if (stopHandlingOn)
        {
            previouslyRegistered = hiddenFileToRemoveOnStop.exchange(namedPath.c_str());
            registered = true;
        }
    }
    // The owner and group too, where this user may give them (as cp does when it can): an administrator
    // always, anyone else the group, if a member of it. The bits follow, since a change of owner clears
    // the set-user and set-group bits.
    if (keepPermissionsOfTarget && ::fchown(handle, existing.st_uid, existing.st_gid) != 0)
        (void) ::fchown(handle, static_cast<uid_t>(-1), existing.st_gid);
    if (keepPermissionsOfTarget && ::fchmod(handle, existing.st_mode & 07777) != 0)
    {
        const auto reason = describeError(errno);
        discard();
        return juce::Result::fail("cannot keep its permissions: " + reason);
    }
    return juce::Result::ok();
}

juce::Result ReplacementFile::writeAt(juce::int64 offset, const void* data, size_t numBytes)
{
    if (handle < 0)
        return juce::Result::fail("the file is not open");
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < numBytes)
    {
        const auto written =
            ::pwrite(handle, bytes + done, numBytes - done, static_cast<off_t>(offset + (juce::int64) done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return juce::Result::fail(written < 0 ? describeError(errno)
                                                  : juce::String("nothing more could be written"));
        done += static_cast<size_t>(written);
    }
    return juce::Result::ok();
}

juce::int64 ReplacementFile::readAt(juce::int64 offset, void* destination, juce::int64 numBytes)
{
    auto* bytes = static_cast<char*>(destination);
    juce::int64 done = 0;
    while (handle >= 0 && done < numBytes)
    {
        const auto got = ::pread(handle, bytes + done, static_cast<size_t>(numBytes - done),
                                 static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// An unnamed file gets a hidden name first and is then renamed over the target, so that the replace
// stays one atomic step (linking straight onto an existing target is refused).
juce::Result ReplacementFile::giveHiddenName()
{
#if !defined(O_TMPFILE)
    return juce::Result::fail("this system has no unnamed files"); // never reached: create() names them all
#else
    const auto folder = folderOf(pathOf(target));
    const auto procPath = "/proc/self/fd/" + std::to_string(handle);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const StopsHeldBack heldBack;
        const auto candidate = hiddenNameIn(folder);
        auto linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) // no /proc: the direct form, which needs a privilege
            linked = ::linkat(handle, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        if (linked == 0)
        {
            namedPath = candidate;
            unnamed = false;
            if (stopHandlingOn)
            {
                previouslyRegistered = hiddenFileToRemoveOnStop.exchange(namedPath.c_str());
                registered = true;
            }
            return juce::Result::ok();
        }
        if (errno != EEXIST)
            return juce::Result::fail(describeError(errno));
    }
    return juce::Result::fail("no free temporary name beside it");
#endif
}

juce::Result ReplacementFile::commit(juce::int64 expectedLength)
{
    if (handle < 0)
        return juce::Result::fail("the file was never opened");
    auto result = juce::Result::ok();
    struct stat written
    {
    };
    if (syncToDisk(handle) != 0 || ::fstat(handle, &written) != 0)
        result = juce::Result::fail(describeError(errno));
    else if (static_cast<juce::int64>(written.st_size) != expectedLength)
        result = juce::Result::fail("only " + juce::String(static_cast<juce::int64>(written.st_size)) +
                                    " of " + juce::String(expectedLength) + " bytes reached the disk");
    if (result.wasOk() && unnamed)
        result = giveHiddenName();
    if (::close(handle) != 0 && result.wasOk())
        result = juce::Result::fail(describeError(errno));
    handle = -1;
    if (result.failed())
    {
        discard();
        return result;
    }
    const StopsHeldBack heldBack;
    if (::rename(namedPath.c_str(), pathOf(target).c_str()) != 0)
    {
        result = juce::Result::fail(describeError(errno));
        discard();
        return result;
    }
    namedPath.clear();
    if (registered)
        hiddenFileToRemoveOnStop.store(previouslyRegistered);
    registered = false;
    return result;
}

void ReplacementFile::discard()
{
    const StopsHeldBack heldBack;
    if (handle >= 0)
        ::close(handle);
    handle = -1;
    unnamed = false;
    if (!namedPath.empty())
        ::unlink(namedPath.c_str());
    if (registered)
        hiddenFileToRemoveOnStop.store(previouslyRegistered);
    registered = false;
    namedPath.clear();
}

//==============================================================================
// The framework's InterProcessLock reports success when it cannot open its lock file, so flock() is used
// directly; it also excludes a second lock taken within the same process, through another descriptor.
FolderLock::FolderLock(const juce::File& folder, int timeoutMilliseconds)
{
    handle = ::open(pathOf(folder).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
    {
        problem = "its folder cannot be locked (" + describeError(errno) + ")";
        return;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
        {
            problem = "its folder cannot be locked (" + describeError(errno) + ")";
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
    if (handle >= 0)
        ::close(handle); // releases the lock
}

//==============================================================================
void removeTemporariesOnStop()
{
    static const bool installed = []
    {
        struct sigaction action
        {
        };
        action.sa_handler = removeHiddenFileAndDie;
        sigemptyset(&action.sa_mask);
        for (const auto signalNumber : stopSignals)
            ::sigaction(signalNumber, &action, nullptr);
        // A write past `ulimit -f` then fails with EFBIG and is reported like a full disk.
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        stopHandlingOn = true;
        return true;
    }();
    juce::ignoreUnused(installed);
}
} // namespace vorn::platform
