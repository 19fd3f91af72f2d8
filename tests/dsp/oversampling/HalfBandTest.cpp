// The oversampler's polyphase loops against the plain definition of a 2x stage, in the DSP library
// alone: upsampling is the input, doubled and with a zero after each sample, through the whole filter;
// downsampling is every other sample of the oversampled signal through it. Host blocks of ragged
// lengths carry the histories across; every build this processor runs gives the portable one's bits.

#include "../HalfBandTestTaps.h"
#include "dsp/oversampling/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<double> convolve(const std::vector<float>& h, const std::vector<double>& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * x[n - k];
    return y;
}

struct Run
{
    std::vector<float> up, down;
};

// One stage over two channels, the oversampled signal bent by a tanh between up and down, so the
// downsampler sees content above the host band.
Run runStage(tubeeq::InstructionSet set, const std::vector<float>& left, const std::vector<float>& right)
{
    const std::vector<int> blocks{64, 1, 3, 17, 64, 8, 33, 5, 64};
    tubeeq::HalfBandOversampler oversampler;
    oversampler.prepare({vorn::test::windowedHalfBandStage(79, 63)}, 2, 64, set);
    EXPECT_EQ(oversampler.getInstructionSet(), set);
    EXPECT_EQ(oversampler.getLatencyInSamples(), (78.0f + 62.0f) / 4.0f) << "whole samples: no allpass";
    Run run;
    auto l = left, r = right;
    for (size_t start = 0, b = 0; start < l.size(); start += (size_t) blocks[b % blocks.size()], ++b)
    {
        const auto n = std::min(blocks[b % blocks.size()], (int) (l.size() - start));
        float* channels[2] = {l.data() + start, r.data() + start};
        const auto up = oversampler.processSamplesUp(channels, 2, n);
        EXPECT_EQ(up.numSamples, 2 * n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < up.numSamples; ++i)
            {
                if (ch == 0)
                    run.up.push_back(up.channels[ch][i]);
                up.channels[ch][i] = std::tanh(3.0f * up.channels[ch][i]);
            }
        oversampler.processSamplesDown(channels, 2, n);
    }
    run.down = l;
    run.down.insert(run.down.end(), r.begin(), r.end());
    return run;
}

TEST(HalfBandStage, MatchesTheFilterByDefinitionAndEveryBuildTheSameBits)
{
    const auto up = vorn::test::windowedHalfBand(79), down = vorn::test::windowedHalfBand(63);
    constexpr int length = 500;
    std::vector<float> left(length), right(length);
    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = 0.6f * std::sin(0.05f * (float) i) + 0.3f * std::sin(2.9f * (float) i);
        right[(size_t) i] = 0.4f * std::cos(0.11f * (float) i);
    }
    const auto portable = runStage(tubeeq::InstructionSet::portable, left, right);

    std::vector<double> stuffed(2 * length, 0.0);
    for (int i = 0; i < length; ++i)
        stuffed[2 * (size_t) i] = 2.0 * left[(size_t) i];
    const auto expectedUp = convolve(up, stuffed);
    ASSERT_EQ(portable.up.size(), expectedUp.size());
    for (size_t i = 0; i < expectedUp.size(); ++i)
        ASSERT_NEAR(portable.up[i], expectedUp[i], 1e-5) << "upsampled sample " << i;

    std::vector<double> bent(expectedUp.size());
    for (size_t i = 0; i < bent.size(); ++i)
        bent[i] = std::tanh(3.0f * portable.up[i]);
    const auto filtered = convolve(down, bent);
    for (int n = 0; n < length; ++n)
        ASSERT_NEAR(portable.down[(size_t) n], filtered[2 * (size_t) n], 1e-5) << "downsampled sample " << n;

    for (auto set : {tubeeq::InstructionSet::avx2, tubeeq::InstructionSet::avx512})
    {
        if (set == tubeeq::InstructionSet::avx2 ? !tubeeq::avx2Available() : !tubeeq::avx512Available())
            continue;
        const auto fast = runStage(set, left, right);
        EXPECT_EQ(fast.up, portable.up);
        EXPECT_EQ(fast.down, portable.down);
    }
}
} // namespace
