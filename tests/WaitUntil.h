#pragma once

#include <atomic>
#include <juce_events/juce_events.h>
#include <memory>

namespace vorn::test
{
// Runs the message loop until the condition holds or the timeout passes; true when it held. A test
// waits for what it needs, not for a number of milliseconds that a busy machine may not keep.
template <typename Condition> bool waitUntil(Condition&& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

// Delivers every message posted so far (async updates, callAsync, a modal window's callback), and those
// that they post in turn, a few rounds deep: the queue is first in, first out, so once a marker posted now
// arrives, all before it have run. Timers are not messages: wait for what they do with waitUntil.
inline bool deliverPostedMessages(int rounds = 3, int timeoutMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([delivered] { *delivered = true; });
        if (!waitUntil([&] { return delivered->load(); }, timeoutMs))
            return false;
    }
    return true;
}
// Waits until a timer of the given period, started now, has fired. JUCE calls due timers in the order
// they fall due, so every timer of that period started earlier (the processor's latency reporter polls
// every 20 ms) has had a tick by then: what it would report, it has reported.
inline bool waitForATimerTick(int periodMs = 20)
{
    struct Tick : juce::Timer
    {
        void timerCallback() override
        {
            fired = true;
            stopTimer();
        }
        bool fired = false;
    } tick;
    tick.startTimer(periodMs);
    return waitUntil([&tick] { return tick.fired; });
}
} // namespace vorn::test
