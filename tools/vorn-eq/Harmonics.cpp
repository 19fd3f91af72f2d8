/*
 * Measures the distortion of the whole plug-in by playing a steady sine through it at a series of
 * input levels and splitting the output into fundamental, harmonics and remainder. runHarmonics
 * builds the levels, measureHarmonics turns each into one HarmonicLevels row with a fresh
 * processor, and the rows end up as CSV text or a plotted PNG, depending on the output's
 * extension. The arithmetic relies on the measured span holding whole cycles of the tone;
 * otherwise energy of the tone itself would leak into the harmonic and aliasing figures.
 */
#include "Harmonics.h"

#include "AudioInput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"

#include <complex>
#include <iostream>
#include <limits>

namespace vorn::eq
{
namespace
{
constexpr int blockSize = 512;
// Time the processor runs before measuring, so that its start-up transient is not counted as
// distortion.
constexpr double settleSeconds = 0.5;

// Peak amplitude of the component at hz. The measured span holds whole cycles of every harmonic (at
// rates divisible by four), so a plain transform separates them exactly.
double peakAmplitudeAt(const float* samples, int length, double hz, double rate)
{
    std::complex<double> sum, phasor = 1.0;
    // The phasor turns by this step per sample, which saves a sine and cosine call each time. A
    // sine of peak A at hz sums to a magnitude of A * length / 2, hence the factor 2 / length at
    // the end; that factor would double a DC component.
    const auto step = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
    for (int i = 0; i < length; ++i)
    {
        sum += (double) samples[i] * phasor;
        phasor *= step;
    }
    return 2.0 * std::abs(sum) / length;
}

double toDb(double amplitude)
{
    // The lower bound keeps silence from giving minus infinity: an amplitude of 0 reads as -240
    // dB.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

HarmonicLevels measureOneLevel(const ProcessorSettings& settings, double rate, double toneHz,
                               double inputDbfs)
{
    VornSchematicPluginAudioProcessor processor;
    applyProcessorSettings(processor, settings);
    processor.prepareToPlay(rate, blockSize);

    // Rounded up to whole blocks: at 48 kHz, 24000 samples are 46.875 blocks, so 47 blocks or
    // 24064 samples are skipped. The measured part adds 12000, and the last block is a short one
    // of 224.
    const auto settle = (int) std::ceil(settleSeconds * rate / blockSize) * blockSize;
    const auto measured = (int) std::lround(harmonicsMeasureSeconds * rate);
    const auto total = settle + measured;
    const auto amplitude = std::pow(10.0, inputDbfs / 20.0);
    juce::AudioBuffer<float> audio(2, total);
    for (int i = 0; i < total; ++i)
    {
        // Wrapping to one turn keeps the sine's argument small, so precision does not fall as i
        // grows.
        const auto phase = std::fmod(toneHz * i / rate, 1.0);
        const auto x = (float) (amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * phase));
        audio.setSample(0, i, x);
        audio.setSample(1, i, x);
    }
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        // The block refers to audio's own memory, so processBlock replaces the tone with the
        // output in place and nothing is copied back.
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start,
                                       std::min(blockSize, total - start));
        processor.processBlock(block, midi);
    }

    HarmonicLevels row;
    row.inputDbfs = inputDbfs;
    // Both channels carry the same tone, and the left one is measured.
    const auto* out = audio.getReadPointer(0, settle);
    const auto fundamental = peakAmplitudeAt(out, measured, toneHz, rate);
    row.fundamentalDbfs = toDb(fundamental);

    // Taking the mean out first keeps a DC offset out of the power, and so out of the aliasing
    // figure.
    double mean = 0.0, power = 0.0;
    for (int i = 0; i < measured; ++i)
        mean += out[i];
    mean /= measured;
    for (int i = 0; i < measured; ++i)
        power += (out[i] - mean) * (out[i] - mean);
    power /= measured;

