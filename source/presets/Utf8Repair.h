#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Text that is UTF-8 apart from the odd byte (a name typed in a Latin-1 editor): each byte that starts no
// well-formed UTF-8 sequence is read as U+FFFD, so that the rest survives. replaced counts those bytes.
juce::String decodeUtf8Replacing(const char* data, size_t size, int& replaced);

// Length of the well-formed UTF-8 sequence at text[at], or 0 when there is none (a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF or a sequence cut short).
size_t utf8SequenceLength(const unsigned char* text, size_t at, size_t size);
