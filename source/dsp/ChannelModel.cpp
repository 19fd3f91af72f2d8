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
constexpr double twoPi = 6.283185307179586476925286766559;

template <size_t N> float lookUp(const std::array<float, N>& table, int index) noexcept
{
    return table[(size_t) std::clamp(index, 0, (int) N - 1)];
}

// A gain of 0 dB (or below -100 dB) in the trims' sense.
float trimGain(float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

struct CookbookTerms
{
    double cosW0, alpha;
    float a, sqrtA;
};

CookbookTerms cookbookTerms(double sampleRate, float frequencyHz, float gainDb, double q)
{
    const double w0 = twoPi * static_cast<double>(frequencyHz) / sampleRate;
    const float a = std::pow(10.0f, gainDb / 40.0f);
    return {std::cos(w0), std::sin(w0) / (2.0 * q), a, std::sqrt(a)};
}

BiquadCoefficients normalise(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

constexpr float inputTransformerLowPassHz = 360000.0f;
constexpr float couplingLowPassHz = 520000.0f;
constexpr float outputTransformerLowPassHz = 360000.0f;
constexpr float tube1HighPassHz = 4.0f, tube1LowPassHz = 320000.0f;
constexpr float tube2HighPassHz = 5.0f, tube2LowPassHz = 300000.0f;
constexpr float tubeSlewPerSecond = 24000.0f;
} // namespace

BiquadCoefficients designPeaking(double sampleRate, float frequencyHz, float gainDb, double q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a;
    return normalise(1.0 + t.alpha * a, -2.0 * t.cosW0, 1.0 - t.alpha * a, 1.0 + t.alpha / a, -2.0 * t.cosW0,
                     1.0 - t.alpha / a);
}

BiquadCoefficients designLowShelf(double sampleRate, float frequencyHz, float gainDb, double q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a, c = t.cosW0, s = 2.0 * static_cast<double>(t.sqrtA) * t.alpha;
    return normalise(a * ((a + 1.0) - (a - 1.0) * c + s), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                     a * ((a + 1.0) - (a - 1.0) * c - s), (a + 1.0) + (a - 1.0) * c + s,
                     -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - s);
}

BiquadCoefficients designHighShelf(double sampleRate, float frequencyHz, float gainDb, double q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a, c = t.cosW0, s = 2.0 * static_cast<double>(t.sqrtA) * t.alpha;
    return normalise(a * ((a + 1.0) + (a - 1.0) * c + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                     a * ((a + 1.0) + (a - 1.0) * c - s), (a + 1.0) - (a - 1.0) * c + s,
                     2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - s);
}

float onePoleHighPassCoefficient(double sampleRate, double cornerHz)
{
    const double rc = 1.0 / (twoPi * cornerHz);
    return static_cast<float>(rc / (rc + 1.0 / sampleRate));
}

float onePoleLowPassCoefficient(double sampleRate, double cornerHz)
{
    return static_cast<float>(std::exp(-twoPi * cornerHz / sampleRate));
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
    shape.qLow = lerp(0.86f, 1.18f, (shape.qScale - 0.55f) / 1.3f);
    shape.qHigh = lerp(0.84f, 1.12f, (shape.qScale - 0.55f) / 1.3f);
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

    d[0] = designLowShelf(fs, at(lowHz), 1.873f * s.lowBoost, 0.29);
    d[1] = designLowShelf(fs, at(0.456f * lowHz), -0.492f * s.lowBoost * lowFreqWeight, 0.77);
    d[2] = designLowShelf(fs, at(0.535f * lowHz), -2.71f * s.lowAtten, 0.106);
    d[3] = designLowShelf(fs, at(57.4f), 15.8f * interaction, 0.179);
    d[4] = designPeaking(fs, at(725.0f), -5.91f * interaction, 0.49);
    d[5] = designPeaking(fs, at(1569.0f), 3.97f * interaction, 1.32);

    const auto shape = highNetworkShape(s);
    const float boostHz = lookUp(highBoostFrequencies, s.highFreqIndex);
    const float cutHz = lookUp(highAttenFrequencies, s.highAttenFreqIndex);
    const float broad = shape.broad;
    const float topHz = std::min(0.21f * static_cast<float>(fs), lerp(1.42f, 1.30f, broad) * boostHz);

    d[6] = designPeaking(fs, at(lerp(0.8f, 0.86f, broad) * boostHz), -lerp(0.26f, 0.14f, broad) * s.highBoost,
                         lerp(0.98f, 0.56f, broad) * shape.qLow);
    d[7] = designPeaking(fs, at(boostHz), 1.2f * s.highBoost, lerp(1.95f, 0.52f, broad) * shape.qScale);
    d[8] = designPeaking(fs, topHz, lerp(0.08f, 0.04f, broad) * s.highBoost,
                         lerp(0.96f, 0.68f, broad) * shape.qHigh);
    d[9] = designHighShelf(fs, at(cutHz), -1.07f * s.highAtten, 0.4);
    return d;
}

BiquadCoefficients designFixedShelf(double sampleRate)
{
    return designHighShelf(sampleRate, std::min(11200.0f, designLimitHz(sampleRate)), 1.25f, 0.58);
}

float tubeMix(float k) noexcept
{
    return std::clamp(0.06f + 0.12f * std::max(0.0f, k - 1.1f), 0.06f, 0.32f);
}

float tubeSlewLimit(double sampleRate) noexcept
{
    return tubeSlewPerSecond / static_cast<float>(sampleRate);
}

template <typename Lanes> void BasicChannelModel<Lanes>::prepare(double sampleRate)
{
    fs = sampleRate;
    inputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, 3.0));
    inputTransformer.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, inputTransformerLowPassHz));
    couplingHighPass.setCoefficient(onePoleHighPassCoefficient(fs, 2.0));
    couplingLowPass.setCoefficient(onePoleLowPassCoefficient(fs, couplingLowPassHz));
    fixedShelf.setCoefficients(designFixedShelf(fs));
    tube1.highPass.setCoefficient(onePoleHighPassCoefficient(fs, tube1HighPassHz));
    tube1.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, tube1LowPassHz));
    tube2.highPass.setCoefficient(onePoleHighPassCoefficient(fs, tube2HighPassHz));
    tube2.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, tube2LowPassHz));
    outputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, 3.0));
    outputTransformer.lowPass.setCoefficient(onePoleLowPassCoefficient(fs, outputTransformerLowPassHz));

    const float slewLimit = tubeSlewLimit(fs);
    tube1.slewLimit = tube2.slewLimit = F(slewLimit);
    tube1.bias = F(0.08f);
    tube1.gain = F(5.5f);
    tube2.bias = F(0.03f);
    tube2.gain = F(1.5310875177383423f);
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

    const float transformerHz = settings.lfExtension ? 3.0f : 5.5f;
    const float couplingHz = settings.lfExtension ? 2.0f : 5.0f;
    inputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    outputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    couplingHighPass.setCoefficient(onePoleHighPassCoefficient(fs, couplingHz));

    const auto designs = designNetwork(settings, fs);
    for (size_t i = 0; i < network.size(); ++i)
        network[i].setCoefficients(designs[i]);

    const auto shape = highNetworkShape(settings);
    const float cutHz = lookUp(highAttenFrequencies, settings.highAttenFreqIndex);
    const float cutCornerHz = std::min(lerp(1.0f, 0.9f, shape.cutAmount) * cutHz, designLimitHz(fs));
    for (auto& stage : highCut)
        stage.setCoefficient(onePoleLowPassCoefficient(fs, static_cast<double>(cutCornerHz)));
    highCutStages = shape.stageCount;
    highCutBlend = shape.cutAmount;
}

