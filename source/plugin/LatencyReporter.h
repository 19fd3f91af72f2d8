#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The audio thread switches oversampler at a block boundary and leaves the new latency here; the message
// thread tells the host. Posting a message from the audio thread would take the message queue's lock (and
// on Linux allocate its storage), so the message thread polls: often for a while after the watched
// parameter moves on the message thread, after a prepare and after a state is restored, rarely
// otherwise (a host may automate it on the audio thread).
class LatencyReporter : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    explicit LatencyReporter(juce::AudioProcessor& processor);
    ~LatencyReporter() override;

    // The parameter whose changes move the latency.
    void watch(juce::AudioProcessorParameter& parameter);
    // Any thread but the audio thread (it starts a timer, which takes a lock): polls often for a second,
    // for a latency the next blocks may post.
    void expectChange();

    // Audio thread: the latency to report next.
    void post(int latencySamples) noexcept { pending.store(latencySamples); }
    // Forgets a latency not yet reported (the caller reports one itself).
    void cancel() noexcept { pending.store(nothingPending); }

    static constexpr int busyPollMs = 20;
    static constexpr int idlePollMs = 250;

private:
    void timerCallback() override;
    void parameterValueChanged(int, float) override;
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter* watched = nullptr;
    static constexpr int nothingPending = -1;
    std::atomic<int> pending{nothingPending};
    // Fast polls left before falling back to the idle rate.
    std::atomic<int> busyPollsLeft{0};
};
