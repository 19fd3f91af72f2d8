// The vorn-eq binary, run as a user runs it.

#include "AudioInput.h"
#include "Options.h"
#include "PresetTestHelpers.h"
#include "Render.h"
#include "SmallDisk.h"
#include "VornEqToolHelpers.h"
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
using namespace vorn::test::tool;
// One row per way a user can hand the tool something it must refuse or warn about. Each row's files
// are made in a fresh folder; afterwards every file there must be byte-identical (the input always,
// and after a failure everything, with no temporary file left behind).
struct BadInputCase
{
    const char* name;
    // Called after SetUp has made in.wav and the test has put "previous render" into out.wav, so a
    // row may replace, protect or link to either.
    std::function<juce::StringArray(const juce::File& folder)>
        prepare; // makes the files, returns the arguments
    // 0 for rows that warn or succeed, 1 for refusals; it also decides how strictly the files are
    // compared afterwards.
    int status;
    // A part of the expected output, not the whole. An empty text matches whatever is printed.
    const char* message;
    // Lifts the one-line rule for a failing row whose answer is the usage text.
    bool printsUsage = false; // several lines, by design
};

// Renders an input made from the default spec as changed by edit.
juce::StringArray renderWav(const juce::File& folder,
                            const std::function<void(vorn::test::wav::WavSpec&)>& edit)
{
    // The edit is applied before makeWav builds the bytes, and the result replaces the in.wav of
    // the fixture.
    vorn::test::wav::WavSpec spec;
    edit(spec);
    writeBytes(folder.getChildFile("in.wav"), vorn::test::wav::makeWav(spec));
    return renderTo(folder, "out.wav");
}

