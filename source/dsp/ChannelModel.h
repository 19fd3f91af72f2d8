#pragma once

#include "dsp/ChannelSettings.h"
#include "dsp/FastTanh.h"
#include "dsp/Filters.h"
#include "dsp/GlideClock.h"
#include "dsp/ModelDesign.h"
#include "dsp/Tables.h"

#include <array>

// Built with VORN_PROFILE_STAGES, each stage loop stays a function of its own, so a profiler can
// tell the stages apart.
#if defined(VORN_PROFILE_STAGES) && defined(__GNUC__)
#define VORN_STAGE __attribute__((noinline))
#else
#define VORN_STAGE VORN_INLINE
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// One channel of the equaliser, run at the oversampled rate. Lanes picks one channel
// (ScalarLanes) or a stereo pair in SIMD lanes (StereoLanes) with the same arithmetic.
template <typename Lanes> class BasicChannelModel
{
public:
    using F = typename Lanes::Float;
    using D = typename Lanes::Double;

    BasicChannelModel() noexcept { applySettings(settings); }

    // A jump of either trim moves the gain at least this long, the same at every rate; a longer
    // block moves it across the whole block.
    static constexpr double trimGlideSeconds = 0.02;
    // A glide moves the trims a step per this many samples: short enough to sound smooth, long
    // enough that the chain's per-chunk overhead stays small while it runs.
    static constexpr int trimGlideStep = 8;
    // While only the filters' settings glide, their coefficients move on per this many samples,
    // blended between designs at the gliding settings that far apart.
    static constexpr int shapeGlideStep = 32;
    static constexpr int shapeDesignSpan = 256;

    void prepare(double sampleRate);
    // Clears the running state and settles it where silence leaves it with the settings last
    // applied (see settleToSilence); prepare does the same at the new rate. A glide ends at once.
    void reset() noexcept;
    // Everything at once, the trims included.
    void applySettings(const ChannelSettings& newSettings) noexcept;
    // The same, except that the continuous settings glide from where they are to the new values
    // across the next processBlock (the trims over trimGlideSeconds at least), so that no block
    // size makes a step; the selectors and switches change at once. Before the first block since
    // the last reset there is nothing to click against, and everything changes at once.
    // leastSamples: the shortest a glide that starts in the next block runs, where the host's blocks
    // vary in length while each value comes a block late (see the processor's LV2 case).
    void glideToSettings(const ChannelSettings& newSettings, int leastSamples = 0) noexcept;
    bool isGliding() const noexcept { return trimGlide.isRunning() || shapeGlide.isRunning(); }
    F processSample(F x) noexcept;
    // Same as processSample over a block in place (one channel pointer per lane in use; a pair model
    // given one channel runs lane 1 on silence); returns each lane's largest heat in the block.
    F processBlock(float* const* channels, int numChannels, int numSamples) noexcept;

    // In the AVX2 build, whether the loops that have an AVX-512 form run it; ignored elsewhere.
    void useWideLoops(bool wide) noexcept { wideLoops = wide; }

    const ChannelSettings& getSettings() const noexcept { return settings; }
    F getHeat() const noexcept { return heat; }
    double getSampleRate() const noexcept { return fs; }

    // True when some running state holds an infinity or NaN (per lane for a pair).
    bool hasNonFiniteState(int lane) noexcept;
    // Resets the running state of one lane only; the other channel plays on undisturbed.
    void resetLane(int lane) noexcept;

private:
    struct Transformer
    {
        OnePoleHighPass<F> highPass;
        OnePoleLowPass<F> lowPass;
        F envelope{};
        F k{1.0f};
    };

    struct TubeStage
    {
        OnePoleHighPass<F> highPass;
        OnePoleLowPass<F> lowPass;
        F slewState{}, envelope{};
        F k{1.0f}, mix{0.06f}, bias{0.0f}, gain{1.0f}, slewLimit{0.0f};
    };

    // Each nonlinear stage in three parts: its recursion up to the tanh, the tanh and what follows
    // it (no recursion passes through them), and its output low-pass.
    static VORN_INLINE F transformerDrive(Transformer& t, F x) noexcept;
    static VORN_INLINE F tubeSlew(TubeStage& t, F x) noexcept;
    static VORN_INLINE F tubeShape(const TubeStage& t, F v, F softTanh, F hardTanh) noexcept;
    // The tanh pair, shape and output low-pass of one sample the slew limiter produced.
    static VORN_INLINE F tubeOutput(TubeStage& t, F v) noexcept;
    static VORN_INLINE F processTube(TubeStage& t, F x) noexcept;
    // A transformer over n samples in place: input(i) gives sample i, output(i, y) takes its result.
    template <typename Input, typename Output>
    VORN_INLINE void runTransformer(Transformer& t, F* s, int n, Input&& input, Output&& output) noexcept;
    // Its second half: the tanh and output low-pass of samples its drive made.
    template <typename Output>
    VORN_INLINE void runTransformerShape(Transformer& t, F* s, int n, Output&& output) noexcept;
    // Long enough that the network's skewed first and last steps, and copying each stage's state in
    // and out, are a small share of a chunk; short enough to stay in the first-level cache.
    static constexpr int chunkSize = 256;
    F processChunk(F* samples, int numSamples) noexcept;
    // One loop per stage over a chunk, in chain order; the shelf's loop runs the high cut and the
    // first tube's slew limiter too, each tube's the next stage's recursion.
    void runInputStages(F* samples, int numSamples) noexcept;
    void runNetwork(F* samples, int numSamples) noexcept;
    void runCutAndShelf(F* samples, F* shelfOutput, int numSamples) noexcept;
    template <int CutStages> void runCutAndShelf(F* samples, F* shelfOutput, int numSamples) noexcept;
    struct SlewInto;
    struct DriveInto;
    void shapeTube(const TubeStage& stage, F* samples, int numSamples) noexcept;
    template <typename Next> Next runTube(TubeStage& stage, F* samples, int numSamples, Next next) noexcept;
    void runTubes(F* samples, int numSamples) noexcept;
    F runOutputStages(F* samples, const F* shelfOutput, int numSamples) noexcept;
    // Visits every running state variable of one or more models, the same variable of each at once.
    template <typename Visit, typename... Same>
    static void visitStates(Visit&& visit, Same&... models) noexcept;
    void settleToSilence() noexcept;
    // Everything the settings set except what the trims drive: the switched parts as the settings
    // say, the network and the high cut where a running glide has got to.
    void applyShape() noexcept;
    // The network's and the high cut's coefficients.
    void setFilters(const FilterDesigns& designs) noexcept;
    void blendFilters(int step) noexcept;
    // The settings with the filters' continuous values where a running glide has got to.
    ChannelSettings glidingShape() const noexcept;
    // The gains and drives of the two trims.
    void applyTrims(float inputDb, float outputDb) noexcept;
    // Moves the running glides on by up to maxSamples and returns how many samples the new values hold.
    int advanceGlide(int maxSamples) noexcept;
    float glidingDb(float fromDb, float toDb) const noexcept;

    ChannelSettings settings;
    double fs = 44100.0;
    int trimGlideSamples = 1, leastGlideSamples = 0;
    GlideClock trimGlide, shapeGlide;
    float glideFromInputDb = 0.0f, glideFromOutputDb = 0.0f;
    ChannelSettings shapeGlideFrom;
    // What the filters run, and the designs a glide blends between, from the filters as they were when
    // the glide had segmentStartLeft samples left to segmentEnd at segmentEndLeft (-1: none yet).
    FilterDesigns filters, segmentStart, segmentEnd;
    int segmentStartLeft = 0, segmentEndLeft = -1;
    bool playedSinceReset = false;
    bool wideLoops = false;

    F inputGain{0.0f}, outputGain{1.0f}, drive{0.0f};
    Transformer inputTransformer;
    OnePoleHighPass<F> couplingHighPass;
    OnePoleLowPass<F> couplingLowPass;
    std::array<Biquad<F, D>, networkBiquadCount> network;
    std::array<OnePoleLowPass<F>, highCutMostStages> highCut;
    int highCutStages = 1;
    float highCutBlend = 0.0f;
    Biquad<F, D> fixedShelf;
    TubeStage tube1, tube2;
    Transformer outputTransformer;
    F heat{};
};

using ChannelModel = BasicChannelModel<ScalarLanes>;
using StereoChannelModel = BasicChannelModel<StereoLanes>;

extern template class BasicChannelModel<ScalarLanes>;
extern template class BasicChannelModel<StereoLanes>;
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
