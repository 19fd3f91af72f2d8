#pragma once

// The oversampler's inner loops: one source (HalfBandKernels.cpp), which CMake builds once for every
// processor (four floats to a vector: SSE2 on x86-64, NEON on ARM) and, on x86-64, again for AVX2
// (eight) and for AVX-512 (sixteen). Every build sums each output tap by tap from zero, rounding
// after every add and multiply (no FMA, no contraction), so all agree to the bit.

namespace tubeeq
{
// A half-band filter's even phase, each tap folded with its mirror image, and its centre tap.
struct HalfBandFilter
{
    const float* taps;
    int numTaps;
    int span; // distance in samples of one phase between the newest and oldest input of a folded pair
    float centre;
};

struct HalfBandKernels
{
    // output[2i] = the folded sum at x + i, output[2i + 1] = x[i − span / 2] · centre.
    void (*upsample)(const float* x, int numSamples, const HalfBandFilter& filter, float* output) noexcept;
    // output[n] = the folded sum at even + n, plus centreInput[n] · centre.
    void (*downsample)(const float* even, const float* centreInput, int numSamples,
                       const HalfBandFilter& filter, float* output) noexcept;
};

extern const HalfBandKernels portableHalfBandKernels;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
extern const HalfBandKernels avx2HalfBandKernels;
extern const HalfBandKernels avx512HalfBandKernels;
#endif
} // namespace tubeeq
