/*
 * Builds JUCE parameter objects from rows of the parameter table and formats the value texts that
 * those rows point to. A row's text function is wrapped into the number parameter, so a displayed
 * value runs from the parameter through that function and, for selectors, through a lookup in the
 * model's tables. Nothing here keeps state; the caller owns each object returned.
 */
#include "parameters/Parameters.h"

#include "dsp/Tables.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
template <size_t N> float tableEntry(const std::array<float, N>& table, float value)
{
    // Rounds before clamping: with four slopes, 2.8 becomes index 3 and gives 24, and 7 is also
    // held at 3. An empty table would break the clamp, its upper bound being -1.
    const auto index = std::clamp(juce::roundToInt(value), 0, static_cast<int>(N) - 1);
    return table[static_cast<size_t>(index)];
}

juce::String kiloHertzText(float hz)
{
    // Whole kilohertz only: 12400 would read "12 kHz".
    return juce::String(juce::roundToInt(hz / 1000.0f)) + " kHz";
}

constexpr std::array<float, 4> slopeDbPerOctave{6.0f, 12.0f, 18.0f, 24.0f};

// The selector tables the value texts show are the model's own.
static_assert(parameterInfo(Param::lowFreq).end + 1 == (float) tubeeq::lowFrequencies.size());
static_assert(parameterInfo(Param::highFreq).end + 1 == (float) tubeeq::highBoostFrequencies.size());
static_assert(parameterInfo(Param::highAttenFreq).end + 1 == (float) tubeeq::highAttenFrequencies.size());
// A range's end is its last index, so four slopes need an end of 3.
static_assert(parameterInfo(Param::highAttenSlope).end + 1 == (float) slopeDbPerOctave.size());

} // namespace

juce::String decibelText(float value)
{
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

std::unique_ptr<juce::AudioParameterFloat> createNumberParameter(const ParameterInfo& info)
{
    jassert(info.kind == ParameterKind::number);
    auto attributes = juce::AudioParameterFloatAttributes().withLabel(info.unit);
    // Copies the function pointer, so the parameter does not depend on the row; the host's length
    // limit is ignored.
    if (info.text != nullptr)
        attributes =
            attributes.withStringFromValueFunction([text = info.text](float v, int) { return text(v); });
    // The final 1.0f is the skew, which keeps the range linear.
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{info.id, parameterVersionHint}, info.name,
        juce::NormalisableRange<float>(info.start, info.end, info.step, 1.0f), info.defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterChoice> createChoiceParameter(const ParameterInfo& info)
{
    jassert(info.kind == ParameterKind::choice);
    // The range comes from the number of choices, not from start, end and step; the default is an
    // index, so 2 in oversampling selects "4x".
    return std::make_unique<juce::AudioParameterChoice>(
        juce::ParameterID{info.id, parameterVersionHint}, info.name,
        juce::StringArray(info.choices.data(), (int) info.choices.size()),
        juce::roundToInt(info.defaultValue));
}

std::unique_ptr<juce::AudioParameterBool> createToggleParameter(const ParameterInfo& info)
{
    jassert(info.kind == ParameterKind::toggle);
    return std::make_unique<juce::AudioParameterBool>(juce::ParameterID{info.id, parameterVersionHint},
                                                      info.name, info.defaultValue >= 0.5f);
}

std::unique_ptr<juce::RangedAudioParameter> createParameter(const ParameterInfo& info)
{
    switch (info.kind)
    {
    case ParameterKind::number:
        return createNumberParameter(info);
    case ParameterKind::choice:
        return createChoiceParameter(info);
    case ParameterKind::toggle:
        return createToggleParameter(info);
    }
    // Reached only by a kind outside the enum; release builds then return null.
    jassertfalse;
    return {};
}
