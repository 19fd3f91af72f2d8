#include "dsp/ChannelModel.h"

#include "dsp/ModelFit.h"
#include "dsp/StereoModel.h"
#include "dsp/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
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
    trimGlideSamples = std::max(1, (int) std::lround(trimGlideSeconds * fs));
    applySettings(settings);
    reset();
}

template <typename Lanes>
template <typename Visit, typename... Same>
void BasicChannelModel<Lanes>::visitStates(Visit&& visit, Same&... models) noexcept
{
    using HighPass = OnePoleHighPass<F>;
    using LowPass = OnePoleLowPass<F>;
    for (auto transformer : {&BasicChannelModel::inputTransformer, &BasicChannelModel::outputTransformer})
    {
        HighPass::visitStates(visit, (models.*transformer).highPass...);
        LowPass::visitStates(visit, (models.*transformer).lowPass...);
        visit((models.*transformer).envelope...);
    }
    HighPass::visitStates(visit, models.couplingHighPass...);
    LowPass::visitStates(visit, models.couplingLowPass...);
    for (size_t i = 0; i < networkBiquadCount; ++i)
        Biquad<F, D>::visitStates(visit, models.network[i]...);
    for (size_t i = 0; i < std::tuple_size_v<decltype(highCut)>; ++i)
        LowPass::visitStates(visit, models.highCut[i]...);
    Biquad<F, D>::visitStates(visit, models.fixedShelf...);
    for (auto tube : {&BasicChannelModel::tube1, &BasicChannelModel::tube2})
    {
        HighPass::visitStates(visit, (models.*tube).highPass...);
        LowPass::visitStates(visit, (models.*tube).lowPass...);
        visit((models.*tube).slewState...);
        visit((models.*tube).envelope...);
    }
    visit(models.heat...);
}

template <typename Lanes> void BasicChannelModel<Lanes>::reset() noexcept
{
    trimGlide.stop();
    applyTrims(settings.inputDb, settings.outputDb);
    if (shapeGlide.isRunning())
    {
        shapeGlide.stop();
        segmentEndLeft = -1;
        setFilters(designFilters(settings, fs));
    }
    playedSinceReset = false;
    visitStates([](auto& state) { state = {}; }, *this);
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
    visitStates([&](auto& state) { finite = finite && laneIsFinite(state, lane); }, *this);
    return !finite;
}

template <typename Lanes> void BasicChannelModel<Lanes>::resetLane(int lane) noexcept
{
    // Both lanes share settings and coefficients, so a settled copy holds that lane's resting state.
    // The two models are walked together, so there is no list of states to size or bound.
    auto settled = *this;
    settled.reset();
    visitStates([lane](auto& state, const auto& resting) { replaceLane(state, resting, lane); }, *this,
                settled);
}

template <typename Lanes>
void BasicChannelModel<Lanes>::applySettings(const ChannelSettings& newSettings) noexcept
{
    settings = newSettings;
    trimGlide.stop();
    shapeGlide.stop();
    applyShape();
    applyTrims(settings.inputDb, settings.outputDb);
}

namespace
{
bool filterValuesDiffer(const ChannelSettings& a, const ChannelSettings& b) noexcept
{
    return a.lowBoost != b.lowBoost || a.lowAtten != b.lowAtten || a.highBoost != b.highBoost ||
           a.bandwidth != b.bandwidth || a.highQ != b.highQ || a.highAtten != b.highAtten;
}
} // namespace

// Each glide starts from where the one running has got to, so that a new value in the middle of one
// turns it without a step.
template <typename Lanes>
void BasicChannelModel<Lanes>::glideToSettings(const ChannelSettings& newSettings, int leastSamples) noexcept
{
    leastGlideSamples = std::max(0, leastSamples);
    const auto fromInputDb = glidingDb(glideFromInputDb, settings.inputDb);
    const auto fromOutputDb = glidingDb(glideFromOutputDb, settings.outputDb);
    const auto fromShape = glidingShape();
    const auto trimsMoved =
        newSettings.inputDb != settings.inputDb || newSettings.outputDb != settings.outputDb;
    const auto filtersMoved = filterValuesDiffer(newSettings, settings);
    settings = newSettings;
    if (!playedSinceReset)
    {
        trimGlide.stop();
        shapeGlide.stop();
    }
    else
    {
        if (trimsMoved)
        {
            glideFromInputDb = fromInputDb;
            glideFromOutputDb = fromOutputDb;
            trimGlide.start();
        }
        if (filtersMoved)
        {
            shapeGlideFrom = fromShape;
            shapeGlide.start();
        }
    }
    applyShape();
    applyTrims(glidingDb(glideFromInputDb, settings.inputDb),
               glidingDb(glideFromOutputDb, settings.outputDb));
}

