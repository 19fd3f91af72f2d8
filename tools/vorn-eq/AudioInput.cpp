#include "AudioInput.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace vorneq
{
namespace
{
// What the chunk headers of a WAV or AIFF file say, walked the way the framework's readers walk them.
struct HeaderWalk
{
    bool recognised = false; // RIFF/RF64 WAVE or FORM AIFF/AIFC
    bool isWav = false;
    juce::int64 dataStart = -1;
    int formatTag = -1, bitsPerSample = 0, numChannels = 0;
    bool floatSubformat = false;
    juce::String damage; // a chunk that claims more than the file holds
};

juce::uint32 readUint32(juce::InputStream& in, bool bigEndian)
{
    const auto value = (juce::uint32) in.readInt();
    return bigEndian ? juce::ByteOrder::swap(value) : value;
}

juce::String chunkName(juce::uint32 id)
{
    juce::String name;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto c = (char) ((id >> shift) & 0xff);
        name += (c >= 32 && c < 127) ? juce::String::charToString(c) : juce::String("?");
    }
    return name;
}

constexpr juce::uint32 fourCC(const char* s)
{
    return (juce::uint32)(unsigned char) s[0] | (juce::uint32)(unsigned char) s[1] << 8 |
           (juce::uint32)(unsigned char) s[2] << 16 | (juce::uint32)(unsigned char) s[3] << 24;
}

void describeOverrun(HeaderWalk& walk, juce::uint32 id, juce::uint64 claimed, juce::int64 remaining)
{
    walk.damage = "its '" + chunkName(id) + "' chunk claims " + juce::String((juce::int64) claimed) +
                  " bytes but only " + juce::String(remaining) + " follow";
}

void walkWav(juce::InputStream& in, juce::int64 fileSize, bool rf64, HeaderWalk& walk)
{
    walk.isWav = true;
    auto end = (juce::uint64) readUint32(in, false) + 8;
    if (in.readInt() != (int) fourCC("WAVE"))
        return;
    walk.recognised = true;
    juce::uint64 rf64DataLength = 0;
    if (rf64)
    {
        if (in.readInt() != (int) fourCC("ds64"))
            return;
        const auto length = readUint32(in, false);
        const auto chunkEnd = in.getPosition() + (juce::int64) length + (length & 1);
        end = (juce::uint64) in.readInt64() + 8;
        rf64DataLength = (juce::uint64) in.readInt64();
        in.setPosition(chunkEnd);
    }

    while ((juce::uint64) in.getPosition() < end && in.getPosition() + 8 <= fileSize)
    {
        const auto id = (juce::uint32) in.readInt();
        const auto length = readUint32(in, false);
        const auto start = in.getPosition();
        const auto remaining = fileSize - start;
        if (id == fourCC("data"))
        {
            walk.dataStart = start;
            const auto claimed = rf64 && rf64DataLength > 0 ? rf64DataLength : (juce::uint64) length;
            if (claimed > (juce::uint64) remaining)
                return; // a truncated file: the frames that are there still count
            in.setPosition(start + (juce::int64) claimed + (juce::int64)(claimed & 1));
            continue;
        }
        if ((juce::int64) length > remaining)
        {
            describeOverrun(walk, id, length, remaining);
            return;
        }
        if (id == fourCC("fmt ") && length >= 16)
        {
            walk.formatTag = (juce::uint16) in.readShort();
            walk.numChannels = (juce::uint16) in.readShort();
            in.skipNextBytes(8);
            in.readShort();
            walk.bitsPerSample = (juce::uint16) in.readShort();
            if (walk.formatTag == 0xfffe && length >= 40)
            {
                in.skipNextBytes(8);
                walk.floatSubformat = in.readShort() == 3;
            }
        }
        in.setPosition(start + (juce::int64) length + (length & 1));
    }
}

void walkAiff(juce::InputStream& in, juce::int64 fileSize, HeaderWalk& walk)
{
    const auto end = (juce::uint64) readUint32(in, true) + 8;
    const auto type = in.readInt();
    if (type != (int) fourCC("AIFF") && type != (int) fourCC("AIFC"))
        return;
    walk.recognised = true;
    while ((juce::uint64) in.getPosition() < end && in.getPosition() + 8 <= fileSize)
    {
        const auto id = (juce::uint32) in.readInt();
        const auto length = readUint32(in, true);
        const auto start = in.getPosition();
        const auto remaining = fileSize - start;
        if (id == fourCC("SSND"))
        {
            if (remaining < 8)
                return;
            walk.dataStart = start + 8 + (juce::int64) readUint32(in, true);
            if ((juce::int64) length > remaining)
                return; // truncated sound data
        }
        else if ((juce::int64) length > remaining)
        {
            describeOverrun(walk, id, length, remaining);
            return;
        }
        in.setPosition(start + (juce::int64) length + (length & 1));
    }
}

HeaderWalk walkHeader(const juce::File& file)
{
    HeaderWalk walk;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return walk;
    const auto fileSize = in.getTotalLength();
    const auto first = (juce::uint32) in.readInt();
    if (first == fourCC("RIFF") || first == fourCC("RF64"))
        walkWav(in, fileSize, first == fourCC("RF64"), walk);
    else if (first == fourCC("FORM"))
        walkAiff(in, fileSize, walk);
    return walk;
}

// Why the framework could not read a file whose header was recognised.
juce::String describeUnreadableWav(const HeaderWalk& walk)
{
    const auto isFloat = walk.formatTag == 3 || (walk.formatTag == 0xfffe && walk.floatSubformat);
    if (walk.formatTag < 0)
        return "its 'fmt ' chunk is missing or too short";
    if (isFloat && walk.bitsPerSample != 32)
        return "it holds " + juce::String(walk.bitsPerSample) +
               "-bit float samples; vorn-eq reads 32-bit float and 8- to 32-bit integer WAV";
    if (walk.formatTag != 1 && walk.formatTag != 3 && walk.formatTag != 0xfffe)
        return "it is encoded (format tag 0x" + juce::String::toHexString(walk.formatTag) +
               "); vorn-eq reads uncompressed WAV only";
    if (walk.numChannels == 0)
        return "its 'fmt ' chunk gives no channels";
    if (walk.bitsPerSample == 0 || walk.bitsPerSample > 32 || walk.bitsPerSample % 8 != 0)
        return "it holds " + juce::String(walk.bitsPerSample) +
               "-bit samples; vorn-eq reads 8, 16, 24 and 32 bits";
    if (walk.dataStart < 0)
        return "it has no 'data' chunk";
    return "its header is damaged";
}

juce::String describePath(const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

InputAudio openInputAudio(const juce::File& file)
{
    const auto name = describePath(file);
    if (file.isDirectory())
        throw UsageError{"input " + name + " is a folder, not an audio file"};
    if (!file.existsAsFile())
    {
        if (file.getFileName().toUTF8().sizeInBytes() - 1 > NAME_MAX)
            throw UsageError{"input file name is too long (" +
                             juce::String((int) file.getFileName().toUTF8().sizeInBytes() - 1) +
                             " bytes; at most " + juce::String(NAME_MAX) + ")"};
        throw UsageError{"input " + name + " does not exist"};
    }
    if (::access(file.getFullPathName().toRawUTF8(), R_OK) != 0)
        throw UsageError{"input " + name + " cannot be read: " + juce::String(std::strerror(errno))};

    const auto walk = walkHeader(file);
    if (walk.damage.isNotEmpty())
        throw UsageError{"input " + name + " is damaged: " + walk.damage};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    InputAudio input;
    input.reader.reset(formats.createReaderFor(file));
    if (input.reader == nullptr)
    {
        if (walk.recognised && walk.isWav)
            throw UsageError{"input " + name +
                             " is a WAV file vorn-eq cannot read: " + describeUnreadableWav(walk)};
        throw UsageError{"input " + name + " is not a readable WAV, AIFF or FLAC file"};
    }

    auto& reader = *input.reader;
    const auto numChannels = (int) reader.numChannels;
    if (numChannels < 1 || numChannels > 2)
        throw UsageError{"input has " + juce::String(numChannels) +
                         " channels; only mono and stereo are supported"};
    if (!(reader.sampleRate >= minSampleRate && reader.sampleRate <= maxSampleRate))
        throw UsageError{"input's sample rate " + juce::String(reader.sampleRate, 0) + " Hz lies outside " +
                         juce::String(minSampleRate, 0) + " to " + juce::String(maxSampleRate, 0) + " Hz"};

    input.frames = std::max<juce::int64>(0, reader.lengthInSamples);
    const auto bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;
    if (walk.recognised && bytesPerFrame > 0)
    {
        // Uncompressed: the frames cannot outnumber the bytes after the sound data's start.
        const auto held =
            std::max<juce::int64>(0, file.getSize() - std::max<juce::int64>(0, walk.dataStart)) /
            bytesPerFrame;
        if (held < input.frames)
        {
            input.warning = "input " + name + " is truncated: its header claims " +
                            juce::String(input.frames) + " frames, the file holds " + juce::String(held) +
                            "; rendering those";
            input.frames = held;
        }
    }
    return input;
}

ChunkedInputReader::ChunkedInputReader(InputAudio& in, int chunkFrames)
    : input(in), cache((int) in.reader->numChannels, chunkFrames)
{
}

void ChunkedInputReader::read(juce::AudioBuffer<float>& destination, int destinationStart,
                              juce::int64 position, int count)
{
    const auto numChannels = destination.getNumChannels();
    while (count > 0)
    {
        if (position >= input.frames)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                destination.clear(ch, destinationStart, count);
            return;
        }
        if (position < cacheStart || position >= cacheStart + cacheLength)
        {
            cacheStart = position;
            cacheLength = (int) std::min<juce::int64>(cache.getNumSamples(), input.frames - position);
            cache.clear();
            input.reader->read(&cache, 0, cacheLength, cacheStart, true, true);
        }
        const auto offset = (int) (position - cacheStart);
        const auto n = std::min(count, cacheLength - offset);
        for (int ch = 0; ch < numChannels; ++ch)
            destination.copyFrom(ch, destinationStart, cache, std::min(ch, cache.getNumChannels() - 1),
                                 offset, n);
        destinationStart += n;
        position += n;
        count -= n;
    }
}
} // namespace vorneq
