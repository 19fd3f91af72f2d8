#pragma once

#include <atomic>
#include <cstdint>

// The editor's last window size, kept for the state chunk. The editor writes it on the message thread
// while hosts save and restore on threads of their own, so width and height travel as one value and are
// never read from two different sizes.
class StoredEditorSize
{
public:
    struct Size
    {
        int width = 0, height = 0;
        // 0 in either means that no size is stored.
        bool isStored() const noexcept { return width > 0 && height > 0; }
        bool operator==(const Size&) const = default;
    };

    Size get() const noexcept { return unpack(packed.load()); }
    void set(Size size) noexcept { packed.store(pack(size)); }

private:
    static std::uint64_t pack(Size size) noexcept
    {
        return ((std::uint64_t)(std::uint32_t) size.width << 32) | (std::uint32_t) size.height;
    }
    static Size unpack(std::uint64_t value) noexcept
    {
        return {(int) (std::uint32_t)(value >> 32), (int) (std::uint32_t) value};
    }

    std::atomic<std::uint64_t> packed{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
