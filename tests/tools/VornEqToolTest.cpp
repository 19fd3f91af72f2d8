// The vorn-eq binary, run as a user runs it.

#include "AudioInput.h"
#include "Options.h"
#include "PresetTestHelpers.h"
#include "Render.h"
#include "SmallDisk.h"
#include "WavBytes.h"
#include "editor/TypedValue.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <limits>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct RunResult
{
    int exitCode;
    juce::String output;
};

// A run that has not finished within timeoutMs is killed and reported as exit code -2.
RunResult runTool(const juce::StringArray& args,
                  int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                  int timeoutMs = 120000)
{
    juce::StringArray command{VORN_EQ_PATH};
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command, streams))
        return {-1, "could not start"};
    juce::String output;
    char buffer[4096];
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Read as it runs, so a chatty run cannot fill the pipe and stall.
    for (;;)
    {
        const auto got = process.readProcessOutput(buffer, sizeof buffer);
        if (got > 0)
            output += juce::String::fromUTF8(buffer, got);
        else if (!process.isRunning())
            break;
        else
            juce::Thread::sleep(5);
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            process.kill();
            return {-2, vorn::test::withoutFrameworkBanner(output) + " (timed out)"};
        }
    }
    return {(int) process.getExitCode(), vorn::test::withoutFrameworkBanner(output)};
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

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

