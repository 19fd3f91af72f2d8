#pragma once

// Sample types for the channel model's states and settings and for the oversampler: a stereo pair in
// two lanes (FloatPair/DoublePair). The model's loops run on these states through ChannelLoops.h.
// Every lane operation is the same IEEE operation as its scalar counterpart, with SSE2 or with the
// portable lanes used where SSE2 is missing (in the compiler's vectors: NEON's on an ARM processor).
//
// VORN_FORCE_PORTABLE_LANES selects the portable lanes on any machine. The lane code then lives
// in another inline namespace, so both kinds can be linked into one program and compared. Either
// kind's pair is four floats, the channels in the first two: the layout the model's loops take
// (ChannelLoops.h).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#if !defined(VORN_FORCE_PORTABLE_LANES) &&                                                                   \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VORN_SSE2_LANES 1
#define VORN_LANES_NAMESPACE sse2
#include <emmintrin.h>
#else
#define VORN_SSE2_LANES 0
#define VORN_LANES_NAMESPACE portable
#endif

#if defined(__GNUC__)
#define VORN_INLINE inline __attribute__((always_inline))
#else
#define VORN_INLINE inline
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
#if VORN_SSE2_LANES

struct FloatPair
{
    // The unused lanes may hold anything, even NaN after a 0 / 0, so no result may depend on them.
    __m128 v; // lanes 0 and 1 carry the channels; 2 and 3 are unused

    FloatPair() noexcept : v(_mm_setzero_ps()) {}
    // Implicit, so that a plain constant can stand in an expression with pairs; it fills both
    // channels with the same value.
    FloatPair(float x) noexcept : v(_mm_set1_ps(x)) {}
    explicit FloatPair(__m128 x) noexcept : v(x) {}
    static FloatPair fromLanes(float left, float right) noexcept
    {
        return FloatPair(_mm_setr_ps(left, right, 0.0f, 0.0f));
    }

    float lane(int index) const noexcept
    {
        // Goes through memory because the index is a run-time value, while SSE2 shuffles need a
        // constant. _mm_store_ps requires the 16-byte alignment.
        alignas(16) float values[4];
        _mm_store_ps(values, v);
        return values[index];
    }
};

inline FloatPair operator+(FloatPair a, FloatPair b) noexcept
{
    return FloatPair(_mm_add_ps(a.v, b.v));
}
inline FloatPair operator-(FloatPair a, FloatPair b) noexcept
{
    return FloatPair(_mm_sub_ps(a.v, b.v));
}
inline FloatPair operator*(FloatPair a, FloatPair b) noexcept
{
    return FloatPair(_mm_mul_ps(a.v, b.v));
}
inline FloatPair operator/(FloatPair a, FloatPair b) noexcept
{
    return FloatPair(_mm_div_ps(a.v, b.v));
}
inline FloatPair operator-(FloatPair a) noexcept
{
    return FloatPair(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f)));
}

struct DoublePair
{
    __m128d v;

    DoublePair() noexcept : v(_mm_setzero_pd()) {}
    DoublePair(double x) noexcept : v(_mm_set1_pd(x)) {}
    explicit DoublePair(__m128d x) noexcept : v(x) {}

    double lane(int index) const noexcept
    {
        alignas(16) double values[2];
        _mm_store_pd(values, v);
        return values[index];
    }
};

inline DoublePair operator+(DoublePair a, DoublePair b) noexcept
{
    return DoublePair(_mm_add_pd(a.v, b.v));
}
inline DoublePair operator-(DoublePair a, DoublePair b) noexcept
{
    return DoublePair(_mm_sub_pd(a.v, b.v));
}
inline DoublePair operator*(DoublePair a, DoublePair b) noexcept
{
    return DoublePair(_mm_mul_pd(a.v, b.v));
}
inline DoublePair operator/(DoublePair a, DoublePair b) noexcept
{
    return DoublePair(_mm_div_pd(a.v, b.v));
}

inline FloatPair toFloat(DoublePair x) noexcept
{
    return FloatPair(_mm_cvtpd_ps(x.v));
}
inline DoublePair toDouble(FloatPair x) noexcept
{
    return DoublePair(_mm_cvtps_pd(x.v));
}

// Same NaN and signed-zero behaviour as std::min(a, b) / std::max(a, b), which return b only when
// b < a (a < b) holds: minps and maxps return their second operand unless the comparison holds.
inline FloatPair minimum(FloatPair a, FloatPair b) noexcept
{
    // The operands are swapped on purpose. minps(b, a) gives b when b < a and a otherwise, so
    // minimum(NaN, 9) is NaN and minimum(9, NaN) is 9, just as with std::min.
    return FloatPair(_mm_min_ps(b.v, a.v));
}

inline FloatPair maximum(FloatPair a, FloatPair b) noexcept
{
    // Swapped for the same reason as in minimum: a comes back unless b is larger.
    return FloatPair(_mm_max_ps(b.v, a.v));
}

