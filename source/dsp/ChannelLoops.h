#pragma once

// The channel model's loops over a chunk of stereo samples: one source (ChannelLoops.cpp), which CMake
// builds once for every processor (two doubles to a vector: SSE2 on x86-64, NEON on ARM) and, on
// x86-64, again for AVX2 (four) and for AVX-512 (eight). Every build gives each lane the same IEEE
// operations in the same order (no FMA, no contraction), so all agree to the bit; the wider builds
// only run more samples, or more biquads, to a vector.
//
// The stages are seen as the model keeps them (BasicChannelModel, Filters.h): each float of a stereo
// pair in the first two of four, each double in two.

namespace tubeeq::loops
{
struct alignas(16) Floats
{
    float lane[4];
};

struct alignas(16) Doubles
{
    double lane[2];
};

struct HighPass
{
    Floats a, xPrev, yPrev;
};

struct LowPass
{
    Floats c, oneMinusC, s;
};

struct Biquad
{
    Doubles b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

struct Transformer
{
    HighPass highPass;
    LowPass lowPass;
    Floats envelope, k;
};

struct Tube
{
    HighPass highPass;
    LowPass lowPass;
    Floats slewState, envelope, k, mix, bias, gain, slewLimit;
};

inline constexpr int networkBiquads = 10;
inline constexpr int chunkSize = 256;

// Where the model keeps each stage, in chain order, and what the trims set.
struct Channel
{
    Transformer* inputTransformer;
    HighPass* couplingHighPass;
    LowPass* couplingLowPass;
    Biquad* network;
    LowPass* highCut;
    int highCutStages; // 0 while the cut is bypassed
    float highCutBlend;
    Biquad* fixedShelf;
    Tube* tube1;
    Tube* tube2;
    Transformer* outputTransformer;
    Floats* heat;
    const Floats* inputGain;
    const Floats* outputGain;
    const Floats* drive;
};

struct ChannelLoops
{
    // The whole chain over n (at most chunkSize) samples in place; returns each lane's largest heat.
    Floats (*processChunk)(const Channel& channel, Floats* samples, int n) noexcept;
    // Runs the tubes on silence until they rest, and sets the stages after them to take that rest.
    void (*settleToSilence)(const Channel& channel) noexcept;
};

extern const ChannelLoops portableChannelLoops;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
extern const ChannelLoops avx2ChannelLoops;
extern const ChannelLoops avx512ChannelLoops;
#endif
} // namespace tubeeq::loops
