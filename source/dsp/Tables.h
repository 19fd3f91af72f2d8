#pragma once

#include <array>
#include <cstddef>

// What the model's settings range over: the selectors' frequencies and the knobs' travels. The
// parameter table (source/parameters) reads its ranges from here, so the knobs and the model agree.
namespace tubeeq
{
inline constexpr std::array<float, 4> lowFrequencies{20.0f, 30.0f, 60.0f, 100.0f};
inline constexpr std::array<float, 7> highBoostFrequencies{4000.0f,  5000.0f,  6000.0f, 8000.0f,
                                                           10000.0f, 12000.0f, 16000.0f};
inline constexpr std::array<float, 3> highAttenFrequencies{5000.0f, 10000.0f, 20000.0f};
// The high cut's one-pole stages at its steepest slope.
inline constexpr int highCutMostStages = 4;

// A setting's travel: its lowest and highest value, the step the knob moves in and where it rests.
struct SettingRange
{
    float start, end, step, defaultValue;
};

// A selector's travel: an index into a table of count entries.
constexpr SettingRange selectorRange(std::size_t count, int defaultIndex)
{
    return {0.0f, static_cast<float>(count - 1), 1.0f, static_cast<float>(defaultIndex)};
}

inline constexpr SettingRange trimDbRange{-18.0f, 18.0f, 0.01f, 0.0f};  // input and output
inline constexpr SettingRange sectionDbRange{0.0f, 14.0f, 0.01f, 0.0f}; // the boosts and attenuators
inline constexpr SettingRange bandwidthRange{0.0f, 10.0f, 0.01f, 5.0f};
inline constexpr SettingRange highQRange{0.55f, 1.85f, 0.001f, 1.0f};
inline constexpr SettingRange lowFreqRange = selectorRange(lowFrequencies.size(), 2);
inline constexpr SettingRange highFreqRange = selectorRange(highBoostFrequencies.size(), 3);
inline constexpr SettingRange highAttenFreqRange = selectorRange(highAttenFrequencies.size(), 1);
inline constexpr SettingRange highAttenSlopeRange = selectorRange(highCutMostStages, 0);
} // namespace tubeeq
