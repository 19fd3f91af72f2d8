#pragma once

#include "TemporaryFolder.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <juce_core/juce_core.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace vorn::test
{
// A tiny tmpfs, so a full disk can be met on purpose. Mounting needs root (or CAP_SYS_ADMIN);
// where it is not allowed, available() is false and reason() says why.
class SmallDisk
{
public:
    explicit SmallDisk(const char* size = "size=1464k")
    {
        if (::mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, size) == 0)
            mounted = true;
        else
            why = "cannot mount a small tmpfs here (" + juce::String(std::strerror(errno)) + ")";
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount(folder.getFullPathName().toRawUTF8());
    }
    bool available() const { return mounted; }
    // Fills the disk with a hidden file until about roomBytes stay free.
    void fillLeaving(off_t roomBytes) const
    {
        const auto filler = folder.getChildFile(".filler").getFullPathName();
        const auto fd = ::open(filler.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char> block(65536, 'f');
        off_t written = 0;
        for (ssize_t n = 1; fd >= 0 && n > 0;)
            if ((n = ::write(fd, block.data(), block.size())) > 0)
                written += n;
        if (fd >= 0)
            ::close(fd);
        ::truncate(filler.toRawUTF8(), std::max<off_t>(0, written - roomBytes));
    }
    const juce::String& reason() const { return why; }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& root() const { return folder; }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

private:
    TemporaryFolder temporary{"vorn-small-disk"};
    juce::File folder = temporary.get();
    bool mounted = false;
    juce::String why;
};
} // namespace vorn::test
