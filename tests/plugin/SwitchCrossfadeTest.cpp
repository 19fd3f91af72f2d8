// The host's bypass and the power switch, moved while a tone plays, rendered through the processor
// at several host block sizes. The reference is the smooth move: the delayed dry signal and the
// processed one of a unit that never switched, crossfaded linearly over 18 ms from the block where
// the switch is seen. The residual against it must stay far under the tone: a hard switch, a fade
// that starts with a step or a second glitch a latency later all show up as residual.

#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace vorn::test;

namespace
{
enum class Move
{
    intoHostBypass,
    outOfHostBypass,
    powerOff,
    powerOn
};

struct SwitchCase
{
    const char* name;
    Move move;
    int blockSize;
    double sampleRate = 44100.0;
    int choice = 2;
};

bool startsProcessed(Move move)
{
    return move == Move::intoHostBypass || move == Move::powerOff;
}

bool isHostBypass(Move move)
{
    return move == Move::intoHostBypass || move == Move::outOfHostBypass;
}

// −20 dBFS of a 1 kHz tone over a quieter 80 Hz one, so that both boosts shape what is heard.
juce::AudioBuffer<float> tones(double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> audio(2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto phase = ch == 0 ? 0.0 : 0.7;
            audio.setSample(
                ch, i,
                (float) (0.07 * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * t + phase) +
                         0.03 * std::sin(juce::MathConstants<double>::twoPi * 80.0 * t)));
        }
    return audio;
}

void configure(VornSchematicPluginAudioProcessor& processor, const SwitchCase& c)
{
    setParameter(processor, "oversampling", (float) c.choice);
    setParameter(processor, "high_boost", 10.0f);
    setParameter(processor, "low_boost", 6.0f);
    setParameter(processor, "input", 6.0f);
}

struct Residual
{
    float dB;
    int at; // the sample of the peak
};

// The largest residual of a stereo render against reference(ch, i), in dBFS.
template <typename Reference>
Residual worstResidual(const juce::AudioBuffer<float>& moved, int length, Reference&& reference)
{
    float worst = 0.0f;
    int worstAt = 0;
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (const auto residual = (float) std::abs(moved.getSample(ch, i) - reference(ch, i));
                residual > worst)
            {
                worst = residual;
                worstAt = i;
            }
    return {juce::Decibels::gainToDecibels(worst, -200.0f), worstAt};
}

class SwitchCrossfade : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SwitchCrossfade, MovesAsSmoothlyAsALinearFadeAgainstTheDelayedInput)
{
    const auto c = GetParam();
    const auto rampSamples = juce::roundToInt(0.018 * c.sampleRate);
    // The switch lands on the block boundary nearest a quarter of a second in.
    const auto switchAt = std::max(1, juce::roundToInt(0.25 * c.sampleRate / c.blockSize)) * c.blockSize;
    const auto length = switchAt + rampSamples + 2 * c.blockSize + 4096;
    const auto input = tones(c.sampleRate, length);

    VornSchematicPluginAudioProcessor steady, switched;
    configure(steady, c);
    configure(switched, c);
    const auto startOn = startsProcessed(c.move);
    if (!isHostBypass(c.move))
        setParameter(switched, "power", startOn ? 1.0f : 0.0f);
    steady.prepareToPlay(c.sampleRate, c.blockSize);
    switched.prepareToPlay(c.sampleRate, c.blockSize);

