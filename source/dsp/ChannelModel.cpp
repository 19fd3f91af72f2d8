#include "ChannelModel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace tubeeq
{
inline namespace TUBEEQ_LANES_NAMESPACE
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
    return db <= -100.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// The constants below are the model's fit to the unit it follows: corners, gains per dB of knob, Qs and
// stage laws chosen so its curves and its colouring match. ResponseTest and ModelTest pin what they give.

// Low section of the passive network, biquads 0-5.
struct LowNetworkFit
{
    // 0: the broad boost shelf at the chosen corner.
    static constexpr float boostDbPerDb = 1.873f;
    static constexpr double boostQ = 0.29;
    // 1: the dip under the boost, at a share of the corner; none at 20 Hz, full at 100 Hz.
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

// The input and output transformers: a leaky envelope of the high-passed signal tilts the core, and
// the drive into the tanh rises with the input gain.
struct TransformerFit
{
    static constexpr float highPassHz = 3.0f, highPassHzWithoutExtension = 5.5f;
    static constexpr float lowPassHz = 360000.0f;
    static constexpr float envelopeKeep = 0.992f, envelopeTake = 0.0035f, envelopeShare = 0.0055f;
    static constexpr float driveDepth = 0.18f;
    static constexpr float inputDriveBase = 0.08f, inputDrivePerDb = 0.025f;
    static constexpr float outputDriveBase = 0.1f, outputDrivePerDb = 0.018f;
};

// The coupling around the padded network.
struct CouplingFit
{
    static constexpr float highPassHz = 2.0f, highPassHzWithoutExtension = 5.0f;
    static constexpr float lowPassHz = 520000.0f;
};

// The make-up amplifier: a fixed high shelf and two biased tube stages.
struct TubeFit
{
    static constexpr float shelfHz = 11200.0f, shelfDb = 1.25f;
    static constexpr double shelfQ = 0.58;
    static constexpr float envelopeKeep = 0.9982f, envelopeTake = 0.00018f, envelopeShare = 0.035f;
    static constexpr float slewPerSecond = 24000.0f;
    // shaped = tanh(softDrive v + bias) - hardShare tanh(hardDrive v - hardOffset)
    static constexpr float softDrive = 1.45f, hardDrive = 3.9f, hardOffset = 0.35f, hardShare = 0.08f;
    // The shaped share rises with k above the knee.
    static constexpr float mixBase = 0.06f, mixPerK = 0.12f, mixKnee = 1.1f, mixMost = 0.32f;
    static constexpr float kPerDriveDb = 0.045f;
    struct Stage
    {
        float highPassHz, lowPassHz, kAtNoDrive, bias, gain;
    };
    static constexpr Stage first{4.0f, 320000.0f, 1.24f, 0.08f, 5.5f};
    static constexpr Stage second{5.0f, 300000.0f, 1.08f, 0.03f, 1.5310875177383423f}; // +3.7 dB
};

// The trims around the unit, and the heat the tube display shows.
struct LevelFit
{
    static constexpr float inputPadDb = 10.0f, outputLiftDb = 1.05f;
    static constexpr float heatFromShelf = 0.34f, heatFromOutput = 0.1f, heatPerDriveDb = 0.008f;
    static constexpr float heatKeep = 0.92f, heatTake = 0.08f;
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

HighNetworkShape highNetworkShape(const ChannelSettings& s) noexcept
{
    HighNetworkShape shape;
    shape.broad = std::clamp(s.bandwidth / 10.0f, 0.0f, 1.0f);
    const float q = std::clamp(s.highQ, 0.55f, 1.85f);
    shape.qScale = q <= 1.0f ? 1.85f - (q - 0.55f) * (1.85f - 1.0f) / (1.0f - 0.55f)
                             : 1.0f - (q - 1.0f) * (1.0f - 0.55f) / (1.85f - 1.0f);
    shape.qLow = lerp(HighNetworkFit::qLowNarrow, HighNetworkFit::qLowBroad, (shape.qScale - 0.55f) / 1.3f);
    shape.qHigh =
        lerp(HighNetworkFit::qHighNarrow, HighNetworkFit::qHighBroad, (shape.qScale - 0.55f) / 1.3f);
    shape.cutAmount = std::clamp(s.highAtten / 14.0f, 0.0f, 1.0f);
    shape.stageCount = std::clamp(s.highAttenSlope, 0, 3) + 1;
    return shape;
}

std::array<BiquadCoefficients, networkBiquadCount> designNetwork(const ChannelSettings& s, double fs)
{
    std::array<BiquadCoefficients, networkBiquadCount> d;

    const float lowHz = lookUp(lowFrequencies, s.lowFreqIndex);
    const float boostAmount = std::clamp(s.lowBoost / 14.0f, 0.0f, 1.0f);
    const float attenAmount = std::clamp(s.lowAtten / 14.0f, 0.0f, 1.0f);
    const float interaction = std::clamp(2.0f * std::min(boostAmount, attenAmount), 0.0f, 1.0f);
    const float lowFreqWeight = std::clamp((lowHz - 20.0f) / 80.0f, 0.0f, 1.0f);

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

BiquadCoefficients designFixedShelf(double sampleRate)
{
    return designHighShelf(sampleRate, std::min(TubeFit::shelfHz, designLimitHz(sampleRate)),
                           TubeFit::shelfDb, TubeFit::shelfQ);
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

template <typename Lanes> void BasicChannelModel<Lanes>::prepare(double sampleRate)
{
    fs = sampleRate;
    inputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, TransformerFit::highPassHz));
    inputTransformer.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, TransformerFit::lowPassHz));
    couplingHighPass.setCoefficient(onePoleHighPassCoefficient(fs, CouplingFit::highPassHz));
    couplingLowPass.setCoefficient(onePoleLowPassCoefficient(fs, CouplingFit::lowPassHz));
    fixedShelf.setCoefficients(designFixedShelf(fs));
    outputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, TransformerFit::highPassHz));
    outputTransformer.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, TransformerFit::lowPassHz));

    const float slewLimit = tubeSlewLimit(fs);
    for (auto [stage, fit] : {std::pair{&tube1, TubeFit::first}, std::pair{&tube2, TubeFit::second}})
    {
        stage->highPass.setCoefficient(onePoleHighPassCoefficient(fs, fit.highPassHz));
        stage->lowPass.setCoefficient(onePoleLowPassCoefficient(fs, fit.lowPassHz));
        stage->slewLimit = F(slewLimit);
        stage->bias = F(fit.bias);
        stage->gain = F(fit.gain);
    }
    glideLength = std::max(1, (int) std::lround(trimGlideSeconds * fs));
    applySettings(settings);
    reset();
}

