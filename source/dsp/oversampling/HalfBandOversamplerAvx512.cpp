// The oversampler's inner loops for processors with AVX-512: sixteen outputs to a vector. As in the
// AVX2 loops, each output is summed tap by tap from zero, rounding after every add and multiply (no
// FMA, no contraction), so the result is the same to the bit as the portable loops'.
// The headers are read before the target is switched, so no shared inline function is built for it.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "dsp/oversampling/HalfBandOversampler.h"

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
inline namespace VORN_LANES_NAMESPACE
{
namespace
{
struct Vec
{
    using Type = __m512;
    static constexpr int width = 16;
    static Type load(const float* p) noexcept { return _mm512_loadu_ps(p); }
    static void store(float* p, Type x) noexcept { _mm512_storeu_ps(p, x); }
    static Type broadcast(float x) noexcept { return _mm512_set1_ps(x); }
    static Type zero() noexcept { return _mm512_setzero_ps(); }
    static Type add(Type a, Type b) noexcept { return _mm512_add_ps(a, b); }
    static Type mul(Type a, Type b) noexcept { return _mm512_mul_ps(a, b); }
    // Thirty-two outputs: the even ones the sums, the odd ones the centre tap's products.
    static void storeInterleaved(Type even, Type odd, float* output) noexcept
    {
        const auto low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const auto high = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        _mm512_storeu_ps(output, _mm512_permutex2var_ps(even, low, odd));
        _mm512_storeu_ps(output + 16, _mm512_permutex2var_ps(even, high, odd));
    }
};

#include "dsp/oversampling/HalfBandKernelBody.h"
} // namespace

extern const HalfBandKernels avx512HalfBandKernels;
const HalfBandKernels avx512HalfBandKernels{upsampleSums, downsampleSums};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
