#pragma once

// The audio reader's fuzzer, shared by the test suite and a sanitizer-only build of the reader.

#include "AudioInput.h"
#include "WavBytes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace vorn::test::audio_fuzz
{
// The render's reader on WAV headers that lie: chunk sizes, format fields and file ends at their limits.
class WavHeaderMutator
{
public:
    explicit WavHeaderMutator(unsigned seed) : random(seed) {}

    std::string make()
    {
        vorn::test::wav::WavSpec spec;
        spec.formatTag = pick<uint16_t>({1, 1, 3, 0xfffe, 2});
        spec.channels = pick<uint16_t>({1, 2, 2, 3});
        spec.sampleRate = pick<uint32_t>({8000, 44100, 48000, 384000});
        spec.bitsPerSample = spec.formatTag == 3 ? pick<uint16_t>({32, 64}) : pick<uint16_t>({8, 16, 24, 32});
        spec.framesHeld = (uint32_t) below(300);
        if (below(3) == 0)
            spec.chunksBeforeData =
                vorn::test::wav::chunk(pick<const char*>({"bext", "LIST", "smpl", "cue ", "junk", "iXML"}),
                                       std::string(below(64), 'm'));
        auto bytes = vorn::test::wav::makeWav(spec);

        for (auto edits = 1 + below(3); edits > 0; --edits)
            switch (below(6))
            {
            case 0: // a chunk size at a limit
                overwrite32(bytes, chunkSizeOffsets(bytes), sizeAtLimit(bytes.size()));
                break;
            case 1: // a format field at a limit
                if (bytes.size() >= 36)
                {
                    const size_t fields[] = {20, 22, 24, 28, 32, 34};
                    const auto at = fields[below(std::size(fields))];
                    const auto value =
                        (uint32_t) pick<uint32_t>({0, 1, 2, 7, 8, 33, 64, 65535, 0x7fffffff, 0xffffffff});
                    std::memcpy(bytes.data() + at, &value, at == 24 || at == 28 ? 4 : 2);
                }
                break;
            case 2: // the file cut short
                bytes.resize(below(bytes.size() + 1));
                break;
            case 3: // RF64 with a ds64 chunk claiming anything
            {
                std::string ds64;
                vorn::test::wav::appendLittleEndian(ds64, below(2) == 0 ? bytes.size() : ~0ull - below(4), 8);
                vorn::test::wav::appendLittleEndian(ds64, below(2) == 0 ? 1ull << below(63) : below(1u << 20),
                                                    8);
                vorn::test::wav::appendLittleEndian(ds64, 0, 12);
                if (bytes.size() >= 12)
                    bytes = "RF64" + std::string("\xff\xff\xff\xff", 4) + "WAVE" +
                            vorn::test::wav::chunk("ds64", ds64) + bytes.substr(12);
                break;
            }
            case 4: // a chunk repeated or appended with any size
                bytes += vorn::test::wav::chunk(pick<const char*>({"data", "fmt ", "bext", "LIST"}),
                                                std::string(below(40), '\x7f'),
                                                (uint32_t) sizeAtLimit(bytes.size()));
                break;
            default: // a random byte anywhere in the first 64
                if (!bytes.empty())
                    bytes[below(std::min<size_t>(64, bytes.size()))] = (char) below(256);
                break;
            }
        return bytes;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    template <typename T> T pick(std::initializer_list<T> choices)
    {
        return *(choices.begin() + below(choices.size()));
    }

    uint64_t sizeAtLimit(size_t fileSize)
    {
        return pick<uint64_t>(
            {0, 1, 2, 0x7fffffff, 0x80000000, 0xfffffff0, 0xffffffff, fileSize - 1, fileSize, fileSize + 1});
    }

    static std::vector<size_t> chunkSizeOffsets(const std::string& bytes)
    {
        std::vector<size_t> offsets{4};
        for (size_t at = 12; at + 8 <= bytes.size();)
        {
            offsets.push_back(at + 4);
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            at += 8 + (size_t) size + (size & 1);
        }
        return offsets;
    }

    void overwrite32(std::string& bytes, const std::vector<size_t>& offsets, uint64_t value)
    {
        const auto at = offsets[below(offsets.size())];
        if (at + 4 <= bytes.size())
        {
            const auto narrow = (uint32_t) value;
            std::memcpy(bytes.data() + at, &narrow, 4);
        }
    }

    std::mt19937 random;
};

inline std::string fixtureBytes(const char* name)
{
    juce::MemoryBlock bytes;
    juce::File(VORN_TEST_FIXTURES).getChildFile("audio").getChildFile(name).loadFileAsData(bytes);
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// AIFF and FLAC files with bytes changed anywhere in their first 64 and their ends cut off.
inline std::string mutateFixture(const std::string& original, std::mt19937& random)
{
    auto bytes = original;
    const auto below = [&random](size_t n)
    { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (auto edits = 1 + below(4); edits > 0; --edits)
        if (below(4) == 0)
            bytes.resize(below(bytes.size() + 1));
        else if (!bytes.empty())
            bytes[below(std::min<size_t>(below(2) == 0 ? 64 : bytes.size(), bytes.size()))] =
                (char) below(256);
    return bytes;
}

// Feeds iterations of lying files to the reader through file (any scratch path): it decodes what is
// there or refuses in one line, and never reads on past the data.
inline void fuzzAudioReader(const juce::File& file, int iterations)
{
    WavHeaderMutator mutator(20261216u);
    std::mt19937 random(20261217u);
    const std::string seeds[] = {fixtureBytes("aiff-12-bit.aiff"), fixtureBytes("flac-total-too-few.flac"),
                                 fixtureBytes("wav-20-bit-in-24.wav")};
    int opened = 0, warned = 0;
    juce::AudioBuffer<float> block(2, 700);
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        const auto bytes = iteration % 2 == 0
                               ? mutator.make()
                               : mutateFixture(seeds[(size_t) iteration / 2 % std::size(seeds)], random);
        file.deleteFile();
        std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
        try
        {
            vorn::eq::InputAudio input(file);
            ++opened;
            ASSERT_GE(input.numChannels(), 1);
            ASSERT_LE(input.numChannels(), 2);
            // A FLAC frame of one repeated value can stand for 65535 samples in a few bytes.
            const auto mostFrames = 4096 * (juce::int64) bytes.size();
            while (input.read(block, 0, 700) == 700)
                ASSERT_LE(input.framesRead(), mostFrames) << "iteration " << iteration;
            warned += input.endWarning().isNotEmpty();
        }
        catch (const vorn::eq::UsageError& error)
        {
            ASSERT_TRUE(error.message.isNotEmpty()) << "iteration " << iteration;
            ASSERT_EQ(error.message.indexOfChar('\n'), -1) << "iteration " << iteration;
        }
    }
    EXPECT_GT(opened, iterations / 10) << "too few files opened to test the reading";
    EXPECT_GT(warned, iterations / 50) << "too few lying headers to test the warning";
}
} // namespace vorn::test::audio_fuzz
