#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorneditor
{
// A small button of the top rail, drawn like the preset display beside it: dark glass, gold ink.
class RailButton : public juce::Button
{
public:
    enum class Glyph
    {
        previous,
        next,
    };

    RailButton(const juce::String& name, Glyph glyph, const juce::String& tooltip);
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    Glyph glyph;
};
} // namespace vorneditor
