/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target.
 * open() resolves the target and creates the temporary file, write() collects bytes in a buffer
 * that flushBuffer() puts at explicit offsets, and commit() syncs, checks the length, closes and
 * renames. The first error is kept in one string, which stops later writes and makes commit()
 * clean up. The writeFileSafely() functions run that sequence in one call.
 */
#include "SafeFileWrite.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn
{
namespace
{
constexpr size_t bufferSize = 1 << 16;
constexpr int maxLinkHops = 40; // as the kernel's own limit

// The file a path names once symbolic links are followed; a dangling link gives the file it would
// create. Empty, with errno set, for a loop or an unreadable link.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        struct stat info
        {
        };
        // A path that lstat cannot find is returned as it stands, which is how a dangling link
        // yields the file to create.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const auto length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return {};
        // readlink adds no terminator and returns the length, so the zero padding is cut off here.
        link.resize(static_cast<size_t>(length));
        // A relative link counts from the folder that holds it: "/a/b/x" pointing to "../c/y"
        // becomes "/a/b/../c/y".
        if (link.empty() || link.front() != '/')
        {
            const auto slash = path.find_last_of('/');
            link = (slash == std::string::npos ? std::string{} : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    errno = ELOOP;
    return {};
}
} // namespace

juce::String describeErrno(int errorNumber)
{
    auto text = juce::String(std::strerror(errorNumber));
    // Acronyms ("I/O error") keep their case.
    if (text.length() > 1 && juce::CharacterFunctions::isUpperCase(text[0]) &&
        juce::CharacterFunctions::isLowerCase(text[1]))
        text = text.substring(0, 1).toLowerCase() + text.substring(1);
    return text;
}

SafeFileWriter::SafeFileWriter(const juce::File& target) : requestedTarget(target), finalTarget(target) {}

SafeFileWriter::~SafeFileWriter()
{
    if (!committed)
        closeAndRemoveTemporary();
}

void SafeFileWriter::fail(const juce::String& reason)
{
    // Later errors are often consequences of the first, so only the first is kept.
    if (error.isEmpty())
        error = reason;
}

void SafeFileWriter::closeAndRemoveTemporary()
{
    // Safe to repeat, since both members are reset and a second call finds nothing to close or
    // unlink.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!tempPath.empty())
        ::unlink(tempPath.c_str());
    tempPath.clear();
}

juce::Result SafeFileWriter::open()
{
    const auto requestedPath = requestedTarget.getFullPathName();
    auto fail = [&requestedPath](const juce::String& reason)
    { return juce::Result::fail("cannot write " + requestedPath + ": " + reason); };

    // Cleared so that an old error number is not reported as the reason for an empty result.
    errno = 0;
    const auto resolved = followLinks(requestedPath.toStdString());
    if (resolved.empty())
        return fail(describeErrno(errno != 0 ? errno : ENOENT));
    finalTarget = juce::File(juce::String::fromUTF8(resolved.c_str()));

    struct stat existing
    {
    };
    const bool exists = ::stat(resolved.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return fail(describeErrno(errno));
    if (exists && S_ISDIR(existing.st_mode))
        return fail("it is a folder");
    if (exists && !S_ISREG(existing.st_mode))
        return fail("it is not a regular file (a FIFO, socket or device)");

    // The temporary file shares the target's folder because rename() works only within one file
    // system.
    const auto slash = resolved.find_last_of('/');
    const auto folder = slash == std::string::npos ? std::string{"."} : resolved.substr(0, slash + 1);
    // A short hidden name of our own: the target's name may already be as long as the folder allows.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        const auto candidate =
            folder + ".vorn-" +
            juce::String::toHexString(juce::Random::getSystemRandom().nextInt()).toStdString() + ".tmp";
        // O_EXCL refuses a name that already exists, so another writer's file is never opened;
        // EEXIST just leads to a new random name.
        const auto opened = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (opened >= 0)
        {
            fd = opened;
            tempPath = candidate;
        }
        else if (errno != EEXIST)
            return fail(describeErrno(errno));
    }
    if (fd < 0)
        return fail("no free temporary name beside it");
    // The mode given at creation is reduced by the umask, so an existing target's bits are set
    // explicitly; the mask drops the file type, turning 0100640 into 0640.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
    {
        const auto reason = describeErrno(errno);
        closeAndRemoveTemporary();
        return fail("cannot keep its permissions: " + reason);
    }
    buffer.malloc(bufferSize);
    position = highestEnd = bufferStart = 0;
    buffered = 0;
    error = {};
    committed = false;
    return juce::Result::ok();
}

bool SafeFileWriter::flushBuffer()
{
    if (fd < 0)
    {
        fail("the file is not open");
        buffered = 0;
        return false;
    }
    // pwrite may accept only part of the bytes, so the loop goes on from where it stopped. It
    // takes its own offset and leaves the descriptor's position out of play.
    size_t done = 0;
    while (done < buffered && error.isEmpty())
    {
        const auto written = ::pwrite(fd, buffer.get() + done, buffered - done,
                                      static_cast<off_t>(bufferStart + static_cast<juce::int64>(done)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? describeErrno(errno) : juce::String("nothing more could be written"));
        else
            done += static_cast<size_t>(written);
    }
    // Rewriting an earlier part must not shrink the length: after 1000 bytes, going back to 0 and
    // writing 44 leaves it at 1000.
    highestEnd = std::max(highestEnd, bufferStart + static_cast<juce::int64>(done));
    buffered = 0;
    bufferStart = position;
    return error.isEmpty();
}

void SafeFileWriter::flush()
{
    if (buffered > 0)
        flushBuffer();
}

bool SafeFileWriter::setPosition(juce::int64 newPosition)
{
    if (newPosition < 0 || failed())
        return false;
    // The buffer holds one contiguous run, so its bytes must go out at their old place before the
    // position moves.
    flush();
    position = bufferStart = newPosition;
    return !failed();
}

bool SafeFileWriter::write(const void* data, size_t numBytes)
{
    if (failed() || fd < 0)
    {
        fail("the file is not open");
        return false;
    }
    if (buffered == 0)
        bufferStart = position;
    const auto* bytes = static_cast<const char*>(data);
    while (numBytes > 0)
    {
        // Fills the buffer at most to its end: with 65000 bytes held, a write of 1000 copies 536,
        // flushes, then copies the other 464.
        const auto chunk = std::min(numBytes, bufferSize - buffered);
        std::memcpy(buffer.get() + buffered, bytes, chunk);
        buffered += chunk;
        position += static_cast<juce::int64>(chunk);
        bytes += chunk;
        numBytes -= chunk;
        if (buffered == bufferSize && !flushBuffer())
            return false;
    }
    return true;
}

juce::int64 SafeFileWriter::read(void* destination, juce::int64 numBytes)
{
    // Bytes still in the buffer are not in the file yet, so pread would miss them.
    flush();
    if (failed() || numBytes <= 0)
        return 0;
    auto* bytes = static_cast<char*>(destination);
    juce::int64 done = 0;
    while (done < numBytes)
    {
        const auto got = ::pread(fd, bytes + done, static_cast<size_t>(numBytes - done),
                                 static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file or an error ends the loop, and the caller gets the shorter count.
        if (got <= 0)
            break;
        done += got;
    }
    position += done;
    bufferStart = position;
    return done;
}

juce::Result SafeFileWriter::commit()
{
    const auto requestedPath = requestedTarget.getFullPathName();
    flush();
    if (fd >= 0 && !failed())
    {
        struct stat written
        {
        };
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on incomplete content.
        if (::fsync(fd) != 0)
            fail(describeErrno(errno));
        else if (::fstat(fd, &written) != 0)
            fail(describeErrno(errno));
        else if (static_cast<juce::int64>(written.st_size) != highestEnd)
            fail("only " + juce::String(static_cast<juce::int64>(written.st_size)) + " of " +
                 juce::String(highestEnd) + " bytes reached the disk");
    }
    // Closing can still report a failed write, so it comes before the rename. The descriptor is
    // then forgotten, whatever the result, so that the cleanup does not close it twice.
    if (fd >= 0 && ::close(fd) != 0 && !failed())
        fail(describeErrno(errno));
    fd = -1;
    if (tempPath.empty())
        fail("the file was never opened");
    if (!failed() && ::rename(tempPath.c_str(), finalTarget.getFullPathName().toRawUTF8()) != 0)
        fail(describeErrno(errno));
    if (failed())
    {
        closeAndRemoveTemporary();
        return juce::Result::fail("cannot write " + requestedPath + ": " + error);
    }
    // After the rename this name no longer belongs to the writer, so nothing may unlink it.
    tempPath.clear();
    committed = true;
    return juce::Result::ok();
}

juce::Result writeFileSafely(const juce::File& target, const void* data, size_t numBytes)
{
    SafeFileWriter writer(target);
    if (const auto opened = writer.open(); opened.failed())
        return opened;
    // The result can be ignored because a failed write leaves its error for commit() to return.
    writer.write(data, numBytes);
    return writer.commit();
}

juce::Result writeFileSafely(const juce::File& target, const juce::String& utf8Text)
{
    const auto bytes = utf8Text.toUTF8();
    // sizeInBytes() counts the terminating zero, which must not reach the file: "abc" gives 4, so
    // 3 bytes are written.
    return writeFileSafely(target, bytes.getAddress(), bytes.sizeInBytes() - 1);
}
} // namespace vorn