// The chunk holds 16 spaces while its size field states the given number of bytes, so a reader
// that trusts the field skips far past the end of the file.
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
         // A tab counts as blank just as the space does.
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
         // The largest double is about 1.8e308, so this value cannot be held. The message must
         // still quote it as typed and give the range.
         return renderTo(f, "out.wav", {"--set", "input=1e309"});
     },
     1, "value 1e309 for input lies outside its range -18 .. 18"},
    {"SetBetweenTwoPositions",
     [](auto& f) {
         // 8 kHz and 10 kHz are both steps of this selector, as other tests here show; 9k must be
         // refused rather than moved to one of them.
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
         // The value begins with a dash, yet it has to be taken as the value of --levels and
         // refused for its sign, not reported as an unknown option.
         return juce::StringArray{"snapshot", f.getChildFile("s.png").getFullPathName(), "--levels", "-1,-1"};
     },
     1, "--levels expects IN,OUT as two linear peak amplitudes from 0"},
    {"OutIsIn", [](auto& f) { return renderTo(f, "in.wav"); }, 1, "is the input file"},
    {"OutIsALinkToIn",
     [](auto& f)
     {
         // The link has another path but leads to the same file. Comparing path names alone would
         // let the render overwrite its own input.
         f.getChildFile("in.wav").createSymbolicLink(f.getChildFile("link.wav"), true);
         return renderTo(f, "link.wav");
     },
     1, "is the input file"},
    {"OutIsAHardLinkToIn",
     [](auto& f)
     {
         ::link(in(f).toRawUTF8(), f.getChildFile("hard.wav").getFullPathName().toRawUTF8());
         // A hard link has no target to resolve: both names are equal entries for one file, so
         // only the identity of the file itself shows that they match.
         return renderTo(f, "hard.wav");
     },
     1, "is the input file"},
    {"OutIsAnEmptyFolder",
     [](auto& f)
     {
         // An empty folder gets a row of its own because, unlike a full one, it can be removed by
         // a plain delete and replaced by the output.
         f.getChildFile("empty").createDirectory();
         return renderTo(f, "empty");
     },
     1, "is a folder"},
    {"OutIsAFolderWithFiles",
     [](auto& f)
     {
         // create() also makes the missing parent folder, so this one call gives "full" and the
         // file in it.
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
         // The file has to go first, as a folder cannot be made under a name that is taken.
         f.getChildFile("in.wav").deleteFile();
         f.getChildFile("in.wav").createDirectory();
         return renderTo(f, "out.wav");
     },
     1, "is a folder, not an audio file"},
    {"InMissing",
     [](auto& f) {
         // Written out by hand because renderTo names in.wav as the input, and that file exists.
         return juce::StringArray{"render", f.getChildFile("none.wav").getFullPathName(), out(f)};
     },
     1, "does not exist"},
    {"OptionGivenTwice",
     [](auto& f) {
         // Both values are acceptable alone, so the repetition is what gets refused.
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
                              // At the 2 bytes per frame of the default spec, 4294967280 bytes
                              // make the 2147483640 frames of the message. The render must go by
                              // the 2000 frames present and still exit with 0.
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
                              // One frame less than half of the claim: 9600 bytes at 2 bytes per
                              // frame are the 4800 frames claimed.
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
         // Copied over in.wav so that the run works in the fresh folder and not on the corpus.
         // Should the reader loop again, runTool's time limit ends the run with -2 and the row
         // fails instead of hanging.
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
         // No audio file is involved: the limits that hold for a file's rate are applied to the
         // option too.
         return juce::StringArray{"response", "--out", f.getChildFile("r.csv").getFullPathName(), "--rate",
                                  "768000"};
     },
     1, "from 8000 to 384000 Hz"},
    {"OversamplingIndexAsNumber",
     [](auto& f) {
         // Bare numbers are read as factors, so 3 is refused although an index 3 exists and stands
         // for 8x.
         return renderTo(f, "out.wav", {"--oversampling", "3"});
     },
     1, "oversampling takes OFF, 2x, 4x, 8x or 16x"},
    {"OversamplingFractionSet",
     [](auto& f) {
         // Takes the --set way to the same parameter, where a value between two indexes must be
         // refused rather than rounded.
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
         // The name still ends in .wav, so the refusal has to come from the content.
         f.getChildFile("in.wav").replaceWithText("not audio");
         return renderTo(f, "out.wav");
     },
     1, "is not a readable WAV, AIFF or FLAC file"},
    {"InHoldsNoAudio", [](auto& f) { return renderWav(f, [](auto& s) { s.framesHeld = 0; }); }, 1,
     "holds no audio"},
    {"InIsAFifo",
     [](auto& f)
     {
         // Opening a FIFO for reading waits until someone writes to it. The tool must look at the
         // file type before it opens the input, or this run would last until the time limit.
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
         // The same wait applies when writing to a FIFO without a reader, so the output is checked
         // before it is opened as well.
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
         // One above the upper bound of 18; SetBeyondADouble covers a number far outside.
         return renderTo(f, "out.wav", {"--set", "input=19"});
     },
     1, "outside its range"},
    {"ValueNaN",
     [](auto& f) {
         // Comparisons with NaN are false, so a check for "below the minimum or above the maximum"
         // would let it pass. It is therefore expected to fail as not a number.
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
         // The setting itself is valid, which leaves the missing --out as the reason.
         return juce::StringArray{"response", "--set", "high_boost=3"};
     },
     1, "needs --out"},
    {"ResponseRateNotANumber",
     [](auto& f) {
         // out.wav is not an ending that response writes either; the row passes if the message
         // names --rate.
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
         // out.wav already exists here, because the test writes it before it calls prepare. The
         // mode does not hinder the clean-up, since deleting a file needs write permission on its
         // folder.
         return renderTo(f, "out.wav");
     },
     1, "out.wav: it is write-protected"},
    {"OutLinksToAWriteProtectedFile",
     [](auto& f)
     {
         // The protection is on the target, so the tool has to follow the link to see it, while
         // the message names the link the user typed. The relative target is looked up from the
         // folder that holds the link.
         f.getChildFile("kept.wav").replaceWithText("kept");
         ::chmod(f.getChildFile("kept.wav").getFullPathName().toRawUTF8(), 0444);
         ::symlink("kept.wav", f.getChildFile("link.wav").getFullPathName().toRawUTF8());
         return renderTo(f, "link.wav");
     },
     1, "link.wav: it is write-protected"},
    // After "--", and as an option's value, -h and --help are data.
    {"DashHAfterDoubleDash",
     [](auto& f) {
         // Built by hand because renderTo gives full paths, and only a bare "-h" can be mistaken
         // for the option. Taken as a file name it is simply missing.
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
         // --set takes the next argument whatever it looks like; the complaint is then that it has
         // no "=".
         return renderTo(f, "out.wav", {"--set", "--help"});
     },
     1, "--set expects id=value, got '--help'"},
    // A stepped selector, a choice or a switch takes one of its steps, never a value between them.
    {"SteppedSelectorBetweenSteps",
     [](auto& f) {
         // 1.5 lies inside the numeric range of 0 to 3, so a range check alone would accept it.
         // The message has to list the steps by index and name.
         return renderTo(f, "out.wav", {"--set", "low_freq=1.5"});
     },
     1,
     "low_freq takes one of its steps, by index or name: 0 (20 Hz), 1 (30 Hz), 2 (60 Hz), 3 (100 Hz); got "
     "'1.5'"},
    {"SwitchHalfOn",
     [](auto& f) {
         // Halfway between Off and On: rounding would silently pick one of them.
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
         // Letter case does not matter: "60 hz" stands for 60 Hz and "on" for On. With no message
         // to look for, the row asks for exit code 0 and an untouched input.
         return renderTo(f, "out.wav",
                         {"--set", "low_freq=60 hz", "--set", "high_freq=8 kHz", "--set", "power=on"});
     },
     0, ""},
    // Samples that are not finite numbers are rendered as silence, and counted in a warning.
    {"NaNAndInfiniteSamples",
     [](auto& f)
     {
         // One NaN and two infinities, spread over both channels, must give the count 3: samples
         // are counted one by one, across channels.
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
         // Tag 3 with 64 bits makes a file of doubles, and the default spec has one channel, so
         // one frame is 8 bytes.
         spec.formatTag = 3;
         spec.bitsPerSample = 64;
         spec.framesHeld = 4800;
         auto bytes = vorn::test::wav::makeWav(spec);
         // Finite as a double but far beyond the float limit of about 3.4e38, so the value is lost
         // only on conversion to 32 bits.
         const double huge = 1e300;
         // The samples start 8 bytes after the chunk name begins: 4 for "data" and 4 for its size.
         const auto data = bytes.find("data") + 8;
         // Frames 5 and 6 start 40 and 48 bytes into the samples. memcpy is used because that
         // place in the string need not be aligned for a double.
         for (size_t frame : {5u, 6u})
             std::memcpy(bytes.data() + data + frame * sizeof huge, &huge, sizeof huge);
         writeBytes(f.getChildFile("in.wav"), bytes);
         return renderTo(f, "out.wav");
     },
     0,
     "2 samples were not a finite 32-bit number (NaN, infinite, or beyond +/-3.4e38); rendered as silence"},
};

