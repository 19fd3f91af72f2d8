#pragma once

// The tanh approximation's coefficients and its evaluation, apart from any lane type, so that the
// model's loops (ChannelLoops.cpp, built per instruction set) and FastTanh.h share one formula.

namespace tubeeq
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

    // Estrin's scheme: the same polynomials with a shorter dependency chain than Horner's. Always
    // inlined, so no build of it is shared between instruction sets.
    template <typename D>
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    static inline D
    evaluate(D x) noexcept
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
} // namespace tubeeq
