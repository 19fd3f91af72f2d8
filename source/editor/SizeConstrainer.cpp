#include "editor/SizeConstrainer.h"

#include "editor/EditorScale.h"

#include <cmath>

namespace vorn::editor
{
void SizeConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                  const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                  bool stretchingBottom, bool stretchingRight)
{
    ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, stretchingTop, stretchingLeft,
                                            stretchingBottom, stretchingRight);
    const auto on = screen ? screen() : std::nullopt;
    if (!on)
        return;
    // The corner sizes the editor itself, before its scale; the Standalone's window edge sizes what the
    // window shows, after it.
    const auto perUnit = previous.getWidth() == on->unscaledWidth ? 1.0f : on->scale;
    const juce::Point<int> asked(juce::roundToInt((float) bounds.getWidth() / perUnit),
                                 juce::roundToInt((float) bounds.getHeight() / perUnit));
    const auto fits = sizeThatFits(asked, on->scale, on->room);
    if (fits == asked)
        return;
    const juce::Point<int> fitted((int) std::floor((float) fits.x * perUnit),
                                  (int) std::floor((float) fits.y * perUnit));
    // The edge held still stays where it was.
    const auto x = stretchingLeft && !stretchingRight ? previous.getRight() - fitted.x : bounds.getX();
    const auto y = stretchingTop && !stretchingBottom ? previous.getBottom() - fitted.y : bounds.getY();
    bounds = {x, y, fitted.x, fitted.y};
}
} // namespace vorn::editor
