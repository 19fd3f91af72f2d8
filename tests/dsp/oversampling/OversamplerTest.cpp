/*
 * Holds the DSP library's half-band oversampler against three references: JUCE's own oversampler
 * within a small tolerance, its portable loops bit for bit, and fresh or undisturbed instances
 * after a channel reset. The comparisons run noise up, bend it with shape and bring it back down,
 * block after block on the same instances, so the filter histories carry over. Each upsample must
 * be followed by its downsample on the same block, since the latter reads the oversampled samples
 * that shape changed in place. Further tests send a NaN through the whole processor, call an
 * unprepared oversampler and pin the designed taps by hash.
 */
#include "TestHelpers.h"
#include "dsp/oversampling/HalfBandOversampler.h"
#include "plugin/HalfBandAdapter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

using namespace vorn::test;
using tubeeq::HalfBandOversampler;

namespace
{
// The reference. initProcessing allocates for the largest block, so it must come before the first
// block and no later block may be longer.
std::unique_ptr<juce::dsp::Oversampling<float>> juceOversampler(int choice, int numChannels, int maxBlockSize)
{
    auto oversampler = OversamplerBank::create(choice, (size_t) numChannels);
    oversampler->initProcessing((size_t) maxBlockSize);
    return oversampler;
}

// Built from the stages designed for the same choice as the reference. No instruction set is named
// here, so prepare uses its default.
HalfBandOversampler halfBandOversampler(int choice, int numChannels, int maxBlockSize)
{
    HalfBandOversampler oversampler;
    oversampler.prepare(OversamplerBank::designedStagesFor(choice), numChannels, maxBlockSize);
    return oversampler;
}

// Something nonlinear between up and down, so the downsampler sees content above the host band.
void shape(juce::dsp::AudioBlock<float> block)
{
    // The block is passed by value but is only a view, so these writes land in the oversampler's
    // own buffer, where the downsampler reads them.
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            block.setSample((int) ch, (int) i, std::tanh(3.0f * block.getSample((int) ch, (int) i)));
}

// The loops take their bounds from a, so b needs at least as many channels and samples.
float largestDifference(const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b)
{
    float worst = 0.0f;
    for (size_t ch = 0; ch < a.getNumChannels(); ++ch)
        for (size_t i = 0; i < a.getNumSamples(); ++i)
            worst =
                std::max(worst, std::abs(a.getSample((int) ch, (int) i) - b.getSample((int) ch, (int) i)));
    return worst;
}

// One setup for the parameterised tests. choice is the index of the oversampling setting, not its
// factor.
struct OversamplerCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int choice;
    int numChannels;
    int maxBlockSize;
};

class OversamplerAgainstJuce : public ::testing::TestWithParam<OversamplerCase>
{
};

