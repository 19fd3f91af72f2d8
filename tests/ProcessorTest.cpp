/*
 * Exercises a whole plugin processor from the host's side: parameters are set, prepareToPlay is
 * called, noise is pushed through in blocks, and the output and published readings are compared
 * with values computed in the test. Much of it rests on one relation, that the dry signal is the
 * input delayed by the reported latency, which bypass must play exactly and the power crossfade
 * must mix from. Where the wet signal itself is needed, a second processor with the same settings
 * supplies it. Parameters set before prepareToPlay are in force from the first sample, while those
 * set later take effect from the next processed block.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// One host rate and oversampling choice with the factor it must give. Choices 0 and 1 both map to
// 2, then 2, 3 and 4 map to 4, 8 and 16, so choice 3 at 44100 must run the model at 352800.
struct RateCase
{
    double sampleRate;
    int choice;
    int factor;
};

class OversamplingChoice : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(OversamplingChoice, ReportsIntegerLatencyAndRunsTheModelAtTheOversampledRate)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "oversampling", (float) c.choice);
    processor.prepareToPlay(c.sampleRate, 256);

    EXPECT_DOUBLE_EQ(processor.getModelSampleRate(), c.sampleRate * c.factor);
    // A separately built oversampler for the same choice and block size gives the expected
    // latency, so no latency figure is hard-coded here and a change of filter does not break the
    // test.
    auto reference = processor.createOversamplerForIndex(c.choice, 2);
    reference->initProcessing(256);
    EXPECT_EQ(reference->getOversamplingFactor(), (size_t) c.factor);
    const auto latency = reference->getLatencyInSamples();
    // A host is told the latency as a whole number of samples, and the dry path can match it bit
    // for bit only if the delay is whole. A fractional value would be rounded in the next check
    // and leave wet and dry misaligned.
    EXPECT_FLOAT_EQ(latency, std::round(latency)) << "integer latency";
    EXPECT_EQ(processor.getLatencySamples(), juce::roundToInt(latency));
    EXPECT_GT(processor.getLatencySamples(), 0);
}

INSTANTIATE_TEST_SUITE_P(Processor, OversamplingChoice,
                         ::testing::Values(RateCase{44100, 0, 2}, RateCase{44100, 1, 2},
                                           RateCase{44100, 2, 4}, RateCase{44100, 3, 8},
                                           RateCase{44100, 4, 16}, RateCase{48000, 0, 2},
                                           RateCase{48000, 1, 2}, RateCase{48000, 2, 4},
                                           RateCase{48000, 3, 8}, RateCase{48000, 4, 16}));

TEST(Processor, ChangingTheChoiceMidStreamReportsTheNewLatencyAtTheNextBlock)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(48000, 128);
    // No choice has been set yet, so this is the latency of the default 4x setting; the 96 kHz
    // test at the end relies on the same default.
    const auto latency4x = processor.getLatencySamples();
    auto audio = makeNoise(2, 128, 0.1f);

    setParameter(processor, "oversampling", 4);
    // The block has to run before the getters are read, because the new choice is taken up in
    // processing. Choice 4 then gives 48000 × 16 = 768000.
    processInBlocks(processor, audio, 128);
    EXPECT_NE(processor.getLatencySamples(), latency4x);
    EXPECT_DOUBLE_EQ(processor.getModelSampleRate(), 768000.0);

    setParameter(processor, "oversampling", 0);
    processInBlocks(processor, audio, 128);
    const auto latencyOff = processor.getLatencySamples();
    setParameter(processor, "oversampling", 1);
    processInBlocks(processor, audio, 128);
    EXPECT_EQ(processor.getLatencySamples(), latencyOff) << "OFF and 2x share one stage";
    EXPECT_DOUBLE_EQ(processor.getModelSampleRate(), 96000.0);
}

TEST(Processor, TailLayoutsAndIdentity)
{
    VornSchematicPluginAudioProcessor processor;
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 0.15);
    EXPECT_EQ(processor.getName(), "Vorn Passive Tube EQ");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());

    using Set = juce::AudioChannelSet;
    // Only mono to mono and stereo to stereo are accepted. Input and output must match, but
    // matching is not enough, as the 5.1 and disabled pairs show.
    const struct
    {
        Set in, out;
        bool accepted;
    } layouts[] = {{Set::mono(), Set::mono(), true},
                   {Set::stereo(), Set::stereo(), true},
                   {Set::mono(), Set::stereo(), false},
                   {Set::stereo(), Set::mono(), false},
                   {Set::create5point1(), Set::create5point1(), false},
                   {Set::disabled(), Set::disabled(), false}};
    for (const auto& l : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(l.in);
        layout.outputBuses.add(l.out);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), l.accepted)
            << l.in.getDescription() << " -> " << l.out.getDescription();
    }
}

// Bypass, by the power switch or by the host, plays the input delayed by exactly the reported
// latency, bit for bit.
struct BypassCase
{
    int choice;
    bool hostBypass;
};

class Bypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(Bypass, OutputIsTheInputDelayedByTheReportedLatency)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "oversampling", (float) c.choice);
    // The boost makes the processed signal differ from the input, so an exact match below can only
    // come from the dry path.
    setParameter(processor, "high_boost", 10.0f);
    // Power is switched off before prepareToPlay, so the processor starts fully off and no fade
    // disturbs the first samples. In the host bypass cases power stays on and the bypass flag goes
    // to processInBlocks instead.
    if (!c.hostBypass)
        setParameter(processor, "power", 0.0f);
    processor.prepareToPlay(44100, 100);

    const auto input = makeNoise(2, 1000, 0.5f);
    auto output = input;
    processInBlocks(processor, output, 100, c.hostBypass);

    const auto latency = processor.getLatencySamples();
    ASSERT_GT(latency, 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // The delay line starts out silent, so the first latency samples must be exactly zero;
            // after that, output sample i is input sample i - latency.
            const auto expected = i >= latency ? input.getSample(ch, i - latency) : 0.0f;
            ASSERT_EQ(output.getSample(ch, i), expected) << "channel " << ch << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Processor, Bypass,
                         ::testing::Values(BypassCase{0, false}, BypassCase{2, false}, BypassCase{4, false},
                                           BypassCase{2, true}, BypassCase{4, true}));

// The power crossfade: out = dry + w × (wet − dry), with dry delayed like wet and w falling
// linearly over 18 ms at the host rate.
struct RampCase
{
    double sampleRate;
    // The 18 ms fade in samples, rounded to a whole number: 44100 × 0.018 = 793.8 gives 794, and
    // 48000 × 0.018 gives exactly 864.
    int rampSamples;
};

class PowerRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(PowerRamp, SwitchingOffFadesLinearlyToTheDelayedInput)
{
    const auto c = GetParam();
    constexpr int block = 256;
    // Both units get identical settings and blocks; "on" stays powered and supplies the pure wet
    // signal, while "off" is switched off midway and yields the mix. The boosts keep wet and dry
    // far enough apart for the fade to be visible.
    VornSchematicPluginAudioProcessor on, off;
    for (auto* p : {&on, &off})
    {
        setParameter(*p, "high_boost", 12.0f);
        setParameter(*p, "low_boost", 10.0f);
        p->prepareToPlay(c.sampleRate, block);
    }
    const auto warmUp = 4 * block;
    const auto input = makeNoise(2, warmUp + c.rampSamples + 4 * block, 0.3f);
    auto wet = input, mixed = input;

    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        // The switch falls on a block boundary because warmUp is a multiple of block, so the ramp
        // begins exactly at sample 1024 and the expected gain can be counted from there.
        if (start == warmUp)
            setParameter(off, "power", 0.0f);
        const auto n = std::min(block, input.getNumSamples() - start);
        // These buffers refer to the sample memory of wet and mixed without copying, so each
        // processBlock call writes its result straight back into the full-length signals.
        juce::AudioBuffer<float> a(wet.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> b(mixed.getArrayOfWritePointers(), 2, start, n);
        on.processBlock(a, midi);
        off.processBlock(b, midi);
    }

    const auto latency = on.getLatencySamples();
    auto dry = [&](int ch, int i) { return i >= latency ? input.getSample(ch, i - latency) : 0.0f; };
    for (int i = 0; i < c.rampSamples + 2 * block; ++i)
    {
        const auto n = warmUp + i;
        // The gain has already moved one step at the first ramp sample. For 794 samples it is 1 -
        // 1/794 at i = 0 and reaches 0 at i = 793; max holds it at 0 from then on.
        const float expectedWet = std::max(0.0f, 1.0f - (float) (i + 1) / (float) c.rampSamples);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto d = dry(ch, n);
            const auto expected = d + expectedWet * (wet.getSample(ch, n) - d);
            ASSERT_NEAR(mixed.getSample(ch, n), expected, 2e-6f) << "ramp sample " << i;
            // The tolerance above covers rounding during the fade only. Once it is over, the wet
            // signal must contribute nothing at all, so the comparison becomes exact.
            if (i >= c.rampSamples)
            {
                ASSERT_EQ(mixed.getSample(ch, n), d) << "after the ramp the output is the delayed input";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Processor, PowerRamp, ::testing::Values(RampCase{44100, 794}, RampCase{48000, 864}));

// Checks that audio processed while off leaves no trace in the model when power returns: the
// toggled unit's wet part must equal that of a unit that has processed nothing before.
TEST(Processor, SwitchingOnFromOffStartsFromZeroStateAndFadesIn)
{
    constexpr int block = 128, ramp = 864;
    VornSchematicPluginAudioProcessor fresh, toggled;
    for (auto* p : {&fresh, &toggled})
        setParameter(*p, "high_boost", 12.0f);
    setParameter(toggled, "power", 0.0f);
    fresh.prepareToPlay(48000, block);
    toggled.prepareToPlay(48000, block);

    const auto history = makeNoise(2, 10 * block, 0.4f, 7);
    auto bypassed = history;
    processInBlocks(toggled, bypassed, block);
    setParameter(toggled, "power", 1.0f);

    // The fresh unit starts from zero state; after the reset the toggled one must match it,
    // crossfaded from its delayed dry signal.
    const auto input = makeNoise(2, 8 * block, 0.4f, 8);
    auto wet = input, fading = input;
    processInBlocks(fresh, wet, block);
    processInBlocks(toggled, fading, block);

    const auto latency = toggled.getLatencySamples();
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        // The dry delay is not cleared by the switch, so the first latency samples still come from
        // the end of history. At i = latency - 1 this reads its last sample, index 1279, and the
        // next one is sample 0 of input.
        const auto d = i >= latency ? input.getSample(0, i - latency)
                                    : history.getSample(0, history.getNumSamples() - latency + i);
        // The mirror of the fade-out: 1/864 at the first sample and 1 from i = 863, leaving the
        // last 160 of the 1024 samples fully wet.
        const auto w = std::min(1.0f, (float) (i + 1) / (float) ramp);
        ASSERT_NEAR(fading.getSample(0, i), d + w * (wet.getSample(0, i) - d), 2e-6f) << i;
    }
}

TEST(Processor, TogglingTwiceWithinARampRestartsFromTheCurrentGain)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(48000, 100);
    auto run = [&](int blocks)
    {
        juce::AudioBuffer<float> audio(2, 100 * blocks);
        audio.clear();
        processInBlocks(processor, audio, 100);
    };
    run(2);
    setParameter(processor, "power", 0.0f);
    // After 400 samples the gain is 1 - 400/864, about 0.54, so the next switch arrives in
    // mid-fade. Each run(9) below lasts 900 samples, just enough for a full 864-sample ramp to
    // finish.
    run(4); // 400 of 864 samples down
    setParameter(processor, "power", 1.0f);
    run(9); // a fresh 864-sample ramp back up from about 0.54
    setParameter(processor, "power", 0.0f);
    run(9);
    // Fully off now: the output is the delayed input exactly.
    const auto input = makeNoise(2, 400, 0.5f);
    auto output = input;
    processInBlocks(processor, output, 100);
    const auto latency = processor.getLatencySamples();
    // Earlier outputs belong to the silence fed in by run, so the comparison starts where the new
    // input emerges from the delay.
    for (int i = latency; i < 400; ++i)
        ASSERT_EQ(output.getSample(0, i), input.getSample(0, i - latency));
}

TEST(Processor, MonoLayoutRunsOneChannelAndMirrorsItsReadings)
{
    VornSchematicPluginAudioProcessor processor;
    setLayout(processor, juce::AudioChannelSet::mono());
    setParameter(processor, "high_boost", 8.0f);
    processor.prepareToPlay(44100, 512);
    auto audio = makeNoise(1, 4096, 0.5f);
    processInBlocks(processor, audio, 512);
    EXPECT_TRUE(allFinite(audio));
    // The first 1024 samples are skipped to leave out the start-up, and the remaining 3072 must
    // carry real signal, since silence would also pass the finite check.
    EXPECT_GT(audio.getRMSLevel(0, 1024, 3072), 0.01f);
    EXPECT_EQ(processor.inputLevelLeft.load(), processor.inputLevelRight.load());
    EXPECT_EQ(processor.outputLevelLeft.load(), processor.outputLevelRight.load());
}

TEST(Processor, BlocksLongerThanPreparedAreProcessedInSlicesWithTheSameResult)
{
    const auto input = makeNoise(2, 3000, 0.5f);
    auto sliced = input, preparedSize = input;
    VornSchematicPluginAudioProcessor a, b;
    for (auto* p : {&a, &b})
    {
        setParameter(*p, "high_boost", 6.0f);
        p->prepareToPlay(44100, 64);
    }
    // Blocks of 1500 are not a multiple of the prepared 64, so slice boundaries fall in different
    // places in the two runs. Exact equality therefore requires that no result depends on where a
    // block ends.
    processInBlocks(a, sliced, 1500);
    processInBlocks(b, preparedSize, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(sliced.getSample(ch, i), preparedSize.getSample(ch, i)) << i;
}

TEST(Processor, ProcessingBeforePrepareLeavesTheAudioUnchanged)
{
    VornSchematicPluginAudioProcessor processor;
    const auto input = makeNoise(2, 512, 0.5f);
    auto audio = input;
    juce::MidiBuffer midi;
    // Both entry points are called on the same buffer without prepareToPlay, so each must return
    // without touching the samples.
    processor.processBlock(audio, midi);
    processor.processBlockBypassed(audio, midi);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(audio.getSample(1, i), input.getSample(1, i));
}

TEST(Processor, EmptyBlocksLeaveReadingsAlone)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(44100, 64);
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    processor.processBlock(empty, midi);
    // A block without samples has no peak to measure, so the readings must keep their initial
    // zero.
    EXPECT_EQ(processor.inputLevel.load(), 0.0f);
    EXPECT_EQ(processor.tubeHeat.load(), 0.0f);
}

TEST(Processor, ReadingsSmoothPeaksAndKeepHeatInRange)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(44100, 256);
    juce::AudioBuffer<float> audio(2, 256);
    audio.clear();
    audio.setSample(0, 10, 0.5f);
    // The negative sample shows that the level follows the magnitude of the peak, not its sign.
    audio.setSample(1, 20, -0.25f);
    juce::MidiBuffer midi;
    auto first = audio;
    processor.processBlock(first, midi);
    // Each block gives 0.8 × the old reading + 0.2 × the peak. From zero, 0.5 gives 0.1 and 0.25
    // gives 0.05; a second identical block brings the left to 0.08 + 0.1 = 0.18. The combined
    // reading is the larger channel.
    EXPECT_FLOAT_EQ(processor.inputLevelLeft.load(), 0.1f);
    EXPECT_FLOAT_EQ(processor.inputLevelRight.load(), 0.05f);
    EXPECT_FLOAT_EQ(processor.inputLevel.load(), 0.1f);

    auto second = audio;
    processor.processBlock(second, midi);
    EXPECT_FLOAT_EQ(processor.inputLevelLeft.load(), 0.8f * 0.1f + 0.1f);
    EXPECT_FLOAT_EQ(processor.outputLevel.load(),
                    std::max(processor.outputLevelLeft.load(), processor.outputLevelRight.load()));

    setParameter(processor, "input", 18.0f);
    // Heat and glow build up gradually, so 50 loud blocks, about 0.29 s, are run before they are
    // checked.
    for (int i = 0; i < 50; ++i)
    {
        auto loud = makeNoise(2, 256, 1.0f, i);
        processor.processBlock(loud, midi);
    }
    EXPECT_GT(processor.tubeHeat.load(), 0.3f);
    EXPECT_LE(processor.tubeHeat.load(), 1.0f);
    EXPECT_GT(processor.tubeGlow.load(), 0.3f);
    EXPECT_LE(processor.tubeGlow.load(), 1.0f);
}

// Steady playback, choice changes, power ramps, long blocks and host bypass: none may allocate.
TEST(Processor, TheAudioThreadNeverAllocates)
{
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "high_atten", 5.0f);
    processor.prepareToPlay(48000, 256);
    auto audio = makeNoise(2, 256 * 4, 0.4f);
    juce::MidiBuffer midi;
    const std::vector<std::pair<const char*, float>> changes{{"oversampling", 4}, {"power", 0},
                                                             {"oversampling", 0}, {"power", 1},
                                                             {"lf_extension", 0}, {"input", 12}};

    {
        ScopedAllocationCount probe;
        // The volatile pointer keeps the compiler from removing the unused new and delete pair,
        // which would make this check of the counter fail.
        int* volatile allocated = new int(1);
        delete allocated;
        ASSERT_EQ(probe.count(), 1) << "the counter itself must see allocations";
    }
    for (const auto& [id, value] : changes)
    {
        // Parameter writes come from the host's or editor's threads; only processing is counted.
        setParameter(processor, id, value);
        ScopedAllocationCount allocations;
        // Blocks of 1024 are four times the prepared size and so take the slicing path, and one
        // such block also holds a complete 864-sample power ramp. The second call covers host
        // bypass with blocks that do not divide the buffer evenly.
        processInBlocks(processor, audio, 1024);
        processInBlocks(processor, audio, 100, true);
        EXPECT_EQ(allocations.count(), 0) << "after " << id;
    }
}

TEST(Processor, ReleaseAndPrepareAgainAtANewRate)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(44100, 512);
    auto audio = makeNoise(2, 2048, 0.5f);
    processInBlocks(processor, audio, 512);
    processor.releaseResources();
    processor.prepareToPlay(96000, 32);
    // The default 4x choice at the new rate gives 96000 × 4; a value left over from the first
    // prepare would be 176400.
    EXPECT_DOUBLE_EQ(processor.getModelSampleRate(), 384000.0);
    auto more = makeNoise(2, 1000, 0.5f);
    processInBlocks(processor, more, 32);
    EXPECT_TRUE(allFinite(more));
}
} // namespace
