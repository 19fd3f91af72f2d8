#pragma once

// The golden table of the sound: for each factory preset, its small-signal magnitude response at fixed
// frequencies and, per oversampling choice, the RMS and peak of a short render. The table is committed in
// tests/fixtures/golden-sound.csv; GoldenSoundTest holds the plug-in to it, and vorn-golden rewrites it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <string>
#include <vector>

namespace vorn::test::golden
{
inline constexpr double hostRate = 48000.0;
inline constexpr int hostBlockSize = 512;
inline constexpr std::array<double, 21> responseHz{20,   30,   45,    60,    100,   150,   250,
                                                   500,  725,  1000,  1569,  2500,  4000,  5000,
                                                   6000, 8000, 10000, 12000, 14000, 16000, 20000};
inline constexpr int numChoices = 5;

struct PresetSound
{
    int program = 0;
    std::string name;
    std::array<double, responseHz.size()> responseDb{};
    std::array<double, numChoices> renderRms{}, renderPeak{};
};

// A stereo signal loud enough that the tubes colour it: three tones on the left; on the right, noise
// (a linear congruential generator started at seed) over a low tone. hostRate samples a second.
struct TestSignal
{
    int length = 0;
    unsigned seed = 1;
    std::array<double, 3> leftLevels{}, leftHz{};
    double noiseLevel = 0.0, rightToneLevel = 0.0, rightToneHz = 0.0;
};
juce::AudioBuffer<float> makeTestSignal(const TestSignal& signal);

// Every factory preset, measured with the plug-in as built.
std::vector<PresetSound> measureFactoryPresets();
PresetSound measurePreset(int program);

std::string toCsv(const std::vector<PresetSound>& table);
// Rows in file order; an empty result when the text is not a table of this shape.
std::vector<PresetSound> fromCsv(const std::string& text);
} // namespace vorn::test::golden
