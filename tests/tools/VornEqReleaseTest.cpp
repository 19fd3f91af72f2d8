// vorn-eq harmonics and --version: the measurement on the real processor, and the tool as run.

#include "Harmonics.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Pairs stay in the order given. What the caller leaves out keeps the default of
// ProcessorSettings, so a test states only what it changes.
vorn::eq::ProcessorSettings withSets(std::vector<std::pair<juce::String, juce::String>> sets)
{
    vorn::eq::ProcessorSettings settings;
    settings.sets = std::move(sets);
    return settings;
}

// With the power off the plug-in passes the sine untouched: what the measurement finds then is its
// own error, which must lie far below anything the tubes make.
TEST(Harmonics, AnUntouchedSineMeasuresAsPureAtItsOwnLevel)
{
    // One row comes back per input level. The 6 dBFS row lies above full scale, so it would also
    // show a clip in the measuring path.
    const auto rows = vorn::eq::measureHarmonics(withSets({{"power", "off"}}), 48000.0, 1000.0, {-24.0, 6.0});
    for (const auto& row : rows)
    {
        EXPECT_NEAR(row.fundamentalDbfs, row.inputDbfs, 0.01);
        // The limit holds for each harmonic alone, while thdPercent below bounds their sum: 1e-4
        // percent is a ratio of 1e-6, or -120 dB.
        for (auto dbc : row.harmonicsDbc)
            EXPECT_LT(dbc, -120.0) << "at " << row.inputDbfs << " dBFS";
        EXPECT_LT(row.aliasingDbc, -110.0) << "at " << row.inputDbfs << " dBFS";
        EXPECT_LT(row.thdPercent, 1e-4);
    }
}

TEST(Harmonics, TheTubesAddMoreHarmonicsTheHarderTheyAreDriven)
{
    // Empty braces mean default settings. Rows follow the order of the levels, so rows[0] is the
    // -30 dBFS run and rows[1] the 12 dBFS run.
    const auto rows = vorn::eq::measureHarmonics({}, 48000.0, 1000.0, {-30.0, 12.0});
    const auto& quiet = rows[0];
    const auto& hot = rows[1];
    EXPECT_GT(quiet.harmonicsDbc[0], -140.0) << "the tubes add a 2nd harmonic even at low level";
    // Index 0 is the 2nd harmonic and index 1 the 3rd. The values are relative to the fundamental,
    // so a gain of 12 dB here is more than the louder input alone would give.
    EXPECT_GT(hot.harmonicsDbc[0], quiet.harmonicsDbc[0] + 12.0);
    EXPECT_GT(hot.harmonicsDbc[1], quiet.harmonicsDbc[1] + 12.0);
    // A factor of 4 is about 12 dB, the same step as asked of the two harmonics above.
    EXPECT_GT(hot.thdPercent, quiet.thdPercent * 4.0);
}

TEST(Harmonics, HarmonicsAtOrAboveHalfTheRateAreNotReported)
{
    // 10 kHz at 48 kHz: the 2nd (20 kHz) is in the band, the 3rd to 5th are not.
    const auto rows = vorn::eq::measureHarmonics({}, 48000.0, 10000.0, {0.0});
    EXPECT_FALSE(std::isnan(rows[0].harmonicsDbc[0]));
    // Harmonic number is index + 2, so indexes 1 to 3 stand for 30, 40 and 50 kHz, above the 24
    // kHz limit. NaN marks them as not measured, which a very low level would not.
    for (size_t h = 1; h < 4; ++h)
        EXPECT_TRUE(std::isnan(rows[0].harmonicsDbc[h])) << "harmonic " << h + 2;
    EXPECT_FALSE(std::isnan(rows[0].aliasingDbc));
}

struct ToolRun
{
    int exitCode;
    juce::String output;
};

// Exit code -1 means the tool did not start, which no test here accepts, since they expect 0 or 1.
ToolRun runTool(const juce::StringArray& args)
{
    juce::StringArray command{VORN_EQ_PATH};
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    // Output is drained before the wait: a child blocked on a full pipe would not exit.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return {(int) process.getExitCode(), vorn::test::withoutFrameworkBanner(output)};
}

TEST(VornEqVersion, BothSpellingsPrintTheProjectVersion)
{
    for (const auto* option : {"--version", "-V"})
    {
        const auto run = runTool({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        // The whole output is compared, newline included, so an extra line of any kind fails the
        // test.
        EXPECT_EQ(run.output, "vorn-eq " VORN_PROJECT_VERSION " (Vorn Passive Tube EQ)\n") << option;
    }
}

TEST(VornEqHarmonicsCommand, WritesOneCsvRowPerInputLevelAndRefusesBadOptions)
{
    juce::TemporaryFile csv(".csv");
    const auto run = runTool({"harmonics", "--out", csv.getFile().getFullPathName(), "--oversampling", "2x"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.startsWith("latency ")) << run.output;
    juce::StringArray lines;
    csv.getFile().readLines(lines);
    lines.removeEmptyStrings();
    // 48 dB in steps of 3 makes 17 levels, so the last row is lines[17].
    ASSERT_EQ(lines.size(), 18); // the header, then -36 to +12 dBFS in 3 dB steps
    EXPECT_EQ(lines[0], "input_dbfs,fundamental_dbfs,h2_dbc,h3_dbc,h4_dbc,h5_dbc,thd_percent,aliasing_dbc");
    EXPECT_TRUE(lines[1].startsWith("-36.0,"));
    EXPECT_TRUE(lines[17].startsWith("12.0,"));

    // The rows leave out --out, give two different tones, or change the file's ending, one thing
    // at a time, so a refusal points at that argument.
    const juce::StringArray refused[] = {
        {"harmonics"},
        {"harmonics", "--out", csv.getFile().getFullPathName(), "--tone", "1001"},
        {"harmonics", "--out", csv.getFile().getFullPathName(), "--tone", "24000"},
        {"harmonics", "--out", csv.getFile().getFullPathName() + ".wav"},
    };
    for (const auto& args : refused)
    {
        const auto bad = runTool(args);
        EXPECT_EQ(bad.exitCode, 1) << args.joinIntoString(" ");
        EXPECT_TRUE(bad.output.startsWith("vorn-eq: ")) << bad.output;
    }
}
} // namespace
