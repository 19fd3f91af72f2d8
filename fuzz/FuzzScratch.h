#pragma once

#include <juce_events/juce_events.h>
#include <unistd.h>

namespace juce
{
// JUCE's own step of its message loop; declared here so a target can empty the queue without a modal loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace vorn::fuzz
{
// A folder for the files one run writes: in memory where the system has /dev/shm, so that the syncing
// of each write costs nothing; removed when the run ends.
class ScratchFolder
{
public:
    explicit ScratchFolder(const char* name)
    {
        const juce::File shm("/dev/shm");
        const auto parent =
            shm.isDirectory() ? shm : juce::File::getSpecialLocation(juce::File::tempDirectory);
        // The process's own number in the name: fuzzers started together would pick the same free name.
        folder = parent.getNonexistentChildFile(juce::String(name) + "-" + juce::String((int) getpid()), {},
                                                false);
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    // Every file the last input left behind goes, so that no input sees another's.
    void empty() const
    {
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            entry.deleteRecursively();
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    juce::File folder;
};

// Runs what processors posted to the message thread, so that millions of inputs do not pile messages up.
inline void dispatchPendingMessages()
{
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
        for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
        {
        }
}

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const juce::String& value) : variable(name)
    {
        if (const auto* old = std::getenv(name))
            previous = juce::String::fromUTF8(old);
        setenv(name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            setenv(variable, previous->toRawUTF8(), 1);
        else
            unsetenv(variable);
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* variable;
    std::optional<juce::String> previous;
};
} // namespace vorn::fuzz
