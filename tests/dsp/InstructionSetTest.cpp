// The fastest build of the channel model and oversampler this processor runs (AVX2, with its AVX-512
// loops where it has them) against the portable one, through the whole plug-in: every factory preset
// at every oversampling choice. They run the same operations per sample, so today they agree to the
// bit; a build that fuses or reorders arithmetic must still stay below -120 dB,
// where the portable build's own rounding in its slow high-passes sits.

#include "../plugin/GoldenSound.h"
#include "TestHelpers.h"
#include "dsp/StereoModel.h"
#include "plugin/OversamplerBank.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The last block of a render is short: 24000 samples are 46 blocks of 512 and one of 448.
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr int renderLength = 24000; // half a second
constexpr double limitDb = -120.0;

// VORN_PORTABLE_DSP set for the scope's life, and put back as it was.
class PortableDspForced
{
public:
    PortableDspForced()
    {
        // getenv returns a pointer into the environment, so the value is copied into a string
        // before setenv replaces it.
        if (const auto* value = std::getenv(name))
            previous = value;
        ::setenv(name, "1", 1);
    }
    ~PortableDspForced()
    {
        // An empty optional means the variable was not set at all, which must be restored by
        // unsetting it; setting it to an empty string would leave it present.
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    static constexpr const char* name = "VORN_PORTABLE_DSP";
    std::optional<std::string> previous;
};

juce::AudioBuffer<float> renderInput()
{
    return vorn::test::golden::makeTestSignal(
        {renderLength, 77u, {0.5, 0.3, 0.15}, {82.0, 1250.0, 9100.0}, 0.7, 0.25, 45.0});
}

struct Render
{
    juce::AudioBuffer<float> audio;
    tubeeq::InstructionSet used;
};

// Each call builds its own processor, so no filter state carries over between renders and the
// build is picked under the environment in force during the call.
Render render(int program, int choice)
{
    // Made once and shared by every case; result.audio starts as a copy of it and is then
    // processed in place.
    static const auto input = renderInput();
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(program);
    setParameter(processor, "oversampling", (float) choice);
    processor.prepareToPlay(hostRate, hostBlockSize);
    Render result{input, processor.getModelInstructionSet()};
    juce::MidiBuffer midi;
    for (int start = 0; start < renderLength; start += hostBlockSize)
    {
        // This buffer refers to the samples of result.audio from start onwards and owns none, so
        // processBlock writes straight into the result.
        juce::AudioBuffer<float> block(result.audio.getArrayOfWritePointers(), 2, start,
                                       std::min(hostBlockSize, renderLength - start));
        processor.processBlock(block, midi);
    }
    return result;
}

double decibels(double ratio)
{
    // The floor keeps log10 away from zero: a ratio of 0 reads as -600 dB, which passes the limit,
    // where it would otherwise be minus infinity.
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

struct Case
{
    int program, choice;
};

std::vector<Case> everyPresetAndChoice()
{
    std::vector<Case> cases;
    for (int program = 0; program < (int) numFactoryPresets; ++program)
        for (int choice = 0; choice < OversamplerBank::numChoices; ++choice)
            cases.push_back({program, choice});
    return cases;
}

class InstructionSets : public ::testing::TestWithParam<Case>
{
};

TEST_P(InstructionSets, FastBuildStaysWithinMinus120DbOfThePortableOne)
{
    if (!tubeeq::avx2Available())
        GTEST_SKIP() << "this processor lacks AVX2 or FMA: only the portable build runs here";
    if (tubeeq::preferredInstructionSet() == tubeeq::InstructionSet::portable)
        GTEST_SKIP() << "VORN_PORTABLE_DSP=1 makes the plug-in run the portable build: there is no fast "
                        "one to hold against it (InstructionSetBlocks still compares every build)";
    const auto [program, choice] = GetParam();
    const auto fast = render(program, choice);
    // The guard lives only inside the lambda, so the environment is back as it was before
    // preferredInstructionSet is asked again below.
    const auto portable = [&]
    {
        PortableDspForced forced;
        return render(program, choice);
    }();
    // Without these checks the test could compare a build with itself and pass for no reason.
    ASSERT_NE(fast.used, tubeeq::InstructionSet::portable);
    ASSERT_EQ(fast.used, tubeeq::preferredInstructionSet());
    ASSERT_EQ(portable.used, tubeeq::InstructionSet::portable)
        << "VORN_PORTABLE_DSP=1 picks the portable build";

    // The sums run over both channels, so the RMS figure is one value for the whole stereo render.
    double largest = 0.0, differenceSquares = 0.0, signalSquares = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < renderLength; ++i)
        {
            const auto reference = (double) portable.audio.getSample(ch, i);
            const auto difference = (double) fast.audio.getSample(ch, i) - reference;
            largest = std::max(largest, std::abs(difference));
            differenceSquares += difference * difference;
            signalSquares += reference * reference;
        }
    // A silent reference would make the two renders agree trivially and the ratio below divide by
    // zero.
    ASSERT_GT(signalSquares, 0.0);
    const auto largestDb = decibels(largest);                                  // re full scale
    const auto rmsDb = decibels(std::sqrt(differenceSquares / signalSquares)); // re the signal
    RecordProperty("largest_difference_dbfs", std::to_string(largestDb));
    RecordProperty("rms_difference_db", std::to_string(rmsDb));
    const auto* label = OversamplerBank::choices[(size_t) choice].label;
    if (largest == 0.0)
        std::printf("%-32s %-3s identical\n", factoryPresets[(size_t) program].name, label);
    else
        std::printf("%-32s %-3s largest difference %7.1f dBFS, RMS difference %7.1f dB re the signal\n",
                    factoryPresets[(size_t) program].name, label, largestDb, rmsDb);
    // The two limits catch different errors: the peak catches a single stray sample, at 1e-6 of
    // full scale, while the RMS is relative to the signal and so stays strict for a quiet preset.
    EXPECT_LE(largestDb, limitDb);
    EXPECT_LE(rmsDb, limitDb);
}

INSTANTIATE_TEST_SUITE_P(EveryFactoryPreset, InstructionSets, ::testing::ValuesIn(everyPresetAndChoice()),
                         [](const auto& row)
                         {
                             // The program number in front keeps the test names distinct even if
                             // two preset names reduce to the same text.
                             const auto& c = row.param;
                             return std::to_string(c.program) + "_" +
                                    vorn::test::caseName(factoryPresets[(size_t) c.program].name) + "_" +
                                    OversamplerBank::choices[(size_t) c.choice].label;
                         });
} // namespace
