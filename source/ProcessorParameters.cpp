/*
 * Resolves the parameter ids to typed references once, at construction, so that later reads go
 * straight to the parameter objects. channelSettings then gathers their current values into the
 * plain struct the channel model takes.
 */
#include "ProcessorParameters.h"

#include "Parameters.h"

namespace
{
// The id must name a parameter of exactly the requested type; the assertion reports a mismatch in
// debug builds only.
template <typename Parameter> Parameter& find(juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* parameter = dynamic_cast<Parameter*>(tree.getParameter(id));
    jassert(parameter != nullptr);
    return *parameter;
}
} // namespace

// Each member is a reference to an object reached through the tree, so this struct must not be
// used after those parameters are gone.
ProcessorParameters::ProcessorParameters(juce::AudioProcessorValueTreeState& tree)
    : input(find<juce::AudioParameterFloat>(tree, ParameterIds::input)),
      lowBoost(find<juce::AudioParameterFloat>(tree, ParameterIds::lowBoost)),
      lowAtten(find<juce::AudioParameterFloat>(tree, ParameterIds::lowAtten)),
      lowFreq(find<juce::AudioParameterFloat>(tree, ParameterIds::lowFreq)),
      highBoost(find<juce::AudioParameterFloat>(tree, ParameterIds::highBoost)),
      bandwidth(find<juce::AudioParameterFloat>(tree, ParameterIds::bandwidth)),
      highQ(find<juce::AudioParameterFloat>(tree, ParameterIds::highQ)),
      highFreq(find<juce::AudioParameterFloat>(tree, ParameterIds::highFreq)),
      highAtten(find<juce::AudioParameterFloat>(tree, ParameterIds::highAtten)),
      highAttenFreq(find<juce::AudioParameterFloat>(tree, ParameterIds::highAttenFreq)),
      highAttenSlope(find<juce::AudioParameterFloat>(tree, ParameterIds::highAttenSlope)),
      output(find<juce::AudioParameterFloat>(tree, ParameterIds::output)),
      lfExtension(find<juce::AudioParameterChoice>(tree, ParameterIds::lfExtension)),
      oversampling(find<juce::AudioParameterChoice>(tree, ParameterIds::oversampling)),
      power(find<juce::AudioParameterBool>(tree, ParameterIds::power))
{
}

// Each value is read on its own, so a change arriving during the call may show in some fields and
// not in others.
tubeeq::ChannelSettings ProcessorParameters::channelSettings() const noexcept
{
    tubeeq::ChannelSettings s;
    s.inputDb = input.get();
    s.lowBoost = lowBoost.get();
    s.lowAtten = lowAtten.get();
    // Stepped choices held as floats: rounding makes 1.9999 select index 2, where a cast would
    // give 1.
    s.lowFreqIndex = juce::roundToInt(lowFreq.get());
    s.highBoost = highBoost.get();
    s.bandwidth = bandwidth.get();
    s.highQ = highQ.get();
    s.highFreqIndex = juce::roundToInt(highFreq.get());
    s.highAtten = highAtten.get();
    s.highAttenFreqIndex = juce::roundToInt(highAttenFreq.get());
    s.highAttenSlope = juce::roundToInt(highAttenSlope.get());
    s.outputDb = output.get();
    // Choice 0 means off; a higher index means on.
    s.lfExtension = lfExtension.getIndex() >= 1;
    return s;
}
