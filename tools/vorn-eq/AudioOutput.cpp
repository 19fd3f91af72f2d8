/*
 * Encodes float audio as WAV, AIFF or FLAC through libsndfile, whose output goes to the
 * SafeFileWriter of an OutputFile. The constructor picks the format from the target's extension
 * and opens the encoder, write interleaves and encodes in chunks while tracking the peak, and
 * finish closes the encoder and commits. Without finish the destructor closes the encoder but
 * commits nothing. The writer's own failures are reported through commit, those of libsndfile
 * through failure.
 */
#include "AudioOutput.h"
#include "Options.h"

#include <iostream>
#include <sndfile.h>

namespace vorn::eq
{
const juce::StringArray writableAudioExtensions{"wav", "aif", "aiff", "flac"};

namespace
{
constexpr int chunkFrames = 4096;

// hasFileExtension ignores case and accepts a list separated by semicolons. Whatever is not FLAC
// or AIFF gets the WAV family's format.
int formatFor(const juce::File& file)
{
    if (file.hasFileExtension("flac"))
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    if (file.hasFileExtension("aif;aiff"))
        return SF_FORMAT_AIFF | SF_FORMAT_PCM_32;
    return SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
}

vorn::platform::SafeFileWriter& writerOf(void* user)
{
    return *static_cast<vorn::platform::SafeFileWriter*>(user);
}
} // namespace

// The callbacks receive the SafeFileWriter as user pointer, not the Encoder. A failed write
// returns 0, which libsndfile sees as a short write.
struct AudioOutput::Encoder
{
    SNDFILE* file = nullptr;

    static sf_count_t length(void* user) { return writerOf(user).length(); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        auto& writer = writerOf(user);
        const auto base = whence == SEEK_CUR   ? writer.getPosition()
                          : whence == SEEK_END ? writer.length()
                                               : 0;
        return writer.setPosition(base + offset) ? writer.getPosition() : -1;
    }
    static sf_count_t read(void* destination, sf_count_t count, void* user)
    {
        return writerOf(user).read(destination, count);
    }
    static sf_count_t write(const void* source, sf_count_t count, void* user)
    {
        return writerOf(user).write(source, (size_t) count) ? count : 0;
    }
    static sf_count_t tell(void* user) { return writerOf(user).getPosition(); }
};

// Keeps references to the OutputFile and its stream, so the OutputFile must outlive this object:
// closing the encoder can still write to the stream.
AudioOutput::AudioOutput(OutputFile& out, double sampleRate, int numChannels)
    : output(out), stream(out.createStream()), encoder(std::make_unique<Encoder>()), channels(numChannels)
{
    const auto format = formatFor(output.target());
    // Remembered for finish, since only integer formats clip; the float format keeps values beyond
    // 1.
    integerFormat = (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT;
    SF_INFO info{};
    info.samplerate = (int) std::lround(sampleRate);
    info.channels = numChannels;
    info.format = format;
    if (!sf_format_check(&info))
        throw UsageError{failure("this format cannot hold " + juce::String(numChannels) + " channels at " +
                                 juce::String(sampleRate) + " Hz")};
    SF_VIRTUAL_IO io{Encoder::length, Encoder::seek, Encoder::read, Encoder::write, Encoder::tell};
    encoder->file = sf_open_virtual(&io, SFM_WRITE, &info, &stream);
    if (encoder->file == nullptr)
        throw UsageError{failure(juce::String(sf_strerror(nullptr)).trimCharactersAtEnd("."))};
    // A plain WAV unless the file outgrows 4 GB; integers clip rather than wrap around.
    sf_command(encoder->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    sf_command(encoder->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    interleaved.resize((size_t) chunkFrames * (size_t) channels);
}

AudioOutput::~AudioOutput()
{
    if (encoder->file != nullptr)
        sf_close(encoder->file);
}

juce::String AudioOutput::failure(const juce::String& reason) const
{
    return "cannot write " + output.target().getFullPathName() + ": " + reason;
}

void AudioOutput::write(const juce::AudioBuffer<float>& audio, int start, int length)
{
    while (length > 0)
    {
        // The buffer holds chunkFrames frames, so 10000 frames go out as 4096, 4096 and 1808.
        const auto frames = std::min(length, chunkFrames);
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* in = audio.getReadPointer(ch, start);
            for (int i = 0; i < frames; ++i)
            {
                interleaved[(size_t) (i * channels + ch)] = in[i];
                // Measured on the input, before the encoder clips, so finish can tell how far it
                // went over.
                peak = std::max(peak, std::abs(in[i]));
            }
        }
        if (sf_writef_float(encoder->file, interleaved.data(), frames) != frames || stream.failed())
            break; // the reason is the writer's, and commit reports it
        start += frames;
        length -= frames;
    }
    // Frames left over mean that the loop broke off. If the stream did not fail, the reason is
    // libsndfile's.
    if (length > 0 && !stream.failed())
        throw UsageError{failure(juce::String(sf_strerror(encoder->file)).trimCharactersAtEnd("."))};
    if (length > 0)
        output.commit(); // throws with the writer's reason and removes the temporary file
}

juce::String AudioOutput::finish()
{
    // Closing comes before commit because libsndfile completes the header and flushes its data
    // then. The pointer is cleared so that the destructor does not close the file twice.
    const auto closed = sf_close(encoder->file);
    encoder->file = nullptr;
    if (closed != 0 && !stream.failed())
        throw UsageError{failure(juce::String(sf_error_number(closed)).trimCharactersAtEnd("."))};
    output.commit();
    // A peak of exactly 1.0 gives no warning; a peak of 1.5 is reported as +3.5 dBFS (1.500).
    if (integerFormat && peak > 1.0f)
        return output.target().getFullPathName() + " clipped: the output peaks at +" +
               juce::String(juce::Decibels::gainToDecibels(peak), 1) + " dBFS (" + juce::String(peak, 3) +
               "); a .wav output keeps it as 32-bit float";
    return {};
}

void writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Declared before the writer and so destroyed after it, which AudioOutput relies on, also when
    // write or finish throws.
    OutputFile output(file, writableAudioExtensions);
    AudioOutput writer(output, sampleRate, audio.getNumChannels());
    writer.write(audio, 0, audio.getNumSamples());
    if (const auto warning = writer.finish(); warning.isNotEmpty())
        printWarning(warning);
}
} // namespace vorn::eq
