// The oversampler's inner loops for processors with AVX2: eight outputs to a vector instead of four.
// Each output is still summed tap by tap from zero, rounding after every add and multiply (no FMA,
// no contraction), so the result is the same to the bit as the SSE2 and the portable loops'.
// The headers are read before the target is switched, so no shared inline function is built for AVX2.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "dsp/oversampling/HalfBandOversampler.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
namespace
{
struct Vec
{
    using Type = __m256;
    static constexpr int width = 8;
    static Type load(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void store(float* p, Type x) noexcept { _mm256_storeu_ps(p, x); }
    static Type broadcast(float x) noexcept { return _mm256_set1_ps(x); }
    static Type zero() noexcept { return _mm256_setzero_ps(); }
    static Type add(Type a, Type b) noexcept { return _mm256_add_ps(a, b); }
    static Type mul(Type a, Type b) noexcept { return _mm256_mul_ps(a, b); }
    // Sixteen outputs: the even ones the sums, the odd ones the centre tap's products.
    static void storeInterleaved(Type even, Type odd, float* output) noexcept
    {
        const auto low = _mm256_unpacklo_ps(even, odd);  // e0 o0 e1 o1 | e4 o4 e5 o5
        const auto high = _mm256_unpackhi_ps(even, odd); // e2 o2 e3 o3 | e6 o6 e7 o7
        _mm256_storeu_ps(output, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(output + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
};

#include "dsp/oversampling/HalfBandKernelBody.h"
} // namespace

extern const HalfBandKernels avx2HalfBandKernels;
const HalfBandKernels avx2HalfBandKernels{upsampleSums, downsampleSums};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