// Joins the folder handling of VornEqTool with a parameter; SetUp and TearDown run for each row,
// so rows cannot affect one another.
class VornEqBadInput : public VornEqTool, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(VornEqBadInput, SaysWhatIsWrongAndDestroysNothing)
{
    const auto& c = GetParam();
    // Gives a failing run something to lose. It must come before prepare, which may protect this
    // file or rely on its presence.
    juce::File(out(folder)).replaceWithText("previous render");
    const auto args = c.prepare(folder);
    // Taken after prepare, so links and files made by the row count as part of the state that must
    // survive.
    const auto before = snapshotFolder(folder);

    const auto result = runTool(args);
    EXPECT_EQ(result.exitCode, c.status) << result.output;
    EXPECT_TRUE(result.output.contains(c.message)) << result.output;
    // Successful rows are exempt, because help prints several lines with exit code 0.
    if (c.status != 0 && !c.printsUsage)
    {
        EXPECT_EQ(result.output.trim().indexOf("\n"), -1) << "one line: " << result.output;
    }

    const auto after = snapshotFolder(folder);
    for (const auto& [name, bytes] : before)
    {
        // A successful run may replace out.wav, so there only the input is compared.
        if (c.status == 0 && name != "in.wav")
            continue;
        // Ends the test when the name is missing, because at() in the next check would throw.
        ASSERT_EQ(after.count(name), 1u) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }
    if (c.status != 0)
    {
        // The loop has shown that the old names are still present, so an equal count means that no
        // new one was added.
        EXPECT_EQ(after.size(), before.size()) << "a file was left behind";
    }
}