// Where a running glide has got to; exactly the target once it has ended.
template <typename Lanes> float BasicChannelModel<Lanes>::glidingDb(float fromDb, float toDb) const noexcept
{
    if (!trimGlide.isRunning())
        return toDb;
    return lerp(fromDb, toDb, trimGlide.progress());
}

template <typename Lanes> ChannelSettings BasicChannelModel<Lanes>::glidingShape() const noexcept
{
    return filtersBetween(shapeGlideFrom, settings, shapeGlide.progress());
}

// The values at the end of each step hold over the step.
template <typename Lanes> int BasicChannelModel<Lanes>::advanceGlide(int maxSamples) noexcept
{
    const auto trims = trimGlide.isRunning(), shape = shapeGlide.isRunning();
    auto step = maxSamples;
    if (trims)
        step = std::min(step, trimGlide.nextStep(trimGlideStep));
    if (shape)
    {
        if (segmentEndLeft < 0)
        {
            segmentStart = filters;
            segmentStartLeft = shapeGlide.left;
            segmentEndLeft = std::max(0, shapeGlide.left - shapeDesignSpan);
            segmentEnd = designFilters(
                filtersBetween(shapeGlideFrom, settings, shapeGlide.progressAt(segmentEndLeft)), fs);
        }
        step = std::min({step, shapeGlideStep, shapeGlide.left - segmentEndLeft});
    }
    if (trims)
    {
        trimGlide.advance(step);
        applyTrims(glidingDb(glideFromInputDb, settings.inputDb),
                   glidingDb(glideFromOutputDb, settings.outputDb));
    }
    if (shape)
        blendFilters(step);
    return step;
}

// Designing the filters costs more than a short step runs, so they are designed a segment apart and
// blended in between; each blend is as stable as the two designs (see blendDesigns). The last step of
// a segment runs its end design exactly, so a glide ends on the target's own coefficients.
template <typename Lanes> void BasicChannelModel<Lanes>::blendFilters(int step) noexcept
{
    shapeGlide.advance(step);
    if (shapeGlide.left <= segmentEndLeft)
    {
        setFilters(segmentEnd);
        segmentEndLeft = -1;
        return;
    }
    const auto t =
        (double) (segmentStartLeft - shapeGlide.left) / (double) (segmentStartLeft - segmentEndLeft);
    setFilters(blendDesigns(segmentStart, segmentEnd, t));
}

template <typename Lanes> void BasicChannelModel<Lanes>::applyShape() noexcept
{
    const float transformerHz =
        settings.lfExtension ? TransformerFit::highPassHz : TransformerFit::highPassHzWithoutExtension;
    const float couplingHz =
        settings.lfExtension ? CouplingFit::highPassHz : CouplingFit::highPassHzWithoutExtension;
    inputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    outputTransformer.highPass.setCoefficient(onePoleHighPassCoefficient(fs, transformerHz));
    couplingHighPass.setCoefficient(onePoleHighPassCoefficient(fs, couplingHz));
    segmentEndLeft = -1;
    setFilters(designFilters(glidingShape(), fs));
}

template <typename Lanes> void BasicChannelModel<Lanes>::setFilters(const FilterDesigns& designs) noexcept
{
    filters = designs;
    for (size_t i = 0; i < network.size(); ++i)
        network[i].setCoefficients(designs.network[i]);
    for (auto& stage : highCut)
        stage.setCoefficient(designs.highCut.coefficient);
    highCutStages = designs.highCut.stageCount;
    highCutBlend = designs.highCut.blend;
}

template <typename Lanes> void BasicChannelModel<Lanes>::applyTrims(float inputDb, float outputDb) noexcept
{
    const auto trims = designTrims(inputDb, outputDb);
    drive = F(trims.driveDb);
    inputGain = F(trims.inputGain);
    outputGain = F(trims.outputGain);
    inputTransformer.k = F(trims.inputTransformerK);
    outputTransformer.k = F(trims.outputTransformerK);
    tube1.k = F(trims.tube1K);
    tube1.mix = F(trims.tube1Mix);
    tube2.k = F(trims.tube2K);
    tube2.mix = F(trims.tube2Mix);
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
    runTransformerShape(t, s, n, output);
}

