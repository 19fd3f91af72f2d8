#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
// A small button of the top rail, drawn like the preset display beside it: dark glass, gold ink. A lit
// button (toggle state on) shows the display's lit glass.
class RailButton : public juce::Button
{
public:
    enum class Glyph
    {
        previous, // a triangle pointing left
        next,     // and right
        undo,     // a hooked arrow turning back
        redo,     // and forward
        text,     // the button's text
        copy,     // the text's two letters with an arrow from the first to the second
    };

    // The editor names it and gives it its tooltip from the rail's table.
    explicit RailButton(Glyph glyph);
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    Glyph glyph;
};
} // namespace vorn::editor
