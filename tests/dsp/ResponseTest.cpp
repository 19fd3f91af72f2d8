// Small-signal magnitude response of the whole plug-in, measured through the real processor and
// oversamplers, against the response computed from the designed filters and the stages'
// small-signal gains.

#include "Response.h"
#include "TestHelpers.h"
#include "dsp/ChannelModel.h"
#include "dsp/ModelFit.h"

#include <complex>
#include <gtest/gtest.h>

using namespace vorn::test;
using namespace tubeeq;

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// The filters' transfer functions at one frequency, held as z1, the value of a one-sample delay
// there. Multiplying the results cascades the stages, which holds only while each stage is linear.
struct Responses
{
    Complex z1;

    Complex biquad(const BiquadCoefficients& c) const
    {
        return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
    }
    // The factor 1 - z1 makes the gain exactly zero at DC; at half the sample rate, where z1 is
    // -1, it is 2a / (1 + a), which nears 1 as a does.
    Complex highPass(float a) const { return (double) a * (1.0 - z1) / (1.0 - (double) a * z1); }
    // The numerator scales the pole so that the gain at DC, where z1 is 1, is exactly 1 for any c
    // below 1.
    Complex lowPass(float c) const { return (1.0 - (double) c) / (1.0 - (double) c * z1); }
    // A one-pole accumulator whose gain at DC is j / (1 - k): 0.0035 / 0.008 = 0.4375 with the
    // transformer's constants, 0.00018 / 0.0018 = 0.1 with the tube's.
    Complex envelope(double k, double j) const { return j / (1.0 - k * z1); }
};

// The derivative of tanh at x, which gives a biased tanh's small-signal gain at its resting point.
double sech2(double x)
{
    const double c = std::cosh(x);
    return 1.0 / (c * c);
}

// The linearised chain at rest: tanh'(0) = 1 in the transformers, the tube curve's slope at 0.
double predictedGainDb(const ChannelSettings& s, double modelRate, double hz)
{
    // The angle is negative because z1 stands for a delay. It is taken at the model's rate, since
    // the filters are designed for the oversampled signal.
    const Responses r{std::polar(1.0, -2.0 * pi * hz / modelRate)};
    // Only input gain above 0 dB adds drive: +6 dB gives 6, while -6 dB gives 0 and leaves the
    // stages at their resting gain.
    const double drive = std::max(s.inputDb, 0.0f);
    const bool deep = s.lfExtension;

    // High-pass, a small gain correction that follows the slow envelope, gain k, then low-pass.
    // The correction peaks at DC, at 1 + 0.0055 * 0.4375, about 1.0024.
    auto transformer = [&](double k)
    {
        return r.highPass(onePoleHighPassCoefficient(modelRate, deep ? 3.0 : 5.5)) *
               (1.0 + 0.0055 * r.envelope(0.992, 0.0035)) * k *
               r.lowPass(onePoleLowPassCoefficient(modelRate, 360000));
    };
    // The same order as the transformer, but the envelope is subtracted and the curve is blended
    // in by a mix that depends on the driven k.
    auto tube = [&](double highPassHz, double lowPassHz, double kAtRest, double bias, double gain)
    {
        const double k = kAtRest + 0.045 * drive;
        const double mix = tubeMix((float) k);
        // The curve's slope at zero input, from two tanh terms at their own bias points. With a
        // bias of 0.08 it is about 1.441 - 0.277 = 1.164.
        const double slope = 1.45 * sech2(bias) - 0.08 * 3.9 * sech2(-0.35);
        // The linear form of a dry and shaped blend: a mix of 0 leaves a gain of 1, a mix of 1
        // gives the full slope.
        return r.highPass(onePoleHighPassCoefficient(modelRate, highPassHz)) *
               (1.0 - 0.035 * r.envelope(0.9982, 0.00018)) * k * (1.0 + mix * (slope - 1.0)) * gain *
               r.lowPass(onePoleLowPassCoefficient(modelRate, lowPassHz));
    };

    // Fixed trims sit on top of the knobs: with input and output at 0 dB, this stage gives -10 +
    // 1.05 = -8.95 dB before the network pad.
    Complex h = std::pow(10.0, (s.inputDb - 10.0) / 20.0) * std::pow(10.0, (s.outputDb + 1.05) / 20.0) *
                (double) networkPad;
    h *= transformer(1.0 + 0.18 * (0.08 + 0.025 * drive));
    h *= r.highPass(onePoleHighPassCoefficient(modelRate, deep ? 2.0 : 5.0)) *
         r.lowPass(onePoleLowPassCoefficient(modelRate, 520000));
    for (const auto& design : designNetwork(s, modelRate))
        h *= r.biquad(design);
    // The high cut is no biquad in designNetwork's list but a blend of the dry signal with a chain
    // of equal low-passes, so it is multiplied in here.
    const auto shape = highNetworkShape(s);
    if (shape.cutAmount > 0.0f)
    {
        const float cutHz = highAttenFrequencies[(size_t) std::clamp(s.highAttenFreqIndex, 0, 2)];
        // The corner slides down as the cut deepens: at a cutAmount of 0.5 it is 0.95 of the
        // selected frequency.
        const auto stage =
            r.lowPass(onePoleLowPassCoefficient(modelRate, (1.0f - 0.1f * shape.cutAmount) * cutHz));
        // Parallel mix, so the cut levels out: with a cutAmount of 0.5 and the low-pass chain near
        // zero, the gain settles at 0.5, about -6 dB.
        h *= 1.0 + (double) shape.cutAmount * (std::pow(stage, shape.stageCount) - 1.0);
    }
    h *= r.biquad(designFixedShelf(modelRate));
    h *= tube(4, 320000, 1.24, 0.08, 5.5);
    h *= tube(5, 300000, 1.08, 0.03, 1.5310875177383423);
    h *= transformer(1.0 + 0.18 * (0.1 + 0.018 * drive));
    return 20.0 * std::log10(std::abs(h));
}

