// The rewrite of JUCE's LV2 dsp.ttl, on a small file in JUCE's shape and parameters made here.

#include "Lv2Description.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// A file that cannot be opened gives an empty string here, not an error, so a wrong fixture folder
// shows up only later, as failures in the tests that use the text.
juce::String fixtureTtl()
{
    return juce::File(VORN_LV2_FIXTURE_DIR).getChildFile("juce-dsp.ttl").loadFileAsString();
}

struct FixtureParameters
{
    // The bounds are whole numbers on purpose of the check below: -12 has to appear as "-12.0", a
    // decimal, where the choice and the switch must be written without a point.
    juce::AudioParameterFloat gain{juce::ParameterID{"gain", 1}, "Gain",
                                   juce::NormalisableRange<float>(-12.0f, 12.0f, 0.01f), 0.0f,
                                   juce::AudioParameterFloatAttributes().withLabel("dB")};
    // Three choices have indices 0 to 2, and the last argument makes index 1, "B", the default.
    juce::AudioParameterChoice mode{juce::ParameterID{"mode", 1}, "Mode", juce::StringArray{"A", "B", "C"},
                                    1};
    juce::AudioParameterBool enabled{juce::ParameterID{"enabled", 1}, "Enabled", true};

    // The pointers refer to this object's own members and own nothing, so the object has to
    // outlive every use of the array.
    juce::Array<juce::AudioProcessorParameter*> all() { return {&gain, &mode, &enabled}; }
};

// Rewrites ttl in place and carries the error text of a failed result into the assertion, so that
// ASSERT_TRUE prints the reason and not just "false".
testing::AssertionResult rewriteDspTtlOk(juce::String& ttl,
                                         const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (const auto result = vorn::lv2::rewriteDspTtl(ttl, parameters); result.failed())
        return testing::AssertionFailure() << result.getErrorMessage();
    return testing::AssertionSuccess();
}

// The block of one parameter, from its subject line to the blank line after it.
juce::String blockOf(const juce::String& ttl, const juce::String& id)
{
    // The newline after the id makes the match end with the whole name, so "gain" does not find a
    // longer id that starts the same way. An id that is absent gives an empty string, on which the
    // "must not contain" checks would pass by themselves; the positive checks beside them rule
    // that out. With no blank line after it, the block runs to the end of the text.
    return ttl.fromFirstOccurrenceOf("plug:" + id + "\n", true, false)
        .upToFirstOccurrenceOf("\n\n", false, false);
}

TEST(Lv2Description, ChoicesGetPlainValueScalePointsAndGainsTheirUnit)
{
    FixtureParameters parameters;
    auto ttl = fixtureTtl();
    ASSERT_TRUE(rewriteDspTtlOk(ttl, parameters.all()));

    // Selectors and switches: values of their declared type (integers), and of the port properties
    // only the enumeration hosts need to show labels.
    const auto mode = blockOf(ttl, "mode");
    EXPECT_TRUE(mode.contains("rdfs:range atom:Int ;")) << mode;
    // One string for all three lines, so their order and indentation are checked along with the
    // values: default index 1, from 0 to 2.
    EXPECT_TRUE(mode.contains("lv2:default 1 ;\n\tlv2:minimum 0 ;\n\tlv2:maximum 2 ;")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"A\" ; rdf:value 0 ]")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"B\" ; rdf:value 1 ]")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"C\" ; rdf:value 2 ]")) << mode;
    EXPECT_TRUE(mode.contains("\tlv2:portProperty lv2:enumeration ;\n")) << mode;
    // Index 1 of 0 to 2 is 0.5 when normalised, so ".5" would betray a normalised value and ".0"
    // an integer written as a decimal.
    EXPECT_FALSE(mode.contains(".5") || mode.contains(".0") || mode.contains("lv2:integer")) << mode;

    const auto enabled = blockOf(ttl, "enabled");
    EXPECT_TRUE(enabled.contains("rdfs:range atom:Bool ;")) << enabled;
    EXPECT_TRUE(enabled.contains("lv2:default 1 ;\n\tlv2:minimum 0 ;\n\tlv2:maximum 1 ;")) << enabled;
    EXPECT_TRUE(enabled.contains("[ rdfs:label \"On\" ; rdf:value 1 ]")) << enabled;
    EXPECT_TRUE(enabled.contains("\tlv2:portProperty lv2:enumeration ;\n")) << enabled;
    EXPECT_FALSE(enabled.contains(".0") || enabled.contains("lv2:toggled")) << enabled;

    const auto gain = blockOf(ttl, "gain");
    EXPECT_TRUE(gain.contains("rdfs:range atom:Float ;")) << gain;
    EXPECT_TRUE(gain.contains("units:unit units:db")) << gain;
    EXPECT_TRUE(gain.contains("lv2:minimum -12.0 ;")) << gain;
    // A continuous range has no named values to list.
    EXPECT_FALSE(gain.contains("scalePoint") || gain.contains("portProperty")) << gain;

    // Everything after the parameters is JUCE's, except the empty mail box.
    EXPECT_FALSE(ttl.contains("foaf:mbox"));
    // The bracket closing right after the homepage shows that dropping the mail box line left the
    // surrounding block well formed.
    EXPECT_TRUE(ttl.contains("\t\tfoaf:homepage <http://vorn.audio> ;\n\t] ;\n\tpatch:writable"));
    EXPECT_TRUE(ttl.contains("lv2:symbol \"audio_in_1\" ;"));
}

