/*
 * Turns settings into the coefficients and gains of a stereo chain of transformers, filters and
 * tube stages, and runs audio through it in place. The model holds the filter states, and for each
 * chunk hands the sample loops a fresh set of pointers to them. prepare() comes before playing,
 * since the designs depend on its sample rate. New settings either jump or glide; during a glide
 * processBlock shortens its chunks, so coefficients change between chunks and never inside one.
 * The engine class at the end wraps the stereo model and chooses which build of the loops it runs.
 */
#include "dsp/ChannelModel.h"

#include "dsp/ModelFit.h"
#include "dsp/StereoModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

// The AVX2 and AVX-512 builds of the loops: what StereoModel calls the AVX2 kind.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VORN_FORCE_PORTABLE_LANES)
#define VORN_HAVE_AVX2_LOOPS 1
#else
// With 0, loopsFor() can return nothing but the portable loops, and avx2::makeStereoEngine() is
// not defined.
#define VORN_HAVE_AVX2_LOOPS 0
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// The order matters: fs feeds each design, applySettings() then sets the filters and trims, and
// reset() comes last because it settles the tubes with the coefficients in force.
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
    // At least one sample, even where the product rounds to 0.
    trimGlideSamples = std::max(1, (int) std::lround(trimGlideSeconds * fs));
    applySettings(settings);
    reset();
}

// Calls visit once per state, passing that same state from each model given: one argument for one
// model, two for a pair. A new stage's state must be added here, or reset(), hasNonFiniteState()
// and resetLane() would all pass over it. Values derived from settings, such as k, mix and bias,
// are left out, so clearing the states does not wipe them.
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
    // A trim glide that is cut off here lands on its target, so the trims are applied again from
    // the settings.
    trimGlide.stop();
    applyTrims(settings.inputDb, settings.outputDb);
    // In the middle of a glide the filters hold a blend, so the target has to be designed.
    // Otherwise they already match the settings and the cost is spared.
    if (shapeGlide.isRunning())
    {
        shapeGlide.stop();
        segmentEndLeft = -1;
        setFilters(designFilters(settings, fs));
    }
    playedSinceReset = false;
    // Zeroing comes first, because settling then replaces the zeros with the resting values; the
    // other way round would wipe them.
    visitStates([](auto& state) { state = {}; }, *this);
    settleToSilence();
}

// The biased tube stages rest at a small constant output under silence, which the next stage's
// high-pass blocks. Starting them from zero would play that offset's settling as a thump of a
// quarter second, so they start where silence leaves them (ChannelLoops.cpp).
template <typename Lanes> void BasicChannelModel<Lanes>::settleToSilence() noexcept
{
    chainLoops->settleToSilence(chain());
}

// Looks at one lane across all states. Once one value fails, finite stays false and the remaining
// states are visited without being tested.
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
    // chain() is built from the members at each call, so settling the copy writes to the copy's
    // states. Glides are ended in the copy alone; this model's own go on running.
    settled.reset();
    visitStates([lane](auto& state, const auto& resting) { replaceLane(state, resting, lane); }, *this,
                settled);
}

