/*
 * Collects writes in a memory buffer, passes them to a ReplacementFile, and puts that file in the
 * target's place on commit. The order is open, then writing, seeking and reading, then commit. The
 * first error sticks: later writes are refused and commit reports it, so a caller may check the
 * result of commit alone.
 */
#include "platform/SafeFileWrite.h"

#include <cstring>

namespace vorn::platform
{
namespace
{
constexpr size_t bufferSize = 1 << 16;
} // namespace

SafeFileWriter::SafeFileWriter(const juce::File& target) : requestedTarget(target), finalTarget(target) {}

SafeFileWriter::~SafeFileWriter() = default; // an uncommitted new file goes with the replacement

const std::string& SafeFileWriter::temporaryPath() const noexcept
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return replacement != nullptr ? replacement->temporaryPath() : none;
}

void SafeFileWriter::fail(const juce::String& reason)
{
    // Later failures are often consequences of the first, so the first reason is kept.
    if (error.isEmpty())
        error = reason;
}

// A missing target is no problem, since the commit creates it. Both open() and commit() ask.
juce::String SafeFileWriter::problemWithTarget() const
{
    const auto status = platform::statusOf(finalTarget);
    switch (status.kind)
    {
    case platform::FileKind::missing:
        return {};
    case platform::FileKind::regular:
        return status.writeProtected ? juce::String("it is write-protected") : juce::String();
    case platform::FileKind::folder:
        return "it is a folder";
    case platform::FileKind::other:
        return "it is not a regular file (a FIFO, socket or device)";
    case platform::FileKind::unreachable:
        return platform::describeError(status.error);
    }
    return {};
}

juce::Result SafeFileWriter::open()
{
    const auto requestedPath = requestedTarget.getFullPathName();
    // Hides the member fail() here: a failed open is returned to the caller and not recorded in
    // error.
    auto fail = [&requestedPath](const juce::String& reason)
    { return juce::Result::fail("cannot write " + requestedPath + ": " + reason); };

    // Drops an uncommitted file from an earlier open(), so the writer can be used again.
    replacement.reset();
    opened = false;
    // Writing to the file behind a link keeps the link itself in place.
    if (const auto followed = platform::followLinks(requestedTarget, finalTarget); followed.failed())
        return fail(followed.getErrorMessage());
    if (const auto problem = problemWithTarget(); problem.isNotEmpty())
        return fail(problem);

    replacement = std::make_unique<platform::ReplacementFile>(finalTarget);
    if (const auto created = replacement->create(finalTarget.existsAsFile()); created.failed())
        return fail(created.getErrorMessage());
    buffer.malloc(bufferSize);
    position = highestEnd = bufferStart = 0;
    buffered = 0;
    error = {};
    committed = false;
    opened = true;
    return juce::Result::ok();
}

// Writes the buffer out at bufferStart and empties it even on failure, so bytes held after an
// error are dropped.
bool SafeFileWriter::flushBuffer()
{
    if (!opened)
    {
        fail("the file is not open");
        buffered = 0;
        return false;
    }
    if (error.isEmpty())
    {
        // highestEnd is the furthest byte written, not the sum: 100 bytes at 0, then 4 bytes at 8,
        // leave it at 100.
        if (const auto written = replacement->writeAt(bufferStart, buffer.get(), buffered); written.failed())
            fail(written.getErrorMessage());
        else
            highestEnd = std::max(highestEnd, bufferStart + static_cast<juce::int64>(buffered));
    }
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
    // The buffer holds one contiguous run, so it must go out before the position jumps. A negative
    // position is refused above without recording an error.
    flush();
    position = bufferStart = newPosition;
    return !failed();
}

bool SafeFileWriter::write(const void* data, size_t numBytes)
{
    if (failed() || !opened)
    {
        fail("the file is not open");
        return false;
    }
    if (buffered == 0)
        bufferStart = position;
    const auto* bytes = static_cast<const char*>(data);
    while (numBytes > 0)
    {
        // With 65000 bytes buffered, a write of 1000 copies 536, flushes the full 65536, then
        // buffers the remaining 464.
        const auto chunk = std::min(numBytes, bufferSize - buffered);
        std::memcpy(buffer.get() + buffered, bytes, chunk);
        buffered += chunk;
        // Advanced before the flush, because flushBuffer() starts the next run at position.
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
    // Bytes still in the buffer must reach the file first, or the read would miss them.
    flush();
    if (failed() || !opened || numBytes <= 0)
        return 0;
    const auto done = replacement->readAt(position, destination, numBytes);
    position += done;
    bufferStart = position;
    return done;
}

juce::Result SafeFileWriter::commit()
{
    const auto requestedPath = requestedTarget.getFullPathName();
    // The last buffered bytes must go out before highestEnd is used below as the expected length.
    flush();
    if (!opened)
        fail("the file was never opened");
    // The target may have changed while the file was written (a long render): what the user said since
    // still counts.
    if (!failed())
        if (const auto problem = problemWithTarget(); problem.isNotEmpty())
            fail(problem);
    if (!failed())
        if (const auto replaced = replacement->commit(highestEnd); replaced.failed())
            fail(replaced.getErrorMessage());
    // Closed whatever the outcome: writing again, or a second commit, needs a new open().
    opened = false;
    if (failed())
    {
        // Removes the new file at once instead of when the writer is destroyed.
        if (replacement != nullptr)
            replacement->discard();
        return juce::Result::fail("cannot write " + requestedPath + ": " + error);
    }
    committed = true;
    return juce::Result::ok();
}

juce::Result writeFileSafely(const juce::File& target, const void* data, size_t numBytes)
{
    SafeFileWriter writer(target);
    if (const auto opened = writer.open(); opened.failed())
        return opened;
    // The result can be ignored, as commit() returns a recorded write error.
    writer.write(data, numBytes);
    return writer.commit();
}

juce::Result writeFileSafely(const juce::File& target, const juce::String& utf8Text)
{
    const auto bytes = utf8Text.toUTF8();
    // sizeInBytes() counts the terminating null, which stays out of the file: "abc" gives 4 and
    // writes 3.
    return writeFileSafely(target, bytes.getAddress(), bytes.sizeInBytes() - 1);
}
} // namespace vorn::platform
