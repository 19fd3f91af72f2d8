#pragma once

#include "dsp/ChannelLoops.h"
#include "dsp/ChannelSettings.h"
#include "dsp/Filters.h"
#include "dsp/GlideClock.h"
#include "dsp/ModelDesign.h"
#include "dsp/Tables.h"

#include <array>

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// One channel of the equaliser, run at the oversampled rate: a stereo pair in SIMD lanes
// (StereoLanes), or one channel (ScalarLanes) in the first lane of the same, through the loops of
// ChannelLoops.h.
template <typename Lanes> class BasicChannelModel
{
public:
    // The state of every stage holds a pair; Sample is what processSample takes.
    using F = FloatPair;
    using D = DoublePair;
    using Sample = typename Lanes::Float;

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
    Sample processSample(Sample x) noexcept;
    // Same as processSample over a block in place (one channel pointer per lane in use; a pair model
    // given one channel runs lane 1 on silence); returns each lane's largest heat in the block.
    F processBlock(float* const* channels, int numChannels, int numSamples) noexcept;

    // The build of the loops to run (portableChannelLoops unless told otherwise).
    void useLoops(const loops::ChannelLoops& newLoops) noexcept { chainLoops = &newLoops; }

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

    // Long enough that the network's skewed first and last steps, and copying each stage's state in
    // and out, are a small share of a chunk; short enough to stay in the first-level cache.
    static constexpr int chunkSize = loops::chunkSize;
    F processChunk(F* samples, int numSamples) noexcept;
    // The stages as the loops see them.
    loops::Channel chain() noexcept;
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
    const loops::ChannelLoops* chainLoops = &loops::portableChannelLoops;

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
