#pragma once

#include "dsp/Lanes.h"
#include "dsp/TanhRational.h"

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
// The tanh the model's loops take (ChannelLoops.cpp), one value or one pair at a time.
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
} // namespace VORN_LANES_NAMESPACE
} // namespace tubeeq
