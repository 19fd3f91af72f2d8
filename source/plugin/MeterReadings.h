#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// The readings the editor's meters show: written once per block by the audio thread, read by the
// editor's timer as one snapshot. Each value is its own atomic; a snapshot may mix two blocks, which
// the meters cannot show.
class MeterReadings
{
public:
    // Levels are smoothed linear peaks (1 = full scale, not clamped); heat and glow lie in 0...1.
    struct Snapshot
    {
        float inputLevelLeft = 0.0f, inputLevelRight = 0.0f;
        float outputLevelLeft = 0.0f, outputLevelRight = 0.0f;
        float inputLevel = 0.0f, outputLevel = 0.0f; // the louder side of each pair
        float tubeHeat = 0.0f, tubeGlow = 0.0f;

        bool operator==(const Snapshot&) const = default;
    };

    struct StereoPeaks
    {
        float left = 0.0f, right = 0.0f;
    };

    // The most the meters show; a sample that is not a finite number counts as this.
    static constexpr float nonFinitePeak = 1.25f;

    // Largest absolute sample; true in finite when every sample was a finite number.
    static float peakOf(const float* samples, int numSamples, bool& finite) noexcept;
    // Channel 0 and 1, or channel 0 twice for a one-channel block.
    static StereoPeaks peaksOf(const juce::AudioBuffer<float>& block, bool& finite) noexcept;

    Snapshot read() const noexcept;
    // Puts readings in place as if the audio thread had published them: for offline snapshots of the
    // editor, and for tests.
    void show(const Snapshot& readings) noexcept;

    // Before audio starts: the smoothing below runs in time, not in blocks.
    void prepare(double sampleRate) noexcept;

    // Audio thread only; numSamples is the length of the block the readings come from.
    void publishLevels(StereoPeaks in, StereoPeaks out, int numSamples) noexcept;
    // drivePresence: how hard the settings drive the model (tubeeq::drivePresence), 0...1.
    void publishHeat(float blockHeatMax, float drivePresence, int numSamples) noexcept;
    // While bypassed the output is the input and the heat cools.
    void publishBypassed(StereoPeaks in, int numSamples) noexcept;

    // What is left of the previous reading after numSamples, for a smoothing that keeps `perReferenceBlock`
    // of it per 512 samples at 48 kHz, so the needles move alike at every block size and rate.
    float retainedAfter(float perReferenceBlock, int numSamples) const noexcept;

private:
    std::atomic<float> inputLevelLeft{0.0f}, inputLevelRight{0.0f};
    std::atomic<float> outputLevelLeft{0.0f}, outputLevelRight{0.0f};
    std::atomic<float> inputLevel{0.0f}, outputLevel{0.0f};
    std::atomic<float> tubeHeat{0.0f}, tubeGlow{0.0f};
    double referenceBlocksPerSample = 1.0 / 512.0;
};
