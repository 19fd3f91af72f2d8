#include "plugin/LatencyReporter.h"

namespace
{
// Long enough for a stalled or slow audio callback to reach its next block.
constexpr int busyPolls = 1000 / LatencyReporter::busyPollMs;
} // namespace

LatencyReporter::LatencyReporter(juce::AudioProcessor& p) : processor(p)
{
    startTimer(idlePollMs);
}

LatencyReporter::~LatencyReporter()
{
    stopTimer();
    if (watched != nullptr)
        watched->removeListener(this);
}

void LatencyReporter::watch(juce::AudioProcessorParameter& parameter)
{
    if (watched != nullptr)
        watched->removeListener(this);
    watched = &parameter;
    watched->addListener(this);
}

// The audio thread must not start a timer; a change there waits for the idle poll.
void LatencyReporter::parameterValueChanged(int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        expectChange();
}

void LatencyReporter::expectChange()
{
    busyPollsLeft.store(busyPolls);
    if (getTimerInterval() != busyPollMs)
        startTimer(busyPollMs);
}

// setLatencySamples tells the host only when the value differs from the last one reported, so a
// change is reported once, and one undone before the next poll not at all.
void LatencyReporter::timerCallback()
{
    if (const auto latency = pending.exchange(nothingPending); latency != nothingPending)
        processor.setLatencySamples(latency);
    if (busyPollsLeft.load() > 0 && busyPollsLeft.fetch_sub(1) == 1)
        startTimer(idlePollMs);
}
