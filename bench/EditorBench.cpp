// The editor's cost on the message thread: construction (picture decoding included) and one full paint.

#include "editor/Images.h"
#include "editor/PluginEditor.h"

#include "BinaryData.h"

#include <benchmark/benchmark.h>

void ignoreXErrors(); // tests/host/XErrors.cpp

namespace
{
// createEditorIfNeeded() hands back the editor that is already open, if there is one, so hold one
// result at a time: two live unique_ptrs would own the same object. The editor refers to the
// processor and must be destroyed before it.
std::unique_ptr<juce::AudioProcessorEditor> openEditor(VornSchematicPluginAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditorIfNeeded());
}

void BM_EditorConstruction(benchmark::State& state)
{
    // Declared first so that it is destroyed last: the processor and the editor both need JUCE's
    // message manager while they live and while they are torn down.
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    for (auto _ : state)
    {
        auto editor = openEditor(processor);
        benchmark::DoNotOptimize(editor.get());
        // Closing is part of the timed work. It also leaves the processor without an open editor,
        // so the next iteration builds a new one.
        editor.reset();
    }
}
BENCHMARK(BM_EditorConstruction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the first editor of a process adds to the construction above (later ones share its pictures):
// decoding every embedded picture, the logo's recolouring included.
void BM_FirstEditorPictures(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
        benchmark::DoNotOptimize(vorn::editor::EditorImages::decode().realisticLogo.getWidth());
}
BENCHMARK(BM_FirstEditorPictures)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One picture's decoding, labelled with its resource name: where construction's time goes.
void BM_DecodePicture(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto& resource = vorn::editor::editorImageResources()[(size_t) state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size).getWidth());
    state.SetLabel(resource.identifier);
}
BENCHMARK(BM_DecodePicture)
    ->DenseRange(0, (int) vorn::editor::editorImageResources().size() - 1)
    ->Unit(benchmark::kMillisecond);

void BM_RecolourLogo(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto logo =
        juce::ImageFileFormat::loadFrom(BinaryData::realistic_logo_png, BinaryData::realistic_logo_pngSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(vorn::editor::recolourLogo(logo).getWidth());
}
BENCHMARK(BM_RecolourLogo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

// The first paint at a new size, which paints the faceplate layer again: the two sizes alternate.
void BM_EditorFullPaintAfterResize(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    auto editor = openEditor(processor);
    dynamic_cast<VornSchematicPluginAudioProcessorEditor&>(*editor).timerCallback();
    auto large = true;
    for (auto _ : state)
    {
        editor->setSize(large ? 1536 : 1535, large ? 800 : 799);
        large = !large;
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize(image.getPixelData());
    }
}
BENCHMARK(BM_EditorFullPaintAfterResize)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace

namespace
{
// Collects the areas the editor asks to repaint. The window paints the editor itself, not this stand-in
// (only a child's stand-in paints for it).
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(juce::RectangleList<int>& into) : areas(into) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& areas;
};

// One tick of the editor's timer in a window on the screen and the repaint it asks for, painted as the
// window paints it (into a picture here, not sent to the display), with the meters still (range(0) = 0)
// or moving (1: both needles and the bar step every tick, as on a beating signal).
void BM_EditorTick(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();
    VornSchematicPluginAudioProcessor processor;
    auto base = openEditor(processor);
    auto& editor = dynamic_cast<VornSchematicPluginAudioProcessorEditor&>(*base);
    editor.setSize(1536, 800);
    editor.addToDesktop(0);
    editor.setVisible(true);
    auto* peer = editor.getPeer();
    if (peer == nullptr)
    {
        state.SkipWithError("no window (no display)");
        return;
    }
    const auto moving = state.range(0) == 1;
    const auto publish = [&processor](float level)
    {
        auto readings = processor.meterReadings.read();
        readings.inputLevelLeft = readings.inputLevelRight = level;
        readings.outputLevelLeft = readings.outputLevelRight = 0.9f * level;
        readings.tubeHeat = readings.tubeGlow = 0.5f * level;
        processor.meterReadings.show(readings);
    };
    juce::RectangleList<int> dirty;
    editor.setCachedComponentImage(new RepaintRecorder(dirty));
    juce::Image window(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto paintDirty = [&]
    {
        if (dirty.isEmpty())
            return;
        juce::LowLevelGraphicsSoftwareRenderer context(window, {}, dirty);
        peer->handlePaint(context);
        dirty.clear();
    };
    publish(0.3f);
    editor.timerCallback();
    dirty = editor.getLocalBounds();
    paintDirty(); // the first paint, which paints the meters' still parts
    auto phase = 0;
    int64_t pixels = 0;
    for (auto _ : state)
    {
        if (moving)
            publish(0.3f + 0.02f * (float) (phase++ % 20)); // a sweep of about a third of the scale
        editor.timerCallback();
        for (const auto& r : dirty)
            pixels += r.getWidth() * r.getHeight();
        paintDirty();
    }
    state.counters["pixels"] = benchmark::Counter((double) pixels, benchmark::Counter::kAvgIterations);
    state.SetLabel(moving ? "needles moving" : "nothing changed");
    editor.setCachedComponentImage(nullptr);
    editor.removeFromDesktop();
}
BENCHMARK(BM_EditorTick)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