// One plug-in setup to measure. The parameters listed are the ones the test sets; the others are
// left as they are.
struct Row
{
    const char* what;
    double hostRate;
    // The index of the choice, not the factor: 2 means 4x. OversamplerBank::factorFor turns it
    // into the factor.
    int oversampling;
    std::vector<std::pair<const char*, float>> parameters;
};

// Reads the knobs back from the parameter tree, so the prediction uses the values the parameters
// really hold after their ranges are applied. Each id must exist, since the returned pointer is
// dereferenced directly.
ChannelSettings settingsOf(VornSchematicPluginAudioProcessor& p)
{
    auto v = [&](const char* id) { return p.getParameterTree().getRawParameterValue(id)->load(); };
    ChannelSettings s;
    s.inputDb = v("input"), s.lowBoost = v("low_boost"), s.lowAtten = v("low_atten");
    // Choice parameters are stored as floats, so the indices are rounded rather than truncated.
    s.lowFreqIndex = juce::roundToInt(v("low_freq")), s.highBoost = v("high_boost"),
    s.bandwidth = v("bandwidth");
    s.highQ = v("high_q"), s.highFreqIndex = juce::roundToInt(v("high_freq")), s.highAtten = v("high_atten");
    s.highAttenFreqIndex = juce::roundToInt(v("high_atten_freq"));
    s.highAttenSlope = juce::roundToInt(v("high_atten_slope"));
    s.outputDb = v("output"), s.lfExtension = v("lf_extension") >= 0.5f;
    return s;
}

// Sets the row's parameters through the callback and returns the impulse response at the host
// rate, length samples long.
std::vector<float> measuredImpulseResponse(const Row& row, int length)
{
    return vorn::eq::measureImpulseResponse(
        [&](VornSchematicPluginAudioProcessor& processor)
        {
            setParameter(processor, "oversampling", (float) row.oversampling);
            for (const auto& [id, value] : row.parameters)
                setParameter(processor, id, value);
        },
        row.hostRate, length);
}

double measuredGainDb(const std::vector<float>& impulse, double hz, double rate)
{
    return vorn::eq::magnitudeDbAt(impulse, hz, rate);
}

class WholePluginResponse : public ::testing::TestWithParam<Row>
{
};

TEST_P(WholePluginResponse, AgreesWithTheDesignedFiltersBelowFourTenthsOfTheHostRate)
{
    const auto& row = GetParam();
    // 131072 samples, nearly 3 s at 44.1 kHz, leave room for the slow tails of high-passes with
    // corners of a few hertz.
    const auto impulse = measuredImpulseResponse(row, 1 << 17);
    // This processor plays no audio; it only turns the row's parameter values into
    // ChannelSettings.
    VornSchematicPluginAudioProcessor settingsHolder;
    for (const auto& [id, value] : row.parameters)
        setParameter(settingsHolder, id, value);
    const auto settings = settingsOf(settingsHolder);
    const double modelRate = row.hostRate * OversamplerBank::factorFor(row.oversampling);

    double worst = 0;
    // Each step is a factor of 1.12, about a sixth of an octave, giving some 60 points at 44.1
    // kHz. The limit matters because the prediction leaves out the oversampling filters' own
    // roll-off.
    for (double hz = 20.0; hz < 0.4 * row.hostRate; hz *= 1.12)
    {
        const auto measured = measuredGainDb(impulse, hz, row.hostRate);
        const auto predicted = predictedGainDb(settings, modelRate, hz);
        worst = std::max(worst, std::abs(measured - predicted));
        EXPECT_NEAR(measured, predicted, 0.05) << row.what << " at " << hz << " Hz";
    }
    // Keeps the largest deviation in the test report even when every point is within tolerance.
    RecordProperty("worst_dB", std::to_string(worst));
}

