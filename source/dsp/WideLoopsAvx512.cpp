// The AVX-512 loops of WideLoops.h. Only this file's own functions are built for AVX-512: the headers
// are read before the target is switched, so no shared inline function gets the newer instructions.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "dsp/FastTanh.h"
#include "dsp/WideLoops.h"

#include <algorithm>
#include <cstddef>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"))),         \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma")
#endif

namespace tubeeq::wide
{
namespace
{
// Four stereo pairs (sixteen floats, two of each four in use) to eight floats, and back with the
// unused lanes cleared.
inline __m256 loadFourPairs(const float* pairs) noexcept
{
    // Picks the first two floats of each four into the low half; the cast drops the rest. All
    // sixteen floats are read, so four whole samples must be there.
    const auto used = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0);
    return _mm512_castps512_ps256(_mm512_permutexvar_ps(used, _mm512_loadu_ps(pairs)));
}

inline void storeFourPairs(__m256 values, float* pairs) noexcept
{
    // Mask 0x3333 keeps the first two lanes of each four and zeroes the others, whose indices here
    // do not matter. The kept indices stay below 8, clear of the cast's undefined upper half.
    const auto spread = _mm512_setr_epi32(0, 1, 0, 0, 2, 3, 0, 0, 4, 5, 0, 0, 6, 7, 0, 0);
    _mm512_storeu_ps(pairs, _mm512_maskz_permutexvar_ps(0x3333, spread, _mm512_castps256_ps512(values)));
}

inline __m256 eightOf(const float (&perChannel)[2]) noexcept
{
    return _mm256_setr_ps(perChannel[0], perChannel[1], perChannel[0], perChannel[1], perChannel[0],
                          perChannel[1], perChannel[0], perChannel[1]);
}

// Lambdas would not get this file's target.
inline __m512d broadcast(double x) noexcept
{
    return _mm512_set1_pd(x);
}

inline __m256 broadcast(float x) noexcept
{
    return _mm256_set1_ps(x);
}

// TanhRational::evaluate's operations, in its order, on eight doubles at a time, K vectors in
// lockstep.
template <size_t K> inline void tanhRational(__m512d (&x)[K]) noexcept
{
    using R = TanhRational;
    __m512d y[K], y2[K], y4[K], p[K], q[K];
    for (size_t k = 0; k < K; ++k)
    {
        y[k] = _mm512_mul_pd(x[k], x[k]);
        y2[k] = _mm512_mul_pd(y[k], y[k]);
        y4[k] = _mm512_mul_pd(y2[k], y2[k]);
    }
    for (size_t k = 0; k < K; ++k)
    {
        // Multiplies and adds are written apart because a fused one rounds once instead of twice,
        // which could change the last bit against the other builds.
        const auto pLow = _mm512_add_pd(
            _mm512_add_pd(broadcast(R::p1), _mm512_mul_pd(broadcast(R::p3), y[k])),
            _mm512_mul_pd(_mm512_add_pd(broadcast(R::p5), _mm512_mul_pd(broadcast(R::p7), y[k])), y2[k]));
        const auto pHigh =
            _mm512_add_pd(_mm512_add_pd(broadcast(R::p9), _mm512_mul_pd(broadcast(R::p11), y[k])),
                          _mm512_mul_pd(broadcast(R::p13), y2[k]));
        p[k] = _mm512_mul_pd(x[k], _mm512_add_pd(pLow, _mm512_mul_pd(pHigh, y4[k])));
        q[k] = _mm512_add_pd(
            _mm512_add_pd(broadcast(R::q0), _mm512_mul_pd(broadcast(R::q2), y[k])),
            _mm512_mul_pd(_mm512_add_pd(broadcast(R::q4), _mm512_mul_pd(broadcast(R::q6), y[k])), y2[k]));
    }
    for (size_t k = 0; k < K; ++k)
        x[k] = _mm512_div_pd(p[k], q[k]);
}

// fastTanh's clamp (as minimum then maximum order their operands) and its trip through double. The
// zero-masked conversions are the plain ones, minus the compiler's warning about their undefined
// pass-through operand.
template <size_t K> inline void fastTanhEights(__m256 (&values)[K]) noexcept
{
    const auto limit = _mm256_set1_ps(static_cast<float>(TanhRational::clampLimit));
    const auto negativeLimit = _mm256_set1_ps(-static_cast<float>(TanhRational::clampLimit));
    __m512d wide[K];
    // Minimum and maximum return their second operand when either is NaN, so with the value placed
    // second a NaN passes through instead of turning into a limit.
    for (size_t k = 0; k < K; ++k)
        wide[k] = _mm512_maskz_cvtps_pd(0xFF, _mm256_max_ps(negativeLimit, _mm256_min_ps(limit, values[k])));
    tanhRational<K>(wide);
    for (size_t k = 0; k < K; ++k)
        values[k] = _mm512_maskz_cvtpd_ps(0xFF, wide[k]);
}
inline bool inRun(int i, int n) noexcept
{
    return i >= 0 && i < n;
}

// Four biquads of the chain in vectors of eight doubles, a stereo pair to each quarter: quarter q of
// vector j holds biquad j + qP, which runs as the AVX2 build's pairs do, q · Lag samples behind
// quarter 0 and taking the results of the biquad before it from the run where they were stored.
struct QuadLanes
{
    // The order matches the member numbers given to quarters() and storeQuarters(): 0-4 are the
    // coefficients, 5-8 the histories.
    __m512d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

// Gathers one member of four biquads, step apart. With first 1, step 2 and member 5 (x1), quarter
// 2 reads biquad 5, at doubles 5 * 18 + 10 = 100 and 101.
inline __m512d quarters(const double* biquads, int first, int step, int member) noexcept
{
    const double* p[4];
    for (int q = 0; q < 4; ++q)
        p[q] = biquads + (first + q * step) * biquadDoubles + 2 * member;
    return _mm512_setr_pd(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1]);
}

inline void storeQuarters(__m512d lanes, double* biquads, int first, int step, int member) noexcept
{
    alignas(64) double values[8];
    _mm512_store_pd(values, lanes);
    for (int q = 0; q < 4; ++q)
    {
        auto* p = biquads + (first + q * step) * biquadDoubles + 2 * member;
        p[0] = values[2 * q];
        p[1] = values[2 * q + 1];
    }
}

// Pair q of eight floats, as a FloatPair with its unused lanes cleared.
inline __m128 pairOf(__m256 values, int q) noexcept
{
    const auto zero = _mm_setzero_ps();
    const auto half = q < 2 ? _mm256_castps256_ps128(values) : _mm256_extractf128_ps(values, 1);
    // Both moves take the wanted pair into the low half and zeros into the high half.
    return q % 2 == 0 ? _mm_movelh_ps(half, zero) : _mm_movehl_ps(zero, half);
}

// At step t, quarter q of vector j runs biquad j + qP on sample t - j - q * Lag. With P = 2, Lag =
// 8 and t = 20, vector 1 runs biquad 1 on sample 19, biquad 3 on 11 and biquad 5 on 3, while
// biquad 7 would be at -5 and so waits.
template <int P, int Lag> struct SkewedQuads
{
    // Quarter q - 1 stores a sample Lag - P + 1 steps before quarter q loads it, and a step loads
    // before it stores, so that gap must be at least one.
    static_assert(Lag >= P, "each quarter reads results the one before has stored");
    QuadLanes lanes[(size_t) P];
    // Each vector's latest result, which the next vector takes as its input one step later.
    __m512d out[(size_t) P];

    SkewedQuads(const double* biquads) noexcept
    {
        for (int j = 0; j < P; ++j)
        {
            lanes[j] = {quarters(biquads, j, P, 0), quarters(biquads, j, P, 1), quarters(biquads, j, P, 2),
                        quarters(biquads, j, P, 3), quarters(biquads, j, P, 4), quarters(biquads, j, P, 5),
                        quarters(biquads, j, P, 6), quarters(biquads, j, P, 7), quarters(biquads, j, P, 8)};
            out[j] = _mm512_setzero_pd();
        }
    }

    // Only the histories go back, since running the filters leaves the coefficients as they were.
    void storeTo(double* biquads) const noexcept
    {
        for (int j = 0; j < P; ++j)
        {
            storeQuarters(lanes[j].x1, biquads, j, P, 5);
            storeQuarters(lanes[j].x2, biquads, j, P, 6);
            storeQuarters(lanes[j].y1, biquads, j, P, 7);
            storeQuarters(lanes[j].y2, biquads, j, P, 8);
        }
    }

    // Edge is for steps where some quarter's sample may lie outside the run: those quarters load
    // zeros, keep their histories and store nothing. Without Edge every index must be in range, as
    // nothing checks it.
    template <bool Edge> inline void step(float* pairs, int t, int n) noexcept
    {
        constexpr int last = P - 1;
        __m128 taken[4];
        for (int q = 0; q < 4; ++q)
            taken[q] =
                !Edge || inRun(t - q * Lag, n) ? _mm_loadu_ps(pairs + 4 * (t - q * Lag)) : _mm_setzero_ps();
        const auto firstInput = _mm512_maskz_cvtps_pd(
            0xFF, _mm256_set_m128(_mm_movelh_ps(taken[2], taken[3]), _mm_movelh_ps(taken[0], taken[1])));
        // Runs downwards so that out[j - 1] still holds the previous step's result, which is for
        // the sample vector j is now at. Upwards, it would already be one sample too new.
        for (int j = last; j >= 0; --j)
        {
            auto& p = lanes[j];
            const auto x = j == 0 ? firstInput : out[j - 1];
            // The order of the sums is part of the result, as floating-point addition is not
            // associative. The a1 term comes last, so the newest y1 passes through just one
            // multiply and one subtraction on its way to y.
            const auto y = _mm512_sub_pd(_mm512_add_pd(_mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(p.b1, p.x1),
                                                                                   _mm512_mul_pd(p.b2, p.x2)),
                                                                     _mm512_mul_pd(p.a2, p.y2)),
                                                       _mm512_mul_pd(p.b0, x)),
                                         _mm512_mul_pd(p.a1, p.y1));
            // Two mask bits per quarter: quarter 2 sets 3 << 4 = 0x30. Histories of idle quarters
            // must not move, or samples outside the run would enter the filter's state.
            __mmask8 moves = 0xFF;
            if constexpr (Edge)
            {
                moves = 0;
                for (int q = 0; q < 4; ++q)
                    if (inRun(t - j - q * Lag, n))
                        moves = (__mmask8) (moves | (3u << (2 * q)));
            }
            // The older value moves first, since x2 needs x1 before x1 is overwritten; the same
            // goes for y2 and y1.
            p.x2 = _mm512_mask_mov_pd(p.x2, moves, p.x1);
            p.x1 = _mm512_mask_mov_pd(p.x1, moves, x);
            p.y2 = _mm512_mask_mov_pd(p.y2, moves, p.y1);
            p.y1 = _mm512_mask_mov_pd(p.y1, moves, y);
            // y - y is 0 for a finite y and NaN for an infinity or NaN, so the mask turns
            // non-finite results into 0 for the next biquad. The histories above keep y as it was.
            const auto finite = _mm512_cmp_pd_mask(_mm512_sub_pd(y, y), _mm512_setzero_pd(), _CMP_EQ_OQ);
            const auto rounded = _mm512_maskz_cvtpd_ps(0xFF, _mm512_maskz_mov_pd(finite, y));
            // Going through float rounds what each biquad hands on, so the step between vectors
            // matches the one between quarters, which passes through the float buffer.
            out[j] = _mm512_maskz_cvtps_pd(0xFF, rounded);
            // Just the last vector writes to the buffer, where the next quarter picks the samples
            // up Lag - P + 1 steps later; quarter 3's are the finished output.
            if (j == last)
                for (int q = 0; q < 4; ++q)
                    if (!Edge || inRun(t - last - q * Lag, n))
                        _mm_storeu_ps(pairs + 4 * (t - last - q * Lag), pairOf(rounded, q));
        }
    }
};
} // namespace

