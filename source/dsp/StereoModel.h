#pragma once

// The stereo channel model, with its loops (ChannelLoops.cpp) built for more than one instruction
// set: once for every processor (SSE2 on x86-64, NEON on ARM) and, on x86-64, again for AVX2 and for
// AVX-512. StereoModel picks one at prepare, never per sample.
//
// VORN_PORTABLE_DSP=1 in the environment keeps the first kind on any processor, and VORN_NO_AVX512=1
// the second without its AVX-512 loops; every kind gives the same output to the bit.

#include "dsp/ChannelSettings.h"

#include <array>
#include <memory>

namespace tubeeq
{
enum class InstructionSet
{
    portable,
    avx2,
    // The AVX2 kind with its widest loops in AVX-512 (F, VL, DQ and BW): the same results to the bit.
    avx512
};

// The best kind this processor runs and this build holds, unless the environment asks for the portable one.
InstructionSet preferredInstructionSet() noexcept;
// Whether this build holds the AVX2 kind and this processor runs it, whatever the environment says.
bool avx2Available() noexcept;
// The same for the AVX-512 kind.
bool avx512Available() noexcept;

// One build of BasicChannelModel<StereoLanes>, behind calls that cost one indirection per block.
class StereoEngine
{
public:
    virtual ~StereoEngine() = default;
    // wide: run the loops that have an AVX-512 form in it (only where avx512Available()).
    virtual void prepare(double sampleRate, bool wide) = 0;
    virtual void reset() noexcept = 0;
    virtual void applySettings(const ChannelSettings& settings) noexcept = 0;
    virtual void glideToSettings(const ChannelSettings& settings, int leastSamples) noexcept = 0;
    virtual const ChannelSettings& getSettings() const noexcept = 0;
    virtual bool isGliding() const noexcept = 0;
    virtual std::array<float, 2> processBlock(float* const* channels, int numChannels,
                                              int numSamples) noexcept = 0;
    virtual std::array<float, 2> getHeat() const noexcept = 0;
    virtual double getSampleRate() const noexcept = 0;
    virtual bool hasNonFiniteState(int lane) noexcept = 0;
    virtual void resetLane(int lane) noexcept = 0;
};

// BasicChannelModel<StereoLanes>'s interface over the build chosen at prepare. Both builds are made
// at construction, so choosing one allocates nothing.
class StereoModel
{
public:
    StereoModel();

    // Chooses the build (preferredInstructionSet() unless one is given) and prepares it with the
    // settings last applied.
    void prepare(double sampleRate);
    void prepare(double sampleRate, InstructionSet instructionSet);
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    void reset() noexcept { active->reset(); }
    void applySettings(const ChannelSettings& settings) noexcept { active->applySettings(settings); }
    void glideToSettings(const ChannelSettings& settings, int leastSamples = 0) noexcept
    {
        active->glideToSettings(settings, leastSamples);
    }
    bool isGliding() const noexcept { return active->isGliding(); }
    // Each lane's largest heat in the block.
    std::array<float, 2> processBlock(float* const* channels, int numChannels, int numSamples) noexcept
    {
        return active->processBlock(channels, numChannels, numSamples);
    }
    std::array<float, 2> getHeat() const noexcept { return active->getHeat(); }
    double getSampleRate() const noexcept { return active->getSampleRate(); }
    bool hasNonFiniteState(int lane) noexcept { return active->hasNonFiniteState(lane); }
    void resetLane(int lane) noexcept { active->resetLane(lane); }

private:
    std::unique_ptr<StereoEngine> portable, avx2;
    StereoEngine* active = nullptr;
    InstructionSet instructionSet = InstructionSet::portable;
};
} // namespace tubeeq
