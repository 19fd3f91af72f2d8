// processBlock at 48 kHz stereo in 512-sample blocks, per oversampling choice.
// The real-time factor counter is audio seconds processed per CPU second of this thread.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void processBlockAt(benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto choice = (int) state.range(0);

    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    const auto set = [&](const char* id, float value) { setParameter(processor, id, value); };
    set("oversampling", (float) choice);
    set("low_boost", 5.0f);
    set("low_atten", 3.0f);
    set("high_boost", 6.0f);
    set("high_atten", 2.0f);
    set("high_atten_slope", 2.0f);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(3);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        state.ResumeTiming();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.SetLabel(OversamplerBank::choices[(size_t) choice].label);
}
} // namespace

BENCHMARK(processBlockAt)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
