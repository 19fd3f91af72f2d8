#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Text that is UTF-8 apart from the odd byte (a name typed in a Latin-1 editor): each byte that starts no
// well-formed UTF-8 sequence is read as U+FFFD, so that the rest survives. replaced counts those bytes.
juce::String decodeUtf8Replacing(const char* data, size_t size, int& replaced);
