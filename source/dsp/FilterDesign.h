#pragma once

// Coefficient designs of the model's filters. They run per block or per rate change, never per sample,
// and are built once for every instruction set, so that every build designs the same coefficients.

namespace tubeeq
{
// Coefficients of a biquad, already divided by a0.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Cookbook designs with alpha = sin(w0) / (2Q) for all three, the shelves included.
// A gain of exactly 0 dB gives the identity filter.
BiquadCoefficients designPeaking(double sampleRate, float frequencyHz, float gainDb, double q);
BiquadCoefficients designLowShelf(double sampleRate, float frequencyHz, float gainDb, double q);
BiquadCoefficients designHighShelf(double sampleRate, float frequencyHz, float gainDb, double q);

float onePoleHighPassCoefficient(double sampleRate, double cornerHz);
float onePoleLowPassCoefficient(double sampleRate, double cornerHz);
} // namespace tubeeq
