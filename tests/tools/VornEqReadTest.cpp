// vorn-eq reading its input: what a file holds comes out whole, lined up, with its tail.

#include "VornEqToolHelpers.h"

namespace
{
using namespace vorn::test::tool;

// LIST chunks are hidden from the decoder; a file's metadata changes nothing in its render.
TEST_F(VornEqTool, AListOfMetadataChangesNothingInTheRender)
{
    vorn::test::wav::WavSpec plain, tagged;
    tagged.chunksBeforeData =
        vorn::test::wav::chunk("LIST", "INFO" + vorn::test::wav::chunk("INAM", std::string("Take 3\0", 7)));
    writeBytes(folder.getChildFile("plain.wav"), vorn::test::wav::makeWav(plain));
    writeBytes(folder.getChildFile("tagged.wav"), vorn::test::wav::makeWav(tagged));
    for (const auto* name : {"plain", "tagged"})
    {
        const auto result = runTool({"render", path((juce::String(name) + ".wav").toRawUTF8()),
                                     path((juce::String(name) + "-out.wav").toRawUTF8())});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    EXPECT_TRUE(
        folder.getChildFile("plain-out.wav").hasIdenticalContentTo(folder.getChildFile("tagged-out.wav")));
}

// Memory must not grow with the file's length: a long render peaks no higher than a short one
// (a whole-file buffer for the long one would add over 40 MB).
TEST_F(VornEqTool, LongFilesAreReadInBoundedChunks)
{
    // Both files first: a child's peak counts this process's pages at the fork, so this process must be
    // the same size when each render starts (under AddressSanitizer, freed buffers stay resident).
    const auto inputFile = [&](int seconds)
    { return folder.getChildFile("len" + juce::String(seconds) + ".wav"); };
    for (const auto seconds : {1, 60})
        writeWav(inputFile(seconds), vorn::test::makeNoise(2, 48000 * seconds, 0.2f), 48000.0);
    const auto render = [&](int seconds)
    {
        const auto result = runTool(
            {"render", inputFile(seconds).getFullPathName(), path("rendered.wav"), "--oversampling", "OFF"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return usage.ru_maxrss; // kilobytes, the largest of all children so far
    };
    const auto shortPeak = render(1);
    const auto longPeak = render(60);
    EXPECT_LT(longPeak - shortPeak, 12 * 1024) << "peak " << shortPeak << " kB against " << longPeak << " kB";
}

// The tail runs on until the output has died away: a driven low square rings for over half a second.
TEST_F(VornEqTool, TheTailRunsUntilTheOutputIsQuiet)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> square(2, (int) rate);
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            square.setSample(ch, i, std::fmod(i * 50.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f);
    const auto driven = folder.getChildFile("square.wav");
    writeWav(driven, square, rate);
    const auto result =
        runTool({"render", driven.getFullPathName(), path("square-out.wav"), "--set", "input=18"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto rendered = readAudio(folder.getChildFile("square-out.wav"));
    const auto tailSeconds = (rendered.getNumSamples() - square.getNumSamples()) / rate;
    EXPECT_GT(tailSeconds, 0.5);
    EXPECT_LE(tailSeconds, vorn::eq::maxTailSeconds);
    const auto quiet = (int) std::ceil(vorn::eq::quietTailSeconds * rate);
    EXPECT_LT(rendered.getMagnitude(rendered.getNumSamples() - quiet, quiet), vorn::eq::quietLevel);
    EXPECT_GT(rendered.getMagnitude(square.getNumSamples(),
                                    rendered.getNumSamples() - square.getNumSamples() - quiet),
              vorn::eq::quietLevel);
}

struct AlignmentCase
{
    const char* oversampling;
    const char* block;
    int channels;
};

class VornEqAlignment : public VornEqTool, public ::testing::WithParamInterface<AlignmentCase>
{
};

// The latency is removed: an impulse comes out at the index it went in, and the tail follows.
TEST_P(VornEqAlignment, ImpulseComesOutAtTheSameIndex)
{
    const auto c = GetParam();
    constexpr int impulseAt = 1000, length = 4000;
    juce::AudioBuffer<float> impulse(c.channels, length);
    impulse.clear();
    for (int ch = 0; ch < c.channels; ++ch)
        impulse.setSample(ch, impulseAt, 0.5f);
    const auto in = folder.getChildFile("impulse.wav");
    writeWav(in, impulse, 44100.0);
    const auto out = folder.getChildFile("impulse-out.wav");

    const auto result = runTool({"render", in.getFullPathName(), out.getFullPathName(), "--oversampling",
                                 c.oversampling, "--block", c.block});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    double rate = 0;
    const auto rendered = readAudio(out, &rate);
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(rendered.getNumChannels(), c.channels);
    EXPECT_GE(rendered.getNumSamples(), length + (int) std::ceil(vorn::eq::quietTailSeconds * 44100.0));
    for (int ch = 0; ch < c.channels; ++ch)
    {
        int peakIndex = 0;
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            if (std::abs(rendered.getSample(ch, i)) > std::abs(rendered.getSample(ch, peakIndex)))
                peakIndex = i;
        EXPECT_EQ(peakIndex, impulseAt) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqAlignment,
                         ::testing::Values(AlignmentCase{"4x", "512", 2}, AlignmentCase{"16x", "100", 1},
                                           AlignmentCase{"OFF", "4096", 2}),
                         [](const auto& row)
                         {
                             return vorn::test::caseName(std::string(row.param.oversampling) + " block " +
                                                         row.param.block + " " +
                                                         std::to_string(row.param.channels) + " channels");
                         });

// Files whose headers mislead or whose samples are narrower than their container. Each holds
// heldFrames of a sine at peak 0.25 or 0.3, which must come out whole, never silent and never
// longer than the data plus the tail; refused files give one line and exit 1.
struct ReadCase
{
    const char* name;
    std::function<juce::File(const juce::File& folder)> input;
    int status;
    const char* message; // a warning (status 0) or the refusal; empty: no output at all
    int heldFrames;
};

juce::File audioFixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("audio").getChildFile(name);
}

std::function<juce::File(const juce::File&)> fromFixture(const char* name)
{
    return [name](const juce::File&) { return audioFixture(name); };
}

std::function<juce::File(const juce::File&)> fromSpec(uint16_t formatTag, uint16_t bits)
{
    return [formatTag, bits](const juce::File& folder)
    {
        vorn::test::wav::WavSpec spec;
        spec.formatTag = formatTag;
        spec.bitsPerSample = bits;
        spec.framesHeld = 4800;
        const auto file = folder.getChildFile("spec.wav");
        writeBytes(file, vorn::test::wav::makeWav(spec));
        return file;
    };
}

const ReadCase readCases[] = {
    {"Wav20BitIn24", fromFixture("wav-20-bit-in-24.wav"), 0, "", 800},
    {"Wav12BitIn16", fromFixture("wav-12-bit-in-16.wav"), 0, "", 800},
    {"Aiff12Bit", fromFixture("aiff-12-bit.aiff"), 0, "", 800},
    {"WavRiffSize20", fromFixture("wav-riff-size-20.wav"), 0, "", 800},
    {"Wav8Bit", fromSpec(1, 8), 0, "", 4800},
    {"Wav32BitInteger", fromSpec(1, 32), 0, "", 4800},
    {"Wav64BitFloat", fromSpec(3, 64), 0, "", 4800},
    {"AiffClaims4GFrames", fromFixture("aiff-claims-4g-frames.aiff"), 0,
     "its header claims 4294967295 frames, the file holds 800", 800},
    {"FlacTotalSamples2To36", fromFixture("flac-total-2-36.flac"), 0,
     "its header claims 68719476735 frames, the file holds 800", 800},
    {"FlacTotalSamplesTooMany", fromFixture("flac-total-too-many.flac"), 0,
     "its header claims 4800000 frames, the file holds 800", 800},
    {"FlacTotalSamplesTooFew", fromFixture("flac-total-too-few.flac"), 0,
     "its header claims 400 frames, the file holds 800", 800},
    {"FlacTruncated", fromFixture("flac-truncated.flac"), 0,
     "its header claims 800 frames, the file holds 384", 384},
    {"WavDataBeforeFmt", fromFixture("wav-data-before-fmt.wav"), 1, "cannot be decoded", 0},
    // A 64-bit data size beyond what a signed frame count holds was once read as a negative claim.
    {"Rf64DataSizeBeyond2To63",
     [](const juce::File&)
     {
         return juce::File(VORN_FUZZ_CORPUS)
             .getChildFile("audio-input")
             .getChildFile("rf64-data-size-above-2-63-claimed-negative-frames.wav");
     },
     0, "its header claims more than 2^63 frames, the file holds 1000", 1000},
};

class VornEqReads : public VornEqTool, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(VornEqReads, DecodesWhatTheFileHoldsOrRefuses)
{
    const auto& c = GetParam();
    const auto in = c.input(folder);
    const auto out = folder.getChildFile("read.wav");
    // A lying length must not make the render run on: 30 s is far beyond what these take.
    const auto result =
        runTool({"render", in.getFullPathName(), out.getFullPathName(), "--oversampling", "OFF"},
                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 30000);
    ASSERT_EQ(result.exitCode, c.status) << result.output;
    const juce::String message(c.message);
    EXPECT_TRUE(message.isEmpty() ? result.output.isEmpty() : result.output.contains(message))
        << result.output;
    EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << "one line: " << result.output;
    if (c.status != 0)
    {
        EXPECT_FALSE(out.exists());
        return;
    }
    double rate = 0;
    const auto rendered = readAudio(out, &rate);
    ASSERT_GE(rendered.getNumSamples(), c.heldFrames);
    EXPECT_LE(rendered.getNumSamples(), c.heldFrames + (int) std::ceil(vorn::eq::maxTailSeconds * rate));
    // Every stretch of the data is there, the last one included.
    const auto stretch = c.heldFrames / 4;
    for (int start = 0; start + stretch <= c.heldFrames; start += stretch)
        EXPECT_GT(rendered.getMagnitude(0, start, stretch), 0.1f) << "frames " << start << "+" << stretch;
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqReads, ::testing::ValuesIn(readCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