int shapeTube(float* pairs, int numSamples, const TubeShape& shape) noexcept
{
    const auto bias = eightOf(shape.bias), mix = eightOf(shape.mix), gain = eightOf(shape.gain);
    int i = 0;
    // Eight samples a round; up to seven at the end stay untouched for the caller, who learns from
    // the returned count where to go on.
    for (; i + 8 <= numSamples; i += 8)
    {
        const __m256 v[2] = {loadFourPairs(pairs + 4 * i), loadFourPairs(pairs + 4 * (i + 4))};
        __m256 tanhs[4];
        for (size_t j = 0; j < 2; ++j)
        {
            // Even entries hold the soft curve's argument and odd ones the hard curve's, so a
            // single call takes the tanh of all four vectors.
            tanhs[2 * j] = _mm256_add_ps(_mm256_mul_ps(broadcast(shape.softDrive), v[j]), bias);
            tanhs[2 * j + 1] =
                _mm256_sub_ps(_mm256_mul_ps(broadcast(shape.hardDrive), v[j]), broadcast(shape.hardOffset));
        }
        fastTanhEights<4>(tanhs);
        for (size_t j = 0; j < 2; ++j)
        {
            const auto shaped =
                _mm256_sub_ps(tanhs[2 * j], _mm256_mul_ps(broadcast(shape.hardShare), tanhs[2 * j + 1]));
            // Moves from the input towards the shaped signal by mix: 0 gives v, 1 gives shaped.
            const auto o = _mm256_add_ps(v[j], _mm256_mul_ps(mix, _mm256_sub_ps(shaped, v[j])));
            storeFourPairs(_mm256_mul_ps(gain, o), pairs + 4 * (i + 4 * (int) j));
        }
    }
    return i;
}

