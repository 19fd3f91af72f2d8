// Every factory preset sounds as the committed golden table says. A deliberate change of the sound
// rewrites the table with vorn-golden (see README) in a commit that says why the sound changed.

#include "GoldenSound.h"
#include "TestHelpers.h"
#include "plugin/OversamplerBank.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
// Tight enough to catch any change one could hear or measure, loose enough for arithmetic that
// only reorders rounding (the model's own differences stay below -120 dB).
constexpr double responseToleranceDb = 0.001;
constexpr double levelTolerance = 1e-5; // relative: about 0.0001 dB

const std::vector<vorn::test::golden::PresetSound>& goldenTable()
{
    static const auto table = []
    {
        const auto text =
            juce::File(VORN_TEST_FIXTURES).getChildFile("golden-sound.csv").loadFileAsString().toStdString();
        return vorn::test::golden::fromCsv(text);
    }();
    return table;
}

TEST(GoldenSound, TheTableHoldsEveryFactoryPresetInProgramOrder)
{
    const auto& table = goldenTable();
    ASSERT_EQ(table.size(), factoryPresets.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(table[i].program, (int) i);
        EXPECT_EQ(table[i].name, factoryPresets[i].name);
    }
}

class GoldenSoundOfPreset : public ::testing::TestWithParam<int>
{
};

TEST_P(GoldenSoundOfPreset, MatchesTheTable)
{
    const auto program = GetParam();
    const auto& table = goldenTable();
    ASSERT_LT((size_t) program, table.size()) << "golden-sound.csv lacks this preset";
    const auto& expected = table[(size_t) program];
    const auto measured = vorn::test::golden::measurePreset(program);

    for (size_t i = 0; i < vorn::test::golden::responseHz.size(); ++i)
        EXPECT_NEAR(measured.responseDb[i], expected.responseDb[i], responseToleranceDb)
            << "response at " << vorn::test::golden::responseHz[i] << " Hz";
    for (size_t c = 0; c < (size_t) vorn::test::golden::numChoices; ++c)
    {
        const auto label = OversamplerBank::choices[c].label;
        EXPECT_NEAR(measured.renderRms[c], expected.renderRms[c], levelTolerance * expected.renderRms[c])
            << "RMS of the render at " << label;
        EXPECT_NEAR(measured.renderPeak[c], expected.renderPeak[c], levelTolerance * expected.renderPeak[c])
            << "peak of the render at " << label;
    }
}

INSTANTIATE_TEST_SUITE_P(GoldenSound, GoldenSoundOfPreset, ::testing::Range(0, (int) numFactoryPresets),
                         [](const auto& row) {
                             return std::to_string(row.param) + "_" +
                                    vorn::test::caseName(factoryPresets[(size_t) row.param].name);
                         });
} // namespace
