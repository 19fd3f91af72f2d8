// Debian's Audacity 3.2 with the built LV2, driven through its mod-script-pipe module on a virtual
// display: it must list the plug-in as a working effect, apply it to generated noise, and export what
// vorn-eq renders from the same noise. Skips where Audacity is not installed.

#include "WavFiles.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
constexpr auto audacityPath = "/usr/bin/audacity";
constexpr auto scriptModule = "/usr/lib/audacity/modules/mod-script-pipe.so";

using vorn::test::readWav;

// Audacity in the background, its output in a log file (a pipe nobody reads would stall it).
class Audacity
{
public:
    Audacity(const juce::File& home, const juce::File& log)
    {
        pid = fork();
        if (pid == 0)
        {
            setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
            const auto command =
                juce::String("exec ") + audacityPath + " > '" + log.getFullPathName() + "' 2>&1";
            execl("/bin/sh", "sh", "-c", command.toRawUTF8(), (char*) nullptr);
            _exit(127);
        }
    }
    ~Audacity()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Audacity(const Audacity&) = delete;
    Audacity& operator=(const Audacity&) = delete;

private:
    pid_t pid = -1;
};

// The script pipe: one command a line; each reply ends with "BatchCommand finished: ..." and a blank line.
class ScriptPipe
{
public:
    bool open(std::chrono::seconds timeout)
    {
        const auto uid = juce::String((int) getuid());
        const auto toName = "/tmp/audacity_script_pipe.to." + uid;
        const auto fromName = "/tmp/audacity_script_pipe.from." + uid;
        const auto until = std::chrono::steady_clock::now() + timeout;
        // The server opens its end once it runs; until then a non-blocking open finds no reader.
        while ((to = ::open(toName.toRawUTF8(), O_WRONLY | O_NONBLOCK)) < 0)
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        fcntl(to, F_SETFL, fcntl(to, F_GETFL) & ~O_NONBLOCK);
        from = ::open(fromName.toRawUTF8(), O_RDONLY);
        return from >= 0;
    }

    ~ScriptPipe()
    {
        for (auto fd : {to, from})
            if (fd >= 0)
                close(fd);
    }

    // The reply, or an empty string when none came within the time.
    juce::String send(const juce::String& command, int timeoutMs = 60000)
    {
        const auto line = command + "\n";
        if (write(to, line.toRawUTF8(), line.getNumBytesAsUTF8()) != (ssize_t) line.getNumBytesAsUTF8())
            return {};
        juce::String reply;
        for (;;)
        {
            const auto end = pending.indexOf("BatchCommand finished:");
            if (end >= 0 && pending.indexOf(end, "\n\n") >= 0)
            {
                const auto cut = pending.indexOf(end, "\n\n") + 2;
                reply = pending.substring(0, cut);
                pending = pending.substring(cut);
                return reply;
            }
            pollfd readable{from, POLLIN, 0};
            if (poll(&readable, 1, timeoutMs) <= 0)
                return {};
            char buffer[4096];
            const auto got = read(from, buffer, sizeof(buffer));
            if (got <= 0)
                return {};
            pending += juce::String::fromUTF8(buffer, (int) got);
        }
    }

private:
    int to = -1, from = -1;
    juce::String pending;
};

class AudacityHost : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!juce::File(audacityPath).existsAsFile() || !juce::File(scriptModule).existsAsFile())
            GTEST_SKIP()
                << "Audacity or its mod-script-pipe module is not installed (Debian package 'audacity')";
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display: run under xvfb-run";
        work = juce::File(VORN_TEST_OUTPUT).getChildFile("audacity");
        work.deleteRecursively();
        ASSERT_TRUE(home().getChildFile(".config/audacity").createDirectory());
        ASSERT_TRUE(work.getChildFile("tmp").createDirectory());
        // Audacity finds LV2 plug-ins in LV2_PATH: the build's bundle only, besides the system's.
        setenv("LV2_PATH", juce::File(VORN_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    }

    juce::File home() const { return work.getChildFile("home"); }
    juce::File registry() const { return home().getChildFile(".config/audacity/pluginregistry.cfg"); }

    // Settings of a user who has run this version before: no welcome window, a private temporary
    // folder (so no other run's projects ask to be recovered), 48 kHz projects, 32-bit float WAV export.
    void writeSettings(bool scriptModuleOn)
    {
        const auto moduleTime =
            juce::File(scriptModule).getLastModificationTime().formatted("%Y-%m-%dT%H:%M:%S");
        juce::String text;
        text << "PrefsVersion=1.1.1r1\n[Version]\nMajor=3\nMinor=2\nMicro=4\n[GUI]\nShowSplashScreen=0\n"
             << "[Directories]\nTempDir=" << work.getChildFile("tmp").getFullPathName() << "\n"
             << "[SamplingRate]\nDefaultProjectSampleRate=48000\n"
             << "[FileFormats]\nExportFormat_SF1=65536\n[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n"
             << "[Module]\nmod-script-pipe=" << (scriptModuleOn ? 1 : 0)
             << "\n[ModulePath]\nmod-script-pipe=" << scriptModule
             << "\n[ModuleDateTime]\nmod-script-pipe=" << moduleTime << "\n";
        ASSERT_TRUE(home().getChildFile(".config/audacity/audacity.cfg").replaceWithText(text));
    }

    // The registry's section for the plug-in, up to the next section.
    juce::String registryEntry() const
    {
        const auto text = registry().loadFileAsString();
        const auto path = text.indexOf(juce::String("Path=") + VORN_LV2_URI + "\n");
        if (path < 0)
            return {};
        const auto start = text.substring(0, path).lastIndexOf("\n[") + 1;
        const auto end = text.indexOf(path, "\n[");
        return text.substring(start, end < 0 ? text.length() : end);
    }

    juce::File work;
};

