#include "AudioInput.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"

namespace vorn::fuzz
{
namespace
{
std::string check(const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    // The header measure alone, as the tool uses it to tell the user what a file claims.
    {
        juce::MemoryInputStream header(data, size, false);
        if (const auto claimed = vorn::eq::headerClaimedFrames(header); claimed < -1)
            return "the header measure gives " + std::to_string(claimed) + " frames";
    }

    if (!file.replaceWithData(data, size))
        return {}; // the scratch folder is gone: nothing to test
    try
    {
        vorn::eq::InputAudio input(file);
        if (input.numChannels() < 1 || input.numChannels() > 2)
            return "opened with " + std::to_string(input.numChannels()) + " channels";
        if (!(input.sampleRate() >= vorn::eq::minSampleRate && input.sampleRate() <= vorn::eq::maxSampleRate))
            return "opened at " + std::to_string(input.sampleRate()) + " Hz";
        // Samples are passed on as the file holds them: a float file's NaN is the processor's to guard.
        // A FLAC frame of one repeated value stands for up to 65535 samples in a few bytes.
        const auto mostFrames = 4096 * (juce::int64) size + 65536;
        juce::AudioBuffer<float> block(input.numChannels(), 700);
        for (;;)
        {
            const auto got = input.read(block, 0, block.getNumSamples());
            if (got < 0 || got > block.getNumSamples())
                return "a read returned " + std::to_string(got) + " frames";
            if (input.framesRead() > mostFrames)
                return "read " + std::to_string(input.framesRead()) + " frames from " + std::to_string(size) +
                       " bytes";
            if (got < block.getNumSamples())
                break;
        }
        (void) input.endWarning();
    }
    catch (const vorn::eq::UsageError& error)
    {
        if (error.message.isEmpty() || error.message.containsAnyOf("\r\n"))
            return "refused without a one-line reason: '" + error.message.toStdString() + "'";
    }
    return {};
}
} // namespace

std::string checkAudioInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch("vorn-fuzz-audio");
    auto fault = check(scratch.get().getChildFile("input.audio"), data, size);
    scratch.empty();
    return fault;
}
} // namespace vorn::fuzz