TEST(Lv2Description, ThePluginIsAProjectAndThePresetsProgramKeyIsDescribed)
{
    FixtureParameters parameters;
    auto ttl = fixtureTtl();
    ASSERT_TRUE(rewriteDspTtlOk(ttl, parameters.all()));
    EXPECT_TRUE(ttl.contains("<http://example.org/fixture>\n\ta lv2:Plugin , doap:Project ;\n")) << ttl;
    // The newlines on both sides match the name only where it stands alone on its line, as the
    // subject of a block.
    const auto program = ttl.fromFirstOccurrenceOf("\nplug:Program\n", false, false);
    EXPECT_TRUE(program.contains("rdfs:label \"Program\" ;")) << ttl;
    EXPECT_TRUE(program.contains("rdfs:range <http://www.w3.org/2001/XMLSchema#int> .")) << ttl;
}

TEST(Lv2Description, RewritingTwiceChangesNothing)
{
    FixtureParameters parameters;
    auto once = fixtureTtl();
    ASSERT_TRUE(rewriteDspTtlOk(once, parameters.all()));
    // The rewrite works in place, so the second pass needs its own copy to leave the first result
    // for comparison.
    auto twice = once;
    ASSERT_TRUE(rewriteDspTtlOk(twice, parameters.all()));
    EXPECT_EQ(twice, once);
}

TEST(Lv2Description, ABareMailAddressBecomesAMailtoUri)
{
    FixtureParameters parameters;
    // Fills in the mail box that is empty in the fixture; an empty one is dropped, as the first
    // test checks.
    auto ttl = fixtureTtl().replace("foaf:mbox <>", "foaf:mbox <info@vorn.audio>");
    ASSERT_TRUE(rewriteDspTtlOk(ttl, parameters.all()));
    EXPECT_TRUE(ttl.contains("\t\tfoaf:mbox <mailto:info@vorn.audio> ;\n"));
}

juce::String fixtureUiTtl()
{
    return juce::File(VORN_LV2_FIXTURE_DIR).getChildFile("juce-ui.ttl").loadFileAsString();
}

juce::String listOf(const juce::String& ttl, const juce::String& predicate)
{
    // Takes the raw text between the predicate and the next semicolon, so the expected strings
    // begin with a newline and end with a space. A list closed by a full stop would run on into
    // the following statement.
    return ttl.fromFirstOccurrenceOf("\t" + predicate, false, false).upToFirstOccurrenceOf(";", false, false);
}

