#include "CaseName.h"
#include "dsp/ChannelModel.h"
#include "dsp/FastTanh.h"

#include <complex>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace tubeeq;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::complex<double> responseAt(const BiquadCoefficients& c, double hz, double fs)
{
    const auto z1 = std::polar(1.0, -2.0 * pi * hz / fs);
    const auto z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

double gainDbAt(const BiquadCoefficients& c, double hz, double fs)
{
    return 20.0 * std::log10(std::abs(responseAt(c, hz, fs)));
}

bool isIdentity(const BiquadCoefficients& c)
{
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

// Textbook cookbook coefficients from the worked numbers, for comparison with the designs.
BiquadCoefficients cookbook(char kind, double fs, double f0, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0), w0 = 2.0 * pi * f0 / fs, c = std::cos(w0),
                 alpha = std::sin(w0) / (2.0 * q), s = 2.0 * std::sqrt(a) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (kind == 'P')
    {
        b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a1 = -2 * c,
        a2 = 1 - alpha / a;
    }
    else if (kind == 'L')
    {
        b0 = a * ((a + 1) - (a - 1) * c + s), b1 = 2 * a * ((a - 1) - (a + 1) * c),
        b2 = a * ((a + 1) - (a - 1) * c - s);
        a0 = (a + 1) + (a - 1) * c + s, a1 = -2 * ((a - 1) + (a + 1) * c), a2 = (a + 1) + (a - 1) * c - s;
    }
    else
    {
        b0 = a * ((a + 1) + (a - 1) * c + s), b1 = -2 * a * ((a - 1) + (a + 1) * c),
        b2 = a * ((a + 1) + (a - 1) * c - s);
        a0 = (a + 1) - (a - 1) * c + s, a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - s;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

struct DesignCase
{
    const char* what;
    ChannelSettings settings;
    double fs;
    int biquad;
    char kind;
    double f0, gainDb, q;
};

ChannelSettings with(std::function<void(ChannelSettings&)> change)
{
    ChannelSettings s;
    change(s);
    return s;
}

class NetworkDesign : public ::testing::TestWithParam<DesignCase>
{
};

// Worked numbers: frequencies, gains and Q that the network's biquads must be designed with.
TEST_P(NetworkDesign, MatchesTheWorkedNumbers)
{
    const auto c = GetParam();
    const auto designs = designNetwork(c.settings, c.fs);
    const auto& actual = designs[(size_t) c.biquad];
    const auto expected = cookbook(c.kind, c.fs, c.f0, c.gainDb, c.q);
    // Single-precision gains, frequencies and A leave differences around 1e-6 relative.
    for (double hz : {10.0, c.f0 * 0.5, c.f0, c.f0 * 2.0, std::min(c.f0 * 4.0, 0.45 * c.fs)})
        EXPECT_NEAR(gainDbAt(actual, hz, c.fs), gainDbAt(expected, hz, c.fs), 2e-3) << c.what << " at " << hz;
    const double gainAtCentre = c.kind == 'P' ? c.gainDb : c.gainDb / 2.0;
    EXPECT_NEAR(gainDbAt(actual, c.f0, c.fs), gainAtCentre, 2e-3) << c.what;
}

const auto lowBoost14 = with([](auto& s) { s.lowBoost = 14; });
const auto boostAndCut7 = with([](auto& s) { s.lowBoost = 7, s.lowAtten = 7; });
const auto highBoost10At10k = with([](auto& s) { s.highBoost = 10, s.highFreqIndex = 4; });
const auto boost16kAt2x = with([](auto& s) { s.highBoost = 10, s.highFreqIndex = 6; });
const auto cut8At5k = with([](auto& s) { s.highAtten = 8, s.highAttenFreqIndex = 0; });

INSTANTIATE_TEST_SUITE_P(
    Dsp, NetworkDesign,
    ::testing::Values(
        DesignCase{"low boost shelf", lowBoost14, 176400, 0, 'L', 60, 26.222, 0.29},
        DesignCase{"companion dip", lowBoost14, 176400, 1, 'L', 27.36, -3.444, 0.77},
        DesignCase{"interaction shelf", boostAndCut7, 176400, 3, 'L', 57.4, 15.8, 0.179},
        DesignCase{"interaction dip", boostAndCut7, 176400, 4, 'P', 725, -5.91, 0.49},
        DesignCase{"interaction lift", boostAndCut7, 176400, 5, 'P', 1569, 3.97, 1.32},
        DesignCase{"low cut shelf", boostAndCut7, 176400, 2, 'L', 32.1, -18.97, 0.106},
        DesignCase{"dip below the boost", highBoost10At10k, 192000, 6, 'P', 8300, -2.0, 0.74749},
        DesignCase{"resonant boost", highBoost10At10k, 192000, 7, 'P', 10000, 12.0, 1.235},
        DesignCase{"lift above the boost", highBoost10At10k, 192000, 8, 'P', 13600, 0.6, 0.76828},
        DesignCase{"lift limited to 0.21 fs", boost16kAt2x, 88200, 8, 'P', 18522, 0.6, 0.76828},
        DesignCase{"high shelf cut", cut8At5k, 192000, 9, 'H', 5000, -8.56, 0.4}),
    [](const auto& row) { return vorn::test::caseName(row.param.what); });

TEST(Dsp, GainsOfZeroGiveIdentityBiquadsAndUnusedOnesStayIdentity)
{
    for (const auto& d : designNetwork(ChannelSettings{}, 176400))
        EXPECT_TRUE(isIdentity(d));
    const auto boostOnly = designNetwork(lowBoost14, 176400);
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE(isIdentity(boostOnly[(size_t) i])) << i;
    // No companion dip at the 20 Hz corner.
    EXPECT_TRUE(
        isIdentity(designNetwork(with([](auto& s) { s.lowBoost = 14, s.lowFreqIndex = 0; }), 176400)[1]));
}

TEST(Dsp, OutOfRangeIndicesUseTheNearestTableEnd)
{
    const auto low = designNetwork(with([](auto& s) { s.lowBoost = 5, s.lowFreqIndex = -3; }), 176400);
    const auto lowest = designNetwork(with([](auto& s) { s.lowBoost = 5, s.lowFreqIndex = 0; }), 176400);
    EXPECT_EQ(low[0].b0, lowest[0].b0);
    const auto high = designNetwork(with([](auto& s) { s.highBoost = 5, s.highFreqIndex = 12; }), 176400);
    const auto highest = designNetwork(with([](auto& s) { s.highBoost = 5, s.highFreqIndex = 6; }), 176400);
    EXPECT_EQ(high[7].a1, highest[7].a1);
    EXPECT_EQ(highNetworkShape(with([](auto& s) { s.highAttenSlope = 9; })).stageCount, 4);
    EXPECT_EQ(highNetworkShape(with([](auto& s) { s.highAttenSlope = -2; })).stageCount, 1);
}

TEST(Dsp, HighQShapesTheBoostOppositeToItsValue)
{
    const auto defaults = highNetworkShape(ChannelSettings{});
    EXPECT_FLOAT_EQ(defaults.broad, 0.5f);
    EXPECT_FLOAT_EQ(defaults.qScale, 1.0f);
    EXPECT_NEAR(defaults.qLow, 0.970769f, 1e-6f);
    EXPECT_NEAR(defaults.qHigh, 0.936923f, 1e-6f);
    const struct
    {
        float highQ, qScale;
    } cases[] = {{0.55f, 1.85f},   {0.775f, 1.425f}, {1.0f, 1.0f},
                 {1.425f, 0.775f}, {1.85f, 0.55f},   {0.2f, 1.85f}};
    for (const auto& c : cases)
        EXPECT_NEAR(highNetworkShape(with([&](auto& s) { s.highQ = c.highQ; })).qScale, c.qScale, 1e-6f)
            << c.highQ;
}

TEST(Dsp, TubeAndOnePoleConstants)
{
    // Mix at drive 0 and 18 dB for both stages.
    EXPECT_NEAR(tubeMix(1.24f), 0.0768f, 1e-6f);
    EXPECT_NEAR(tubeMix(1.08f), 0.06f, 1e-6f);
    EXPECT_NEAR(tubeMix(1.24f + 0.045f * 18), 0.174f, 1e-6f);
    EXPECT_NEAR(tubeMix(1.08f + 0.045f * 18), 0.1548f, 1e-6f);
    EXPECT_NEAR(tubeSlewLimit(88200), 0.2721f, 1e-4f);
    EXPECT_NEAR(onePoleLowPassCoefficient(88200, 360000), 7.3e-12, 0.1e-12);
    EXPECT_NEAR(onePoleLowPassCoefficient(768000, 360000), 0.0526, 1e-4);
    const double rc = 1.0 / (2.0 * pi * 3.0);
    EXPECT_FLOAT_EQ(onePoleHighPassCoefficient(176400, 3.0), (float) (rc / (rc + 1.0 / 176400)));
    // The fixed shelf: +1.25 dB above 11.2 kHz, half of it at the corner.
    const auto shelf = designFixedShelf(192000);
    EXPECT_NEAR(gainDbAt(shelf, 90000, 192000), 1.25, 0.01);
    EXPECT_NEAR(gainDbAt(shelf, 11200, 192000), 0.625, 1e-4);
}

TEST(Dsp, FastTanhStaysWithinTolerancesOverTheWholeFloatRange)
{
    double worstRelative = 0, worstAbsolute = 0;
    // Every 32nd float from the smallest positive up to infinity.
    for (uint32_t bits = 1; bits < 0x7f800000u; bits += 32)
    {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        const double exact = std::tanh((double) x);
        const double approx = fastTanh(x);
        const double absolute = std::abs(approx - exact);
        worstAbsolute = std::max(worstAbsolute, absolute);
        worstRelative = std::max(worstRelative, absolute / exact);
        ASSERT_EQ(fastTanh(-x), -fastTanh(x)) << x;
        ASSERT_LE(std::abs(approx), 1.0) << x;
    }
    EXPECT_LT(worstRelative, 1e-6);
    EXPECT_LT(worstAbsolute, 2e-7);
    for (float x : {9.0f, 9.5f, 20.0f, 1e30f, std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(fastTanh(x), 1.0f) << x;
        EXPECT_EQ(fastTanh(-x), -1.0f) << x;
    }
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(fastTanh(std::numeric_limits<float>::quiet_NaN())));
    const auto pair = fastTanh(FloatPair::fromLanes(0.3f, -4.0f));
    EXPECT_EQ(pair.lane(0), fastTanh(0.3f));
    EXPECT_EQ(pair.lane(1), fastTanh(-4.0f));
}
// Every filter designed at every model rate the plug-in can run at keeps its poles inside the unit
// circle, whatever the switches say; at host rates of 44.1 kHz and up no design is limited.
TEST(Dsp, EveryDesignIsStableAtEveryModelRate)
{
    auto stable = [](const BiquadCoefficients& c)
    { return std::abs(c.a2) < 1.0 && std::abs(c.a1) < 1.0 + c.a2; };
    for (const double hostRate : {8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const int factor : {2, 4, 8, 16})
        {
            const auto fs = hostRate * factor;
            ASSERT_TRUE(stable(designFixedShelf(fs))) << fs;
            for (int highFreq = 0; highFreq < 7; ++highFreq)
                for (int cutFreq = 0; cutFreq < 3; ++cutFreq)
                    for (int lowFreq = 0; lowFreq < 4; ++lowFreq)
                    {
                        ChannelSettings s;
                        s.lowBoost = s.lowAtten = s.highBoost = s.highAtten = 14.0f;
                        s.highFreqIndex = highFreq, s.highAttenFreqIndex = cutFreq, s.lowFreqIndex = lowFreq;
                        for (const auto q : {0.55f, 1.85f})
                        {
                            s.highQ = q;
                            const auto designs = designNetwork(s, fs);
                            for (size_t i = 0; i < designs.size(); ++i)
                                ASSERT_TRUE(stable(designs[i]))
                                    << "biquad " << i << " at " << fs << " Hz, high " << highFreq << ", cut "
                                    << cutFreq;
                        }
                    }
        }
    const auto highestDesignHz = std::max(
        {tubeeq::highAttenFrequencies.back(), 11200.0f, 0.86f * tubeeq::highBoostFrequencies.back()});
    EXPECT_GT(designLimitHz(2 * 44100.0), highestDesignHz);
}
} // namespace
