/*
 * Runs audio up through a chain of 2x filter stages and back down, with the arithmetic left to a
 * kernel table picked at run time. The prepare call sizes all buffers, so the processing calls
 * only index into them. Going up, each stage writes its output into a per-level buffer that the
 * next stage reads; going down, the stages run in reverse from the top level, so a caller edits
 * the upsampled block in place between the two calls. Each filter keeps its past input per channel
 * in front of the new samples, which lets the kernels read backwards without wrapping.
 */
#include "dsp/oversampling/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VORN_FORCE_PORTABLE_LANES)
#define VORN_HAVE_AVX2_HALF_BAND 1
#else
#define VORN_HAVE_AVX2_HALF_BAND 0
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
namespace
{
// Keeps the newest `length` samples at the front for the next block.
void keepHistory(std::vector<float>& buffer, int length, int numNewSamples) noexcept
{
    // The two ranges overlap when the block is shorter than the history, hence memmove: with
    // length 5 and 2 new samples, elements 2 to 6 move to 0 to 4.
    std::memmove(buffer.data(), buffer.data() + numNewSamples, sizeof(float) * (size_t) length);
}
} // namespace

// The input is stored doubled, as JUCE's stage does, so that the sums round the same way.
void HalfBandOversampler::Stage::upsample(const HalfBandKernels& kernels, int channel, const float* input,
                                          int numSamples, float* output) noexcept
{
    auto& history = channels[(size_t) channel].up;
    const auto span = up.span();
    // The kernel reads back as far as x[-span], so the new block starts after span kept samples.
    auto* x = history.data() + span;
    for (int i = 0; i < numSamples; ++i)
        x[i] = 2.0f * input[i];
    kernels.upsample(x, numSamples, up.filter(), output);
    keepHistory(history, span, numSamples);
}

void HalfBandOversampler::Stage::downsample(const HalfBandKernels& kernels, int channel, const float* input,
                                            int numSamples, float* output) noexcept
{
    auto& state = channels[(size_t) channel];
    const auto span = down.span();
    // The centre tap is an odd number of full-rate samples back, so it falls in the odd phase.
    // With order 10, span is 5 and output n needs input 2n − 5 = 2(n − 3) + 1, which is odd[n −
    // 3]; 5 / 2 + 1 gives that 3.
    const auto oddSpan = span / 2 + 1;
    auto* even = state.downEven.data() + span;
    auto* odd = state.downOdd.data() + oddSpan;
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Float4 e, o;
        loadDeinterleaved(input + 2 * i, e, o);
        e.store(even + i);
        o.store(odd + i);
    }
    for (; i < numSamples; ++i)
    {
        even[i] = input[2 * i];
        odd[i] = input[2 * i + 1];
    }

    // Both phases must be split out completely first, since the kernel reads each as a contiguous
    // run. The shifted odd pointer makes centreInput[n] the centre sample for output n.
    kernels.downsample(even, odd - oddSpan, numSamples, down.filter(), output);
    keepHistory(state.downEven, span, numSamples);
    keepHistory(state.downOdd, oddSpan, numSamples);
}

void HalfBandOversampler::Stage::clear(int channel) noexcept
{
    auto& state = channels[(size_t) channel];
    for (auto* buffer : {&state.up, &state.downEven, &state.downOdd})
        std::fill(buffer->begin(), buffer->end(), 0.0f);
}

void HalfBandOversampler::FractionalDelay::process(int channel, float* samples, int numSamples) noexcept
{
    if (!active)
        return;
    auto x1 = previousInput[(size_t) channel];
    auto y1 = previousOutput[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        // First-order allpass: the new output needs the previous input and the previous output, so
        // y1 must be updated before x1 is overwritten.
        y1 = x1 + alpha * (x - y1);
        x1 = x;
        samples[i] = y1;
    }
    previousInput[(size_t) channel] = x1;
    previousOutput[(size_t) channel] = y1;
}

void HalfBandOversampler::prepare(const std::vector<HalfBandStageTaps>& filters, int channelCount,
                                  int maxSamples)
{
    prepare(filters, channelCount, maxSamples, preferredInstructionSet());
}

