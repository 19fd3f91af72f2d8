// vorn-eq --version, run as a user runs it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
struct ToolRun
{
    int exitCode;
    juce::String output;
};

ToolRun runTool(const juce::StringArray& args)
{
    juce::StringArray command{VORN_EQ_PATH};
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return {(int) process.getExitCode(), output};
}

TEST(VornEqVersion, BothSpellingsPrintTheProjectVersion)
{
    for (const auto* option : {"--version", "-V"})
    {
        const auto run = runTool({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.output, "vorn-eq " VORN_PROJECT_VERSION " (Vorn Passive Tube EQ)\n") << option;
    }
}

} // namespace
