// Ardour 7, headless on its dummy backend, with the built VST3 and LV2: a session made, the plug-in set,
// saved, reopened and exported, and the export compared with vorn-eq's render of the same input.
// ardour_session.lua does the steps inside Ardour; this program checks what comes out.

#include "WavFiles.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace
{
struct Setting
{
    const char* id;
    const char* title;
    float start, end;
    float defaultValue, value;
    const char* lv2Kind; // how Ardour shows the LV2 control: "number", "integer" or "toggle"

    float normalised(float real) const { return (real - start) / (end - start); }
};

// Every parameter away from its default; the export runs with the unit powered on again.
// Oversampling 2x, whose latency Ardour compensates.
constexpr Setting settings[]{
    {"input", "Input", -18.0f, 18.0f, 0.0f, -2.5f, "number"},
    {"low_boost", "Low Boost", 0.0f, 14.0f, 0.0f, 4.2f, "number"},
    {"low_atten", "Low Atten", 0.0f, 14.0f, 0.0f, 1.5f, "number"},
    {"low_freq", "Low Freq", 0.0f, 3.0f, 2.0f, 1.0f, "integer"},
    {"high_boost", "High Boost", 0.0f, 14.0f, 0.0f, 3.6f, "number"},
    {"bandwidth", "Bandwidth", 0.0f, 10.0f, 5.0f, 3.2f, "number"},
    {"high_q", "HF Q", 0.55f, 1.85f, 1.0f, 1.3f, "number"},
    {"high_freq", "High Freq", 0.0f, 6.0f, 3.0f, 5.0f, "integer"},
    {"high_atten", "High Atten", 0.0f, 14.0f, 0.0f, 2.4f, "number"},
    {"high_atten_freq", "High Atten Freq", 0.0f, 2.0f, 1.0f, 2.0f, "integer"},
    {"high_atten_slope", "High Cut Slope", 0.0f, 3.0f, 0.0f, 2.0f, "integer"},
    {"output", "Output", -18.0f, 18.0f, 0.0f, 1.5f, "number"},
    {"lf_extension", "LF Ext", 0.0f, 1.0f, 1.0f, 0.0f, "integer"},
    {"oversampling", "Oversampling", 0.0f, 4.0f, 2.0f, 1.0f, "integer"},
    {"power", "Power", 0.0f, 1.0f, 1.0f, 0.0f, "toggle"},
};
constexpr int latencyAt2x = 103;

struct Format
{
    const char* name;
    bool normalisedValues; // VST3 controls show normalised values, LV2 ones real values
    // Ardour 7.3's controls of LV2 patch properties start at 0, are not saved with the session and,
    // headless, do not follow the plug-in's patch:Set messages: they show only what the host itself
    // set. The export and the latency show the values in force.
    bool controlsShowThePluginsValues;
};

// A track layout beyond the stereo one the sessions above use.
struct TrackLayout
{
    const char* name;
    Format format;
    int channels;
    bool strictIo; // Ardour's default for new tracks: the plug-in gets exactly the track's channels
};

struct Outcome
{
    int exitCode = -1;
    juce::String output;
};

// coreutils' timeout bounds each step, as reading the output waits for the program to end.
Outcome run(const juce::StringArray& command, int timeoutSeconds = 120)
{
    juce::StringArray bounded{"timeout", "-k", "5", juce::String(timeoutSeconds)};
    bounded.addArray(command);
    juce::ChildProcess process;
    if (!process.start(bounded, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "cannot start " + command.joinIntoString(" ")};
    Outcome result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(10000);
    result.exitCode = (int) process.getExitCode();
    if (result.exitCode == 124 || result.exitCode == 137)
        result.output << "\n(stopped after " << timeoutSeconds << " s)";
    return result;
}

// vorn-eq render of IN with every setting the sessions make, power on as in the exported track.
juce::StringArray renderCommand(const juce::File& in, const juce::File& out)
{
    juce::StringArray render{VORN_EQ_PATH, "render", in.getFullPathName(), out.getFullPathName()};
    for (const auto& s : settings)
    {
        const juce::String id(s.id);
        if (id == "oversampling")
            render.addArray(
                {"--oversampling", juce::StringArray{"OFF", "2x", "4x", "8x", "16x"}[(int) s.value]});
        else
            render.addArray({"--set", id + "=" + juce::String(id == "power" ? 1.0f : s.value)});
    }
    return render;
}

juce::File findProgram(const juce::String& name)
{
    for (const auto& dir :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
        if (const auto file = juce::File(dir).getChildFile(name); file.existsAsFile())
            return file;
    return {};
}

// "SHOWN <when> <id> <value>" lines of a step's output.
std::map<juce::String, float> shownValues(const juce::String& output, const juce::String& when)
{
    std::map<juce::String, float> values;
    for (const auto& line : juce::StringArray::fromLines(output))
    {
        const auto tokens = juce::StringArray::fromTokens(line, " ", {});
        if (tokens.size() == 4 && tokens[0] == "SHOWN" && tokens[1] == when)
            values[tokens[2]] = tokens[3].getFloatValue();
    }
    return values;
}

using vorn::test::readWav;

// The lag within ±maxLag at which b best matches a (positive: b is late).
int bestLag(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag)
{
    auto best = 0;
    auto bestSum = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int ch = 0; ch < std::min(a.getNumChannels(), b.getNumChannels()); ++ch)
            for (int i = std::max(0, -lag); i < std::min(a.getNumSamples(), b.getNumSamples() - lag); ++i)
                sum += (double) a.getSample(ch, i) * b.getSample(ch, i + lag);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    if (stream == nullptr || !stream->setPosition(0) || !stream->truncate().wasOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), 48000.0, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return largest;
}

class ArdourSession : public testing::TestWithParam<TrackLayout>
{
protected:
    void SetUp() override
    {
        lua = findProgram("ardour7-lua");
        exporter = findProgram("ardour7-export");
        if (!lua.existsAsFile() || !exporter.existsAsFile())
            GTEST_SKIP() << "ardour7-lua or ardour7-export is not installed (Debian package 'ardour'); "
                            "the Ardour host test does not run";

        // One folder per test and format: the tests run at once, and each one's files stay for a look.
        work = juce::File(VORN_TEST_OUTPUT)
                   .getChildFile("ardour-" +
                                 juce::String(testing::UnitTest::GetInstance()->current_test_info()->name())
                                     .replaceCharacter('/', '-'));
        work.deleteRecursively();
        ASSERT_TRUE(work.getChildFile("home/.config/ardour7").createDirectory());

        // Ardour's settings, caches and plug-in lists go into the work folder, not the user's, and it
        // finds plug-ins only in the build.
        const auto home = work.getChildFile("home").getFullPathName();
        setenv("HOME", home.toRawUTF8(), 1);
        for (const auto* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            unsetenv(variable);
        setenv("LV2_PATH", juce::File(VORN_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);
        // Ardour's own settings file: ardour7-export reads it too, while settings made in a Lua
        // session are not saved.
        const auto vst3Dir = juce::File(VORN_VST3_PATH).getParentDirectory().getFullPathName();
        ASSERT_TRUE(work.getChildFile("home/.config/ardour7/config")
                        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                                         "    <Option name=\"plugin-path-vst3\" value=\"" +
                                         vst3Dir +
                                         "\"/>\n    <Option name=\"plugin-path-vst\" value=\"\"/>\n"
                                         "    <Option name=\"plugin-path-lxvst\" value=\"\"/>\n"
                                         "  </Config>\n</Ardour>\n"));

        juce::String lines;
        for (const auto& s : settings)
            lines << s.id << "\t" << s.title << "\t" << juce::String(shown(s, s.value), 9) << "\n";
        setenv("VORN_SETTINGS", lines.toRawUTF8(), 1);
        setenv("VORN_TRACK_CHANNELS", juce::String(GetParam().channels).toRawUTF8(), 1);
        setenv("VORN_STRICT_IO", GetParam().strictIo ? "1" : "0", 1);
    }

    float shown(const Setting& s, float real) const
    {
        return GetParam().format.normalisedValues ? s.normalised(real) : real;
    }

    Outcome step(const char* name)
    {
        return run({lua.getFullPathName(), VORN_ARDOUR_SCRIPT, name, session().getFullPathName(),
                    GetParam().format.name, VORN_LV2_URI});
    }

    // ardour7-export 7.3 now and then waits for ever before its first cycle; another start goes through.
    Outcome exportTo(const juce::File& wav)
    {
        Outcome result;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            result = run({exporter.getFullPathName(), "-b", "float", "-o", wav.getFullPathName(),
                          session().getFullPathName(), "vorn"},
                         45);
            if (result.exitCode != 124 && result.exitCode != 137)
                break;
        }
        return result;
    }

    // Ardour finds VST3 plug-ins through the cache its own scanner writes.
    Outcome scanVst3()
    {
        setenv("LD_LIBRARY_PATH", "/usr/lib/ardour7", 1);
        auto result = run({"/usr/lib/ardour7/ardour-vst3-scanner", "-f", VORN_VST3_PATH});
        unsetenv("LD_LIBRARY_PATH");
        return result;
    }

    juce::File session() const { return work.getChildFile("session"); }

    // A new session with a track of recorded noise: the recording is the dry signal to render from.
    void recordDrySession(juce::File& dry)
    {
        if (juce::String(GetParam().format.name) == "VST3")
        {
            const auto scan = scanVst3();
            ASSERT_EQ(scan.exitCode, 0) << scan.output;
        }
        // Now and then Ardour's dummy backend rolls without recording ("nothing was recorded"); the
        // plug-in is not in the session yet, and a new session goes through.
        Outcome recorded;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            session().deleteRecursively();
            recorded = step("record");
            if (!recorded.output.contains("nothing was recorded"))
                break;
        }
        ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
        recordedOutput = recorded.output;
        // Rendered from the recording itself: Ardour 7.3's export now and then adds stray samples to
        // the silence before the region, which a second export does not repeat.
        const auto track = recordedTrack();
        ASSERT_EQ(track.getNumChannels(), GetParam().channels) << "no recording of the track's channels";
        ASSERT_GT(track.getMagnitude(0, track.getNumSamples()), 0.01f) << "the dry track is silent";
        dry = work.getChildFile("dry.wav");
        ASSERT_TRUE(writeWav(dry, track));
    }

    void expectShown(const std::map<juce::String, float>& values, bool setValues, const juce::String& when)
    {
        for (const auto& s : settings)
        {
            const auto inForce = shown(s, setValues ? s.value : s.defaultValue);
            const auto expected = GetParam().format.controlsShowThePluginsValues ? inForce : 0.0f;
            const auto found = values.find(s.id);
            ASSERT_NE(found, values.end()) << s.id << " is not shown " << when;
            EXPECT_NEAR(found->second, expected, GetParam().format.normalisedValues ? 1.0e-6 : 1.0e-4)
                << s.id << " " << when;
        }
    }

    // The recording as the session plays it: silence up to the region, then the recorded files, one
    // a channel ("%L" before "%R").
    juce::AudioBuffer<float> recordedTrack()
    {
        int regionStart = -1;
        for (const auto& line : juce::StringArray::fromLines(recordedOutput))
            if (line.startsWith("REGION_START "))
                regionStart = line.fromFirstOccurrenceOf(" ", false, false).getIntValue();
        auto takes = session().findChildFiles(juce::File::findFiles, true, "*.wav");
        takes.sort();
        if (regionStart < 0 || takes.isEmpty() || takes.size() > 2)
            return {};
        std::vector<juce::AudioBuffer<float>> channels;
        for (const auto& file : takes)
            if (channels.emplace_back(readWav(file)).getNumChannels() != 1 ||
                channels.back().getNumSamples() != channels.front().getNumSamples())
                return {};
        juce::AudioBuffer<float> track((int) channels.size(), regionStart + channels[0].getNumSamples());
        track.clear();
        for (int ch = 0; ch < track.getNumChannels(); ++ch)
            track.copyFrom(ch, regionStart, channels[(size_t) ch], 0, 0,
                           channels[(size_t) ch].getNumSamples());
        return track;
    }

    juce::File lua, exporter, work;
    juce::String recordedOutput;
};

TEST_P(ArdourSession, KeepsEverySettingAcrossReopeningAndExportsWhatVornEqRenders)
{
    juce::File dry;
    ASSERT_NO_FATAL_FAILURE(recordDrySession(dry));

    const auto inserted = step("insert");
    ASSERT_EQ(inserted.exitCode, 0) << inserted.output;
    {
        SCOPED_TRACE("the controls right after the plug-in goes on the track");
        expectShown(shownValues(inserted.output, "inserted"), false, "after inserting");
    }

    if (juce::String(GetParam().format.name) == "LV2")
    {
        SCOPED_TRACE("the kind of each LV2 control, from the value type the bundle declares");
        for (const auto& s : settings)
            EXPECT_TRUE(inserted.output.contains("KIND " + juce::String(s.id) + " " + s.lv2Kind + "\n"))
                << s.id;
    }

    const auto reopened = step("reopen");
    ASSERT_EQ(reopened.exitCode, 0) << reopened.output;
    {
        SCOPED_TRACE("the controls after the session is reopened");
        expectShown(shownValues(reopened.output, "reopened"), true, "after reopening");
    }
    EXPECT_TRUE(reopened.output.contains("LATENCY " + juce::String(latencyAt2x))) << reopened.output;

    const auto wet = work.getChildFile("wet.wav");
    const auto wetExport = exportTo(wet);
    ASSERT_EQ(wetExport.exitCode, 0) << wetExport.output;

    const auto rendered = run(renderCommand(dry, work.getChildFile("rendered.wav")));
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;

    const auto exported = readWav(wet);
    auto expected = readWav(work.getChildFile("rendered.wav"));
    ASSERT_GT(exported.getNumSamples(), 48000);
    ASSERT_EQ(exported.getNumChannels(), 2);
    // vorn-eq renders the tail too; the export ends with the session.
    ASSERT_GE(expected.getNumSamples(), exported.getNumSamples());
    expected.setSize(expected.getNumChannels(), exported.getNumSamples(), true);
    ASSERT_EQ(exported.getNumChannels(), expected.getNumChannels());
    EXPECT_EQ(bestLag(expected, exported, 2 * latencyAt2x), 0) << "Ardour's latency compensation is off";
    const auto difference = largestDifference(exported, expected);
    EXPECT_LE(difference, 1.0e-6f);
    std::cout << GetParam().format.name << ": largest difference from vorn-eq's render " << difference
              << "\n";
}

// Ardour re-applies the VST3 program it remembers while it reopens a session, before it restores the
// plug-in's state; the edit made after choosing the preset must survive that, in the session and in
// the export.
TEST_P(ArdourSession, AnEditAfterAPresetFromArdoursListSurvivesReopeningAndExport)
{
    juce::File dry;
    ASSERT_NO_FATAL_FAILURE(recordDrySession(dry));

    // Bass DI Round Low has High Boost at 0.4 dB; the user turns it to 7 dB.
    const Setting highBoost = settings[4];
    ASSERT_STREQ(highBoost.id, "high_boost");
    setenv("VORN_PRESET", "Bass DI Round Low", 1);
    setenv("VORN_SETTINGS",
           (juce::String(highBoost.id) + "\t" + highBoost.title + "\t" +
            juce::String(shown(highBoost, 7.0f), 9) + "\n")
               .toRawUTF8(),
           1);
    const auto edited = step("preset");
    ASSERT_EQ(edited.exitCode, 0) << edited.output;

    // The reopen step finds the power switch by its row to switch the unit on for the export.
    const Setting power = settings[std::size(settings) - 1];
    ASSERT_STREQ(power.id, "power");
    setenv("VORN_SETTINGS",
           (juce::String(highBoost.id) + "\t" + highBoost.title + "\t" +
            juce::String(shown(highBoost, 7.0f), 9) + "\n" + power.id + "\t" + power.title + "\t" +
            juce::String(shown(power, 1.0f), 9) + "\n")
               .toRawUTF8(),
           1);
    const auto reopened = step("reopen");
    ASSERT_EQ(reopened.exitCode, 0) << reopened.output;
    if (GetParam().format.controlsShowThePluginsValues)
    {
        const auto shownAfter = shownValues(reopened.output, "reopened");
        ASSERT_EQ(shownAfter.count("high_boost"), 1u) << reopened.output;
        EXPECT_NEAR(shownAfter.at("high_boost"), shown(highBoost, 7.0f), 1.0e-6)
            << "the edit is lost on reopening";
    }

    const auto wet = work.getChildFile("wet.wav");
    const auto wetExport = exportTo(wet);
    ASSERT_EQ(wetExport.exitCode, 0) << wetExport.output;
    const auto rendered = run({VORN_EQ_PATH, "render", dry.getFullPathName(),
                               work.getChildFile("rendered.wav").getFullPathName(), "--preset",
                               "Bass DI Round Low", "--set", "high_boost=7"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    const auto exported = readWav(wet);
    auto expected = readWav(work.getChildFile("rendered.wav"));
    ASSERT_GT(exported.getNumSamples(), 48000);
    ASSERT_GE(expected.getNumSamples(), exported.getNumSamples());
    expected.setSize(expected.getNumChannels(), exported.getNumSamples(), true);
    EXPECT_EQ(bestLag(expected, exported, 1000), 0) << "Ardour's latency compensation is off";
    EXPECT_LE(largestDifference(exported, expected), 1.0e-6f) << "the export does not carry the edit";
}

constexpr Format vst3{"VST3", true, true};
constexpr Format lv2{"LV2", false, false};

INSTANTIATE_TEST_SUITE_P(Ardour, ArdourSession,
                         testing::Values(TrackLayout{"VST3", vst3, 2, true},
                                         TrackLayout{"LV2", lv2, 2, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A mono track: the plug-in must play its one channel whether Ardour hands it exactly one (strict I/O)
// or picks the layout itself. The track is panned hard left, so the export's first channel is the
// track's signal unscaled, and vorn-eq renders the mono recording.
using ArdourMonoTrack = ArdourSession;

TEST_P(ArdourMonoTrack, PlaysTheChannelAcrossReopeningAndExportsWhatVornEqRendersOfTheMonoFile)
{
    juce::File dry;
    ASSERT_NO_FATAL_FAILURE(recordDrySession(dry));
    const auto inserted = step("insert");
    ASSERT_EQ(inserted.exitCode, 0) << inserted.output;
    const auto reopened = step("reopen");
    ASSERT_EQ(reopened.exitCode, 0) << reopened.output;
    EXPECT_TRUE(reopened.output.contains("LATENCY " + juce::String(latencyAt2x))) << reopened.output;

    const auto wet = work.getChildFile("wet.wav");
    const auto wetExport = exportTo(wet);
    ASSERT_EQ(wetExport.exitCode, 0) << wetExport.output;

    const auto rendered = run(renderCommand(dry, work.getChildFile("rendered.wav")));
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;

    const auto exportedBoth = readWav(wet);
    ASSERT_GT(exportedBoth.getNumSamples(), 48000);
    juce::AudioBuffer<float> exported(1, exportedBoth.getNumSamples());
    exported.copyFrom(0, 0, exportedBoth, 0, 0, exportedBoth.getNumSamples());
    ASSERT_GT(exported.getMagnitude(0, 0, exported.getNumSamples()), 0.01f) << "the mono track is silent";
    auto expected = readWav(work.getChildFile("rendered.wav"));
    ASSERT_EQ(expected.getNumChannels(), 1);
    ASSERT_GE(expected.getNumSamples(), exported.getNumSamples());
    expected.setSize(1, exported.getNumSamples(), true);
    EXPECT_EQ(bestLag(expected, exported, 2 * latencyAt2x), 0) << "Ardour's latency compensation is off";
    const auto difference = largestDifference(exported, expected);
    EXPECT_LE(difference, 1.0e-6f);
    std::cout << GetParam().name << ": largest difference from vorn-eq's render " << difference << "\n";
}

INSTANTIATE_TEST_SUITE_P(Ardour, ArdourMonoTrack,
                         testing::Values(TrackLayout{"VST3_StrictIo", vst3, 1, true},
                                         TrackLayout{"VST3_FlexibleIo", vst3, 1, false},
                                         TrackLayout{"LV2_StrictIo", lv2, 1, true},
                                         TrackLayout{"LV2_FlexibleIo", lv2, 1, false}),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