// Largest of each lane; a NaN in a is passed over.
inline FloatPair largerLanes(FloatPair a, FloatPair b) noexcept
{
    // Not swapped, unlike maximum: maxps returns its second operand when the comparison fails, so
    // a NaN in a yields b. A NaN in b is therefore kept, and the value to be preserved belongs in
    // b.
    return FloatPair(_mm_max_ps(a.v, b.v));
}

inline FloatPair loadPair(float left, float right) noexcept
{
    return FloatPair::fromLanes(left, right);
}

inline void storePair(FloatPair x, float* left, float* right) noexcept
{
    // left must be a valid pointer; only right may be null, for a mono channel set.
    _mm_store_ss(left, x.v);
    if (right != nullptr)
        _mm_store_ss(right, _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 1, 1, 1)));
}

inline void replaceLane(FloatPair& value, FloatPair replacement, int lane) noexcept
{
    const auto keep = lane == 0 ? _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1))
                                : _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, -1));
    value.v = _mm_or_ps(_mm_and_ps(value.v, keep), _mm_andnot_ps(keep, replacement.v));
}
inline void replaceLane(DoublePair& value, DoublePair replacement, int lane) noexcept
{
    const auto keep = lane == 0 ? _mm_castsi128_pd(_mm_setr_epi32(0, 0, -1, -1))
                                : _mm_castsi128_pd(_mm_setr_epi32(-1, -1, 0, 0));
    value.v = _mm_or_pd(_mm_and_pd(value.v, keep), _mm_andnot_pd(keep, replacement.v));
}

// Four consecutive samples of one channel, for the oversampler's deinterleaving.
struct Float4
{
    __m128 v;

    Float4() noexcept : v(_mm_setzero_ps()) {}
    explicit Float4(__m128 x) noexcept : v(x) {}
    void store(float* p) const noexcept { _mm_storeu_ps(p, v); }
};

// Reads eight samples into their even and odd ones.
inline void loadDeinterleaved(const float* p, Float4& even, Float4& odd) noexcept
{
    const auto low = _mm_loadu_ps(p), high = _mm_loadu_ps(p + 4);
    even = Float4(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    odd = Float4(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

#else // portable lanes: one IEEE operation per lane, in the compiler's vectors where it has them

// GCC and clang hold a pair in a vector of their own (NEON's on an ARM processor) and run each
// operation on both lanes at once; elsewhere the lanes are plain arrays. A float pair has four lanes,
// the last two unused, as the SSE2 pair has.
#if defined(__GNUC__) || defined(__clang__)
#define VORN_VECTOR_LANES 1
using FloatLanes = float __attribute__((vector_size(4 * sizeof(float))));
using DoubleLanes = double __attribute__((vector_size(2 * sizeof(double))));
#else
#define VORN_VECTOR_LANES 0
using FloatLanes = float[4];
using DoubleLanes = double[2];
#endif

namespace detail
{
// op on each lane of a and b; op is written once for a lane and for a whole vector of them.
template <typename Lanes, typename Op> VORN_INLINE Lanes eachLane(Lanes a, Lanes b, Op op) noexcept
{
    Lanes r;
#if VORN_VECTOR_LANES
    r.v = op(a.v, b.v);
#else
    for (int i = 0; i < Lanes::size; ++i)
        r.v[i] = op(a.v[i], b.v[i]);
#endif
    return r;
}
} // namespace detail

struct alignas(16) FloatPair
{
    static constexpr int size = 4;
    FloatLanes v;

    FloatPair() noexcept : v{0.0f, 0.0f, 0.0f, 0.0f} {}
    FloatPair(float x) noexcept : v{x, x, 0.0f, 0.0f} {}
    static FloatPair fromLanes(float left, float right) noexcept
    {
        FloatPair r;
        r.v[0] = left;
        r.v[1] = right;
        return r;
    }

    float lane(int index) const noexcept { return v[index]; }

    friend FloatPair operator+(FloatPair a, FloatPair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x + y; });
    }
    friend FloatPair operator-(FloatPair a, FloatPair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x - y; });
    }
    friend FloatPair operator*(FloatPair a, FloatPair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x * y; });
    }
    friend FloatPair operator/(FloatPair a, FloatPair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x / y; });
    }
    friend FloatPair operator-(FloatPair a) noexcept
    {
        auto r = a;
        r.v[0] = -a.v[0];
        r.v[1] = -a.v[1];
        return r;
    }
};

struct DoublePair
{
    static constexpr int size = 2;
    DoubleLanes v;

    DoublePair() noexcept : v{0.0, 0.0} {}
    DoublePair(double x) noexcept : v{x, x} {}

    double lane(int index) const noexcept { return v[index]; }

    friend DoublePair operator+(DoublePair a, DoublePair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x + y; });
    }
    friend DoublePair operator-(DoublePair a, DoublePair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x - y; });
    }
    friend DoublePair operator*(DoublePair a, DoublePair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x * y; });
    }
    friend DoublePair operator/(DoublePair a, DoublePair b) noexcept
    {
        return detail::eachLane(a, b, [](auto x, auto y) { return x / y; });
    }
};