template <typename Lanes>
template <typename Visit>
void BasicChannelModel<Lanes>::visitState(Visit&& visit) noexcept
{
    for (auto* t : {&inputTransformer, &outputTransformer})
    {
        t->highPass.visitState(visit);
        t->lowPass.visitState(visit);
        visit(t->envelope);
    }
    couplingHighPass.visitState(visit);
    couplingLowPass.visitState(visit);
    for (auto& b : network)
        b.visitState(visit);
    for (auto& stage : highCut)
        stage.visitState(visit);
    fixedShelf.visitState(visit);
    for (auto* t : {&tube1, &tube2})
    {
        t->highPass.visitState(visit);
        t->lowPass.visitState(visit);
        visit(t->slewState);
        visit(t->envelope);
    }
    visit(heat);
}

template <typename Lanes> void BasicChannelModel<Lanes>::reset() noexcept
{
    glideSamplesLeft = 0;
    applyTrims(settings.inputDb, settings.outputDb);
    playedSinceReset = false;
    visitState([](auto& state) { state = {}; });
    settleToSilence();
}

// The biased tube stages rest at a small constant output under silence, which the next stage's
// high-pass blocks. Starting them from zero would play that offset's settling as a thump of a
// quarter second, so they start where silence leaves them. Everything before the first tube turns
// silence into exact zeros; each tube then sees a constant input, which its high-pass, already
// settled on it, turns into zero, so only its output low-pass has to settle.
template <typename Lanes> void BasicChannelModel<Lanes>::settleToSilence() noexcept
{
    // Enough for the output low-pass to settle even at the highest model rates.
    constexpr int settlingSteps = 64;
    F restingInput{};
    for (auto* stage : {&tube1, &tube2})
    {
        stage->highPass.xPrev = restingInput;
        F restingOutput{};
        for (int i = 0; i < settlingSteps; ++i)
            restingOutput = processTube(*stage, restingInput);
        restingInput = restingOutput;
    }
    outputTransformer.highPass.xPrev = restingInput;
}

