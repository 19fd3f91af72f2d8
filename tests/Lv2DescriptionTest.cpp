// The rewrite of JUCE's LV2 dsp.ttl, on a small file in JUCE's shape and parameters made here.

#include "Lv2Description.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Reads the fixture from disk again on each call, so a test can edit its text without touching
// what another test sees. JUCE returns an empty string for a file it cannot read, so a wrong
// directory shows up as failed assertions further on.
juce::String fixtureTtl()
{
    return juce::File(VORN_LV2_FIXTURE_DIR).getChildFile("juce-dsp.ttl").loadFileAsString();
}

// One parameter of each kind the tests look at: a float with a unit, a choice and a switch. The
// ids must match the subjects in the fixture file, because the mismatch rows below expect success
// to depend on that match.
struct FixtureParameters
{
    juce::AudioParameterFloat gain{juce::ParameterID{"gain", 1}, "Gain",
                                   juce::NormalisableRange<float>(-12.0f, 12.0f, 0.01f), 0.0f,
                                   juce::AudioParameterFloatAttributes().withLabel("dB")};
    // Three choices have the plain values 0, 1 and 2, while their normalised values would be 0,
    // 0.5 and 1.
    juce::AudioParameterChoice mode{juce::ParameterID{"mode", 1}, "Mode", juce::StringArray{"A", "B", "C"},
                                    1};
    juce::AudioParameterBool enabled{juce::ParameterID{"enabled", 1}, "Enabled", true};

    // The array holds plain pointers to the members and owns nothing, so the struct must outlive
    // any use of it.
    juce::Array<juce::AudioProcessorParameter*> all() { return {&gain, &mode, &enabled}; }
};

// Edits ttl in place and turns a failed result into a gtest failure that carries its message, so
// ASSERT_TRUE prints the reason and not just "false".
testing::AssertionResult rewriteDspTtlOk(juce::String& ttl,
                                         const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (const auto result = lv2describe::rewriteDspTtl(ttl, parameters); result.failed())
        return testing::AssertionFailure() << result.getErrorMessage();
    return testing::AssertionSuccess();
}

// The block of one parameter, from its subject line to the blank line after it.
juce::String blockOf(const juce::String& ttl, const juce::String& id)
{
    // The newline in the search text makes the id end its line, so "mode" cannot match a longer id
    // that begins the same way. An id that is not found gives an empty string, which fails the
    // positive checks made on it.
    return ttl.fromFirstOccurrenceOf("plug:" + id + "\n", true, false)
        .upToFirstOccurrenceOf("\n\n", false, false);
}

TEST(Lv2Description, ChoicesGetPlainValueScalePointsAndGainsTheirUnit)
{
    FixtureParameters parameters;
    auto ttl = fixtureTtl();
    ASSERT_TRUE(rewriteDspTtlOk(ttl, parameters.all()));

    const auto mode = blockOf(ttl, "mode");
    EXPECT_TRUE(mode.contains("rdfs:range atom:Int ;")) << mode;
    EXPECT_TRUE(mode.contains("lv2:portProperty lv2:integer , lv2:enumeration ;")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"A\" ; rdf:value 0.0 ]")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"B\" ; rdf:value 1.0 ]")) << mode;
    EXPECT_TRUE(mode.contains("[ rdfs:label \"C\" ; rdf:value 2.0 ]")) << mode;
    // The middle of three choices is 1 / (3 - 1) = 0.5 when normalised, so finding 0.5 here would
    // mean the block still holds host-scaled values.
    EXPECT_FALSE(mode.contains("0.5")) << mode;

    const auto enabled = blockOf(ttl, "enabled");
    EXPECT_TRUE(enabled.contains("rdfs:range atom:Bool ;")) << enabled;
    EXPECT_TRUE(enabled.contains("lv2:integer , lv2:enumeration , lv2:toggled ;")) << enabled;
    EXPECT_TRUE(enabled.contains("[ rdfs:label \"On\" ; rdf:value 1.0 ]")) << enabled;

    const auto gain = blockOf(ttl, "gain");
    EXPECT_TRUE(gain.contains("rdfs:range atom:Float ;")) << gain;
    EXPECT_TRUE(gain.contains("units:unit units:db")) << gain;
    // The lower end of the range in dB, where a normalised description would say 0.
    EXPECT_TRUE(gain.contains("lv2:minimum -12.0 ;")) << gain;
    EXPECT_FALSE(gain.contains("scalePoint")) << gain;

    // Everything after the parameters is JUCE's, except the empty mail box.
    EXPECT_FALSE(ttl.contains("foaf:mbox"));
    // Homepage and closing bracket must now be neighbours: taking out the mail box has to leave
    // the line before it and the bracket after it intact.
    EXPECT_TRUE(ttl.contains("\t\tfoaf:homepage <http://vorn.audio> ;\n\t] ;\n\tpatch:writable"));
    EXPECT_TRUE(ttl.contains("lv2:symbol \"audio_in_1\" ;"));
}

