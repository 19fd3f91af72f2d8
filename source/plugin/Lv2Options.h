#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <vector>

namespace vorn::lv2
{
// A host's feature list with its block-length options in the one integer form JUCE 7's LV2 wrapper
// reads: a 4-byte atom:Int. Audacity 3.2 sends them as 8-byte values typed atom:Int, which the
// wrapper refuses, and so would not instantiate. Everything else passes as the host gave it.
// Lives for the instantiate call; the wrapper reads the options there and keeps nothing of them.
class ReadableOptions
{
public:
    explicit ReadableOptions(const LV2_Feature* const* hostFeatures);
    ReadableOptions(const ReadableOptions&) = delete;
    ReadableOptions& operator=(const ReadableOptions&) = delete;

    const LV2_Feature* const* features() const noexcept { return featureList.data(); }

private:
    std::vector<LV2_Options_Option> options;
    std::vector<int32_t> narrowed; // one slot per option, so no pointer into it moves
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> featureList;
};
} // namespace vorn::lv2
