#include "editor/Lettering.h"

namespace vorneditor
{
void drawTrackedText(juce::Graphics&, const juce::String&, juce::Rectangle<float>, float, juce::Justification,
                     juce::Colour, float, float)
{
}

void drawEngravedText(juce::Graphics&, const juce::String&, juce::Rectangle<float>, float) {}

void drawHardwareGroupTitle(juce::Graphics&, juce::Rectangle<float>, const juce::String&) {}

void drawKnobTicks(juce::Graphics&, juce::Rectangle<float>) {}

void drawGainTrimScale(juce::Graphics&, juce::Rectangle<float>) {}

void drawSelectorScale(juce::Graphics&, juce::Rectangle<float>, const std::array<const char*, 4>&, float) {}
} // namespace vorneditor
