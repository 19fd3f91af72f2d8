#pragma once

#include "dsp/ChannelModel.h"
#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <tuple>
#include <utility>

// The framework's class for each kind of parameter.
template <ParameterKind kind> struct ParameterClassOf;
template <> struct ParameterClassOf<ParameterKind::number>
{
    using type = juce::AudioParameterFloat;
};
template <> struct ParameterClassOf<ParameterKind::choice>
{
    using type = juce::AudioParameterChoice;
};
template <> struct ParameterClassOf<ParameterKind::toggle>
{
    using type = juce::AudioParameterBool;
};
template <Param which> using ParameterClass = typename ParameterClassOf<parameterInfo(which).kind>::type;

// A parameter as a compile-time argument: `parameterKey<Param::input>`.
template <Param which> using ParameterKey = std::integral_constant<Param, which>;
template <Param which> inline constexpr ParameterKey<which> parameterKey{};

// Typed references to the parameters, kept while the layout is built from the parameter table, as
// JUCE's ParameterReferences keep theirs; the audio thread reads them once per block without any look-up.
class ProcessorParameters
{
public:
    // Adds every parameter of the table to the layout, in registration order.
    explicit ProcessorParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    template <Param which> ParameterClass<which>& parameter() const noexcept
    {
        return *std::get<(size_t) which>(references);
    }

    // The real value (dB or the like) of a number.
    template <Param which> float number(ParameterKey<which>) const noexcept
    {
        return parameter<which>().get();
    }
    // A stepped number rounded to its step, or a choice's index.
    template <Param which> int index(ParameterKey<which>) const noexcept
    {
        if constexpr (parameterInfo(which).kind == ParameterKind::choice)
            return parameter<which>().getIndex();
        else
            return juce::roundToInt(parameter<which>().get());
    }
    template <Param which> bool on(ParameterKey<which>) const noexcept { return parameter<which>().get(); }

    tubeeq::ChannelSettings channelSettings() const noexcept;
    int oversamplingChoice() const noexcept { return index(parameterKey<Param::oversampling>); }
    bool powerOn() const noexcept { return on(parameterKey<Param::power>); }

private:
    template <typename> struct ReferencesOf;
    template <size_t... i> struct ReferencesOf<std::index_sequence<i...>>
    {
        using type = std::tuple<ParameterClass<(Param) i>*...>;
    };
    typename ReferencesOf<std::make_index_sequence<parameterTable.size()>>::type references;
};
