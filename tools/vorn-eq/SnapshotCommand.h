#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX] [--levels IN,OUT]
//                  [--heat H] [--missing-images]
int runSnapshot(juce::StringArray args);
} // namespace vorn::eq
