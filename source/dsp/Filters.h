#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/Lanes.h"

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// Direct form I in double precision. The value handed on is rounded to float, or 0 when not finite;
// the state keeps y as computed.
template <typename F, typename D> struct Biquad
{
    D b0{1.0}, b1{0.0}, b2{0.0}, a1{0.0}, a2{0.0};
    D x1{}, x2{}, y1{}, y2{};

    void setCoefficients(const BiquadCoefficients& c) noexcept
    {
        b0 = D(c.b0);
        b1 = D(c.b1);
        b2 = D(c.b2);
        a1 = D(c.a1);
        a2 = D(c.a2);
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = D{}; }

    F process(F input) noexcept
    {
        const auto x = toDouble(input);
        // The last output's term last: the only part that waits on the previous sample is then one
        // multiply and one subtraction, so one sample's recursion does not hold up the next for long.
        const auto y = b1 * x1 + b2 * x2 - a2 * y2 + b0 * x - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return finiteOrZero(y);
    }

    // Visits each state variable of one or more biquads together (the same member of each at once).
    template <typename Visit, typename... Same>
    static void visitStates(Visit&& visit, Same&... biquads) noexcept
    {
        visit(biquads.x1...);
        visit(biquads.x2...);
        visit(biquads.y1...);
        visit(biquads.y2...);
    }
};

template <typename F> struct OnePoleHighPass
{
    F a{};
    F xPrev{}, yPrev{};

    void setCoefficient(float coefficient) noexcept { a = F(coefficient); }
    void reset() noexcept { xPrev = yPrev = F{}; }

    F process(F x) noexcept
    {
        // The difference first: with a large steady input, yPrev + x would round away the decay and
        // leave the output stuck at a small offset.
        const auto y = a * (yPrev + (x - xPrev));
        xPrev = x;
        yPrev = y;
        return y;
    }

    template <typename Visit, typename... Same>
    static void visitStates(Visit&& visit, Same&... filters) noexcept
    {
        visit(filters.xPrev...);
        visit(filters.yPrev...);
    }
};

template <typename F> struct OnePoleLowPass
{
    F c{}, oneMinusC{1.0f};
    F s{};

    void setCoefficient(float coefficient) noexcept
    {
        c = F(coefficient);
        oneMinusC = F(1.0f - coefficient);
    }
    void reset() noexcept { s = F{}; }

    F process(F x) noexcept
    {
        s = oneMinusC * x + c * s;
        return s;
    }

    template <typename Visit, typename... Same>
    static void visitStates(Visit&& visit, Same&... filters) noexcept
    {
        visit(filters.s...);
    }
};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
