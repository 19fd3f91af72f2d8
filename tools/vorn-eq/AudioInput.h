#pragma once

#include "Render.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::eq
{
// The sample rates the commands accept, for files and for --rate alike.
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;

// An input audio file, decoded by libsndfile as it is read from start to end. What the file holds
// is what counts: the frames are read until the decoder has no more, whatever a header claims.
class InputAudio
{
public:
    // Throws UsageError, in one line, for a file that is missing, unreadable or cannot be decoded,
    // or that is not mono or stereo within the supported sample rates.
    explicit InputAudio(const juce::File& file);
    ~InputAudio();

    int numChannels() const noexcept { return channels; }
    double sampleRate() const noexcept { return rate; }
    // What the header says, or -1 when it gives no count.
    juce::int64 claimedFrames() const noexcept { return claimed; }
    juce::int64 framesRead() const noexcept { return readSoFar; }

    // Reads the next frames into destination's channels from destinationStart on and returns how many
    // it read: fewer than count only at the end. Throws UsageError when nothing at all can be decoded.
    int read(juce::AudioBuffer<float>& destination, int destinationStart, int count);
    // After the end: what a user should know (a header that disagrees with the data, damage).
    juce::String endWarning() const;
    // How many samples were read as silence for not being finite numbers; empty when none.
    juce::String nonFiniteWarning() const;

    InputAudio(const InputAudio&) = delete;
    InputAudio& operator=(const InputAudio&) = delete;

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;
    juce::String path;
    int channels = 0;
    double rate = 0.0;
    juce::int64 claimed = -1, readSoFar = 0, nonFinite = 0;
    bool ended = false;
    juce::String damage;
    std::vector<float> interleaved;
};

// The frame count a WAV, RF64, AIFF/AIFC or FLAC header claims, or -1 when it gives none. Only for
// telling the user; the decoder never trusts it.
juce::int64 headerClaimedFrames(juce::InputStream& header);
} // namespace vorn::eq
