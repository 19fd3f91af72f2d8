#pragma once

#include "platform/Platform.h"

#include <juce_core/juce_core.h>

#include <string>

namespace vorn::platform
{
// Writes a file the user owns so that a failure never leaves it broken: the bytes go to a new file
// beside the target (platform::ReplacementFile), which replaces the target only once it is flushed,
// synced, closed and as long on disk as what was written. On any failure the new file is removed,
// the target stays byte for byte as it was, and the result names the file and the reason.
//
// An existing target keeps its permission bits; a symbolic link is followed, so the file it points
// to is replaced and the link stays; a folder, FIFO or device is refused, and so is a write-protected
// file (checked again just before it is replaced).
//
// The writer is a juce::OutputStream, so JUCE's image and text writers can write through it; it
// records the first error and ignores what comes after, and commit() reports it.
class SafeFileWriter final : public juce::OutputStream
{
public:
    explicit SafeFileWriter(const juce::File& target);
    ~SafeFileWriter() override; // removes the temporary file unless committed

    // Checks the target and creates the temporary file.
    juce::Result open();
    // Makes the written file the target; fails with the first error met since open().
    juce::Result commit();

    const juce::File& target() const noexcept { return requestedTarget; }
    // The file that is actually replaced (the target after symbolic links are followed).
    const juce::File& resolvedTarget() const noexcept { return finalTarget; }
    // The new file's hidden name while it has one (see platform::ReplacementFile).
    const std::string& temporaryPath() const noexcept;
    bool writesUnnamed() const noexcept { return replacement != nullptr && replacement->isUnnamed(); }
    bool failed() const noexcept { return error.isNotEmpty(); }

    // juce::OutputStream
    void flush() override;
    bool setPosition(juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write(const void* data, size_t numBytes) override;

    // Reads back what was written (libsndfile's encoders re-read their headers).
    juce::int64 read(void* destination, juce::int64 numBytes);
    juce::int64 length() const noexcept { return std::max(highestEnd, position); }

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

private:
    bool flushBuffer();
    void fail(const juce::String& reason);
    // Why the target may not be replaced now; empty when it may.
    juce::String problemWithTarget() const;

    juce::File requestedTarget, finalTarget;
    std::unique_ptr<platform::ReplacementFile> replacement;
    bool opened = false;
    juce::int64 position = 0;   // where the next byte goes
    juce::int64 highestEnd = 0; // the file's length as written
    juce::HeapBlock<char> buffer;
    size_t buffered = 0; // bytes in buffer, to go at bufferStart
    juce::int64 bufferStart = 0;
    juce::String error;
    bool committed = false;
};

// The whole file in one call.
juce::Result writeFileSafely(const juce::File& target, const void* data, size_t numBytes);
juce::Result writeFileSafely(const juce::File& target, const juce::String& utf8Text);
} // namespace vorn::platform
