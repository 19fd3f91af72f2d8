#pragma once

// Everything the channel model designs from its settings and rate: the passive network's biquads, the
// high-cut cascade, the fixed shelf, and the trims' gains and drives. These run per block or per rate
// change and are built once, outside the per-sample code, so every instruction set the model runs
// on gets the same coefficients.

#include "dsp/ChannelSettings.h"
#include "dsp/FilterDesign.h"

#include <array>

namespace tubeeq
{
inline constexpr int networkBiquadCount = 10;

// Values derived from the settings at each block update; kept for inspection.
struct HighNetworkShape
{
    float broad = 0.5f, qScale = 1.0f, qLow = 0.0f, qHigh = 0.0f, cutAmount = 0.0f;
    int stageCount = 1;
};

// The high-cut cascade: one coefficient for all its one-pole stages, how many of them run, and how
// much of the cascade's output replaces its input (0: bypassed).
struct HighCutDesign
{
    float coefficient = 0.0f;
    int stageCount = 1;
    float blend = 0.0f;
};

// What the trims set: the gains around the unit and the drive that the stages' curves follow.
struct TrimDesign
{
    float inputGain = 0.0f, outputGain = 1.0f, driveDb = 0.0f;
    float inputTransformerK = 1.0f, outputTransformerK = 1.0f;
    float tube1K = 1.0f, tube1Mix = 0.06f, tube2K = 1.0f, tube2Mix = 0.06f;
};

// The network's and the high cut's designs together: what the filters' settings set.
struct FilterDesigns
{
    std::array<BiquadCoefficients, networkBiquadCount> network;
    HighCutDesign highCut;
};

// How hard the settings alone drive the unit, 0...1: the share of the tube-heat reading that does not
// come from the audio itself.
float drivePresence(const ChannelSettings& settings) noexcept;

float lerp(float a, float b, float t) noexcept;
// Highest frequency any filter of the model is designed at. Cookbook designs turn unstable once w0
// passes pi and lose their shape close to it; at host rates of 44.1 kHz and up nothing reaches it.
float designLimitHz(double sampleRate) noexcept;
HighNetworkShape highNetworkShape(const ChannelSettings& settings) noexcept;
// The settings a share t of the way through a glide: the filters' continuous values between from's and
// to's, everything else to's. Exactly to at t = 1.
ChannelSettings filtersBetween(const ChannelSettings& from, const ChannelSettings& to, float t) noexcept;
// Designs of the ten network biquads (0-5 low section, 6-9 high section) at a model rate.
std::array<BiquadCoefficients, networkBiquadCount> designNetwork(const ChannelSettings& settings,
                                                                 double sampleRate);
HighCutDesign designHighCut(const ChannelSettings& settings, double sampleRate);
FilterDesigns designFilters(const ChannelSettings& settings, double sampleRate);
// The coefficients a share t of the way from a's to b's, with b's stage count. Stable wherever a and b
// are: a biquad's stable (a1, a2) make a triangle, and the line between two points of it stays inside;
// a one-pole's coefficient stays between the two.
FilterDesigns blendDesigns(const FilterDesigns& a, const FilterDesigns& b, double t) noexcept;
BiquadCoefficients designFixedShelf(double sampleRate);
TrimDesign designTrims(float inputDb, float outputDb) noexcept;
float tubeMix(float k) noexcept;
// Largest step of a tube stage's slew limiter per sample: 24000 per second, in single precision.
float tubeSlewLimit(double sampleRate) noexcept;
} // namespace tubeeq
