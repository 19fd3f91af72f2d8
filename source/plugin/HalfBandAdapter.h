#pragma once

#include "dsp/oversampling/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>
#include <vector>

// The DSP library's oversampler on JUCE's side: its filters as JUCE designs them (the library takes
// their taps, so its stages are JUCE's own to the bit), and its processing on JUCE's audio blocks.

// The design of one 2x stage: normalised transition widths and stopband levels (dB) of the
// upsampling and the downsampling filter.
struct HalfBandStageSpec
{
    float transitionWidthUp, stopbandDbUp, transitionWidthDown, stopbandDbDown;
};

// JUCE's half-band equiripple low-pass (FilterDesign's designFIRLowpassHalfBandEquirippleMethod).
tubeeq::HalfBandTaps designHalfBandTaps(float normalisedTransitionWidth, float stopbandDb);
std::vector<tubeeq::HalfBandStageTaps> designHalfBandStages(const std::vector<HalfBandStageSpec>& stages);

// Upsamples the block's channels; the result stays valid until the next call (see processSamplesUp).
juce::dsp::AudioBlock<float> upsampleBlock(tubeeq::HalfBandOversampler& oversampler,
                                           const juce::dsp::AudioBlock<const float>& block) noexcept;
void downsampleBlock(tubeeq::HalfBandOversampler& oversampler, juce::dsp::AudioBlock<float>& block) noexcept;
