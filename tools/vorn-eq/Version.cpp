/*
 * Builds the version texts from the plug-in macros; JucePlugin_Name must be a literal to
 * concatenate here.
 */
#include "Version.h"

#include <iostream>

namespace vorn::eq
{
juce::String versionText()
{
    return JucePlugin_VersionString;
}

juce::String versionLine()
{
    return "vorn-eq " + versionText() + " (" JucePlugin_Name ")";
}

int runVersion()
{
    std::cout << versionLine() << "\n";
    return 0;
}
} // namespace vorn::eq
