#pragma once

// Sample types for the channel model. The model is written once against these operations and
// runs either one channel (float/double) or a stereo pair in two SSE2 lanes (FloatPair/DoublePair).
// Every lane operation is the same IEEE operation as its scalar counterpart, so a lane of the pair
// gives the same result as the scalar model.

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#if defined(__GNUC__)
#define TUBEEQ_INLINE inline __attribute__((always_inline))
#else
#define TUBEEQ_INLINE inline
#endif

namespace tubeeq
{
inline float toFloat(double x) noexcept
{
    return static_cast<float>(x);
}
inline double toDouble(float x) noexcept
{
    return static_cast<double>(x);
}
inline float absolute(float x) noexcept
{
    return std::fabs(x);
}
inline float minimum(float a, float b) noexcept
{
    return std::min(a, b);
}
inline float maximum(float a, float b) noexcept
{
    return std::max(a, b);
}
// A non-finite value leaves a stage as 0, so one bad sample cannot spread down the chain.
inline float finiteOrZero(double y) noexcept
{
    return std::isfinite(y) ? static_cast<float>(y) : 0.0f;
}
inline float finiteOrZero(float y) noexcept
{
    return std::isfinite(y) ? y : 0.0f;
}

struct DoublePair;

struct FloatPair
{
    __m128 v; // lanes 0 and 1 carry the channels; 2 and 3 are unused

    FloatPair() noexcept : v(_mm_setzero_ps()) {}
    FloatPair(float x) noexcept : v(_mm_set1_ps(x)) {}
    explicit FloatPair(__m128 x) noexcept : v(x) {}
    static FloatPair fromLanes(float left, float right) noexcept
    {
        return FloatPair(_mm_setr_ps(left, right, 0.0f, 0.0f));
    }

    float lane(int index) const noexcept
    {
        alignas(16) float values[4];
        _mm_store_ps(values, v);
        return values[index];
    }

    friend FloatPair operator+(FloatPair a, FloatPair b) noexcept { return FloatPair(_mm_add_ps(a.v, b.v)); }
    friend FloatPair operator-(FloatPair a, FloatPair b) noexcept { return FloatPair(_mm_sub_ps(a.v, b.v)); }
    friend FloatPair operator*(FloatPair a, FloatPair b) noexcept { return FloatPair(_mm_mul_ps(a.v, b.v)); }
    friend FloatPair operator/(FloatPair a, FloatPair b) noexcept { return FloatPair(_mm_div_ps(a.v, b.v)); }
    friend FloatPair operator-(FloatPair a) noexcept
    {
        return FloatPair(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f)));
    }
};

struct DoublePair
{
    __m128d v;

    DoublePair() noexcept : v(_mm_setzero_pd()) {}
    DoublePair(double x) noexcept : v(_mm_set1_pd(x)) {}
    explicit DoublePair(__m128d x) noexcept : v(x) {}

    friend DoublePair operator+(DoublePair a, DoublePair b) noexcept
    {
        return DoublePair(_mm_add_pd(a.v, b.v));
    }
    friend DoublePair operator-(DoublePair a, DoublePair b) noexcept
    {
        return DoublePair(_mm_sub_pd(a.v, b.v));
    }
    friend DoublePair operator*(DoublePair a, DoublePair b) noexcept
    {
        return DoublePair(_mm_mul_pd(a.v, b.v));
    }
};

inline FloatPair toFloat(DoublePair x) noexcept
{
    return FloatPair(_mm_cvtpd_ps(x.v));
}
inline DoublePair toDouble(FloatPair x) noexcept
{
    return DoublePair(_mm_cvtps_pd(x.v));
}
inline FloatPair absolute(FloatPair x) noexcept
{
    return FloatPair(_mm_andnot_ps(_mm_set1_ps(-0.0f), x.v));
}

// Same NaN behaviour as std::min(a, b) / std::max(a, b): b is returned only when the comparison holds.
inline FloatPair minimum(FloatPair a, FloatPair b) noexcept
{
    const auto bLess = _mm_cmplt_ps(b.v, a.v);
    return FloatPair(_mm_or_ps(_mm_and_ps(bLess, b.v), _mm_andnot_ps(bLess, a.v)));
}

inline FloatPair maximum(FloatPair a, FloatPair b) noexcept
{
    const auto aLess = _mm_cmplt_ps(a.v, b.v);
    return FloatPair(_mm_or_ps(_mm_and_ps(aLess, b.v), _mm_andnot_ps(aLess, a.v)));
}

// x - x is 0 exactly when x is finite.
inline FloatPair finiteOrZero(DoublePair y) noexcept
{
    const auto finite = _mm_cmpeq_pd(_mm_sub_pd(y.v, y.v), _mm_setzero_pd());
    return toFloat(DoublePair(_mm_and_pd(finite, y.v)));
}

inline FloatPair finiteOrZero(FloatPair y) noexcept
{
    const auto finite = _mm_cmpeq_ps(_mm_sub_ps(y.v, y.v), _mm_setzero_ps());
    return FloatPair(_mm_and_ps(finite, y.v));
}

template <typename F> F clampTo(F x, F low, F high) noexcept
{
    return minimum(maximum(x, low), high);
}

template <typename F> F loadLanes(const float* const* channels, int numChannels, int index) noexcept;

template <> inline float loadLanes<float>(const float* const* channels, int, int index) noexcept
{
    return channels[0][index];
}
inline void storeLanes(float x, float* const* channels, int, int index) noexcept
{
    channels[0][index] = x;
}
inline float largerLanes(float a, float b) noexcept
{
    return std::max(a, b);
}

template <>
inline FloatPair loadLanes<FloatPair>(const float* const* channels, int numChannels, int index) noexcept
{
    return FloatPair::fromLanes(channels[0][index], numChannels > 1 ? channels[1][index] : 0.0f);
}

inline void storeLanes(FloatPair x, float* const* channels, int numChannels, int index) noexcept
{
    _mm_store_ss(channels[0] + index, x.v);
    if (numChannels > 1)
        _mm_store_ss(channels[1] + index, _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 1, 1, 1)));
}

inline FloatPair largerLanes(FloatPair a, FloatPair b) noexcept
{
    return FloatPair(_mm_max_ps(a.v, b.v));
}

struct ScalarLanes
{
    using Float = float;
    using Double = double;
    static constexpr int count = 1;
};

struct StereoLanes
{
    using Float = FloatPair;
    using Double = DoublePair;
    static constexpr int count = 2;
};
} // namespace tubeeq