template <typename Lanes>
template <typename Output>
void BasicChannelModel<Lanes>::runTransformerShape(Transformer& t, F* s, int n, Output&& output) noexcept
{
    int i = 0;
#if VORN_AVX2_LANES
    // The AVX-512 loop takes the tanh of most of the run first; the recursions follow over those.
    if constexpr (std::is_same_v<Lanes, StereoLanes>)
        if (wideLoops)
        {
            const auto done = wide::tanhInPlace(reinterpret_cast<float*>(s), n);
            for (; i < done; ++i)
                output(i, t.lowPass.process(s[i]));
        }
#endif
    // Four tanh at once (eight with AVX2's four lanes) keep the divider and multipliers busy without
    // running out of registers.
    constexpr int lockstep = VORN_AVX2_LANES ? 8 : 4;
    for (; i + lockstep <= n; i += lockstep)
    {
        F shaped[lockstep];
        std::copy(s + i, s + i + lockstep, shaped);
        fastTanhInPlace<(size_t) lockstep>(shaped);
        VORN_UNROLL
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
template <typename Lanes> VORN_STAGE void BasicChannelModel<Lanes>::runInputStages(F* s, int n) noexcept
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
VORN_INLINE void skewedStep(std::array<B, sizeof...(K)>& group, F* s, int t,
                            std::index_sequence<K...>) noexcept
{
    ((s[t - (int) K] = group[K].process(s[t - (int) K])), ...);
}

// A step at the start or end of the chunk, where some of the group have no sample.
template <typename B, typename F, size_t... K>
VORN_INLINE void skewedEdgeStep(std::array<B, sizeof...(K)>& group, F* s, int t, int n,
                                std::index_sequence<K...>) noexcept
{
    ((t - (int) K >= 0 && t - (int) K < n ? (void) (s[t - (int) K] = group[K].process(s[t - (int) K]))
                                          : (void) 0),
     ...);
}

// Copied rather than assigned into a default-constructed array, which in the AVX2 build calls the
// lanes' constructors out of line.
template <typename B, size_t... K>
VORN_INLINE std::array<B, sizeof...(K)> copyGroup(const B* biquads, std::index_sequence<K...>) noexcept
{
    return {biquads[K]...};
}

template <size_t G, typename B, typename F> VORN_INLINE void runSkewed(B* biquads, F* s, int n) noexcept
{
    constexpr auto ks = std::make_index_sequence<G>();
    auto group = copyGroup(biquads, ks);
    int t = 0;
    for (; t < std::min(n, (int) G - 1); ++t)
        skewedEdgeStep(group, s, t, n, ks);
    for (; t < n; ++t)
        skewedStep(group, s, t, ks);
    for (; t < n + (int) G - 1; ++t)
        skewedEdgeStep(group, s, t, n, ks);
    std::copy(group.begin(), group.end(), biquads);
}

#if VORN_AVX2_LANES
// A group of 2P biquads of the chain in P vectors of four doubles: vector j holds biquad j's stereo
// pair in lanes 0-1 and biquad j + P's in lanes 2-3. Lanes 0-1 run the first half of the group skewed
// as runSkewed does; lanes 2-3 run the second half the same way, Lag samples behind, taking the first
// half's results from the chunk where they were stored. Pairing two biquads that feed each other
// within a few steps would tie each vector's step to its previous one through the float rounding;
// Lag keeps that loop long enough not to hold the steps up. Each lane goes through exactly
// Biquad::process's operations, so the result is the same to the bit at half the instructions.
struct BiquadPairLanes
{
    __m256d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

VORN_INLINE __m256d joinHalves(__m128d low, __m128d high) noexcept
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

VORN_INLINE void splitHalves(__m256d lanes, DoublePair& low, DoublePair& high) noexcept
{
    low.v = _mm256_castpd256_pd128(lanes);
    high.v = _mm256_extractf128_pd(lanes, 1);
}

VORN_INLINE bool inChunk(int i, int n) noexcept
{
    return i >= 0 && i < n;
}

template <size_t P, int Lag> struct SkewedPairs
{
    static_assert(Lag >= (int) P, "the second half reads results the first half has stored");
    using Stereo = Biquad<FloatPair, DoublePair>;
    BiquadPairLanes pairs[P];
    // Each vector's last outputs as the next biquad takes them: rounded to float, or 0 when not finite.
    __m256d out[P];

    explicit SkewedPairs(const Stereo* biquads) noexcept
    {
        for (size_t j = 0; j < P; ++j)
        {
            const auto& e = biquads[j];
            const auto& o = biquads[j + P];
            pairs[j] = {joinHalves(e.b0.v, o.b0.v), joinHalves(e.b1.v, o.b1.v), joinHalves(e.b2.v, o.b2.v),
                        joinHalves(e.a1.v, o.a1.v), joinHalves(e.a2.v, o.a2.v), joinHalves(e.x1.v, o.x1.v),
                        joinHalves(e.x2.v, o.x2.v), joinHalves(e.y1.v, o.y1.v), joinHalves(e.y2.v, o.y2.v)};
            out[j] = _mm256_setzero_pd();
        }
    }

    void storeTo(Stereo* biquads) const noexcept
    {
        for (size_t j = 0; j < P; ++j)
        {
            auto& e = biquads[j];
            auto& o = biquads[j + P];
            splitHalves(pairs[j].x1, e.x1, o.x1);
            splitHalves(pairs[j].x2, e.x2, o.x2);
            splitHalves(pairs[j].y1, e.y1, o.y1);
            splitHalves(pairs[j].y2, e.y2, o.y2);
        }
    }

    // Step t: biquad j takes sample t − j, biquad j + P sample t − j − Lag. At the ends of the chunk
    // only the biquads that have a sample move.
    template <bool Edge> VORN_INLINE void step(FloatPair* s, int t, int n) noexcept
    {
        constexpr int last = (int) P - 1;
        const auto zero4 = _mm_setzero_ps();
        const auto fresh = !Edge || inChunk(t, n) ? s[t].v : zero4;
        const auto handedOn = !Edge || inChunk(t - Lag, n) ? s[t - Lag].v : zero4;
        const auto firstInput = _mm256_cvtps_pd(_mm_movelh_ps(fresh, handedOn));
        // Downwards, so that each vector takes its predecessor's outputs of the step before.
        VORN_UNROLL
        for (int j = last; j >= 0; --j)
        {
            auto& p = pairs[j];
            const auto x = j == 0 ? firstInput : out[j - 1];
            const auto y = _mm256_sub_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(p.b1, p.x1),
                                                                                   _mm256_mul_pd(p.b2, p.x2)),
                                                                     _mm256_mul_pd(p.a2, p.y2)),
                                                       _mm256_mul_pd(p.b0, x)),
                                         _mm256_mul_pd(p.a1, p.y1));
            const auto lowMoves = !Edge || inChunk(t - j, n), highMoves = !Edge || inChunk(t - j - Lag, n);
            if constexpr (Edge)
            {
                const long long l = lowMoves ? -1 : 0, h = highMoves ? -1 : 0;
                const auto moves = _mm256_castsi256_pd(_mm256_setr_epi64x(l, l, h, h));
                p.x2 = _mm256_blendv_pd(p.x2, p.x1, moves);
                p.x1 = _mm256_blendv_pd(p.x1, x, moves);
                p.y2 = _mm256_blendv_pd(p.y2, p.y1, moves);
                p.y1 = _mm256_blendv_pd(p.y1, y, moves);
            }
            else
            {
                p.x2 = p.x1;
                p.x1 = x;
                p.y2 = p.y1;
                p.y1 = y;
            }
            const auto finite = _mm256_cmp_pd(_mm256_sub_pd(y, y), _mm256_setzero_pd(), _CMP_EQ_OQ);
            const auto rounded = _mm256_cvtpd_ps(_mm256_and_pd(finite, y));
            out[j] = _mm256_cvtps_pd(rounded);
            if (j == last)
            {
                if (lowMoves)
                    s[t - last] = FloatPair(_mm_movelh_ps(rounded, zero4));
                if (highMoves)
                    s[t - last - Lag] = FloatPair(_mm_movehl_ps(zero4, rounded));
            }
        }
    }
};

