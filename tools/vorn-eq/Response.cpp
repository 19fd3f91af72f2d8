/*
 * Measures the processor's frequency response and writes it as a CSV table or a PNG plot.
 * runResponse takes an impulse response from two offline runs, evaluates it on a grid of
 * frequencies with one transform per point, and gives the same points to either csvText or plot,
 * depending on the output's extension. The processors are local to each run, so nothing carries
 * over from one measurement to the next.
 */
#include "Response.h"

#include "AudioInput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"
#include "Render.h"

#include <complex>
#include <iostream>

namespace vorn::eq
{
std::vector<float>
measureImpulseResponse(const std::function<void(VornSchematicPluginAudioProcessor&)>& configure,
                       double hostRate, int length)
{
    // -40 dBFS keeps the tubes close to linear. The division at the end undoes it, so the result
    // doesn't depend on this level as long as the circuit stays linear there.
    constexpr float amplitude = 1e-2f;
    // The lead-in is rounded down to whole blocks, so the impulse is the first sample of a block:
    // at 48000 Hz that is 93 blocks, 47616 samples.
    constexpr int blockSize = 512;
    // A second of silence first, so the tubes' offsets have settled before the impulse.
    const int settle = (int) hostRate / blockSize * blockSize;
    juce::AudioBuffer<float> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        // Each run needs a processor of its own: the subtraction cancels the offset only if both
        // runs start from the same state.
        VornSchematicPluginAudioProcessor processor;
        configure(processor);
        processor.prepareToPlay(hostRate, blockSize);
        runs[run].setSize(2, settle + length);
        runs[run].clear();
        if (run == 1)
            runs[run].setSample(0, settle, amplitude);
        juce::MidiBuffer midi;
        for (int start = 0; start < runs[run].getNumSamples(); start += blockSize)
        {
            // The block refers to the run's own memory, so processBlock replaces the input with
            // the output in place. The last block may be shorter.
            juce::AudioBuffer<float> block(runs[run].getArrayOfWritePointers(), 2, start,
                                           std::min(blockSize, runs[run].getNumSamples() - start));
            processor.processBlock(block, midi);
        }
    }
    // Any latency of the processor stays in the result as a delay. That turns the phase but leaves
    // the magnitude alone.
    std::vector<float> impulse((size_t) length);
    for (int i = 0; i < length; ++i)
        impulse[(size_t) i] =
            (runs[1].getSample(0, settle + i) - runs[0].getSample(0, settle + i)) / amplitude;
    return impulse;
}

// Evaluates the Fourier sum at a single frequency, which need not fall on an FFT bin. The phasor
// is turned by one multiplication per sample, in double precision so that rounding stays small
// over a long impulse.
double magnitudeDbAt(const std::vector<float>& impulse, double hz, double rate)
{
    std::complex<double> sum, phasor = 1.0;
    const auto step = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
    for (float x : impulse)
    {
        sum += (double) x * phasor;
        phasor *= step;
    }
    // The floor turns a zero sum into -240 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(std::abs(sum), 1e-12));
}

namespace
{
struct Point
{
    double hz, db;
};

juce::String csvText(const std::vector<Point>& points)
{
    juce::String text("frequency_hz,magnitude_db\n");
    for (const auto& p : points)
        text << juce::String(p.hz, 3) << "," << juce::String(p.db, 4) << "\n";
    return text;
}

juce::Image plot(const std::vector<Point>& points, const juce::String& title)
{
    const juce::Rectangle<float> area(70.0f, 50.0f, PlotPage::width - 100.0f, PlotPage::height - 100.0f);
    // The range widens in multiples of 3 dB with at least 3 dB to spare: a point at -7 dB gives
    // floor(-7/3) * 3 - 3 = -12.
    double low = -6.0, high = 6.0;
    for (const auto& p : points)
        if (p.hz >= 20.0 && p.hz <= 20000.0)
            low = std::min(low, std::floor(p.db / 3.0) * 3.0 - 3.0),
            high = std::max(high, std::ceil(p.db / 3.0) * 3.0 + 3.0);
    // Logarithmic axis: 1000 is 20000 / 20, so 20 Hz lands on the left edge, 632 Hz in the middle
    // and 20 kHz on the right.
    const auto x = [&](double hz)
    { return area.getX() + area.getWidth() * (float) (std::log(hz / 20.0) / std::log(1000.0)); };
    const auto y = [&](double db)
    { return area.getBottom() - area.getHeight() * (float) ((db - low) / (high - low)); };

    PlotPage page(area);
    auto& g = page.graphics();
    const auto step = high - low > 36.0 ? 6.0 : 3.0;
    for (double db = low; db <= high + 1e-9; db += step)
        page.rowLine(y(db), juce::String(db, 0) + " dB", db == 0.0 ? PlotPage::zeroLine : PlotPage::gridLine);
    // Starting at 2 and ending at 10 draws each decade's boundary once: 100 Hz comes from 10 * 10,
    // and the next decade begins at 200.
    for (double decade : {10.0, 100.0, 1000.0, 10000.0})
        for (int m = 2; m <= 10; ++m)
        {
            const auto hz = decade * m;
            if (hz < 20.0 || hz > 20000.0)
                continue;
            const bool labelled = m == 2 || m == 5 || m == 10;
            const auto label = hz >= 1000.0 ? juce::String(hz / 1000.0, 0) + "k" : juce::String(hz, 0);
            page.columnLine(x(hz), labelled ? label : juce::String(), labelled ? 0xffc9c2b2 : 0xffe6e1d5);
        }
    page.frame();

    juce::Path curve;
    bool started = false;
    for (const auto& p : points)
    {
        if (p.hz < 20.0 || p.hz > 20000.0)
            continue;
        const juce::Point<float> at(x(p.hz), juce::jlimit(area.getY(), area.getBottom(), y(p.db)));
        started ? curve.lineTo(at) : curve.startNewSubPath(at);
        started = true;
    }
    g.setColour(juce::Colour(0xffc13825));
    g.strokePath(curve,
                 juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return page.titled(title);
}

} // namespace

int runResponse(const Invocation& invocation)
{
    const auto& settings = invocation.settings;
    const auto rate = invocation.sampleRate;
    OutputFile output(fileFromArgument(invocation.output, "--out"), {"csv", "png"});

    // Settle errors before the long run.
    {
        VornSchematicPluginAudioProcessor check;
        applyProcessorSettings(check, settings);
    }
    const auto impulse =
        measureImpulseResponse([&](auto& p) { applyProcessorSettings(p, settings); }, rate, 1 << 17);

    std::vector<Point> points;
    // 24 points per octave, strictly below Nyquist. The points under 20 Hz and above 20 kHz reach
    // the CSV, while plot skips them.
    for (double hz = 10.0; hz < 0.5 * rate && hz <= 24000.0; hz *= std::pow(2.0, 1.0 / 24.0))
        points.push_back({hz, magnitudeDbAt(impulse, hz, rate)});

    if (output.target().hasFileExtension("png"))
        writePng(output,
                 plot(points, describeSettings(settings) + ", " + juce::String(rate / 1000.0, 1) + " kHz"));
    else
        writeText(output, csvText(points));
    std::cout << "response written to " << output.target().getFullPathName() << "\n";
    return 0;
}
} // namespace vorn::eq