// Row names become test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqBadInput, ::testing::ValuesIn(badInputCases),
                         [](const auto& row) { return std::string(row.param.name); });

// What `vorn-eq presets` tells on stderr about the user preset file.
struct PresetFileCase
{
    const char* name;
    std::function<juce::File(const juce::File& folder)> prepare; // returns the file to point at
    const char* warning;                                         // empty: no warning expected
    // Empty when the file yields no user preset; the listing must then say "(0 user presets)".
    const char* listed;                                          // a user preset the listing shows
};

// Returns the path of the stored fixture itself, not of a copy in the test's folder.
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
         // The link is its own target, so following it does not reach a file.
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
         // 50000 opening tags and then as many closing ones: well-formed XML, so the depth is the
         // only ground for refusal. A parser that calls itself once per level could run out of
         // stack here.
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
         // The copy has to lie in the test's folder, because a relative name is looked up from the
         // working directory and the test makes that folder the working directory.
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
    // An empty File stands for the relative-path row. A juce::File holds an absolute path, so a
    // relative one cannot be passed through redirectTo and is put into the variable directly.
    if (file == juce::File())
    {
        setenv(vorn::test::presets::userPresetsVariable, "relative.xml", 1);
        // The child inherits both the environment and the working directory, so this must happen
        // before the two runs.
        folder.setAsCurrentWorkingDirectory();
    }
    else
    {
        presetFolder.redirectTo(file);
    }
    // Two runs, one per stream: read together, a warning could not be told from the listing.
    const auto errors = runTool({"presets"}, juce::ChildProcess::wantStdErr);
    const auto listing = runTool({"presets"}, juce::ChildProcess::wantStdOut);
    // Restored before TearDown deletes the folder, so this process is not left in a directory that
    // no longer exists.
    previousFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ(errors.exitCode, 0) << "creating the processor must survive the file";
    const juce::String warning(c.warning), listed(c.listed);
    // With no warning expected, stderr must be completely empty; a text that merely fails to match
    // is not enough.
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
        // The position in the list OFF, 2x, 4x, 8x, 16x. A bare number is a factor and not a
        // position, so "2" gives 1 and "4" gives 2.
        int index;
    } cases[] = {{"OFF", 0}, {"off", 0}, {"2x", 1}, {"4X", 2}, {"8x", 3},   {"16x", 4},
                 {"2", 1},   {"4", 2},   {"8", 3},  {"16", 4}, {" 16X ", 4}};
    for (const auto& c : cases)
        for (const auto viaSet : {false, true})
        {
            // A new processor for each text and route, so a value set by the case before cannot
            // make this one pass.
            VornSchematicPluginAudioProcessor processor;
            vorn::eq::ProcessorSettings settings;
            if (viaSet)
                settings.sets.emplace_back("oversampling", c.text);
            else
                settings.oversampling = c.text;
            vorn::eq::applyProcessorSettings(processor, settings);
            // The raw value of a choice is its index as a float, which the comparison can test
            // exactly.
            EXPECT_EQ(processor.getParameterTree().getRawParameterValue("oversampling")->load(),
                      (float) c.index)
                << c.text << (viaSet ? " via --set" : "");
        }
}

