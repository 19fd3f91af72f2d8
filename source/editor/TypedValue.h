#pragma once

#include "parameters/Parameters.h"

#include <optional>

// What a user types into a control's value field, read as the parameter's real value.
namespace vorn::editor
{
// Accepts a number with the units users type ("6", "6 dB", "-3.5", "10k", "10 kHz") and, for stepped
// controls, a position by its name ("60 Hz", "DEEP", "8x"; the transformer switch also by the panel's
// "STD" and "EXT"). A value out of range is clamped (a stepped
// control goes to its nearest position); anything else gives nothing, and the value stays as it was.
std::optional<float> parseTypedValue(const ParameterInfo& info, const juce::String& typed);

// The same reading without the clamping and the rounding, for vorn-eq, which refuses instead: the
// number typed, or for a stepped control the position it names exactly ("10k" and "10 kHz" name the
// 10 kHz position, "9k" names none).
std::optional<double> readTypedValue(const ParameterInfo& info, const juce::String& typed);
} // namespace vorn::editor
