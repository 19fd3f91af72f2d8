// A host saves and restores the state on its own thread, often while the user waits: the worst chunk
// the restore accepts (just under the 4 MB cap, full of what the plug-in never writes) must cost little.

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
// The plug-in's own chunk with `count` unknown attributes on its root and as many unknown children,
// spliced in as text: adding them one by one to an XmlElement takes quadratic time.
juce::MemoryBlock junkChunk(int count)
{
    VornSchematicPluginAudioProcessor source;
    juce::MemoryBlock clean;
    source.getStateInformation(clean);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(clean.getData(), (int) clean.getSize());
    auto text = xml->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    std::string attributes, children;
    for (int i = 0; i < count; ++i)
    {
        attributes += " a" + std::to_string(i) + "=\"1\"";
        children += "<J id=\"input\"/>";
    }
    text.insert(text.rfind("</"), children);
    text.insert(text.find_first_of(" />", 1), attributes);
    const auto junk = juce::parseXML(juce::String(text));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(*junk, chunk);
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
