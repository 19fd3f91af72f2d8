#include "plugin/LatencyReporter.h"

LatencyReporter::LatencyReporter(juce::AudioProcessor& p) : processor(p)
{
    startTimer(20);
}

LatencyReporter::~LatencyReporter()
{
    stopTimer();
}

// setLatencySamples tells the host only when the value differs from the last one reported, so a
// change is reported once, and one undone before the next poll not at all.
void LatencyReporter::timerCallback()
{
    if (const auto latency = pending.exchange(nothingPending); latency != nothingPending)
        processor.setLatencySamples(latency);
}