template <typename Lanes> bool BasicChannelModel<Lanes>::hasNonFiniteState(int lane) noexcept
{
    bool finite = true;
    visitState([&](auto& state) { finite = finite && laneIsFinite(state, lane); });
    return !finite;
}

template <typename Lanes> void BasicChannelModel<Lanes>::resetLane(int lane) noexcept
{
    // Both lanes share settings and coefficients, so a settled copy holds that lane's resting state.
    auto settled = *this;
    settled.reset();
    constexpr size_t maxStates = 128;
    std::array<F, maxStates> floats{};
    std::array<D, maxStates> doubles{};
    size_t floatCount = 0, doubleCount = 0;
    settled.visitState(
        [&](auto& state)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, F>)
                floats[floatCount++] = state;
            else
                doubles[doubleCount++] = state;
        });
    floatCount = doubleCount = 0;
    visitState(
        [&](auto& state)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, F>)
                replaceLane(state, floats[floatCount++], lane);
            else
                replaceLane(state, doubles[doubleCount++], lane);
        });
}

template <typename Lanes>
void BasicChannelModel<Lanes>::applySettings(const ChannelSettings& newSettings) noexcept
{
    applyShape(newSettings);
    glideSamplesLeft = 0;
    applyTrims(settings.inputDb, settings.outputDb);
}

template <typename Lanes>
void BasicChannelModel<Lanes>::glideToSettings(const ChannelSettings& newSettings) noexcept
{
    const auto fromInputDb = glidingDb(glideFromInputDb, settings.inputDb);
    const auto fromOutputDb = glidingDb(glideFromOutputDb, settings.outputDb);
    const auto trimsMoved =
        newSettings.inputDb != settings.inputDb || newSettings.outputDb != settings.outputDb;
    applyShape(newSettings);
    if (!playedSinceReset)
        glideSamplesLeft = 0;
    else if (trimsMoved)
    {
        glideFromInputDb = fromInputDb;
        glideFromOutputDb = fromOutputDb;
        glideSamplesLeft = glideLength;
    }
    applyTrims(glidingDb(glideFromInputDb, settings.inputDb),
               glidingDb(glideFromOutputDb, settings.outputDb));
}

// Where a running glide has got to; exactly the target once it has ended.
template <typename Lanes> float BasicChannelModel<Lanes>::glidingDb(float fromDb, float toDb) const noexcept
{
    if (glideSamplesLeft <= 0)
        return toDb;
    return lerp(fromDb, toDb, 1.0f - (float) glideSamplesLeft / (float) glideLength);
}

template <typename Lanes> int BasicChannelModel<Lanes>::advanceGlide(int maxSamples) noexcept
{
    const auto step = std::min({maxSamples, trimGlideStep, glideSamplesLeft});
    glideSamplesLeft -= step;
    applyTrims(glidingDb(glideFromInputDb, settings.inputDb),
               glidingDb(glideFromOutputDb, settings.outputDb));
    return step;
}

