#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>

namespace vorn::eq
{
// Thrown for bad input; main prints the message as one line and exits non-zero.
struct UsageError
{
    juce::String message;
};

struct ProcessorSettings
{
    std::vector<std::pair<juce::String, juce::String>> sets; // --set id=value, in order
    juce::String oversampling;                               // --oversampling choice text
    juce::String factoryPreset;                              // --preset NAME|INDEX
    juce::String userPreset;                                 // --user-preset NAME
};

// Presets first, then --oversampling, then every --set in order; throws UsageError on a bad one.
void applyProcessorSettings(VornSchematicPluginAudioProcessor& processor, const ProcessorSettings& settings);
void setLayoutForChannels(VornSchematicPluginAudioProcessor& processor, int numChannels);
juce::String describeSettings(const ProcessorSettings& settings);

// The tail after the input: with untilQuiet it runs until the output has stayed below quietLevel
// (-120 dBFS) for quietTailSeconds, and at most maxTailSeconds.
inline constexpr int untilQuiet = -1;
inline constexpr float quietLevel = 1.0e-6f;
inline constexpr double quietTailSeconds = 0.05;
inline constexpr double maxTailSeconds = 5.0;

// Fills block with the input from position on and returns how many frames it filled: fewer than the
// block's length only where the input ends.
using StreamSource = std::function<int(juce::AudioBuffer<float>& block, juce::int64 position)>;
// Receives length aligned output samples of block from start on.
using StreamSink = std::function<void(const juce::AudioBuffer<float>& block, int start, int length)>;

// Runs audio through the processor in host-sized blocks, removes the reported latency so the
// output lines up with the input, and follows it with tailSamples of the effect's tail (or untilQuiet).
// The input ends where the source runs dry; expectedLength only scales the progress bar.
// Returns the number of samples given to sink.
juce::int64 processStream(VornSchematicPluginAudioProcessor& processor, int numChannels,
                          juce::int64 expectedLength, double sampleRate, int blockSize, int tailSamples,
                          const StreamSource& source, const StreamSink& sink, bool showProgress);
juce::AudioBuffer<float> processOffline(VornSchematicPluginAudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input, double sampleRate,
                                        int blockSize, int tailSamples, bool showProgress);

struct Invocation;
int runRender(const Invocation& invocation);
int runParams();
int runDemo(const Invocation& invocation);
} // namespace vorn::eq
