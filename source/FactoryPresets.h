#pragma once

#include "Parameters.h"

#include <array>

// A factory program: a name and the real values of the parameters the table marks as held by factory
// presets, in registration order (input ... lf_extension). A program sets every other parameter
// (oversampling, power) to its default.
struct FactoryPreset
{
    const char* name;
    std::array<float, factoryPresetValueCount> values;
};

inline constexpr int numFactoryPresets = 67;
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;