template <typename Lanes>
void BasicChannelModel<Lanes>::applyShape(const ChannelSettings& newSettings) noexcept
{
    settings = newSettings;

    const float transformerHz =
        settings.lfExtension ? TransformerFit::highPassHz : TransformerFit::highPassHzWithoutExtension;
    const float couplingHz =
        settings.lfExtension ? CouplingFit::highPassHz : CouplingFit::highPassHzWithoutExtension;
    inputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    outputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    couplingHighPass.setCoefficient(onePoleHighPassCoefficient(fs, couplingHz));

    const auto designs = designNetwork(settings, fs);
    for (size_t i = 0; i < network.size(); ++i)
        network[i].setCoefficients(designs[i]);

    const auto shape = highNetworkShape(settings);
    const float cutHz = lookUp(highAttenFrequencies, settings.highAttenFreqIndex);
    const float cutCornerHz = std::min(
        lerp(1.0f, HighNetworkFit::cascadeCornerAtFullCut, shape.cutAmount) * cutHz, designLimitHz(fs));
    for (auto& stage : highCut)
        stage.setCoefficient(onePoleLowPassCoefficient(fs, static_cast<double>(cutCornerHz)));
    highCutStages = shape.stageCount;
    highCutBlend = shape.cutAmount;
}

template <typename Lanes> void BasicChannelModel<Lanes>::applyTrims(float inputDb, float outputDb) noexcept
{
    const float driveDb = std::max(inputDb, 0.0f);
    drive = F(driveDb);
    inputGain = F(trimGain(inputDb - LevelFit::inputPadDb));
    outputGain = F(trimGain(outputDb + LevelFit::outputLiftDb));
    using T = TransformerFit;
    inputTransformer.k = F(1.0f + T::driveDepth * (T::inputDriveBase + T::inputDrivePerDb * driveDb));
    outputTransformer.k = F(1.0f + T::driveDepth * (T::outputDriveBase + T::outputDrivePerDb * driveDb));
    const float k1 = TubeFit::first.kAtNoDrive + TubeFit::kPerDriveDb * driveDb;
    const float k2 = TubeFit::second.kAtNoDrive + TubeFit::kPerDriveDb * driveDb;
    tube1.k = F(k1);
    tube1.mix = F(tubeMix(k1));
    tube2.k = F(k2);
    tube2.mix = F(tubeMix(k2));
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::transformerDrive(Transformer& t, F x) noexcept
{
    const auto h = t.highPass.process(x);
    t.envelope = F(TransformerFit::envelopeKeep) * t.envelope + F(TransformerFit::envelopeTake) * h;
    return (h + F(TransformerFit::envelopeShare) * t.envelope) * t.k;
}

template <typename Lanes>
template <typename Input, typename Output>
void BasicChannelModel<Lanes>::runTransformer(Transformer& t, F* s, int n, Input&& input,
                                              Output&& output) noexcept
{
    for (int i = 0; i < n; ++i)
        s[i] = transformerDrive(t, input(i));
    // Four tanh at once keep the divider and multipliers busy without running out of registers.
    constexpr int lockstep = 4;
    int i = 0;
    for (; i + lockstep <= n; i += lockstep)
    {
        F shaped[lockstep];
        std::copy(s + i, s + i + lockstep, shaped);
        fastTanhInPlace<(size_t) lockstep>(shaped);
        TUBEEQ_UNROLL
        for (int j = 0; j < lockstep; ++j)
            output(i + j, t.lowPass.process(shaped[j]));
    }
    for (; i < n; ++i)
        output(i, t.lowPass.process(fastTanh(s[i])));
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::tubeSlew(TubeStage& t, F x) noexcept
{
    const auto h = t.highPass.process(x);
    t.envelope = F(TubeFit::envelopeKeep) * t.envelope + F(TubeFit::envelopeTake) * h;
    const auto target = (h - F(TubeFit::envelopeShare) * t.envelope) * t.k;
    const auto v = t.slewState + clampTo(target - t.slewState, -t.slewLimit, t.slewLimit);
    t.slewState = v;
    return v;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::tubeShape(const TubeStage& t, F v, F softTanh,
                                                                         F hardTanh) noexcept
{
    const auto shaped = softTanh - F(TubeFit::hardShare) * hardTanh;
    const auto o = v + t.mix * (shaped - v);
    return t.gain * o;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::tubeOutput(TubeStage& t, F v) noexcept
{
    const auto soft = fastTanh(F(TubeFit::softDrive) * v + t.bias);
    const auto hard = fastTanh(F(TubeFit::hardDrive) * v - F(TubeFit::hardOffset));
    return t.lowPass.process(tubeShape(t, v, soft, hard));
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::processTube(TubeStage& t, F x) noexcept
{
    return tubeOutput(t, tubeSlew(t, x));
}

// The chain runs stage by stage over a short chunk: each loop then carries only its own stage's
// recursion, so the processor overlaps samples instead of waiting on the whole chain per sample.
// Stages are copied to locals so their state stays in registers. The arithmetic per sample is
// exactly that of one pass through the chain.
template <typename Lanes> TUBEEQ_STAGE void BasicChannelModel<Lanes>::runInputStages(F* s, int n) noexcept
{
    auto transformer = inputTransformer;
    auto highPass = couplingHighPass;
    auto lowPass = couplingLowPass;
    const auto gain = inputGain;
    runTransformer(
        transformer, s, n, [&](int i) { return s[i] * gain; },
        [&](int i, F y) { s[i] = lowPass.process(highPass.process(y * F(networkPad))); });
    inputTransformer = transformer;
    couplingHighPass = highPass;
    couplingLowPass = lowPass;
}

// The biquads run skewed: at step t biquad k takes sample t − k, which biquad k − 1 finished at step
// t − 1. A biquad's own recursion is long and its arithmetic short, so run one after the other each
// would mostly wait; the ones of one step are independent and overlap. They run in small groups, one
// group over the whole chunk after the other, so that a group's states stay in registers instead of
// going through memory at every sample. Every biquad still sees its samples in order, so the
// arithmetic is exactly that of the plain chain.
template <typename B, typename F, size_t... K>
TUBEEQ_INLINE void skewedStep(std::array<B, sizeof...(K)>& group, F* s, int t,
                              std::index_sequence<K...>) noexcept
{
    ((s[t - (int) K] = group[K].process(s[t - (int) K])), ...);
}

// A step at the start or end of the chunk, where some of the group have no sample.
template <typename B, typename F, size_t... K>
TUBEEQ_INLINE void skewedEdgeStep(std::array<B, sizeof...(K)>& group, F* s, int t, int n,
                                  std::index_sequence<K...>) noexcept
{
    ((t - (int) K >= 0 && t - (int) K < n ? (void) (s[t - (int) K] = group[K].process(s[t - (int) K]))
                                          : (void) 0),
     ...);
}

template <size_t G, typename B, typename F> TUBEEQ_INLINE void runSkewed(B* biquads, F* s, int n) noexcept
{
    std::array<B, G> group;
    std::copy(biquads, biquads + G, group.begin());
    constexpr auto ks = std::make_index_sequence<G>();
    int t = 0;
    for (; t < std::min(n, (int) G - 1); ++t)
        skewedEdgeStep(group, s, t, n, ks);
    for (; t < n; ++t)
        skewedStep(group, s, t, ks);
    for (; t < n + (int) G - 1; ++t)
        skewedEdgeStep(group, s, t, n, ks);
    std::copy(group.begin(), group.end(), biquads);
}

template <typename Lanes> TUBEEQ_STAGE void BasicChannelModel<Lanes>::runNetwork(F* s, int n) noexcept
{
    // A group's states (four registers a biquad) and its working values share sixteen registers;
    // groups of four, three and three measured fastest on this machine class.
    static_assert(networkBiquadCount == 10);
    runSkewed<4>(network.data(), s, n);
    runSkewed<3>(network.data() + 4, s, n);
    runSkewed<3>(network.data() + 7, s, n);
}

template <typename Lanes> TUBEEQ_STAGE void BasicChannelModel<Lanes>::runHighCut(F* s, int n) noexcept
{
    // With no cut the cascade is bypassed and its states are left alone.
    if (highCutBlend <= 0.0f)
        return;
    auto cascade = highCut;
    const auto blend = F(highCutBlend);
    for (int i = 0; i < n; ++i)
    {
        const auto x = s[i];
        auto y = x;
        for (int stage = 0; stage < highCutStages; ++stage)
            y = cascade[(size_t) stage].process(y);
        s[i] = x + blend * (y - x);
    }
    highCut = cascade;
}

template <typename Lanes>
TUBEEQ_STAGE void BasicChannelModel<Lanes>::runShelf(F* s, F* shelfOutput, int n) noexcept
{
    auto shelf = fixedShelf;
    for (int i = 0; i < n; ++i)
        s[i] = shelfOutput[i] = shelf.process(s[i]);
    fixedShelf = shelf;
}

template <typename Lanes>
TUBEEQ_STAGE void BasicChannelModel<Lanes>::runTube(TubeStage& stage, F* s, int n) noexcept
{
    auto tube = stage;
    for (int i = 0; i < n; ++i)
        s[i] = tubeSlew(tube, s[i]);
    // Three samples, six tanh: the fastest count measured for the two tanh of a tube.
    constexpr int lockstep = 3;
    int i = 0;
    for (; i + lockstep <= n; i += lockstep)
    {
        F tanhs[2 * lockstep];
        TUBEEQ_UNROLL
        for (int j = 0; j < lockstep; ++j)
        {
            tanhs[2 * j] = F(TubeFit::softDrive) * s[i + j] + tube.bias;
            tanhs[2 * j + 1] = F(TubeFit::hardDrive) * s[i + j] - F(TubeFit::hardOffset);
        }
        fastTanhInPlace<(size_t) (2 * lockstep)>(tanhs);
        TUBEEQ_UNROLL
        for (int j = 0; j < lockstep; ++j)
            s[i + j] = tube.lowPass.process(tubeShape(tube, s[i + j], tanhs[2 * j], tanhs[2 * j + 1]));
    }
    for (; i < n; ++i)
        s[i] = tubeOutput(tube, s[i]);
    stage = tube;
}

template <typename Lanes>
TUBEEQ_STAGE typename BasicChannelModel<Lanes>::F
BasicChannelModel<Lanes>::runOutputStages(F* s, const F* shelfOutput, int n) noexcept
{
    F heatMax{};
    auto transformer = outputTransformer;
    auto h = heat;
    const auto gain = outputGain;
    const auto driveTerm = F(LevelFit::heatPerDriveDb) * drive;
    runTransformer(
        transformer, s, n, [&](int i) { return s[i]; },
        [&](int i, F y)
        {
            const auto v = finiteOrZero(y);
            const auto heatInput = clampTo(F(LevelFit::heatFromShelf) * absolute(shelfOutput[i]) +
                                               F(LevelFit::heatFromOutput) * absolute(v) + driveTerm,
                                           F(0.0f), F(1.0f));
            h = F(LevelFit::heatKeep) * h + F(LevelFit::heatTake) * heatInput;
            heatMax = largerLanes(heatMax, h);
            s[i] = v * gain;
        });
    outputTransformer = transformer;
    heat = h;
    return heatMax;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::processChunk(F* s, int n) noexcept
{
    F shelfOutput[chunkSize];
    runInputStages(s, n);
    runNetwork(s, n);
    runHighCut(s, n);
    runShelf(s, shelfOutput, n);
    runTube(tube1, s, n);
    runTube(tube2, s, n);
    return runOutputStages(s, shelfOutput, n);
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::processSample(F x) noexcept
{
    processChunk(&x, 1);
    return x;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F
BasicChannelModel<Lanes>::processBlock(float* const* channels, int numChannels, int numSamples) noexcept
{
    playedSinceReset = true;
    F heatMax{};
    F chunk[chunkSize];
    for (int start = 0; start < numSamples;)
    {
        auto n = std::min(chunkSize, numSamples - start);
        if (glideSamplesLeft > 0)
            n = advanceGlide(n);
        loadChunk(chunk, channels, numChannels, start, n);
        heatMax = largerLanes(heatMax, processChunk(chunk, n));
        storeChunk(chunk, channels, numChannels, start, n);
        start += n;
    }
    return heatMax;
}

template class BasicChannelModel<ScalarLanes>;
template class BasicChannelModel<StereoLanes>;
} // namespace TUBEEQ_LANES_NAMESPACE
} // namespace tubeeq
