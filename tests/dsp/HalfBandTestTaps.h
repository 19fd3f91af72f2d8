#pragma once

#include "dsp/Maths.h"
#include "dsp/oversampling/HalfBandOversampler.h"

#include <vector>

namespace vorn::test
{
// A Hann-windowed half-band low-pass of length 4k + 3: every other tap zero but the centre (1/2).
// Not JUCE's equiripple design, which the DSP library does not hold, but a filter of the same shape;
// with the library's own sin and cos, so that the taps have the same bits on every platform.
inline std::vector<float> windowedHalfBand(int length)
{
    constexpr double pi = 3.14159265358979323846;
    const int centre = length / 2;
    std::vector<float> h((size_t) length, 0.0f);
    for (int n = 0; n < length; ++n)
    {
        const int k = n - centre;
        const double window = 0.5 + 0.5 * tubeeq::maths::cos(pi * k / (centre + 1));
        h[(size_t) n] = k == 0       ? 0.5f
                        : k % 2 == 0 ? 0.0f
                                     : (float) (tubeeq::maths::sin(pi * k / 2.0) / (pi * k) * window);
    }
    return h;
}

inline tubeeq::HalfBandStageTaps windowedHalfBandStage(int upLength, int downLength)
{
    const auto up = windowedHalfBand(upLength), down = windowedHalfBand(downLength);
    return {tubeeq::HalfBandTaps::fromFilter(up.data(), upLength),
            tubeeq::HalfBandTaps::fromFilter(down.data(), downLength)};
}
} // namespace vorn::test
