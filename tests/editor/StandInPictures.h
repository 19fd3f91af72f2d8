/*
 * Pairs embedded picture data with the image fields it belongs to, and decodes it into a set of
 * editor images. The table holds a pointer to a member for each picture, so one loop can fill
 * every field without naming any of them.
 */
#pragma once

#include "StandInData.h"
#include "editor/Images.h"

#include <array>
#include <span>

// The painters' intermediate stand-ins: drawn only when a shipped picture fails to decode, so only the
// tests embed them (StandInData), to reach every rung of the fallbacks.
namespace vorn::test
{
inline std::span<const vorn::editor::EditorImageResource> standInResources()
{
    using vorn::editor::EditorImageResource;
    using vorn::editor::EditorImages;
    // Static because the returned span only points at the rows; a local array would be gone by the
    // time a caller reads them. It is built once, on the first call.
    static const std::array rows{
        EditorImageResource{"hardwareparts_png", StandInData::hardwareparts_png,
                            StandInData::hardwareparts_pngSize, &EditorImages::hardwarePartsSheet},
        EditorImageResource{"realistic_knob_small_png", StandInData::realistic_knob_small_png,
                            StandInData::realistic_knob_small_pngSize, &EditorImages::realisticKnobSmall},
        EditorImageResource{
            "realistic_switch_oversampling_png", StandInData::realistic_switch_oversampling_png,
            StandInData::realistic_switch_oversampling_pngSize, &EditorImages::realisticSwitchOversampling},
        EditorImageResource{"realistic_vu_meter_reference_png", StandInData::realistic_vu_meter_reference_png,
                            StandInData::realistic_vu_meter_reference_pngSize,
                            &EditorImages::realisticVuMeterReference},
        EditorImageResource{"vorn_knob_body_no_marker_png", StandInData::vorn_knob_body_no_marker_png,
                            StandInData::vorn_knob_body_no_marker_pngSize,
                            &EditorImages::vornKnobBodyNoMarker},
        EditorImageResource{"knurled_knob_png", StandInData::knurled_knob_png,
                            StandInData::knurled_knob_pngSize, &EditorImages::knurledKnobImage},
        EditorImageResource{"chickenhead_filmstrip_png", StandInData::chickenhead_filmstrip_png,
                            StandInData::chickenhead_filmstrip_pngSize, &EditorImages::chickenheadFilmstrip},
    };
    return rows;
}

// The shipped pictures with the stand-ins decoded beside them.
inline vorn::editor::EditorImages withStandIns(vorn::editor::EditorImages images)
{
    // The images come in by value, so the caller's set keeps its own fields. Each listed field is
    // overwritten whatever it held, and the fields not listed pass through as they were. Data that
    // can't be decoded leaves a null image in its field.
    for (const auto& resource : standInResources())
        images.*resource.image = juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size);
    return images;
}
} // namespace vorn::test