    auto wet = input, moved = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += c.blockSize)
    {
        const auto after = start >= switchAt;
        if (start == switchAt && !isHostBypass(c.move))
            setParameter(switched, "power", startOn ? 0.0f : 1.0f);
        const auto n = std::min(c.blockSize, length - start);
        juce::AudioBuffer<float> a(wet.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> b(moved.getArrayOfWritePointers(), 2, start, n);
        steady.processBlock(a, midi);
        const auto bypassed = isHostBypass(c.move) && (startOn == after);
        if (bypassed)
            switched.processBlockBypassed(b, midi);
        else
            switched.processBlock(b, midi);
    }

    const auto latency = switched.getLatencySamples();
    ASSERT_EQ(latency, steady.getLatencySamples());
    ASSERT_GT(latency, 0);
    const auto from = startOn ? 1.0 : 0.0, to = 1.0 - from;
    const auto [worstDb, worstAt] = worstResidual(
        moved, length,
        [&](int ch, int i)
        {
            const auto done = i - switchAt + 1;
            const auto w = done <= 0 ? from : from + (to - from) * std::min(1.0, (double) done / rampSamples);
            const auto dry = i >= latency ? (double) input.getSample(ch, i - latency) : 0.0;
            return dry + w * ((double) wet.getSample(ch, i) - dry);
        });
    RecordProperty("residual_dBFS", juce::String(worstDb, 1).toStdString());
    // The target is −50 dBFS; the fade is exact, so anything above float rounding is a fault.
    EXPECT_LT(worstDb, -100.0f) << "residual peak " << worstDb << " dBFS at sample " << worstAt
                                << ", the switch at " << switchAt << ", latency " << latency;
    // Once faded, the dry side is the input delayed by the latency, bit for bit.
    if (to == 0.0)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = switchAt + rampSamples; i < length; ++i)
                ASSERT_EQ(moved.getSample(ch, i), input.getSample(ch, i - latency)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Processor, SwitchCrossfade,
    ::testing::Values(SwitchCase{"IntoHostBypassAt64", Move::intoHostBypass, 64},
                      SwitchCase{"IntoHostBypassAt1024", Move::intoHostBypass, 1024},
                      SwitchCase{"IntoHostBypassAt2048", Move::intoHostBypass, 2048},
                      SwitchCase{"OutOfHostBypassAt64", Move::outOfHostBypass, 64},
                      SwitchCase{"OutOfHostBypassAt1024", Move::outOfHostBypass, 1024},
                      SwitchCase{"OutOfHostBypassAt2048", Move::outOfHostBypass, 2048},
                      SwitchCase{"OutOfHostBypassAt100With16x", Move::outOfHostBypass, 100, 48000.0, 4},
                      SwitchCase{"PowerOffAt64", Move::powerOff, 64},
                      SwitchCase{"PowerOffAt2048", Move::powerOff, 2048},
                      SwitchCase{"PowerOnAt64", Move::powerOn, 64},
                      SwitchCase{"PowerOnAt1024", Move::powerOn, 1024},
                      SwitchCase{"PowerOnAt2048", Move::powerOn, 2048},
                      SwitchCase{"PowerOnAt333WithOversamplingOff", Move::powerOn, 333, 48000.0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// An oversampling change while playing: the path left behind plays on while the new one settles
// from rest (0.1 s), then fades out over 18 ms. The reference fades between units that ran at each
// choice all along, the old one's output delayed to the new latency where that is longer (it cannot
// be brought forward). What is left is the new path's settling, far under the tone once faded in.
struct ChoiceCase
{
    const char* name;
    int from, to, blockSize;
};

class OversamplingCrossfade : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(OversamplingCrossfade, FadesFromTheOldPathToTheSettledNewOne)
{
    const auto c = GetParam();
    constexpr double sampleRate = 44100.0;
    const auto rampSamples = juce::roundToInt(0.018 * sampleRate);
    const auto settleSamples = juce::roundToInt(0.1 * sampleRate);
    const auto switchAt = std::max(1, juce::roundToInt(0.25 * sampleRate / c.blockSize)) * c.blockSize;
    const auto fadeAt = switchAt + (settleSamples + c.blockSize - 1) / c.blockSize * c.blockSize;
    const auto length = fadeAt + rampSamples + 2 * c.blockSize + 4096;
    const auto input = tones(sampleRate, length);

    VornSchematicPluginAudioProcessor before, after, switched;
    for (auto* p : {&before, &after, &switched})
        configure(*p, SwitchCase{"", Move::powerOff, c.blockSize, sampleRate, p == &after ? c.to : c.from});
    for (auto* p : {&before, &after, &switched})
        p->prepareToPlay(sampleRate, c.blockSize);

    auto oldWet = input, newWet = input, moved = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += c.blockSize)
    {
        if (start == switchAt)
            setParameter(switched, "oversampling", (float) c.to);
        const auto n = std::min(c.blockSize, length - start);
        juce::AudioBuffer<float> a(oldWet.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> b(newWet.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> m(moved.getArrayOfWritePointers(), 2, start, n);
        before.processBlock(a, midi);
        after.processBlock(b, midi);
        switched.processBlock(m, midi);
    }

    const auto shift = std::max(0, after.getLatencySamples() - before.getLatencySamples());
    const auto [worstDb, worstAt] =
        worstResidual(moved, length,
                      [&](int ch, int i)
                      {
                          const auto done = i - fadeAt + 1;
                          const auto w = done <= 0 ? 0.0 : std::min(1.0, (double) done / rampSamples);
                          // Before the switch the unit plays the old choice at its own latency.
                          const auto old = i < switchAt ? (double) oldWet.getSample(ch, i)
                                                        : (double) oldWet.getSample(ch, i - shift);
                          return old + w * ((double) newWet.getSample(ch, i) - old);
                      });
    RecordProperty("residual_dBFS", juce::String(worstDb, 1).toStdString());
    EXPECT_LT(worstDb, -50.0f) << "residual peak " << worstDb << " dBFS at sample " << worstAt
                               << ", the switch at " << switchAt << ", the fade at " << fadeAt;
    // Faded, it is the new choice exactly, as if it had been chosen from the start but for the
    // settling left in its state.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT(std::abs(moved.getSample(ch, length - 1) - newWet.getSample(ch, length - 1)), 0.003f);
}

INSTANTIATE_TEST_SUITE_P(
    Processor, OversamplingCrossfade,
    ::testing::Values(ChoiceCase{"From4xTo16xAt64", 2, 4, 64}, ChoiceCase{"From4xTo16xAt2048", 2, 4, 2048},
                      ChoiceCase{"From16xTo4xAt1024", 4, 2, 1024}, ChoiceCase{"FromOffTo8xAt64", 0, 3, 64},
                      ChoiceCase{"From8xToOffAt2048", 3, 0, 2048}, ChoiceCase{"From2xToOffAt100", 1, 0, 100}),
    [](const auto& row) { return std::string(row.param.name); });

// Power and host bypass fade one signal: bypassing a unit whose power is off changes nothing, and
// power switched on while bypassed is heard only when the bypass ends, with a fade.
TEST(SwitchCrossfade, PowerMovesUnderHostBypassAreNotHeard)
{
    constexpr int block = 256;
    const auto input = tones(48000.0, 40 * block);
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "high_boost", 10.0f);
    setParameter(processor, "power", 0.0f);
    processor.prepareToPlay(48000.0, block);
    auto output = input;
    juce::MidiBuffer midi;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 10)
            setParameter(processor, "power", 1.0f);
        juce::AudioBuffer<float> slice(output.getArrayOfWritePointers(), 2, b * block, block);
        if (b < 30)
            processor.processBlockBypassed(slice, midi);
        else
            processor.processBlock(slice, midi);
    }
    const auto latency = processor.getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = latency; i < 30 * block; ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i - latency)) << i;
        // The fade out of bypass has begun, and is still close to the dry signal at its start.
        const auto i = 30 * block;
        EXPECT_NE(output.getSample(ch, i + block), input.getSample(ch, i + block - latency));
        EXPECT_NEAR(output.getSample(ch, i), input.getSample(ch, i - latency), 0.01f);
    }
}
} // namespace
