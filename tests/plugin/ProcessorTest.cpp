/*
 * Drives the whole plug-in processor as a host would and compares what comes out with a second
 * processor, a formula or the input itself. Each test builds its own processors, makes its
 * starting settings before prepareToPlay so that no fade or glide is under way at the first
 * sample, and then feeds blocks that are processed in place. Later changes are made between
 * blocks, so the sample at which they take effect is known. Where the plug-in promises the same
 * samples the comparison is exact; where a gain is multiplied in, it allows for rounding. A
 * changed latency may be read only after a timer tick, because it is reported outside
 * processBlock.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <map>

using namespace vorn::test;

namespace
{
// One host rate and oversampling choice, with the factor expected of them. Choices 0 and 1 both
// expect 2, so the lowest choice still oversamples.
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
    // An oversampler built apart from the processor gives the expected latency, so no figure for
    // it is written into the test.
    auto reference = OversamplerBank::create(c.choice, 2);
    reference->initProcessing(256);
    EXPECT_EQ(reference->getOversamplingFactor(), (size_t) c.factor);
    const auto latency = reference->getLatencyInSamples();
    // The host is told a whole number of samples, and the dry path is compared sample for sample
    // with the shifted input. With a fractional latency neither could be exact.
    EXPECT_FLOAT_EQ(latency, std::round(latency)) << "integer latency";
    EXPECT_EQ(processor.getLatencySamples(), juce::roundToInt(latency));
    EXPECT_GT(processor.getLatencySamples(), 0);
}

INSTANTIATE_TEST_SUITE_P(Processor, OversamplingChoice,
                         ::testing::Values(RateCase{44100, 0, 2}, RateCase{44100, 1, 2},
                                           RateCase{44100, 2, 4}, RateCase{44100, 3, 8},
                                           RateCase{44100, 4, 16}, RateCase{48000, 0, 2},
                                           RateCase{48000, 1, 2}, RateCase{48000, 2, 4},
                                           RateCase{48000, 3, 8}, RateCase{48000, 4, 16}),
                         [](const auto& row)
                         {
                             return caseName(OversamplerBank::choices[(size_t) row.param.choice].label +
                                             std::string(" at ") +
                                             std::to_string((int) row.param.sampleRate));
                         });

// The switch happens at the next block; the host hears of the new latency from the message thread.
TEST(Processor, ChangingTheChoiceMidStreamSwitchesAtTheNextBlock)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(48000, 128);
    const auto latency4x = processor.getLatencySamples();
    // The same buffer is processed over and over, output becoming input. That does no harm here,
    // as only the latency and the model's rate are looked at.
    auto audio = makeNoise(2, 128, 0.1f);
    const auto processAndReport = [&]
    {
        processInBlocks(processor, audio, 128);
        EXPECT_TRUE(waitForATimerTick()); // the latency reporter's poll
    };

    setParameter(processor, "oversampling", 4);
    processAndReport();
    EXPECT_NE(processor.getLatencySamples(), latency4x);
    // 48000 × 16. The rate is that of the model, which has already switched with the block just
    // processed.
    EXPECT_DOUBLE_EQ(processor.getModelSampleRate(), 768000.0);

    setParameter(processor, "oversampling", 0);
    processAndReport();
    const auto latencyOff = processor.getLatencySamples();
    // Both choices give the factor 2, so this change must leave the latency alone while the model
    // stays at 96000 Hz.
    setParameter(processor, "oversampling", 1);
    processAndReport();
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
    // Only mono to mono and stereo to stereo pass. The rows that are refused cover a change of
    // channel count in either direction, matching but unsupported sets, and disabled buses.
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
// latency, bit for bit, also in host blocks longer than the one prepared for.
struct BypassCase
{
    // hostBypass picks the way the unit is bypassed: through the host's bypass with the power left
    // on, or through the power parameter. A hostBlock of 1000 is ten times the size given to
    // prepareToPlay.
    int choice;
    bool hostBypass;
    int hostBlock = 100;
};

class Bypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(Bypass, OutputIsTheInputDelayedByTheReportedLatency)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "oversampling", (float) c.choice);
    // A strong boost makes the processed sound differ from the input, so any of it leaking into
    // the bypassed output breaks the exact comparison.
    setParameter(processor, "high_boost", 10.0f);
    if (!c.hostBypass)
        setParameter(processor, "power", 0.0f);
    // The power is already off here, so the output has to be dry from the first sample, with no
    // fade from on to off.
    processor.prepareToPlay(44100, 100);

    const auto input = makeNoise(2, 1000, 0.5f);
    auto output = input;
    processInBlocks(processor, output, c.hostBlock, c.hostBypass);

    const auto latency = processor.getLatencySamples();
    // With a latency of zero the test could not tell a delayed dry path from one that is not
    // delayed at all.
    ASSERT_GT(latency, 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Before the delay line has filled, the output must be exactly zero. With a latency of
            // 60, for example, samples 0 to 59 are silent and sample 60 is input sample 0.
            const auto expected = i >= latency ? input.getSample(ch, i - latency) : 0.0f;
            ASSERT_EQ(output.getSample(ch, i), expected) << "channel " << ch << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Processor, Bypass,
                         ::testing::Values(BypassCase{0, false}, BypassCase{2, false}, BypassCase{4, false},
                                           BypassCase{2, true}, BypassCase{4, true},
                                           BypassCase{4, true, 1000}, BypassCase{4, false, 1000}),
                         [](const auto& row)
                         {
                             return caseName(
                                 OversamplerBank::choices[(size_t) row.param.choice].label +
                                 std::string(row.param.hostBypass ? " host bypass" : " power off") +
                                 (row.param.hostBlock != 100 ? " long blocks" : ""));
                         });

// The power crossfade: out = dry + w × (wet − dry), with dry delayed like wet and w falling
// linearly over 18 ms at the host rate.
struct RampCase
{
    double sampleRate;
    // 18 ms in whole samples: 0.018 × 44100 = 793.8, rounded to 794, and 0.018 × 48000 = 864.
    int rampSamples;
};

class PowerRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(PowerRamp, SwitchingOffFadesLinearlyToTheDelayedInput)
{
    const auto c = GetParam();
    constexpr int block = 256;
    // Two processors with the same settings get the same input. The one left on supplies the wet
    // signal that the other's fade is worked out from.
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
        // warmUp is four whole blocks, so the switch falls between two blocks and the ramp starts
        // with the first sample of the next one.
        if (start == warmUp)
            setParameter(off, "power", 0.0f);
        // The input is not a whole number of blocks long, so the last view is shortened to stay
        // inside the buffers.
        const auto n = std::min(block, input.getNumSamples() - start);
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
        // The first sample after the switch has already moved one step. With 864 samples the
        // weight is 863/864 at i = 0 and reaches 0 at i = 863.
        const float expectedWet = std::max(0.0f, 1.0f - (float) (i + 1) / (float) c.rampSamples);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto d = dry(ch, n);
            const auto expected = d + expectedWet * (wet.getSample(ch, n) - d);
            // The processor's own order of float operations may round differently from this
            // formula, hence the small tolerance while the two paths are mixed.
            ASSERT_NEAR(mixed.getSample(ch, n), expected, 2e-6f) << "ramp sample " << i;
            if (i >= c.rampSamples)
            {
                // Once the weight is 0 nothing of the wet path may remain, so the tolerance gives
                // way to equality.
                ASSERT_EQ(mixed.getSample(ch, n), d) << "after the ramp the output is the delayed input";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Processor, PowerRamp, ::testing::Values(RampCase{44100, 794}, RampCase{48000, 864}),
                         [](const auto& row) { return "at_" + std::to_string((int) row.param.sampleRate); });

// The models run while the unit is off, so switching on fades in what a unit left on plays: no
// step at the fade's start, nothing stale a latency later.
TEST(Processor, SwitchingOnFromOffFadesInThePathThatRanAllAlong)
{
    constexpr int block = 128, ramp = 864;
    VornSchematicPluginAudioProcessor steady, toggled;
    for (auto* p : {&steady, &toggled})
        setParameter(*p, "high_boost", 12.0f);
    // Only the toggled unit starts off. Both have the same boost, so their models should be in the
    // same state when the power comes on.
    setParameter(toggled, "power", 0.0f);
    steady.prepareToPlay(48000, block);
    toggled.prepareToPlay(48000, block);

    const auto input = makeNoise(2, 18 * block, 0.4f, 7);
    auto wet = input, fading = input;
    processInBlocks(steady, wet, block);
    // Two views into one buffer: ten blocks with the power off, then eight with it on. The 1024
    // samples of the second part hold the ramp of 864 and leave 160 at full gain.
    juce::AudioBuffer<float> offPart(fading.getArrayOfWritePointers(), 2, 0, 10 * block);
    juce::AudioBuffer<float> onPart(fading.getArrayOfWritePointers(), 2, 10 * block, 8 * block);
    processInBlocks(toggled, offPart, block);
    setParameter(toggled, "power", 1.0f);
    processInBlocks(toggled, onPart, block);

    const auto latency = toggled.getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 10 * block; i < input.getNumSamples(); ++i)
        {
            // Read without a check on the index, which needs a latency of at most 1280 samples,
            // the length of the part before the switch.
            const auto d = input.getSample(ch, i - latency);
            // The weight is 1/864 at sample 1280 and reaches 1 at sample 2143. Had the models
            // stood still while the unit was off, the wet part would differ from the steady unit's
            // as the weight grows.
            const auto w = std::min(1.0f, (float) (i - 10 * block + 1) / (float) ramp);
            ASSERT_NEAR(fading.getSample(ch, i), d + w * (wet.getSample(ch, i) - d), 2e-6f) << i;
        }
}

// Off at 200, on again at 600 (inside the fall), off again at 1000 (inside the rise): each ramp
// starts from the gain reached so far and takes 864 samples from there.
TEST(Processor, TogglingTwiceWithinARampRestartsFromTheCurrentGain)
{
    constexpr int block = 100, ramp = 864;
    // Each time must be a multiple of block, since the loop below looks one up only at the start
    // of a block. The input's 2200 samples are a multiple too, so each view is a full block.
    const std::map<int, float> toggles{{200, 0.0f}, {600, 1.0f}, {1000, 0.0f}};
    VornSchematicPluginAudioProcessor steady, toggled;
    for (auto* p : {&steady, &toggled})
    {
        setParameter(*p, "high_boost", 12.0f);
        p->prepareToPlay(48000, block);
    }
    const auto input = makeNoise(2, 2200, 0.5f, 5);
    auto wet = input, mixed = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        if (const auto toggle = toggles.find(start); toggle != toggles.end())
            setParameter(toggled, "power", toggle->second);
        juce::AudioBuffer<float> a(wet.getArrayOfWritePointers(), 2, start, block);
        juce::AudioBuffer<float> b(mixed.getArrayOfWritePointers(), 2, start, block);
        steady.processBlock(a, midi);
        toggled.processBlock(b, midi);
    }

    const auto latency = toggled.getLatencySamples();
    // A model of the fade, run sample by sample from the same table of toggles. A toggle stores
    // the gain reached so far as the new starting point, so the gain has no step there.
    double gain = 1.0, from = 1.0, target = 1.0;
    int rampStart = 0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (const auto toggle = toggles.find(i); toggle != toggles.end())
        {
            from = gain;
            target = toggle->second;
            rampStart = i;
        }
        const auto done = i - rampStart + 1;
        // The first fall is at 1 - 400/864 = 0.537 when it is cut short at 600. The rise from
        // there reaches 0.537 + 0.463 × 400/864 = 0.751 by 1000, and the last fall ends at sample
        // 1863. Taking target itself once the ramp is done gives an exact 0 for the check after
        // the loop.
        gain = done >= ramp ? target : from + (target - from) * done / ramp;
        const auto dry = i >= latency ? input.getSample(0, i - latency) : 0.0f;
        const auto expected = dry + (float) gain * (wet.getSample(0, i) - dry);
        ASSERT_NEAR(mixed.getSample(0, i), expected, 2e-6f) << "sample " << i << ", gain " << gain;
    }
    EXPECT_EQ(gain, 0.0);
}

TEST(Processor, MonoLayoutRunsOneChannelAndMirrorsItsReadings)
{
    VornSchematicPluginAudioProcessor processor;
    // The layout is chosen before prepareToPlay, which sets the processor up for the channels it
    // finds.
    setLayout(processor, juce::AudioChannelSet::mono());
    setParameter(processor, "high_boost", 8.0f);
    processor.prepareToPlay(44100, 512);
    auto audio = makeNoise(1, 4096, 0.5f);
    processInBlocks(processor, audio, 512);
    EXPECT_TRUE(allFinite(audio));
    // The first 1024 samples are left out, so the latency and the start of the filters do not
    // weigh on the level.
    EXPECT_GT(audio.getRMSLevel(0, 1024, 3072), 0.01f);
    const auto readings = processor.meterReadings.read();
    // There is no right channel to measure, so equal readings mean that the one channel's level is
    // shown on both sides.
    EXPECT_EQ(readings.inputLevelLeft, readings.inputLevelRight);
    EXPECT_EQ(readings.outputLevelLeft, readings.outputLevelRight);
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
    // 1500 is no multiple of 64, so the second call starts at a place where the other processor is
    // in the middle of a block. Exact equality therefore also shows that the result does not
    // depend on where blocks begin and end.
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
    // Both ways in are tried on the same buffer, one after the other. With no prepareToPlay there
    // are no sizes or rate to work from, so each must return without touching the samples.
    processor.processBlock(audio, midi);
    processor.processBlockBypassed(audio, midi);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(audio.getSample(1, i), input.getSample(1, i));
}

TEST(Processor, EmptyBlocksLeaveReadingsAlone)
{
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "input", 12.0f);
    processor.prepareToPlay(44100, 64);
    auto audio = makeNoise(2, 64, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock(audio, midi);
    const auto before = processor.meterReadings.read();
    // The readings have to be above zero first: from zero, a reading that decayed and one that was
    // left alone would look the same.
    ASSERT_GT(before.inputLevelLeft, 0.0f);
    ASSERT_GT(before.tubeHeat, 0.0f);

    // The two ways a block can be empty: channels without samples, and a length without channels.
    // Neither may count as silence and let the needles fall.
    juce::AudioBuffer<float> noSamples(2, 0), noChannels(0, 64);
    processor.processBlock(noSamples, midi);
    processor.processBlock(noChannels, midi);
    processor.processBlockBypassed(noSamples, midi);
    EXPECT_TRUE(processor.meterReadings.read() == before);
}

// One infinite sample must not pin the meters: it counts as 1.25 and decays like any other peak.
TEST(Processor, ReadingsStayFiniteAndRecoverAfterAnInfiniteSample)
{
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(44100, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio(2, 256);
    audio.clear();
    audio.setSample(0, 10, std::numeric_limits<float>::infinity());
    // The right channel gets a NaN, which must count as the same 1.25 as the infinity on the left.
    audio.setSample(1, 20, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock(audio, midi);
    // The needle starts at rest, so one block takes it the part of the way that is not retained.
    // At 0.8 per 512 samples at 48 kHz, 256 samples at 44.1 kHz retain about 0.886, and the
    // reading is about 0.114 × 1.25 = 0.143.
    const auto firstStep = 1.0f - processor.meterReadings.retainedAfter(0.8f, 256);
    EXPECT_FLOAT_EQ(processor.meterReadings.read().inputLevelLeft, firstStep * 1.25f);
    EXPECT_FLOAT_EQ(processor.meterReadings.read().inputLevelRight, firstStep * 1.25f);
    for (int i = 0; i < 80; ++i) // half a second
    {
        // Cleared on every pass, because the call before left its output in the same buffer.
        audio.clear();
        processor.processBlock(audio, midi);
        const auto r = processor.meterReadings.read();
        for (const auto reading : {r.inputLevel, r.outputLevel, r.tubeHeat, r.tubeGlow})
            ASSERT_TRUE(std::isfinite(reading));
    }
    EXPECT_LT(processor.meterReadings.read().inputLevel, 1.0e-3f);
    EXPECT_LT(processor.meterReadings.read().outputLevel, 1.0e-3f);
}

// The needles move in time: the same steady input gives the same reading after the same time at
// every block size and rate, and 512-sample blocks at 48 kHz keep the long-standing 0.8 per block.
struct BallisticsCase
{
    double sampleRate;
    int blockSize;
};

class MeterBallistics : public ::testing::TestWithParam<BallisticsCase>
{
};

TEST_P(MeterBallistics, SameNeedleAfterTheSameTime)
{
    const auto c = GetParam();
    const auto samples = (int) (0.128 * c.sampleRate); // twelve 512-sample blocks at 48 kHz
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(c.sampleRate, c.blockSize);
    juce::AudioBuffer<float> audio(2, samples);
    // A constant signal has the same peak in a block of any size. With a sine, a short block could
    // miss the crest and the readings would differ for a reason other than the ballistics.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(audio.getWritePointer(ch), 0.5f, samples);
    processInBlocks(processor, audio, c.blockSize);
    // 0.8 to the 12th is 0.0687, so the needle has covered 93 % of the way to 0.5 and stands near
    // 0.466. A block of 2048 samples at 48 kHz has to make four of these steps at once.
    const auto rising = 0.5f * (1.0f - std::pow(0.8f, 12.0f));
    EXPECT_NEAR(processor.meterReadings.read().inputLevel, rising, 1.0e-4f);

    // The heat bar follows the same clock, warming and then cooling while bypassed.
    MeterReadings readings;
    // A MeterReadings of its own gets a fixed heat, so the figures do not hang on what the tube
    // model makes of the signal.
    readings.prepare(c.sampleRate);
    for (int done = 0; done < samples; done += c.blockSize)
        readings.publishHeat(0.2f, 0.0f, c.blockSize);
    // The heat of 0.2 pulls the bar towards 0.37, keeping 0.84 of the distance per 512 samples at
    // 48 kHz. After 0.128 s that gives 0.37 × (1 - 0.1234) = 0.324.
    const auto warmed = 0.37f * (1.0f - std::pow(0.84f, 12.0f));
    EXPECT_NEAR(readings.read().tubeHeat, warmed, 1.0e-4f);
    for (int done = 0; done < samples; done += c.blockSize)
        readings.publishBypassed({}, c.blockSize);
    // Cooling keeps 0.85 per step, not the 0.84 of warming: 0.324 × 0.1422 leaves about 0.046.
    EXPECT_NEAR(readings.read().tubeHeat, warmed * std::pow(0.85f, 12.0f), 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P(Processor, MeterBallistics,
                         ::testing::Values(BallisticsCase{48000, 64}, BallisticsCase{48000, 512},
                                           BallisticsCase{48000, 2048}, BallisticsCase{96000, 64},
                                           BallisticsCase{96000, 512}, BallisticsCase{96000, 2048}),
                         [](const auto& row)
                         {
                             return caseName(std::to_string(row.param.blockSize) + " samples at " +
                                             std::to_string((int) row.param.sampleRate));
                         });

// A NaN at left sample 100 of block 3 must reach neither the filters nor the other channel.
TEST(Processor, ANaNOnOneChannelLeavesTheOtherUntouched)
{
    constexpr int block = 512;
    VornSchematicPluginAudioProcessor faulty, clean;
    for (auto* p : {&faulty, &clean})
    {
        setParameter(*p, "high_boost", 8.0f);
        setParameter(*p, "input", 6.0f);
        p->prepareToPlay(48000, block);
    }
    auto input = makeNoise(2, block * 8, 0.3f, 9);
    // The clean unit plays a zero exactly where the faulty one gets the NaN, which makes its
    // output the expected one for both channels. The zero must be written before the copies are
    // made.
    input.setSample(0, 3 * block + 100, 0.0f);
    auto bad = input, good = input;
    bad.setSample(0, 3 * block + 100, std::numeric_limits<float>::quiet_NaN());
    processInBlocks(faulty, bad, block);
    processInBlocks(clean, good, block);

    // The left channel plays the NaN as a silent sample; the right one never notices it.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(bad.getSample(ch, i), good.getSample(ch, i)) << "channel " << ch << ", sample " << i;
}

// Silence in gives silence out (below -120 dBFS) from the first sample: at start, after a change
// of choice and after switching on from off. The biased tube stages must start at rest.
struct SilenceCase
{
    double sampleRate;
    int choice, nextChoice;
};

class SilentStart : public ::testing::TestWithParam<SilenceCase>
{
};

TEST_P(SilentStart, SilenceComesOutBelowMinus120DecibelsFromTheFirstSample)
{
    const auto c = GetParam();
    constexpr int block = 256;
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "oversampling", (float) c.choice);
    setParameter(processor, "input", 9.0f);
    processor.prepareToPlay(c.sampleRate, block);
    // Plays eight blocks of silence through the same processor, which carries its state from one
    // call to the next, so the order of the calls below is part of the test. A failed ASSERT
    // leaves only this lambda, and the later stages still run.
    auto expectSilence = [&](const char* after)
    {
        juce::AudioBuffer<float> silence(2, 8 * block);
        silence.clear();
        processInBlocks(processor, silence, block);
        // 1.0e-6 is -120 dBFS. The peak is taken from sample 0, so a thump while the stages settle
        // cannot hide behind a later quiet stretch.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_LT(silence.getMagnitude(ch, 0, silence.getNumSamples()), 1.0e-6f) << after;
    };
    expectSilence("prepare");
    setParameter(processor, "oversampling", (float) c.nextChoice);
    expectSilence("a change of choice");
    setParameter(processor, "power", 0.0f);
    expectSilence("switching off");
    setParameter(processor, "power", 1.0f);
    expectSilence("switching on");
}

INSTANTIATE_TEST_SUITE_P(Processor, SilentStart,
                         ::testing::Values(SilenceCase{44100, 2, 0}, SilenceCase{48000, 0, 4},
                                           SilenceCase{48000, 4, 1}, SilenceCase{96000, 3, 2},
                                           SilenceCase{8000, 0, 4}, SilenceCase{192000, 1, 3}),
                         [](const auto& row)
                         {
                             const auto& p = row.param;
                             return caseName(std::string(OversamplerBank::choices[(size_t) p.choice].label) +
                                             " then " +
                                             OversamplerBank::choices[(size_t) p.nextChoice].label + " at " +
                                             std::to_string((int) p.sampleRate));
                         });

// A bypassed unit plays on without a gap when the latency changes: the dry delay keeps its history.
TEST(Processor, ChangingTheLatencyWhileBypassedKeepsTheDryHistory)
{
    constexpr int block = 128;
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "power", 0.0f);
    processor.prepareToPlay(48000, block);
    const auto input = makeNoise(2, 16 * block, 0.5f, 3);
    auto output = input;
    juce::MidiBuffer midi;
    const auto before = processor.getLatencySamples();
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        // The change comes after 1024 samples, so the dry delay already holds enough past input to
        // play at the new latency at once.
        if (start == 8 * block)
            setParameter(processor, "oversampling", 4.0f);
        juce::AudioBuffer<float> slice(output.getArrayOfWritePointers(), 2, start, block);
        processor.processBlock(slice, midi);
    }
    EXPECT_TRUE(waitForATimerTick()); // the latency reporter's poll
    const auto after = processor.getLatencySamples();
    ASSERT_NE(after, before);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 8 * block; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i - after))
                << "channel " << ch << ", " << i;
}

// Every rate the plug-in accepts, every switch position, the lowest and highest oversampling:
// a -20 dBFS 440 Hz sine with every gain at full stays bounded and dies away once it stops.
struct StabilityCase
{
    double sampleRate;
    int choice;
};

class StableAtEveryRate : public ::testing::TestWithParam<StabilityCase>
{
};

TEST_P(StableAtEveryRate, EverySwitchPositionStaysBoundedAndFallsSilent)
{
    const auto c = GetParam();
    // Each switch with its number of positions. One switch is moved at a time while the others
    // stay at their defaults, which makes 4 + 7 + 3 + 4 + 2 = 20 renders per case.
    const std::vector<std::pair<const char*, int>> switches{{"low_freq", 4},
                                                            {"high_freq", 7},
                                                            {"high_atten_freq", 3},
                                                            {"high_atten_slope", 4},
                                                            {"lf_extension", 2}};
    const auto block = 256;
    // The tone lasts 0.1 s of a 0.4 s render and the tail is the last 0.1 s, so the filters have
    // 0.2 s to die away before they are measured. At 8000 Hz these are 800, 3200 and 800 samples.
    const auto toneLength = juce::roundToInt(0.1 * c.sampleRate);
    const auto length = juce::roundToInt(0.4 * c.sampleRate);
    const auto tail = juce::roundToInt(0.1 * c.sampleRate);

    for (const auto& [id, positions] : switches)
        for (int position = 0; position < positions; ++position)
        {
            // A new processor for every position, so that ringing from one setting cannot carry
            // over into the next.
            VornSchematicPluginAudioProcessor processor;
            setLayout(processor, juce::AudioChannelSet::mono());
            setParameter(processor, "oversampling", (float) c.choice);
            for (const auto* gain : {"low_boost", "low_atten", "high_boost", "high_atten"})
                setParameter(processor, gain, 14.0f);
            setParameter(processor, id, (float) position);
            processor.prepareToPlay(c.sampleRate, block);

            juce::AudioBuffer<float> audio(1, length);
            audio.clear();
            for (int i = 0; i < toneLength; ++i)
                audio.setSample(0, i,
                                0.1f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i /
                                                        c.sampleRate));
            processInBlocks(processor, audio, block);

            ASSERT_TRUE(allFinite(audio)) << id << " = " << position;
            // The tone peaks at 0.1, so the limit of 1.0 allows 20 dB of gain. The tail's limit of
            // 1.0e-3 is -60 dBFS.
            EXPECT_LT(audio.getMagnitude(0, 0, length), 1.0f) << id << " = " << position;
            EXPECT_LT(audio.getRMSLevel(0, length - tail, tail), 1.0e-3f)
                << id << " = " << position << ": still ringing after the tone stopped";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Processor, StableAtEveryRate,
    ::testing::ValuesIn(
        []
        {
            std::vector<StabilityCase> rows;
            // 440 Hz lies well below half of even the lowest rate, so the same tone serves them
            // all.
            for (const double rate : {8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
                for (const int choice : {0, 4})
                    rows.push_back({rate, choice});
            return rows;
        }()),
    [](const auto& row)
    {
        return caseName(std::string(OversamplerBank::choices[(size_t) row.param.choice].label) + " at " +
                        std::to_string((int) row.param.sampleRate));
    });

// A jump of either trim glides over 20 ms, whatever the rate, the oversampling and the host's
// block size: around the jump the output moves from one sample to the next no more than the tone
// itself does, and its level travels from the old to the new setting in about 20 ms.
struct TrimStepCase
{
    // id names the trim and from and to are its settings in dB, before and after the jump. block
    // is the host's block size, which may be longer than the 512 samples prepared for.
    const char* id;
    float from, to;
    double sampleRate;
    int choice, block;
};

class TrimStep : public ::testing::TestWithParam<TrimStepCase>
{
};

TEST_P(TrimStep, GlidesWithoutAClickOverTwentyMilliseconds)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "oversampling", (float) c.choice);
    setParameter(processor, c.id, c.from);
    processor.prepareToPlay(c.sampleRate, 512);

    const auto seconds = [&](double s) { return juce::roundToInt(s * c.sampleRate); };
    // Rounded down to a whole number of blocks, so that the jump falls between two full ones. At
    // 192 kHz in blocks of 37 the 48000 samples become 1297 × 37 = 47989.
    const auto stepAt = (seconds(0.25) / c.block) * c.block;
    juce::AudioBuffer<float> audio(2, stepAt + seconds(0.25));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample(
                ch, i,
                0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / c.sampleRate));
    juce::AudioBuffer<float> before(audio.getArrayOfWritePointers(), 2, 0, stepAt);
    juce::AudioBuffer<float> after(audio.getArrayOfWritePointers(), 2, stepAt,
                                   audio.getNumSamples() - stepAt);
    processInBlocks(processor, before, c.block);
    setParameter(processor, c.id, c.to);
    processInBlocks(processor, after, c.block);

    const auto* y = audio.getReadPointer(0);
    // The largest move between neighbouring samples in a range. It starts at from + 1, so no
    // sample before the range is read.
    const auto largestJump = [&](int from, int to)
    {
        float jump = 0.0f;
        for (int i = from + 1; i < to; ++i)
            jump = std::max(jump, std::abs(y[i] - y[i - 1]));
        return jump;
    };
    // Taken where the gain stands still, before the jump and at the end, and the larger of the two
    // counts because the louder setting moves further per sample. The input tone itself moves by
    // at most about 0.065 per sample at 48 kHz, while an instant fall of 12 dB at its crest would
    // move by about 0.37.
    const auto steadyJump =
        std::max(largestJump(stepAt - seconds(0.1), stepAt),
                 largestJump(audio.getNumSamples() - seconds(0.1), audio.getNumSamples()));
    // The window opens 2 ms before the jump and closes 60 ms after it, long enough for the latency
    // and the 20 ms glide.
    EXPECT_LE(largestJump(stepAt - seconds(0.002), stepAt + seconds(0.06)), 1.01f * steadyJump);

    // The level, as the peak of each 1 ms period of the tone.
    const auto period = seconds(0.001);
    const auto peakAt = [&](int start) { return audio.getMagnitude(0, start, period); };
    // Both are read at a distance from the glide: ten periods before the jump and ten before the
    // end of the render.
    const auto oldPeak = peakAt(stepAt - 10 * period), newPeak = peakAt(audio.getNumSamples() - 10 * period);
    const auto tolerance = 0.02f * std::abs(newPeak - oldPeak);
    // The tolerance is 2 % of the change in level. If the two levels were nearly equal, small
    // ripples would pass for movement.
    ASSERT_GT(std::abs(newPeak - oldPeak), 0.1f * oldPeak);
    int firstMoved = -1, lastUnsettled = -1;
    // p counts periods from ten before the jump, so p = 10 begins at the jump itself. firstMoved
    // keeps the first period off the old level, lastUnsettled the last one off the new level.
    for (int p = 0; stepAt - 10 * period + (p + 1) * period <= audio.getNumSamples(); ++p)
    {
        const auto peak = peakAt(stepAt - 10 * period + p * period);
        if (firstMoved < 0 && std::abs(peak - oldPeak) > tolerance)
            firstMoved = p;
        if (std::abs(peak - newPeak) > tolerance)
            lastUnsettled = p;
    }
    // Also fails when the level never moves, as firstMoved is then still -1.
    ASSERT_GE(firstMoved, 10) << "nothing moves before the step";
    // If the level first moves in period 10 and last differs from its end value in period 29, the
    // travel is 29 + 1 - 10 = 20 periods.
    const auto travelPeriods = lastUnsettled + 1 - firstMoved;
    EXPECT_GE(travelPeriods, 18) << "periods of 1 ms from first move to settled";
    // A change of drive also moves the tubes' operating point, which settles on its own time.
    const auto driveChanges = std::string(c.id) == "input" && std::max(c.from, c.to) > 0.0f;
    if (!driveChanges)
    {
        EXPECT_LE(travelPeriods, 22) << "periods of 1 ms from first move to settled";
    }
}

INSTANTIATE_TEST_SUITE_P(Processor, TrimStep,
                         ::testing::Values(TrimStepCase{"output", 0.0f, -12.0f, 48000, 2, 512},
                                           TrimStepCase{"output", 6.0f, -18.0f, 44100, 1, 64},
                                           TrimStepCase{"output", -12.0f, 12.0f, 96000, 3, 2048},
                                           TrimStepCase{"input", 0.0f, -12.0f, 48000, 2, 128},
                                           TrimStepCase{"input", 12.0f, 0.0f, 44100, 4, 512},
                                           TrimStepCase{"input", -18.0f, 6.0f, 192000, 0, 37}),
                         [](const auto& row)
                         {
                             const auto& p = row.param;
                             // The sign is spelled out, so that -12 and 12 give different test
                             // names.
                             const auto db = [](float v)
                             { return (v < 0.0f ? "minus " : "") + std::to_string((int) std::abs(v)); };
                             return caseName(std::string(p.id) + " " + db(p.from) + " to " + db(p.to) +
                                             " at " + std::to_string((int) p.sampleRate) + " " +
                                             OversamplerBank::choices[(size_t) p.choice].label +
                                             " blocks of " + std::to_string(p.block));
                         });
} // namespace
