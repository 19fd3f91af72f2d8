#pragma once

#include "dsp/Lanes.h"

#include <type_traits>

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// Odd rational approximation of tanh, evaluated in double so that rounding stays below a few
// float ulps. Inputs are clamped to ±9, where tanh rounds to exactly ±1 in float.
struct TanhRational
{
    static constexpr double clampLimit = 9.0;
    static constexpr double p13 = -2.76076847742355e-16, p11 = 2.00018790482477e-13,
                            p9 = -8.60467152213735e-11, p7 = 5.12229709037114e-08, p5 = 1.48572235717979e-05,
                            p3 = 6.37261928875436e-04, p1 = 4.89352455891786e-03;
    static constexpr double q6 = 1.19825839466702e-06, q4 = 1.18534705686654e-04, q2 = 2.26843463243900e-03,
                            q0 = 4.89352518554385e-03;

    // Estrin's scheme: the same polynomials with a shorter dependency chain than Horner's.
    template <typename D> VORN_INLINE static D evaluate(D x) noexcept
    {
        const auto y = x * x;
        const auto y2 = y * y;
        const auto y4 = y2 * y2;
        const auto pLow = (D(p1) + D(p3) * y) + (D(p5) + D(p7) * y) * y2;
        const auto pHigh = (D(p9) + D(p11) * y) + D(p13) * y2;
        const auto p = x * (pLow + pHigh * y4);
        const auto q = (D(q0) + D(q2) * y) + (D(q4) + D(q6) * y) * y2;
        return p / q;
    }
};

inline float fastTanh(float x) noexcept
{
    const auto limit = static_cast<float>(TanhRational::clampLimit);
    const auto clamped = std::max(std::min(x, limit), -limit);
    return static_cast<float>(TanhRational::evaluate(static_cast<double>(clamped)));
}

inline FloatPair fastTanh(FloatPair x) noexcept
{
    const auto limit = FloatPair(static_cast<float>(TanhRational::clampLimit));
    const auto clamped = maximum(minimum(x, limit), -limit);
    return toFloat(TanhRational::evaluate(toDouble(clamped)));
}

// fastTanh of N values in place, evaluated in lockstep; each result is the one fastTanh gives.
template <std::size_t N, typename F, std::size_t... I>
VORN_INLINE void fastTanhInPlace(F* values, std::index_sequence<I...>) noexcept
{
    using D = decltype(toDouble(values[0]));
    const auto limit = F(static_cast<float>(TanhRational::clampLimit));
    const auto clamped = [&](F x) { return toDouble(maximum(minimum(x, limit), -limit)); };
    const auto result = TanhRational::evaluate(Lockstep<D, N>({clamped(values[I])...}));
    ((values[I] = toFloat(result.v[I])), ...);
}

#if VORN_AVX2_LANES
// The same for stereo pairs, two pairs to a DoubleQuad.
template <std::size_t N, std::size_t... I>
VORN_INLINE void fastTanhPairsInPlace(FloatPair* values, std::index_sequence<I...>) noexcept
{
    const auto limit = FloatPair(static_cast<float>(TanhRational::clampLimit));
    const auto clamped = [&](FloatPair x) { return maximum(minimum(x, limit), -limit); };
    const auto result = TanhRational::evaluate(
        Lockstep<DoubleQuad, N / 2>({toDoubleQuad(clamped(values[2 * I]), clamped(values[2 * I + 1]))...}));
    (toFloatPairs(result.v[I], values[2 * I], values[2 * I + 1]), ...);
}
#endif

template <std::size_t N, typename F> VORN_INLINE void fastTanhInPlace(F* values) noexcept
{
#if VORN_AVX2_LANES
    if constexpr (std::is_same_v<F, FloatPair> && N % 2 == 0)
    {
        fastTanhPairsInPlace<N>(values, std::make_index_sequence<N / 2>());
        return;
    }
#endif
    fastTanhInPlace<N>(values, std::make_index_sequence<N>());
}
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
