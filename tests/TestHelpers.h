#pragma once

#include "CaseName.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

#if defined(_WIN32)
#include <cstdlib>
// POSIX's names for the Windows C runtime's calls, which change the process's environment as well (where
// JUCE reads it).
inline int setenv(const char* name, const char* value, int)
{
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}
#endif

namespace vorn::test
{
using ::setParameter;

// A Debug build of the framework prints its version as a process starts; that line is not the tool's.
inline juce::String withoutFrameworkBanner(const juce::String& output)
{
    const auto banner = juce::SystemStats::getJUCEVersion();
    return output.startsWith(banner + "\n") ? output.substring(banner.length() + 1) : output;
}

// Closes an editor as a host does: the processor hears of it before the editor goes.
struct ClosesLikeAHost
{
    void operator()(juce::AudioProcessorEditor* editor) const
    {
        if (editor == nullptr)
            return;
        editor->processor.editorBeingDeleted(editor);
        delete editor;
    }
};
template <typename Editor = juce::AudioProcessorEditor>
using OpenEditor = std::unique_ptr<Editor, ClosesLikeAHost>;

// Every entry in a folder (hidden ones too; below it as well when recursive) by its path relative to the
// folder, with a regular file's bytes. Other entries are listed without bytes: reading a FIFO would wait
// for a writer. Bytes as strings: an empty juce::MemoryBlock hands memcpy and memcmp a null pointer.
inline std::map<juce::String, std::string> folderContents(const juce::File& folder, bool recursive)
{
    std::map<juce::String, std::string> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, recursive, "*", juce::File::findFilesAndDirectories))
    {
        juce::MemoryBlock bytes;
#if defined(_WIN32)
        if (entry.getFile().existsAsFile()) // no FIFOs on Windows
            entry.getFile().loadFileAsData(bytes);
#else
        struct stat info
        {
        };
        if (::lstat(entry.getFile().getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode))
            entry.getFile().loadFileAsData(bytes);
#endif
        files[entry.getFile().getRelativePathFrom(folder)] =
            bytes.isEmpty() ? std::string()
                            : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }
    return files;
}

inline juce::AudioBuffer<float> makeNoise(int numChannels, int numSamples, float amplitude, int seed = 1)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Runs audio through in host blocks of blockSize, in place.
inline void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                            bool hostBypassed = false)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       length);
        if (hostBypassed)
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);
    }
}

// Changes some of the published meter readings as the audio thread would, leaving the others.
template <typename Change> void changeReadings(VornSchematicPluginAudioProcessor& processor, Change&& change)
{
    auto readings = processor.meterReadings.read();
    change(readings);
    processor.meterReadings.show(readings);
}

inline bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite(audio.getSample(ch, i)))
                return false;
    return true;
}

inline void setLayout(juce::AudioProcessor& processor, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    processor.setBusesLayout(layout);
}
} // namespace vorn::test
