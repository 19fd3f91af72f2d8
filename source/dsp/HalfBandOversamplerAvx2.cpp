// The oversampler's inner loops for processors with AVX2: eight outputs to a vector instead of four.
// Each output is still summed tap by tap from zero, rounding after every add and multiply (no FMA,
// no contraction), so the result is the same to the bit as the SSE2 and the portable loops'.
// The headers are read before the target is switched, so no shared inline function is built for AVX2.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "HalfBandOversampler.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace tubeeq
{
inline namespace TUBEEQ_LANES_NAMESPACE
{
namespace
{
inline __m256 pairSum(const float* near, const float* far, __m256 tap) noexcept
{
    return _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(near), _mm256_loadu_ps(far)), tap);
}

// The folded sums at x + i … x + i + 31 into s[0 … 3], eight each; x[i − span] the oldest input.
inline void foldedSums32(const float* x, int i, const float* taps, int numTaps, int span, __m256* s) noexcept
{
    const auto* oldest = x - span;
    auto s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    for (int j = 0; j < numTaps; ++j)
    {
        const auto c = _mm256_broadcast_ss(taps + j);
        const auto* near = x + i - j;
        const auto* far = oldest + i + j;
        s0 = _mm256_add_ps(s0, pairSum(near, far, c));
        s1 = _mm256_add_ps(s1, pairSum(near + 8, far + 8, c));
        s2 = _mm256_add_ps(s2, pairSum(near + 16, far + 16, c));
        s3 = _mm256_add_ps(s3, pairSum(near + 24, far + 24, c));
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

inline __m256 foldedSums8(const float* x, int i, const float* taps, int numTaps, int span) noexcept
{
    const auto* oldest = x - span;
    auto s = _mm256_setzero_ps();
    for (int j = 0; j < numTaps; ++j)
        s = _mm256_add_ps(s, pairSum(x + i - j, oldest + i + j, _mm256_broadcast_ss(taps + j)));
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

// Sixteen outputs: the even ones the sums, the odd ones the centre tap's products.
inline void storeInterleaved8(__m256 even, __m256 odd, float* output) noexcept
{
    const auto low = _mm256_unpacklo_ps(even, odd);  // e0 o0 e1 o1 | e4 o4 e5 o5
    const auto high = _mm256_unpackhi_ps(even, odd); // e2 o2 e3 o3 | e6 o6 e7 o7
    _mm256_storeu_ps(output, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(output + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

void upsampleSums(const float* x, int numSamples, const HalfBandTaps& taps, float* output) noexcept
{
    const auto* pairTaps = taps.pairs.data();
    const auto numTaps = taps.count();
    const auto span = taps.span();
    const auto* centreInput = x - span / 2;
    const auto centre = taps.centre;
    const auto centre8 = _mm256_set1_ps(centre);
    int i = 0;
    for (; i + 32 <= numSamples; i += 32)
    {
        __m256 s[4];
        foldedSums32(x, i, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            storeInterleaved8(s[k], _mm256_mul_ps(_mm256_loadu_ps(centreInput + i + 8 * k), centre8),
                              output + 2 * (i + 8 * k));
    }
    for (; i + 8 <= numSamples; i += 8)
        storeInterleaved8(foldedSums8(x, i, pairTaps, numTaps, span),
                          _mm256_mul_ps(_mm256_loadu_ps(centreInput + i), centre8), output + 2 * i);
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
    const auto centre8 = _mm256_set1_ps(centre);
    int n = 0;
    for (; n + 32 <= numSamples; n += 32)
    {
        __m256 s[4];
        foldedSums32(even, n, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_ps(
                output + n + 8 * k,
                _mm256_add_ps(s[k], _mm256_mul_ps(_mm256_loadu_ps(centreInput + n + 8 * k), centre8)));
    }
    for (; n + 8 <= numSamples; n += 8)
        _mm256_storeu_ps(output + n, _mm256_add_ps(foldedSums8(even, n, pairTaps, numTaps, span),
                                                   _mm256_mul_ps(_mm256_loadu_ps(centreInput + n), centre8)));
    for (; n < numSamples; ++n)
        output[n] = foldedSum1(even, n, pairTaps, numTaps, span) + centreInput[n] * centre;
}
} // namespace

extern const HalfBandKernels avx2HalfBandKernels;
const HalfBandKernels avx2HalfBandKernels{upsampleSums, downsampleSums};
} // namespace TUBEEQ_LANES_NAMESPACE
} // namespace tubeeq

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
