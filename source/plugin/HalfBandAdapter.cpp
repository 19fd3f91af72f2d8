/*
 * Connects JUCE's filter design and audio blocks to the tubeeq half-band oversampler. The design
 * functions turn transition widths and stopband levels into taps ahead of processing, and the
 * block functions pass channel pointers to the oversampler on the way up and down.
 */
#include "plugin/HalfBandAdapter.h"

#include <array>

tubeeq::HalfBandTaps designHalfBandTaps(float normalisedTransitionWidth, float stopbandDb)
{
    const auto fir = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(
        normalisedTransitionWidth, stopbandDb);
    // A filter of order N has N + 1 coefficients, so order 30 gives 31 taps.
    return tubeeq::HalfBandTaps::fromFilter(fir->getRawCoefficients(), (int) fir->getFilterOrder() + 1);
}

// Keeps the order of the specs, and an empty list gives an empty result. It allocates, so it
// belongs outside the audio callback.
std::vector<tubeeq::HalfBandStageTaps> designHalfBandStages(const std::vector<HalfBandStageSpec>& stages)
{
    std::vector<tubeeq::HalfBandStageTaps> designed;
    for (const auto& s : stages)
        designed.push_back({designHalfBandTaps(s.transitionWidthUp, s.stopbandDbUp),
                            designHalfBandTaps(s.transitionWidthDown, s.stopbandDbDown)});
    return designed;
}

namespace
{
// A stereo pair at most, as the model runs.
constexpr size_t mostChannels = 2;
} // namespace

juce::dsp::AudioBlock<float> upsampleBlock(tubeeq::HalfBandOversampler& oversampler,
                                           const juce::dsp::AudioBlock<const float>& block) noexcept
{
    std::array<const float*, mostChannels> input{};
    const auto numChannels = std::min(block.getNumChannels(), input.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
        input[ch] = block.getChannelPointer(ch);
    const auto up =
        oversampler.processSamplesUp(input.data(), (int) numChannels, (int) block.getNumSamples());
    // The block returned owns no samples; it refers to the channels the oversampler handed back.
    return {up.channels, (size_t) up.numChannels, (size_t) up.numSamples};
}

void downsampleBlock(tubeeq::HalfBandOversampler& oversampler, juce::dsp::AudioBlock<float>& block) noexcept
{
    std::array<float*, mostChannels> output{};
    // Channels past the second are not passed on, so this call leaves them as they were.
    const auto numChannels = std::min(block.getNumChannels(), output.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
        output[ch] = block.getChannelPointer(ch);
    oversampler.processSamplesDown(output.data(), (int) numChannels, (int) block.getNumSamples());
}
