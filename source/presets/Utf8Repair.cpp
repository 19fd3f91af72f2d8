/*
 * Walks the bytes once: utf8SequenceLength measures the sequence at each position, whole sequences
 * are copied through, and a byte that starts none is written as U+FFFD.
 */
#include "presets/Utf8Repair.h"

size_t utf8SequenceLength(const unsigned char* text, size_t at, size_t size)
{
    const auto lead = text[at];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        // E0 80 would begin an overlong form and ED A0 a surrogate, so these leads narrow the
        // second byte's range.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    // The remaining length is tested before text[at + 1] is read; at itself must be below size.
    if (length == 0 || size - at < length || text[at + 1] < low || text[at + 1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((text[at + i] & 0xc0) != 0x80)
            return 0;
    return length;
}

juce::String decodeUtf8Replacing(const char* data, size_t size, int& replaced)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    juce::MemoryOutputStream repaired(size + 16);
    replaced = 0;
    for (size_t at = 0; at < size;)
    {
        if (const auto length = utf8SequenceLength(bytes, at, size); length > 0)
        {
            repaired.write(bytes + at, length);
            at += length;
            continue;
        }
        repaired.write("\xef\xbf\xbd", 3);
        ++replaced;
        // Moving on by one byte keeps what follows: E9 41 gives U+FFFD, then "A".
        ++at;
    }
    return repaired.toUTF8();
}