    double harmonicPower = 0.0, allHarmonicsPower = 0.0;
    // Runs over all harmonics below half the rate, not just the four reported, so that higher ones
    // are not mistaken for aliasing. A 1000 Hz tone at 48 kHz gives k from 1 to 23.
    for (int k = 1; k * toneHz < 0.5 * rate; ++k)
    {
        const auto level = k == 1 ? fundamental : peakAmplitudeAt(out, measured, k * toneHz, rate);
        // A sine of peak level carries a mean power of level squared over two, the same unit as
        // power above.
        allHarmonicsPower += 0.5 * level * level;
        if (k >= 2 && k <= 5)
        {
            harmonicPower += level * level;
            row.harmonicsDbc[(size_t) k - 2] = std::max(harmonicsFloorDbc, toDb(level) - row.fundamentalDbfs);
        }
    }
    // These harmonics were never reached by the loop above, and NaN tells them apart from a
    // measured silence. A 10 kHz tone at 48 kHz has a 2nd harmonic at 20 kHz but no 3rd, 4th or
    // 5th.
    for (int k = 2; k <= 5; ++k)
        if (k * toneHz >= 0.5 * rate)
            row.harmonicsDbc[(size_t) k - 2] = std::numeric_limits<double>::quiet_NaN();
    row.thdPercent = fundamental > 0.0 ? 100.0 * std::sqrt(harmonicPower) / fundamental : 0.0;
    // With almost no aliasing, rounding can make the difference slightly negative, which the
    // square root below could not take.
    const auto rest = std::max(0.0, power - allHarmonicsPower);
    // The remaining power is expressed as the peak of one sine of equal power, to compare with the
    // fundamental's peak. A rest of 5e-9 becomes 1e-4, or -80 dBFS; with a fundamental at -20 dBFS
    // that is -60 dBc.
    row.aliasingDbc = std::max(harmonicsFloorDbc, toDb(std::sqrt(2.0 * rest)) - row.fundamentalDbfs);
    return row;
}

juce::String csvText(const std::vector<HarmonicLevels>& rows)
{
    juce::String text("input_dbfs,fundamental_dbfs,h2_dbc,h3_dbc,h4_dbc,h5_dbc,thd_percent,aliasing_dbc\n");
    for (const auto& row : rows)
    {
        text << juce::String(row.inputDbfs, 1) << "," << juce::String(row.fundamentalDbfs, 2);
        // NaN becomes an empty field, so the later columns stay in place.
        for (auto dbc : row.harmonicsDbc)
            text << "," << (std::isnan(dbc) ? juce::String() : juce::String(dbc, 2));
        text << "," << juce::String(row.thdPercent, 5) << "," << juce::String(row.aliasingDbc, 2) << "\n";
    }
    return text;
}

