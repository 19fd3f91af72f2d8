/*
 * Turns each file in the corpus folders into a test case of its own, named after its target and
 * file, and hands its bytes to that target's check. A separate test makes sure no target has
 * silently run without inputs.
 */
#include "FuzzTargets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The fuzz targets' committed corpora, each input through its target's check as the fuzzer runs it: the
// seeds and every input a fuzzer once found at fault stay clean.
namespace
{
using Check = std::string (*)(const std::uint8_t*, std::size_t);

struct CorpusInput
{
    std::string target;
    Check check;
    juce::File file;
};

std::vector<CorpusInput> corpusInputs()
{
    const std::pair<const char*, Check> targets[] = {
        {"state-chunk", vorn::fuzz::checkStateChunk}, {"preset-file", vorn::fuzz::checkPresetFile},
        {"audio-input", vorn::fuzz::checkAudioInput}, {"typed-value", vorn::fuzz::checkTypedValue},
        {"options", vorn::fuzz::checkOptions},        {"dsp-paths", vorn::fuzz::checkDspPaths}};
    std::vector<CorpusInput> inputs;
    for (const auto& [target, check] : targets)
    {
        // Subfolders are not searched, and a missing folder simply gives no files.
        auto files =
            juce::File(VORN_FUZZ_CORPUS).getChildFile(target).findChildFiles(juce::File::findFiles, false);
        // Directory order varies between systems; sorting keeps the order of the cases stable.
        files.sort();
        for (const auto& file : files)
            inputs.push_back({target, check, file});
    }
    return inputs;
}

std::string caseName(const CorpusInput& input)
{
    auto name = input.target + "_" + input.file.getFileName().toStdString();
    // GoogleTest allows only letters, digits and underscores here. Names must stay distinct
    // afterwards: a-b and a_b in one folder would both end in a_b and clash.
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class FuzzCorpus : public testing::TestWithParam<CorpusInput>
{
};

TEST_P(FuzzCorpus, ReplaysClean)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(GetParam().file.loadFileAsData(bytes)) << GetParam().file.getFullPathName();
    EXPECT_EQ(GetParam().check(static_cast<const std::uint8_t*>(bytes.getData()), bytes.getSize()), "");
}

TEST(FuzzCorpus, EveryTargetHasSeeds)
{
    std::set<std::string> targets;
    for (const auto& input : corpusInputs())
        targets.insert(input.target);
    // Matches the six rows of the target table, so a new target has to raise it.
    EXPECT_EQ(targets.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzCorpus, testing::ValuesIn(corpusInputs()),
                         [](const auto& row) { return caseName(row.param); });
} // namespace
