#pragma once

#include "dsp/Tables.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace juce
{
class RangedAudioParameter;
class AudioParameterFloat;
class AudioParameterChoice;
class AudioParameterBool;
} // namespace juce

// The plug-in's parameters, declared once. The processor's layout and typed references, the factory
// presets, the state chunk, the editor's attachments and labels and `vorn-eq params` all read the
// table below. A new parameter touches these files and no others, and the build fails until each is done:
//   source/parameters/Parameters.h             an entry in `Param` and a row in the table (always);
//   source/parameters/ProcessorParameters.cpp  its case in `routeOf` (always) and, if the sound uses
//                                              it, its field's value in `settingsFrom` and in `fieldsOf`;
//   source/dsp/ChannelSettings.h               that field, if the sound uses it;
//   source/editor/Layout.h                     a `Child`, its row and its place in `focusOrder`, if it
//                                              has a knob or selector on the faceplate.
// Factory programs give it its default unless its row says they hold it; then every program in
// source/presets/FactoryPresets.cpp needs its value. If its default would change how sessions saved
// before it sound, raise the state's version with a step in source/state/Migration.cpp. A control
// other than a knob or selector is new editor code, as the DSP that uses the value is the feature.

// In registration order: the host's parameter order and the order presets are captured and applied in.
// Hosts and the LV2 ports follow this order, so a new parameter goes at the end.
enum class Param
{
    input,
    lowBoost,
    lowAtten,
    lowFreq,
    highBoost,
    bandwidth,
    highQ,
    highFreq,
    highAtten,
    highAttenFreq,
    highAttenSlope,
    output,
    lfExtension,
    oversampling,
    power,
};

enum class ParameterKind
{
    number, // juce::AudioParameterFloat; stepped selectors are numbers with a step of 1
    choice, // juce::AudioParameterChoice; its value is the choice index
    toggle, // juce::AudioParameterBool; its value is 0 or 1
};

using ValueText = juce::String (*)(float value);

// Value texts. The selector texts clamp their index to the table, so they are safe on any value.
juce::String decibelText(float value);
juce::String highQText(float value);
juce::String lowFreqText(float value);
juce::String highFreqText(float value);
juce::String highAttenFreqText(float value);
juce::String highAttenSlopeText(float value);

inline constexpr std::array<const char*, 2> lfExtensionChoices{"NORM", "DEEP"};
inline constexpr std::array<const char*, 5> oversamplingChoices{"OFF", "2x", "4x", "8x", "16x"};

struct ParameterInfo
{
    Param which;
    const char* id;
    const char* name;
    ParameterKind kind;
    float start, end, step;
    float defaultValue;                   // real value: the index for selectors and choices, 1 for on
    const char* unit;                     // the label hosts show as the unit; "" for none
    ValueText text;                       // nullptr: the framework's text for the kind
    std::span<const char* const> choices; // a choice parameter's names, in index order
    bool heldByFactoryPresets;            // otherwise a program sets it to its default
};

inline constexpr int parameterVersionHint = 1;