template <size_t P, int Lag = 8>
VORN_INLINE void runSkewedPairs(Biquad<FloatPair, DoublePair>* biquads, FloatPair* s, int n) noexcept
{
    constexpr int filling = Lag + (int) P - 1;
    SkewedPairs<P, Lag> group(biquads);
    int t = 0;
    for (; t < std::min(n, filling); ++t)
        group.template step<true>(s, t, n);
    for (; t < n; ++t)
        group.template step<false>(s, t, n);
    for (; t < n + filling; ++t)
        group.template step<true>(s, t, n);
    group.storeTo(biquads);
}
#endif

template <typename Lanes> VORN_STAGE void BasicChannelModel<Lanes>::runNetwork(F* s, int n) noexcept
{
#if VORN_AVX2_LANES
    if constexpr (std::is_same_v<Lanes, StereoLanes>)
    {
        if (wideLoops)
        {
            using StereoBiquad = Biquad<FloatPair, DoublePair>;
            static_assert(sizeof(StereoBiquad) == wide::biquadDoubles * sizeof(double) &&
                              offsetof(StereoBiquad, y2) == 8 * sizeof(DoublePair),
                          "the wide loop takes each biquad as nine pairs of doubles");
            wide::runEightBiquads(reinterpret_cast<double*>(network.data()), reinterpret_cast<float*>(s), n);
            runSkewedPairs<1>(network.data() + 8, s, n);
            return;
        }
        runSkewedPairs<2>(network.data(), s, n);
        runSkewedPairs<2>(network.data() + 4, s, n);
        runSkewedPairs<1>(network.data() + 8, s, n);
        return;
    }
#endif
    // A group's states (four registers a biquad) and its working values share sixteen registers;
    // groups of four, three and three measured fastest on this machine class.
    static_assert(networkBiquadCount == 10);
    runSkewed<4>(network.data(), s, n);
    runSkewed<3>(network.data() + 4, s, n);
    runSkewed<3>(network.data() + 7, s, n);
}