void HalfBandOversampler::prepare(const std::vector<HalfBandStageTaps>& filters, int channelCount,
                                  int maxSamples, InstructionSet wanted)
{
    // The portable table is the fallback for each case below. A request for AVX-512 drops to AVX2
    // where only that is available, while a request for AVX2 is never raised.
    kernels = &portableHalfBandKernels;
    instructionSet = InstructionSet::portable;
#if VORN_HAVE_AVX2_HALF_BAND
    if (wanted == InstructionSet::avx512 && avx512Available())
    {
        kernels = &avx512HalfBandKernels;
        instructionSet = InstructionSet::avx512;
    }
    else if (wanted != InstructionSet::portable && avx2Available())
    {
        kernels = &avx2HalfBandKernels;
        instructionSet = InstructionSet::avx2;
    }
#else
    (void) wanted;
#endif
    numChannels = std::max(1, channelCount);
    maxBlockSize = std::max(1, maxSamples);
    stages.clear();

    // The group delays in host samples, summed in float in JUCE's order.
    float uncompensated = 0.0f;
    int factor = 1;
    for (const auto& filter : filters)
    {
        Stage stage;
        stage.up = filter.up;
        stage.down = filter.down;
        const auto samplesIn = maxBlockSize * factor;
        stage.channels.resize((size_t) numChannels);
        for (auto& channel : stage.channels)
        {
            channel.up.assign((size_t) (stage.up.span() + samplesIn), 0.0f);
            channel.downEven.assign((size_t) (stage.down.span() + samplesIn), 0.0f);
            channel.downOdd.assign((size_t) (stage.down.span() / 2 + 1 + samplesIn), 0.0f);
        }
        // Doubled before the division because both filters of a stage run at its higher rate.
        // Orders of 10 up and 10 down in the first stage give 20 · 0.5 / 2 = 5 host samples.
        factor *= 2;
        uncompensated += static_cast<float>(stage.up.order + stage.down.order) * 0.5f / (float) factor;
        stages.push_back(std::move(stage));
    }

    // JUCE's integer-latency delay: 0.618 … 1.618 samples of Thiran allpass, or none.
    auto delay = 1.0f - (uncompensated - std::floor(uncompensated));
    // A total of 6.5 gives 0.5, which is below 0.618 and becomes 1.5, for a latency of 8. A total
    // that is already whole gives exactly 1 and needs no delay.
    if (delay == 1.0f)
        delay = 0.0f;
    else if (delay < 0.618f)
        delay += 1.0f;
    const auto wholeSamples = (int) std::floor(delay);
    auto fraction = delay - (float) wholeSamples;
    // Puts the whole sample back into the allpass, which realises the entire delay: 1.5 splits
    // into 1 and 0.5, returns to 1.5, and alpha becomes −0.5 / 2.5 = −0.2.
    if (fraction < 0.618f && wholeSamples >= 1)
        fraction += 1.0f;
    fractionalDelay.active = delay > 0.0f;
    fractionalDelay.alpha = (1.0f - fraction) / (1.0f + fraction);
    fractionalDelay.previousInput.assign((size_t) numChannels, 0.0f);
    fractionalDelay.previousOutput.assign((size_t) numChannels, 0.0f);
    latency = uncompensated + delay;

    levelOffsets.clear();
    size_t total = 0;
    for (int level = 1; level <= (int) stages.size(); ++level)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Levels are the outer loop and channels the inner, the order levelPointer indexes by.
            // With 64 samples, two channels and two stages the offsets are 0, 128, 256 and 512,
            // and the total is 768.
            levelOffsets.push_back(total);
            total += (size_t) maxBlockSize << level;
        }
    levels.assign(total, 0.0f);
    topChannels.assign((size_t) numChannels, nullptr);
    // These pointers aim into levels, so they can be taken only after its final allocation.
    for (int ch = 0; ch < numChannels && !stages.empty(); ++ch)
        topChannels[(size_t) ch] = levelPointer((int) stages.size(), ch);
}

float* HalfBandOversampler::levelPointer(int level, int channel) noexcept
{
    // Levels count from 1, the first stage's output; the host-rate signal has no buffer here.
    return levels.data() + levelOffsets[(size_t) ((level - 1) * numChannels + channel)];
}

void HalfBandOversampler::reset() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        resetChannel(ch);
}

void HalfBandOversampler::resetChannel(int channel) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;
    // Clears filter and allpass memory for this channel alone; the level buffers can stay, as the
    // next upward pass rewrites what it uses.
    for (auto& stage : stages)
        stage.clear(channel);
    fractionalDelay.previousInput[(size_t) channel] = 0.0f;
    fractionalDelay.previousOutput[(size_t) channel] = 0.0f;
}

HalfBandOversampler::Block HalfBandOversampler::processSamplesUp(const float* const* input, int inputChannels,
                                                                 int numSamples) noexcept
{
    if (!isPrepared())
        return {};
    // Extra channels on either side are ignored, and the returned block reports the number
    // actually processed.
    const auto channels = std::min(inputChannels, numChannels);
    assert(numSamples <= maxBlockSize);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* source = input[ch];
        auto length = numSamples;
        for (int s = 0; s < (int) stages.size(); ++s)
        {
            auto* destination = levelPointer(s + 1, ch);
            stages[(size_t) s].upsample(*kernels, ch, source, length, destination);
            source = destination;
            length *= 2;
        }
    }
    return {topChannels.data(), channels, numSamples * getOversamplingFactor()};
}

void HalfBandOversampler::processSamplesDown(float* const* output, int outputChannels,
                                             int numSamples) noexcept
{
    if (!isPrepared())
        return;
    const auto channels = std::min(outputChannels, numChannels);
    assert(numSamples <= maxBlockSize);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* result = output[ch];
        for (int s = (int) stages.size() - 1; s >= 0; --s)
        {
            // Stage s turns level s + 1 into level s, reusing the buffer the upward pass filled.
            // With two stages and 64 host samples, 256 become 128 in level 1, then 64 in the
            // caller's output.
            auto* destination = s == 0 ? result : levelPointer(s, ch);
            stages[(size_t) s].downsample(*kernels, ch, levelPointer(s + 1, ch), numSamples << s,
                                          destination);
        }
        // Runs last, at the host rate, because alpha was derived from a delay in host samples.
        fractionalDelay.process(ch, result, numSamples);
    }
}
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
