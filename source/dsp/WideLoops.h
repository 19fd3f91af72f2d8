#pragma once

// Loops of the AVX2 channel model in AVX-512 form, for processors that have it (avx512Available()).
// Samples are stereo pairs laid out as the AVX2 build's FloatPair: four floats, the two channels
// first. Each lane goes through exactly the operations the AVX2 loop gives it, so the results are the
// same to the bit. Each returns how many samples it did, a multiple of its vectors' width; the caller
// does the rest.

namespace tubeeq::wide
{
// What the tube's shape takes, each of the last three per channel.
struct TubeShape
{
    float softDrive, hardDrive, hardOffset, hardShare;
    float bias[2], mix[2], gain[2];
};

int shapeTube(float* pairs, int numSamples, const TubeShape& shape) noexcept;
// The first eight biquads of the network over the whole run, in place, as the chain runs them. They
// are laid out as the AVX2 build's Biquad<FloatPair, DoublePair>: b0, b1, b2, a1, a2, x1, x2, y1 and
// y2, each a pair of doubles, the two channels.
void runEightBiquads(double* biquads, float* pairs, int numSamples) noexcept;
constexpr int biquadDoubles = 18;
// fastTanh of each sample in place.
int tanhInPlace(float* pairs, int numSamples) noexcept;
} // namespace tubeeq::wide