// From here on each loop also runs the next stage's recursion on the sample it has just made: the
// recursions are independent, so the processor overlaps them instead of waiting on each in turn. The
// high cut's loop is the shelf's, which runs the first tube's slew limiter too; its stage count is a
// constant there, so that each stage's state stays in a register.
template <typename Lanes>
template <int CutStages>
VORN_INLINE void BasicChannelModel<Lanes>::runCutAndShelf(F* s, F* shelfOutput, int n) noexcept
{
    auto cascade = highCut;
    const auto blend = F(highCutBlend);
    auto shelf = fixedShelf;
    auto next = tube1;
    for (int i = 0; i < n; ++i)
    {
        auto x = s[i];
        if constexpr (CutStages > 0)
        {
            auto y = x;
            VORN_UNROLL
            for (int stage = 0; stage < CutStages; ++stage)
                y = cascade[(size_t) stage].process(y);
            x = x + blend * (y - x);
        }
        const auto y = shelfOutput[i] = shelf.process(x);
        s[i] = tubeSlew(next, y);
    }
    if constexpr (CutStages > 0)
        highCut = cascade;
    fixedShelf = shelf;
    tube1 = next;
}

template <typename Lanes>
VORN_STAGE void BasicChannelModel<Lanes>::runCutAndShelf(F* s, F* shelfOutput, int n) noexcept
{
    // With no cut the cascade is bypassed and its states are left alone.
    switch (highCutBlend <= 0.0f ? 0 : highCutStages)
    {
    case 0:
        return runCutAndShelf<0>(s, shelfOutput, n);
    case 1:
        return runCutAndShelf<1>(s, shelfOutput, n);
    case 2:
        return runCutAndShelf<2>(s, shelfOutput, n);
    case 3:
        return runCutAndShelf<3>(s, shelfOutput, n);
    default:
        return runCutAndShelf<4>(s, shelfOutput, n);
    }
}

#if VORN_AVX2_LANES
static_assert(sizeof(FloatPair) == 4 * sizeof(float), "the wide loops take FloatPairs as four floats each");

// Two samples of a stereo pair in one vector of four floats, lanes 0-1 the first; each lane goes
// through exactly the operations a FloatPair's would.
VORN_INLINE __m128 twoPairs(FloatPair first, FloatPair second) noexcept
{
    return _mm_movelh_ps(first.v, second.v);
}

