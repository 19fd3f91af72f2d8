#pragma once

// Counts heap allocations made by this thread while a ScopedAllocationCount lives.
struct ScopedAllocationCount
{
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    int count() const;
};