TEST_F(AudacityHost, ListsTheLv2AsAWorkingEffectAppliesItAndExportsWhatVornEqRenders)
{
    // First start: Audacity checks new plug-ins in a child process of its own. That child loads the
    // script module too and would take over the pipe, so the module is off until the check is done.
    ASSERT_NO_FATAL_FAILURE(writeSettings(false));
    {
        const Audacity scan(home(), work.getChildFile("scan.log"));
        for (int i = 0; i < 240 && !registryEntry().contains("Valid="); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const auto entry = registryEntry();
    ASSERT_TRUE(entry.isNotEmpty()) << "Audacity does not list " << VORN_LV2_URI;
    EXPECT_TRUE(entry.contains("\nValid=1")) << "Audacity marks the plug-in incompatible:\n" << entry;
    EXPECT_TRUE(entry.contains("\nEnabled=1")) << entry;
    EXPECT_TRUE(entry.contains("\nName=Vorn Passive Tube EQ")) << entry;

    ASSERT_NO_FATAL_FAILURE(writeSettings(true));
    work.getChildFile("tmp").deleteRecursively();
    ASSERT_TRUE(work.getChildFile("tmp").createDirectory());
    // A pipe left by an earlier run would take the first open before Audacity makes its own.
    for (const auto* direction : {"to", "from"})
        unlink(("/tmp/audacity_script_pipe." + juce::String(direction) + "." + juce::String((int) getuid()))
                   .toRawUTF8());
    const Audacity audacity(home(), work.getChildFile("audacity.log"));
    ScriptPipe pipe;
    ASSERT_TRUE(pipe.open(std::chrono::seconds(60))) << "no script pipe from Audacity";
    // The pipe opens early in Audacity's start; a command sent before its project window is up gets
    // no reply.
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const auto dry = work.getChildFile("dry.wav"), wet = work.getChildFile("wet.wav");
    const juce::StringArray commands{"NewStereoTrack:",
                                     "SelectTime: Start=0 End=2",
                                     "Noise: Type=White Amplitude=0.4",
                                     "Export2: Filename=\"" + dry.getFullPathName() + "\" NumChannels=2",
                                     "SelectTime: Start=0 End=2",
                                     "VornPassiveTubeEq:",
                                     "Export2: Filename=\"" + wet.getFullPathName() + "\" NumChannels=2"};
    for (const auto& command : commands)
    {
        const auto reply = pipe.send(command);
        ASSERT_TRUE(reply.contains("BatchCommand finished: OK")) << command << "\n" << reply;
    }

    juce::ChildProcess render;
    ASSERT_TRUE(render.start(juce::StringArray{VORN_EQ_PATH, "render", dry.getFullPathName(),
                                               work.getChildFile("rendered.wav").getFullPathName()}));
    const auto renderOutput = render.readAllProcessOutput();
    render.waitForProcessToFinish(60000);
    ASSERT_EQ(render.getExitCode(), 0u) << renderOutput;

    const auto exported = readWav(wet);
    const auto expected = readWav(work.getChildFile("rendered.wav"));
    ASSERT_EQ(exported.getNumChannels(), 2);
    ASSERT_EQ(exported.getNumSamples(), 96000);
    ASSERT_GE(expected.getNumSamples(), exported.getNumSamples());

    // Audacity 3.2 does not compensate the LV2's latency: from the latency the plug-in reports (the
    // default oversampling's) on, the export is the render, with the end cut off.
    const auto latency = 134;
    auto largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = latency; i < exported.getNumSamples(); ++i)
            largest =
                std::max(largest, std::abs(exported.getSample(ch, i) - expected.getSample(ch, i - latency)));
    }
    EXPECT_LE(largest, 1.0e-6f) << "the export is not vorn-eq's render";
    EXPECT_GT(exported.getMagnitude(0, exported.getNumSamples()), 0.1f) << "the export is silent";
}
} // namespace
