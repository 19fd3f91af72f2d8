#pragma once

namespace tubeeq
{
// The block's parameter snapshot, as the processor reads it: index settings rounded, not yet clamped.
struct ChannelSettings
{
    float inputDb = 0.0f;
    float lowBoost = 0.0f;
    float lowAtten = 0.0f;
    int lowFreqIndex = 2;
    float highBoost = 0.0f;
    float bandwidth = 5.0f;
    float highQ = 1.0f;
    int highFreqIndex = 3;
    float highAtten = 0.0f;
    int highAttenFreqIndex = 1;
    int highAttenSlope = 0;
    float outputDb = 0.0f;
    bool lfExtension = true;
};
} // namespace tubeeq
