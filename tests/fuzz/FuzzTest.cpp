#include "AudioReaderFuzz.h"
#include "PresetTestHelpers.h"
#include "state/XmlStream.h"

#include <cstdlib>
#include <fstream>
#include <random>

using namespace vorn::test::presets;
using vorn::state::maxXmlNesting;

namespace
{
// CI runs a short pass; VORN_FUZZ_ITERATIONS runs every fuzzer that many times (a long run under the
// sanitizers uses 100000 or more).
int fuzzIterations(int shortRun)
{
    const auto* text = std::getenv("VORN_FUZZ_ITERATIONS");
    const auto requested = text != nullptr ? std::atoi(text) : 0;
    return requested > 0 ? requested : shortRun;
}

// Deterministic, so a failing iteration can be replayed from its number.
class Mutator
{
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::string mutate(std::string data)
    {
        const auto edits = 1 + below(3);
        for (size_t e = 0; e < edits; ++e)
        {
            const auto at = data.empty() ? 0 : below(data.size() + 1);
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
                data.erase(at, 1 + below(32));
                break;
            case 3: // repeat a run elsewhere
                if (!data.empty())
                    data.insert(at, data.substr(below(data.size()), 1 + below(64)));
                break;
            case 4: // cut the tail, as a half-written file
                if (below(3) == 0)
                    data.resize(at);
                break;
            case 5:
            case 6: // a token the loaders care about
                data.insert(at, tokens[below(std::size(tokens))]);
                break;
            case 10: // nesting around the parser's limit, or far past it, balanced or not
            {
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
                data.insert(at, " value=\"" + std::string(1000 + below(300000), below(2) == 0 ? '7' : 'x') +
                                    "\"");
                break;
            case 12: // a UTF-8 sequence cut short
            {
                static constexpr const char* cut[] = {"\xe2\x82", "\xf0\x9f\x8e", "\xc3", "\xed\xa0\x80"};
                data.insert(at, cut[below(std::size(cut))]);
                if (below(2) == 0)
                    data.resize(std::min(data.size(), at + 2));
                break;
            }
            default: // keep the document well formed but change what an attribute says
                replaceAttributeValue(data);
                break;
            }
        }
        if (data.size() > maxSize)
            data.resize(maxSize);
        return data;
    }

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }

private:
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
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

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
    FuzzLoaders() { processor.prepareToPlay(48000.0, blockSize); }

    // Every parameter finite, and a short block of audio through the model finite too.
    bool stillSound()
    {
        for (const auto& [id, value] : currentValues(processor))
            if (!std::isfinite(value))
                return false;
        audio.setSize(2, blockSize, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample(ch, i, (i % 7 == 0) ? 0.9f : -0.3f);
        juce::MidiBuffer midi;
        processor.processBlock(audio, midi);
        return vorn::test::allFinite(audio);
    }

    static constexpr int blockSize = 32;
    PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    juce::AudioBuffer<float> audio;
};

TEST_F(FuzzLoaders, MutatedStateChunksNeverCrashOrPoisonTheAudio)
{
    VornSchematicPluginAudioProcessor source;
    // Setting A kept beside B in use, so that the chunk holds a comparison to damage too.
    source.setCurrentProgram(21);
    source.selectComparisonSlot(Comparison::Slot::b);
    source.setCurrentProgram(7);
    source.getStoredEditorSize().set({1536, 800});
    juce::MemoryBlock valid;
    source.getStateInformation(valid);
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
        if (mutator.below(10) < 7)
            bytes = wrapText(mutator.mutate(validText));
        else if (const auto raw = mutator.mutate(asString(valid)); !raw.empty())
            bytes = juce::MemoryBlock(raw.data(), raw.size());
        const auto stateBefore = processor.getParameterTree().state;
        processor.setStateInformation(bytes.getData(), (int) bytes.getSize());
        if (processor.getParameterTree().state != stateBefore)
            ++reachedTheTree;
        ASSERT_TRUE(stillSound()) << "iteration " << iteration;
        // And the other setting of the comparison, whatever the chunk left of it.
        processor.selectComparisonSlot(Comparison::other(processor.getComparisonSlot()));
        ASSERT_TRUE(stillSound()) << "iteration " << iteration << ", after switching setting";
    }
    // About a fifth: XML refuses most damage (a control byte, a cut tag), which JUCE's parser let through.
    EXPECT_GT(reachedTheTree, iterations / 6) << "too few chunks got past the parser to test anything";
}