// The rewriter has to accept its own output as input, so a build step that runs again on a
// finished file does no harm.
TEST(Lv2Description, RewritingTwiceChangesNothing)
{
    FixtureParameters parameters;
    auto once = fixtureTtl();
    ASSERT_TRUE(rewriteDspTtlOk(once, parameters.all()));
    // A separate copy, since the second rewrite works in place and the first result is needed for
    // the comparison.
    auto twice = once;
    ASSERT_TRUE(rewriteDspTtlOk(twice, parameters.all()));
    EXPECT_EQ(twice, once);
}

TEST(Lv2Description, ABareMailAddressBecomesAMailtoUri)
{
    FixtureParameters parameters;
    auto ttl = fixtureTtl().replace("foaf:mbox <>", "foaf:mbox <info@vorn.audio>");
    ASSERT_TRUE(rewriteDspTtlOk(ttl, parameters.all()));
    EXPECT_TRUE(ttl.contains("\t\tfoaf:mbox <mailto:info@vorn.audio> ;\n"));
}

// A description that no longer matches the parameters must stop the build, not ship stale.
struct MismatchRow
{
    // Becomes part of the gtest name, so it must be unique in the table and use letters and digits
    // without spaces.
    const char* name;
    // Damages the loaded text in place before it is rewritten; the parameters stay as they are.
    std::function<void(juce::String&)> changeFile;
    // A fragment is enough, so the rest of the message can be reworded without breaking the row.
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
    const auto result = lv2describe::rewriteDspTtl(ttl, parameters.all());
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(GetParam().messagePart)) << result.getErrorMessage();
}

// The rows cover both directions of a mismatch and a file cut short. The last one cuts straight
// after the label of "enabled", so that block has begun but its end is never reached.
INSTANTIATE_TEST_SUITE_P(
    Lv2Description, Lv2DescriptionMismatch,
    testing::Values(
        MismatchRow{"ParameterMissingFromTheFile",
                    [](juce::String& ttl) { ttl = ttl.replace(blockOf(ttl, "gain") + "\n\n", ""); }, "gain"},
        MismatchRow{"ParameterTheProcessorLacks",
                    [](juce::String& ttl)
                    {
                        // Puts a complete fourth block ahead of "enabled", with its own blank
                        // line, so the text stays well formed and only the count is wrong: 3 + 1 =
                        // 4.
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

// An id becomes the name after "plug:", and a space would end that name early. The message has to
// quote the id so the parameter can be found.
TEST(Lv2Description, RefusesAnIdThatIsNoTurtleName)
{
    juce::AudioParameterFloat spaced{juce::ParameterID{"low gain", 1}, "Low Gain",
                                     juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f};
    auto ttl = fixtureTtl();
    const auto result = lv2describe::rewriteDspTtl(ttl, {&spaced});
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("low gain"));
}
} // namespace
