/*
 * Copies the host's feature list and, when it offers both a URID map and options, the options
 * array too, then rewrites the copied block lengths and points the copied list at the copied
 * options. The host's own arrays are only read. The finished list points into this object's
 * members, so it is valid only as long as the object.
 */
#include "plugin/Lv2Options.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorn::lv2
{
namespace
{
const void* featureData(const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}
} // namespace

ReadableOptions::ReadableOptions(const LV2_Feature* const* hostFeatures)
{
    for (auto* const* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
        featureList.push_back(*f);

    const auto* map = static_cast<const LV2_URID_Map*>(featureData(hostFeatures, LV2_URID__map));
    const auto* hostOptions =
        static_cast<const LV2_Options_Option*>(featureData(hostFeatures, LV2_OPTIONS__options));
    // Option keys and types are numbers the host's map hands out, so without the map no block
    // length can be recognised and the host's options pass unchanged.
    if (map != nullptr && hostOptions != nullptr)
    {
        const auto urid = [map](const char* uri) { return map->map(map->handle, uri); };
        const LV2_URID atomInt = urid(LV2_ATOM__Int), atomLong = urid(LV2_ATOM__Long);
        const LV2_URID blockLengths[]{urid(LV2_BUF_SIZE__minBlockLength), urid(LV2_BUF_SIZE__maxBlockLength),
                                      urid(LV2_BUF_SIZE__nominalBlockLength)};

        // The list ends with an option of key 0 and no value, which is copied too.
        for (auto* o = hostOptions;; ++o)
        {
            options.push_back(*o);
            if (o->key == 0 && o->value == nullptr)
                break;
        }
        narrowed.resize(options.size());
        for (size_t i = 0; i < options.size(); ++i)
        {
            auto& option = options[i];
            const auto isBlockLength = std::find(std::begin(blockLengths), std::end(blockLengths),
                                                 option.key) != std::end(blockLengths);
            // A block length already 4 bytes wide needs no change, and one of another type is left
            // alone even at 8 bytes.
            if (!isBlockLength || option.size != sizeof(int64_t) || option.value == nullptr ||
                (option.type != atomInt && option.type != atomLong))
                continue;
            int64_t wide = 0;
            std::memcpy(&wide, option.value, sizeof(wide));
            // Clamped, not cut: 4294967296 becomes 2147483647, where a plain cast would give 0,
            // and a negative length becomes 0.
            narrowed[i] = (int32_t) std::clamp<int64_t>(wide, 0, std::numeric_limits<int32_t>::max());
            option.size = sizeof(int32_t);
            option.type = atomInt;
            option.value = &narrowed[i];
        }

        optionsFeature = {LV2_OPTIONS__options, options.data()};
        for (auto& feature : featureList)
            if (std::strcmp(feature->URI, LV2_OPTIONS__options) == 0)
                feature = &optionsFeature;
    }
    // Ends the list for its reader; a null host list thus still yields a valid, empty one.
    featureList.push_back(nullptr);
}
} // namespace vorn::lv2
