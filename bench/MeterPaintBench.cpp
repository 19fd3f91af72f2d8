// Repaint cost of the meters, per editor size: the component alone, and the whole repaint the
// window does for it (the faceplate and the component, clipped to the component's rectangle).

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
enum class Meter
{
    vu,
    heat,
};

// Goes by dynamic type among the editor's direct children only, and gives null when none matches.
// Being a direct child also means that the meter's bounds are in the editor's coordinates.
juce::Component* findMeter(juce::Component& editor, Meter which)
{
    for (auto* child : editor.getChildren())
    {
        if (which == Meter::vu &&
            dynamic_cast<VornSchematicPluginAudioProcessorEditor::VintageVuMeter*>(child))
            return child;
        if (which == Meter::heat &&
            dynamic_cast<VornSchematicPluginAudioProcessorEditor::TubeHeatDisplay*>(child))
            return child;
    }
    return nullptr;
}

// range(0): editor width (height follows the 1.92 aspect); range(1): 1 = the window's clipped
// repaint, 0 = the component's own paint.
void meterRepaint(benchmark::State& state, Meter which)
{
    // Declared first so that JUCE is up before the processor and editor exist and shuts down after
    // both are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    VornSchematicPluginAudioProcessorEditor editor(processor);
    const auto width = (int) state.range(0);
    // 960 gives a height of 500, 1152 gives 600 and 1536 gives 800.
    editor.setSize(width, juce::roundToInt((float) width / 1.92f));
    const auto withFaceplate = state.range(1) == 1;

    // Starts from the current readings, so the fields not set here keep their values.
    auto readings = processor.meterReadings.read();
    readings.inputLevelLeft = 0.7f;
    readings.tubeHeat = 0.6f;
    processor.meterReadings.show(readings);
    // Called by hand, since no message loop runs here to fire the timer, and before the loop, so
    // its cost stays out of the timing.
    editor.timerCallback();

    auto* meter = findMeter(editor, which);
    const auto area = meter->getBounds();
    juce::Image canvas(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        if (withFaceplate)
        {
            // The clip keeps the editor's painting inside the meter's rectangle, so the
            // faceplate's share is only the part behind the meter.
            g.reduceClipRegion(area);
            editor.paintEntireComponent(g, false);
        }
        else
        {
            // No origin is set, so the meter draws at the canvas's top left corner, not at its
            // place in the editor.
            meter->paintEntireComponent(g, false);
        }
        benchmark::DoNotOptimize(canvas.getPixelAt(area.getCentreX(), area.getCentreY()));
    }
    const auto size = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight());
    state.SetLabel((size + (withFaceplate ? " with faceplate" : " alone")).toStdString());
}

void vuMeterRepaint(benchmark::State& state)
{
    meterRepaint(state, Meter::vu);
}

void heatDisplayRepaint(benchmark::State& state)
{
    meterRepaint(state, Meter::heat);
}
} // namespace

// Three widths times two modes make six cases, each repeated five times with only the aggregates
// reported.
BENCHMARK(vuMeterRepaint)
    ->ArgsProduct({{960, 1152, 1536}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(heatDisplayRepaint)
    ->ArgsProduct({{960, 1152, 1536}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
