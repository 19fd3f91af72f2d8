/*
 * Feeds seeded random damage and hand-built documents to the plugin's state loader, its user
 * preset loader and the audio input reader. The mutation loops start each round from valid data,
 * so damage does not pile up in the input, while the processor under test lives through the whole
 * loop and carries over whatever an earlier input left in it. After loading, the parameters and a
 * short processed block must be finite. The loops also count the inputs that got past the first
 * checks, so a run in which nearly everything was refused at the door fails as well.
 */
#include "AudioInput.h"
#include "PresetTestHelpers.h"
#include "WavBytes.h"
#include "XmlNesting.h"

#include <cstdlib>
#include <fstream>
#include <random>

using namespace preset_helpers;

namespace
{
// CI runs a short pass; VORN_FUZZ_ITERATIONS runs every fuzzer that many times (a long run under the
// sanitizers uses 100000 or more).
int fuzzIterations(int shortRun)
{
    const auto* text = std::getenv("VORN_FUZZ_ITERATIONS");
    // atoi gives 0 for text that does not start with a number, so an unset, empty, zero or
    // negative setting falls back to the short run.
    const auto requested = text != nullptr ? std::atoi(text) : 0;
    return requested > 0 ? requested : shortRun;
}

// Deterministic, so a failing iteration can be replayed from its number.
class Mutator
{
public:
    // An iteration depends on the draws made before it, so a replay has to run the loop from its
    // start with the same seed. Adding an edit case or a table entry changes the inputs that
    // follow.
    explicit Mutator(unsigned seed) : random(seed) {}

    // Works on its own copy and applies one to three edits, each to the result of the one before,
    // so a later edit can land inside text that an earlier one inserted.
    std::string mutate(std::string data)
    {
        const auto edits = 1 + below(3);
        for (size_t e = 0; e < edits; ++e)
        {
            // May equal the length, which insert, erase and resize accept as the end of the
            // string. Code that reads or writes a byte at this position has to pull it back by one
            // first.
            const auto at = data.empty() ? 0 : below(data.size() + 1);
            // Values 7, 8, 9 and 13 have no label and reach the default, so 4 draws in 14 replace
            // an attribute value, and 2 in 14 insert a token.
            switch (below(14))
            {
            case 0: // flip one bit
                if (!data.empty())
                    data[std::min(at, data.size() - 1)] ^= static_cast<char>(1 << below(8));
                break;
            case 1: // random bytes
                data.insert(at, randomBytes(1 + below(8)));
                break;
            case 2: // erase a run
                // erase stops at the end of the string, so a run longer than what is left is
                // allowed.
                data.erase(at, 1 + below(32));
                break;
            case 3: // repeat a run elsewhere
                // substr copies the run before the insertion moves the text. Its start is always
                // below the length, hence the check for empty data.
                if (!data.empty())
                    data.insert(at, data.substr(below(data.size()), 1 + below(64)));
                break;
            case 4: // cut the tail, as a half-written file
                // Cuts in one draw of three, about 1 edit in 42. A position at the very end cuts
                // nothing.
                if (below(3) == 0)
                    data.resize(at);
                break;
            case 5:
            case 6: // a token the loaders care about
                data.insert(at, tokens[below(std::size(tokens))]);
                break;
            case 10: // nesting around the parser's limit, or far past it, balanced or not
            {
                // These count the inserted nest alone. Inside a PRESET two levels are already
                // open, so a nest of maxXmlNesting - 3 = 61 reaches level 63 and passes, while
                // maxXmlNesting - 1 = 63 reaches 65 and does not.
                static constexpr int depths[] = {
                    maxXmlNesting - 3, maxXmlNesting - 1, maxXmlNesting, maxXmlNesting + 1, 1000, 50000};
                const auto depth = (size_t) depths[below(std::size(depths))];
                std::string nest;
                for (size_t level = 0; level < depth; ++level)
                    nest += "<PARAM>";
                if (below(2) == 0)
                    for (size_t level = 0; level < depth; ++level)
                        nest += "</PARAM>";
                data.insert(at, nest);
                break;
            }
            case 11: // a huge attribute value
                // Even the shortest run, 1000 sevens, is a number far beyond the range of a
                // double, which ends near 1.8e308.
                data.insert(at, " value=\"" + std::string(1000 + below(300000), below(2) == 0 ? '7' : 'x') +
                                    "\"");
                break;
            case 12: // a UTF-8 sequence cut short
            {
                static constexpr const char* cut[] = {"\xe2\x82", "\xf0\x9f\x8e", "\xc3", "\xed\xa0\x80"};
                data.insert(at, cut[below(std::size(cut))]);
                // Half the time the text ends right at the broken sequence, where a decoder that
                // goes by the lead byte alone would read on past the data. The min keeps resize
                // from padding with a zero byte when a one-byte piece was inserted at the end.
                if (below(2) == 0)
                    data.resize(std::min(data.size(), at + 2));
                break;
            }
            default: // keep the document well formed but change what an attribute says
                replaceAttributeValue(data);
                break;
            }
        }
        // A balanced nest of 50000 levels takes 50000 * 15 = 750000 bytes, so two of them exceed
        // the cap of 1048576 and lose their tail here.
        if (data.size() > maxSize)
            data.resize(maxSize);
        return data;
    }