TEST_F(FuzzLoaders, MutatedPresetFilesNeverCrashOrPoisonTheAudio)
{
    processor.setCurrentProgram(13);
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Guitar"));
    processor.setCurrentProgram(26);
    processor.addOrReplaceUserPreset(processor.captureUserPreset("808"));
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
        std::ofstream(folder.file().getFullPathName().toStdString(), std::ios::binary) << text;
        processor.getUserPresetStore().load();
        presetsLoaded += (int) processor.getUserPresetStore().getPresets().size();
        for (int i = 0; i < std::min<int>(3, (int) processor.getUserPresetStore().getPresets().size()); ++i)
            processor.applyUserPreset(i);
        ASSERT_TRUE(stillSound()) << "iteration " << iteration;

        // A change on top of a damaged file must still land on disk.
        if (iteration % 25 == 0)
        {
            processor.addOrReplaceUserPreset(processor.captureUserPreset("Saved Over Damage"));
            VornSchematicPluginAudioProcessor reader;
            const auto found = std::any_of(reader.getUserPresetStore().getPresets().begin(),
                                           reader.getUserPresetStore().getPresets().end(),
                                           [](const auto& p) { return p.name == "Saved Over Damage"; });
            ASSERT_TRUE(found) << "iteration " << iteration;
        }
    }
    EXPECT_GT(presetsLoaded, iterations / 2) << "too few damaged files still held presets to test anything";
}

// Documents built to hurt the XML parser: each goes in as the user preset file and as a state chunk.
struct HostileDocument
{
    const char* name;
    std::function<std::string()> make;
    bool loads; // false: refused like any unreadable file or chunk
};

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
    return "<USER_PRESETS><PRESET name=\"Deep\"><PARAM id=\"input\" value=\"3\"/>" +
           repeated("<x>", depth - 2) + repeated("</x>", depth - 2) + "</PRESET></USER_PRESETS>";
}

std::string stateNestedTo(int depth)
{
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
         return "<!DOCTYPE d [<!ENTITY e \"" + repeated("<a>", 100) + "\">]><USER_PRESETS>&e;</USER_PRESETS>";
     },
     false},
    // The parser skips the instruction, steps back before it to read the text after it, and loops.
    {"InstructionInsideAnElement", [] { return std::string("<USER_PRESETS><?x?>b</USER_PRESETS>"); }, false},
    {"StateInstructionInsideAnElement", [] { return std::string("<PARAMETERS><?x?>b</PARAMETERS>"); }, false},
    // The parser reads such names; the elements and attributes it builds from them call them invalid.
    {"TagNamedWithADigitFirst", [] { return std::string("<USER_PRESETS><1x/></USER_PRESETS>"); }, false},
    // A control character where the reference's ';' belongs: the parser jumps to the next ';', past the
    // comment, onto an instruction inside the element, and loops.
    {"ControlCharacterEndingAReference",
     [] { return std::string("<USER_PRESETS>&amp\x1b<!--;<?x?>l</USER_PRESETS>"); }, false},
    {"TagNamedWithADigitFirstAfterAFormFeed", [] { return std::string("<\f6USER_PRESETS></USER_PRESETS>"); },
     false},
    {"StateAttributeNamedWithADashFirst",
     [] { return std::string("<PARAMETERS -x=\"1\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>"); },
     false},
    {"AtTheLimit", [] { return presetsNestedTo(maxXmlNesting); }, true},
    {"StateAtTheLimit", [] { return stateNestedTo(maxXmlNesting); }, true},
    {"TagsEscapedInsideAQuotedValue",
     []
     {
         return "<USER_PRESETS><PRESET name=\"" + repeated("&lt;a&gt;", 5000) +
                "\"><PARAM id=\"input\" value=\"3\"/></PRESET></USER_PRESETS>";
     },
     true},
    // JUCE's parser took a bare '<' in a quoted value; XML does not.
    {"TagsInsideAQuotedValue",
     []
     {
         return "<USER_PRESETS><PRESET name=\"" + repeated("<a>", 5000) +
                "\"><PARAM id=\"input\" value=\"3\"/></PRESET></USER_PRESETS>";
     },
     false},
    // Long, but under the state chunk's cap.
    {"ThreeMegabyteAttribute",
     []
     {
         return "<PARAMETERS big=\"" + std::string(3 << 20, 'x') +
                "\"><PARAM id=\"input\" value=\"3\"/></PARAMETERS>";
     },
     true},
};

