/*
 * Starts the tool as a child process, collects its output and exit code, and writes and reads the
 * audio files that go through it. The fixture makes a new folder with a short stereo input before
 * a test and deletes it afterwards. The argument builders take that folder and return command
 * lines that runTool accepts, so tables of cases can be written without access to the fixture.
 * Tests then judge the run by its RunResult and by the files read back from the folder.
 */
#pragma once

// Running the built vorn-eq as a user runs it, and the fixture its tests share: a fresh folder holding a
// stereo in.wav.

#include "AudioInput.h"
#include "Options.h"
#include "PresetTestHelpers.h"
#include "Render.h"
#include "SmallDisk.h"
#include "WavBytes.h"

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

namespace vorn::test::tool
{
struct RunResult
{
    // The tool's own code, or -1 when it could not be started and -2 when it ran out of time.
    int exitCode;
    juce::String output;
};

// A run that has not finished within timeoutMs is killed and reported as exit code -2.
inline RunResult runTool(const juce::StringArray& args,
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
        // An empty read does not end the loop by itself, since the child may just be between two
        // writes; it must also have stopped running.
        if (got > 0)
            output += juce::String::fromUTF8(buffer, got);
        else if (!process.isRunning())
            break;
        else
            juce::Thread::sleep(5);
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            process.kill();
            // What was printed before the kill is kept, so a failed expectation shows how far the
            // run came.
            return {-2, vorn::test::withoutFrameworkBanner(output) + " (timed out)"};
        }
    }
    return {(int) process.getExitCode(), vorn::test::withoutFrameworkBanner(output)};
}

inline void writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // JUCE opens an output stream at the end of an existing file, so without the delete the new
    // WAV would be appended to the old one.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // JUCE stores 32-bit WAV as float, so NaN, infinity and peaks above 1 reach the file
    // unchanged. The writer owns the released stream and completes the header when it is
    // destroyed, at the end of this function.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// Loads the whole file into memory. The file must be one JUCE can open, since the reader is used
// directly; rate is filled in only when the caller passes a pointer.
inline juce::AudioBuffer<float> readAudio(const juce::File& file, double* rate = nullptr)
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

inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    // Opening truncates an existing file, and binary mode keeps the bytes as given. The temporary
    // stream closes at the end of the statement, so the tool can read the file right after.
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

// Maps names such as "in.wav" to file contents; two snapshots taken around a run show what it
// added, removed or changed.
inline std::map<juce::String, std::string> snapshotFolder(const juce::File& folder)
{
    return vorn::test::folderContents(folder, true);
}

class VornEqTool : public ::testing::Test
{
protected:
    // Supplies only an unused temporary path, at which SetUp makes a folder. TearDown removes that
    // folder with its contents before the holder is destroyed.
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File input;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        folder.createDirectory();
        input = folder.getChildFile("in.wav");
        // Two channels of 4800 frames at 48 kHz: a tenth of a second, which keeps each render
        // short.
        writeWav(input, vorn::test::makeNoise(2, 4800, 0.2f), 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }
    juce::String path(const char* name) const { return folder.getChildFile(name).getFullPathName(); }
};

// A free function, like out() below, because the case tables are built outside the fixture and are
// handed nothing but the folder.
inline juce::String in(const juce::File& folder)
{
    return folder.getChildFile("in.wav").getFullPathName();
}
inline juce::String out(const juce::File& folder)
{
    return folder.getChildFile("out.wav").getFullPathName();
}

inline juce::StringArray renderTo(const juce::File& folder, const juce::String& target,
                                  juce::StringArray extra = {})
{
    // getChildFile returns an absolute target as it stands, so "/dev/null" reaches the tool as the
    // device and not as a file in the folder.
    juce::StringArray args{"render", in(folder), folder.getChildFile(target).getFullPathName()};
    args.addArray(extra);
    return args;
}

// The two parameters hide the functions in() and out() within this body.
inline juce::StringArray renderArgs(const juce::File& in, const juce::File& out)
{
    return {"render", in.getFullPathName(), out.getFullPathName(), "--oversampling", "OFF"};
}
} // namespace vorn::test::tool