inline FloatPair toFloat(DoublePair x) noexcept
{
#if VORN_VECTOR_LANES
    using Two = float __attribute__((vector_size(2 * sizeof(float))));
    const auto two = __builtin_convertvector(x.v, Two);
    FloatPair r;
    r.v = __builtin_shufflevector(two, two, 0, 1, 2, 3);
    r.v[2] = r.v[3] = 0.0f;
    return r;
#else
    return FloatPair::fromLanes(static_cast<float>(x.v[0]), static_cast<float>(x.v[1]));
#endif
}
inline DoublePair toDouble(FloatPair x) noexcept
{
    DoublePair r;
#if VORN_VECTOR_LANES
    r.v = __builtin_convertvector(__builtin_shufflevector(x.v, x.v, 0, 1), DoubleLanes);
#else
    r.v[0] = x.v[0];
    r.v[1] = x.v[1];
#endif
    return r;
}
// std::min(x, y) and std::max(x, y), NaNs and signed zeros included, written so a vector runs them.
inline FloatPair minimum(FloatPair a, FloatPair b) noexcept
{
    return detail::eachLane(a, b, [](auto x, auto y) { return y < x ? y : x; });
}
inline FloatPair maximum(FloatPair a, FloatPair b) noexcept
{
    return detail::eachLane(a, b, [](auto x, auto y) { return x < y ? y : x; });
}
inline FloatPair largerLanes(FloatPair a, FloatPair b) noexcept
{
    return detail::eachLane(a, b, [](auto x, auto y) { return x > y ? x : y; });
}
inline FloatPair loadPair(float left, float right) noexcept
{
    return FloatPair::fromLanes(left, right);
}
inline void storePair(FloatPair x, float* left, float* right) noexcept
{
    *left = x.v[0];
    if (right != nullptr)
        *right = x.v[1];
}
inline void replaceLane(FloatPair& value, FloatPair replacement, int lane) noexcept
{
    value.v[lane] = replacement.v[lane];
}
inline void replaceLane(DoublePair& value, DoublePair replacement, int lane) noexcept
{
    value.v[lane] = replacement.v[lane];
}

struct Float4
{
    static constexpr int size = 4;
    float v[size];

    Float4() noexcept : v{} {}
    void store(float* p) const noexcept { std::copy(v, v + size, p); }
};

inline void loadDeinterleaved(const float* p, Float4& even, Float4& odd) noexcept
{
    // The inverse of storeInterleaved: p[0] and p[1] become element 0 of even and odd.
    for (int i = 0; i < Float4::size; ++i)
    {
        even.v[i] = p[2 * i];
        odd.v[i] = p[2 * i + 1];
    }
}

#endif

// Shared by both kinds of lanes, since it needs nothing but lane().
inline bool laneIsFinite(FloatPair value, int lane) noexcept
{
    return std::isfinite(value.lane(lane));
}
inline bool laneIsFinite(DoublePair value, int lane) noexcept
{
    return std::isfinite(value.lane(lane));
}

inline void loadChunk(FloatPair* chunk, const float* const* channels, int numChannels, int start,
                      int n) noexcept
{
    int i = 0;
#if VORN_SSE2_LANES
    if (numChannels > 1)
    {
        const auto zero = _mm_setzero_ps();
        for (; i + 4 <= n; i += 4)
        {
            const auto left = _mm_loadu_ps(channels[0] + start + i),
                       right = _mm_loadu_ps(channels[1] + start + i);
            const auto low = _mm_unpacklo_ps(left, right), high = _mm_unpackhi_ps(left, right);
            chunk[i] = FloatPair(_mm_movelh_ps(low, zero));
            chunk[i + 1] = FloatPair(_mm_movehl_ps(zero, low));
            chunk[i + 2] = FloatPair(_mm_movelh_ps(high, zero));
            chunk[i + 3] = FloatPair(_mm_movehl_ps(zero, high));
        }
    }
#endif
    for (; i < n; ++i)
        chunk[i] = loadPair(channels[0][start + i], numChannels > 1 ? channels[1][start + i] : 0.0f);
}

inline void storeChunk(const FloatPair* chunk, float* const* channels, int numChannels, int start,
                       int n) noexcept
{
    int i = 0;
#if VORN_SSE2_LANES
    if (numChannels > 1)
    {
        for (; i + 4 <= n; i += 4)
        {
            const auto low = _mm_movelh_ps(chunk[i].v, chunk[i + 1].v);
            const auto high = _mm_movelh_ps(chunk[i + 2].v, chunk[i + 3].v);
            _mm_storeu_ps(channels[0] + start + i, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(channels[1] + start + i, _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    }
#endif
    for (; i < n; ++i)
        storePair(chunk[i], channels[0] + start + i, numChannels > 1 ? channels[1] + start + i : nullptr);
}

// What BasicChannelModel::processSample takes: one channel, or a stereo pair.
struct ScalarLanes
{
    using Float = float;
    static constexpr int count = 1;
};

struct StereoLanes
{
    using Float = FloatPair;
    static constexpr int count = 2;
};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
