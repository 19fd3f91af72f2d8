#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The audio thread switches oversampler at a block boundary and leaves the new latency here; the message
// thread tells the host. Posting a message from the audio thread would take the message queue's lock (and
// on Linux allocate its storage), so the message thread polls.
class LatencyReporter : private juce::Timer
{
public:
    explicit LatencyReporter(juce::AudioProcessor& processor);
    ~LatencyReporter() override;

    // Audio thread: the latency to report next.
    void post(int latencySamples) noexcept { pending.store(latencySamples); }
    // Forgets a latency not yet reported (the caller reports one itself).
    void cancel() noexcept { pending.store(nothingPending); }

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    static constexpr int nothingPending = -1;
    std::atomic<int> pending{nothingPending};
};
