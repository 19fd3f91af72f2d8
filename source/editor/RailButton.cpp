#include "editor/RailButton.h"

#include "editor/Palette.h"

namespace vorneditor
{
RailButton::RailButton(const juce::String& name, Glyph g, const juce::String& tooltip)
    : juce::Button(name), glyph(g)
{
    setTooltip(tooltip);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void RailButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
    const auto corner = bounds.getHeight() * 0.18f;
    auto fill = down ? presetDisplayBackgroundOn : presetDisplayBackground;
    if (highlighted && !down)
        fill = fill.brighter(0.35f);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, corner);
    g.setColour(withAlphaByte(presetDisplayInk, 0x59));
    g.drawRoundedRectangle(bounds, corner, 1.0f);

    // A triangle as tall as the text of the display, pointing the way it steps.
    const auto size = bounds.getHeight() * 0.42f;
    const auto centre = bounds.getCentre();
    const auto direction = glyph == Glyph::next ? 1.0f : -1.0f;
    juce::Path arrow;
    arrow.addTriangle(centre.x + direction * size * 0.5f, centre.y, centre.x - direction * size * 0.5f,
                      centre.y - size * 0.58f, centre.x - direction * size * 0.5f, centre.y + size * 0.58f);
    g.setColour(isEnabled() ? presetDisplayInk : withAlphaByte(presetDisplayInk, 0x66));
    g.fillPath(arrow);
}
} // namespace vorneditor
