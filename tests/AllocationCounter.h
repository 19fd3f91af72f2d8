#pragma once

// Counts heap allocations made by this thread while a ScopedAllocationCount lives: every form of
// operator new and every malloc, calloc, realloc and aligned allocation (juce::HeapBlock, behind
// juce::AudioBuffer, allocates through malloc).
struct ScopedAllocationCount
{
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    int count() const;
};
