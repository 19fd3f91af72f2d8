/*
 * Names the parameters and declares the functions that turn their values into text. The ID strings
 * link the layout, the processor's lookups and saved user presets, which use them as keys. The
 * text functions take real values, not the host's normalised 0 to 1.
 */
#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>

namespace ParameterIds
{
// Changing an ID's string would leave values saved under the old one unmatched when a preset is
// applied.
inline constexpr const char* input = "input";
inline constexpr const char* lowBoost = "low_boost";
inline constexpr const char* lowAtten = "low_atten";
inline constexpr const char* lowFreq = "low_freq";
inline constexpr const char* highBoost = "high_boost";
inline constexpr const char* bandwidth = "bandwidth";
inline constexpr const char* highQ = "high_q";
inline constexpr const char* highFreq = "high_freq";
inline constexpr const char* highAtten = "high_atten";
inline constexpr const char* highAttenFreq = "high_atten_freq";
inline constexpr const char* highAttenSlope = "high_atten_slope";
inline constexpr const char* output = "output";
inline constexpr const char* lfExtension = "lf_extension";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* power = "power";
} // namespace ParameterIds

// Registration order: the host's parameter order and the order presets are captured and applied in.
inline constexpr std::array<const char*, 15> presetParameterIds{
    ParameterIds::input,         ParameterIds::lowBoost,       ParameterIds::lowAtten,
    ParameterIds::lowFreq,       ParameterIds::highBoost,      ParameterIds::bandwidth,
    ParameterIds::highQ,         ParameterIds::highFreq,       ParameterIds::highAtten,
    ParameterIds::highAttenFreq, ParameterIds::highAttenSlope, ParameterIds::output,
    ParameterIds::lfExtension,   ParameterIds::oversampling,   ParameterIds::power};

// JUCE's Audio Unit wrapper orders parameters by this hint, so raising it for existing ones can
// reorder them in hosts.
inline constexpr int parameterVersionHint = 1;

// Value texts of the stepped selector parameters; exposed for the command-line tool and tests.
juce::String lowFreqText(float value);
// Takes an index into the boost frequencies; highAttenFreqText has its own table.
juce::String highFreqText(float value);
juce::String highAttenFreqText(float value);
juce::String highAttenSlopeText(float value);
juce::String decibelText(float value);
// Two decimals and no unit: 1.234 gives "1.23".
juce::String highQText(float value);
