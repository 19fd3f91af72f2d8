/*
 * Defines the plugin's parameters, with their ranges, steps and defaults, and the texts that show
 * their values. Selectors are stored as float indices, which the text functions look up in tables
 * of frequencies or slopes. The same text functions are handed to the parameters and declared in
 * the header, so a host and other callers get identical wording.
 */
#include "Parameters.h"

#include "PluginProcessor.h"
#include "dsp/Tables.h"

namespace
{
// Rounds to the nearest index and clamps it, so no finite selector value reads outside the table.
// In a table of four, 2.6 gives entry 3, and so does 9. N must be at least 1.
template <size_t N> float tableEntry(const std::array<float, N>& table, float value)
{
    const auto index = std::clamp(juce::roundToInt(value), 0, static_cast<int>(N) - 1);
    return table[static_cast<size_t>(index)];
}

juce::String kiloHertzText(float hz)
{
    // Shows whole kilohertz only: 12000 Hz becomes "12 kHz", and a fraction would be rounded away.
    return juce::String(juce::roundToInt(hz / 1000.0f)) + " kHz";
}

// Indexed by the slope selector's value and used here only for its text, so the order must match
// the slopes the filter applies.
constexpr std::array<float, 4> slopeDbPerOctave{6.0f, 12.0f, 18.0f, 24.0f};

using Attributes = juce::AudioParameterFloatAttributes;

std::unique_ptr<juce::AudioParameterFloat> decibelParameter(const char* id, const char* name, float start,
                                                            float end, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, parameterVersionHint}, name,
        juce::NormalisableRange<float>(start, end, 0.01f, 1.0f), defaultValue,
        Attributes().withLabel("dB").withStringFromValueFunction([](float v, int)
                                                                 { return decibelText(v); }));
}

// The value is a table index from 0 to end in steps of 1, so end is the table's size minus one:
// four slopes need 3.0. The text must carry its own unit, as no label is set.
std::unique_ptr<juce::AudioParameterFloat> steppedParameter(const char* id, const char* name, float end,
                                                            float defaultValue, juce::String (*text)(float))
{
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, parameterVersionHint}, name,
        juce::NormalisableRange<float>(0.0f, end, 1.0f, 1.0f), defaultValue,
        Attributes().withStringFromValueFunction([text](float v, int) { return text(v); }));
}
} // namespace

juce::String decibelText(float value)
{
    // One decimal, though the decibel parameters move in steps of 0.01, so 3.11 and 3.14 both read
    // "3.1 dB".
    return juce::String(value, 1) + " dB";
}

juce::String highQText(float value)
{
    return juce::String(value, 2);
}

juce::String lowFreqText(float value)
{
    return juce::String(juce::roundToInt(tableEntry(tubeeq::lowFrequencies, value))) + " Hz";
}

juce::String highFreqText(float value)
{
    // The boost and attenuation selectors use separate tables, so the same index can mean
    // different frequencies.
    return kiloHertzText(tableEntry(tubeeq::highBoostFrequencies, value));
}

juce::String highAttenFreqText(float value)
{
    return kiloHertzText(tableEntry(tubeeq::highAttenFrequencies, value));
}

juce::String highAttenSlopeText(float value)
{
    return juce::String(juce::roundToInt(tableEntry(slopeDbPerOctave, value))) + " dB/oct";
}

// The order of the add calls must stay that of presetParameterIds. Saved settings hold real
// values, so changing a range or the order of a selector's entries changes what an existing
// setting means.
juce::AudioProcessorValueTreeState::ParameterLayout VornSchematicPluginAudioProcessor::createParameterLayout()
{
    namespace id = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add(decibelParameter(id::input, "Input", -18.0f, 18.0f, 0.0f));
    layout.add(decibelParameter(id::lowBoost, "Low Boost", 0.0f, 14.0f, 0.0f));
    layout.add(decibelParameter(id::lowAtten, "Low Atten", 0.0f, 14.0f, 0.0f));
    // The default 2.0 is an index, the third entry of the low frequency table, not a frequency.
    layout.add(steppedParameter(id::lowFreq, "Low Freq", 3.0f, 2.0f, lowFreqText));
    layout.add(decibelParameter(id::highBoost, "High Boost", 0.0f, 14.0f, 0.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id::bandwidth, parameterVersionHint}, "Bandwidth",
        juce::NormalisableRange<float>(0.0f, 10.0f, 0.01f, 1.0f), 5.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id::highQ, parameterVersionHint}, "HF Q",
        juce::NormalisableRange<float>(0.55f, 1.85f, 0.001f, 1.0f), 1.0f,
        Attributes().withStringFromValueFunction([](float v, int) { return highQText(v); })));
    layout.add(steppedParameter(id::highFreq, "High Freq", 6.0f, 3.0f, highFreqText));
    layout.add(decibelParameter(id::highAtten, "High Atten", 0.0f, 14.0f, 0.0f));
    layout.add(steppedParameter(id::highAttenFreq, "High Atten Freq", 2.0f, 1.0f, highAttenFreqText));
    layout.add(steppedParameter(id::highAttenSlope, "High Cut Slope", 3.0f, 0.0f, highAttenSlopeText));
    layout.add(decibelParameter(id::output, "Output", -18.0f, 18.0f, 0.0f));
    // The last argument is an index as well: 1 selects DEEP.
    layout.add(
        std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{id::lfExtension, parameterVersionHint},
                                                     "LF Ext", juce::StringArray{"NORM", "DEEP"}, 1));
    layout.add(std::make_unique<juce::AudioParameterChoice>(
        juce::ParameterID{id::oversampling, parameterVersionHint}, "Oversampling", OversamplerBank::labels(),
        OversamplerBank::defaultChoice));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{id::power, parameterVersionHint},
                                                          "Power", true));
    return layout;
}
