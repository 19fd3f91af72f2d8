#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorneq
{
namespace
{
// The handler may run at any moment, so it only reads this pointer and calls unlink, both safe there.
std::atomic<const char*> temporaryToRemoveOnSignal{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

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

juce::String joinExtensions(const juce::StringArray& extensions)
{
    juce::StringArray dotted;
    for (const auto& extension : extensions)
        dotted.add("." + extension);
    return dotted.joinIntoString(", ");
}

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
    if (input != juce::File() && sameFile(input, target))
        throw UsageError{"output " + path + " is the input file; give another name"};
    checkExtension(target, extensions);

    const auto nameBytes = (int) target.getFileName().toUTF8().sizeInBytes() - 1;
    const auto folder = target.getParentDirectory();
    const auto nameLimit = ::pathconf(folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    const auto limit = nameLimit > 0 ? (int) nameLimit : NAME_MAX;
    if (nameBytes > limit)
        throw UsageError{"output file name is too long (" + juce::String(nameBytes) + " bytes; at most " +
                         juce::String(limit) + ")"};
    if ((int) path.toUTF8().sizeInBytes() - 1 >= PATH_MAX)
        throw UsageError{"output path is too long (at most " + juce::String(PATH_MAX - 1) + " bytes)"};
    if (!folder.exists())
        throw UsageError{"cannot write " + path + ": its folder does not exist"};
    if (!folder.isDirectory())
        throw UsageError{"cannot write " + path + ": " + folder.getFullPathName() + " is not a folder"};
    if (::access(folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        throw UsageError{"cannot write " + path + ": the folder is not writable"};
}

OutputFile::~OutputFile()
{
    if (temporaryFile != juce::File())
    {
        temporaryFile.deleteFile();
        forgetTemporary();
    }
}

std::unique_ptr<juce::FileOutputStream> OutputFile::createStream()
{
    installSignalHandlersOnce();
    const auto folder = targetFile.getParentDirectory();
    // A short hidden name of our own: the target's name may already be as long as the folder allows.
    for (int attempt = 0; attempt < 100 && temporaryFile == juce::File(); ++attempt)
    {
        const auto candidate = folder.getChildFile(
            ".vorn-eq-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt()) + ".tmp");
        temporaryPath = candidate.getFullPathName().toStdString();
        // Registered before it exists, so no moment is left in which a signal would leave it behind.
        previouslyRegistered = temporaryToRemoveOnSignal.exchange(temporaryPath.c_str());
        registered = true;
        const auto fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            temporaryFile = candidate;
            break;
        }
        const auto error = errno;
        forgetTemporary();
        if (error != EEXIST)
            throw UsageError{"cannot write " + targetFile.getFullPathName() + ": " +
                             juce::String(std::strerror(error))};
    }
    if (temporaryFile == juce::File())
        throw UsageError{"cannot write " + targetFile.getFullPathName() + ": no free temporary name"};
    auto stream = std::make_unique<juce::FileOutputStream>(temporaryFile);
    if (!stream->openedOk())
        throw UsageError{"cannot write " + targetFile.getFullPathName() + ": " +
                         stream->getStatus().getErrorMessage()};
    return stream;
}

void OutputFile::commit()
{
    if (::rename(temporaryFile.getFullPathName().toRawUTF8(), targetFile.getFullPathName().toRawUTF8()) != 0)
        throw UsageError{"cannot replace " + targetFile.getFullPathName() + ": " +
                         juce::String(std::strerror(errno))};
    temporaryFile = juce::File();
    forgetTemporary();
}

void OutputFile::forgetTemporary()
{
    if (registered)
        temporaryToRemoveOnSignal.store(previouslyRegistered);
    registered = false;
}
} // namespace vorneq
