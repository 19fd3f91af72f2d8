#pragma once

#include "dsp/Lanes.h"
#include "dsp/StereoModel.h"

#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// The design of one 2x stage: normalised transition widths and stopband levels (dB) of the
// upsampling and the downsampling filter.
struct HalfBandStageSpec
{
    float transitionWidthUp, stopbandDbUp, transitionWidthDown, stopbandDbDown;
};

// A half-band equiripple low-pass as JUCE designs it. Its odd taps are zero but for the centre (1/2),
// so only the even taps are kept, each folded with its mirror image.
struct HalfBandTaps
{
    std::vector<float> pairs;     // h[0], h[2], …, h[span - 1]: the taps of the even phase
    std::vector<float> broadcast; // each of pairs four times, for Float4 loads
    float centre = 0.5f;          // h[span]
    int order = 0;                // filter length − 1; a multiple of 4 plus 2

    static HalfBandTaps design(float normalisedTransitionWidth, float stopbandDb);
    // Distance in samples of one phase between the newest and the oldest input of a folded pair.
    int span() const noexcept { return order / 2; }
    int count() const noexcept { return (int) pairs.size(); }
};

// The filters' inner loops, built for every x86-64 (SSE2, or the portable lanes elsewhere) and again
// for AVX2 and for AVX-512, without FMA: all sum every output in the same order, so they agree to
// the bit.
struct HalfBandKernels
{
    // output[2i] = the folded sum at x + i, output[2i + 1] = x[i − span / 2] · centre.
    void (*upsample)(const float* x, int numSamples, const HalfBandTaps& taps, float* output) noexcept;
    // output[n] = the folded sum at even + n, plus centreInput[n] · centre.
    void (*downsample)(const float* even, const float* centreInput, int numSamples, const HalfBandTaps& taps,
                       float* output) noexcept;
};

// Oversampling by a power of two with a cascade of 2x half-band FIR stages: the same filters, sums,
// latency and integer-latency compensation as juce::dsp::Oversampling<float> with
// filterHalfBandFIREquiripple stages, computed polyphase (the zero taps skipped, the even phase
// folded), four outputs per vector and from contiguous histories. Each channel has its own state,
// so one channel can start over while the others play on.
class HalfBandOversampler
{
public:
    // Designs the filters and sizes every buffer; not for the audio thread.
    void prepare(const std::vector<HalfBandStageSpec>& stages, int numChannels, int maxBlockSize);
    void prepare(const std::vector<HalfBandStageSpec>& stages, int numChannels, int maxBlockSize,
                 InstructionSet wanted);
    void reset() noexcept;
    void resetChannel(int channel) noexcept;

    bool isPrepared() const noexcept { return !stages.empty(); }
    int getOversamplingFactor() const noexcept { return 1 << (int) stages.size(); }
    int getNumChannels() const noexcept { return numChannels; }
    // Whole host samples: the stages' group delay plus the fractional delay that rounds it up.
    float getLatencyInSamples() const noexcept { return latency; }
    // The build of the inner loops that prepare chose.
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    // Upsamples up to maxBlockSize samples of the block's channels; the result stays valid until the
    // next call and is where processSamplesDown reads from. Empty before prepare.
    juce::dsp::AudioBlock<float> processSamplesUp(const juce::dsp::AudioBlock<const float>& input) noexcept;
    void processSamplesDown(juce::dsp::AudioBlock<float>& output) noexcept;

private:
    struct ChannelHistory
    {
        std::vector<float> up, downEven, downOdd;
    };

    struct Stage
    {
        HalfBandTaps up, down;
        std::vector<ChannelHistory> channels;
        void upsample(const HalfBandKernels& kernels, int channel, const float* input, int numSamples,
                      float* output) noexcept;
        void downsample(const HalfBandKernels& kernels, int channel, const float* input, int numSamples,
                        float* output) noexcept;
        void clear(int channel) noexcept;
    };

    // Integer-latency compensation: a first-order allpass (Thiran) fractional delay per channel.
    struct FractionalDelay
    {
        float alpha = 0.0f;
        bool active = false;
        std::vector<float> previousInput, previousOutput;
        void process(int channel, float* samples, int numSamples) noexcept;
    };

    float* levelPointer(int level, int channel) noexcept;

    std::vector<Stage> stages;
    const HalfBandKernels* kernels = nullptr;
    InstructionSet instructionSet = InstructionSet::portable;
    FractionalDelay fractionalDelay;
    // Oversampled audio per level (1 … stage count) and channel.
    std::vector<float> levels;
    std::vector<size_t> levelOffsets;
    std::vector<float*> topChannels;
    int numChannels = 0;
    int maxBlockSize = 0;
    float latency = 0.0f;
};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