// Text that JUCE's parser read differently from how it looks, nesting far past the limit in its reading
// while a scan that took the text at face value saw a few levels at most. None of it is XML the reader
// takes.
struct HiddenNesting
{
    const char* name;
    std::string document;
};

const std::string deepNest = repeated("<PARAM>", 200) + repeated("</PARAM>", 200);

const HiddenNesting hiddenNestings[] = {
    {"ADocumentTypeSection", "<!DOCTYPE <x y=\" > >" + deepNest + "\">"},
    {"AnAmpersandJumpingToASemicolon", "<r>&q <b x=\";" + deepNest + "\"></r>"},
    {"ANameBeyondAscii", "<root><r\xe2\x82\xac x=\"" + deepNest + "\"></root>"},
    {"ACommentInsideATag", repeated("<a <!----> y=\"</</\">", 100) + repeated("</a>", 100)},
    {"AMarkupStartAfterAnAttributeName", "<r><x va<![CDATA[" + deepNest + "</r>"},
    {"ACommentInsideAClosingTag", "<root><r></x <!-- >" + deepNest + "--></root>"},
    {"AHeaderInTheMiddle", repeated("<a>", 200) + "<?xml version=\"1.0\"?>" + repeated("</a>", 200)},
};

class XmlNesting : public ::testing::TestWithParam<HiddenNesting>
{
};

TEST_P(XmlNesting, IsRefusedByTheReader)
{
    EXPECT_FALSE(vorn::state::readXml(GetParam().document, {}).succeeded());
}

INSTANTIATE_TEST_SUITE_P(FuzzLoaders, XmlNesting, ::testing::ValuesIn(hiddenNestings),
                         [](const auto& row) { return std::string(row.param.name); });

class HostileXml : public FuzzLoaders, public ::testing::WithParamInterface<HostileDocument>
{
};

TEST_P(HostileXml, IsRefusedBeforeParsingOrLoadsSafely)
{
    const auto document = GetParam().make();
    const auto isState = document.rfind("<PARAMETERS", 0) == 0;
    if (!isState)
    {
        std::ofstream(folder.file().getFullPathName().toStdString(), std::ios::binary) << document;
        processor.getUserPresetStore().load();
        EXPECT_EQ(processor.getUserPresetStore().getPresets().empty(), !GetParam().loads);
        VornSchematicPluginAudioProcessor constructed; // reads the file in its constructor
        EXPECT_EQ(constructed.getUserPresetStore().getPresets().size(),
                  processor.getUserPresetStore().getPresets().size());
    }

    const auto before = currentValues(processor);
    const auto chunk = wrapText(document);
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    const auto changed = currentValues(processor)["input"] != before.at("input");
    if (isState)
        EXPECT_EQ(changed, GetParam().loads);
    else
        EXPECT_EQ(currentValues(processor), before);
    EXPECT_TRUE(stillSound());
}

INSTANTIATE_TEST_SUITE_P(FuzzLoaders, HostileXml, ::testing::ValuesIn(hostileDocuments),
                         [](const auto& row) { return std::string(row.param.name); });

// The render's reader on files whose headers lie: it decodes what is there or refuses in one line,
// and never reads on past the data.
TEST(FuzzAudioReader, LyingHeadersNeverCrashOrReadPastTheData)
{
    PresetFolder scratch; // a temporary folder
    vorn::test::audio_fuzz::fuzzAudioReader(scratch.directory().getChildFile("fuzz.audio"),
                                            fuzzIterations(2000));
}
} // namespace