void writeBytes(const juce::File& file, const std::string& bytes)
{
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

std::map<juce::String, std::string> snapshotFolder(const juce::File& folder)
{
    return vorn::test::folderContents(folder, true);
}

class VornEqTool : public ::testing::Test
{
protected:
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File input;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        folder.createDirectory();
        input = folder.getChildFile("in.wav");
        writeWav(input, vorn::test::makeNoise(2, 4800, 0.2f), 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }
    juce::String path(const char* name) const { return folder.getChildFile(name).getFullPathName(); }
};

// One row per way a user can hand the tool something it must refuse or warn about. Each row's files
// are made in a fresh folder; afterwards every file there must be byte-identical (the input always,
// and after a failure everything, with no temporary file left behind).
struct BadInputCase
{
    const char* name;
    std::function<juce::StringArray(const juce::File& folder)>
        prepare; // makes the files, returns the arguments
    int status;
    const char* message;
    bool printsUsage = false; // several lines, by design
};

juce::String in(const juce::File& folder)
{
    return folder.getChildFile("in.wav").getFullPathName();
}
juce::String out(const juce::File& folder)
{
    return folder.getChildFile("out.wav").getFullPathName();
}

juce::StringArray renderTo(const juce::File& folder, const juce::String& target, juce::StringArray extra = {})
{
    juce::StringArray args{"render", in(folder), folder.getChildFile(target).getFullPathName()};
    args.addArray(extra);
    return args;
}

juce::StringArray renderArgs(const juce::File& in, const juce::File& out)
{
    return {"render", in.getFullPathName(), out.getFullPathName(), "--oversampling", "OFF"};
}

// Renders an input made from the default spec as changed by edit.
juce::StringArray renderWav(const juce::File& folder,
                            const std::function<void(vorn::test::wav::WavSpec&)>& edit)
{
    vorn::test::wav::WavSpec spec;
    edit(spec);
    writeBytes(folder.getChildFile("in.wav"), vorn::test::wav::makeWav(spec));
    return renderTo(folder, "out.wav");
}

std::string bextChunkClaiming(uint32_t bytes)
{
    return vorn::test::wav::chunk("bext", std::string(16, ' '), bytes);
}

const BadInputCase badInputCases[] = {
    // An unset shell variable ("--preset $P") must not render flat and report success. (A child process
    // here cannot be given an empty argument: tests/tools/vorn_eq_script_test.sh gives those.)
    {"BlankPreset",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--preset", " "});
     },
     1, "--preset is given an empty value"},
    {"BlankUserPreset",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--user-preset", "\t"});
     },
     1, "--user-preset is given an empty value"},
    {"BlankOversampling",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--oversampling", " "});
     },
     1, "--oversampling is given an empty value"},
    {"SetBeyondADouble",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "input=1e309"});
     },
     1, "value 1e309 for input lies outside its range -18 .. 18"},
    {"SetBetweenTwoPositions",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "high_freq=9k"});
     },
     1, "high_freq takes one of its steps"},
    {"VersionWithAnArgument",
     [](auto&) {
         return juce::StringArray{"--version", "extra"};
     },
     1, "unexpected argument 'extra' (usage: vorn-eq --version)"},
    {"SnapshotHeatAboveHottest",
     [](auto& f) {
         return juce::StringArray{"snapshot", f.getChildFile("s.png").getFullPathName(), "--heat", "2"};
     },
     1, "--heat expects a number from 0 (cold) to 1 (hottest), got '2'"},
    {"SnapshotNegativeLevels",
     [](auto& f) {
         return juce::StringArray{"snapshot", f.getChildFile("s.png").getFullPathName(), "--levels", "-1,-1"};
     },
     1, "--levels expects IN,OUT as two linear peak amplitudes from 0"},
    {"OutIsIn", [](auto& f) { return renderTo(f, "in.wav"); }, 1, "is the input file"},
    {"OutIsALinkToIn",
     [](auto& f)
     {
         f.getChildFile("in.wav").createSymbolicLink(f.getChildFile("link.wav"), true);
         return renderTo(f, "link.wav");
     },
     1, "is the input file"},
    {"OutIsAHardLinkToIn",
     [](auto& f)
     {
         ::link(in(f).toRawUTF8(), f.getChildFile("hard.wav").getFullPathName().toRawUTF8());
         return renderTo(f, "hard.wav");
     },
     1, "is the input file"},
    {"OutIsAnEmptyFolder",
     [](auto& f)
     {
         f.getChildFile("empty").createDirectory();
         return renderTo(f, "empty");
     },
     1, "is a folder"},
    {"OutIsAFolderWithFiles",
     [](auto& f)
     {
         f.getChildFile("full").getChildFile("keep.txt").create();
         return renderTo(f, "full");
     },
     1, "is a folder"},
    {"OutIsOgg", [](auto& f) { return renderTo(f, "out.ogg"); }, 1,
     "cannot write '.ogg' files; the output must end in .wav, .aif, .aiff, .flac"},
    {"OutIsMp3", [](auto& f) { return renderTo(f, "out.mp3"); }, 1, "cannot write '.mp3' files"},
    {"OutIsTxt", [](auto& f) { return renderTo(f, "out.txt"); }, 1, "cannot write '.txt' files"},
    {"OutHasNoExtension", [](auto& f) { return renderTo(f, "out"); }, 1, "has no extension"},
    {"OutNameTooLong",
     [](auto& f) { return renderTo(f, (juce::String::repeatedString("n", 296) + ".wav").toRawUTF8()); }, 1,
     "file name is too long (300 bytes"},
    {"OutFolderMissing", [](auto& f) { return renderTo(f, "missing/out.wav"); }, 1,
     "its folder does not exist"},
    {"InIsAFolder",
     [](auto& f)
     {
         f.getChildFile("in.wav").deleteFile();
         f.getChildFile("in.wav").createDirectory();
         return renderTo(f, "out.wav");
     },
     1, "is a folder, not an audio file"},
    {"InMissing",
     [](auto& f) {
         return juce::StringArray{"render", f.getChildFile("none.wav").getFullPathName(), out(f)};
     },
     1, "does not exist"},
    {"OptionGivenTwice",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--block", "64", "--block", "128"});
     },
     1, "--block is given twice"},
    {"UnknownOption", [](auto& f) { return renderTo(f, "out.wav", {"--loud"}); }, 1, "unknown option --loud"},
    {"CompressedWav",
     [](auto& f)
     {
         return renderWav(f,
                          [](auto& s)
                          {
                              s.formatTag = 2;
                              s.bitsPerSample = 4;
                          });
     },
     1, "cannot be decoded: error in WAV/W64/RF64 file"},
    {"DataClaimsFourGigabytes",
     [](auto& f)
     {
         return renderWav(f,
                          [](auto& s)
                          {
                              s.framesHeld = 2000;
                              s.claimedDataBytes = 4294967280u;
                          });
     },
     0, "header claims 2147483640 frames, the file holds 2000"},
    {"Truncated",
     [](auto& f)
     {
         return renderWav(f,
                          [](auto& s)
                          {
                              s.framesHeld = 2399;
                              s.claimedDataBytes = 4800 * 2;
                          });
     },
     0, "its header claims 4800 frames, the file holds 2399; rendered those"},
    {"MetadataChunkClaimsFourGigabytes",
     [](auto& f)
     { return renderWav(f, [](auto& s) { s.chunksBeforeData = bextChunkClaiming(0xfffffff0u); }); },
     1, "cannot be decoded: error in WAV file. No 'data' chunk"},
    // libsndfile walked this file's damaged LIST chunk for ever (found by the audio reader's fuzzer).
    {"DamagedListChunk",
     [](auto& f)
     {
         juce::File(VORN_FUZZ_CORPUS "/audio-input/damaged-list-chunk-looped-for-ever.wav")
             .copyFileTo(f.getChildFile("in.wav"));
         return renderTo(f, "out.wav");
     },
     1, "cannot be decoded: error in WAV file. No 'data' chunk"},
    {"RateAboveTheRange", [](auto& f) { return renderWav(f, [](auto& s) { s.sampleRate = 768000; }); }, 1,
     "768000 Hz lies outside 8000 to 384000 Hz"},
    {"ResponseRateAboveTheRange",
     [](auto& f)
     {
         return juce::StringArray{"response", "--out", f.getChildFile("r.csv").getFullPathName(), "--rate",
                                  "768000"};
     },
     1, "from 8000 to 384000 Hz"},
    {"OversamplingIndexAsNumber",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--oversampling", "3"});
     },
     1, "oversampling takes OFF, 2x, 4x, 8x or 16x"},
    {"OversamplingFractionSet",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "oversampling=3.5"});
     },
     1, "got '3.5'"},
    {"AssetsAsJpeg",
     [](auto& f) {
         return juce::StringArray{"assets", f.getChildFile("sheet.jpg").getFullPathName()};
     },
     1, "cannot write '.jpg' files; the output must end in .png"},
    {"ResponseAsTxt",
     [](auto& f) {
         return juce::StringArray{"response", "--out", f.getChildFile("r.txt").getFullPathName()};
     },
     1, "the output must end in .csv, .png"},
    {"InIsNotAudio",
     [](auto& f)
     {
         f.getChildFile("in.wav").replaceWithText("not audio");
         return renderTo(f, "out.wav");
     },
     1, "is not a readable WAV, AIFF or FLAC file"},
    {"InHoldsNoAudio", [](auto& f) { return renderWav(f, [](auto& s) { s.framesHeld = 0; }); }, 1,
     "holds no audio"},
    {"InIsAFifo",
     [](auto& f)
     {
         const auto fifo = f.getChildFile("in.wav");
         fifo.deleteFile();
         ::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644);
         return renderTo(f, "out.wav");
     },
     1, "is not a regular file"},
    {"OutIsAFifo",
     [](auto& f)
     {
         ::mkfifo(f.getChildFile("pipe.wav").getFullPathName().toRawUTF8(), 0644);
         return renderTo(f, "pipe.wav");
     },
     1, "is not a regular file (a FIFO, socket or device)"},
    {"OutIsADevice", [](auto& f) { return renderTo(f, "/dev/null"); }, 1, "is not a regular file"},
    {"InHasFourChannels", [](auto& f) { return renderWav(f, [](auto& s) { s.channels = 4; }); }, 1,
     "only mono and stereo"},
    {"UnknownParameter",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "loudness=3"});
     },
     1, "unknown parameter ID 'loudness'"},
    {"ValueNotANumber",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "input=hot"});
     },
     1, "not a number"},
    {"ValueOutOfRange",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "input=19"});
     },
     1, "outside its range"},
    {"ValueNaN",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "input=nan"});
     },
     1, "not a number"},
    {"Oversampling32x",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--oversampling", "32x"});
     },
     1, "oversampling takes"},
    {"BlockZero",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--block", "0"});
     },
     1, "--block"},
    {"UnknownPreset",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--preset", "No Such Preset"});
     },
     1, "No Such Preset"},
    {"ResponseWithoutOut",
     [](auto&) {
         return juce::StringArray{"response", "--set", "high_boost=3"};
     },
     1, "needs --out"},
    {"ResponseRateNotANumber",
     [](auto& f) {
         return juce::StringArray{"response", "--out", out(f), "--rate", "fast"};
     },
     1, "--rate"},
    {"UnknownCommand", [](auto&) { return juce::StringArray{"frobnicate"}; }, 1, "unknown command"},
    {"HelpAfterACommand", [](auto& f) { return renderTo(f, "out.wav", {"--help"}); }, 0,
     "vorn-eq render IN OUT"},
    {"NoArguments", [](auto&) { return juce::StringArray{}; }, 1, "vorn-eq render IN OUT", true},
    // A write-protected OUT is refused as cp refuses it, also to root, who may write anything.
    {"OutIsWriteProtected",
     [](auto& f)
     {
         ::chmod(out(f).toRawUTF8(), 0444);
         return renderTo(f, "out.wav");
     },
     1, "out.wav: it is write-protected"},
    {"OutLinksToAWriteProtectedFile",
     [](auto& f)
     {
         f.getChildFile("kept.wav").replaceWithText("kept");
         ::chmod(f.getChildFile("kept.wav").getFullPathName().toRawUTF8(), 0444);
         ::symlink("kept.wav", f.getChildFile("link.wav").getFullPathName().toRawUTF8());
         return renderTo(f, "link.wav");
     },
     1, "link.wav: it is write-protected"},
    // After "--", and as an option's value, -h and --help are data.
    {"DashHAfterDoubleDash",
     [](auto& f) {
         return juce::StringArray{"render", "--", "-h", out(f)};
     },
     1, "-h does not exist"},
    {"HelpAfterDoubleDash",
     [](auto& f) {
         return juce::StringArray{"render", "--", "--help", out(f)};
     },
     1, "--help does not exist"},
    {"PresetNamedDashH",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--preset", "-h"});
     },
     1, "unknown factory preset '-h'"},
    {"UserPresetNamedDashH",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--user-preset", "-h"});
     },
     1, "unknown user preset '-h'"},
    {"SetValueDashH",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "--help"});
     },
     1, "--set expects id=value, got '--help'"},
    // A stepped selector, a choice or a switch takes one of its steps, never a value between them.
    {"SteppedSelectorBetweenSteps",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "low_freq=1.5"});
     },
     1,
     "low_freq takes one of its steps, by index or name: 0 (20 Hz), 1 (30 Hz), 2 (60 Hz), 3 (100 Hz); got "
     "'1.5'"},
    {"SwitchHalfOn",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "power=0.5"});
     },
     1, "power takes one of its steps, by index or name: 0 (Off), 1 (On); got '0.5'"},
    {"ChoiceBetweenSteps",
     [](auto& f) {
         return renderTo(f, "out.wav", {"--set", "lf_extension=0.5"});
     },
     1, "lf_extension takes one of its steps, by index or name: 0 (NORM), 1 (DEEP); got '0.5'"},
    {"SteppedSelectorByName",
     [](auto& f)
     {
         return renderTo(f, "out.wav",
                         {"--set", "low_freq=60 hz", "--set", "high_freq=8 kHz", "--set", "power=on"});
     },
     0, ""},
    // Samples that are not finite numbers are rendered as silence, and counted in a warning.
    {"NaNAndInfiniteSamples",
     [](auto& f)
     {
         auto audio = vorn::test::makeNoise(2, 4800, 0.2f);
         audio.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
         audio.setSample(1, 20, std::numeric_limits<float>::infinity());
         audio.setSample(0, 30, -std::numeric_limits<float>::infinity());
         writeWav(f.getChildFile("in.wav"), audio, 48000.0);
         return renderTo(f, "out.wav");
     },
     0,
     "3 samples were not a finite 32-bit number (NaN, infinite, or beyond +/-3.4e38); rendered as silence"},
    {"HugeDoubleSamples",
     [](auto& f)
     {
         vorn::test::wav::WavSpec spec;
         spec.formatTag = 3;
         spec.bitsPerSample = 64;
         spec.framesHeld = 4800;
         auto bytes = vorn::test::wav::makeWav(spec);
         const double huge = 1e300;
         const auto data = bytes.find("data") + 8;
         for (size_t frame : {5u, 6u})
             std::memcpy(bytes.data() + data + frame * sizeof huge, &huge, sizeof huge);
         writeBytes(f.getChildFile("in.wav"), bytes);
         return renderTo(f, "out.wav");
     },
     0,
     "2 samples were not a finite 32-bit number (NaN, infinite, or beyond +/-3.4e38); rendered as silence"},
};

