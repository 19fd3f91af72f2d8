#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vorn::editor
{
// The editor's size limits and aspect, and the screen: a drag of the corner (or of the Standalone's window
// edge) never makes the editor larger than the work area of the screen it is on, keeping the aspect.
class SizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    struct Screen
    {
        juce::Point<int> room; // what the editor may take, in screen units
        float scale;           // the editor's own scale
        int unscaledWidth;     // the editor's width before its scale, to tell its bounds from its window's
    };
    // Nothing when the editor is not on a screen.
    explicit SizeConstrainer(std::function<std::optional<Screen>()> screenOf) : screen(std::move(screenOf)) {}

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                     bool stretchingBottom, bool stretchingRight) override;

private:
    std::function<std::optional<Screen>()> screen;
};
} // namespace vorn::editor
