#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// vorn-eq layout [--size WxH]: where each control of the editor sits, for scripts that drive the editor
// with a pointer.
int runLayout(juce::StringArray args);
} // namespace vorn::eq
