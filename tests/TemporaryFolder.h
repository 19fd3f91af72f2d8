#pragma once

#include <cstdlib>
#include <juce_core/juce_core.h>
#include <stdexcept>
#if defined(_WIN32)
#include <cerrno>
#include <direct.h>
#include <random>
#endif

namespace vorn::test
{
// A folder of this test's own under the temporary directory, removed with everything in it at the end.
// mkdtemp makes the name and the folder in one step, so tests running at once never share one; a name
// that was merely free when looked at could be taken by another process a moment later.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const juce::String& prefix = "vorn-test")
    {
#if defined(_WIN32)
        // No mkdtemp: _wmkdir fails on a folder that exists, so a random name is tried until one is ours.
        const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
        std::random_device device;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate =
                base.getChildFile(prefix + "-" + juce::String::toHexString((int) device()));
            if (::_wmkdir(candidate.getFullPathName().toWideCharPointer()) == 0)
            {
                folder = candidate;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw std::runtime_error("cannot make a temporary folder in " + base.getFullPathName().toStdString());
#else
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile(prefix + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        folder = juce::File(pattern);
#endif
    }
    ~TemporaryFolder()
    {
        folder.deleteRecursively();
    }

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const juce::File& get() const
    {
        return folder;
    }
    juce::File file(const juce::String& name) const
    {
        return folder.getChildFile(name);
    }

private:
    juce::File folder;
};
} // namespace vorn::test
