#pragma once

#include "Render.h"

#include <array>
#include <vector>

namespace vorn::eq
{
// The tube stages' character as numbers: a steady sine through the whole plug-in, and the levels of
// its 2nd to 5th harmonics at the output, relative to the fundamental. What is left once every
// harmonic below half the rate is taken out is what the oversampling let fold back (aliasing).
struct HarmonicLevels
{
    double inputDbfs = 0.0;               // the tone's peak level at the input
    double fundamentalDbfs = 0.0;         // its peak level at the output
    std::array<double, 4> harmonicsDbc{}; // 2nd, 3rd, 4th, 5th, relative to the fundamental; NaN
                                          // for a harmonic at or above half the rate
    double thdPercent = 0.0;              // of those four
    double aliasingDbc = 0.0;             // all the rest but DC, relative to the fundamental
};

inline constexpr double defaultHarmonicsToneHz = 1000.0;
// Levels under this are below what single-precision audio resolves and are reported as this.
inline constexpr double harmonicsFloorDbc = -160.0;
// The measured quarter second must hold whole cycles of the tone, so the tone is a multiple of 4 Hz.
inline constexpr double harmonicsMeasureSeconds = 0.25;

// One row per input level; each level runs a fresh processor set up by settings.
std::vector<HarmonicLevels> measureHarmonics(const ProcessorSettings& settings, double rate, double toneHz,
                                             const std::vector<double>& inputLevelsDbfs);

struct Invocation;
int runHarmonics(const Invocation& invocation);
} // namespace vorn::eq
