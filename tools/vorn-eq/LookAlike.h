#pragma once

#include <juce_core/juce_core.h>

namespace vorn::eq
{
// Names a reader cannot tell apart on the screen give one key: spaces around them, invisible characters
// (a zero-width space), Unicode normalisation (the composed and decomposed spellings of "Café") and
// letter case are ignored.
juce::String lookAlikeKey(const juce::String& name);

// The name with its invisible characters and combining marks spelled out as <U+XXXX>.
juce::String visibleName(const juce::String& name);
} // namespace vorn::eq
