#pragma once

#include "Render.h"
#include "platform/SafeFileWrite.h"

#include <juce_graphics/juce_graphics.h>

namespace vorn::eq
{
// A file a command writes. It is checked before any work starts, written to a temporary file beside it
// and moved into place only when complete (vorn::platform::SafeFileWriter), so a failed or interrupted run
// never leaves a broken target. Nothing is left behind when the tool is stopped meanwhile
// (vorn::platform::removeTemporariesOnStop).
class OutputFile
{
public:
    // Throws UsageError when target is a folder, a FIFO, a device or write-protected, does not end in one of
    // extensions (lower case, without the dot), has a name the file system cannot hold, lies in a missing or
    // unwritable folder or on a read-only file system, or is the same file as input (after links are
    // followed).
    OutputFile(const juce::File& target, const juce::StringArray& extensions, const juce::File& input = {});
    ~OutputFile();

    const juce::File& target() const { return targetFile; }
    // Creates the temporary file; throws UsageError when that fails.
    vorn::platform::SafeFileWriter& createStream();
    // Moves the complete temporary file over the target; throws UsageError, naming the file and the
    // reason, when anything failed ("no space left on device"), and leaves the target as it was.
    void commit();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    juce::File targetFile;
    std::unique_ptr<vorn::platform::SafeFileWriter> writer;
};

// Throws UsageError unless file's extension is one of extensions.
void checkExtension(const juce::File& file, const juce::StringArray& extensions);

// Writes a whole PNG or text file through an OutputFile.
void writePng(OutputFile& output, const juce::Image& image);
void writeText(OutputFile& output, const juce::String& text);
} // namespace vorn::eq