void runEightBiquads(double* biquads, float* pairs, int numSamples) noexcept
{
    // filling is how many steps the last biquad runs behind the first: 3 * 8 + 2 - 1 = 25, so
    // sample 0 reaches biquad 7 at step 25.
    constexpr int P = 2, Lag = 8, filling = 3 * Lag + P - 1;
    if (numSamples <= 0)
        return;
    SkewedQuads<P, Lag> group(biquads);
    int t = 0;
    // Fills the quarters one after another. A run shorter than filling skips the middle loop: 10
    // samples take steps 0-9 here and 10-34 in the last loop.
    for (; t < std::min(numSamples, filling); ++t)
        group.template step<true>(pairs, t, numSamples);
    // From step 25 up to the last sample every quarter is inside the run, so the checks can go.
    for (; t < numSamples; ++t)
        group.template step<false>(pairs, t, numSamples);
    // No new samples enter; the later quarters finish those still on their way.
    for (; t < numSamples + filling; ++t)
        group.template step<true>(pairs, t, numSamples);
    // Must wait for the last step, when all eight biquads have taken in the final sample and their
    // histories again belong to the same moment.
    group.storeTo(biquads);
}

int tanhInPlace(float* pairs, int numSamples) noexcept
{
    int i = 0;
    // Four vectors of four samples make sixteen a round; up to fifteen are left to the caller.
    for (; i + 16 <= numSamples; i += 16)
    {
        __m256 values[4];
        for (size_t k = 0; k < 4; ++k)
            values[k] = loadFourPairs(pairs + 4 * (i + 4 * (int) k));
        fastTanhEights<4>(values);
        for (size_t k = 0; k < 4; ++k)
            storeFourPairs(values[k], pairs + 4 * (i + 4 * (int) k));
    }
    return i;
}
} // namespace tubeeq::wide

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
