// A host saves and restores the state on its own thread, often while the user waits: the worst chunk
// the restore accepts (just under the 4 MB cap, full of what the plug-in never writes) must cost little.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
// The plug-in's own chunk with `count` unknown attributes on its root and as many unknown children.
juce::MemoryBlock junkChunk(int count)
{
    VornSchematicPluginAudioProcessor source;
    juce::MemoryBlock clean;
    source.getStateInformation(clean);
    auto xml = juce::AudioProcessor::getXmlFromBinary(clean.getData(), (int) clean.getSize());
    for (int i = 0; i < count; ++i)
    {
        xml->setAttribute("a" + juce::String(i), 1);
        xml->createNewChildElement("J")->setAttribute("id", "input");
    }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
    return chunk;
}

void BM_RestoreAndSaveAJunkChunk(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto chunk = junkChunk((int) state.range(0));
    VornSchematicPluginAudioProcessor processor;
    for (auto _ : state)
    {
        processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        benchmark::DoNotOptimize(saved.getData());
    }
    state.SetLabel(std::to_string(chunk.getSize() / 1024) + " KiB chunk");
}
// 150,000 of each is the most that stays under the cap.
BENCHMARK(BM_RestoreAndSaveAJunkChunk)->Arg(100000)->Arg(150000)->Unit(benchmark::kMillisecond);
} // namespace
