/*
 * Takes an exclusive flock() on the folder itself, so no lock file is needed, and holds it for the
 * object's lifetime. The constructor polls until it succeeds or records a problem, so callers must
 * check isLocked before relying on it.
 */
#include "FolderLock.h"

#include "SafeFileWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The framework's InterProcessLock reports success when it cannot open its lock file, so flock() is used
// directly.
FolderLock::FolderLock(const juce::File& folder, int timeoutMilliseconds)
{
    // Without O_CLOEXEC a child process could inherit the descriptor and keep the lock held after
    // this object closes it.
    handle = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
    {
        problem = "its folder cannot be locked (" + vorn::describeErrno(errno) + ")";
        return;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
        {
            problem = "its folder cannot be locked (" + vorn::describeErrno(errno) + ")";
            return;
        }
        // Checked after an attempt, so a timeout of 0 still tries once.
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            problem = "another program kept it locked for more than " +
                      juce::String(timeoutMilliseconds / 1000) + " seconds";
            return;
        }
        juce::Thread::sleep(2);
    }
    locked = true;
}

FolderLock::~FolderLock()
{
    // Closing drops the lock, and a handle whose locking failed is closed here too.
    if (handle >= 0)
        ::close(handle);
}
