#pragma once

#include <array>

namespace tubeeq
{
inline constexpr std::array<float, 4> lowFrequencies{20.0f, 30.0f, 60.0f, 100.0f};
inline constexpr std::array<float, 7> highBoostFrequencies{4000.0f,  5000.0f,  6000.0f, 8000.0f,
                                                           10000.0f, 12000.0f, 16000.0f};
inline constexpr std::array<float, 3> highAttenFrequencies{5000.0f, 10000.0f, 20000.0f};
} // namespace tubeeq
