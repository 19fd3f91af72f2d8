// The oversampler's inner loops for processors with AVX-512: sixteen outputs to a vector. As in the
// AVX2 loops, each output is summed tap by tap from zero, rounding after every add and multiply (no
// FMA, no contraction), so the result is the same to the bit as the portable loops'.
// The headers are read before the target is switched, so no shared inline function is built for it.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "HalfBandOversampler.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2"))),             \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw,avx2")
#endif

namespace tubeeq
{
inline namespace TUBEEQ_LANES_NAMESPACE
{
namespace
{
inline __m512 pairSum(const float* near, const float* far, __m512 tap) noexcept
{
    return _mm512_mul_ps(_mm512_add_ps(_mm512_loadu_ps(near), _mm512_loadu_ps(far)), tap);
}

// The folded sums at x + i … x + i + 63 into s[0 … 3], sixteen each; x[i − span] the oldest input.
inline void foldedSums64(const float* x, int i, const float* taps, int numTaps, int span, __m512* s) noexcept
{
    const auto* oldest = x - span;
    auto s0 = _mm512_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    for (int j = 0; j < numTaps; ++j)
    {
        const auto c = _mm512_set1_ps(taps[j]);
        const auto* near = x + i - j;
        const auto* far = oldest + i + j;
        s0 = _mm512_add_ps(s0, pairSum(near, far, c));
        s1 = _mm512_add_ps(s1, pairSum(near + 16, far + 16, c));
        s2 = _mm512_add_ps(s2, pairSum(near + 32, far + 32, c));
        s3 = _mm512_add_ps(s3, pairSum(near + 48, far + 48, c));
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

inline __m512 foldedSums16(const float* x, int i, const float* taps, int numTaps, int span) noexcept
{
    const auto* oldest = x - span;
    auto s = _mm512_setzero_ps();
    for (int j = 0; j < numTaps; ++j)
        s = _mm512_add_ps(s, pairSum(x + i - j, oldest + i + j, _mm512_set1_ps(taps[j])));
    return s;
}

inline float foldedSum1(const float* x, int i, const float* taps, int numTaps, int span) noexcept
{
    const auto* oldest = x - span;
    float s = 0.0f;
    for (int j = 0; j < numTaps; ++j)
        s += (x[i - j] + oldest[i + j]) * taps[j];
    return s;
}

// Thirty-two outputs: the even ones the sums, the odd ones the centre tap's products.
inline void storeInterleaved16(__m512 even, __m512 odd, float* output) noexcept
{
    const auto low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const auto high = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    _mm512_storeu_ps(output, _mm512_permutex2var_ps(even, low, odd));
    _mm512_storeu_ps(output + 16, _mm512_permutex2var_ps(even, high, odd));
}

void upsampleSums(const float* x, int numSamples, const HalfBandTaps& taps, float* output) noexcept
{
    const auto* pairTaps = taps.pairs.data();
    const auto numTaps = taps.count();
    const auto span = taps.span();
    const auto* centreInput = x - span / 2;
    const auto centre = taps.centre;
    const auto centre16 = _mm512_set1_ps(centre);
    int i = 0;
    for (; i + 64 <= numSamples; i += 64)
    {
        __m512 s[4];
        foldedSums64(x, i, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            storeInterleaved16(s[k], _mm512_mul_ps(_mm512_loadu_ps(centreInput + i + 16 * k), centre16),
                               output + 2 * (i + 16 * k));
    }
    for (; i + 16 <= numSamples; i += 16)
        storeInterleaved16(foldedSums16(x, i, pairTaps, numTaps, span),
                           _mm512_mul_ps(_mm512_loadu_ps(centreInput + i), centre16), output + 2 * i);
    for (; i < numSamples; ++i)
    {
        output[2 * i] = foldedSum1(x, i, pairTaps, numTaps, span);
        output[2 * i + 1] = centreInput[i] * centre;
    }
}

void downsampleSums(const float* even, const float* centreInput, int numSamples, const HalfBandTaps& taps,
                    float* output) noexcept
{
    const auto* pairTaps = taps.pairs.data();
    const auto numTaps = taps.count();
    const auto span = taps.span();
    const auto centre = taps.centre;
    const auto centre16 = _mm512_set1_ps(centre);
    int n = 0;
    for (; n + 64 <= numSamples; n += 64)
    {
        __m512 s[4];
        foldedSums64(even, n, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            _mm512_storeu_ps(
                output + n + 16 * k,
                _mm512_add_ps(s[k], _mm512_mul_ps(_mm512_loadu_ps(centreInput + n + 16 * k), centre16)));
    }
    for (; n + 16 <= numSamples; n += 16)
        _mm512_storeu_ps(output + n,
                         _mm512_add_ps(foldedSums16(even, n, pairTaps, numTaps, span),
                                       _mm512_mul_ps(_mm512_loadu_ps(centreInput + n), centre16)));
    for (; n < numSamples; ++n)
        output[n] = foldedSum1(even, n, pairTaps, numTaps, span) + centreInput[n] * centre;
}
} // namespace

extern const HalfBandKernels avx512HalfBandKernels;
const HalfBandKernels avx512HalfBandKernels{upsampleSums, downsampleSums};
} // namespace TUBEEQ_LANES_NAMESPACE
} // namespace tubeeq

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