VORN_INLINE void splitPairs(__m128 x, FloatPair& first, FloatPair& second) noexcept
{
    const auto zero = _mm_setzero_ps();
    first = FloatPair(_mm_movelh_ps(x, zero));
    second = FloatPair(_mm_movehl_ps(zero, x));
}

// fastTanh of four floats at a time, in double as fastTanh(FloatPair) evaluates it.
template <std::size_t... I> VORN_INLINE void fastTanhFours(__m128* values, std::index_sequence<I...>) noexcept
{
    const auto limit = _mm_set1_ps(static_cast<float>(TanhRational::clampLimit));
    const auto negativeLimit = _mm_set1_ps(-static_cast<float>(TanhRational::clampLimit));
    const auto clamped = [&](__m128 x)
    { return _mm256_cvtps_pd(_mm_max_ps(negativeLimit, _mm_min_ps(limit, x))); };
    const auto result =
        TanhRational::evaluate(Lockstep<DoubleQuad, sizeof...(I)>({DoubleQuad(clamped(values[I]))...}));
    ((values[I] = _mm256_cvtpd_ps(result.v[I].v)), ...);
}
#endif

// The tube's tanh pair and shape over samples its slew limiter made. Nothing here waits on the sample
// before, so it runs apart from the recursions, which then keep their states in registers.
template <typename Lanes>
VORN_STAGE void BasicChannelModel<Lanes>::shapeTube(const TubeStage& tube, F* s, int n) noexcept
{
    constexpr int lockstep = 4;
    int i = 0;
#if VORN_AVX2_LANES
    if constexpr (std::is_same_v<Lanes, StereoLanes>)
    {
        if (wideLoops)
        {
            const wide::TubeShape shape{TubeFit::softDrive,
                                        TubeFit::hardDrive,
                                        TubeFit::hardOffset,
                                        TubeFit::hardShare,
                                        {tube.bias.lane(0), tube.bias.lane(1)},
                                        {tube.mix.lane(0), tube.mix.lane(1)},
                                        {tube.gain.lane(0), tube.gain.lane(1)}};
            i = wide::shapeTube(reinterpret_cast<float*>(s), n, shape);
        }
        // Two samples to a vector: the same operations on each lane at half the instructions.
        const auto four = [](float x) { return _mm_set1_ps(x); };
        const auto both = [](FloatPair x) { return _mm_movelh_ps(x.v, x.v); };
        const auto bias = both(tube.bias), mix = both(tube.mix), gain = both(tube.gain);
        for (; i + lockstep <= n; i += lockstep)
        {
            const __m128 v[2] = {twoPairs(s[i], s[i + 1]), twoPairs(s[i + 2], s[i + 3])};
            __m128 tanhs[4];
            VORN_UNROLL
            for (int j = 0; j < 2; ++j)
            {
                tanhs[2 * j] = _mm_add_ps(_mm_mul_ps(four(TubeFit::softDrive), v[j]), bias);
                tanhs[2 * j + 1] =
                    _mm_sub_ps(_mm_mul_ps(four(TubeFit::hardDrive), v[j]), four(TubeFit::hardOffset));
            }
            fastTanhFours(tanhs, std::make_index_sequence<4>());
            VORN_UNROLL
            for (int j = 0; j < 2; ++j)
            {
                const auto shaped =
                    _mm_sub_ps(tanhs[2 * j], _mm_mul_ps(four(TubeFit::hardShare), tanhs[2 * j + 1]));
                const auto o = _mm_add_ps(v[j], _mm_mul_ps(mix, _mm_sub_ps(shaped, v[j])));
                splitPairs(_mm_mul_ps(gain, o), s[i + 2 * j], s[i + 2 * j + 1]);
            }
        }
    }
#endif
    for (; i + lockstep <= n; i += lockstep)
    {
        F tanhs[2 * lockstep];
        VORN_UNROLL
        for (int j = 0; j < lockstep; ++j)
        {
            tanhs[2 * j] = F(TubeFit::softDrive) * s[i + j] + tube.bias;
            tanhs[2 * j + 1] = F(TubeFit::hardDrive) * s[i + j] - F(TubeFit::hardOffset);
        }
        fastTanhInPlace<(size_t) (2 * lockstep)>(tanhs);
        VORN_UNROLL
        for (int j = 0; j < lockstep; ++j)
            s[i + j] = tubeShape(tube, s[i + j], tanhs[2 * j], tanhs[2 * j + 1]);
    }
    for (; i < n; ++i)
    {
        const auto soft = fastTanh(F(TubeFit::softDrive) * s[i] + tube.bias);
        const auto hard = fastTanh(F(TubeFit::hardDrive) * s[i] - F(TubeFit::hardOffset));
        s[i] = tubeShape(tube, s[i], soft, hard);
    }
}

