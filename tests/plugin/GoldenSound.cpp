/*
 * Measures how each factory preset sounds and carries the figures to and from CSV text.
 * measureFactoryPresets runs measurePreset once per program, which takes a small-signal response
 * from an impulse and then calls render once per oversampling choice for the RMS and peak of a
 * fixed test signal. toCsv and fromCsv must agree on the column order: program, name, the
 * responses, then an RMS and peak pair per choice. The figures repeat only while the signal, its
 * seed, the host rate and the block size stay as they are.
 */
#include "GoldenSound.h"

#include "Response.h"
#include "plugin/OversamplerBank.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace vorn::test::golden
{
namespace
{
constexpr int renderLength = 12000; // a quarter of a second

juce::AudioBuffer<float> renderInput()
{
    return makeTestSignal({renderLength, 2024u, {0.4, 0.25, 0.15}, {110.0, 1000.0, 7300.0}, 0.8, 0.2, 60.0});
}

void render(int program, int choice, double& rms, double& peak)
{
    // Built once and copied for each render, because processBlock overwrites its buffer in place.
    static const auto input = renderInput();
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(program);
    // Set after the program, so that this choice holds whatever the program loads.
    setParameter(processor, "oversampling", (float) choice);
    processor.prepareToPlay(hostRate, hostBlockSize);
    auto audio = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < renderLength; start += hostBlockSize)
    {
        // A view into audio, not a copy: 12000 samples make 23 blocks of 512 and a last one of
        // 224.
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start,
                                       std::min(hostBlockSize, renderLength - start));
        processor.processBlock(block, midi);
    }
    double sumOfSquares = 0.0;
    peak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < renderLength; ++i)
        {
            const auto x = (double) audio.getSample(ch, i);
            sumOfSquares += x * x;
            peak = std::max(peak, std::abs(x));
        }
    // One figure over both channels, hence the divisor of 24000 samples.
    rms = std::sqrt(sumOfSquares / (2.0 * renderLength));
}

std::string number(const char* format, double value)
{
    char text[64];
    // snprintf cuts a text longer than 63 characters instead of writing past the buffer.
    std::snprintf(text, sizeof(text), format, value);
    return text;
}
} // namespace

// program indexes factoryPresets unchecked, so it must be a valid index of that table.
PresetSound measurePreset(int program)
{
    PresetSound sound;
    sound.program = program;
    sound.name = factoryPresets[(size_t) program].name;
    const auto impulse = vorn::eq::measureImpulseResponse(
        [program](auto& p) { p.setCurrentProgram(program); }, hostRate, 1 << 15);
    for (size_t i = 0; i < responseHz.size(); ++i)
        sound.responseDb[i] = vorn::eq::magnitudeDbAt(impulse, responseHz[i], hostRate);
    for (int choice = 0; choice < numChoices; ++choice)
        render(program, choice, sound.renderRms[(size_t) choice], sound.renderPeak[(size_t) choice]);
    return sound;
}

juce::AudioBuffer<float> makeTestSignal(const TestSignal& signal)
{
    juce::AudioBuffer<float> input(2, signal.length);
    auto state = signal.seed;
    for (int i = 0; i < signal.length; ++i)
    {
        const auto t = (double) i / hostRate;
        const auto tone = [t](double hz) { return std::sin(2.0 * juce::MathConstants<double>::pi * hz * t); };
        const auto& level = signal.leftLevels;
        const auto& hz = signal.leftHz;
        input.setSample(0, i,
                        (float) (level[0] * tone(hz[0]) + level[1] * tone(hz[1]) + level[2] * tone(hz[2])));
        // Unsigned overflow wraps, which gives the same sequence on every run. The upper 24 bits,
        // scaled, give noise from -0.5 up to but not including 0.5. Seed 2024 steps to 87935527,
        // whose upper bits are 343498, so the first noise value is about -0.4795.
        state = state * 1664525u + 1013904223u;
        const auto noise = (double) (state >> 8) / 16777216.0 - 0.5;
        input.setSample(
            1, i, (float) (signal.noiseLevel * noise + signal.rightToneLevel * tone(signal.rightToneHz)));
    }
    return input;
}

std::vector<PresetSound> measureFactoryPresets()
{
    std::vector<PresetSound> table;
    for (int program = 0; program < (int) factoryPresets.size(); ++program)
        table.push_back(measurePreset(program));
    return table;
}

std::string toCsv(const std::vector<PresetSound>& table)
{
    std::ostringstream text;
    text << "program,name";
    for (auto hz : responseHz)
        text << ",response_db_" << number("%.0f", hz) << "hz";
    for (const auto& choice : OversamplerBank::choices)
        text << ",rms_" << choice.label << ",peak_" << choice.label;
    text << "\n";
    for (const auto& row : table)
    {
        // The name is written without quotes, so it must hold no comma: fromCsv would count one
        // cell too many.
        text << row.program << "," << row.name;
        for (auto db : row.responseDb)
            text << "," << number("%.6f", db);
        for (size_t c = 0; c < (size_t) numChoices; ++c)
            text << "," << number("%.9g", row.renderRms[c]) << "," << number("%.9g", row.renderPeak[c]);
        text << "\n";
    }
    return text.str();
}

std::vector<PresetSound> fromCsv(const std::string& text)
{
    std::vector<PresetSound> table;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // header
    // 2 + 21 + 2 × 5 = 33 cells. A row with another count, a blank line included, voids the whole
    // table.
    constexpr auto numFields = 2 + responseHz.size() + 2 * (size_t) numChoices;
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        if (fields.size() != numFields)
            return {};
        PresetSound row;
        try
        {
            size_t f = 0;
            row.program = std::stoi(fields[f++]);
            row.name = fields[f++];
            for (auto& db : row.responseDb)
                db = std::stod(fields[f++]);
            for (size_t c = 0; c < (size_t) numChoices; ++c)
            {
                row.renderRms[c] = std::stod(fields[f++]);
                row.renderPeak[c] = std::stod(fields[f++]);
            }
        }
        catch (const std::exception&)
        {
            // stoi and stod throw when a cell does not start with a number or is out of range; one
            // such cell discards the rows read before it too.
            return {};
        }
        table.push_back(row);
    }
    return table;
}
} // namespace vorn::test::golden
