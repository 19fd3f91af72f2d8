#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// The product's one version, as the plug-in reports it to hosts (set by the project's VERSION).
juce::String versionText();
// "vorn-eq 1.2.3 (Vorn Passive Tube EQ)": what --version and -V print.
juce::String versionLine();
int runVersion();
} // namespace vorn::eq
