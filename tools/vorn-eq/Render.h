#pragma once

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>

namespace vorneq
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

// Consumes the options common to render and response from args (leaving the rest).
ProcessorSettings takeProcessorSettings(juce::StringArray& args);
std::optional<juce::String> takeOption(juce::StringArray& args, const juce::String& name);

// Presets first, then --oversampling, then every --set in order; throws UsageError on a bad one.
void applyProcessorSettings(VornSchematicPluginAudioProcessor& processor, const ProcessorSettings& settings);
void setLayoutForChannels(VornSchematicPluginAudioProcessor& processor, int numChannels);
juce::String describeSettings(const ProcessorSettings& settings);

// Runs audio through the processor in host-sized blocks, removes the reported latency so the
// output lines up with the input, and appends tailSamples of the effect's tail.
juce::AudioBuffer<float> processOffline(VornSchematicPluginAudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input, double sampleRate,
                                        int blockSize, int tailSamples, bool showProgress);

// Writes through a temporary file that is moved over the target only when complete.
void writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

int runRender(juce::StringArray args);
int runParams();
int runDemo(juce::StringArray args);
} // namespace vorneq