    // Uniform from 0 to n - 1. Zero is handled apart because n - 1 would wrap to the largest
    // size_t. The 0 it returns then is no valid index, so callers that index must rule out an
    // empty range themselves.
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }

private:
    // Finds values by searching the raw text for an equals sign and a quote, without parsing, so
    // it still works on a document that earlier edits have broken. Nothing changes when there is
    // no such place or no closing quote after it.
    void replaceAttributeValue(std::string& data)
    {
        std::vector<size_t> starts;
        for (auto pos = data.find("=\""); pos != std::string::npos; pos = data.find("=\"", pos + 2))
            starts.push_back(pos + 2);
        if (starts.empty())
            return;
        const auto start = starts[below(starts.size())];
        const auto end = data.find('"', start);
        if (end != std::string::npos)
            data.replace(start, end - start, values[below(std::size(values))]);
    }

    std::string randomBytes(size_t n)
    {
        std::string bytes(n, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(below(256));
        return bytes;
    }

    static constexpr size_t maxSize = 1024 * 1024;
    // Inserted as raw text at any position, so a token may split a tag, open a comment or section
    // that nothing closes, or supply an attribute where one fits.
    static constexpr const char* tokens[] = {"nan",
                                             "inf",
                                             "-inf",
                                             "1e39",
                                             "-1e400",
                                             "0",
                                             "-2147483648",
                                             "99999999999",
                                             "\"",
                                             "<",
                                             ">",
                                             "/>",
                                             "=",
                                             "&amp;",
                                             "&#0;",
                                             "&#xD800;",
                                             "<!--",
                                             "-->",
                                             "<![CDATA[",
                                             "<!DOCTYPE d [<!ENTITY e \"nan\">]>",
                                             " value=\"",
                                             " id=\"input\"",
                                             " id=\"power\"",
                                             " id=\"oversampling\"",
                                             " name=\"",
                                             "<PARAM id=\"output\" value=\"",
                                             "<PRESET name=\"Fuzz\">",
                                             "</PRESET>",
                                             " editorWidth=\"",
                                             " editorHeight=\"-7\"",
                                             "PARAMETERS",
                                             "USER_PRESETS",
                                             "\xff",
                                             "\xf0\x9f",
                                             "\xc3"};
    // None of these holds a quote or a '<', so swapping one in keeps a well-formed document well
    // formed and the damage reaches the code that reads numbers. 3.4028236e38, for example, is
    // finite as a double but becomes infinite as a float, so a check made before the narrowing
    // would miss it.
    static constexpr const char* values[] = {
        "nan", "-nan", "inf", "-Infinity", "1e39", "-1e39", "1e-45", "", " 3", "abc", "-0", "0x10", "7.5",
        "-18", "1e5", "2147483648", "-2147483649", "1", "0", "4", "16", "input", "&#x4e;aN",
        // numbers at the limits of float, double and the integers
        "3.4028235e38", "3.4028236e38", "-3.4028235e38", "1.17549435e-38", "1.4e-45", "4.9e-324", "2.4e-324",
        "1.7976931348623157e308", "1.8e308", "1e-400", "2147483647", "-2147483648", "4294967296",
        "9223372036854775807", "-9223372036854775809", "18446744073709551616", "1e2147483648",
        "0.0000000000000000000001e22",
        "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
        "99999999999999999999"
        "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
        "99999999999999999999"
        "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
        "99999999999999999999"};
    std::mt19937 random;
};

std::string asString(const juce::MemoryBlock& block)
{
    // Passing the size keeps zero bytes, which a binary chunk may hold and at which a plain C
    // string would end.
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// Frames text as JUCE's copyXmlToBinary does: two 32-bit words, the second being the text's length
// in bytes, then the text and a closing zero that the length leaves out. The length matches the
// mutated text, so the damage is met by the parser and not by the framing.
juce::MemoryBlock wrapText(const std::string& text)
{
    juce::MemoryBlock chunk;
    const juce::uint32 header[2] = {0x21324356, static_cast<juce::uint32>(text.size())};
    chunk.append(header, sizeof(header));
    chunk.append(text.data(), text.size());
    chunk.append("", 1);
    return chunk;
}

class FuzzLoaders : public testing::Test
{
protected:
    // Must come before the first processBlock. It is not called again between iterations, so
    // whatever the model keeps from earlier blocks stays in play, and a bad value lodged there can
    // still show up later.
    FuzzLoaders() { processor.prepareToPlay(48000.0, blockSize); }

    // Every parameter finite, and a short block of audio through the model finite too.
    bool stillSound()
    {
        // Checked before the audio, so a parameter that is not finite is reported even if the
        // block would have come out finite.
        for (const auto& [id, value] : currentValues(processor))
            if (!std::isfinite(value))
                return false;
        // processBlock works in place, so the input is written anew on each call. The last
        // argument lets the buffer keep its memory across iterations.
        audio.setSize(2, blockSize, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample(ch, i, (i % 7 == 0) ? 0.9f : -0.3f);
        juce::MidiBuffer midi;
        processor.processBlock(audio, midi);
        return testing_helpers::allFinite(audio);
    }

    static constexpr int blockSize = 32;
    // Declared ahead of the processor so that it is constructed first and destroyed last: the
    // processor already reads the user preset file in its constructor.
    PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    juce::AudioBuffer<float> audio;
};

TEST_F(FuzzLoaders, MutatedStateChunksNeverCrashOrPoisonTheAudio)
{
    VornSchematicPluginAudioProcessor source;
    source.setCurrentProgram(21);
    source.storedEditorWidth = 1536;
    source.storedEditorHeight = 800;
    juce::MemoryBlock valid;
    source.getStateInformation(valid);
    // The chunk is turned back into text so that the mutator edits the XML itself; wrapText then
    // frames the result again with a length that fits.
    const auto validText = juce::AudioProcessor::getXmlFromBinary(valid.getData(), (int) valid.getSize())
                               ->toString(juce::XmlElement::TextFormat().singleLine())
                               .toStdString();

    Mutator mutator(20240611u);
    const int iterations = fuzzIterations(5000);
    int reachedTheTree = 0;
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        // Mostly well-framed text, so that the parser and the tree see the damage; sometimes raw bytes.
        juce::MemoryBlock bytes;
        // Seven draws in ten take this path. The others damage the framed bytes, header and length
        // included. If the edits leave no bytes at all, an empty block goes in as a chunk of size
        // zero.
        if (mutator.below(10) < 7)
            bytes = wrapText(mutator.mutate(validText));
        else if (const auto raw = mutator.mutate(asString(valid)); !raw.empty())
            bytes = juce::MemoryBlock(raw.data(), raw.size());
        // Copying a ValueTree copies a reference, not the contents, and comparing two asks whether
        // they refer to the same tree. The count below therefore rises when loading put another
        // tree in place, not when values changed inside the old one.
        const auto stateBefore = processor.parameters.state;
        processor.setStateInformation(bytes.getData(), (int) bytes.getSize());
        if (processor.parameters.state != stateBefore)
            ++reachedTheTree;
        ASSERT_TRUE(stillSound()) << "iteration " << iteration;
    }
    // The short run of 5000 needs more than 1250 such loads.
    EXPECT_GT(reachedTheTree, iterations / 4) << "too few chunks got past the parser to test anything";
}

TEST_F(FuzzLoaders, MutatedPresetFilesNeverCrashOrPoisonTheAudio)
{
    processor.setCurrentProgram(13);
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Guitar"));
    processor.setCurrentProgram(26);
    processor.addOrReplaceUserPreset(processor.captureUserPreset("808"));
    // Adding the two presets has written the file, and its text is the valid base for the
    // mutations.
    const auto valid = folder.file().loadFileAsString().toStdString();

    Mutator mutator(7u);
    const int iterations = fuzzIterations(3000);
    int presetsLoaded = 0;
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        const auto text = mutator.mutate(valid);
        // A new file each time, written plainly: syncing, or truncating a file the disk has not
        // written yet, would make this crawl.
        folder.file().deleteFile();
        // The temporary stream closes at the end of the statement, so the text has left the
        // stream's buffer before the processor reads the file.
        std::ofstream(folder.file().getFullPathName().toStdString(), std::ios::binary) << text;
        processor.loadUserPresets();
        presetsLoaded += (int) processor.userPresets.size();
        // Applying a preset moves its values into the parameters; loading the list alone would
        // leave stillSound with nothing new to check.
        for (int i = 0; i < std::min<int>(3, (int) processor.userPresets.size()); ++i)
            processor.applyUserPreset(i);
        ASSERT_TRUE(stillSound()) << "iteration " << iteration;

        // A change on top of a damaged file must still land on disk.
        if (iteration % 25 == 0)
        {
            // Runs on iteration 0 and each 25th after it, 120 times in 3000. The second processor
            // reads the file while being constructed, so finding the preset there shows that it is
            // on disk and not just in the first processor's list. The next iteration deletes the
            // file, and the saved preset never enters the base text.
            processor.addOrReplaceUserPreset(processor.captureUserPreset("Saved Over Damage"));
            VornSchematicPluginAudioProcessor reader;
            const auto found = std::any_of(reader.userPresets.begin(), reader.userPresets.end(),
                                           [](const auto& p) { return p.name == "Saved Over Damage"; });
            ASSERT_TRUE(found) << "iteration " << iteration;
        }
    }
    // Counts presets, not files. The base holds two, so this asks for an average of more than half
    // a preset per damaged file.
    EXPECT_GT(presetsLoaded, iterations / 2) << "too few damaged files still held presets to test anything";
}

// Documents built to hurt the XML parser: each goes in as the user preset file and as a state chunk.
struct HostileDocument
{
    const char* name;
    // A function, so that texts of up to several megabytes are built when their case runs and not
    // while the table is initialised.
    std::function<std::string()> make;
    bool loads; // false: refused like any unreadable file or chunk
};

// times must not be negative: the cast to size_t would turn it into a huge reservation. The two
// builders below subtract from their depth, so they need a depth of at least 2 and 1.
std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A valid preset list and state whose single PRESET, or the root, holds a nest of the given depth.
std::string presetsNestedTo(int depth)
{
    // USER_PRESETS is level 1 and PRESET level 2, which leaves depth - 2 for the nest: 62 elements
    // at the limit of 64.
    return "<USER_PRESETS><PRESET name=\"Deep\"><PARAM id=\"input\" value=\"3\"/>" +
           repeated("<x>", depth - 2) + repeated("</x>", depth - 2) + "</PRESET></USER_PRESETS>";
}

std::string stateNestedTo(int depth)
{
    // Only the root is above the nest, so 63 elements reach level 64. The PARAM comes first, which
    // means a reading refused further in has already met a value; the test expects that value not
    // to be applied.
    return "<PARAMETERS><PARAM id=\"input\" value=\"3\"/>" + repeated("<x>", depth - 1) +
           repeated("</x>", depth - 1) + "</PARAMETERS>";
}

const HostileDocument hostileDocuments[] = {
    {"FiftyThousandLevels", [] { return repeated("<a>", 50000) + repeated("</a>", 50000); }, false},
    {"FiftyThousandUnclosed", [] { return repeated("<a>", 50000); }, false},
    {"OneLevelPastTheLimit", [] { return presetsNestedTo(maxXmlNesting + 1); }, false},
    {"StateOneLevelPastTheLimit", [] { return stateNestedTo(maxXmlNesting + 1); }, false},
    {"EntityExpandingIntoElements",
     [] {
         // The root's own text shows no nesting; the 100 levels would appear only if the entity
         // were expanded. The document type section is refused, so it never gets that far.
         return "<!DOCTYPE d [<!ENTITY e \"" + repeated("<a>", 100) + "\">]><USER_PRESETS>&e;</USER_PRESETS>";
     },
     false},
    {"AtTheLimit", [] { return presetsNestedTo(maxXmlNesting); }, true},
    {"StateAtTheLimit", [] { return stateNestedTo(maxXmlNesting); }, true},
    {"TagsInsideAQuotedValue",
     []
     {
         return "<USER_PRESETS><PRESET name=\"" + repeated("&lt;a&gt;<a>", 5000) +
                "\"><PARAM id=\"input\" value=\"3\"/></PRESET></USER_PRESETS>";
     },
     true},
    // Long, but under the state chunk's cap.
    {"ThreeMegabyteAttribute",
     []
     {
         return "<PARAMETERS big=\"" + std::string(3 << 20, 'x') +
                "\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>";
     },
     true},
};

// FuzzLoaders is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class HostileXml : public FuzzLoaders, public ::testing::WithParamInterface<HostileDocument>
{
};

TEST_P(HostileXml, IsRefusedBeforeParsingOrLoadsSafely)
{
    const auto document = GetParam().make();
    // rfind with position 0 can match only at the start, which makes this a prefix test. It
    // decides which of the two loaders is expected to accept the document.
    const auto isState = document.rfind("<PARAMETERS", 0) == 0;
    if (!isState)
    {
        std::ofstream(folder.file().getFullPathName().toStdString(), std::ios::binary) << document;
        processor.loadUserPresets();
        EXPECT_EQ(processor.userPresets.empty(), !GetParam().loads);
        VornSchematicPluginAudioProcessor constructed; // reads the file in its constructor
        // The constructor and an explicit reload must agree on the same file, whether it is
        // accepted or refused.
        EXPECT_EQ(constructed.userPresets.size(), processor.userPresets.size());
    }

    const auto before = currentValues(processor);
    const auto chunk = wrapText(document);
    // Preset documents go in as a state chunk too. Their root is not PARAMETERS, so they must
    // leave the parameters exactly as they were, even the ones that load as a file.
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    // The documents that load set input to 3, so this works only while the processor starts with
    // some other value there.
    const auto changed = currentValues(processor)["input"] != before.at("input");
    if (isState)
        EXPECT_EQ(changed, GetParam().loads);
    else
        EXPECT_EQ(currentValues(processor), before);
    EXPECT_TRUE(stillSound());
}

INSTANTIATE_TEST_SUITE_P(FuzzLoaders, HostileXml, ::testing::ValuesIn(hostileDocuments),
                         [](const auto& row) { return std::string(row.param.name); });

// The render's reader on WAV headers that lie: chunk sizes, format fields and file ends at their limits.
class WavHeaderMutator
{
public:
    explicit WavHeaderMutator(unsigned seed) : random(seed) {}