// Jumps to the new settings without a glide and leaves the filter states as they are. The glides
// stop first because applyShape() designs for wherever the shape glide stands.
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
// Tells whether the shape glide has to start. The trims have a glide of their own, and lfExtension
// switches at once in applyShape(), so neither is compared here.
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
    // A negative length counts as 0. The value is read at the next processBlock(), which passes it
    // to both glides.
    leastGlideSamples = std::max(0, leastSamples);
    // Read before settings is replaced, as the old target is part of the sum. Halfway from 0 to 6
    // dB the trim stands at 3; with a new target of -3 already in place, the same call would give
    // -1.5 and the sound would jump.
    const auto fromInputDb = glidingDb(glideFromInputDb, settings.inputDb);
    const auto fromOutputDb = glidingDb(glideFromOutputDb, settings.outputDb);
    const auto fromShape = glidingShape();
    const auto trimsMoved =
        newSettings.inputDb != settings.inputDb || newSettings.outputDb != settings.outputDb;
    const auto filtersMoved = filterValuesDiffer(newSettings, settings);
    settings = newSettings;
    // Nothing has been played since the reset, so there is no sound to keep continuous and the new
    // values take hold at once.
    if (!playedSinceReset)
    {
        trimGlide.stop();
        shapeGlide.stop();
    }
    else
    {
        // Both trims share one glide, so moving either restarts both, each from its present value.
        // If neither moved, a running glide keeps its start and its progress.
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
    // Designs the filters for the glide's present point and drops the planned segment, which was
    // aimed at the old target.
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

// Unlike glidingDb(), this has no isRunning() test, so the result for a stopped glide rests on
// what progress() gives then.
template <typename Lanes> ChannelSettings BasicChannelModel<Lanes>::glidingShape() const noexcept
{
    return filtersBetween(shapeGlideFrom, settings, shapeGlide.progress());
}

// The values at the end of each step hold over the step.
template <typename Lanes> int BasicChannelModel<Lanes>::advanceGlide(int maxSamples) noexcept
{
    // Noted before advancing: a glide that ends within this step must still have its final values
    // applied below.
    const auto trims = trimGlide.isRunning(), shape = shapeGlide.isRunning();
    auto step = maxSamples;
    if (trims)
        step = std::min(step, trimGlide.nextStep(trimGlideStep));
    if (shape)
    {
        // Plans the next segment from the coefficients now in use. With 1000 samples left and a
        // span of 256, say, the segments would end at 744, 488, 232 and 0 left, the last one cut
        // short by the max.
        if (segmentEndLeft < 0)
        {
            segmentStart = filters;
            segmentStartLeft = shapeGlide.left;
            segmentEndLeft = std::max(0, shapeGlide.left - shapeDesignSpan);
            segmentEnd = designFilters(
                filtersBetween(shapeGlideFrom, settings, shapeGlide.progressAt(segmentEndLeft)), fs);
        }
        // Never steps past the end of the segment, so its end design is reached exactly. Both
        // glides advance by this one step, and the caller must play exactly the number of samples
        // returned.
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
    // Advancing first makes t below belong to the end of the step.
    shapeGlide.advance(step);
    if (shapeGlide.left <= segmentEndLeft)
    {
        setFilters(segmentEnd);
        // Makes the next advanceGlide() plan a new segment if the glide is still running.
        segmentEndLeft = -1;
        return;
    }
    // The part of the segment already covered. From 1000 left to 744 left, standing at 936 gives
    // 64 / 256 = 0.25. The return above keeps t below 1 and the divisor above 0.
    const auto t =
        (double) (segmentStartLeft - shapeGlide.left) / (double) (segmentStartLeft - segmentEndLeft);
    setFilters(blendDesigns(segmentStart, segmentEnd, t));
}

template <typename Lanes> void BasicChannelModel<Lanes>::applyShape() noexcept
{
    // The low-frequency extension moves the corners of both transformers and of the coupling
    // stage. It is taken straight from the settings, so it switches at once even while the shape
    // glides.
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
    // Kept as the starting point of the next segment's blend.
    filters = designs;
    for (size_t i = 0; i < network.size(); ++i)
        network[i].setCoefficients(designs.network[i]);
    for (auto& stage : highCut)
        stage.setCoefficient(designs.highCut.coefficient);
    // Each stage above received the coefficient, whatever the count; the count and blend reach the
    // loops through the next chain().
    highCutStages = designs.highCut.stageCount;
    highCutBlend = designs.highCut.blend;
}

// Each value goes to both lanes, and all come from one designTrims() call, so gains, drive and
// saturation always belong to the same pair of trims.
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

namespace
{
// The cast checks nothing itself; it relies on the layout assertions in chain().
template <typename View, typename Stage> View* viewOf(Stage& stage) noexcept
{
    return reinterpret_cast<View*>(&stage);
}
} // namespace

// The pointers lead into this object, while the high-cut count and blend are copied. So the result
// must not outlive the model or be reused after setFilters(); callers build it anew for each call.
template <typename Lanes> loops::Channel BasicChannelModel<Lanes>::chain() noexcept
{
    // The loops see each stage through a plain struct of the same layout.
    using L = loops::Floats;
    static_assert(sizeof(F) == sizeof(L) && alignof(F) == alignof(L) && sizeof(D) == sizeof(loops::Doubles));
    // The high-pass and low-pass take three vectors each and the envelope one, so k sits at 7. The
    // checks cover the total size and the last field, so the order of the fields before it has to
    // be matched by hand.
    static_assert(sizeof(Transformer) == sizeof(loops::Transformer) &&
                  offsetof(Transformer, k) == 7 * sizeof(L));
    // Two filters of three vectors, then slewState, envelope, k, mix, bias and gain, put slewLimit
    // at 12.
    static_assert(sizeof(TubeStage) == sizeof(loops::Tube) &&
                  offsetof(TubeStage, slewLimit) == 12 * sizeof(L));
    static_assert(sizeof(OnePoleHighPass<F>) == sizeof(loops::HighPass) &&
                  sizeof(OnePoleLowPass<F>) == sizeof(loops::LowPass));
    using StereoBiquad = Biquad<F, D>;
    static_assert(sizeof(StereoBiquad) == sizeof(loops::Biquad) &&
                  offsetof(StereoBiquad, y2) == 8 * sizeof(D));
    static_assert(networkBiquadCount == loops::networkBiquads);
    // Filled by position, in the field order of loops::Channel. Swapping two entries of one type,
    // such as the tubes, would still compile. A blend of 0 or less gives 0 stages, which bypasses
    // the high cut.
    return {viewOf<loops::Transformer>(inputTransformer),
            viewOf<loops::HighPass>(couplingHighPass),
            viewOf<loops::LowPass>(couplingLowPass),
            viewOf<loops::Biquad>(network[0]),
            viewOf<loops::LowPass>(highCut[0]),
            highCutBlend <= 0.0f ? 0 : highCutStages,
            highCutBlend,
            viewOf<loops::Biquad>(fixedShelf),
            viewOf<loops::Tube>(tube1),
            viewOf<loops::Tube>(tube2),
            viewOf<loops::Transformer>(outputTransformer),
            viewOf<loops::Floats>(heat),
            viewOf<loops::Floats>(inputGain),
            viewOf<loops::Floats>(outputGain),
            viewOf<loops::Floats>(drive)};
}

// Works in place on at most loops::chunkSize vectors, and takes the first two of the four lanes as
// the heat.
template <typename Lanes>
typename BasicChannelModel<Lanes>::F BasicChannelModel<Lanes>::processChunk(F* s, int n) noexcept
{
    const auto heatMax = chainLoops->processChunk(chain(), reinterpret_cast<loops::Floats*>(s), n);
    return F::fromLanes(heatMax.lane[0], heatMax.lane[1]);
}

// Runs a chunk of one sample. It neither advances a glide nor marks the model as played.
template <typename Lanes>
typename BasicChannelModel<Lanes>::Sample BasicChannelModel<Lanes>::processSample(Sample x) noexcept
{
    F pair(x);
    processChunk(&pair, 1);
    if constexpr (Lanes::count == 1)
        return pair.lane(0);
    else
        return pair;
}

template <typename Lanes>
typename BasicChannelModel<Lanes>::F
BasicChannelModel<Lanes>::processBlock(float* const* channels, int numChannels, int numSamples) noexcept
{
    playedSinceReset = true;
    // Trims glide for at least trimGlideSamples, which spares them steps even when the caller asks
    // for 0; the shape gets the caller's minimum alone.
    trimGlide.beginBlock(numSamples, std::max(trimGlideSamples, leastGlideSamples));
    shapeGlide.beginBlock(numSamples, leastGlideSamples);
    F heatMax{};
    F chunk[chunkSize];
    for (int start = 0; start < numSamples;)
    {
        // Without a glide, 600 samples in chunks of 256 run as 256, 256 and 88.
        auto n = std::min(chunkSize, numSamples - start);
        // Must come before the chunk is processed, as it sets the coefficients the chunk runs with
        // and may shorten n.
        if (isGliding())
            n = advanceGlide(n);
        loadChunk(chunk, channels, numChannels, start, n);
        heatMax = largerLanes(heatMax, processChunk(chunk, n));
        storeChunk(chunk, channels, numChannels, start, n);
        start += n;
    }
    return heatMax;
}

// The member templates are defined in this source file, so a further lane type needs its own line
// here to link elsewhere.
template class BasicChannelModel<ScalarLanes>;
template class BasicChannelModel<StereoLanes>;

namespace
{
// The portable loops, or the AVX2 ones with their AVX-512 build where the processor has it.
class StereoEngineOfThisBuild final : public StereoEngine
{
public:
    explicit StereoEngineOfThisBuild(bool fastLoops) : fast(fastLoops) {}

    void prepare(double sampleRate, bool wide) override
    {
        // The loops are chosen first, because prepare() ends in a reset that already runs them to
        // settle the tubes.
        model.useLoops(loopsFor(wide));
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
    // wide counts only for a fast engine. Nothing here asks the processor what it supports, so the
    // caller must pass true only where AVX-512 can run.
    const loops::ChannelLoops& loopsFor([[maybe_unused]] bool wide) const noexcept
    {
#if VORN_HAVE_AVX2_LOOPS
        if (fast)
            return wide ? loops::avx512ChannelLoops : loops::avx2ChannelLoops;
#endif
        return loops::portableChannelLoops;
    }

    bool fast;
    StereoChannelModel model;
};
} // namespace

std::unique_ptr<StereoEngine> makeStereoEngine()
{
    return std::make_unique<StereoEngineOfThisBuild>(false);
}
} // namespace VORN_LANES_NAMESPACE

#if VORN_HAVE_AVX2_LOOPS
namespace avx2
{
// Call this only on a processor with AVX2, as the engine does not test for it. The class is found
// through the enclosing inline namespace.
std::unique_ptr<StereoEngine> makeStereoEngine()
{
    return std::make_unique<StereoEngineOfThisBuild>(true);
}
} // namespace avx2
#endif
} // namespace tubeeq
