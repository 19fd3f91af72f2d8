/*
 * Decodes a mono or stereo audio file to float frames from start to end, and reports where its
 * header and its data disagree. The constructor checks the path, examines the header through a
 * separate stream, and only then lets libsndfile open the file through Decoder, whose callbacks
 * alter some header bytes on the way. Each read call pulls interleaved frames from libsndfile,
 * spreads them over the destination's channels and updates the counters. The two warning methods
 * build their text from these counters, so they are complete only after read has reached the end.
 */
#include "AudioInput.h"

#include <limits>

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sndfile.h>
#include <vector>

namespace vorn::eq
{
namespace
{
// The most frames decoded in one step; it sets the size of the interleaved buffer, so read must
// not ask libsndfile for more.
constexpr int chunkFrames = 8192;
// FLAC's STREAMINFO comes first: "fLaC", a 4-byte block header, then 13 bytes before the 36-bit
// total-samples field, which ends at byte 26.
constexpr juce::int64 flacTotalStart = 21, flacTotalEnd = 26;

// The first byte is the lowest: 10 27 00 00 in hexadecimal gives 10000. The cast to uint8 keeps a
// byte above 0x7f from being sign-extended over the higher bits. JUCE's readByte gives 0 past the
// end, so a truncated file yields zeros here.
juce::uint64 readLittle(juce::InputStream& in, int bytes)
{
    juce::uint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= (juce::uint64)(juce::uint8) in.readByte() << (8 * i);
    return value;
}

// The first byte is the highest: 00 00 27 10 in hexadecimal gives 10000. FLAC and AIFF store their
// numbers this way.
juce::uint64 readBig(juce::InputStream& in, int bytes)
{
    juce::uint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | (juce::uint8) in.readByte();
    return value;
}

// A short read leaves zeros in the array, which end the string early, so a truncated name does not
// match a four-letter one.
juce::String fourCC(juce::InputStream& in)
{
    char id[4]{};
    in.read(id, 4);
    // Any byte may stand here; chunk names are ASCII, so others never match one.
    for (auto& c : id)
        c = (unsigned char) c < 0x80 ? c : '?';
    return juce::String(id, 4);
}

// Fits a libsndfile message into the middle of a one-line error: the final full stop goes, and
// "Bad header." becomes "bad header". The first letter is lowered only when a lower-case one
// follows, so a leading "WAV" or "FLAC" keeps its capitals.
juce::String sentence(const char* libraryText)
{
    auto text = juce::String(libraryText).trim().trimCharactersAtEnd(".");
    if (text.length() > 1 && juce::CharacterFunctions::isUpperCase(text[0]) &&
        juce::CharacterFunctions::isLowerCase(text[1]))
        text = text.substring(0, 1).toLowerCase() + text.substring(1);
    return text.replace("\n", " ");
}
} // namespace

// Expects the stream at the start of the file and leaves it wherever parsing stopped, so a caller
// must rewind before using it again.
juce::int64 headerClaimedFrames(juce::InputStream& in)
{
    constexpr int maxChunks = 10000;
    const auto kind = fourCC(in);
    if (kind == "fLaC")
    {
        in.setPosition(flacTotalStart);
        // Five bytes hold 40 bits; the mask drops the top four, which belong to the
        // bits-per-sample field before the count.
        const auto total = readBig(in, 5) & ((1ull << 36) - 1);
        // FLAC uses a total of 0 for "unknown", which is reported as no claim.
        return total == 0 ? -1 : (juce::int64) total;
    }
    if (kind == "RIFF" || kind == "RF64")
    {
        // The overall RIFF size is skipped, since the frame count comes from the data chunk.
        readLittle(in, 4);
        if (fourCC(in) != "WAVE")
            return -1;
        juce::uint64 dataBytes = 0, ds64DataBytes = 0, blockAlign = 0;
        bool sawData = false;
        // The limit on chunks bounds the work on a file made of very many tiny ones.
        for (int chunk = 0; chunk < maxChunks && !in.isExhausted(); ++chunk)
        {
            const auto id = fourCC(in);
            const auto size = readLittle(in, 4);
            const auto body = in.getPosition();
            if (id == "ds64" && size >= 16) // the RIFF size, then the data size
            {
                readLittle(in, 8);
                ds64DataBytes = readLittle(in, 8);
            }
            else if (id == "fmt ")
            {
                // Skips format tag, channel count, sample rate and byte rate (2 + 2 + 4 + 4 bytes)
                // to reach the block size, the bytes of one frame.
                in.skipNextBytes(12);
                blockAlign = readLittle(in, 2);
            }
            else if (id == "data")
            {
                // In RF64 a 32-bit size of all ones means that the real size is in ds64, which
                // must have been read before this chunk.
                dataBytes = kind == "RF64" && size == 0xffffffff ? ds64DataBytes : size;
                sawData = true;
            }
            // Stops once both values are known, whichever chunk came first. Otherwise it moves on
            // from the chunk's start, whatever was read of its body, and adds a pad byte after an
            // odd size: a 5-byte body takes 6.
            if ((sawData && blockAlign > 0) ||
                !in.setPosition(body + (juce::int64) size + (juce::int64)(size & 1)))
                break;
        }
        // Without a block size there is nothing to divide by. With one, 40000 data bytes at 4
        // bytes per frame give 10000 frames.
        if (!sawData || blockAlign == 0)
            return -1;
        // A 64-bit size can claim more frames than a signed count holds: that is a claim of "too many".
        return (juce::int64) std::min(dataBytes / blockAlign,
                                      (juce::uint64) std::numeric_limits<juce::int64>::max());
    }
    if (kind == "FORM")
    {
        readBig(in, 4);
        const auto type = fourCC(in);
        if (type != "AIFF" && type != "AIFC")
            return -1;
        for (int chunk = 0; chunk < maxChunks && !in.isExhausted(); ++chunk)
        {
            const auto id = fourCC(in);
            const auto size = readBig(in, 4);
            const auto body = in.getPosition();
            if (id == "COMM")
            {
                // Skips the channel count, which precedes the frame count in COMM.
                readBig(in, 2);
                return (juce::int64) readBig(in, 4);
            }
            if (!in.setPosition(body + (juce::int64) size + (juce::int64)(size & 1)))
                break;
        }
    }
    return -1;
}

namespace
{
// Decoder::read goes through the whole list on each call, so the limit also bounds that cost.
constexpr size_t maxHiddenLists = 64;

// Where the names of a WAV file's LIST chunks lie (the first maxHiddenLists of them).
std::vector<juce::int64> listChunkNames(juce::InputStream& in)
{
    constexpr int maxChunks = 10000;
    std::vector<juce::int64> names;
    const auto kind = fourCC(in);
    readLittle(in, 4);
    if ((kind != "RIFF" && kind != "RF64") || fourCC(in) != "WAVE")
        return names;
    for (int chunk = 0; chunk < maxChunks && !in.isExhausted() && names.size() < maxHiddenLists; ++chunk)
    {
        // Noted before the name is read, because Decoder::read overwrites the four bytes starting
        // here.
        const auto name = in.getPosition();
        const auto id = fourCC(in);
        const auto size = (juce::int64) readLittle(in, 4);
        if (id == "LIST")
            names.push_back(name);
        // The position is now just past the size field. Only top-level chunks are visited; bodies
        // are skipped with their pad byte.
        if (!in.setPosition(in.getPosition() + size + (size & 1)))
            break;
    }
    return names;
}
} // namespace

// The file as libsndfile sees it: read through a stream, with a FLAC file's total-samples field
// read as 0 ("unknown"), so that the decoder runs until the data ends rather than where the header
// says; libsndfile would otherwise stop early or wait for frames that never come. A WAV file's LIST
// chunks (metadata the render does not use) are shown as JUNK, which libsndfile skips: walking a
// damaged one, it can loop for ever.
struct InputAudio::Decoder
{
    // The callbacks keep their own position and set the stream's before reading, so seek and tell
    // need not touch the stream.
    std::unique_ptr<juce::FileInputStream> stream;
    juce::int64 size = 0, position = 0;
    bool hideFlacTotal = false;
    std::vector<juce::int64> hiddenLists;
    SNDFILE* file = nullptr;

