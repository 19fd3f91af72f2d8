// Automation through the real processor: a host that moves a setting between blocks hands over one
// value per block, and the sound must follow the line through those values without a step at any
// block size. The reference is the same processor given the same line a value per sample, so that
// what is left over is only what the block size costs (the host's corners between blocks are the
// host's, not the processor's, and are the same in both).

#include "CaseName.h"
#include "TestHelpers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

namespace
{
using vorn::test::caseName;

constexpr double sampleRate = 48000.0;
constexpr double moveStartSeconds = 0.3;
constexpr float moveToDb = 10.0f;

// How the host hands the automation over: the block's end value before each block (JUCE's VST3
// wrapper applies a block's last point from its start), or as Ardour does with an LV2, the value at
// each run's start, its cycle split into runs where the automation has a point.
enum class Host
{
    blockEndValue,
    ardourLv2
};

struct AutomationCase
{
    const char* id;
    double toneHz;
    double moveSeconds;
    int block;
    Host host = Host::blockEndValue;

    friend void PrintTo(const AutomationCase& c, std::ostream* out)
    {
        *out << c.id << " over " << c.moveSeconds << " s in blocks of " << c.block
             << (c.host == Host::ardourLv2 ? " as Ardour's LV2" : "");
    }
};

int samplesOf(double seconds)
{
    return (int) std::lround(seconds * sampleRate);
}

// The host's automation: 0 until the move starts, then a straight line up to moveToDb.
float automationAt(const AutomationCase& c, int sample)
{
    const auto t = (sample - samplesOf(moveStartSeconds)) / (c.moveSeconds * sampleRate);
    return moveToDb * (float) std::clamp(t, 0.0, 1.0);
}

// A −10 dBFS sine through the processor in host blocks of renderBlock, each block given valueAt(its
// last sample + 1) before it runs, as a host hands over the block's end value; as Ardour's LV2, each
// run given valueAt(its first sample).
template <typename ValueAt>
juce::AudioBuffer<float> render(const AutomationCase& c, int renderBlock, ValueAt&& valueAt,
                                Host host = Host::blockEndValue)
{
    const auto lv2 = host == Host::ardourLv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin(lv2 ? juce::AudioProcessor::wrapperType_LV2
                                                     : juce::AudioProcessor::wrapperType_Undefined);
    VornSchematicPluginAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay(sampleRate, 2048);
    const int points[] = {samplesOf(moveStartSeconds), samplesOf(moveStartSeconds + c.moveSeconds)};
    const auto length = samplesOf(moveStartSeconds + c.moveSeconds + 0.15);
    juce::AudioBuffer<float> audio(2, length);
    const auto amplitude = juce::Decibels::decibelsToGain(-10.0f);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample(ch, i,
                            amplitude * (float) std::sin(2.0 * juce::MathConstants<double>::pi * c.toneHz *
                                                         i / sampleRate));
    juce::MidiBuffer midi;
    for (int start = 0; start < length;)
    {
        auto n = std::min(renderBlock - start % renderBlock, length - start);
        for (const auto point : points)
            if (lv2 && point > start && point < start + n)
                n = point - start;
        setParameter(processor, c.id, valueAt(lv2 ? start : start + n));
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock(block, midi);
        start += n;
    }
    return audio;
}

// The difference over the move and a little after it, in dB under the reference's level there.
double residualDb(const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference,
                  const AutomationCase& c)
{
    const auto from = samplesOf(moveStartSeconds - 0.01);
    const auto to = std::min(reference.getNumSamples(), samplesOf(moveStartSeconds + c.moveSeconds + 0.1));
    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
        {
            const double r = reference.getSample(ch, i);
            difference += juce::square(rendered.getSample(ch, i) - r);
            level += r * r;
        }
    return 10.0 * std::log10(std::max(difference, 1.0e-30) / level);
}

class AutomationGlide : public ::testing::TestWithParam<AutomationCase>
{
};

TEST_P(AutomationGlide, FollowsTheHostsValuesWithoutAStepAtAnyBlockSize)
{
    const auto c = GetParam();
    // What the host hands over at each block's end, and the line through those values per sample.
    const auto atBlockEnd = [&](int sample) { return automationAt(c, (sample / c.block) * c.block); };
    const auto alongTheLine = [&](int sample)
    {
        const auto blockStart = ((sample - 1) / c.block) * c.block;
        const auto t = (float) (sample - blockStart) / (float) c.block;
        return juce::jmap(t, automationAt(c, blockStart), automationAt(c, blockStart + c.block));
    };
    const auto reference = render(c, 1, alongTheLine);
    const auto residual = residualDb(render(c, c.block, atBlockEnd), reference, c);
    // The floor: the same line handed over every 16 samples, where a step would be far too small to hear.
    constexpr int fineBlock = 16;
    const auto fineValues = [&](int sample) { return alongTheLine((sample / fineBlock) * fineBlock); };
    const auto floor = residualDb(render(c, fineBlock, fineValues), reference, c);
    std::cout << c.id << ", " << c.moveSeconds * 1000.0 << " ms move, blocks of " << c.block << ": residual "
              << residual << " dB, floor " << floor << " dB\n";
    // The parameter holds values on a 0.01 dB grid, so the per-sample line itself is off by up to
    // 0.005 dB: about -70 dB in all, which no render can beat.
    constexpr double gridFloor = -70.0;
    EXPECT_LT(residual, std::max(floor, gridFloor) + 6.0);
    EXPECT_LT(residual, -50.0);
}

// When the level, in 1 ms windows, first passes halfway (in dB) between where it starts and ends.
double halfwaySeconds(const juce::AudioBuffer<float>& audio)
{
    const auto window = samplesOf(0.001);
    const auto levelAt = [&](int start)
    { return juce::Decibels::gainToDecibels(audio.getRMSLevel(0, start, window)); };
    const auto first = samplesOf(moveStartSeconds - 0.05), last = audio.getNumSamples() - window;
    const auto halfway = 0.5f * (levelAt(first) + levelAt(last));
    for (int start = first; start < last; start += window)
        if (levelAt(start) > halfway)
            return (start + window / 2) / sampleRate;
    return -1.0;
}

// JUCE's VST3 wrapper applies the block's last automation value from the block's start; a host that
// evaluates the automation at the block's start (Ardour with an LV2) hands over that value instead.
// Gliding across the block from the value before, the first is on time and the second one block late;
// stepping at the block's start, they were half a block early and half a block late on average.
TEST(AutomationTiming, TheBlocksEndValueGlidesOnTimeAndTheStartValueOneBlockLate)
{
    constexpr int block = 2048;
    const AutomationCase move{"high_boost", 8000.0, 1.0, block};
    const auto ideal =
        halfwaySeconds(render(move, 1, [&](int sample) { return automationAt(move, sample); }));
    const auto endValue =
        halfwaySeconds(render(move, block, [&](int sample) { return automationAt(move, sample); }));
    const auto startValue = halfwaySeconds(
        render(move, block, [&](int sample) { return automationAt(move, ((sample - 1) / block) * block); }));
    std::cout << "halfway: per sample " << ideal << " s, block's end value " << endValue - ideal
              << " s off, block's start value " << startValue - ideal << " s off\n";
    EXPECT_NEAR(endValue, ideal, 0.002);
    EXPECT_NEAR(startValue - ideal, block / sampleRate, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Processor, AutomationGlide,
                         ::testing::ValuesIn(
                             []
                             {
                                 std::vector<AutomationCase> rows;
                                 for (const auto seconds : {0.05, 1.0})
                                     for (const int block : {64, 1024, 2048})
                                     {
                                         rows.push_back({"high_boost", 8000.0, seconds, block});
                                         rows.push_back({"low_boost", 60.0, seconds, block});
                                     }
                                 return rows;
                             }()),
                         [](const auto& row)
                         {
                             const auto& p = row.param;
                             return caseName(std::string(p.id) + " " +
                                             std::to_string((int) std::lround(p.moveSeconds * 1000.0)) +
                                             " ms in blocks of " + std::to_string(p.block));
                         });

// The largest click a render leaves in a steady tone: each sample less its prediction from the same
// phase of the two periods either side, which cancels the tone wherever its envelope is a cubic over
// five periods and leaves what is not smooth at its full size (as vorn-moves measures in a host).
double clickDb(const juce::AudioBuffer<float>& audio, double toneHz)
{
    const auto period = (int) std::lround(sampleRate / toneHz);
    const auto x = [&](int n) { return (double) audio.getSample(0, n); };
    double peak = 0.0;
    for (int i = samplesOf(moveStartSeconds - 0.05); i < audio.getNumSamples() - 2 * period; ++i)
    {
        const auto predicted = (2.0 / 3.0) * (x(i - period) + x(i + period)) -
                               (1.0 / 6.0) * (x(i - 2 * period) + x(i + 2 * period));
        peak = std::max(peak, std::abs(x(i) - predicted));
    }
    return juce::Decibels::gainToDecibels(peak, -300.0);
}

// The energy of the difference hides a short click; a 1 kHz tone shows one from the filters' moves
// where a host's measure does, above all where a setting leaves 0 dB (a flat design has no poles).
class AutomationClick : public AutomationGlide
{
};

TEST_P(AutomationClick, LeavesNoClickBeyondTheMoveMadeAValuePerSample)
{
    const auto c = GetParam();
    const auto smooth =
        clickDb(render(c, 1, [&](int sample) { return automationAt(c, sample - 1); }), c.toneHz);
    const auto click = clickDb(render(
                                   c, c.block, [&](int sample) { return automationAt(c, sample); }, c.host),
                               c.toneHz);
    std::cout << c.id << ", " << c.moveSeconds * 1000.0 << " ms move, blocks of " << c.block << ": click "
              << click << " dBFS, value per sample " << smooth << " dBFS\n";
    EXPECT_LT(click, smooth + 3.0);
}

INSTANTIATE_TEST_SUITE_P(Processor, AutomationClick,
                         ::testing::ValuesIn(
                             []
                             {
                                 std::vector<AutomationCase> rows;
                                 for (const auto seconds : {0.05, 1.0})
                                     for (const int block : {64, 1024, 2048})
                                         for (const auto* id : {"high_boost", "low_boost"})
                                             for (const auto host : {Host::blockEndValue, Host::ardourLv2})
                                                 rows.push_back({id, 1000.0, seconds, block, host});
                                 return rows;
                             }()),
                         [](const auto& row)
                         {
                             const auto& p = row.param;
                             return caseName(std::string(p.id) + " " +
                                             std::to_string((int) std::lround(p.moveSeconds * 1000.0)) +
                                             " ms in blocks of " + std::to_string(p.block) +
                                             (p.host == Host::ardourLv2 ? " as Ardour's LV2" : ""));
                         });
} // namespace