// Host blocks of every length up to the prepared one, so each vector width and remainder is used.
TEST_P(OversamplerAgainstJuce, SameFactorLatencyAndSamplesBothWays)
{
    const auto c = GetParam();
    auto reference = juceOversampler(c.choice, c.numChannels, c.maxBlockSize);
    auto oversampler = halfBandOversampler(c.choice, c.numChannels, c.maxBlockSize);
    ASSERT_EQ((size_t) oversampler.getOversamplingFactor(), reference->getOversamplingFactor());
    // Exact equality is intended: a latency that differs by a fraction would shift one signal
    // against the other and spoil the sample comparison.
    ASSERT_EQ(oversampler.getLatencyInSamples(), reference->getLatencyInSamples());

    const std::vector<int> blockLengths{c.maxBlockSize, 1, 3, 16, c.maxBlockSize - 5, 7, 64, c.maxBlockSize};
    int seed = 1;
    float worstUp = 0.0f, worstDown = 0.0f;
    for (auto length : blockLengths)
    {
        // Fits the list to small setups: with a maximum of 1, the entry maxBlockSize - 5 is -4 and
        // becomes 1; with 37, the entry 64 becomes 37.
        length = std::clamp(length, 1, c.maxBlockSize);
        // A new seed for each block, so a history mixed up between blocks can't go unnoticed
        // behind repeated input.
        const auto input = makeNoise(c.numChannels, length, 0.9f, seed++);
        // Two copies, because downsampling writes its result back into the block that was
        // upsampled.
        auto expected = input, actual = input;
        juce::dsp::AudioBlock<float> expectedBlock(expected), actualBlock(actual);

        auto expectedUp = reference->processSamplesUp(expectedBlock);
        auto actualUp = upsampleBlock(oversampler, actualBlock);
        ASSERT_EQ(actualUp.getNumSamples(), expectedUp.getNumSamples());
        ASSERT_EQ(actualUp.getNumChannels(), (size_t) c.numChannels);
        // The reference's block is narrowed to the channels under test, so both sides have the
        // same shape when compared.
        worstUp =
            std::max(worstUp, largestDifference(actualUp,
                                                expectedUp.getSubsetChannelBlock(0, (size_t) c.numChannels)));

        shape(expectedUp);
        shape(actualUp);
        reference->processSamplesDown(expectedBlock);
        downsampleBlock(oversampler, actualBlock);
        worstDown = std::max(worstDown, largestDifference(actualBlock, expectedBlock));
    }
    // The tolerance is under two float steps at 1.0. It allows for sums rounded in a different
    // order but not for a different filter.
    EXPECT_LE(worstUp, 2e-7f) << c.name;
    EXPECT_LE(worstDown, 2e-7f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Oversampler, OversamplerAgainstJuce,
    ::testing::Values(OversamplerCase{"OFF_stereo_512", 0, 2, 512}, OversamplerCase{"x2_mono_64", 1, 1, 64},
                      OversamplerCase{"x4_stereo_512", 2, 2, 512}, OversamplerCase{"x8_stereo_37", 3, 2, 37},
                      OversamplerCase{"x16_stereo_512", 4, 2, 512}, OversamplerCase{"x16_mono_1", 4, 1, 1}),
    [](const auto& row) { return std::string(row.param.name); });

class OversamplerInstructionSets : public ::testing::TestWithParam<OversamplerCase>
{
};

// The AVX2 and AVX-512 loops sum every output in the portable loops' order, so up and down agree to
// the bit, on block lengths that reach every vector width and remainder, and after one channel starts
// over.
TEST_P(OversamplerInstructionSets, FastLoopsGiveThePortableOnesBitForBit)
{
    // Skips the whole test, AVX-512 included, on a processor without AVX2.
    if (!tubeeq::avx2Available())
        GTEST_SKIP() << "this processor lacks AVX2: only the portable loops run here";
    const auto c = GetParam();
    const auto stages = OversamplerBank::designedStagesFor(c.choice);
    for (auto set : {tubeeq::InstructionSet::avx2, tubeeq::InstructionSet::avx512})
    {
        // Only this pass is left out, so the AVX2 comparison still counts on processors without
        // AVX-512.
        if (set == tubeeq::InstructionSet::avx512 && !tubeeq::avx512Available())
            continue;
        SCOPED_TRACE(set == tubeeq::InstructionSet::avx2 ? "AVX2" : "AVX-512");
        HalfBandOversampler portable, fast;
        portable.prepare(stages, c.numChannels, c.maxBlockSize, tubeeq::InstructionSet::portable);
        fast.prepare(stages, c.numChannels, c.maxBlockSize, set);
        // Without these two checks a fallback to the portable loops would compare them with
        // themselves and pass.
        ASSERT_EQ(portable.getInstructionSet(), tubeeq::InstructionSet::portable);
        ASSERT_EQ(fast.getInstructionSet(), set);

        const std::vector<int> blockLengths{c.maxBlockSize,     1, 3,  8,   33,
                                            c.maxBlockSize - 5, 7, 64, 100, c.maxBlockSize};
        int seed = 40;
        for (size_t b = 0; b < blockLengths.size(); ++b)
        {
            const auto length = std::clamp(blockLengths[b], 1, c.maxBlockSize);
            // Four blocks in, the histories are full, so clearing channel 0 on both shows that the
            // fast and portable loops restart alike from mid-stream.
            if (b == 4)
            {
                portable.resetChannel(0);
                fast.resetChannel(0);
            }
            const auto input = makeNoise(c.numChannels, length, 0.9f, seed++);
            auto expected = input, actual = input;
            juce::dsp::AudioBlock<float> expectedBlock(expected), actualBlock(actual);

            auto expectedUp = upsampleBlock(portable, expectedBlock);
            auto actualUp = upsampleBlock(fast, actualBlock);
            ASSERT_EQ(actualUp.getNumSamples(), expectedUp.getNumSamples());
            // The upsampled signal is checked before shaping, so a failure points at the upsampler
            // and not at the way down.
            for (size_t ch = 0; ch < (size_t) c.numChannels; ++ch)
                for (size_t i = 0; i < actualUp.getNumSamples(); ++i)
                    ASSERT_EQ(actualUp.getSample((int) ch, (int) i), expectedUp.getSample((int) ch, (int) i))
                        << "up, block " << b << ", channel " << ch << ", sample " << i;

            shape(expectedUp);
            shape(actualUp);
            downsampleBlock(portable, expectedBlock);
            downsampleBlock(fast, actualBlock);
            // downsampleBlock wrote through the views into these buffers, so they can be compared
            // directly at the host rate.
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ(actual.getSample(ch, i), expected.getSample(ch, i))
                        << "down, block " << b << ", channel " << ch << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Oversampler, OversamplerInstructionSets,
    ::testing::Values(OversamplerCase{"OFF_stereo_512", 0, 2, 512}, OversamplerCase{"x2_mono_61", 1, 1, 61},
                      OversamplerCase{"x4_stereo_512", 2, 2, 512}, OversamplerCase{"x8_stereo_37", 3, 2, 37},
                      OversamplerCase{"x16_stereo_512", 4, 2, 512}, OversamplerCase{"x16_mono_1", 4, 1, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// After a NaN on one channel only that channel starts over: the other plays on exactly as if
// nothing had happened, and the reset one as if it had just been prepared.
TEST(Oversampler, ResettingOneChannelLeavesTheOtherUndisturbed)
{
    // Three instances share the input: one takes the NaN and is reset, one never sees it, and one
    // stays idle until the reset.
    constexpr int block = 128;
    auto oversampler = halfBandOversampler(4, 2, block);
    auto undisturbed = halfBandOversampler(4, 2, block);
    auto fresh = halfBandOversampler(4, 2, block);

    for (int n = 0; n < 6; ++n)
    {
        const auto input = makeNoise(2, block, 0.5f, 20 + n);
        auto audio = input, expected = input, freshAudio = input;
        // The NaN enters in block 2 and stays in the left histories until resetChannel clears them
        // ahead of block 3.
        if (n == 2)
            audio.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
        if (n == 3)
            oversampler.resetChannel(0);

        juce::dsp::AudioBlock<float> block1(audio), block2(expected), block3(freshAudio);
        upsampleBlock(oversampler, block1);
        downsampleBlock(oversampler, block1);
        upsampleBlock(undisturbed, block2);
        downsampleBlock(undisturbed, block2);
        // The fresh instance must not run earlier: its histories have to be as empty at block 3 as
        // those of the channel just reset.
        if (n >= 3)
        {
            upsampleBlock(fresh, block3);
            downsampleBlock(fresh, block3);
        }

        for (int i = 0; i < block; ++i)
        {
            // Checked in every block, including the one with the NaN, so a leak between the
            // channels fails at the first sample it reaches.
            ASSERT_EQ(audio.getSample(1, i), expected.getSample(1, i)) << "block " << n << ", sample " << i;
            if (n >= 3)
            {
                ASSERT_EQ(audio.getSample(0, i), freshAudio.getSample(0, i))
                    << "block " << n << ", sample " << i;
            }
        }
    }
}

class NaNOnOneChannel : public ::testing::TestWithParam<int>
{
};

// A NaN at left sample 100 of block 3: the left channel starts over, the right one plays on as if
// nothing had happened.
TEST_P(NaNOnOneChannel, LeavesTheOtherChannelOfTheProcessorUndisturbed)
{
    constexpr int block = 256;
    VornSchematicPluginAudioProcessor processor, clean;
    // Both processors get the same settings before prepareToPlay, so the NaN is the only
    // difference between them.
    for (auto* p : {&processor, &clean})
    {
        setParameter(*p, "oversampling", (float) GetParam());
        setParameter(*p, "high_boost", 6.0f);
        p->prepareToPlay(48000, block);
    }
    const auto input = makeNoise(2, block * 8, 0.3f, 9);
    auto audio = input, reference = input;
    // Sample 3 * 256 + 100 = 868 of 2048, well after the start, so the filters already carry
    // signal.
    audio.setSample(0, 3 * block + 100, std::numeric_limits<float>::quiet_NaN());
    processInBlocks(processor, audio, block);
    processInBlocks(clean, reference, block);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ(audio.getSample(1, i), reference.getSample(1, i)) << "right channel, sample " << i;
    // Looks at blocks 5 to 7 only, samples 1280 to 2047; the rest of block 3 and all of block 4
    // are left for the recovery.
    EXPECT_TRUE(std::isfinite(audio.getMagnitude(0, 5 * block, 3 * block))) << "the left channel recovers";
    // Finite output alone could be silence, so the level must also come back to more than half of
    // the clean run's.
    EXPECT_GT(audio.getRMSLevel(0, 5 * block, 3 * block),
              0.5f * reference.getRMSLevel(0, 5 * block, 3 * block));
}

// The values are oversampling choices, and each also indexes OversamplerBank::choices for the
// label in the test's name.
INSTANTIATE_TEST_SUITE_P(Oversampler, NaNOnOneChannel, ::testing::Values(0, 2, 4),
                         [](const auto& row)
                         { return std::string(OversamplerBank::choices[(size_t) row.param].label); });

// Without prepare, upsampling must hand back an empty block and downsampling must leave the
// caller's samples as they were.
TEST(Oversampler, ProcessingBeforePrepareLeavesTheAudioAlone)
{
    HalfBandOversampler oversampler;
    auto audio = makeNoise(2, 32, 0.5f), input = audio;
    juce::dsp::AudioBlock<float> block(audio);
    EXPECT_EQ(upsampleBlock(oversampler, block).getNumSamples(), 0u);
    downsampleBlock(oversampler, block);
    EXPECT_EQ(largestDifference(block, juce::dsp::AudioBlock<float>(input)), 0.0f);
}
} // namespace

namespace
{
// JUCE designs the taps with the C library's cos, pow and acos, which differ between glibc and MinGW
// in the last bit for some inputs; rounded to float, the taps still agree, and this pins that they
// do (Windows.Tests runs it under Wine): any other bits would change every oversampled render.
TEST(Oversampler, DesignedTapsHaveTheSameBitsOnEveryPlatform)
{
    constexpr std::array<std::uint64_t, OversamplerBank::numChoices> expected{
        0xa262894665688d07ull, 0xa262894665688d07ull, 0x6224da23a062c986ull, 0x23fa8ad31ebc2344ull,
        0x488fa6a7e20268e4ull};
    for (int choice = 0; choice < OversamplerBank::numChoices; ++choice)
    {
        // Each tap's 32 bits are mixed in by xor and multiply, wrapping at 64 bits. The result
        // depends on order, so swapped taps, stages or directions change it as well as altered
        // values.
        std::uint64_t hash = 1469598103934665603ull;
        for (const auto& stage : OversamplerBank::designedStagesFor(choice))
            for (const auto* taps : {&stage.up, &stage.down})
                for (const float t : taps->pairs)
                    hash = (hash ^ std::bit_cast<std::uint32_t>(t)) * 1099511628211ull;
        // The message prints the hash obtained, in hex, next to the choice's label, so a mismatch
        // shows which design changed.
        EXPECT_EQ(hash, expected[(size_t) choice])
            << OversamplerBank::choices[(size_t) choice].label << std::hex << ": got " << hash;
    }
}
} // namespace