TEST(Lv2Description, TheUiListsFeaturesAndExtensionDataEachInTheirPlace)
{
    auto ttl = fixtureUiTtl();
    ASSERT_TRUE(vorn::lv2::rewriteUiTtl(ttl).wasOk());
    EXPECT_EQ(listOf(ttl, "lv2:extensionData"),
              "\n\t\tui:idleInterface ,\n\t\topts:interface ,\n\t\tui:resize ");
    EXPECT_EQ(listOf(ttl, "lv2:optionalFeature"), "\n\t\tui:resize ,\n\t\topts:options ");
    // Everything else is JUCE's as it was, the instance-access IRI with its dots included.
    EXPECT_EQ(listOf(ttl, "lv2:requiredFeature"), listOf(fixtureUiTtl(), "lv2:requiredFeature"));
    // This list ends in a full stop, where listOf would not stop, so the text is matched directly.
    EXPECT_TRUE(ttl.contains("\topts:supportedOption\n\t\tui:scaleFactor ,\n\t\tparam:sampleRate .\n"));

    auto twice = ttl;
    ASSERT_TRUE(vorn::lv2::rewriteUiTtl(twice).wasOk());
    EXPECT_EQ(twice, ttl);
}

TEST(Lv2Description, AFixedSizeUiKeepsNoUserResizeAsAFeature)
{
    auto ttl = fixtureUiTtl().replace("\tlv2:optionalFeature\n\t\tui:resize ,",
                                      "\tlv2:optionalFeature\n\t\tui:noUserResize ,");
    ASSERT_TRUE(vorn::lv2::rewriteUiTtl(ttl).wasOk());
    EXPECT_EQ(listOf(ttl, "lv2:optionalFeature"), "\n\t\tui:noUserResize ,\n\t\topts:options ");
    EXPECT_FALSE(listOf(ttl, "lv2:extensionData").contains("noUserResize")) << ttl;
}

// A description that no longer matches the parameters must stop the build, not ship stale.
struct MismatchRow
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits or underscores.
    const char* name;
    // Damages the fixture text in place before the rewrite sees it.
    std::function<void(juce::String&)> changeFile;
    const char* messagePart;
};

std::string mismatchCaseName(const testing::TestParamInfo<MismatchRow>& info)
{
    return info.param.name;
}

class Lv2DescriptionMismatch : public testing::TestWithParam<MismatchRow>
{
};

TEST_P(Lv2DescriptionMismatch, FailsAndSaysWhy)
{
    FixtureParameters parameters;
    auto ttl = fixtureTtl();
    GetParam().changeFile(ttl);
    // Called directly, not through rewriteDspTtlOk, because here the failure and its message are
    // what is tested.
    const auto result = vorn::lv2::rewriteDspTtl(ttl, parameters.all());
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(GetParam().messagePart)) << result.getErrorMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Lv2Description, Lv2DescriptionMismatch,
    testing::Values(
        MismatchRow{"ParameterMissingFromTheFile",
                    [](juce::String& ttl) { ttl = ttl.replace(blockOf(ttl, "gain") + "\n\n", ""); }, "gain"},
        MismatchRow{"ParameterTheProcessorLacks",
                    [](juce::String& ttl)
                    {
                        // The added block ends in a blank line and so counts as a parameter of its
                        // own: four in the file against the three passed in.
                        ttl = ttl.replace("plug:enabled\n",
                                          "plug:extra\n\ta lv2:Parameter ;\n\trdfs:label \"Extra\" "
                                          ".\n\nplug:enabled\n");
                    },
                    "describes 4 parameters"},
        MismatchRow{"TruncatedFile",
                    [](juce::String& ttl)
                    { ttl = ttl.upToFirstOccurrenceOf("rdfs:label \"Enabled\" ;", true, false); },
                    "parameter enabled does not end"}),
    mismatchCaseName);

TEST(Lv2Description, RefusesAnIdThatIsNoTurtleName)
{
    juce::AudioParameterFloat spaced{juce::ParameterID{"low gain", 1}, "Low Gain",
                                     juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f};
    auto ttl = fixtureTtl();
    const auto result = vorn::lv2::rewriteDspTtl(ttl, {&spaced});
    ASSERT_TRUE(result.failed());
    // The comparison is case-sensitive, so the message must give the id "low gain"; the display
    // name "Low Gain" would not match.
    EXPECT_TRUE(result.getErrorMessage().contains("low gain"));
}
} // namespace