class VornEqBadInput : public VornEqTool, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(VornEqBadInput, SaysWhatIsWrongAndDestroysNothing)
{
    const auto& c = GetParam();
    juce::File(out(folder)).replaceWithText("previous render");
    const auto args = c.prepare(folder);
    const auto before = snapshotFolder(folder);

    const auto result = runTool(args);
    EXPECT_EQ(result.exitCode, c.status) << result.output;
    EXPECT_TRUE(result.output.contains(c.message)) << result.output;
    if (c.status != 0 && !c.printsUsage)
    {
        EXPECT_EQ(result.output.trim().indexOf("\n"), -1) << "one line: " << result.output;
    }

    const auto after = snapshotFolder(folder);
    for (const auto& [name, bytes] : before)
    {
        if (c.status == 0 && name != "in.wav")
            continue;
        ASSERT_EQ(after.count(name), 1u) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }
    if (c.status != 0)
    {
        EXPECT_EQ(after.size(), before.size()) << "a file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqBadInput, ::testing::ValuesIn(badInputCases),
                         [](const auto& row) { return std::string(row.param.name); });

// What `vorn-eq presets` tells on stderr about the user preset file.
struct PresetFileCase
{
    const char* name;
    std::function<juce::File(const juce::File& folder)> prepare; // returns the file to point at
    const char* warning;                                         // empty: no warning expected
    const char* listed;                                          // a user preset the listing shows
};

juce::File fixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("user-presets").getChildFile(name);
}

