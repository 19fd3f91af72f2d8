/*
 * Reads the factory preset number from a stored state, giving -1 when it is absent, not finite,
 * fractional (2.5) or out of range.
 */
#include "StateTree.h"

#include "FactoryPresets.h"
#include "StoredNumbers.h"

#include <cmath>

int stateTree::readProgram(const juce::ValueTree& state)
{
    if (!state.hasProperty(presetProgramProperty))
        return -1;
    const auto value = readStoredNumber(state.getProperty(presetProgramProperty).toString());
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}