// --set takes what the editor's value field takes, and means the same by it; only where the editor
// would round to a neighbour or clamp does --set refuse (BadInput rows).
TEST_F(VornEqTool, SetTakesWhatTheEditorTakes)
{
    // The literal for output is split before the 3 because a hex escape takes in the hex digits
    // that follow it and would swallow that digit.
    const struct
    {
        const char* id;
        const char* text;
        // An index for stepped parameters and the value itself for continuous ones: "10k" is step
        // 4 of high_freq, while "+6dB" is 6. A decimal comma works here, unlike in parseNumber,
        // and EXT is accepted for the step that is listed as DEEP.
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
        // A juce::String made straight from a char pointer expects plain ASCII, so texts with
        // other characters need fromUTF8.
        settings.sets.emplace_back(c.id, juce::String::fromUTF8(c.text));
        vorn::eq::applyProcessorSettings(processor, settings);
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(c.id)->load(), c.value)
            << c.id << "=" << c.text;
        // The result is dereferenced at once, so each id in the cases must exist in
        // parameterTable.
        const auto& info = *std::find_if(parameterTable.begin(), parameterTable.end(),
                                         [&c](const auto& row) { return juce::String(row.id) == c.id; });
        // The same text goes through the editor's own parser, which ties the two ways of typing a
        // value together.
        EXPECT_EQ(vorn::editor::parseTypedValue(info, juce::String::fromUTF8(c.text)), c.value) << c.text;
    }
}

// What `vorn-eq params` prints as a default is what --set takes, meaning the same value, for every
// parameter; and every step is taken by its index and by its name.
class VornEqParamsAgree : public VornEqTool, public ::testing::WithParamInterface<ParameterInfo>
{
};

