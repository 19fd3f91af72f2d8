#pragma once

#include "dsp/FilterDesign.h"
#include "dsp/Lanes.h"

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// The filters' coefficients and states, per lane; ChannelLoops.cpp runs them (its BiquadRun and so on).
// Direct form I in double precision.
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

    template <typename Visit, typename... Same>
    static void visitStates(Visit&& visit, Same&... filters) noexcept
    {
        visit(filters.s...);
    }
};
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
