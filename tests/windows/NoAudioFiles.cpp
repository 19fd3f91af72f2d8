// vorn-eq reads and writes audio files with libsndfile, which Debian has no MinGW build of. The Windows
// tests share vorn-eq's measuring code, whose file commands link these in their place; none of the
// tests calls them, and each would say so if one did.

#include "AudioInput.h"
#include "AudioOutput.h"

namespace vorn::eq
{
namespace
{
[[noreturn]] void noAudioFiles()
{
    throw UsageError{"audio files are not available in the Windows test build"};
}
} // namespace

const juce::StringArray writableAudioExtensions{};

struct InputAudio::Decoder
{
};

InputAudio::InputAudio(const juce::File&)
{
    noAudioFiles();
}
InputAudio::~InputAudio() = default;
int InputAudio::read(juce::AudioBuffer<float>&, int, int)
{
    noAudioFiles();
}
juce::String InputAudio::endWarning() const
{
    return {};
}
juce::String InputAudio::nonFiniteWarning() const
{
    return {};
}

struct AudioOutput::Encoder
{
};

AudioOutput::AudioOutput(OutputFile& file, double, int)
    : output(file), stream(file.createStream()), channels(0)
{
    noAudioFiles();
}
AudioOutput::~AudioOutput() = default;
void AudioOutput::write(const juce::AudioBuffer<float>&, int, int)
{
    noAudioFiles();
}
juce::String AudioOutput::finish()
{
    noAudioFiles();
}
} // namespace vorn::eq
