#pragma once

#include "Render.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorneq
{
// The sample rates the commands accept, for files and for --rate alike.
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;

// An input file opened for reading in pieces. frames is what the file really holds, which for a
// truncated WAV or AIFF file is less than its header claims; warning then says so.
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    juce::String warning;
};

// Checks the file before the framework reads it: every chunk length of a WAV or AIFF file against the
// file's real size, so that a damaged header cannot make anyone allocate what the file does not hold.
// Throws UsageError saying what is wrong with a file it cannot use.
InputAudio openInputAudio(const juce::File& file);

// Reads an opened input in chunks of bounded size, so memory does not grow with the file's length.
class ChunkedInputReader
{
public:
    explicit ChunkedInputReader(InputAudio& input, int chunkFrames = 32768);
    // Copies frames [position, position + count) into destination from destinationStart; frames past
    // the end of the input read as silence.
    void read(juce::AudioBuffer<float>& destination, int destinationStart, juce::int64 position, int count);

private:
    InputAudio& input;
    juce::AudioBuffer<float> cache;
    juce::int64 cacheStart = 0;
    int cacheLength = 0;
};
} // namespace vorneq
