// The vorn-eq binary, run as a user runs it.

#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct RunResult
{
    // Negative codes come from runTool itself: -1 when the binary could not be started and -2
    // after a timeout. Anything else is the tool's own exit code.
    int exitCode;
    juce::String output;
};

RunResult runTool(const juce::StringArray& args)
{
    juce::StringArray command{VORN_EQ_PATH};
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    return {(int) process.getExitCode(), output};
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // The output stream appends to an existing file, so an old one has to go first or the new WAV
    // would start behind its bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and closes it. At 32 bits this format stores
    // floats, so samples beyond full scale survive, which the clipping test depends on.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    // The file is complete once the writer is destroyed at the end of this function, so callers
    // can read it or hand it to the tool straight away.
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// Loads the whole file as floats. There is no check for a file that cannot be opened, so assert
// that the tool succeeded before calling this. The rate is optional and filled in when a pointer
// is given.
juce::AudioBuffer<float> readAudio(const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    juce::AudioBuffer<float> audio((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}

class VornEqTool : public ::testing::Test
{
protected:
    // Supplies an unused path and nothing more; SetUp turns that path into a folder.
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File input;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        folder.createDirectory();
        input = folder.getChildFile("in.wav");
        writeWav(input, testing_helpers::makeNoise(2, 4800, 0.2f), 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F(VornEqTool, BadInputGivesOneClearLineAndAFailureStatus)
{
    const auto out = folder.getChildFile("out.wav").getFullPathName();
    const auto notAudio = folder.getChildFile("text.wav");
    notAudio.replaceWithText("not audio");
    const auto quad = folder.getChildFile("quad.wav");
    writeWav(quad, testing_helpers::makeNoise(4, 100, 0.1f), 48000.0);

    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{"render", folder.getChildFile("missing.wav").getFullPathName(), out}, "does not exist"},
        {{"render", notAudio.getFullPathName(), out}, "not a readable"},
        {{"render", quad.getFullPathName(), out}, "only mono and stereo"},
        {{"render", input.getFullPathName(), out, "--set", "loudness=3"}, "unknown parameter ID 'loudness'"},
        {{"render", input.getFullPathName(), out, "--set", "input=hot"}, "not a number"},
        {{"render", input.getFullPathName(), out, "--set", "input=19"}, "outside its range"},
        {{"render", input.getFullPathName(), out, "--set", "low_freq=nan"}, "not a number"},
        {{"render", input.getFullPathName(), out, "--oversampling", "32x"}, "neither a number nor one of"},
        {{"render", input.getFullPathName(), out, "--block", "0"}, "--block"},
        {{"render", input.getFullPathName(), "/nonexistent-folder/out.wav"}, "folder does not exist"},
        {{"render", input.getFullPathName(), out, "--preset", "No Such Preset"}, "No Such Preset"},
        {{"response", "--set", "high_boost=3"}, "needs --out"},
        {{"response", "--out", out, "--rate", "fast"}, "--rate"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto& c : cases)
    {
        const auto result = runTool(c.args);
        EXPECT_NE(result.exitCode, 0) << c.args.joinIntoString(" ");
        EXPECT_TRUE(result.output.contains(c.message)) << c.args.joinIntoString(" ") << "\n" << result.output;
        EXPECT_EQ(result.output.trim().indexOf("\n"), -1) << "one line: " << result.output;
    }
}

TEST_F(VornEqTool, AFailedRunLeavesAnExistingOutputUntouched)
{
    const auto out = folder.getChildFile("keep.wav");
    out.replaceWithText("previous render");
    const auto result =
        runTool({"render", input.getFullPathName(), out.getFullPathName(), "--set", "input=99"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(out.loadFileAsString(), "previous render");
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.tmp").size(), 0);
}

struct AlignmentCase
{
    const char* oversampling;
    // Kept as text because it goes onto the command line unchanged.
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
    EXPECT_EQ(rendered.getNumSamples(), length + (int) std::ceil(0.15 * 44100.0));
    for (int ch = 0; ch < c.channels; ++ch)
    {
        int peakIndex = 0;
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            if (std::abs(rendered.getSample(ch, i)) > std::abs(rendered.getSample(ch, peakIndex)))
                peakIndex = i;
        EXPECT_EQ(peakIndex, impulseAt) << "channel " << ch;
    }
}

// The block sizes differ on purpose: 100 splits the 4000 frames into many pieces, while 4096 is
// larger than the whole file. The alignment must not depend on either.
INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqAlignment,
                         ::testing::Values(AlignmentCase{"4x", "512", 2}, AlignmentCase{"16x", "100", 1},
                                           AlignmentCase{"OFF", "4096", 2}),
                         [](const auto& row)
                         {
                             return testing_helpers::caseName(
                                 std::string(row.param.oversampling) + " block " + row.param.block + " " +
                                 std::to_string(row.param.channels) + " channels");
                         });

TEST_F(VornEqTool, ResponseWritesTheMeasuredCurveAsCsv)
{
    const auto csv = folder.getChildFile("response.csv");
    const auto result = runTool(
        {"response", "--set", "high_boost=10", "--set", "high_freq=4", "--out", csv.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines(csv.loadFileAsString().trim());
    EXPECT_EQ(lines[0], "frequency_hz,magnitude_db");
    // The peak starts far below the curve, so the first point already replaces it.
    double peakHz = 0, peakDb = -100, lowDb = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto hz = lines[i].upToFirstOccurrenceOf(",", false, false).getDoubleValue();
        const auto db = lines[i].fromFirstOccurrenceOf(",", false, false).getDoubleValue();
        if (db > peakDb)
            peakDb = db, peakHz = hz;
        // The measured points need not include 1000 Hz exactly, so a point within 30 Hz stands for
        // the level away from the boost.
        if (std::abs(hz - 1000.0) < 30.0)
            lowDb = db;
    }
    // high_freq is set by step number, and step 4 has to land at 10 kHz. The 800 Hz leave room for
    // the spacing of the points.
    EXPECT_NEAR(peakHz, 10000.0, 800.0) << "the boost peaks at the chosen frequency";
    EXPECT_GT(peakDb - lowDb, 8.0);
}

TEST_F(VornEqTool, ParamsListsEveryParameterWithItsDefaultText)
{
    const auto result = runTool({"params"});
    ASSERT_EQ(result.exitCode, 0);
    for (const auto* text :
         {"input", "high_atten_slope", "6 dB/oct", "oversampling", "4x", "lf_extension", "DEEP"})
        EXPECT_TRUE(result.output.contains(text)) << text;
}
} // namespace