template <typename Lanes> void BasicChannelModel<Lanes>::applyTrims(float inputDb, float outputDb) noexcept
{
    const float driveDb = std::max(inputDb, 0.0f);
    drive = F(driveDb);
    inputGain = F(trimGain(inputDb - 10.0f));
    outputGain = F(trimGain(outputDb + 1.05f));
    inputTransformer.k = F(1.0f + 0.18f * (0.08f + 0.025f * driveDb));
    outputTransformer.k = F(1.0f + 0.18f * (0.1f + 0.018f * driveDb));
    const float k1 = 1.24f + 0.045f * driveDb;
    const float k2 = 1.08f + 0.045f * driveDb;
    tube1.k = F(k1);
    tube1.mix = F(tubeMix(k1));
    tube2.k = F(k2);
    tube2.mix = F(tubeMix(k2));
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::transformerDrive(Transformer& t, F x) noexcept
{
    const auto h = t.highPass.process(x);
    t.envelope = F(0.992f) * t.envelope + F(0.0035f) * h;
    return (h + F(0.0055f) * t.envelope) * t.k;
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
    t.envelope = F(0.9982f) * t.envelope + F(0.00018f) * h;
    const auto target = (h - F(0.035f) * t.envelope) * t.k;
    const auto v = t.slewState + clampTo(target - t.slewState, -t.slewLimit, t.slewLimit);
    t.slewState = v;
    return v;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::tubeShape(const TubeStage& t, F v, F softTanh,
                                                                         F hardTanh) noexcept
{
    const auto shaped = softTanh - F(0.08f) * hardTanh;
    const auto o = v + t.mix * (shaped - v);
    return t.gain * o;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::tubeOutput(TubeStage& t, F v) noexcept
{
    const auto soft = fastTanh(F(1.45f) * v + t.bias), hard = fastTanh(F(3.9f) * v - F(0.35f));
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
            tanhs[2 * j] = F(1.45f) * s[i + j] + tube.bias;
            tanhs[2 * j + 1] = F(3.9f) * s[i + j] - F(0.35f);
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
    const auto driveTerm = F(0.008f) * drive;
    runTransformer(
        transformer, s, n, [&](int i) { return s[i]; },
        [&](int i, F y)
        {
            const auto v = finiteOrZero(y);
            const auto heatInput = clampTo(
                F(0.34f) * absolute(shelfOutput[i]) + F(0.1f) * absolute(v) + driveTerm, F(0.0f), F(1.0f));
            h = F(0.92f) * h + F(0.08f) * heatInput;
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