// clang-format off
// The sound's ranges and selector tables belong to the model (dsp/Tables.h); the rows read them.
#define VORN_RANGE(r) tubeeq::r.start, tubeeq::r.end, tubeeq::r.step, tubeeq::r.defaultValue
inline constexpr std::array<ParameterInfo, 15> parameterTable{{
//   which                  ID                  name               kind                    start end step default              unit  text                choices             preset
    {Param::input,          "input",            "Input",           ParameterKind::number, VORN_RANGE(trimDbRange),         "dB", decibelText,        {},                 true},
    {Param::lowBoost,       "low_boost",        "Low Boost",       ParameterKind::number, VORN_RANGE(sectionDbRange),      "dB", decibelText,        {},                 true},
    {Param::lowAtten,       "low_atten",        "Low Atten",       ParameterKind::number, VORN_RANGE(sectionDbRange),      "dB", decibelText,        {},                 true},
    {Param::lowFreq,        "low_freq",         "Low Freq",        ParameterKind::number, VORN_RANGE(lowFreqRange),        "",   lowFreqText,        {},                 true},
    {Param::highBoost,      "high_boost",       "High Boost",      ParameterKind::number, VORN_RANGE(sectionDbRange),      "dB", decibelText,        {},                 true},
    {Param::bandwidth,      "bandwidth",        "Bandwidth",       ParameterKind::number, VORN_RANGE(bandwidthRange),      "",   nullptr,            {},                 true},
    {Param::highQ,          "high_q",           "HF Q",            ParameterKind::number, VORN_RANGE(highQRange),          "",   highQText,          {},                 true},
    {Param::highFreq,       "high_freq",        "High Freq",       ParameterKind::number, VORN_RANGE(highFreqRange),       "",   highFreqText,       {},                 true},
    {Param::highAtten,      "high_atten",       "High Atten",      ParameterKind::number, VORN_RANGE(sectionDbRange),      "dB", decibelText,        {},                 true},
    {Param::highAttenFreq,  "high_atten_freq",  "High Atten Freq", ParameterKind::number, VORN_RANGE(highAttenFreqRange),  "",   highAttenFreqText,  {},                 true},
    {Param::highAttenSlope, "high_atten_slope", "High Cut Slope",  ParameterKind::number, VORN_RANGE(highAttenSlopeRange), "",   highAttenSlopeText, {},                 true},
    {Param::output,         "output",           "Output",          ParameterKind::number, VORN_RANGE(trimDbRange),         "dB", decibelText,        {},                 true},
    {Param::lfExtension,    "lf_extension",     "LF Ext",          ParameterKind::choice, 0, 1, 1, 1,                      "",   nullptr,            lfExtensionChoices, true},
    {Param::oversampling,   "oversampling",     "Oversampling",    ParameterKind::choice, 0, 4, 1, 2,                      "",   nullptr,            oversamplingChoices, false},
    {Param::power,          "power",            "Power",           ParameterKind::toggle, 0, 1, 1, 1,                      "",   nullptr,            {},                 false},
}};
#undef VORN_RANGE
// clang-format on

inline constexpr int parameterCount = (int) parameterTable.size();

constexpr const ParameterInfo& parameterInfo(Param which)
{
    return parameterTable[(size_t) which];
}

constexpr const char* idOf(Param which)
{
    return parameterInfo(which).id;
}

// Every parameter's ID in registration order; the user preset store captures and applies these.
inline constexpr auto presetParameterIds = []
{
    std::array<const char*, parameterTable.size()> ids{};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterTable[i].id;
    return ids;
}();

// The host-facing parameter object a row describes, by its kind.
std::unique_ptr<juce::AudioParameterFloat> createNumberParameter(const ParameterInfo& info);
std::unique_ptr<juce::AudioParameterChoice> createChoiceParameter(const ParameterInfo& info);
std::unique_ptr<juce::AudioParameterBool> createToggleParameter(const ParameterInfo& info);
std::unique_ptr<juce::RangedAudioParameter> createParameter(const ParameterInfo& info);

namespace vorn::test::parameter_table
{
constexpr bool rowsFollowTheEnum()
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if ((size_t) parameterTable[i].which != i)
            return false;
    return true;
}

constexpr bool idsAreUnique()
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (std::string_view(parameterTable[i].id) == parameterTable[j].id)
                return false;
    return true;
}

constexpr bool rangesFitTheirKinds()
{
    for (const auto& info : parameterTable)
    {
        const auto choiceRange =
            info.kind != ParameterKind::choice ||
            (info.start == 0 && info.end + 1 == (float) info.choices.size() && info.step == 1);
        const auto toggleRange = info.kind != ParameterKind::toggle || (info.start == 0 && info.end == 1);
        if (!choiceRange || !toggleRange || info.defaultValue < info.start || info.defaultValue > info.end)
            return false;
    }
    return true;
}

static_assert(rowsFollowTheEnum(), "parameterTable rows must be in the order of Param");
static_assert(idsAreUnique(), "two parameters share an ID");
static_assert(rangesFitTheirKinds(), "a range does not fit its kind, its choices or its default");
} // namespace vorn::test::parameter_table
