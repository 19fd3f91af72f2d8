#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The unprocessed signal and the crossfade against it that the power switch and the host's bypass
// share. The dry signal is delayed by the reported latency, so that bypass and the crossfade line
// up with what the host compensates.
class DryPath
{
public:
    static constexpr double rampSeconds = 0.018;

    void prepare(double sampleRate, int numChannels, int maxBlockSize, int longestLatency, bool processed);
    // Keeps the history, so a bypassed unit plays on without a gap when the latency changes.
    void setLatency(int samples) noexcept;
    void reset() noexcept;

    // Starts a ramp towards the processed or the dry signal when the target changed; a change during
    // a ramp starts a new one from the gain reached.
    void fadeTo(bool processed) noexcept;
    // The target with no ramp, as prepare sets it.
    void setAtOnce(bool processed) noexcept { ramp.setCurrentAndTargetValue(processed ? 1.0 : 0.0); }
    bool isFullyDry() const noexcept { return !ramp.isSmoothing() && ramp.getTargetValue() <= 0.0; }
    bool isFullyProcessed() const noexcept { return !ramp.isSmoothing() && ramp.getTargetValue() >= 1.0; }
    float getGain() const noexcept { return (float) ramp.getCurrentValue(); }

    // Pushes the block's first channels through the delay into the dry copy (grown if needed).
    void capture(const juce::AudioBuffer<float>& block, int numChannels);
    // Replaces the block's first channels by the dry copy.
    void playDry(juce::AudioBuffer<float>& block, int numChannels) const;
    // out = dry + w × (out − dry) while a ramp runs or the unit is off; nothing when fully on.
    void crossfade(juce::AudioBuffer<float>& block, int numChannels) noexcept;

private:
    // A ring of the most recent input per channel, copied in and out a block at a time (a sample at
    // a time through juce::dsp::DelayLine cost several percent of the whole block at 4x).
    juce::AudioBuffer<float> history;
    int writePosition = 0;
    int delaySamples = 0;
    int longestDelay = 0;
    juce::AudioBuffer<float> dry;
    int delayChannels = 0;
    // Linear, in double so that the gain reaches each step of the line without drift.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> ramp{1.0};

    void delayInto(const float* in, float* out, int channel, int numSamples) noexcept;
    void silenceInto(int channel, int numSamples) noexcept;
};
