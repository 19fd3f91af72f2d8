#pragma once

#include "parameters/Parameters.h"

#include <array>

// A factory program: a name and the real values of the parameters the table marks as held by factory
// presets, in registration order (input ... lf_extension). A program sets every other parameter
// (oversampling, power) to its default.
struct FactoryPreset
{
    const char* name;
    std::array<float, factoryPresetValueCount> values;
};

inline constexpr int numFactoryPresets = 67;
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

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

// Indexed by program, like factoryPresets.
extern const std::array<PresetCategory, numFactoryPresets> factoryPresetCategories;
