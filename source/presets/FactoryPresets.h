#pragma once

#include "parameters/Parameters.h"

#include <array>

// What a factory preset is for; the preset menu groups the programs by it, in this order.
enum class PresetCategory
{
    mixBusAndMastering,
    drums,
    bass,
    vocals,
    keysAndSynths,
    guitars,
    other,
};

inline constexpr std::array<const char*, 7> presetCategoryNames{
    "Mix Bus & Mastering", "Drums", "Bass", "Vocals", "Keys & Synths", "Guitars", "Other"};

// A factory program: its name, its group and the real value of every parameter, indexed by Param. The
// parameters the table does not mark as held by factory presets (oversampling, power) have their defaults.
struct FactoryPreset
{
    const char* name;
    PresetCategory category;
    std::array<float, parameterTable.size()> values;

    constexpr float valueOf(Param which) const { return values[(size_t) which]; }
};

inline constexpr int numFactoryPresets = 67;
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;
