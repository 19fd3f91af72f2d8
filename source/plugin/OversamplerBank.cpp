/*
 * Derives filter stages from a choice and keeps one prepared oversampler for each. prepare designs
 * them all and leaves none selected, so select has to follow before audio runs through the current
 * choice. Choices are clamped wherever they index a table, so the unselected value -1 acts there
 * as choice 0. processUp and processDown do not check that prepare has run; the caller sees to
 * that.
 */
#include "plugin/OversamplerBank.h"

// The first stage works hardest; each later one runs at a higher rate and can relax its stopband.
std::vector<HalfBandStageSpec> OversamplerBank::stagesFor(int choice)
{
    std::vector<HalfBandStageSpec> stages{{0.033f, -120.0f, 0.042f, -112.0f}};
    // Choice 4 has four stages: the three added here get upsampling stopbands of -112, -104 and
    // -96 dB.
    for (int stage = 1; stage < choices[(size_t) clampChoice(choice)].stages; ++stage)
    {
        const auto relax = 8.0f * static_cast<float>(stage);
        stages.push_back({0.051f, -120.0f + relax, 0.063f, -112.0f + relax});
    }
    return stages;
}

// The result has no block size yet: the caller runs initProcessing before processing with it.
std::unique_ptr<OversamplerBank::Oversampler> OversamplerBank::create(int choice, size_t numChannels)
{
    auto oversampler = std::make_unique<Oversampler>(numChannels);
    // JUCE's constructor puts in a dummy stage that does not oversample; it has to go before the
    // real ones are added.
    oversampler->clearOversamplingStages();
    oversampler->setUsingIntegerLatency(true);
    for (const auto& s : stagesFor(choice))
        oversampler->addOversamplingStage(Oversampler::filterHalfBandFIREquiripple, s.transitionWidthUp,
                                          s.stopbandDbUp, s.transitionWidthDown, s.stopbandDbDown);
    return oversampler;
}

void OversamplerBank::prepare(size_t numChannels, int maxBlockSize)
{
    channels = numChannels;
    longestLatency = 0;
    for (int choice = 0; choice < numChoices; ++choice)
    {
        auto& oversampler = oversamplers[(size_t) choice];
        oversampler.prepare(designedStagesFor(choice), (int) numChannels, maxBlockSize);
        longestLatency = std::max(longestLatency, juce::roundToInt(oversampler.getLatencyInSamples()));
    }
    // Otherwise selecting the choice used before would count as no change and return false.
    current = -1;
}

bool OversamplerBank::select(int choice) noexcept
{
    // Clamped before the comparison, so asking for 9 while 4 is in use changes nothing and leaves
    // the filter state alone.
    choice = clampChoice(choice);
    if (choice == current || !isPrepared())
        return false;
    current = choice;
    resetCurrent();
    return true;
}

int OversamplerBank::latencyOf(int choice) const noexcept
{
    if (!isPrepared())
        return 0;
    return juce::roundToInt(oversamplers[(size_t) clampChoice(choice)].getLatencyInSamples());
}

void OversamplerBank::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
}

void OversamplerBank::resetCurrent() noexcept
{
    if (isPrepared())
        inUse().reset();
}

void OversamplerBank::resetChannel(int channel) noexcept
{
    resetChannel(current, channel);
}

void OversamplerBank::resetChannel(int choice, int channel) noexcept
{
    if (isPrepared())
        oversamplers[(size_t) clampChoice(choice)].resetChannel(channel);
}

juce::dsp::AudioBlock<float>
OversamplerBank::processUp(int choice, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    return upsampleBlock(oversamplers[(size_t) clampChoice(choice)], block);
}

void OversamplerBank::processDown(int choice, juce::dsp::AudioBlock<float>& block) noexcept
{
    downsampleBlock(oversamplers[(size_t) clampChoice(choice)], block);
}
