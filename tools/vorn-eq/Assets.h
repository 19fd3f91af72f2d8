#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// vorn-eq assets OUT.png: a contact sheet of every decoded editor picture, one labelled cell each.
int runAssetsCommand(const juce::StringArray& args);
} // namespace vorn::eq
