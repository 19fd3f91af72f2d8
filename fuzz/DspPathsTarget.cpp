/*
 * Decodes the input into one complete run of the signal chain, plays it through the portable code
 * and then through each faster instruction set available here, and returns the first difference as
 * text. Bytes hands out the input, inputFrom turns it into an Input, and run builds a new model
 * and oversampler for each pass, so no state carries over between passes. The portable pass comes
 * first because the others are measured against it.
 */
#include "FuzzTargets.h"
#include "dsp/StereoModel.h"
#include "dsp/oversampling/HalfBandOversampler.h"
#include "plugin/OversamplerBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// The bytes as settings and audio for the signal chain (upsampling, the channel model, downsampling),
// run once on each build of it this processor has: every output sample and heat must agree to the bit.
namespace vorn::fuzz
{
namespace
{
// Reads the input front to back and gives zeros once it is spent, so a short or empty input still
// decodes to a complete set of settings.
class Bytes
{
public:
    Bytes(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
    std::uint8_t next() noexcept { return at < size ? data[at++] : 0; }
    std::uint16_t next16() noexcept { return (std::uint16_t)(next() | (next() << 8)); }
    // Cannot wrap below zero: next() stops advancing at size.
    std::size_t left() const noexcept { return size - at; }
    // A value over a knob's travel and a little beyond it: the processor clamps, the model must too.
    float within(float low, float high) noexcept
    {
        // A tenth of the range is added at each end. For -18 to 18 the margin is 3.6, so 0 gives
        // -21.6 and 65535 gives 21.6.
        const auto margin = 0.1f * (high - low);
        return low - margin + (high - low + 2.0f * margin) * (float) next16() / 65535.0f;
    }
    // One step past either end of the valid positions: index(4) maps a byte to -1 through 4, where
    // 0 to 3 are in range.
    int index(int count) noexcept { return (int) next() % (count + 2) - 1; }

private:
    const std::uint8_t* data;
    std::size_t size, at = 0;
};

// Takes 21 bytes in a fixed order: two for each of the eight knobs, one for each of the four
// indices, one for the switch. Moving or adding a read changes what all later bytes mean, so
// stored inputs would decode to other cases.
tubeeq::ChannelSettings settingsFrom(Bytes& bytes) noexcept
{
    tubeeq::ChannelSettings s;
    s.inputDb = bytes.within(-18.0f, 18.0f);
    s.lowBoost = bytes.within(0.0f, 14.0f);
    s.lowAtten = bytes.within(0.0f, 14.0f);
    s.lowFreqIndex = bytes.index(4);
    s.highBoost = bytes.within(0.0f, 14.0f);
    s.bandwidth = bytes.within(0.0f, 10.0f);
    s.highQ = bytes.within(0.55f, 1.85f);
    s.highFreqIndex = bytes.index(7);
    s.highAtten = bytes.within(0.0f, 14.0f);
    s.highAttenFreqIndex = bytes.index(3);
    s.highAttenSlope = bytes.index(4);
    s.outputDb = bytes.within(-18.0f, 18.0f);
    s.lfExtension = (bytes.next() & 1) != 0;
    return s;
}

struct Input
{
    double hostRate;
    // glideAt is the number of the block before which the second settings come in, from -1 to 6;
    // -1 matches no block, so the run keeps the first settings.
    int choice, numChannels, glideAt;
    tubeeq::ChannelSettings first, second;
    // Block lengths, used in turn and started over when the audio outlasts them.
    std::vector<int> blocks;
    std::vector<float> left, right;
};

// Bounds both the decoded block lengths and what the oversampler is prepared for; the two must
// stay in step.
constexpr int maxBlockSize = 1024;

Input inputFrom(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    constexpr std::array<double, 6> rates{44100.0, 48000.0, 96000.0, 22050.0, 192000.0, 8000.0};
    Input in;
    in.hostRate = rates[bytes.next() % rates.size()];
    in.choice = bytes.next() % OversamplerBank::numChoices;
    const auto layout = bytes.next();
    in.numChannels = (layout & 1) != 0 ? 1 : 2;
    const bool rawFloats = (layout & 2) != 0; // any bit pattern: NaN, infinities, huge values
    in.glideAt = (int) bytes.next() % 8 - 1;
    in.first = settingsFrom(bytes);
    in.second = settingsFrom(bytes);
    // One to eight lengths, each from 1 to maxBlockSize. The list is never empty, which run needs
    // for its modulo, and no length is zero, which would stop run from advancing.
    const auto blockCount = 1 + bytes.next() % 8;
    for (int b = 0; b < blockCount; ++b)
        in.blocks.push_back(1 + bytes.next16() % maxBlockSize);
    // From 1/64 to 4, so the 16-bit samples below range from very quiet to four times full scale.
    const auto gain = (float) (1 + bytes.next()) / 64.0f;
    // A frame takes four bytes, or eight as raw floats, and zeros fill up an incomplete last one.
    // Both channels are filled even for a mono run, so left and right have equal lengths.
    while (bytes.left() > 0)
    {
        for (auto* channel : {&in.left, &in.right})
        {
            if (rawFloats)
            {
                const std::uint32_t bits = bytes.next16() | ((std::uint32_t) bytes.next16() << 16);
                float value;
                std::memcpy(&value, &bits, sizeof value);
                channel->push_back(value);
            }
            else
                channel->push_back(gain * (float) (std::int16_t) bytes.next16() / 32768.0f);
        }
    }
    return in;
}

struct Output
{
    std::vector<float> audio, heat;
    // Where lanes were reset, as start * 2 + lane: lane 1 in the block starting at frame 700 is
    // stored as 1401.
    std::vector<int> resets;
};

Output run(const Input& in, tubeeq::InstructionSet set)
{
    tubeeq::StereoModel model;
    tubeeq::HalfBandOversampler oversampler;
    model.applySettings(in.first);
    oversampler.prepare(OversamplerBank::designedStagesFor(in.choice), in.numChannels, maxBlockSize, set);
    // The model runs at the oversampled rate, so the oversampler is prepared first and then asked
    // for its factor.
    model.prepare(in.hostRate * oversampler.getOversamplingFactor(), set);

    Output out;
    // Copies, because the chain writes its result over its input and the next pass needs the same
    // samples again.
    auto left = in.left, right = in.right;
    std::array<float*, 2> channels{left.data(), right.data()};
    const auto total = (int) left.size();
    for (int start = 0, b = 0; start < total; ++b)
    {
        if (b == in.glideAt)
            model.glideToSettings(in.second);
        // The last block is cut to the frames that remain.
        const auto n = std::min(in.blocks[(size_t) b % in.blocks.size()], total - start);
        std::array<float*, 2> block{channels[0] + start, channels[1] + start};
        const auto up = oversampler.processSamplesUp(block.data(), in.numChannels, n);
        const auto heat = model.processBlock(up.channels, in.numChannels, up.numSamples);
        out.heat.insert(out.heat.end(), heat.begin(), heat.end());
        // As the processor does: a lane whose state went non-finite starts over, the other plays on.
        for (int lane = 0; lane < in.numChannels; ++lane)
            if (model.hasNonFiniteState(lane))
            {
                // The lane is cleared in the model and in the oversampler together, before
                // downsampling, so that neither carries the bad state on into the next block.
                model.resetLane(lane);
                oversampler.resetChannel(lane);
                out.resets.push_back(start * 2 + lane);
            }
        oversampler.processSamplesDown(block.data(), in.numChannels, n);
        start += n;
    }
    // Left comes whole, then right. With 1000 frames in stereo, a fault at sample 1200 is frame
    // 200 of the right channel.
    out.audio = left;
    if (in.numChannels > 1)
        out.audio.insert(out.audio.end(), right.begin(), right.end());
    return out;
}

bool sameBits(float a, float b) noexcept
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares the lengths first, since the loop indexes both vectors by the expected one's size.
std::string differences(const char* name, const std::vector<float>& expected, const std::vector<float>& got)
{
    if (expected.size() != got.size())
        return std::string(name) + ": " + std::to_string(got.size()) + " values, not " +
               std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (!sameBits(expected[i], got[i]))
            return std::string(name) + " " + std::to_string(i) + ": " + std::to_string(got[i]) + ", not " +
                   std::to_string(expected[i]);
    return {};
}

const char* nameOf(tubeeq::InstructionSet set)
{
    return set == tubeeq::InstructionSet::avx512 ? "AVX-512"
           : set == tubeeq::InstructionSet::avx2 ? "AVX2"
                                                 : "portable";
}
} // namespace

std::string checkDspPaths(const std::uint8_t* data, std::size_t size)
{
    const auto in = inputFrom(data, size);
    const auto portable = run(in, tubeeq::InstructionSet::portable);
    for (const auto set : {tubeeq::InstructionSet::avx2, tubeeq::InstructionSet::avx512})
    {
        // A set this processor lacks is skipped rather than reported. With neither available, only
        // the portable pass runs and the result is empty.
        if (set == tubeeq::InstructionSet::avx2 ? !tubeeq::avx2Available() : !tubeeq::avx512Available())
            continue;
        const auto fast = run(in, set);
        for (const auto& fault : {differences("sample", portable.audio, fast.audio),
                                  differences("heat", portable.heat, fast.heat)})
            if (!fault.empty())
                return std::string(nameOf(set)) + " against portable, " + fault;
        // Checked apart from the audio, because a lane reset at another block could still leave
        // matching samples.
        if (fast.resets != portable.resets)
            return std::string(nameOf(set)) + " reset other lanes than the portable build";
    }
    return {};
}
} // namespace vorn::fuzz