juce::Image plot(const std::vector<HarmonicLevels>& rows, const juce::String& title)
{
    const juce::Rectangle<float> area(70.0f, 50.0f, PlotPage::width - 210.0f, PlotPage::height - 100.0f);
    // Needs at least one row, with the input levels in ascending order.
    const double left = rows.front().inputDbfs, right = rows.back().inputDbfs;
    double low = -60.0;
    for (const auto& row : rows)
    {
        // The bottom of the scale starts at -60 dBc and moves down in steps of 20 to take in the
        // lowest value: -73 gives -80.
        for (auto dbc : row.harmonicsDbc)
            if (!std::isnan(dbc))
                low = std::min(low, std::floor(dbc / 20.0) * 20.0);
        low = std::min(low, std::floor(row.aliasingDbc / 20.0) * 20.0);
    }
    low = std::max(low, harmonicsFloorDbc);
    constexpr double high = 0.0;
    // The lower bound of 1 dB avoids a division by zero when there is a single input level.
    const auto x = [&](double db)
    { return area.getX() + area.getWidth() * (float) ((db - left) / std::max(right - left, 1.0)); };
    const auto y = [&](double db)
    { return area.getBottom() - area.getHeight() * (float) ((db - low) / (high - low)); };

    PlotPage page(area);
    auto& g = page.graphics();
    for (double db = low; db <= high + 1e-9; db += 10.0)
        page.rowLine(y(db), juce::String(db, 0) + " dBc");
    for (double db = std::ceil(left / 6.0) * 6.0; db <= right + 1e-9; db += 6.0)
        page.columnLine(x(db), juce::String(db, 0), db == 0.0 ? PlotPage::zeroLine : PlotPage::gridLine);
    g.drawText("input level, dBFS peak", (int) area.getX(), (int) area.getBottom() + 24,
               (int) area.getWidth(), 16, juce::Justification::centred);
    page.frame();

    const juce::Colour colours[]{juce::Colour(0xffc13825), juce::Colour(0xff2a6fb0), juce::Colour(0xffd9962b),
                                 juce::Colour(0xff50914c), juce::Colour(0xff8a8478)};
    const char* names[]{"2nd harmonic", "3rd harmonic", "4th harmonic", "5th harmonic", "aliasing"};
    for (size_t h = 0; h < 5; ++h)
    {
        juce::Path curve;
        bool started = false;
        for (const auto& row : rows)
        {
            const auto dbc = h < 4 ? row.harmonicsDbc[h] : row.aliasingDbc;
            // Whether a harmonic is NaN depends on tone and rate, not on level, so its curve is
            // either complete or empty.
            if (std::isnan(dbc))
                continue;
            // A harmonic stronger than the fundamental lies above 0 dBc and is held at the top
            // edge of the plot.
            const juce::Point<float> at(x(row.inputDbfs),
                                        juce::jlimit(area.getY(), area.getBottom(), y(dbc)));
            started ? curve.lineTo(at) : curve.startNewSubPath(at);
            started = true;
        }
        g.setColour(colours[h]);
        const juce::PathStrokeType stroke(h < 4 ? 2.2f : 1.6f, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded);
        if (h < 4)
        {
            g.strokePath(curve, stroke);
        }
        else
        {
            juce::Path dashed;
            const float dashes[]{6.0f, 4.0f};
            // The dashed stroke comes back as an outline, so it is filled rather than stroked.
            stroke.createDashedStroke(dashed, curve, dashes, 2);
            g.fillPath(dashed);
        }
        const auto legendY = (int) area.getY() + 10 + 22 * (int) h;
        g.fillRect((int) area.getRight() + 16, legendY + 6, 18, 4);
        g.setColour(juce::Colour(PlotPage::titleInk));
        g.drawText(names[h], (int) area.getRight() + 40, legendY, 120, 16, juce::Justification::centredLeft);
    }

    return page.titled("harmonics of a " + title);
}
} // namespace

std::vector<HarmonicLevels> measureHarmonics(const ProcessorSettings& settings, double rate, double toneHz,
                                             const std::vector<double>& inputLevelsDbfs)
{
    std::vector<HarmonicLevels> rows;
    for (auto level : inputLevelsDbfs)
        rows.push_back(measureOneLevel(settings, rate, toneHz, level));
    return rows;
}

int runHarmonics(const Invocation& invocation)
{
    const auto& settings = invocation.settings;
    const auto rate = invocation.sampleRate;
    const auto tone = invocation.toneHz;
    // Comes before the measurement, so a name that fileFromArgument refuses costs no rendering
    // time.
    OutputFile output(fileFromArgument(invocation.output, "--out"), {"csv", "png"});

    {
        VornSchematicPluginAudioProcessor check;
        applyProcessorSettings(check, settings);
        check.prepareToPlay(rate, 512);
        std::cout << "latency " << check.getLatencySamples() << " samples at " << juce::String(rate, 0)
                  << " Hz\n";
    }
    // Gives 17 levels from -36 to 12 dBFS; the small margin keeps the last one in despite
    // rounding.
    std::vector<double> levels;
    for (double db = -36.0; db <= 12.0 + 1e-9; db += 3.0)
        levels.push_back(db);
    const auto rows = measureHarmonics(settings, rate, tone, levels);

    if (output.target().hasFileExtension("png"))
        writePng(output, plot(rows, juce::String(tone) + " Hz tone, " + describeSettings(settings) + ", " +
                                        juce::String(rate / 1000.0, 1) + " kHz"));
    else
        writeText(output, csvText(rows));
    std::cout << "harmonics written to " << output.target().getFullPathName() << "\n";
    return 0;
}
} // namespace vorn::eq