TEST_P(VornEqParamsAgree, ThePrintedDefaultSetsTheDefault)
{
    const auto& info = GetParam();
    // Static, so the tool runs once in this process and the instances for the other parameters
    // reuse its listing.
    static const auto listing = runTool({"params"}, juce::ChildProcess::wantStdOut).output;
    juce::StringArray lines;
    lines.addLines(listing);
    juce::String line;
    // Compares the whole first word with the id, so an id that merely begins with another one is
    // not taken for it.
    for (const auto& candidate : lines)
        if (candidate.upToFirstOccurrenceOf(" ", false, false) == info.id)
            line = candidate.trimEnd();
    ASSERT_TRUE(line.isNotEmpty()) << listing;

    // "2 (60 Hz)": the value and its name; "4x": a name alone.
    juce::StringArray printed;
    if (line.endsWith(")"))
    {
        // For a line ending in "2 (60 Hz)", open is the space before the bracket. The last word
        // before it is "2", and the text from open + 2 up to the closing bracket is "60 Hz".
        const auto open = line.lastIndexOf(" (");
        printed.add(line.substring(line.substring(0, open).lastIndexOf(" ") + 1, open));
        printed.add(line.substring(open + 2, line.length() - 1));
    }
    else
        printed.add(line.substring(line.lastIndexOf(" ") + 1));

    for (const auto& text : printed)
    {
        VornSchematicPluginAudioProcessor processor;
        // Moves the parameter away from its default first, to the end of the range when the
        // default is the start. Otherwise a setting that did nothing would pass.
        setParameter(processor, info.id, info.start == info.defaultValue ? info.end : info.start);
        vorn::eq::ProcessorSettings settings;
        settings.sets.emplace_back(info.id, text);
        ASSERT_NO_THROW(vorn::eq::applyProcessorSettings(processor, settings)) << info.id << "=" << text;
        // Compared exactly, so the printed text must carry enough digits to give back the very
        // same float.
        EXPECT_EQ(processor.getParameterTree().getRawParameterValue(info.id)->load(), info.defaultValue)
            << info.id << "=" << text << " from: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(VornEqTool, VornEqParamsAgree, ::testing::ValuesIn(parameterTable),
                         [](const auto& row) { return std::string(row.param.id); });

TEST_F(VornEqTool, ResponseWritesTheMeasuredCurveAsCsv)
{
    const auto csv = folder.getChildFile("response.csv");
    // high_freq=4 is an index and stands for 10 kHz, which is why the peak is looked for there.
    const auto result = runTool(
        {"response", "--set", "high_boost=10", "--set", "high_freq=4", "--out", csv.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines(csv.loadFileAsString().trim());
    EXPECT_EQ(lines[0], "frequency_hz,magnitude_db");
    // peakDb starts far below the expected curve so that the first row replaces it; lowDb receives
    // the level near 1 kHz.
    double peakHz = 0, peakDb = -100, lowDb = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto hz = lines[i].upToFirstOccurrenceOf(",", false, false).getDoubleValue();
        const auto db = lines[i].fromFirstOccurrenceOf(",", false, false).getDoubleValue();
        if (db > peakDb)
            peakDb = db, peakHz = hz;
        // Accepts a row strictly between 970 and 1030 Hz, as the frequency grid need not contain
        // 1000 exactly. If several fit, the last one counts.
        if (std::abs(hz - 1000.0) < 30.0)
            lowDb = db;
    }
    EXPECT_NEAR(peakHz, 10000.0, 800.0) << "the boost peaks at the chosen frequency";
    // The difference to 1 kHz is tested, so an overall gain in the curve does not matter.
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
    // A file that cannot be opened gives a null image with empty bounds, so the size comparison in
    // the caller fails without a crash.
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
    // Gives many options in one call to show that they work together; of the picture itself, only
    // the size is checked.
    result = runTool({"snapshot", small.getFullPathName(), "--size", "960x500", "--preset", "3", "--set",
                      "high_boost=6", "--levels", "0.5,0.9", "--heat", "0.6", "--missing-images"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    image = readPng(small);
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 960, 500));
}

TEST_F(VornEqTool, SnapshotRefusesBadInputWithOneLineAndWritesNothing)
{
    const auto out = folder.getChildFile("shot.png");
    // Used by the row with size "1x". It shows that a bad option is refused before an existing
    // target is opened for writing.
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
        // Adds the arguments to the report of a failure inside the loop, which would otherwise not
        // tell the rows apart.
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.contains(c.message)) << result.output;
        EXPECT_EQ(result.output.trim().indexOfChar('\n'), -1) << result.output;
    }
    // Checked once after the loop: since no row may create the file, its absence clears them all
    // together.
    EXPECT_FALSE(out.exists());
    EXPECT_EQ(existing.loadFileAsString(), "keep me");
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
        // A range reads like "-18 .. 18" and is found by its ".." token. The bounds are the tokens
        // right beside it, so a single space must separate them from the dots.
        const auto tokens = juce::StringArray::fromTokens(line, " ", "");
        const auto dots = tokens.indexOf("..");
        // indexOf gives -1 for lines without a range, and those are skipped. The bounds test keeps
        // both neighbours inside the array.
        if (dots < 1 || dots + 1 >= tokens.size())
            continue;
        lows.add("--set");
        lows.add(tokens[0] + "=" + tokens[dots - 1]);
        highs.add("--set");
        highs.add(tokens[0] + "=" + tokens[dots + 1]);
    }
    // Two entries are added per parameter, so this asks for at least eight ranges. Without it, a
    // changed listing format could leave the lists empty and the test would pass on nothing.
    ASSERT_GE(lows.size(), 2 * 8) << listing.output;
    // Pins one bound with two decimals, which coarser printing would round to a value the
    // parameter may not take.
    EXPECT_TRUE(lows.contains("high_q=0.55")) << lows.joinIntoString(" ");
    // The low bounds go into one run and the high ones into another. Repeating --set is fine,
    // unlike repeating --block.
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
        // Empty means refused. 1e999 is a number by its syntax and comes out infinite, which
        // leaves the refusal to a range check; 1e-999 underflows to 0.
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
    // An exponent is allowed as long as the result is whole: 1e3 is 1000. 64.5 fails for its
    // fraction, and 65537 is one above the upper bound.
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
        // The refused hex values would be acceptable if they were read as hex: 0x40 is 64, 0xbb80
        // is 48000 and 0x1e0 is 480. Their refusal is therefore about the syntax and not the
        // range.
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
        // Goes through the real command line, so an option that used a parser of its own would
        // show up here even though parseNumber passes its test. In the accepted size,
        // "4.8e2x2.5e2" is split at the x into 480 and 250.
        const auto result = runTool(c.args);
        EXPECT_EQ(result.exitCode, c.status) << c.args.joinIntoString(" ") << ": " << result.output;
    }
}

} // namespace
