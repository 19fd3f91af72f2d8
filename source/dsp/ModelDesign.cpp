#include "dsp/ModelDesign.h"

#include "dsp/Maths.h"
#include "dsp/ModelFit.h"
#include "dsp/Tables.h"

#include <algorithm>

namespace tubeeq
{
namespace
{
template <size_t N> float lookUp(const std::array<float, N>& table, int index) noexcept
{
    return table[(size_t) std::clamp(index, 0, (int) N - 1)];
}

// A gain of 0 dB (or below -100 dB) in the trims' sense.
float trimGain(float db) noexcept
{
    return db <= -100.0f ? 0.0f : maths::pow(10.0f, db / 20.0f);
}

// How far a knob is along its travel, 0...1.
float travel(const SettingRange& range, float value) noexcept
{
    return std::clamp(value / range.end, 0.0f, 1.0f);
}

// The constants below are the model's fit to the unit it follows: corners, gains per dB of knob and Qs
// chosen so its curves match. ResponseTest and DspTest pin what they give.

// Low section of the passive network, biquads 0-5.
struct LowNetworkFit
{
    // 0: the broad boost shelf at the chosen corner.
    static constexpr float boostDbPerDb = 1.873f;
    static constexpr double boostQ = 0.29;
    // 1: the dip under the boost, at a share of the corner; none at the lowest corner, full at the highest.
    static constexpr float dipCorner = 0.456f, dipDbPerDb = -0.492f;
    static constexpr double dipQ = 0.77;
    // 2: the broad cut shelf, at a share of the corner.
    static constexpr float cutCorner = 0.535f, cutDbPerDb = -2.71f;
    static constexpr double cutQ = 0.106;
    // 3-5: the curve that boost and cut make together, in full once both are at half travel.
    static constexpr float interactionShelfHz = 57.4f, interactionShelfDb = 15.8f;
    static constexpr double interactionShelfQ = 0.179;
    static constexpr float interactionDipHz = 725.0f, interactionDipDb = -5.91f;
    static constexpr double interactionDipQ = 0.49;
    static constexpr float interactionLiftHz = 1569.0f, interactionLiftDb = 3.97f;
    static constexpr double interactionLiftQ = 1.32;
};

// High section of the passive network, biquads 6-9 and the cut cascade. Pairs run from the narrowest
// bandwidth to the broadest.
struct HighNetworkFit
{
    // How HF Q widens the three boost filters (the Q knob runs opposite to qScale).
    static constexpr float qLowNarrow = 0.86f, qLowBroad = 1.18f;
    static constexpr float qHighNarrow = 0.84f, qHighBroad = 1.12f;
    // 6: a dip below the boost, at a share of the boost frequency; a cut per dB of boost.
    static constexpr float dipCornerNarrow = 0.8f, dipCornerBroad = 0.86f;
    static constexpr float dipCutNarrow = 0.26f, dipCutBroad = 0.14f;
    static constexpr float dipQNarrow = 0.98f, dipQBroad = 0.56f;
    // 7: the resonant boost itself.
    static constexpr float boostDbPerDb = 1.2f;
    static constexpr float boostQNarrow = 1.95f, boostQBroad = 0.52f;
    // 8: a small lift above the boost, kept below a share of the model rate.
    static constexpr float liftCornerNarrow = 1.42f, liftCornerBroad = 1.30f, liftCornerLimit = 0.21f;
    static constexpr float liftDbNarrow = 0.08f, liftDbBroad = 0.04f;
    static constexpr float liftQNarrow = 0.96f, liftQBroad = 0.68f;
    // 9: the cut shelf; the cascade's corner slides down to a share of the cut frequency at full cut.
    static constexpr float cutShelfDbPerDb = -1.07f;
    static constexpr double cutShelfQ = 0.4;
    static constexpr float cascadeCornerAtFullCut = 0.9f;
};
} // namespace

float drivePresence(const ChannelSettings& s) noexcept
{
    return std::clamp(0.02f * s.lowBoost + 0.014f * s.lowAtten + 0.022f * s.highBoost + 0.014f * s.highAtten +
                          0.018f * std::max(s.inputDb, 0.0f),
                      0.0f, 1.0f);
}

float designLimitHz(double sampleRate) noexcept
{
    return 0.45f * static_cast<float>(sampleRate);
}

float lerp(float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}

ChannelSettings filtersBetween(const ChannelSettings& from, const ChannelSettings& to, float t) noexcept
{
    if (t >= 1.0f)
        return to;
    auto at = to;
    at.lowBoost = lerp(from.lowBoost, to.lowBoost, t);
    at.lowAtten = lerp(from.lowAtten, to.lowAtten, t);
    at.highBoost = lerp(from.highBoost, to.highBoost, t);
    at.bandwidth = lerp(from.bandwidth, to.bandwidth, t);
    at.highQ = lerp(from.highQ, to.highQ, t);
    at.highAtten = lerp(from.highAtten, to.highAtten, t);
    return at;
}

HighNetworkShape highNetworkShape(const ChannelSettings& s) noexcept
{
    HighNetworkShape shape;
    shape.broad = travel(bandwidthRange, s.bandwidth);
    // qScale mirrors the HF Q knob's travel about its default: the lowest Q gives the highest qScale.
    constexpr auto& qKnob = highQRange;
    constexpr float lowest = qKnob.start, highest = qKnob.end, centre = qKnob.defaultValue;
    const float q = std::clamp(s.highQ, lowest, highest);
    shape.qScale = q <= centre ? highest - (q - lowest) * (highest - centre) / (centre - lowest)
                               : centre - (q - centre) * (centre - lowest) / (highest - centre);
    const float narrowness = (shape.qScale - lowest) / (highest - lowest);
    shape.qLow = lerp(HighNetworkFit::qLowNarrow, HighNetworkFit::qLowBroad, narrowness);
    shape.qHigh = lerp(HighNetworkFit::qHighNarrow, HighNetworkFit::qHighBroad, narrowness);
    shape.cutAmount = travel(sectionDbRange, s.highAtten);
    shape.stageCount = std::clamp(s.highAttenSlope, 0, (int) highAttenSlopeRange.end) + 1;
    return shape;
}

std::array<BiquadCoefficients, networkBiquadCount> designNetwork(const ChannelSettings& s, double fs)
{
    std::array<BiquadCoefficients, networkBiquadCount> d;

    const float lowHz = lookUp(lowFrequencies, s.lowFreqIndex);
    const float boostAmount = travel(sectionDbRange, s.lowBoost);
    const float attenAmount = travel(sectionDbRange, s.lowAtten);
    const float interaction = std::clamp(2.0f * std::min(boostAmount, attenAmount), 0.0f, 1.0f);
    const float lowFreqWeight = std::clamp(
        (lowHz - lowFrequencies.front()) / (lowFrequencies.back() - lowFrequencies.front()), 0.0f, 1.0f);

    // Each frequency stays below the design limit, so that low host rates degrade gracefully
    // instead of producing unstable filters.
    const auto at = [limitHz = designLimitHz(fs)](float hz) { return std::min(hz, limitHz); };

    using Low = LowNetworkFit;
    d[0] = designLowShelf(fs, at(lowHz), Low::boostDbPerDb * s.lowBoost, Low::boostQ);
    d[1] = designLowShelf(fs, at(Low::dipCorner * lowHz), Low::dipDbPerDb * s.lowBoost * lowFreqWeight,
                          Low::dipQ);
    d[2] = designLowShelf(fs, at(Low::cutCorner * lowHz), Low::cutDbPerDb * s.lowAtten, Low::cutQ);
    d[3] = designLowShelf(fs, at(Low::interactionShelfHz), Low::interactionShelfDb * interaction,
                          Low::interactionShelfQ);
    d[4] = designPeaking(fs, at(Low::interactionDipHz), Low::interactionDipDb * interaction,
                         Low::interactionDipQ);
    d[5] = designPeaking(fs, at(Low::interactionLiftHz), Low::interactionLiftDb * interaction,
                         Low::interactionLiftQ);

    const auto shape = highNetworkShape(s);
    const float boostHz = lookUp(highBoostFrequencies, s.highFreqIndex);
    const float cutHz = lookUp(highAttenFrequencies, s.highAttenFreqIndex);
    const float broad = shape.broad;
    using High = HighNetworkFit;
    const float topHz = std::min(High::liftCornerLimit * static_cast<float>(fs),
                                 lerp(High::liftCornerNarrow, High::liftCornerBroad, broad) * boostHz);

    d[6] = designPeaking(fs, at(lerp(High::dipCornerNarrow, High::dipCornerBroad, broad) * boostHz),
                         -lerp(High::dipCutNarrow, High::dipCutBroad, broad) * s.highBoost,
                         lerp(High::dipQNarrow, High::dipQBroad, broad) * shape.qLow);
    d[7] = designPeaking(fs, at(boostHz), High::boostDbPerDb * s.highBoost,
                         lerp(High::boostQNarrow, High::boostQBroad, broad) * shape.qScale);
    d[8] = designPeaking(fs, topHz, lerp(High::liftDbNarrow, High::liftDbBroad, broad) * s.highBoost,
                         lerp(High::liftQNarrow, High::liftQBroad, broad) * shape.qHigh);
    d[9] = designHighShelf(fs, at(cutHz), High::cutShelfDbPerDb * s.highAtten, High::cutShelfQ);
    return d;
}

HighCutDesign designHighCut(const ChannelSettings& s, double fs)
{
    const auto shape = highNetworkShape(s);
    const float cutHz = lookUp(highAttenFrequencies, s.highAttenFreqIndex);
    const float cornerHz = std::min(
        lerp(1.0f, HighNetworkFit::cascadeCornerAtFullCut, shape.cutAmount) * cutHz, designLimitHz(fs));
    return {onePoleLowPassCoefficient(fs, static_cast<double>(cornerHz)), shape.stageCount, shape.cutAmount};
}

FilterDesigns designFilters(const ChannelSettings& settings, double sampleRate)
{
    return {designNetwork(settings, sampleRate), designHighCut(settings, sampleRate)};
}

namespace
{
bool isIdentity(const BiquadCoefficients& c) noexcept
{
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

// A flat filter, designed at exactly 0 dB, has no poles, while one a hair off it has its poles where
// the corner puts them. Blending the two would move the poles halfway across the plane and the
// response far off either end; the flat filter with the other's poles, and zeros on them, is the
// same flat filter, so only the zeros move.
BiquadCoefficients flatWithPolesOf(const BiquadCoefficients& flat, const BiquadCoefficients& other) noexcept
{
    if (!isIdentity(flat) || isIdentity(other))
        return flat;
    return {1.0, other.a1, other.a2, other.a1, other.a2};
}
} // namespace

FilterDesigns blendDesigns(const FilterDesigns& a, const FilterDesigns& b, double t) noexcept
{
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    FilterDesigns d;
    for (size_t i = 0; i < d.network.size(); ++i)
    {
        const auto x = flatWithPolesOf(a.network[i], b.network[i]);
        const auto y = flatWithPolesOf(b.network[i], a.network[i]);
        d.network[i] = {mix(x.b0, y.b0), mix(x.b1, y.b1), mix(x.b2, y.b2), mix(x.a1, y.a1), mix(x.a2, y.a2)};
    }
    d.highCut.coefficient = (float) mix(a.highCut.coefficient, b.highCut.coefficient);
    d.highCut.blend = (float) mix(a.highCut.blend, b.highCut.blend);
    d.highCut.stageCount = b.highCut.stageCount;
    return d;
}

BiquadCoefficients designFixedShelf(double sampleRate)
{
    return designHighShelf(sampleRate, std::min(TubeFit::shelfHz, designLimitHz(sampleRate)),
                           TubeFit::shelfDb, TubeFit::shelfQ);
}

TrimDesign designTrims(float inputDb, float outputDb) noexcept
{
    using T = TransformerFit;
    TrimDesign trims;
    trims.driveDb = std::max(inputDb, 0.0f);
    trims.inputGain = trimGain(inputDb - LevelFit::inputPadDb);
    trims.outputGain = trimGain(outputDb + LevelFit::outputLiftDb);
    trims.inputTransformerK = 1.0f + T::driveDepth * (T::inputDriveBase + T::inputDrivePerDb * trims.driveDb);
    trims.outputTransformerK =
        1.0f + T::driveDepth * (T::outputDriveBase + T::outputDrivePerDb * trims.driveDb);
    trims.tube1K = TubeFit::first.kAtNoDrive + TubeFit::kPerDriveDb * trims.driveDb;
    trims.tube2K = TubeFit::second.kAtNoDrive + TubeFit::kPerDriveDb * trims.driveDb;
    trims.tube1Mix = tubeMix(trims.tube1K);
    trims.tube2Mix = tubeMix(trims.tube2K);
    return trims;
}

float tubeMix(float k) noexcept
{
    return std::clamp(TubeFit::mixBase + TubeFit::mixPerK * std::max(0.0f, k - TubeFit::mixKnee),
                      TubeFit::mixBase, TubeFit::mixMost);
}

float tubeSlewLimit(double sampleRate) noexcept
{
    return TubeFit::slewPerSecond / static_cast<float>(sampleRate);
}
} // namespace tubeeq
