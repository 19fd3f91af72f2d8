#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// vorn-eq assets OUT.png: a contact sheet of every decoded editor picture, one labelled cell each.
struct Invocation;
int runAssetsCommand(const Invocation& invocation);
} // namespace vorn::eq
