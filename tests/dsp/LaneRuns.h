#pragma once

// The lane code built twice into the tests: with the lanes of this machine and with the portable
// lanes forced (PortableLanes.cpp), so the portable build is compiled and checked on every run.

#include <vector>

namespace vorn::test::lanes
{
struct Result
{
    std::vector<float> modelLeft, modelRight, modelHeat, upsampled, downsampled;
};

// A busy stereo model at 4x of 48 kHz over a noise pair, and a 4x oversampler round trip of it.
Result runNativeLanes();
Result runPortableLanes();
bool portableLanesAreInUse();
} // namespace vorn::test::lanes
