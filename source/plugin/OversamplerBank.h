#pragma once

#include "dsp/oversampling/HalfBandOversampler.h"
#include "plugin/HalfBandAdapter.h"

#include <array>
#include <juce_dsp/juce_dsp.h>
#include <memory>
#include <vector>

// One ready-made oversampler per `oversampling` choice, all built from one stage table, so that a
// change of choice on the audio thread only switches between them and allocates nothing. The
// oversamplers run JUCE's half-band equiripple filters in a polyphase form with per-channel state;
// `create` builds JUCE's own oversampler from the same table, the reference they are held to.
class OversamplerBank
{
public:
    using Oversampler = juce::dsp::Oversampling<float>;

    struct Choice
    {
        const char* label;
        int stages;
    };
    // OFF runs the same single 2x stage as 2x: the models never run at the host rate itself.
    static constexpr std::array<Choice, 5> choices{{{"OFF", 1}, {"2x", 1}, {"4x", 2}, {"8x", 3}, {"16x", 4}}};
    static constexpr int numChoices = (int) choices.size();
    static constexpr int defaultChoice = 2;

    static int clampChoice(int choice) noexcept { return std::clamp(choice, 0, numChoices - 1); }
    static int factorFor(int choice) noexcept { return 1 << choices[(size_t) clampChoice(choice)].stages; }
    static std::vector<HalfBandStageSpec> stagesFor(int choice);
    // The same stages designed: what HalfBandOversampler::prepare takes.
    static std::vector<tubeeq::HalfBandStageTaps> designedStagesFor(int choice)
    {
        return designHalfBandStages(stagesFor(choice));
    }
    static std::unique_ptr<Oversampler> create(int choice, size_t numChannels);

    // Builds all choices for this channel count and block size; selects none.
    void prepare(size_t numChannels, int maxBlockSize);
    bool isPrepared() const noexcept { return oversamplers[0].isPrepared(); }
    size_t getNumChannels() const noexcept { return channels; }

    // Switches to a choice and clears its state. False when nothing changed or before prepare.
    bool select(int choice) noexcept;
    void deselect() noexcept { current = -1; }
    int getChoice() const noexcept { return current; }
    int getFactor() const noexcept { return factorFor(current); }
    int getLatencySamples() const noexcept { return latencyOf(current); }
    int latencyOf(int choice) const noexcept;
    int getLongestLatencySamples() const noexcept { return longestLatency; }

    void reset() noexcept;
    void resetCurrent() noexcept;
    // Clears what one channel has left in the filters of the choice in use; the other plays on.
    void resetChannel(int channel) noexcept;

    juce::dsp::AudioBlock<float> processUp(const juce::dsp::AudioBlock<const float>& block) noexcept
    {
        return processUp(current, block);
    }
    void processDown(juce::dsp::AudioBlock<float>& block) noexcept { processDown(current, block); }
    // Through a choice other than the one in use: the one a change leaves plays on while it fades.
    juce::dsp::AudioBlock<float> processUp(int choice,
                                           const juce::dsp::AudioBlock<const float>& block) noexcept;
    void processDown(int choice, juce::dsp::AudioBlock<float>& block) noexcept;
    void resetChannel(int choice, int channel) noexcept;

private:
    tubeeq::HalfBandOversampler& inUse() noexcept { return oversamplers[(size_t) clampChoice(current)]; }

    std::array<tubeeq::HalfBandOversampler, numChoices> oversamplers;
    int current = defaultChoice;
    size_t channels = 2;
    int longestLatency = 0;
};