    // sf_close runs before the members are destroyed, so the stream still exists if libsndfile
    // calls back while closing.
    ~Decoder()
    {
        if (file != nullptr)
            sf_close(file);
    }

    static Decoder& of(void* user) { return *static_cast<Decoder*>(user); }

    static sf_count_t length(void* user) { return of(user).size; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        auto& self = of(user);
        // Any whence other than SEEK_CUR and SEEK_END counts from the start. A target past the end
        // is accepted, and read then returns 0 bytes there.
        const auto base = whence == SEEK_CUR ? self.position : whence == SEEK_END ? self.size : 0;
        const auto target = base + offset;
        if (target < 0)
            return -1;
        self.position = target;
        return target;
    }
    static sf_count_t read(void* destination, sf_count_t count, void* user)
    {
        auto& self = of(user);
        auto* bytes = static_cast<unsigned char*>(destination);
        sf_count_t done = 0;
        if (self.position < self.size && self.stream->setPosition(self.position))
            while (done < count)
            {
                // JUCE's read takes an int, so larger requests are split into steps of at most
                // 2^30 bytes.
                const auto wanted = (int) std::min<sf_count_t>(count - done, 1 << 30);
                const auto got = self.stream->read(bytes + done, wanted);
                if (got <= 0)
                    break;
                done += got;
            }
        // Only the overlap of this read with the field is changed, so it works however libsndfile
        // divides its reads. A 4-byte read at position 20 touches bytes[1] to bytes[3]. The first
        // byte keeps its upper four bits, which are part of the bits-per-sample field.
        if (self.hideFlacTotal)
            for (auto at = std::max(self.position, flacTotalStart);
                 at < std::min(self.position + done, flacTotalEnd); ++at)
                bytes[at - self.position] &= at == flacTotalStart ? 0xf0 : 0x00;
        // Replaces only the name, so the chunk keeps its size and the offsets of everything after
        // it stay right.
        for (const auto list : self.hiddenLists)
            for (auto at = std::max(self.position, list); at < std::min(self.position + done, list + 4); ++at)
                bytes[at - self.position] = (unsigned char) "JUNK"[at - list];
        // Must follow the two loops above, which use position as the file offset of bytes[0].
        self.position += done;
        return done;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return of(user).position; }
};

InputAudio::InputAudio(const juce::File& file)
    : decoder(std::make_unique<Decoder>()), path(file.getFullPathName())
{
    if (file.isDirectory())
        throw UsageError{"input " + path + " is a folder, not an audio file"};
    const auto status = vorn::platform::statusOf(file);
    if (status.kind == vorn::platform::FileKind::missing)
    {
        // The limit is in bytes, not characters; sizeInBytes counts the terminating zero, hence
        // the minus 1. The length is looked at only for a missing file, to give a more exact
        // reason than "does not exist".
        const auto nameBytes = (int) file.getFileName().toUTF8().sizeInBytes() - 1;
        const auto limit = vorn::platform::maxNameBytes(file.getParentDirectory());
        if (nameBytes > limit)
            throw UsageError{"input file name is too long (" + juce::String(nameBytes) + " bytes; at most " +
                             juce::String(limit) + ")"};
        throw UsageError{"input " + path + " does not exist"};
    }
    // Checked before opening: opening a FIFO would wait for a writer.
    if (status.kind != vorn::platform::FileKind::regular)
        throw UsageError{status.kind == vorn::platform::FileKind::unreachable
                             ? "input " + path +
                                   " cannot be read: " + vorn::platform::describeError(status.error)
                             : "input " + path + " is not a regular file"};
    decoder->stream = std::make_unique<juce::FileInputStream>(file);
    if (decoder->stream->failedToOpen())
        throw UsageError{"input " + path +
                         " cannot be read: " + decoder->stream->getStatus().getErrorMessage().toLowerCase()};
    decoder->size = decoder->stream->getTotalLength();

    {
        // A stream of its own, so header parsing does not move the decoder's. Each check starts
        // again from position 0.
        juce::FileInputStream header(file);
        claimed = header.openedOk() ? headerClaimedFrames(header) : -1;
        header.setPosition(0);
        decoder->hideFlacTotal =
            header.openedOk() && header.readInt() == (int) juce::ByteOrder::littleEndianInt("fLaC");
        header.setPosition(0);
        if (header.openedOk())
            decoder->hiddenLists = listChunkNames(header);
    }

    // libsndfile keeps the user pointer for later callbacks. The Decoder lives on the heap and
    // InputAudio cannot be copied, so the address holds until the file is closed.
    SF_VIRTUAL_IO io{Decoder::length, Decoder::seek, Decoder::read, Decoder::write, Decoder::tell};
    SF_INFO format{};
    decoder->file = sf_open_virtual(&io, SFM_READ, &format, decoder.get());
    if (decoder->file == nullptr)
    {
        // With no file open, passing nullptr asks libsndfile for the error of the failed open.
        if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
            throw UsageError{"input " + path + " is not a readable WAV, AIFF or FLAC file"};
        throw UsageError{"input " + path + " cannot be decoded: " + sentence(sf_strerror(nullptr))};
    }
    channels = format.channels;
    rate = format.samplerate;
    if (channels < 1 || channels > 2)
        throw UsageError{"input has " + juce::String(channels) +
                         " channels; only mono and stereo are supported"};
    if (!(rate >= minSampleRate && rate <= maxSampleRate))
        throw UsageError{"input's sample rate " + juce::String(rate, 0) + " Hz lies outside " +
                         juce::String(minSampleRate, 0) + " to " + juce::String(maxSampleRate, 0) + " Hz"};
    // Integer files are read as floats in [-1, 1); float files as they are.
    sf_command(decoder->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    interleaved.resize((size_t) chunkFrames * (size_t) channels);
}

// Defined here because the unique_ptr needs the complete Decoder type to delete it.
InputAudio::~InputAudio() = default;

int InputAudio::read(juce::AudioBuffer<float>& destination, int destinationStart, int count)
{
    int done = 0;
    while (done < count && !ended)
    {
        const auto wanted = std::min(count - done, chunkFrames);
        const auto got = (int) sf_readf_float(decoder->file, interleaved.data(), wanted);
        // A short but non-empty result does not end the loop; only zero or less does. From then on
        // ended makes later calls return 0 without asking the decoder.
        if (got <= 0)
        {
            ended = true;
            if (sf_error(decoder->file) != SF_ERR_NO_ERROR)
                damage = sentence(sf_strerror(decoder->file));
            // Damage after some good frames is kept for endWarning; it is an error only if no
            // frame came before it.
            if (readSoFar == 0)
                throw UsageError{damage.isNotEmpty() ? "input " + path + " cannot be decoded: " + damage
                                                     : "input " + path + " holds no audio"};
            break;
        }
        // NaN, infinity, and 64-bit values beyond the 32-bit range (which arrive as infinity) would
        // only reach the model's guards; they are silence here, and counted for the warning.
        for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        {
            // Destination channels beyond the file's repeat its last one, so a mono file fills
            // both sides of a stereo buffer.
            const auto source = std::min(ch, channels - 1);
            auto* out = destination.getWritePointer(ch, destinationStart + done);
            for (int i = 0; i < got; ++i)
            {
                // A bad sample is counted only for channels the file has, so a mono NaN copied to
                // two destination channels counts once.
                const auto sample = interleaved[(size_t) (i * channels + source)];
                const auto finite = std::isfinite(sample);
                out[i] = finite ? sample : 0.0f;
                nonFinite += !finite && ch < channels ? 1 : 0;
            }
        }
        done += got;
        readSoFar += got;
    }
    return done;
}

juce::String InputAudio::nonFiniteWarning() const
{
    if (nonFinite == 0)
        return {};
    return "input " + path + ": " + juce::String(nonFinite) +
           (nonFinite == 1 ? " sample was" : " samples were") +
           " not a finite 32-bit number (NaN, infinite, or beyond +/-3.4e38); rendered as silence";
}

juce::String InputAudio::endWarning() const
{
    // Damage takes precedence, since it already explains a frame count that differs from the
    // header's.
    if (damage.isNotEmpty())
        return "input " + path + " is damaged after " + juce::String(readSoFar) + " frames (" + damage +
               "); rendered those";
    // A claim of -1 means that the header gave no count, so there is nothing to compare.
    if (claimed >= 0 && claimed != readSoFar)
        return "input " + path + ": its header claims " +
               (claimed == std::numeric_limits<juce::int64>::max() ? juce::String("more than 2^63")
                                                                   : juce::String(claimed)) +
               " frames, the file holds " + juce::String(readSoFar) + "; rendered those";
    return {};
}
} // namespace vorn::eq
