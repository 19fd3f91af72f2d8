#pragma once

#include <juce_core/juce_core.h>

// Every instance and vorn-eq rewrite the same user preset file; a lock on its folder makes each
// read-change-write one step. It also excludes a second lock taken within the same process.
class FolderLock
{
public:
    // Waits up to timeoutMilliseconds for another holder to let go.
    FolderLock(const juce::File& folder, int timeoutMilliseconds);
    ~FolderLock(); // releases the lock

    bool isLocked() const noexcept { return locked; }
    // Why it is not locked, as the end of a sentence; empty when it is.
    const juce::String& getProblem() const noexcept { return problem; }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int handle = -1;
    bool locked = false;
    juce::String problem;
};
