#include "parameters/ProcessorParameters.h"

ProcessorParameters::ProcessorParameters(juce::AudioProcessorValueTreeState& tree)
{
    for (const auto& info : parameterTable)
    {
        auto* parameter = tree.getParameter(info.id);
        auto& handle = handles[(size_t) info.which];
        handle.number = dynamic_cast<juce::AudioParameterFloat*>(parameter);
        handle.choice = dynamic_cast<juce::AudioParameterChoice*>(parameter);
        handle.toggle = dynamic_cast<juce::AudioParameterBool*>(parameter);
        jassert(handle.number != nullptr || handle.choice != nullptr || handle.toggle != nullptr);
    }
}

float ProcessorParameters::get(Param which) const noexcept
{
    const auto& handle = handles[(size_t) which];
    if (handle.number != nullptr)
        return handle.number->get();
    if (handle.choice != nullptr)
        return (float) handle.choice->getIndex();
    return handle.toggle->get() ? 1.0f : 0.0f;
}

tubeeq::ChannelSettings ProcessorParameters::channelSettings() const noexcept
{
    tubeeq::ChannelSettings s;
    s.inputDb = get(Param::input);
    s.lowBoost = get(Param::lowBoost);
    s.lowAtten = get(Param::lowAtten);
    s.lowFreqIndex = index(Param::lowFreq);
    s.highBoost = get(Param::highBoost);
    s.bandwidth = get(Param::bandwidth);
    s.highQ = get(Param::highQ);
    s.highFreqIndex = index(Param::highFreq);
    s.highAtten = get(Param::highAtten);
    s.highAttenFreqIndex = index(Param::highAttenFreq);
    s.highAttenSlope = index(Param::highAttenSlope);
    s.outputDb = get(Param::output);
    s.lfExtension = index(Param::lfExtension) >= 1;
    return s;
}
