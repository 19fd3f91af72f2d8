#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
struct Invocation;
// vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX] [--levels IN,OUT]
//                  [--heat H] [--missing-images]
int runSnapshot(const Invocation& invocation);
} // namespace vorn::eq
