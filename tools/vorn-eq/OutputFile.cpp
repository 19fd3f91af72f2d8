/*
 * Vets an output path before any work is done, then carries one file from a temporary to its final
 * name. The constructor does the vetting; createStream then opens the writer and commit moves its
 * result over the target, and they must be called in that order. writePng and writeText run both
 * steps for content that is already whole in memory. Refusals and failures leave as UsageError, so
 * a caller needs no return codes.
 */
#include "OutputFile.h"

#include "platform/Platform.h"

#include <cerrno>

namespace vorn::eq
{
namespace
{
juce::String joinExtensions(const juce::StringArray& extensions)
{
    juce::StringArray dotted;
    for (const auto& extension : extensions)
        dotted.add("." + extension);
    return dotted.joinIntoString(", ");
}

} // namespace

void checkExtension(const juce::File& file, const juce::StringArray& extensions)
{
    // Only the last extension counts: "Take.WAV" gives "wav" and "a.tar.gz" gives "gz". A name
    // without a dot gives nothing, which gets its own message.
    const auto extension = file.getFileExtension().fromFirstOccurrenceOf(".", false, false).toLowerCase();
    if (extensions.contains(extension))
        return;
    const auto what = extension.isEmpty() ? "output " + file.getFileName() + " has no extension"
                                          : "cannot write '." + extension + "' files";
    throw UsageError{what + "; the output must end in " + joinExtensions(extensions)};
}

// The order of the checks decides which reason is given: an existing folder called "out" is
// reported as a folder, not as a name without an extension.
OutputFile::OutputFile(const juce::File& target, const juce::StringArray& extensions, const juce::File& input)
    : targetFile(target)
{
    const auto path = target.getFullPathName();
    if (target.isDirectory())
        throw UsageError{"output " + path + " is a folder; give a file name"};
    const auto status = vorn::platform::statusOf(target);
    if (status.kind == vorn::platform::FileKind::other)
        throw UsageError{"output " + path +
                         " is not a regular file (a FIFO, socket or device); give a file name"};
    // As cp and the shell's > refuse it: a protected file is the user's word, not an obstacle.
    if (status.kind == vorn::platform::FileKind::regular && status.writeProtected)
        throw UsageError{"cannot write " + path + ": it is write-protected"};
    // The replacement is renamed over the target, which a sticky folder allows only the file's owner;
    // writing into it in place instead would lose the guarantee that a failed run leaves it whole.
    juce::File resolved;
    if (status.kind == vorn::platform::FileKind::regular &&
        vorn::platform::followLinks(target, resolved).wasOk() &&
        vorn::platform::stickyFolderProtects(resolved))
        throw UsageError{"cannot replace " + path +
                         ": it belongs to another user and its folder is sticky (as /tmp is), so only its "
                         "owner may replace it; vorn-eq writes a new file and renames it into place, and "
                         "does not write into another user's file; choose another name"};
    // A default File means the command has no input to protect.
    if (input != juce::File() && vorn::platform::sameFile(input, target))
        throw UsageError{"output " + path + " is the input file; give another name"};
    checkExtension(target, extensions);

    // sizeInBytes counts the terminating zero, hence the -1. The limit is in bytes, not
    // characters: "é.wav" has five characters but six bytes.
    const auto nameBytes = (int) target.getFileName().toUTF8().sizeInBytes() - 1;
    const auto folder = target.getParentDirectory();
    const auto limit = vorn::platform::maxNameBytes(folder);
    if (nameBytes > limit)
        throw UsageError{"output file name is too long (" + juce::String(nameBytes) + " bytes; at most " +
                         juce::String(limit) + ")"};
    // The system's limit includes the terminating zero, so a limit of 4096 accepts 4095 bytes, the
    // figure the message prints.
    if (const auto pathLimit = vorn::platform::maxPathBytes();
        (int) path.toUTF8().sizeInBytes() - 1 >= pathLimit)
        throw UsageError{"output path is too long (at most " + juce::String(pathLimit - 1) +
                         " bytes): vorn-eq names files by their full path, which the system limits; work "
                         "from a folder with a shorter path"};
    if (!folder.exists())
        throw UsageError{"cannot write " + path + ": its folder does not exist"};
    if (!folder.isDirectory())
        throw UsageError{"cannot write " + path + ": " + folder.getFullPathName() + " is not a folder"};
    // A read-only file system is recognised by its error text and reported alone, since the
    // folder's permissions are not the cause there.
    if (const auto problem = vorn::platform::folderWriteProblem(folder); problem.isNotEmpty())
        throw UsageError{"cannot write " + path + ": " +
                         (problem == vorn::platform::describeError(EROFS)
                              ? problem
                              : "the folder is not writable (" + problem + ")")};
}

OutputFile::~OutputFile() = default; // the writer removes an uncommitted new file

vorn::platform::SafeFileWriter& OutputFile::createStream()
{
    // Must precede open(), so that a stop arriving just after the temporary file appears already
    // finds its removal arranged.
    vorn::platform::removeTemporariesOnStop();
    // This object keeps ownership: the returned reference lasts until the next createStream or the
    // destructor.
    writer = std::make_unique<vorn::platform::SafeFileWriter>(targetFile);
    if (const auto opened = writer->open(); opened.failed())
        throw UsageError{opened.getErrorMessage()};
    return *writer;
}

void OutputFile::commit()
{
    if (writer == nullptr)
        throw UsageError{"cannot write " + targetFile.getFullPathName() + ": nothing was written"};
    const auto result = writer->commit();
    if (result.failed())
        throw UsageError{result.getErrorMessage()};
}

void writePng(OutputFile& output, const juce::Image& image)
{
    auto& stream = output.createStream();
    // When the stream itself failed, nothing is thrown here: commit() reports it with the system's
    // reason. Only an encoder that gives up on a working stream is blamed on the picture.
    if (!juce::PNGImageFormat().writeImageToStream(image, stream) && !stream.failed())
        throw UsageError{"cannot write " + output.target().getFullPathName() +
                         ": the picture cannot be encoded"};
    output.commit();
}

void writeText(OutputFile& output, const juce::String& text)
{
    auto& stream = output.createStream();
    // Written as UTF-8 with the line ends left as they are. A failed write is left for commit() to
    // report.
    stream.writeText(text, false, false, nullptr);
    output.commit();
}

} // namespace vorn::eq
