// ScopedAllocationCount for the Windows build. The program is linked with --wrap for the C allocation
// functions (tests/windows/CMakeLists.txt), so every call from our code, JUCE and the static C++ runtime
// (operator new in all its forms calls malloc or _aligned_malloc) comes here first. The count lives in a
// Win32 thread-local slot: MinGW's thread_local allocates on first use, which would come back here.

#include "AllocationCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace
{
DWORD countSlot = TLS_OUT_OF_INDEXES; // holds count + 1 while counting, 0 otherwise
const bool slotReady = []
{
    countSlot = TlsAlloc();
    return countSlot != TLS_OUT_OF_INDEXES;
}();

void noteAllocation() noexcept
{
    if (countSlot == TLS_OUT_OF_INDEXES)
        return;
    const auto lastError = GetLastError(); // TlsGetValue clears it; callers of malloc may not expect that
    if (const auto value = reinterpret_cast<std::uintptr_t>(TlsGetValue(countSlot)); value != 0)
        TlsSetValue(countSlot, reinterpret_cast<void*>(value + 1));
    SetLastError(lastError);
}
} // namespace

extern "C"
{
    void* __real_malloc(std::size_t);
    void* __real_calloc(std::size_t, std::size_t);
    void* __real_realloc(void*, std::size_t);
    void* __real__aligned_malloc(std::size_t, std::size_t);
    void* __real__aligned_realloc(void*, std::size_t, std::size_t);

    void* __wrap_malloc(std::size_t size)
    {
        noteAllocation();
        return __real_malloc(size);
    }

    void* __wrap_calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __real_calloc(count, size);
    }

    void* __wrap_realloc(void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc(p, size);
    }

    void* __wrap__aligned_malloc(std::size_t size, std::size_t alignment)
    {
        noteAllocation();
        return __real__aligned_malloc(size, alignment);
    }

    void* __wrap__aligned_realloc(void* p, std::size_t size, std::size_t alignment)
    {
        noteAllocation();
        return __real__aligned_realloc(p, size, alignment);
    }
}

// libstdc++ reaches _aligned_malloc through its import slot, which --wrap cannot redirect: the aligned
// operator new is replaced instead (its array and nothrow forms call this one; delete calls _aligned_free).
void* operator new(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = _aligned_malloc(size == 0 ? 1 : size, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}

ScopedAllocationCount::ScopedAllocationCount()
{
    TlsSetValue(countSlot, reinterpret_cast<void*>(std::uintptr_t{1}));
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    TlsSetValue(countSlot, nullptr);
}

int ScopedAllocationCount::count() const
{
    const auto value = reinterpret_cast<std::uintptr_t>(TlsGetValue(countSlot));
    return value == 0 ? 0 : (int) (value - 1);
}
