// The audio thread's promises: it never allocates, whatever the host does between and around its
// blocks; it shares nothing with the message thread but atomics; the latency it switches reaches
// the host from the message thread, once per change.

#include "AllocationCounter.h"
#include "PresetTestHelpers.h"
#include "TestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vorn::test;

namespace
{
// ------------------------------------------------------------------------------ the counter itself

struct CounterCase
{
    const char* name;
    std::function<void()> allocate;
};

class AllocationCounter : public ::testing::TestWithParam<CounterCase>
{
};

// Each row frees what it allocates, so a mismatched pair would show in the sanitizer builds too.
TEST_P(AllocationCounter, SeesTheAllocation)
{
    ScopedAllocationCount probe;
    GetParam().allocate();
    EXPECT_GE(probe.count(), 1);
}

struct alignas(64) Aligned
{
    float lanes[16];
};

template <typename T> void keep(T* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

INSTANTIATE_TEST_SUITE_P(AudioThread, AllocationCounter,
                         ::testing::Values(CounterCase{"new",
                                                       []
                                                       {
                                                           auto* p = new int(1);
                                                           keep(p);
                                                           delete p;
                                                       }},
                                           CounterCase{"new_array",
                                                       []
                                                       {
                                                           auto* p = new int[8];
                                                           keep(p);
                                                           delete[] p;
                                                       }},
                                           CounterCase{"nothrow_new",
                                                       []
                                                       {
                                                           auto* p = new (std::nothrow) int(1);
                                                           keep(p);
                                                           delete p;
                                                       }},
                                           CounterCase{"aligned_new",
                                                       []
                                                       {
                                                           auto* p = new Aligned();
                                                           keep(p);
                                                           delete p;
                                                       }},
                                           CounterCase{"aligned_nothrow_new_array",
                                                       []
                                                       {
                                                           auto* p = new (std::nothrow) Aligned[2];
                                                           keep(p);
                                                           delete[] p;
                                                       }},
                                           CounterCase{"malloc",
                                                       []
                                                       {
                                                           auto* p = std::malloc(16);
                                                           keep(p);
                                                           std::free(p);
                                                       }},
                                           CounterCase{"calloc",
                                                       []
                                                       {
                                                           auto* p = std::calloc(4, 4);
                                                           keep(p);
                                                           std::free(p);
                                                       }},
                                           CounterCase{"realloc",
                                                       []
                                                       {
                                                           auto* p = std::realloc(nullptr, 16);
                                                           keep(p);
                                                           std::free(p);
                                                       }},
                                           CounterCase{"audio_buffer",
                                                       []
                                                       {
                                                           juce::AudioBuffer<float> b(2, 64);
                                                           keep(&b);
                                                       }},
                                           // Its temporary buffer comes from nothrow new.
                                           CounterCase{"stable_sort",
                                                       []
                                                       {
                                                           std::vector<int> v(64, 1);
                                                           std::stable_sort(v.begin(), v.end());
                                                       }}),
                         [](const auto& row) { return std::string(row.param.name); });

// --------------------------------------------------------------------------- the processor's blocks

// What a host does on its audio thread, with every buffer allocated beforehand.
class HostRig
{
public:
    static constexpr int prepared = 512;

    HostRig() : audio(makeNoise(2, 8 * prepared, 0.4f, 11))
    {
        processor.prepareToPlay(48000, prepared);
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
                byId.emplace_back(withId->getParameterID(), parameter);
        process(4 * prepared); // past anything a first block might do
    }

    void process(int numSamples, int blockSize = prepared)
    {
        for (int done = 0; done < numSamples; done += blockSize)
            block(std::min(blockSize, numSamples - done), false);
    }

    void block(int numSamples, bool hostBypassed = false)
    {
        jassert(numSamples <= audio.getNumSamples());
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, 0, numSamples);
        if (hostBypassed)
            processor.processBlockBypassed(view, midi);
        else
            processor.processBlock(view, midi);
    }

    // Host automation as JUCE's VST3 wrapper delivers it on the audio thread.
    void automate(const char* id, float realValue)
    {
        for (auto& [parameterId, parameter] : byId)
            if (parameterId == id)
            {
                const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                const auto value = ranged->convertTo0to1(realValue);
                parameter->setValue(value);
                parameter->sendValueChangedMessageToListeners(value);
            }
    }

    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    std::vector<std::pair<juce::String, juce::AudioProcessorParameter*>> byId;
};

struct BlockCase
{
    const char* name;
    std::function<void(HostRig&)> beforeCounting;
    std::function<void(HostRig&)> counted;
};

class NoAllocation : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(NoAllocation, TheAudioThreadNeverAllocates)
{
    HostRig rig;
    if (GetParam().beforeCounting)
        GetParam().beforeCounting(rig);
    ScopedAllocationCount probe;
    GetParam().counted(rig);
    EXPECT_EQ(probe.count(), 0);
    EXPECT_TRUE(allFinite(rig.audio));
}

const BlockCase blockCases[] = {
    {"SteadyBlocks", {}, [](HostRig& r) { r.process(16 * HostRig::prepared); }},
    {"BlocksLongerThanPrepared", {}, [](HostRig& r) { r.block(2048), r.block(4096); }},
    {"BlocksOfOneAndOddSizes",
     {},
     [](HostRig& r)
     {
         for (const auto size : {1, 1, 7, 333, 511, 513, 1025})
             r.block(size);
     }},
    {"OversamplingChanges",
     {},
     [](HostRig& r)
     {
         for (const auto choice : {4.0f, 0.0f, 3.0f, 1.0f})
         {
             r.automate("oversampling", choice);
             r.process(2 * HostRig::prepared);
         }
     }},
    {"PowerRampOffThenOn",
     {},
     [](HostRig& r)
     {
         r.automate("power", 0.0f);
         r.process(2048, 300);
         r.automate("power", 1.0f);
         r.process(2048, 300);
     }},
    // The old path plays on while the new one settles, then fades: each change run to its end, under
    // the host's bypass for one, and in long and odd blocks.
    {"OversamplingFadesToTheirEnd",
     {},
     [](HostRig& r)
     {
         r.automate("oversampling", 4.0f);
         r.process(8192, 300);
         r.automate("oversampling", 0.0f);
         for (int i = 0; i < 4; ++i)
             r.block(2048, i % 2 == 1);
         r.automate("oversampling", 3.0f);
         r.process(8192, 1);
     }},
    // In and out of the host's bypass, and the power switch under it, inside and after the fades.
    {"HostBypassAndPowerToggling",
     {},
     [](HostRig& r)
     {
         for (const auto size : {300, 64, 2048, 1})
         {
             r.block(size, true);
             r.block(size, false);
             r.automate("power", 0.0f);
             r.block(size, true);
             r.automate("power", 1.0f);
             r.block(size, false);
             r.process(2048, size);
         }
     }},
    {"HostBypassAtThePreparedSize",
     {},
     [](HostRig& r)
     {
         for (int i = 0; i < 4; ++i)
             r.block(HostRig::prepared, true);
     }},
    {"HostBypassAboveThePreparedSize",
     {},
     [](HostRig& r)
     {
         r.block(2048, true);
         r.block(4096, true);
         r.block(HostRig::prepared + 1, true);
     }},
    // Hosts change programs from the message thread; the blocks that play the new one are counted.
    {"AfterAProgramChangeFromTheHost", [](HostRig& r) { r.processor.setCurrentProgram(12); },
     [](HostRig& r) { r.process(4 * HostRig::prepared); }},
    {"ParameterBurstOnEveryParameter",
     {},
     [](HostRig& r)
     {
         juce::Random random(5);
         for (int round = 0; round < 6; ++round)
         {
             for (auto& [id, parameter] : r.byId)
             {
                 const auto value = random.nextFloat();
                 parameter->setValue(value);
                 parameter->sendValueChangedMessageToListeners(value);
             }
             r.process(HostRig::prepared, 128);
         }
     }},
    {"NonFiniteInput",
     [](HostRig& r)
     {
         r.audio.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
         r.audio.setSample(1, 300, std::numeric_limits<float>::infinity());
     },
     [](HostRig& r)
     {
         r.block(HostRig::prepared);
         r.audio.clear(); // what the NaN left behind plays as silence
         r.process(2 * HostRig::prepared);
     }},
};

INSTANTIATE_TEST_SUITE_P(AudioThread, NoAllocation, ::testing::ValuesIn(blockCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ----------------------------------------------------------------------------- latency to the host

// Counts the host's latency notifications and where they arrive.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;
        ++notifications;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        latencies.push_back(p->getLatencySamples());
    }
    int notifications = 0;
    bool onMessageThread = true;
    std::vector<int> latencies;
};

int latencyOf(int choice)
{
    auto oversampler = OversamplerBank::create(choice, 2);
    oversampler->initProcessing(256);
    return juce::roundToInt(oversampler->getLatencyInSamples());
}

// The latency reporter's next poll, and the host's messages before it.
void dispatchMessages()
{
    EXPECT_TRUE(vorn::test::waitForATimerTick());
    EXPECT_TRUE(vorn::test::deliverPostedMessages());
}

// The oversampler switches at the block boundary, so the dry signal is delayed by the new latency
// at once; the host hears of it on the message thread, once for each change.
TEST(AudioThread, ALatencyChangeReachesTheHostOnceFromTheMessageThread)
{
    HostRig rig;
    LatencyListener listener;
    rig.processor.addListener(&listener);
    const auto latency4x = latencyOf(2), latency16x = latencyOf(4), latencyOff = latencyOf(0);
    ASSERT_EQ(rig.processor.getLatencySamples(), latency4x);

    rig.automate("oversampling", 4.0f);
    rig.process(4 * HostRig::prepared);
    EXPECT_EQ(listener.notifications, 0) << "nothing from the audio thread";
    dispatchMessages();
    EXPECT_EQ(rig.processor.getLatencySamples(), latency16x);

    rig.automate("oversampling", 0.0f);
    rig.process(HostRig::prepared);
    dispatchMessages();
    rig.process(HostRig::prepared); // no change: nothing more to tell
    dispatchMessages();

    EXPECT_EQ(listener.notifications, 2);
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(listener.latencies, (std::vector<int>{latency16x, latencyOff}));
    rig.processor.removeListener(&listener);
}

// Hosts read the latency right after preparing; it must be there without a message loop.
TEST(AudioThread, PrepareReportsTheLatencyAtOnceAndDropsAStaleOne)
{
    HostRig rig;
    rig.automate("oversampling", 4.0f);
    rig.block(HostRig::prepared); // leaves 16x waiting for the message thread
    rig.automate("oversampling", 3.0f);
    rig.processor.prepareToPlay(48000, HostRig::prepared);
    const auto latency8x = latencyOf(3);
    EXPECT_EQ(rig.processor.getLatencySamples(), latency8x);
    dispatchMessages();
    EXPECT_EQ(rig.processor.getLatencySamples(), latency8x);
}

// ------------------------------------------------------------------------------------ two threads

// The host's audio thread plays while its message thread opens the editor and changes parameters,
// programs, state and the window size. Run in the ThreadSanitizer build (VORN_SANITIZE=thread),
// any unsynchronised access between the two fails the run.
TEST(AudioThread, TheEditorAndTheHostWorkWhileAudioRuns)
{
    constexpr int blockSize = 256;
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    processor.prepareToPlay(48000, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);

    std::atomic<bool> stop{false}, finite{true};
    std::atomic<int> blocks{0};
    std::thread audioThread(
        [&]
        {
            auto audio = makeNoise(2, blockSize, 0.3f, 4);
            juce::MidiBuffer midi;
            while (!stop)
            {
                auto block = audio;
                if (blocks % 7 == 3)
                    processor.processBlockBypassed(block, midi);
                else
                    processor.processBlock(block, midi);
                finite = finite && allFinite(block);
                ++blocks;
            }
        });

    const juce::Point<int> sizes[] = {{960, 500}, {1536, 800}, {1152, 600}};
    juce::Random random(9);
    juce::MemoryBlock state;
    for (int round = 0; round < 30; ++round)
    {
        for (const auto* id : {"input", "output", "high_boost", "low_freq", "oversampling", "power"})
        {
            auto* parameter = processor.getParameterTree().getParameter(id);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(random.nextFloat());
            parameter->endChangeGesture();
        }
        processor.setCurrentProgram(round % processor.getNumPrograms());
        // What the editor's rail does: an A/B switch, and every third round an undo.
        processor.selectComparisonSlot(round % 2 == 0 ? Comparison::Slot::b : Comparison::Slot::a);
        if (round % 3 == 2)
            processor.getEditHistory().undo();
        processor.getStateInformation(state);
        processor.setStateInformation(state.getData(), (int) state.getSize());
        const auto size = sizes[round % 3];
        editor->setSize(size.x, size.y);
        EXPECT_TRUE(vorn::test::deliverPostedMessages());
    }
    EXPECT_TRUE(vorn::test::waitUntil([&blocks] { return blocks >= 50; }));
    stop = true;
    audioThread.join();

    EXPECT_TRUE(finite);
    // The last choice, applied by one more block, reaches the host.
    juce::AudioBuffer<float> last(2, blockSize);
    last.clear();
    juce::MidiBuffer midi;
    processor.processBlock(last, midi);
    dispatchMessages();
    const auto choice =
        juce::roundToInt(processor.getParameterTree().getRawParameterValue("oversampling")->load());
    EXPECT_EQ(processor.getLatencySamples(), latencyOf(choice));
    // As a host closes it: the processor lets go of the editor before it is deleted.
    processor.editorBeingDeleted(editor.get());
    editor.reset();
}
} // namespace
