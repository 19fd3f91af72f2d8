#pragma once

#include "dsp/Lanes.h"
#include "dsp/StereoModel.h"
#include "dsp/oversampling/HalfBandKernels.h"

#include <cassert>
#include <vector>

namespace tubeeq
{
// A half-band equiripple low-pass (designed elsewhere: the plug-in asks JUCE's filter design for it).
// Its odd taps are zero but for the centre (1/2), so only the even taps are kept, each folded with
// its mirror image.
struct HalfBandTaps
{
    std::vector<float> pairs; // h[0], h[2], …, h[span - 1]: the taps of the even phase
    float centre = 0.5f;      // h[span]
    int order = 0;            // filter length − 1; a multiple of 4 plus 2

    // From the whole filter, h[0 … length − 1]; length is a multiple of 4 plus 3.
    static HalfBandTaps fromFilter(const float* h, int length)
    {
        assert(length % 4 == 3);
        HalfBandTaps taps;
        taps.order = length - 1;
        for (int k = 0; k < length / 2; k += 2)
            taps.pairs.push_back(h[k]);
        taps.centre = h[length / 2];
        return taps;
    }
    // Distance in samples of one phase between the newest and the oldest input of a folded pair.
    int span() const noexcept { return order / 2; }
    int count() const noexcept { return (int) pairs.size(); }
    HalfBandFilter filter() const noexcept { return {pairs.data(), count(), span(), centre}; }
};

// The upsampling and the downsampling filter of one 2x stage.
struct HalfBandStageTaps
{
    HalfBandTaps up, down;
};

inline namespace VORN_LANES_NAMESPACE
{
// Oversampling by a power of two with a cascade of 2x half-band FIR stages: given JUCE's filters, the
// same sums, latency and integer-latency compensation as juce::dsp::Oversampling<float> with
// filterHalfBandFIREquiripple stages, computed polyphase (the zero taps skipped, the even phase
// folded), a vector of outputs at a time and from contiguous histories. Each channel has its own state,
// so one channel can start over while the others play on.
class HalfBandOversampler
{
public:
    // Takes the filters and sizes every buffer; not for the audio thread.
    void prepare(const std::vector<HalfBandStageTaps>& stages, int numChannels, int maxBlockSize);
    void prepare(const std::vector<HalfBandStageTaps>& stages, int numChannels, int maxBlockSize,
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

    // Oversampled channels, each numSamples long.
    struct Block
    {
        float* const* channels = nullptr;
        int numChannels = 0, numSamples = 0;
    };

    // Upsamples up to maxBlockSize samples of the channels; the result stays valid until the next
    // call and is where processSamplesDown reads from. Empty before prepare.
    Block processSamplesUp(const float* const* input, int numChannels, int numSamples) noexcept;
    // Downsamples what the last processSamplesUp returned (after the model ran on it) into output.
    void processSamplesDown(float* const* output, int numChannels, int numSamples) noexcept;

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
