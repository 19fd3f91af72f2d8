/*
 * Synthesises a six-second stereo test signal, writes it as a WAV, then renders it through the
 * plug-in with several fixed settings and writes each result beside it. The input is built once
 * and shared, while each render gets its own processor. runDemo prepares the folder first and, if
 * a UsageError comes out of the writing, removes a folder it created itself before passing the
 * error on.
 */
#include "AudioOutput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Render.h"

#include <iostream>

namespace vorn::eq
{
namespace
{
// A few seconds of a kick, a bass line, a chord and hats, so each band of the EQ has work to do.
juce::AudioBuffer<float> makeDemoSignal(double sampleRate)
{
    const int length = (int) (sampleRate * 6.0);
    juce::AudioBuffer<float> audio(2, length);
    // The fixed seed gives the hats the same noise on each run, so renders can be compared between
    // runs.
    juce::Random random(20261216);
    const double beat = 0.5;
    for (int n = 0; n < length; ++n)
    {
        const double t = n / sampleRate;
        const double inBeat = std::fmod(t, beat);
        // The phase is the integral of a falling pitch: 48 + 60 * exp(-30 * inBeat) Hz, so each
        // kick starts at 108 Hz and settles towards 48 Hz.
        const double kickPhase = 2.0 * juce::MathConstants<double>::pi *
                                 (48.0 * inBeat + 60.0 * (1.0 - std::exp(-inBeat * 30.0)) / 30.0);
        const double kick = 0.55 * std::sin(kickPhase) * std::exp(-inBeat * 7.0);
        const double bassHz = (std::fmod(t, 2.0) < 1.0) ? 55.0 : 73.42;
        const double bass = 0.18 * std::sin(2.0 * juce::MathConstants<double>::pi * bassHz * t);
        double chord = 0.0;
        for (double hz : {261.63, 329.63, 392.0, 493.88})
            chord += 0.04 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t + hz);
        // The half-beat shift puts the hats between the kicks, with peaks at 0.25 s, 0.75 s and so
        // on.
        const double hatEnvelope = std::exp(-std::fmod(t + beat / 2.0, beat) * 60.0);
        const double noise = random.nextFloat() * 2.0f - 1.0f;
        const double hats = 0.12 * noise * hatEnvelope;
        const double pan = 0.5 + 0.3 * std::sin(t * 1.3);
        // Chord and hats lean to opposite sides. With pan between 0.2 and 0.8 the sum stays within
        // about 0.88, below full scale.
        audio.setSample(0, n, (float) (kick + bass + chord * (1.0 - pan) + hats * pan));
        audio.setSample(1, n, (float) (kick + bass + chord * pan + hats * (1.0 - pan)));
    }
    return audio;
}

struct DemoRender
{
    const char* fileName;
    std::vector<std::pair<juce::String, juce::String>> sets;
};

void writeDemo(const juce::File& folder)
{
    constexpr double sampleRate = 48000.0;
    const auto input = makeDemoSignal(sampleRate);
    const auto inputFile = folder.getChildFile("demo-input.wav");
    writeAudioFile(inputFile, input, sampleRate);
    std::cout << "demo input:   " << inputFile.getFullPathName() << "\n";

    const std::vector<DemoRender> renders{
        {"demo-flat.wav", {}},
        {"demo-low-boost-and-cut.wav", {{"low_boost", "7"}, {"low_atten", "7"}, {"low_freq", "1"}}},
        {"demo-air.wav", {{"high_boost", "6"}, {"high_freq", "5"}, {"bandwidth", "8"}, {"high_atten", "2"}}},
        {"demo-hot-tubes.wav", {{"input", "12"}, {"output", "-10"}, {"oversampling", "8x"}}},
    };
    for (const auto& render : renders)
    {
        // A fresh processor per render keeps settings and audio state from one render out of the
        // next.
        VornSchematicPluginAudioProcessor processor;
        ProcessorSettings settings;
        settings.sets = render.sets;
        applyProcessorSettings(processor, settings);
        const auto output = processOffline(processor, input, sampleRate, 512, untilQuiet, false);
        const auto file = folder.getChildFile(render.fileName);
        writeAudioFile(file, output, sampleRate);
        std::cout << "demo render:  " << file.getFullPathName() << "  (" << describeSettings(settings)
                  << ")\n";
    }
}
} // namespace

int runDemo(const Invocation& invocation)
{
    const auto folder = fileFromArgument(invocation.output, "DIR");
    // Must be asked before createDirectory, after which the folder exists either way and a user's
    // own folder could be deleted on failure.
    const auto madeHere = !folder.exists();
    if (!folder.createDirectory())
        throw UsageError{"cannot create " + folder.getFullPathName()};
    try
    {
        writeDemo(folder);
    }
    catch (const UsageError&)
    {
        // A folder this run made holds only its files: a failed run (a full disk) leaves nothing.
        if (madeHere)
            folder.deleteRecursively();
        throw;
    }
    return 0;
}
} // namespace vorn::eq
