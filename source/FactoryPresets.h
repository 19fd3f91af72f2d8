#pragma once

#include <array>

// A factory program: a name and the real values of the first thirteen parameters, in
// registration order (input … lf_extension). Oversampling and power are not part of it.
struct FactoryPreset
{
    const char* name;
    float input, lowBoost, lowAtten, lowFreq, highBoost, bandwidth, highQ, highFreq, highAtten, highAttenFreq,
        highAttenSlope, output, lfExtension;

    std::array<float, 13> values() const
    {
        return {input,    lowBoost,  lowAtten,      lowFreq,        highBoost, bandwidth,  highQ,
                highFreq, highAtten, highAttenFreq, highAttenSlope, output,    lfExtension};
    }
};

inline constexpr int numFactoryPresets = 67;
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;
