#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vorn::test
{
// A WAV file's samples; empty when it cannot be read.
inline juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> buffer;
    if (auto reader = std::unique_ptr<juce::AudioFormatReader>(
            wav.createReaderFor(file.createInputStream().release(), true)))
    {
        buffer.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    }
    return buffer;
}
} // namespace vorn::test
