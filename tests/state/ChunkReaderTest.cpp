/*
 * Feeds hand-written XML to the two readers of stored state and checks that each text is either
 * read or refused. One table goes through a file on disk to readUserPresetFile, which reports a
 * problem in words. The other is wrapped as a binary chunk and handed to a processor, where a
 * refusal shows only as Input staying at its default. A last test saves, restores and saves again
 * without any hand-written text.
 */
#include "PresetTestHelpers.h"
#include "presets/UserPresetFile.h"
#include "state/XmlStream.h"

#include <gtest/gtest.h>

// The streaming reader of the state chunk and the user preset file: what it refuses, and where it reads
// differently from JUCE's parser, which read both before it.
namespace
{
using namespace vorn::test::presets;

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Billions of references if expanded: refused before the first.
const std::string billionLaughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"ha\">" +
                                  []
{
    // Level l1 holds ten references to l0, l2 ten to l1, and so on. The name's &l9; would thus
    // stand for a thousand million copies of "ha", about 2 GB, from a text of under a thousand
    // bytes.
    std::string entities;
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY l" + std::to_string(i) + " \"" +
                    repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    return entities;
}() + "]><USER_PRESETS><PRESET name=\"&l9;\"><PARAM id=\"input\" value=\"1\"/></PRESET></USER_PRESETS>";

// One preset file and its expected outcome. A refused row leaves out presetName, since there is no
// preset to compare it with.
struct PresetFileCase
{
    const char* name;
    std::string document;
    // The problem the reading reports, or empty when it reads: then the one preset's name.
    const char* problem;
    juce::String presetName = {};
};

// The name goes in without escaping, so that a row can plant a bare '&', a control byte or a
// reference in it. The opening <USER_PRESETS> is 14 characters long; the row that puts an
// instruction inside the root cuts exactly those off and supplies its own.
std::string presetList(const std::string& nameAttribute)
{
    return "<USER_PRESETS><PRESET name=\"" + nameAttribute + "\"><PARAM id=\"input\" value=\"1\"/></PRESET>" +
           "</USER_PRESETS>";
}

// billionLaughs must stay above this table: both are built at start-up, in the order they stand
// here. The nesting rows count the root and PRESET as levels 1 and 2, so 62 inner elements reach
// the limit of 64 and 63 pass it. In the References row the expected "A" is a literal of its own
// because a hex escape takes in all hex digits that follow; joined on, it would become part of the
// escape.
const PresetFileCase presetFileCases[] = {
    {"BillionLaughs", billionLaughs, "it declares entities or a document type"},
    {"ExternalEntity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + presetList("&x;"),
     "it declares entities or a document type"},
    {"DocumentTypeWithoutEntities", "<!DOCTYPE USER_PRESETS>" + presetList("A"),
     "it declares entities or a document type"},
    {"InstructionInsideAnElement", "<USER_PRESETS><?x y?>" + presetList("A").substr(14),
     "it holds a processing instruction inside an element"},
    {"TagNameBeyondAscii", "<USER_PRESETS><PR\xc3\x89SET name=\"A\"/></USER_PRESETS>",
     "it names an element or attribute with characters beyond ASCII"},
    {"AttributeNameBeyondAscii", "<USER_PRESETS><PRESET n\xc3\xa4me=\"A\"/></USER_PRESETS>",
     "it names an element or attribute with characters beyond ASCII"},
    {"TagNamedWithADigitFirst", "<USER_PRESETS><1PRESET/></USER_PRESETS>",
     "it names an element or attribute with a digit, '-' or '.' first"},
    {"BareAmpersand", presetList("Bass & Drums"),
     "it is not well-formed XML (an '&' that starts no reference)"},
    // JUCE's parser read these; XML does not.
    {"UpperCaseNamedReference", presetList("Bass &AMP; Drums"),
     "it is not well-formed XML (an '&' that starts no reference)"},
    {"DuplicateAttribute",
     "<USER_PRESETS><PRESET name=\"A\" name=\"B\"><PARAM id=\"input\" value=\"1\"/></PRESET></USER_PRESETS>",
     "it is not well-formed XML (duplicate attribute at line 1)"},
    {"MismatchedClosingTag", "<USER_PRESETS><PRESET name=\"A\"><PARAM id=\"input\" value=\"1\"/></PRESETS>",
     "it is not well-formed XML (mismatched tag at line 1)"},
    {"ControlCharacterInAName", presetList("A\x01"),
     "it is not well-formed XML (not well-formed (invalid token) at line 1)"},
    {"CharacterReferenceToNul", presetList("A&#0;"),
     "it is not well-formed XML (reference to invalid character number at line 1)"},
    {"CutOffMidWrite", "<USER_PRESETS><PRESET name=\"A\"><PARAM id=\"input\" value=\"1\"/>",
     "it is not well-formed XML (no element found at line 1)"},
    // Read as JUCE's parser read them.
    {"WhatFollowsTheRootIsNotRead", presetList("A") + "<trailing", "", "A"},
    {"WhiteSpaceBeforeTheDeclaration", "\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?>" + presetList("A"), "",
     "A"},
    {"DeclaredEncodingIsIgnored",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + presetList("Caf\xc3\xa9"), "",
     juce::CharPointer_UTF8("Caf\xc3\xa9")},
    {"References", presetList("&lt;A&amp;B&gt; &#x263A;&#65;"), "",
     juce::CharPointer_UTF8("<A&B> \xe2\x98\xba"
                            "A")},
    {"CommentsAndInstructionsOutsideTheRoot", "<?app x?><!-- a -->" + presetList("A") + "<!-- b -->", "",
     "A"},
    {"DeepestNestingAllowed",
     "<USER_PRESETS><PRESET name=\"A\"><PARAM id=\"input\" value=\"1\"/>" + repeated("<x>", 62) +
         repeated("</x>", 62) + "</PRESET></USER_PRESETS>",
     "", "A"},
    {"OneLevelDeeper",
     "<USER_PRESETS><PRESET name=\"A\"><PARAM id=\"input\" value=\"1\"/>" + repeated("<x>", 63) +
         repeated("</x>", 63) + "</PRESET></USER_PRESETS>",
     "its elements are nested deeper than 64 levels"},
    // XML turns a tab or line break inside a quoted value into a space; JUCE's parser kept it.
    {"TabInsideANameReadsAsASpace", presetList("A\tB"), "", "A B"},
};

class ChunkReaderPresetFile : public testing::TestWithParam<PresetFileCase>
{
protected:
    // GoogleTest builds the fixture anew for each row, so each starts with a PresetFolder of its
    // own.
    PresetFolder folder;
};

TEST_P(ChunkReaderPresetFile, RefusesOrReads)
{
    const auto& row = GetParam();
    // Written as raw bytes, so that control characters, line breaks and non-ASCII bytes reach the
    // reader unchanged. If the write fails the test stops, since a missing file would say nothing
    // about the row.
    ASSERT_TRUE(folder.file().replaceWithData(row.document.data(), row.document.size()));
    // Timed because a reader that expanded the entities might still end in the right message, only
    // much later.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto reading = readUserPresetFile(folder.file());
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    EXPECT_EQ(reading.problem, row.problem);
    if (*row.problem != 0)
    {
        // No list at all, rather than an empty one, so that a refused file cannot be taken for a
        // file without presets.
        EXPECT_FALSE(reading.presets.has_value());
        EXPECT_TRUE(reading.keepBeforeWriting)
            << "a file that cannot be read is kept before it is written over";
        return;
    }
    ASSERT_TRUE(reading.presets.has_value());
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(reading.presets->size(), 1u);
    EXPECT_EQ(reading.presets->front().name, row.presetName);
}

INSTANTIATE_TEST_SUITE_P(ChunkReader, ChunkReaderPresetFile, testing::ValuesIn(presetFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The chunk: JUCE's header (taken from its own writer) around the given text and its zero byte.
juce::MemoryBlock chunkOf(const std::string& text)
{
    // Only the first four bytes of this throwaway chunk are used, so the helper follows JUCE's
    // marker without spelling it out.
    juce::MemoryBlock header;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("X"), header);
    juce::MemoryBlock chunk(header.getData(), 4);
    // The length field is little-endian on any machine, hence the swap.
    const auto length = (juce::uint32) juce::ByteOrder::swapIfBigEndian((juce::uint32) text.size() + 1);
    chunk.append(&length, 4);
    chunk.append(text.data(), text.size());
    chunk.append("", 1);
    return chunk;
}

struct ChunkCase
{
    const char* name;
    std::string text;
    float input; // what the chunk leaves the input at; 0, its default, when the chunk is ignored
};

// Two points are easy to misread. A trailing "<x>" is accepted but a trailing "x" is not, because
// the text has to end in '>'. And in the row with the mismatched closing tag a usable PARAM stands
// before the error, yet Input must stay at 0: a value may not take effect until the whole root has
// been read.
const ChunkCase chunkCases[] = {
    {"AsWritten", "<PARAMETERS><PARAM id=\"input\" value=\"3\"/></PARAMETERS>", 3.0f},
    {"TagsInAnyLetterCase", "<parameters><param id=\"input\" value=\"3\"/></parameters>", 3.0f},
    {"AnyRootName", "<STATE><PARAM id=\"input\" value=\"3\"/></STATE>", 3.0f},
    {"AttributeNamesMatchExactly", "<PARAMETERS><PARAM ID=\"input\" value=\"3\"/></PARAMETERS>", 0.0f},
    {"TheFirstUsableValueWins",
     "<PARAMETERS><PARAM id=\"input\" value=\"nan\"/><PARAM id=\"input\" value=\"3\"/>"
     "<PARAM id=\"input\" value=\"5\"/></PARAMETERS>",
     3.0f},
    {"OnlyTheRootsChildren", "<PARAMETERS><X><PARAM id=\"input\" value=\"3\"/></X></PARAMETERS>", 0.0f},
    {"WhatFollowsTheRootIsNotRead", "<PARAMETERS><PARAM id=\"input\" value=\"3\"/></PARAMETERS><x>", 3.0f},
    {"TextNotEndingInAnAngleBracket", "<PARAMETERS><PARAM id=\"input\" value=\"3\"/></PARAMETERS>x", 0.0f},
    {"ByteOrderMark", "\xef\xbb\xbf<PARAMETERS><PARAM id=\"input\" value=\"3\"/></PARAMETERS>", 0.0f},
    {"DocumentType", "<!DOCTYPE PARAMETERS><PARAMETERS><PARAM id=\"input\" value=\"3\"/></PARAMETERS>", 0.0f},
    {"InstructionInsideAnElement", "<PARAMETERS><?x?><PARAM id=\"input\" value=\"3\"/></PARAMETERS>", 0.0f},
    // JUCE's parser took the first of two; XML refuses the chunk.
    {"DuplicateAttribute", "<PARAMETERS><PARAM id=\"input\" value=\"3\" value=\"4\"/></PARAMETERS>", 0.0f},
    {"MismatchedClosingTag", "<PARAMETERS><PARAM id=\"input\" value=\"3\"/></STATE>", 0.0f},
};

class ChunkReaderChunk : public testing::TestWithParam<ChunkCase>
{
protected:
    PresetFolder folder;
};

TEST_P(ChunkReaderChunk, ReadsOrIgnores)
{
    // A new processor has Input at 0, so a 3 can only have come from the chunk.
    VornSchematicPluginAudioProcessor processor;
    const auto chunk = chunkOf(GetParam().text);
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(processor.getParameterTree().getRawParameterValue("input")->load(), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(ChunkReader, ChunkReaderChunk, testing::ValuesIn(chunkCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A chunk saved with every field in use reads back to the same chunk, byte for byte.
TEST(ChunkReader, ASavedChunkReadsBackToTheSameBytes)
{
    PresetFolder folder;
    VornSchematicPluginAudioProcessor source;
    // The slot in use at the start gets program 21 and slot b gets 7, so that two different
    // settings have to be saved.
    source.setCurrentProgram(21);
    source.selectComparisonSlot(Comparison::Slot::b);
    source.setCurrentProgram(7);
    source.getStoredEditorSize().set({1152, 600});
    juce::MemoryBlock saved;
    source.getStateInformation(saved);

    // A second, untouched processor: whatever it saves beyond its defaults has come through the
    // chunk.
    VornSchematicPluginAudioProcessor reopened;
    reopened.setStateInformation(saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    reopened.getStateInformation(again);
    // Comparing bytes rather than values also catches a field that is dropped, reordered or
    // written with other digits.
    EXPECT_TRUE(again == saved) << again.toString() << "\n" << saved.toString();
}
} // namespace