    std::string make()
    {
        // Starts from a file built by makeWav from drawn settings, then applies one to three
        // edits, so that most of the structure usually stays readable around the false field.
        // Entries repeated in a pick list act as weights: format tag 1 comes up two times in five.
        wav_bytes::WavSpec spec;
        spec.formatTag = pick<uint16_t>({1, 1, 3, 0xfffe, 2});
        spec.channels = pick<uint16_t>({1, 2, 2, 3});
        spec.sampleRate = pick<uint32_t>({8000, 44100, 48000, 384000});
        spec.bitsPerSample = spec.formatTag == 3 ? pick<uint16_t>({32, 64}) : pick<uint16_t>({8, 16, 24, 32});
        // Ranges from 0 to 299, so files without a single frame occur too.
        spec.framesHeld = (uint32_t) below(300);
        // An extra chunk moves the data chunk away from its usual offset. Its length runs from 0
        // to 63, so odd sizes, which need a pad byte, are covered.
        if (below(3) == 0)
            spec.chunksBeforeData =
                wav_bytes::chunk(pick<const char*>({"bext", "LIST", "smpl", "cue ", "junk", "iXML"}),
                                 std::string(below(64), 'm'));
        auto bytes = wav_bytes::makeWav(spec);

        for (auto edits = 1 + below(3); edits > 0; --edits)
            switch (below(6))
            {
            case 0: // a chunk size at a limit
                overwrite32(bytes, chunkSizeOffsets(bytes), sizeAtLimit(bytes.size()));
                break;
            case 1: // a format field at a limit
                // 36 bytes are the RIFF header (12), a chunk header (8) and the 16 basic format
                // bytes, which is as far as the fields below reach.
                if (bytes.size() >= 36)
                {
                    const size_t fields[] = {20, 22, 24, 28, 32, 34};
                    const auto at = fields[below(std::size(fields))];
                    const auto value =
                        (uint32_t) pick<uint32_t>({0, 1, 2, 7, 8, 33, 64, 65535, 0x7fffffff, 0xffffffff});
                    // The fields at 24 and 28 are four bytes wide and the others two. For those, a
                    // little-endian machine copies the low half, so 0x7fffffff is written as
                    // 0xffff.
                    std::memcpy(bytes.data() + at, &value, at == 24 || at == 28 ? 4 : 2);
                }
                break;
            case 2: // the file cut short
                bytes.resize(below(bytes.size() + 1));
                break;
            case 3: // RF64 with a ds64 chunk claiming anything
            {
                std::string ds64;
                // Two 8-byte sizes and 12 zero bytes make a 28-byte body. The first size is either
                // the true length or within 3 of the largest 64-bit value; the second is a power
                // of two up to 2^62 or a number below 1048576. The chunks after the old 12-byte
                // header are kept, with their own 32-bit sizes.
                wav_bytes::appendLittleEndian(ds64, below(2) == 0 ? bytes.size() : ~0ull - below(4), 8);
                wav_bytes::appendLittleEndian(ds64, below(2) == 0 ? 1ull << below(63) : below(1u << 20), 8);
                wav_bytes::appendLittleEndian(ds64, 0, 12);
                if (bytes.size() >= 12)
                    bytes = "RF64" + std::string("\xff\xff\xff\xff", 4) + "WAVE" +
                            wav_bytes::chunk("ds64", ds64) + bytes.substr(12);
                break;
            }
            case 4: // a chunk repeated or appended with any size
                // The body has at most 39 bytes, whatever size the header claims.
                bytes +=
                    wav_bytes::chunk(pick<const char*>({"data", "fmt ", "bext", "LIST"}),
                                     std::string(below(40), '\x7f'), (uint32_t) sizeAtLimit(bytes.size()));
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
        // The list must not be empty, since the first element is read even then.
        return *(choices.begin() + below(choices.size()));
    }

    // For an empty file, fileSize - 1 wraps to the largest value. Both callers narrow the result
    // to 32 bits, which makes it 0xffffffff.
    uint64_t sizeAtLimit(size_t fileSize)
    {
        return pick<uint64_t>(
            {0, 1, 2, 0x7fffffff, 0x80000000, 0xfffffff0, 0xffffffff, fileSize - 1, fileSize, fileSize + 1});
    }

    // Lists where the size fields lie: the RIFF size at 4, then one for each chunk found by
    // walking the file. A 16-byte chunk at 12 has its size at 16, and the next chunk starts at 12
    // + 8 + 16 = 36. Odd sizes skip one pad byte. The walk moves on by at least 8, so a size of
    // zero cannot stall it, and a false huge size simply ends it.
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
        // Offset 4 is listed even when an earlier edit has cut the file below 8 bytes, so the end
        // must be checked here.
        if (at + 4 <= bytes.size())
        {
            const auto narrow = (uint32_t) value;
            std::memcpy(bytes.data() + at, &narrow, 4);
        }
    }

