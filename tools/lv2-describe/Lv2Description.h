#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's LV2 wrapper describes every parameter as a plain float and writes choice scale points at
// normalised values the wrapper itself does not accept. These functions rewrite its dsp.ttl from
// the processor's own parameters, so LV2 hosts label, unit and step them as VST3 hosts do.
namespace vorn::lv2
{
// The Turtle block of one parameter, in the units the wrapper maps from (choice index, dB, ...).
juce::String describeParameter(const juce::RangedAudioParameter& parameter);

// Replaces each parameter block of JUCE's dsp.ttl with describeParameter's, drops an empty
// maintainer mail box, declares the plug-in a doap:Project and describes the presets' program key.
// Fails when the file and the parameters disagree, so nothing goes stale.
juce::Result rewriteDspTtl(juce::String& ttl, const juce::Array<juce::AudioProcessorParameter*>& parameters);

// Mends JUCE's ui.ttl: a feature listed as extension data and extension data listed as a feature.
juce::Result rewriteUiTtl(juce::String& ttl);
} // namespace vorn::lv2