// Every switch position appears at least once.
INSTANTIATE_TEST_SUITE_P(
    Dsp, WholePluginResponse,
    ::testing::Values(
        Row{"flat, 4x", 44100, 2, {}},
        Row{"low boost 20 Hz, OFF", 44100, 0, {{"low_boost", 10}, {"low_freq", 0}}},
        Row{"boost and cut 30 Hz, NORM, 2x",
            48000,
            1,
            {{"low_boost", 7}, {"low_atten", 7}, {"low_freq", 1}, {"lf_extension", 0}}},
        Row{"cut 100 Hz, 8x", 48000, 3, {{"low_atten", 12}, {"low_freq", 3}}},
        Row{"high boost 4 kHz narrow",
            44100,
            2,
            {{"high_boost", 12}, {"high_freq", 0}, {"bandwidth", 0}, {"high_q", 0.55f}}},
        Row{"high boost 5 kHz broad",
            48000,
            2,
            {{"high_boost", 9}, {"high_freq", 1}, {"bandwidth", 10}, {"high_q", 1.85f}}},
        Row{"high boost 6 kHz", 44100, 1, {{"high_boost", 14}, {"high_freq", 2}}},
        Row{"high boost 10 kHz, 16x", 48000, 4, {{"high_boost", 8}, {"high_freq", 4}, {"bandwidth", 2}}},
        Row{"high boost 12 kHz", 96000, 2, {{"high_boost", 6}, {"high_freq", 5}}},
        Row{"high boost 16 kHz, 2x", 44100, 1, {{"high_boost", 10}, {"high_freq", 6}}},
        Row{"cut 5 kHz 6 dB/oct",
            44100,
            2,
            {{"high_atten", 10}, {"high_atten_freq", 0}, {"high_atten_slope", 0}}},
        Row{"cut 10 kHz 12 dB/oct",
            48000,
            2,
            {{"high_atten", 14}, {"high_atten_freq", 1}, {"high_atten_slope", 1}}},
        Row{"cut 20 kHz 18 dB/oct, 8x",
            48000,
            3,
            {{"high_atten", 7}, {"high_atten_freq", 2}, {"high_atten_slope", 2}}},
        Row{"cut 5 kHz 24 dB/oct",
            44100,
            2,
            {{"high_atten", 5}, {"high_atten_freq", 0}, {"high_atten_slope", 3}}},
        Row{"trims and drive",
            48000,
            2,
            {{"input", 6}, {"output", -6}, {"low_boost", 3}, {"high_boost", 3}}}),
    [](const auto& row) { return caseName(row.param.what); });

// Isolates the part of the response that appears only when both low knobs are up, and compares it
// with the sections designed for it.
TEST(Dsp, BoostAndCutTogetherAddTheInteractionCurve)
{
    const auto run = [](float boost, float atten)
    {
        return measuredImpulseResponse(
            {"", 48000, 2, {{"low_boost", boost}, {"low_atten", atten}, {"low_freq", 2}}}, 1 << 16);
    };
    const auto both = run(7, 7), boostOnly = run(7, 0), cutOnly = run(0, 7), flat = run(0, 0);
    ChannelSettings s;
    s.lowBoost = s.lowAtten = 7;
    // 192000 is the 48 kHz host rate times the 4x of oversampling choice 2 used in run.
    const auto designs = designNetwork(s, 192000);
    for (double hz : {30.0, 57.4, 120.0, 725.0, 1569.0, 4000.0})
    {
        // In decibels a cascade adds up. With flat part F, boost B, cut C and interaction I:
        // (F+B+C+I) - (F+B) - (F+C) + F = I, so everything shared cancels.
        const auto interaction = measuredGainDb(both, hz, 48000) - measuredGainDb(boostOnly, hz, 48000) -
                                 measuredGainDb(cutOnly, hz, 48000) + measuredGainDb(flat, hz, 48000);
        double designed = 0;
        // Sections 3 to 5 of the network are the interaction curve, so a change in designNetwork's
        // order must be followed here.
        for (int i = 3; i < 6; ++i)
            designed += 20.0 * std::log10(std::abs(Responses{std::polar(1.0, -2.0 * pi * hz / 192000)}.biquad(
                                   designs[(size_t) i])));
        EXPECT_NEAR(interaction, designed, 0.03) << hz << " Hz";
    }
    const auto liftAt40Hz = measuredGainDb(both, 40, 48000) - measuredGainDb(boostOnly, 40, 48000) -
                            measuredGainDb(cutOnly, 40, 48000) + measuredGainDb(flat, 40, 48000);
    EXPECT_GT(liftAt40Hz, 5.0) << "together the knobs lift the low end well above their separate sum";
}

// The switch moves three high-pass corners in the model, two from 5.5 to 3 Hz and one from 5 to 2
// Hz. That shows clearly at 5 Hz and must leave 1 kHz alone.
TEST(Dsp, LfExtensionReachesDeeperInTheLowEnd)
{
    const auto deep = measuredImpulseResponse({"", 48000, 2, {{"lf_extension", 1}}}, 1 << 17);
    const auto norm = measuredImpulseResponse({"", 48000, 2, {{"lf_extension", 0}}}, 1 << 17);
    EXPECT_GT(measuredGainDb(deep, 5.0, 48000) - measuredGainDb(norm, 5.0, 48000), 2.0);
    EXPECT_NEAR(measuredGainDb(deep, 1000.0, 48000), measuredGainDb(norm, 1000.0, 48000), 0.01);
}
} // namespace