    std::mt19937 random;
};

std::string fixtureBytes(const char* name)
{
    juce::MemoryBlock bytes;
    juce::File(VORN_TEST_FIXTURES).getChildFile("audio").getChildFile(name).loadFileAsData(bytes);
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// AIFF and FLAC files with bytes changed anywhere in their first 64 and their ends cut off.
std::string mutateFixture(const std::string& original, std::mt19937& random)
{
    auto bytes = original;
    const auto below = [&random](size_t n)
    { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // One edit in four cuts the end off. The others overwrite a byte, half the time within the
    // first 64 and otherwise anywhere, with the index kept inside files shorter than that.
    for (auto edits = 1 + below(4); edits > 0; --edits)
        if (below(4) == 0)
            bytes.resize(below(bytes.size() + 1));
        else if (!bytes.empty())
            bytes[below(std::min<size_t>(below(2) == 0 ? 64 : bytes.size(), bytes.size()))] =
                (char) below(256);
    return bytes;
}

// The render's reader on files whose headers lie: it decodes what is there or refuses in one line,
// and never reads on past the data.
TEST(FuzzAudioReader, LyingHeadersNeverCrashOrReadPastTheData)
{
    PresetFolder scratch; // a temporary folder
    const auto file = scratch.directory().getChildFile("fuzz.audio");
    WavHeaderMutator mutator(20261216u);
    std::mt19937 random(20261217u);
    const std::string seeds[] = {fixtureBytes("aiff-12-bit.aiff"), fixtureBytes("flac-total-too-few.flac"),
                                 fixtureBytes("wav-20-bit-in-24.wav")};
    const int iterations = fuzzIterations(2000);
    int opened = 0, warned = 0;
    juce::AudioBuffer<float> block(2, 700);
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        // Even iterations build a WAV file; odd ones take the three fixtures in turn, so 1, 3, 5
        // and 7 use seeds 0, 1, 2 and 0.
        const auto bytes = iteration % 2 == 0
                               ? mutator.make()
                               : mutateFixture(seeds[(size_t) iteration / 2 % std::size(seeds)], random);
        file.deleteFile();
        std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
        try
        {
            // Reading is inside the try block along with opening, so a refusal halfway through
            // counts like one at the start. An exception of another type is not caught here and
            // fails the test.
            vorneq::InputAudio input(file);
            ++opened;
            ASSERT_GE(input.numChannels(), 1);
            // The block that receives the samples has two channels.
            ASSERT_LE(input.numChannels(), 2);
            // A FLAC frame of one repeated value can stand for 65535 samples in a few bytes.
            const auto mostFrames = 4096 * (juce::int64) bytes.size();
            // A full block of 700 means that more may follow; a shorter one ends the file. The
            // limit stops a reader that keeps delivering frames the file cannot hold: 100 bytes
            // allow 409600.
            while (input.read(block, 0, 700) == 700)
                ASSERT_LE(input.framesRead(), mostFrames) << "iteration " << iteration;
            // Asked only after reading to the end, and adds 1 for a file that ended with a
            // warning.
            warned += input.endWarning().isNotEmpty();
        }
        catch (const vorneq::UsageError& error)
        {
            ASSERT_TRUE(error.message.isNotEmpty()) << "iteration " << iteration;
            ASSERT_EQ(error.message.indexOfChar('\n'), -1) << "iteration " << iteration;
        }
    }
    // In the short run of 2000 more than 200 files must open and more than 40 must end with a
    // warning.
    EXPECT_GT(opened, iterations / 10) << "too few files opened to test the reading";
    EXPECT_GT(warned, iterations / 50) << "too few lying headers to test the warning";
}
} // namespace
