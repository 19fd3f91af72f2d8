#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The names of the state chunk's tree, shared by the chunk, the A/B comparison (whose kept setting has the
// chunk's shape) and the undo history's context.
namespace vorn::state
{
inline const juce::Identifier parametersType("PARAMETERS");
inline const juce::Identifier paramType("PARAM");
inline const juce::Identifier idProperty("id");
inline const juce::Identifier valueProperty("value");
inline const juce::Identifier editorWidthProperty("editorWidth");
inline const juce::Identifier editorHeightProperty("editorHeight");
// The preset in use when saved: a factory program index, and a user preset's name when one was active.
// Both optional, so that chunks without them restore as they always did.
inline const juce::Identifier presetProgramProperty("presetProgram");
inline const juce::Identifier userPresetProperty("userPreset");
// A/B, also optional: the letter of the setting in use, and the other setting as a child holding its
// values and preset (absent until the comparison is first used).
inline const juce::Identifier comparisonSlotProperty("comparisonSlot");
inline const juce::Identifier comparisonType("COMPARISON");
inline const juce::Identifier editContextType("EDIT_CONTEXT");

// The program a tree names: a whole number within the factory table, else -1.
int readProgram(const juce::ValueTree& tree);
} // namespace vorn::state
