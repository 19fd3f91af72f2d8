#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>
#include <vector>

namespace vorn::eq
{
// Small-signal impulse response of the processor's first channel at the host rate: a low-level
// impulse run minus a silent run (which carries the tubes' settling offset), scaled back to a
// unit impulse. configure sets the parameters of each fresh processor.
std::vector<float>
measureImpulseResponse(const std::function<void(VornSchematicPluginAudioProcessor&)>& configure,
                       double hostRate, int length);

double magnitudeDbAt(const std::vector<float>& impulse, double hz, double rate);

struct Invocation;
int runResponse(const Invocation& invocation);
} // namespace vorn::eq
