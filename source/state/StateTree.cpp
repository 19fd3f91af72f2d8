/*
 * Reads a tree's preset program as an exact index, never a rounded one: "3" gives 3, while "2.5",
 * "nan" and numFactoryPresets itself give -1.
 */
#include "state/StateTree.h"

#include "presets/FactoryPresets.h"
#include "state/StoredNumbers.h"

#include <cmath>

int vorn::state::readProgram(const juce::ValueTree& state)
{
    if (!state.hasProperty(presetProgramProperty))
        return -1;
    const auto value = readStoredNumber(state.getProperty(presetProgramProperty).toString());
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}