// The tube's shape, then its output low-pass, each result handed to next.
template <typename Lanes>
template <typename Next>
VORN_STAGE Next BasicChannelModel<Lanes>::runTube(TubeStage& stage, F* s, int n, Next next) noexcept
{
    shapeTube(stage, s, n);
    auto lowPass = stage.lowPass;
    for (int i = 0; i < n; ++i)
        s[i] = next(lowPass.process(s[i]));
    stage.lowPass = lowPass;
    return next;
}

// The next stages' states go by value, so that nothing the loop stores can alias them and they stay
// in registers.
template <typename Lanes> struct BasicChannelModel<Lanes>::SlewInto
{
    TubeStage stage;
    VORN_INLINE F operator()(F y) noexcept { return tubeSlew(stage, y); }
};

template <typename Lanes> struct BasicChannelModel<Lanes>::DriveInto
{
    Transformer transformer;
    VORN_INLINE F operator()(F y) noexcept { return transformerDrive(transformer, y); }
};

template <typename Lanes> VORN_STAGE void BasicChannelModel<Lanes>::runTubes(F* s, int n) noexcept
{
    tube2 = runTube(tube1, s, n, SlewInto{tube2}).stage;
    outputTransformer = runTube(tube2, s, n, DriveInto{outputTransformer}).transformer;
}

template <typename Lanes>
VORN_STAGE typename BasicChannelModel<Lanes>::F
BasicChannelModel<Lanes>::runOutputStages(F* s, const F* shelfOutput, int n) noexcept
{
    F heatMax{};
    auto transformer = outputTransformer;
    auto h = heat;
    const auto gain = outputGain;
    const auto driveTerm = F(LevelFit::heatPerDriveDb) * drive;
    runTransformerShape(transformer, s, n,
                        [&](int i, F y)
                        {
                            const auto v = finiteOrZero(y);
                            const auto heatInput =
                                clampTo(F(LevelFit::heatFromShelf) * absolute(shelfOutput[i]) +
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
    runCutAndShelf(s, shelfOutput, n);
    runTubes(s, n);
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
    trimGlide.beginBlock(numSamples, std::max(trimGlideSamples, leastGlideSamples));
    shapeGlide.beginBlock(numSamples, leastGlideSamples);
    F heatMax{};
    F chunk[chunkSize];
    for (int start = 0; start < numSamples;)
    {
        auto n = std::min(chunkSize, numSamples - start);
        if (isGliding())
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

namespace
{
class StereoEngineOfThisBuild final : public StereoEngine
{
public:
    void prepare(double sampleRate, bool wide) override
    {
        model.useWideLoops(wide);
        model.prepare(sampleRate);
    }
    void reset() noexcept override { model.reset(); }
    void applySettings(const ChannelSettings& settings) noexcept override { model.applySettings(settings); }
    void glideToSettings(const ChannelSettings& settings, int leastSamples) noexcept override
    {
        model.glideToSettings(settings, leastSamples);
    }
    const ChannelSettings& getSettings() const noexcept override { return model.getSettings(); }
    bool isGliding() const noexcept override { return model.isGliding(); }
    std::array<float, 2> processBlock(float* const* channels, int numChannels,
                                      int numSamples) noexcept override
    {
        return lanesOf(model.processBlock(channels, numChannels, numSamples));
    }
    std::array<float, 2> getHeat() const noexcept override { return lanesOf(model.getHeat()); }
    double getSampleRate() const noexcept override { return model.getSampleRate(); }
    bool hasNonFiniteState(int lane) noexcept override { return model.hasNonFiniteState(lane); }
    void resetLane(int lane) noexcept override { model.resetLane(lane); }

private:
    static std::array<float, 2> lanesOf(FloatPair x) noexcept { return {x.lane(0), x.lane(1)}; }
    StereoChannelModel model;
};
} // namespace

std::unique_ptr<StereoEngine> makeStereoEngine()
{
    return std::make_unique<StereoEngineOfThisBuild>();
}
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
