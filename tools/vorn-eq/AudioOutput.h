#pragma once

#include "OutputFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::eq
{
// The extensions OUT may have; the format follows the extension: 32-bit float WAV (RF64 past 4 GB),
// 32-bit AIFF or 24-bit FLAC.
extern const juce::StringArray writableAudioExtensions;

// Audio written by libsndfile through an OutputFile, so a failed write never replaces OUT.
class AudioOutput
{
public:
    // Throws UsageError when the format cannot hold this rate or channel count.
    AudioOutput(OutputFile& output, double sampleRate, int numChannels);
    ~AudioOutput();

    // Throws UsageError when the frames cannot be written.
    void write(const juce::AudioBuffer<float>& audio, int start, int length);
    // Closes the encoder, so everything it buffered is written, then commits the file. Returns a
    // warning when integer output clipped (empty otherwise); throws UsageError on any failure.
    juce::String finish();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

private:
    juce::String failure(const juce::String& reason) const;

    OutputFile& output;
    vorn::platform::SafeFileWriter& stream;
    struct Encoder;
    std::unique_ptr<Encoder> encoder;
    int channels;
    bool integerFormat;
    float peak = 0.0f;
    std::vector<float> interleaved;
};

// Writes the whole buffer to file through a temporary file; throws UsageError on failure.
void writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace vorn::eq
