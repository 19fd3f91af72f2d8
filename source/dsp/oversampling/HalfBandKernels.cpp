// The oversampler's inner loops, written once over a vector of VORN_HALF_BAND_WIDTH floats and built
// by CMake once per instruction set with that set's flags, as the table VORN_HALF_BAND_KERNELS (see
// HalfBandKernels.h). Everything here but the table is internal to this file, and it includes no
// header with out-of-line code, so nothing other code shares is built with the newer instructions.

#include "dsp/oversampling/HalfBandKernels.h"

#include <utility>

namespace tubeeq
{
namespace
{
constexpr int w = VORN_HALF_BAND_WIDTH;
using Vec = float __attribute__((vector_size(w * sizeof(float))));

inline Vec load(const float* p) noexcept
{
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Vec v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Lane 0 copied to every lane: one broadcast instruction, where a loop over the lanes may become w.
template <int... I> inline Vec broadcast(float x, std::integer_sequence<int, I...>) noexcept
{
    const Vec first{x};
    return __builtin_shufflevector(first, first, (I * 0)...);
}

inline Vec broadcast(float x) noexcept
{
    return broadcast(x, std::make_integer_sequence<int, w>());
}

// 2w outputs: the even ones from even, the odd ones from odd.
template <int... I>
inline void storeInterleaved(Vec even, Vec odd, float* output, std::integer_sequence<int, I...>) noexcept
{
    store(output, __builtin_shufflevector(even, odd, (I % 2 == 0 ? I / 2 : w + I / 2)...));
    store(output + w,
          __builtin_shufflevector(even, odd, (I % 2 == 0 ? w / 2 + I / 2 : w + w / 2 + I / 2)...));
}

inline void storeInterleaved(Vec even, Vec odd, float* output) noexcept
{
    storeInterleaved(even, odd, output, std::make_integer_sequence<int, w>());
}

// (x[i − j] + x[i − span + j]) · tap
inline Vec pairSum(const float* near, const float* far, Vec tap) noexcept
{
    return (load(near) + load(far)) * tap;
}

// The folded sums at x + i … x + i + 4w − 1 into s[0 … 3]; x[i − span] the oldest input. Four vectors
// at once hide the adds' latency.
inline void foldedSumsOfFour(const float* x, int i, const HalfBandFilter& f, Vec* s) noexcept
{
    const auto* oldest = x - f.span;
    Vec s0{}, s1{}, s2{}, s3{};
    for (int j = 0; j < f.numTaps; ++j)
    {
        const auto c = broadcast(f.taps[j]);
        const auto* near = x + i - j;
        const auto* far = oldest + i + j;
        s0 = s0 + pairSum(near, far, c);
        s1 = s1 + pairSum(near + w, far + w, c);
        s2 = s2 + pairSum(near + 2 * w, far + 2 * w, c);
        s3 = s3 + pairSum(near + 3 * w, far + 3 * w, c);
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

inline Vec foldedSumsOfOne(const float* x, int i, const HalfBandFilter& f) noexcept
{
    const auto* oldest = x - f.span;
    Vec s{};
    for (int j = 0; j < f.numTaps; ++j)
        s = s + pairSum(x + i - j, oldest + i + j, broadcast(f.taps[j]));
    return s;
}

inline float foldedSum(const float* x, int i, const HalfBandFilter& f) noexcept
{
    const auto* oldest = x - f.span;
    float s = 0.0f;
    for (int j = 0; j < f.numTaps; ++j)
        s += (x[i - j] + oldest[i + j]) * f.taps[j];
    return s;
}

void upsampleSums(const float* x, int numSamples, const HalfBandFilter& f, float* output) noexcept
{
    // The odd phase is the centre tap alone: the input half a filter length ago.
    const auto* centreInput = x - f.span / 2;
    const auto centres = broadcast(f.centre);
    int i = 0;
    for (; i + 4 * w <= numSamples; i += 4 * w)
    {
        Vec s[4];
        foldedSumsOfFour(x, i, f, s);
        for (int k = 0; k < 4; ++k)
            storeInterleaved(s[k], load(centreInput + i + w * k) * centres, output + 2 * (i + w * k));
    }
    for (; i + w <= numSamples; i += w)
        storeInterleaved(foldedSumsOfOne(x, i, f), load(centreInput + i) * centres, output + 2 * i);
    for (; i < numSamples; ++i)
    {
        output[2 * i] = foldedSum(x, i, f);
        output[2 * i + 1] = centreInput[i] * f.centre;
    }
}

void downsampleSums(const float* even, const float* centreInput, int numSamples, const HalfBandFilter& f,
                    float* output) noexcept
{
    const auto centres = broadcast(f.centre);
    int n = 0;
    for (; n + 4 * w <= numSamples; n += 4 * w)
    {
        Vec s[4];
        foldedSumsOfFour(even, n, f, s);
        for (int k = 0; k < 4; ++k)
            store(output + n + w * k, s[k] + load(centreInput + n + w * k) * centres);
    }
    for (; n + w <= numSamples; n += w)
        store(output + n, foldedSumsOfOne(even, n, f) + load(centreInput + n) * centres);
    for (; n < numSamples; ++n)
        output[n] = foldedSum(even, n, f) + centreInput[n] * f.centre;
}
} // namespace

extern const HalfBandKernels VORN_HALF_BAND_KERNELS;
const HalfBandKernels VORN_HALF_BAND_KERNELS{upsampleSums, downsampleSums};
} // namespace tubeeq