const PresetFileCase presetFileCases[] = {
    {"Malformed", [](auto&) { return fixture("malformed.xml"); }, "cannot be used: it is not well-formed XML",
     ""},
    {"Empty", [](auto&) { return fixture("empty.xml"); }, "cannot be used: it is empty", ""},
    {"InvalidUtf8", [](auto&) { return fixture("invalid-utf8.xml"); },
     "cannot be used: it is not well-formed XML", ""},
    {"Latin1Name", [](auto&) { return fixture("latin1-name.xml"); }, "was read with 1 byte that is not UTF-8",
     "Last"},
    {"Folder",
     [](auto& f)
     {
         f.getChildFile("folder.xml").createDirectory();
         return f.getChildFile("folder.xml");
     },
     "cannot be used: it is a folder, not a file", ""},
    {"SymbolicLinkLoop",
     [](auto& f)
     {
         const auto link = f.getChildFile("loop.xml");
         link.createSymbolicLink(link, true);
         return link;
     },
     "cannot be used: it is a symbolic link that loops back on itself", ""},
    {"WrongRoot", [](auto&) { return fixture("wrong-root.xml"); }, "cannot be used: its root element is <",
     ""},
    {"FiftyThousandLevelsDeep",
     [](auto& f)
     {
         const auto file = f.getChildFile("deep.xml");
         writeBytes(file, juce::String::repeatedString("<a>", 50000).toStdString() +
                              juce::String::repeatedString("</a>", 50000).toStdString());
         return file;
     },
     "cannot be used: its elements are nested deeper than 64 levels", ""},
    {"NonFiniteValues", [](auto&) { return fixture("non-finite-values.xml"); },
     "preset 'Poisoned': input=\"nan\" left out, not a finite number", "Poisoned"},
    {"NamesDifferingInCase", [](auto&) { return fixture("names-differing-in-case.xml"); },
     "user presets 'Warm Bass' and 'WARM bass' differ only in letter case", "WARM bass"},
    {"RelativePath",
     [](auto& f)
     {
         fixture("tag-case.xml").copyFileTo(f.getChildFile("relative.xml"));
         return juce::File(); // the test points at "relative.xml" from the folder
     },
     "", "Lower Case Tags"},
};

class VornEqPresetFile : public VornEqTool, public ::testing::WithParamInterface<PresetFileCase>
{
};

TEST_P(VornEqPresetFile, PresetsSaysWhatIsWrongWithTheFile)
{
    const auto& c = GetParam();
    const auto file = c.prepare(folder);
    vorn::test::presets::PresetFolder presetFolder;
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    if (file == juce::File())
    {
        setenv(vorn::test::presets::userPresetsVariable, "relative.xml", 1);
        folder.setAsCurrentWorkingDirectory();
    }
    else
    {
        presetFolder.redirectTo(file);
    }
    const auto errors = runTool({"presets"}, juce::ChildProcess::wantStdErr);
    const auto listing = runTool({"presets"}, juce::ChildProcess::wantStdOut);
    previousFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ(errors.exitCode, 0) << "creating the processor must survive the file";
    const juce::String warning(c.warning), listed(c.listed);
    EXPECT_TRUE(warning.isEmpty() ? errors.output.isEmpty() : errors.output.contains(warning))
        << errors.output;
    EXPECT_TRUE(listing.output.contains(listed.isEmpty() ? juce::String("(0 user presets)") : listed))
        << listing.output;
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqPresetFile, ::testing::ValuesIn(presetFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(VornEqTool, OversamplingTakesLabelsAndFactors)
{
    const struct
    {
        const char* text;
        int index;
    } cases[] = {{"OFF", 0}, {"off", 0}, {"2x", 1}, {"4X", 2}, {"8x", 3},   {"16x", 4},
                 {"2", 1},   {"4", 2},   {"8", 3},  {"16", 4}, {" 16X ", 4}};
    for (const auto& c : cases)
        for (const auto viaSet : {false, true})
        {
            VornSchematicPluginAudioProcessor processor;
            vorn::eq::ProcessorSettings settings;
            if (viaSet)
                settings.sets.emplace_back("oversampling", c.text);
            else
                settings.oversampling = c.text;
            vorn::eq::applyProcessorSettings(processor, settings);
            EXPECT_EQ(processor.getParameterTree().getRawParameterValue("oversampling")->load(),
                      (float) c.index)
                << c.text << (viaSet ? " via --set" : "");
        }
}

// --set takes what the editor's value field takes, and means the same by it; only where the editor
// would round to a neighbour or clamp does --set refuse (BadInput rows).
TEST_F(VornEqTool, SetTakesWhatTheEditorTakes)
{
    const struct
    {
        const char* id;
        const char* text;
        float value;
    } cases[] = {{"high_freq", "10k", 4.0f},
                 {"high_freq", "10 kHz", 4.0f},
                 {"high_freq", "16K", 6.0f},
                 {"low_freq", "60 Hz", 2.0f},
                 {"input", "+6dB", 6.0f},
                 {"input", "0,5", 0.5f},
                 {"output",
                  "\xe2\x88\x92"
                  "3",
                  -3.0f},
                 {"high_atten_slope", "24 dB/oct", 3.0f},
                 {"lf_extension", "EXT", 1.0f}};
    for (const auto& c : cases)
    {
        VornSchematicPluginAudioProcessor processor;
        vorn::eq::ProcessorSettings settings;
        settings.sets.emplace_back(c.id, juce::String::fromUTF8(c.text));
        vorn::eq::applyProcessorSettings(processor, settings);
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(c.id)->load(), c.value)
            << c.id << "=" << c.text;
        const auto& info = *std::find_if(parameterTable.begin(), parameterTable.end(),
                                         [&c](const auto& row) { return juce::String(row.id) == c.id; });
        EXPECT_EQ(vorn::editor::parseTypedValue(info, juce::String::fromUTF8(c.text)), c.value) << c.text;
    }
}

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

TEST_F(VornEqTool, AFailedRunLeavesAnExistingOutputUntouched)
{
    const auto target = folder.getChildFile("keep.wav");
    target.replaceWithText("previous render");
    const auto result =
        runTool({"render", input.getFullPathName(), target.getFullPathName(), "--set", "input=99"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(target.loadFileAsString(), "previous render");
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 2);
}

// A stopped render removes its temporary file and leaves OUT as it was.
class VornEqStopped : public VornEqTool, public ::testing::WithParamInterface<int>
{
};

// True once the process has a file open in folder other than the input: the output being written, named
// or not (an unnamed one shows as "folder/#inode (deleted)").
bool isWritingIn(pid_t pid, const juce::File& folder, const juce::File& input)
{
    const juce::File fds("/proc/" + juce::String(pid) + "/fd");
    for (const auto& fd :
         fds.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto target = fd.getLinkedTarget().getFullPathName();
        if (target.startsWith(folder.getFullPathName() + "/") && target != input.getFullPathName())
            return true;
    }
    return false;
}

TEST_P(VornEqStopped, LeavesNoTemporaryFile)
{
    const auto longInput = folder.getChildFile("long.wav");
    writeWav(longInput, vorn::test::makeNoise(2, 48000 * 60, 0.2f), 48000.0);
    const auto target = folder.getChildFile("out.wav");
    target.replaceWithText("previous render");
    const auto before = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);

    const auto pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const rlimit noCore{0, 0}; // SIGQUIT would dump one
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execl(VORN_EQ_PATH, VORN_EQ_PATH, "render", longInput.getFullPathName().toRawUTF8(),
                target.getFullPathName().toRawUTF8(), "--oversampling", "16x", (char*) nullptr);
        ::_exit(127);
    }
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i)
        if (!(writing = isWritingIn(pid, folder, longInput)))
            juce::Thread::sleep(10);
    juce::Thread::sleep(50);
    ::kill(pid, GetParam());
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the render never started writing";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "status " << status;
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), before)
        << "a file was left behind";
    EXPECT_EQ(target.loadFileAsString(), "previous render");
}

