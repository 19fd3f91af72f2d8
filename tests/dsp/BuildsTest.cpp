// Every build of the channel model this processor runs against the portable one, in the DSP
// library alone. The AVX2 build, with and without its AVX-512 loops, works on runs of samples in its
// own order (its network pipeline fills and drains at each end of a run, its wide loops leave a
// remainder), so runs of every length matter: a host's odd block sizes, and the short runs a glide
// makes. Every build gets the same blocks and must agree with the portable one to the bit.

#include "HalfBandTestTaps.h"
#include "dsp/StereoModel.h"
#include "dsp/oversampling/HalfBandOversampler.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <ios>
#include <utility>
#include <vector>

namespace
{
const char* setName(tubeeq::InstructionSet set)
{
    return set == tubeeq::InstructionSet::avx512 ? "AVX-512"
           : set == tubeeq::InstructionSet::avx2 ? "AVX2"
                                                 : "portable";
}

TEST(InstructionSetBlocks, FastBuildsMatchThePortableOneOnRaggedBlocksAndGlides)
{
    if (!tubeeq::avx2Available())
        GTEST_SKIP() << "this processor lacks AVX2 or FMA: only the portable build runs here";
    tubeeq::ChannelSettings busy;
    busy.inputDb = 9.0f, busy.lowBoost = 7.0f, busy.lowAtten = 5.0f, busy.highBoost = 8.0f;
    busy.highQ = 1.6f, busy.highAtten = 6.0f, busy.highAttenSlope = 2, busy.outputDb = -2.0f;
    auto louder = busy;
    louder.inputDb = 3.0f, louder.outputDb = 4.0f, louder.highAttenSlope = 0;
    // The filters glide across a block, in runs of 32 with coefficients that change between runs.
    auto brighter = louder;
    brighter.highBoost = 13.0f, brighter.bandwidth = 1.0f, brighter.lowAtten = 0.5f,
    brighter.highAtten = 2.0f;

    const std::vector<int> blocks{1,  2,  3,  5,   8,   9,   10,  11, 12, 13,
                                  17, 31, 64, 255, 256, 257, 300, 7,  1,  513};
    const auto run = [&](tubeeq::InstructionSet set)
    {
        tubeeq::StereoModel model;
        model.applySettings(busy);
        model.prepare(96000.0, set);
        EXPECT_EQ(model.getInstructionSet(), set);
        std::vector<float> left, right;
        unsigned state = 99u;
        // The blocks three times over; in the second a glide of the trims (about 1,900 samples in runs
        // of 8) starts at the fourth block, and in the third the filters glide across three blocks.
        for (int round = 0; round < 3; ++round)
            for (size_t b = 0; b < blocks.size(); ++b)
            {
                if (round == 1 && b == 3)
                    model.glideToSettings(louder);
                if (round == 2 && (b == 12 || b == 15 || b == 19))
                    model.glideToSettings(b == 15 ? louder : brighter);
                std::vector<float> l((size_t) blocks[b]), r((size_t) blocks[b]);
                for (size_t i = 0; i < l.size(); ++i)
                {
                    state = state * 1664525u + 1013904223u;
                    l[i] = 0.9f * ((float) (state >> 8) / 16777216.0f - 0.5f);
                    r[i] = 0.5f * l[i] + 0.1f;
                }
                float* channels[2] = {l.data(), r.data()};
                model.processBlock(channels, 2, blocks[b]);
                left.insert(left.end(), l.begin(), l.end());
                right.insert(right.end(), r.begin(), r.end());
            }
        return std::pair{left, right};
    };
    const auto portable = run(tubeeq::InstructionSet::portable);
    for (auto set : {tubeeq::InstructionSet::avx2, tubeeq::InstructionSet::avx512})
    {
        if (set == tubeeq::InstructionSet::avx512 && !tubeeq::avx512Available())
            continue;
        const auto fast = run(set);
        ASSERT_EQ(fast.first.size(), portable.first.size());
        for (size_t i = 0; i < fast.first.size(); ++i)
        {
            ASSERT_EQ(fast.first[i], portable.first[i]) << setName(set) << ", left sample " << i;
            ASSERT_EQ(fast.second[i], portable.second[i]) << setName(set) << ", right sample " << i;
        }
    }
}
} // namespace

namespace
{
// FNV-1a over the samples' bits.
std::uint64_t hashOf(const std::vector<float>& samples)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto sample : samples)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The portable build's arithmetic is the same IEEE operations on every processor, so a render gives
// the same bits on an x86-64 and on an ARM processor (Dsp.Aarch64UnderQemu runs this there): the
// model through a glide and the oversampler's round trip, against the bits this build gave when the
// test was written.
TEST(Renders, ThePortableBuildGivesTheSameBitsOnEveryProcessor)
{
    tubeeq::ChannelSettings busy;
    busy.inputDb = 9.0f, busy.lowBoost = 7.0f, busy.lowAtten = 5.0f, busy.highBoost = 8.0f;
    busy.highQ = 1.6f, busy.highAtten = 6.0f, busy.highAttenSlope = 2, busy.outputDb = -2.0f;
    auto louder = busy;
    louder.inputDb = 3.0f, louder.lowFreqIndex = 0, louder.highFreqIndex = 6, louder.lfExtension = false;

    constexpr int blockSize = 480, blocks = 20;
    tubeeq::HalfBandOversampler oversampler;
    oversampler.prepare(
        {vorn::test::windowedHalfBandStage(79, 63), vorn::test::windowedHalfBandStage(43, 35)}, 2, blockSize,
        tubeeq::InstructionSet::portable);
    tubeeq::StereoModel model;
    model.applySettings(busy);
    model.prepare(44100.0 * oversampler.getOversamplingFactor(), tubeeq::InstructionSet::portable);

    std::vector<float> rendered;
    unsigned state = 7u;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 5)
            model.glideToSettings(louder);
        std::vector<float> left(blockSize), right(blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            state = state * 1664525u + 1013904223u;
            left[(size_t) i] = 0.7f * ((float) (state >> 8) / 16777216.0f - 0.5f);
            right[(size_t) i] = 0.3f * left[(size_t) i] - 0.05f;
        }
        float* channels[2] = {left.data(), right.data()};
        const auto up = oversampler.processSamplesUp(channels, 2, blockSize);
        const auto heat = model.processBlock(up.channels, 2, up.numSamples);
        oversampler.processSamplesDown(channels, 2, blockSize);
        rendered.insert(rendered.end(), left.begin(), left.end());
        rendered.insert(rendered.end(), right.begin(), right.end());
        rendered.insert(rendered.end(), heat.begin(), heat.end());
    }
    EXPECT_EQ(hashOf(rendered), 0x682be32d18add2c2ull) << std::hex << "got " << hashOf(rendered);
}
} // namespace
