#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

// WAV files byte by byte, so a test can say exactly what a header claims and what the file holds.
namespace vorn::test::wav
{
struct WavSpec
{
    uint16_t formatTag = 1; // 1 integer PCM, 3 float
    uint16_t channels = 1;
    uint32_t sampleRate = 48000;
    uint16_t bitsPerSample = 16;
    uint32_t framesHeld = 100;                // frames of sample data really in the file
    std::optional<uint32_t> claimedDataBytes; // the data chunk's size field; the real size when unset
    std::string chunksBeforeData;             // whole chunks (id, size, body) placed before 'data'
};

inline void appendLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xff : 0);
}

inline std::string chunk(const char* id, const std::string& body, std::optional<uint32_t> claimedSize = {})
{
    std::string out(id, 4);
    appendLittleEndian(out, claimedSize.value_or(static_cast<uint32_t>(body.size())), 4);
    out += body;
    if (body.size() % 2 != 0 && !claimedSize)
        out += '\0';
    return out;
}

inline std::string makeWav(const WavSpec& spec)
{
    const auto bytesPerFrame = static_cast<uint32_t>(spec.channels) * spec.bitsPerSample / 8;
    std::string format;
    appendLittleEndian(format, spec.formatTag, 2);
    appendLittleEndian(format, spec.channels, 2);
    appendLittleEndian(format, spec.sampleRate, 4);
    appendLittleEndian(format, static_cast<uint64_t>(spec.sampleRate) * bytesPerFrame, 4);
    appendLittleEndian(format, bytesPerFrame, 2);
    appendLittleEndian(format, spec.bitsPerSample, 2);

    // A quiet 441 Hz tone, whatever the sample format.
    std::string data;
    for (uint32_t frame = 0; frame < spec.framesHeld; ++frame)
    {
        const auto x = 0.25 * std::sin(2.0 * 3.14159265358979 * 441.0 * frame / spec.sampleRate);
        for (uint16_t ch = 0; ch < spec.channels; ++ch)
        {
            if (spec.formatTag == 3 && spec.bitsPerSample == 64)
            {
                uint64_t bits;
                std::memcpy(&bits, &x, sizeof bits);
                appendLittleEndian(data, bits, 8);
            }
            else if (spec.formatTag == 3)
            {
                const auto f = static_cast<float>(x);
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                appendLittleEndian(data, bits, 4);
            }
            else
            {
                const auto bytes = spec.bitsPerSample / 8;
                const auto scaled =
                    static_cast<int64_t>(std::lround(x * std::ldexp(1.0, spec.bitsPerSample - 1)));
                appendLittleEndian(data, static_cast<uint64_t>(scaled) + (bytes == 1 ? 128 : 0), bytes);
            }
        }
    }

    std::string body = "WAVE" + chunk("fmt ", format) + spec.chunksBeforeData;
    std::string dataChunk("data", 4);
    appendLittleEndian(dataChunk, spec.claimedDataBytes.value_or(static_cast<uint32_t>(data.size())), 4);
    dataChunk += data;
    body += dataChunk;
    std::string out("RIFF", 4);
    appendLittleEndian(out, body.size(), 4);
    return out + body;
}
} // namespace vorn::test::wav
