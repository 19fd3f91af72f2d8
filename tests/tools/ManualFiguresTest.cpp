// The figures docs/manual.md gives a musician, measured again through the real processor: each row
// names the sentence it holds to, so that the manual cannot drift from the sound.

#include "Harmonics.h"
#include "Response.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> impulseOf(const vorn::eq::ProcessorSettings& settings)
{
    return vorn::eq::measureImpulseResponse(
        [&](auto& processor) { vorn::eq::applyProcessorSettings(processor, settings); }, rate, 1 << 17);
}

vorn::eq::ProcessorSettings withSets(std::vector<std::pair<juce::String, juce::String>> sets)
{
    vorn::eq::ProcessorSettings settings;
    settings.sets = std::move(sets);
    return settings;
}

// The response of settings against every control at its default, in dB, at hz.
double againstFlat(const std::vector<float>& impulse, double hz)
{
    static const auto flat = impulseOf({});
    return vorn::eq::magnitudeDbAt(impulse, hz, rate) - vorn::eq::magnitudeDbAt(flat, hz, rate);
}

// "Mastering Subtle Polish [...] gives 2.2 % THD at −6 dBFS and 7.4 % on a full-scale tone"; the
// presets were voiced for −18 to −12 dBFS, "0.2–0.6 % THD".
TEST(ManualFigures, PresetLevelsAndTheirDistortion)
{
    vorn::eq::ProcessorSettings polish;
    polish.factoryPreset = "Mastering Subtle Polish";
    const auto rows = vorn::eq::measureHarmonics(polish, rate, 1000.0, {-18.0, -12.0, -6.0, 0.0});
    EXPECT_NEAR(rows[0].thdPercent, 0.2, 0.05);
    EXPECT_NEAR(rows[1].thdPercent, 0.6, 0.1);
    EXPECT_NEAR(rows[2].thdPercent, 2.2, 0.2);
    EXPECT_NEAR(rows[3].thdPercent, 7.4, 0.3);
}

// "High Atten 10 at 10 kHz takes about 13 dB off at 20 kHz at 6 dB/oct, 18 dB at 12 dB/oct, 20 dB at
// 18 dB/oct, and at 24 dB/oct about 21 dB right at 10 kHz."
TEST(ManualFigures, SteeperCutSlopesCutDeeper)
{
    const auto cut = [](const char* slope) {
        return impulseOf(withSets({{"high_atten", "10"}, {"high_atten_slope", slope}}));
    };
    EXPECT_NEAR(againstFlat(cut("0"), 20000.0), -13.0, 0.5);
    EXPECT_NEAR(againstFlat(cut("1"), 20000.0), -18.0, 0.5);
    EXPECT_NEAR(againstFlat(cut("2"), 20000.0), -20.0, 0.5);
    EXPECT_NEAR(againstFlat(cut("3"), 10000.0), -21.0, 0.5);
}

// "+6 dB at 30 Hz, +4 dB at 60 Hz [...] deepest at about 660 Hz (−5.8 dB) [...] only just passes flat,
// by half a dB at most around 1.7 kHz".
TEST(ManualFigures, BoostAndCutTogether)
{
    const auto both = impulseOf(withSets({{"low_boost", "10"}, {"low_atten", "10"}}));
    EXPECT_NEAR(againstFlat(both, 30.0), 6.0, 0.3);
    EXPECT_NEAR(againstFlat(both, 60.0), 4.0, 0.3);
    EXPECT_NEAR(againstFlat(both, 660.0), -5.8, 0.3);
    double most = -100.0;
    for (double hz = 1200.0; hz <= 3000.0; hz *= 1.02)
        most = std::max(most, againstFlat(both, hz));
    EXPECT_GT(most, 0.0);
    EXPECT_LE(most, 0.55);
}

// "OFF runs the same 2× stage as 2x, with the same sound, CPU and latency".
TEST(ManualFigures, OffIsThe2xStage)
{
    const auto settings = [](const char* choice)
    {
        vorn::eq::ProcessorSettings s = withSets({{"high_boost", "8"}, {"input", "6"}});
        s.oversampling = choice;
        return s;
    };
    EXPECT_EQ(impulseOf(settings("OFF")), impulseOf(settings("2x")));
    const auto off = vorn::eq::measureHarmonics(settings("OFF"), rate, 5000.0, {0.0});
    const auto twice = vorn::eq::measureHarmonics(settings("2x"), rate, 5000.0, {0.0});
    EXPECT_EQ(off[0].thdPercent, twice[0].thdPercent);
    EXPECT_EQ(off[0].aliasingDbc, twice[0].aliasingDbc);
}
} // namespace
