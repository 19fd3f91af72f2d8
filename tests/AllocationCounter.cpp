#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZER_ALLOCATOR 1
#endif
#endif

#if VORN_SANITIZER_ALLOCATOR
// The sanitizer owns malloc and operator new; replacing either would pair its allocations with
// another allocator's frees. It calls a hook on every allocation instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace
{
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t) { noteAllocation(); }, [](const volatile void*) {});
} // namespace
#else
// Every allocation reaches glibc's malloc family: operator new in all its forms (plain, array,
// nothrow, aligned) calls malloc or an aligned allocation in libstdc++, and so do C libraries.
// Defining these here puts the counter in front of all of them; the memory still comes from and
// returns to glibc's own allocator, so every pair matches whoever frees it.
extern "C"
{
    void* __libc_malloc(std::size_t) noexcept;
    void* __libc_calloc(std::size_t, std::size_t) noexcept;
    void* __libc_realloc(void*, std::size_t) noexcept;
    void* __libc_memalign(std::size_t, std::size_t) noexcept;
    void* __libc_valloc(std::size_t) noexcept;
    void* __libc_pvalloc(std::size_t) noexcept;
    void __libc_free(void*) noexcept;

    void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        auto* p = __libc_memalign(alignment, size);
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc(size);
    }

    void* pvalloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc(size);
    }

    void free(void* p) noexcept
    {
        __libc_free(p);
    }
}
#endif

ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = false;
}

int ScopedAllocationCount::count() const
{
    return allocations;
}
