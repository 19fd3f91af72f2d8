#include "parameters/ProcessorParameters.h"

#include <array>

namespace
{
// Where each parameter takes effect. A parameter added to Param does not compile until it has its case.
enum class Route
{
    channelSettings, // a field of the block's settings, filled in settingsFrom below
    oversampling,    // the oversampler bank's choice
    power,           // the dry path's bypass
    notAParameter,
};

constexpr Route routeOf(Param which)
{
    switch (which)
    {
    case Param::input:
    case Param::lowBoost:
    case Param::lowAtten:
    case Param::lowFreq:
    case Param::highBoost:
    case Param::bandwidth:
    case Param::highQ:
    case Param::highFreq:
    case Param::highAtten:
    case Param::highAttenFreq:
    case Param::highAttenSlope:
    case Param::output:
    case Param::lfExtension:
        return Route::channelSettings;
    case Param::oversampling:
        return Route::oversampling;
    case Param::power:
        return Route::power;
    }
    return Route::notAParameter;
}

// The enum's entries end where routeOf stops knowing them; each needs its row in the table.
constexpr bool everyParameterHasARow()
{
    size_t routed = 0;
    while (routeOf((Param) routed) != Route::notAParameter)
        ++routed;
    return routed == parameterTable.size();
}
static_assert(everyParameterHasARow(), "a Param entry has no row in parameterTable, or no case in routeOf");

// The block's settings from the parameters' values; `read` is the processor's parameters, or the
// compile-time check below.
template <typename Read> constexpr tubeeq::ChannelSettings settingsFrom(Read& read)
{
    using enum Param;
    return {
        .inputDb = read.number(parameterKey<input>),
        .lowBoost = read.number(parameterKey<lowBoost>),
        .lowAtten = read.number(parameterKey<lowAtten>),
        .lowFreqIndex = read.index(parameterKey<lowFreq>),
        .highBoost = read.number(parameterKey<highBoost>),
        .bandwidth = read.number(parameterKey<bandwidth>),
        .highQ = read.number(parameterKey<highQ>),
        .highFreqIndex = read.index(parameterKey<highFreq>),
        .highAtten = read.number(parameterKey<highAtten>),
        .highAttenFreqIndex = read.index(parameterKey<highAttenFreq>),
        .highAttenSlope = read.index(parameterKey<highAttenSlope>),
        .outputDb = read.number(parameterKey<output>),
        .lfExtension = read.index(parameterKey<lfExtension>) >= 1,
    };
}

// ------------------------------------------------------------------ what the compiler checks of the fill

// Every field of the settings; a field added to ChannelSettings does not compile until it is named here.
constexpr auto fieldsOf(const tubeeq::ChannelSettings& s)
{
    const auto& [inputDb, lowBoost, lowAtten, lowFreqIndex, highBoost, bandwidth, highQ, highFreqIndex,
                 highAtten, highAttenFreqIndex, highAttenSlope, outputDb, lfExtension] = s;
    return std::tuple(inputDb, lowBoost, lowAtten, lowFreqIndex, highBoost, bandwidth, highQ, highFreqIndex,
                      highAtten, highAttenFreqIndex, highAttenSlope, outputDb, lfExtension);
}

// Reads every parameter as one extreme and counts the reads.
struct ExtremeReader
{
    bool high;
    std::array<int, parameterTable.size()> reads{};

    template <Param which> constexpr float number(ParameterKey<which>)
    {
        ++reads[(size_t) which];
        return high ? 1000.0f : -1000.0f;
    }
    template <Param which> constexpr int index(ParameterKey<which>)
    {
        ++reads[(size_t) which];
        return high ? 1000 : -1000;
    }
    template <Param which> constexpr bool on(ParameterKey<which>)
    {
        ++reads[(size_t) which];
        return high;
    }
};

template <typename Tuple, size_t... i>
constexpr bool differInEveryField(const Tuple& a, const Tuple& b, std::index_sequence<i...>)
{
    return ((std::get<i>(a) != std::get<i>(b)) && ...);
}

// A field left at its default, or set to a constant, comes out the same from both extremes.
constexpr bool everyFieldFollowsAParameter()
{
    ExtremeReader low{false}, high{true};
    const auto a = fieldsOf(settingsFrom(low)), b = fieldsOf(settingsFrom(high));
    return differInEveryField(a, b, std::make_index_sequence<std::tuple_size_v<decltype(a)>>());
}

constexpr bool eachRoutedParameterIsReadOnce()
{
    ExtremeReader reader{false};
    settingsFrom(reader);
    for (const auto& info : parameterTable)
        if (reader.reads[(size_t) info.which] != (routeOf(info.which) == Route::channelSettings ? 1 : 0))
            return false;
    return true;
}

static_assert(everyFieldFollowsAParameter(), "a ChannelSettings field is not filled from a parameter");
static_assert(eachRoutedParameterIsReadOnce(),
              "settingsFrom must read each parameter routed to the channel settings once, and no other");

// ------------------------------------------------------------------ building the references

template <Param which>
ParameterClass<which>* addTo(juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    constexpr auto& info = parameterInfo(which);
    std::unique_ptr<ParameterClass<which>> created;
    if constexpr (info.kind == ParameterKind::number)
        created = createNumberParameter(info);
    else if constexpr (info.kind == ParameterKind::choice)
        created = createChoiceParameter(info);
    else
        created = createToggleParameter(info);
    auto* reference = created.get();
    layout.add(std::move(created));
    return reference;
}
} // namespace

ProcessorParameters::ProcessorParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // The fold runs left to right: registration order.
    [&]<size_t... i>(std::index_sequence<i...>)
    {
        ((std::get<i>(references) = addTo<(Param) i>(layout)), ...);
    }
    (std::make_index_sequence<parameterTable.size()>());
}

tubeeq::ChannelSettings ProcessorParameters::channelSettings() const noexcept
{
    return settingsFrom(*this);
}
