/*
 * Guards the writing of one output file: the constructor refuses bad targets, createStream opens a
 * temporary file and commit moves it into place. While the temporary file exists, its path is
 * published in one process-wide pointer, from which the signal handler deletes it. Each OutputFile
 * remembers the pointer it replaced and puts it back when done, so outputs that overlap must end
 * in reverse order of their createStream calls. writePng and writeText run the whole sequence for
 * content that is already complete.
 */
#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorneq
{
namespace
{
// The handler may run at any moment, so it only reads this pointer and calls unlink, both safe there.
std::atomic<const char*> temporaryToRemoveOnSignal{nullptr};
// A lock inside the handler could deadlock with the code it interrupted, so the pointer must be
// lock-free.
static_assert(std::atomic<const char*>::is_always_lock_free);

// Deletes the file, then raises the same signal with its default action, so the parent process
// sees that the tool was stopped by a signal. The signal stays blocked while its handler runs, so
// the raised one takes effect on return.
extern "C" void removeTemporaryAndDie(int signalNumber)
{
    if (const auto* path = temporaryToRemoveOnSignal.load())
        ::unlink(path);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void installSignalHandlersOnce()
{
    static const bool installed = []
    {
        // The empty braces zero a variable of the system's own struct; they do not declare a new
        // type. With sa_flags at 0 the handled signal stays blocked during the handler.
        struct sigaction action
        {
        };
        action.sa_handler = removeTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        for (const auto signalNumber : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signalNumber, &action, nullptr);
        return true;
    }();
    juce::ignoreUnused(installed);
}

// Holds SIGINT, SIGTERM and SIGHUP back while it exists; one that came meanwhile is delivered after.
struct StopsHeldBack
{
    StopsHeldBack()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (const auto signalNumber : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stops, signalNumber);
        ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    }
    // Puts the earlier mask back instead of unblocking, so a signal that was already blocked stays
    // blocked.
    ~StopsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    StopsHeldBack(const StopsHeldBack&) = delete;
    StopsHeldBack& operator=(const StopsHeldBack&) = delete;

    sigset_t previous{};
};

juce::String joinExtensions(const juce::StringArray& extensions)
{
    juce::StringArray dotted;
    for (const auto& extension : extensions)
        dotted.add("." + extension);
    return dotted.joinIntoString(", ");
}

// Compares device and inode, so two paths joined by a symbolic or hard link count as the same
// file. When either file does not exist the answer is false, which lets a new output pass.
bool sameFile(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second{};
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
} // namespace

void checkExtension(const juce::File& file, const juce::StringArray& extensions)
{
    // Lower case is needed because contains compares exactly: "Take.WAV" is looked up as "wav".
    const auto extension = file.getFileExtension().fromFirstOccurrenceOf(".", false, false).toLowerCase();
    if (extensions.contains(extension))
        return;
    const auto what = extension.isEmpty() ? "output " + file.getFileName() + " has no extension"
                                          : "cannot write '." + extension + "' files";
    throw UsageError{what + "; the output must end in " + joinExtensions(extensions)};
}

OutputFile::OutputFile(const juce::File& target, const juce::StringArray& extensions, const juce::File& input)
    : targetFile(target)
{
    const auto path = target.getFullPathName();
    if (target.isDirectory())
        throw UsageError{"output " + path + " is a folder; give a file name"};
    struct stat existing
    {
    };
    // A failed stat is no error here, since the target usually does not exist yet.
    if (::stat(path.toRawUTF8(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw UsageError{"output " + path +
                         " is not a regular file (a FIFO, socket or device); give a file name"};
    if (input != juce::File() && sameFile(input, target))
        throw UsageError{"output " + path + " is the input file; give another name"};
    checkExtension(target, extensions);

    // The limit is in bytes and sizeInBytes counts the closing zero, hence the -1: "é.wav" has 5
    // characters but 6 bytes.
    const auto nameBytes = (int) target.getFileName().toUTF8().sizeInBytes() - 1;
    const auto folder = target.getParentDirectory();
    const auto nameLimit = ::pathconf(folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    // pathconf gives -1 when it cannot answer, as for a missing folder; that folder is reported
    // further down.
    const auto limit = nameLimit > 0 ? (int) nameLimit : NAME_MAX;
    if (nameBytes > limit)
        throw UsageError{"output file name is too long (" + juce::String(nameBytes) + " bytes; at most " +
                         juce::String(limit) + ")"};
    // PATH_MAX includes the closing zero, so a path of exactly PATH_MAX bytes is already too long.
    if ((int) path.toUTF8().sizeInBytes() - 1 >= PATH_MAX)
        throw UsageError{"output path is too long (at most " + juce::String(PATH_MAX - 1) + " bytes)"};
    if (!folder.exists())
        throw UsageError{"cannot write " + path + ": its folder does not exist"};
    if (!folder.isDirectory())
        throw UsageError{"cannot write " + path + ": " + folder.getFullPathName() + " is not a folder"};
    // The folder's permission is what counts, because a file is created in it and then moved over
    // the target.
    if (::access(folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        throw UsageError{"cannot write " + path + ": the folder is not writable"};
}

OutputFile::~OutputFile()
{
    // Done before the path is withdrawn, so a signal in between still finds the file to remove.
    writer.reset(); // removes an uncommitted temporary file
    forgetTemporary();
}

vorn::SafeFileWriter& OutputFile::createStream()
{
    installSignalHandlersOnce();
    // A stop between creating the temporary file and naming it to the handler would leave the file
    // behind, so the stop waits until it is named.
    const StopsHeldBack heldBack;
    writer = std::make_unique<vorn::SafeFileWriter>(targetFile);
    if (const auto opened = writer->open(); opened.failed())
        throw UsageError{opened.getErrorMessage()};
    temporaryPath = writer->temporaryPath();
    // The handler gets a pointer into temporaryPath, so that string must not change until
    // forgetTemporary has run.
    previouslyRegistered = temporaryToRemoveOnSignal.exchange(temporaryPath.c_str());
    registered = true;
    return *writer;
}

void OutputFile::commit()
{
    if (writer == nullptr)
        throw UsageError{"cannot write " + targetFile.getFullPathName() + ": nothing was written"};
    const auto result = writer->commit();
    // Withdrawn before the throw, so the handler lets go of the path whether or not the commit
    // succeeded.
    forgetTemporary();
    if (result.failed())
        throw UsageError{result.getErrorMessage()};
}

void writePng(OutputFile& output, const juce::Image& image)
{
    auto& stream = output.createStream();
    // When the stream has failed, commit is left to give the reason; this message is for an
    // encoder that gave up by itself.
    if (!juce::PNGImageFormat().writeImageToStream(image, stream) && !stream.failed())
        throw UsageError{"cannot write " + output.target().getFullPathName() +
                         ": the picture cannot be encoded"};
    output.commit();
}

void writeText(OutputFile& output, const juce::String& text)
{
    auto& stream = output.createStream();
    // Written as UTF-8 with line endings unchanged; a failed write is reported by commit.
    stream.writeText(text, false, false, nullptr);
    output.commit();
}

void OutputFile::forgetTemporary()
{
    // Runs after commit and again in the destructor; the flag keeps the second call from storing
    // an outdated pointer.
    if (registered)
        temporaryToRemoveOnSignal.store(previouslyRegistered);
    registered = false;
}
} // namespace vorneq
