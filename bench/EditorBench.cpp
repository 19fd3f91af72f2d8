// The editor's cost on the message thread: construction (picture decoding included) and one full paint.

#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
std::unique_ptr<juce::AudioProcessorEditor> openEditor(VornSchematicPluginAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditorIfNeeded());
}

void BM_EditorConstruction(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    for (auto _ : state)
    {
        auto editor = openEditor(processor);
        benchmark::DoNotOptimize(editor.get());
        editor.reset();
    }
}
BENCHMARK(BM_EditorConstruction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EditorFullPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    auto editor = openEditor(processor);
    editor->setSize((int) state.range(0), (int) state.range(1));
    dynamic_cast<VornSchematicPluginAudioProcessorEditor&>(*editor).timerCallback();
    for (auto _ : state)
    {
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize(image.getPixelData());
    }
}
BENCHMARK(BM_EditorFullPaint)
    ->Args({1536, 800})
    ->Args({960, 500})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
