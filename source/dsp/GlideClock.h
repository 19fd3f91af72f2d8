#pragma once

#include <algorithm>

namespace tubeeq
{
// How far a glide of some settings has got. A glide starts when the settings move; its length is
// set by the block that plays it, so that it runs from the values at the block's start to the new
// ones at its end (or over a minimum length, where that is longer), at any block size.
struct GlideClock
{
    int length = 1, left = 0;
    bool waitsForBlock = false;

    bool isRunning() const noexcept { return left > 0 || waitsForBlock; }
    // The share of the glide done, 0...1; exactly 1 once it has ended.
    float progress() const noexcept { return progressAt(left); }
    // The same when samplesLeft samples are left.
    float progressAt(int samplesLeft) const noexcept
    {
        return samplesLeft <= 0 ? 1.0f : 1.0f - (float) samplesLeft / (float) length;
    }

    // Starts at progress 0; the next block sets how long it runs.
    void start() noexcept
    {
        left = length;
        waitsForBlock = true;
    }
    void stop() noexcept
    {
        left = 0;
        waitsForBlock = false;
    }
    void beginBlock(int blockSamples, int minimumSamples) noexcept
    {
        if (!waitsForBlock || blockSamples <= 0)
            return;
        length = left = std::max({blockSamples, minimumSamples, 1});
        waitsForBlock = false;
    }
    // The most samples the glide may run before its values next move on.
    int nextStep(int stepSamples) const noexcept
    {
        return left > 0 ? std::min(stepSamples, left) : stepSamples;
    }
    void advance(int samples) noexcept { left = std::max(0, left - samples); }
};
} // namespace tubeeq