// SIGKILL cannot be caught: the output is written unnamed, so that the file system takes it back.
INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqStopped,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

// Runs vorn-eq with arguments that are raw bytes, as a shell passes them, in a given working folder, under
// a file-size limit or as the user "nobody". status is the exit code, or minus the signal that ended it.
struct RawRun
{
    std::vector<std::string> args;
    std::string workingFolder;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asNobody = false;
    std::shared_ptr<vorn::test::SmallDisk> disk; // kept mounted for the run
    juce::String skip;                           // why the row cannot run here
};

RawRun rawRun(std::vector<std::string> args, std::string workingFolder = {})
{
    RawRun run;
    run.args = std::move(args);
    run.workingFolder = std::move(workingFolder);
    return run;
}

RunResult runRaw(const RawRun& run)
{
    std::vector<char*> argv{const_cast<char*>(VORN_EQ_PATH)};
    for (const auto& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Run through a descriptor opened here, so that "nobody" needs no way into the build folder (a
    // checkout under a private folder keeps it out).
    const int tool = ::open(VORN_EQ_PATH, O_RDONLY | O_CLOEXEC);
    if (tool < 0)
        return {-1, "cannot open the tool"};
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
    {
        ::close(tool);
        return {-1, "no pipe"};
    }
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (!run.workingFolder.empty() && ::chdir(run.workingFolder.c_str()) != 0)
            ::_exit(126);
        const rlimit limit{run.fileSizeLimit, run.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (run.asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::fexecve(tool, argv.data(), environ);
        ::_exit(127);
    }
    ::close(tool);
    ::close(pipeEnds[1]);
    juce::MemoryOutputStream output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            output.write(buffer, (size_t) got);
        else if (errno != EINTR)
            break;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status),
            vorn::test::withoutFrameworkBanner(output.toString())};
}

// Odd names and the system's limits: each run fails in one line saying why, and OUT and its folder are
// left as they were.
struct RawRunCase
{
    const char* name;
    std::function<RawRun(const juce::File& folder)> prepare; // makes the files; says how to run
    const char* message;
};

std::string raw(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

const RawRunCase rawRunCases[] = {
    {"OutNameNotUtf8",
     [](auto& f) {
         return rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out\xe9.wav"});
     },
     "/out\\xe9.wav' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only"},
    {"OutFolderNameNotUtf8",
     [](auto& f)
     {
         ::mkdir((raw(f) + "/mix\xe9").c_str(), 0755);
         return rawRun({"render", raw(f) + "/in.wav", raw(f) + "/mix\xe9/out.wav"});
     },
     "/mix\\xe9/out.wav' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only"},
    {"RelativeOutInAWorkingFolderNotUtf8",
     [](auto& f)
     {
         ::mkdir((raw(f) + "/mix\xe9").c_str(), 0755);
         return rawRun({"render", raw(f) + "/in.wav", "out.wav"}, raw(f) + "/mix\xe9");
     },
     "the working folder's name is not UTF-8, so 'out.wav' cannot be found from it"},
    // Past `ulimit -f` the write fails (EFBIG) and takes the ordinary path instead of a SIGXFSZ death.
    {"FileSizeLimit",
     [](auto& f)
     {
         writeWav(f.getChildFile("in.wav"), vorn::test::makeNoise(2, 48000, 0.2f), 48000.0);
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out.wav"});
         run.fileSizeLimit = 64 * 1024;
         return run;
     },
     "/out.wav: file too large"},
    {"ReadOnlyFileSystem",
     [](auto& f)
     {
         auto disk = std::make_shared<vorn::test::SmallDisk>();
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(disk->root()) + "/out.wav"});
         run.disk = disk;
         if (!disk->available())
             run.skip = disk->reason();
         else
         {
             disk->file("out.wav").replaceWithText("previous render");
             if (::mount(nullptr, raw(disk->root()).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                 run.skip = "cannot remount read-only";
         }
         return run;
     },
     "/out.wav: read-only file system"},
    // An ordinary user may not replace a file that only its owner may write, though the folder is open.
    {"AnotherUsersFile",
     [](auto& f)
     {
         auto run = rawRun({"render", raw(f) + "/in.wav", raw(f) + "/out.wav"});
         run.asNobody = true;
         if (::geteuid() != 0)
             run.skip = "needs root to make a file that another user owns";
         ::chmod(raw(f).c_str(), 0777);
         return run;
     },
     "/out.wav: it is write-protected"},
};

class VornEqRawRun : public VornEqTool, public ::testing::WithParamInterface<RawRunCase>
{
};

TEST_P(VornEqRawRun, RefusesInOneLineAndLeavesEverythingAsItWas)
{
    const auto& c = GetParam();
    juce::File(out(folder)).replaceWithText("previous render");
    const auto run = c.prepare(folder);
    if (run.skip.isNotEmpty())
        GTEST_SKIP() << run.skip.toStdString();
    const auto before = snapshotFolder(folder);
    const auto diskBefore = run.disk != nullptr ? snapshotFolder(run.disk->root()) : decltype(before){};

    const auto result = runRaw(run);
    if (run.disk != nullptr)
        ::mount(nullptr, raw(run.disk->root()).c_str(), nullptr, MS_REMOUNT, nullptr);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.contains(c.message)) << result.output;
    EXPECT_EQ(result.output.trim().indexOf("\n"), -1) << "one line: " << result.output;
    EXPECT_EQ(snapshotFolder(folder), before) << "a file was changed or left behind";
    if (run.disk != nullptr)
    {
        EXPECT_EQ(snapshotFolder(run.disk->root()), diskBefore);
    }
    std::filesystem::remove_all(raw(folder)); // names the framework cannot spell
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqRawRun, ::testing::ValuesIn(rawRunCases),
                         [](const auto& row) { return std::string(row.param.name); });

// What `vorn-eq params` prints as a default is what --set takes, meaning the same value, for every
// parameter; and every step is taken by its index and by its name.
class VornEqParamsAgree : public VornEqTool, public ::testing::WithParamInterface<ParameterInfo>
{
};

TEST_P(VornEqParamsAgree, ThePrintedDefaultSetsTheDefault)
{
    const auto& info = GetParam();
    static const auto listing = runTool({"params"}, juce::ChildProcess::wantStdOut).output;
    juce::StringArray lines;
    lines.addLines(listing);
    juce::String line;
    for (const auto& candidate : lines)
        if (candidate.upToFirstOccurrenceOf(" ", false, false) == info.id)
            line = candidate.trimEnd();
    ASSERT_TRUE(line.isNotEmpty()) << listing;

    // "2 (60 Hz)": the value and its name; "4x": a name alone.
    juce::StringArray printed;
    if (line.endsWith(")"))
    {
        const auto open = line.lastIndexOf(" (");
        printed.add(line.substring(line.substring(0, open).lastIndexOf(" ") + 1, open));
        printed.add(line.substring(open + 2, line.length() - 1));
    }
    else
        printed.add(line.substring(line.lastIndexOf(" ") + 1));

    for (const auto& text : printed)
    {
        VornSchematicPluginAudioProcessor processor;
        setParameter(processor, info.id, info.start == info.defaultValue ? info.end : info.start);
        vorn::eq::ProcessorSettings settings;
        settings.sets.emplace_back(info.id, text);
        ASSERT_NO_THROW(vorn::eq::applyProcessorSettings(processor, settings)) << info.id << "=" << text;
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(info.id)->load(), info.defaultValue)
            << info.id << "=" << text << " from: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqParamsAgree, ::testing::ValuesIn(parameterTable),
                         [](const auto& row) { return std::string(row.param.id); });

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

TEST_F(VornEqTool, ResponseWritesTheMeasuredCurveAsCsv)
{
    const auto csv = folder.getChildFile("response.csv");
    const auto result = runTool(
        {"response", "--set", "high_boost=10", "--set", "high_freq=4", "--out", csv.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines(csv.loadFileAsString().trim());
    EXPECT_EQ(lines[0], "frequency_hz,magnitude_db");
    double peakHz = 0, peakDb = -100, lowDb = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto hz = lines[i].upToFirstOccurrenceOf(",", false, false).getDoubleValue();
        const auto db = lines[i].fromFirstOccurrenceOf(",", false, false).getDoubleValue();
        if (db > peakDb)
            peakDb = db, peakHz = hz;
        if (std::abs(hz - 1000.0) < 30.0)
            lowDb = db;
    }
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
juce::Image readPng(const juce::File& file)
{
    juce::FileInputStream stream(file);
    return stream.openedOk() ? juce::PNGImageFormat().decodeImage(stream) : juce::Image();
}

TEST_F(VornEqTool, SnapshotWritesTheEditorAtTheRequestedSize)
{
    const auto standard = folder.getChildFile("editor.png");
    auto result = runTool({"snapshot", standard.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto image = readPng(standard);
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 1152, 600));

    const auto small = folder.getChildFile("small.png");
    result = runTool({"snapshot", small.getFullPathName(), "--size", "960x500", "--preset", "3", "--set",
                      "high_boost=6", "--levels", "0.5,0.9", "--heat", "0.6", "--missing-images"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    image = readPng(small);
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 960, 500));
}

TEST_F(VornEqTool, SnapshotRefusesBadInputWithOneLineAndWritesNothing)
{
    const auto out = folder.getChildFile("shot.png");
    const auto existing = folder.getChildFile("existing.png");
    existing.replaceWithText("keep me");
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{"snapshot", out.getFullPathName(), "--size", "0x500"}, "--size"},
        {{"snapshot", out.getFullPathName(), "--size", "960"}, "--size"},
        {{"snapshot", out.getFullPathName(), "--size", "-960x500"}, "--size"},
        {{"snapshot", out.getFullPathName(), "--size", "99999x500"}, "--size"},
        {{"snapshot", out.getFullPathName(), "--levels", "0.5"}, "--levels"},
        {{"snapshot", out.getFullPathName(), "--levels", "a,b"}, "--levels"},
        {{"snapshot", out.getFullPathName(), "--heat", "nan"}, "--heat"},
        {{"snapshot", out.getFullPathName(), "--heat"}, "needs a value"},
        {{"snapshot", out.getFullPathName(), "--set", "nonsense=1"}, "unknown parameter"},
        {{"snapshot", out.getFullPathName(), "--preset", "No Such Preset"}, "preset"},
        {{"snapshot", out.getFullPathName(), "--colour", "red"}, "unknown option"},
        {{"snapshot"}, "usage"},
        {{"snapshot", folder.getChildFile("shot.jpg").getFullPathName()}, ".png"},
        {{"snapshot", folder.getChildFile("missing/shot.png").getFullPathName()}, "does not exist"},
        {{"snapshot", existing.getFullPathName(), "--size", "1x"}, "--size"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.contains(c.message)) << result.output;
        EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << result.output;
    }
    EXPECT_FALSE(out.exists());
    EXPECT_EQ(existing.loadFileAsString(), "keep me");
}

// Every file the tool writes, on a disk with too little room for it: the run fails in one line naming
// the file and the reason, and the disk is left as it was (the previous OUT byte for byte, no
// temporary file).
struct FullDiskCase
{
    const char* name;
    const char* outName; // on the small disk
    std::function<juce::StringArray(const juce::File& in, const juce::File& out)> args;
};

const FullDiskCase fullDiskCases[] = {
    {"RenderWav", "out.wav", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"RenderAiff", "out.aiff", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"RenderFlac", "out.flac", [](auto& in, auto& out) { return renderArgs(in, out); }},
    {"SnapshotPng", "shot.png",
     [](auto&, auto& out) {
         return juce::StringArray{"snapshot", out.getFullPathName()};
     }},
    {"ResponseCsv", "curve.csv",
     [](auto&, auto& out) {
         return juce::StringArray{"response", "--out", out.getFullPathName()};
     }},
    {"ResponsePng", "curve.png",
     [](auto&, auto& out) {
         return juce::StringArray{"response", "--out", out.getFullPathName()};
     }},
    {"Assets", "sheet.png",
     [](auto&, auto& out) {
         return juce::StringArray{"assets", out.getFullPathName()};
     }},
    {"Demo", "demo-input.wav",
     [](auto&, auto& out) {
         return juce::StringArray{"demo", out.getParentDirectory().getFullPathName()};
     }},
};

class VornEqFullDisk : public VornEqTool, public ::testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(VornEqFullDisk, FailsNamingTheReasonAndKeepsThePreviousFile)
{
    const auto& c = GetParam();
    vorn::test::SmallDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const auto target = disk.file(c.outName);
    target.replaceWithText("previous output");
    disk.fillLeaving(2048);
    const auto before = snapshotFolder(disk.root());

    const auto result = runTool(c.args(input, target));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(
        result.output.contains("cannot write " + target.getFullPathName() + ": no space left on device"))
        << result.output;
    EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << "one line: " << result.output;
    EXPECT_EQ(snapshotFolder(disk.root()), before);
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqFullDisk, ::testing::ValuesIn(fullDiskCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder the demo made for itself goes again when the demo fails in it.
TEST_F(VornEqTool, DemoOnAFullDiskLeavesNoFolderBehind)
{
    vorn::test::SmallDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    disk.fillLeaving(2048);
    const auto before = snapshotFolder(disk.root());
    const auto result = runTool({"demo", disk.file("new-demo").getFullPathName()});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.contains("no space left on device")) << result.output;
    EXPECT_FALSE(disk.file("new-demo").exists());
    EXPECT_EQ(snapshotFolder(disk.root()), before);
}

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

// Integer output clips at full scale (never wraps round) and says so once, with the peak; float
// WAV keeps the overs and says nothing.
TEST_F(VornEqTool, IntegerOutputThatClipsSaysSoOnce)
{
    const auto hot = folder.getChildFile("hot.wav");
    writeWav(hot, vorn::test::makeNoise(2, 9600, 1.9f), 48000.0);
    for (const auto* name : {"hot-out.wav", "hot-out.aiff", "hot-out.flac"})
    {
        SCOPED_TRACE(name);
        const auto out = folder.getChildFile(name);
        const auto result =
            runTool({"render", hot.getFullPathName(), out.getFullPathName(), "--oversampling", "OFF"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto rendered = readAudio(out);
        if (out.hasFileExtension("wav"))
        {
            EXPECT_TRUE(result.output.isEmpty()) << result.output;
            EXPECT_GT(rendered.getMagnitude(0, rendered.getNumSamples()), 1.0f);
            continue;
        }
        EXPECT_TRUE(result.output.contains(out.getFullPathName() + " clipped: the output peaks at +"))
            << result.output;
        EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << "once: " << result.output;
        // Clipped, not wrapped: the loudest stretch stays near full scale rather than flipping sign.
        int nearFullScale = 0;
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            nearFullScale += std::abs(rendered.getSample(0, i)) > 0.99f;
        EXPECT_GT(nearFullScale, 100);
    }
}

// Every bound `vorn-eq params` prints is accepted by --set, both ends of every numeric parameter.
TEST_F(VornEqTool, EveryPrintedBoundIsAccepted)
{
    const auto listing = runTool({"params"}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ(listing.exitCode, 0);
    juce::StringArray lows, highs;
    juce::StringArray lines;
    lines.addLines(listing.output);
    for (const auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens(line, " ", "");
        const auto dots = tokens.indexOf("..");
        if (dots < 1 || dots + 1 >= tokens.size())
            continue;
        lows.add("--set");
        lows.add(tokens[0] + "=" + tokens[dots - 1]);
        highs.add("--set");
        highs.add(tokens[0] + "=" + tokens[dots + 1]);
    }
    ASSERT_GE(lows.size(), 2 * 8) << listing.output;
    EXPECT_TRUE(lows.contains("high_q=0.55")) << lows.joinIntoString(" ");
    for (const auto* bounds : {&lows, &highs})
    {
        auto args = renderTo(folder, "bounds.wav", *bounds);
        const auto result = runTool(args);
        EXPECT_EQ(result.exitCode, 0) << bounds->joinIntoString(" ") << ": " << result.output;
    }
}

// One number syntax for every option that takes a number: spaces around it, a sign and an exponent
// are fine everywhere; hex, a decimal comma, inf and nan nowhere.
TEST(VornEqNumbers, OneSyntaxForEveryOption)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"48000", 48000.0},
                 {"1e5", 1e5},
                 {" 64", 64.0},
                 {"+2", 2.0},
                 {"-0.5", -0.5},
                 {".5", 0.5},
                 {"5.", 5.0},
                 {"2.5E-1", 0.25},
                 {"0x10", {}},
                 {"1,5", {}},
                 {"inf", {}},
                 {"nan", {}},
                 {"1e999", std::numeric_limits<double>::infinity()},
                 {"1e-999", 0.0},
                 {"", {}},
                 {"-", {}},
                 {"1e", {}},
                 {"e5", {}},
                 {"--5", {}},
                 {"5 5", {}},
                 {"0.55", 0.55}};
    for (const auto& c : cases)
        EXPECT_EQ(vorn::eq::parseNumber(c.text), c.value) << "'" << c.text << "'";
    EXPECT_EQ(vorn::eq::parseWholeNumber("1e3", 1, 65536), 1000);
    EXPECT_EQ(vorn::eq::parseWholeNumber("64.5", 1, 65536), std::nullopt);
    EXPECT_EQ(vorn::eq::parseWholeNumber("65537", 1, 65536), std::nullopt);
}

TEST_F(VornEqTool, EveryNumericOptionTakesTheSameSyntax)
{
    const auto shot = folder.getChildFile("shot.png").getFullPathName();
    const auto csv = folder.getChildFile("r.csv").getFullPathName();
    const struct
    {
        juce::StringArray args;
        int status;
    } cases[] = {
        {renderTo(folder, "a.wav", {"--block", "1e3"}), 0},
        {renderTo(folder, "b.wav", {"--block", " 64"}), 0},
        {renderTo(folder, "c.wav", {"--set", "input=-1e0"}), 0},
        {{"response", "--out", csv, "--rate", "4.41e4"}, 0},
        {{"snapshot", shot, "--size", "4.8e2x2.5e2"}, 0},
        {renderTo(folder, "d.wav", {"--block", "0x40"}), 1},
        {renderTo(folder, "e.wav", {"--set", "input=0x1"}), 1},
        {{"response", "--out", csv, "--rate", "0xbb80"}, 1},
        {{"snapshot", shot, "--size", "0x1e0x250"}, 1},
        {{"snapshot", shot, "--heat", "0x1"}, 1},
    };
    for (const auto& c : cases)
    {
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, c.status) << c.args.joinIntoString(" ") << ": " << result.output;
    }
}

// OUT that is a symbolic link: the file it points to is replaced and the link stays; an existing
// OUT keeps its permission bits.
TEST_F(VornEqTool, OutKeepsItsLinkAndItsPermissions)
{
    const auto real = folder.getChildFile("real.wav");
    const auto link = folder.getChildFile("link.wav");
    real.replaceWithText("previous render");
    ::chmod(real.getFullPathName().toRawUTF8(), 0640);
    ASSERT_EQ(::symlink("real.wav", link.getFullPathName().toRawUTF8()), 0);

    const auto result = runTool({"render", input.getFullPathName(), link.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    struct stat linkInfo
    {
    }, realInfo{};
    ASSERT_EQ(::lstat(link.getFullPathName().toRawUTF8(), &linkInfo), 0);
    ASSERT_EQ(::lstat(real.getFullPathName().toRawUTF8(), &realInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    EXPECT_EQ(realInfo.st_mode & 07777, 0640u);
    EXPECT_EQ(readAudio(real).getNumChannels(), 2);
}

// As cp keeps a file's owner and group when it writes over it, so does the replacement, where the user
// may give them (an administrator: always).
TEST_F(VornEqTool, OutKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only an administrator can make a file another user's";
    const auto target = folder.getChildFile("theirs.wav");
    target.replaceWithText("previous render");
    ASSERT_EQ(::chown(target.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0664), 0);

    const auto result = runTool({"render", input.getFullPathName(), target.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// As README says: OUT is replaced by a new file, so another name of the old one keeps the old content.
TEST_F(VornEqTool, AHardLinkOfOutKeepsTheOldContent)
{
    const auto target = folder.getChildFile("out.wav");
    const auto other = folder.getChildFile("other-name.wav");
    target.replaceWithText("previous render");
    ASSERT_EQ(::link(target.getFullPathName().toRawUTF8(), other.getFullPathName().toRawUTF8()), 0);

    const auto result = runTool({"render", input.getFullPathName(), target.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(other.loadFileAsString(), "previous render");
    EXPECT_EQ(readAudio(target).getNumChannels(), 2);
}

// In a sticky folder only a file's owner may have it replaced; the refusal says so before any work.
TEST_F(VornEqTool, AnotherUsersFileInAStickyFolderIsRefusedWithTheReason)
{
    if (::geteuid() != 0 || !juce::File("/usr/bin/setpriv").existsAsFile())
        GTEST_SKIP() << "needs an administrator to run the tool as another user (setpriv)";
    const auto sticky = folder.getChildFile("shared");
    ASSERT_TRUE(sticky.createDirectory());
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(::chmod(sticky.getFullPathName().toRawUTF8(), 01777), 0);
    const auto theirs = sticky.getChildFile("theirs.wav");
    theirs.replaceWithText("someone else's render");
    ASSERT_EQ(::chmod(theirs.getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_EQ(::chmod(input.getFullPathName().toRawUTF8(), 0644), 0);

    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                "--clear-groups", VORN_EQ_PATH, "render",
                                                input.getFullPathName(), theirs.getFullPathName()}));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE(process.waitForProcessToFinish(30000));
    EXPECT_EQ(process.getExitCode(), 1u) << output;
    EXPECT_TRUE(output.contains("it belongs to another user and its folder is sticky")) << output;
    EXPECT_EQ(theirs.loadFileAsString(), "someone else's render");
    EXPECT_EQ(sticky.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
}

} // namespace
