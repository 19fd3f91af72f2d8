// The LV2 bundle's entry point. JUCE's own lv2_descriptor is compiled under another name (see
// CMakeLists.txt); this one gives hosts JUCE's descriptor with an instantiate that first puts the
// host's block-length options in the form JUCE's wrapper reads.

#include "plugin/Lv2Options.h"

extern "C" const LV2_Descriptor* vornJuceLv2Descriptor(uint32_t index);

namespace
{
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features)
{
    const auto* juceDescriptor = vornJuceLv2Descriptor(0);
    const vorn::lv2::ReadableOptions readable(features);
    return juceDescriptor->instantiate(juceDescriptor, sampleRate, bundlePath, readable.features());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    const auto* juceDescriptor = vornJuceLv2Descriptor(index);
    if (juceDescriptor == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor = [juceDescriptor]
    {
        auto copy = *juceDescriptor;
        copy.instantiate = instantiate;
        return copy;
    }();
    return &descriptor;
}
