/*
 * Draws a rail button in layers: glass and border from the toggle, hover and pressed states, then
 * the glyph, then the focus mark on top. The two helpers take a direction of +1 or -1, so one
 * drawing serves both glyphs of a mirrored pair. The glyph sizes follow the button's height, which
 * keeps them in proportion when the button is resized.
 */
#include "editor/RailButton.h"

#include "editor/Palette.h"
#include "editor/VornLookAndFeel.h"

namespace vorn::editor
{
namespace
{
// A triangle of the given height pointing along direction (+1 right, -1 left).
juce::Path triangle(juce::Point<float> centre, float size, float direction)
{
    juce::Path arrow;
    // With size 10, direction +1 and a centre at (20, 20) the tip is at (25, 20) and the base runs
    // from (15, 14.2) to (15, 25.8): as wide as size and 1.16 times as tall.
    arrow.addTriangle(centre.x + direction * size * 0.5f, centre.y, centre.x - direction * size * 0.5f,
                      centre.y - size * 0.58f, centre.x - direction * size * 0.5f, centre.y + size * 0.58f);
    return arrow;
}

// Half a ring over the centre with a head at one end: the usual sign of going back (or forward) a step.
void drawHookedArrow(juce::Graphics& g, juce::Rectangle<float> bounds, float direction)
{
    const auto size = bounds.getHeight() * 0.5f;
    const auto centre = bounds.getCentre().translated(0.0f, size * 0.12f);
    const auto radius = size * 0.5f;
    juce::Path arc;
    // JUCE measures arc angles clockwise from twelve o'clock, so the arc runs over the top and
    // ends on the right for +1 and on the left for -1, which is where the head is placed.
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f,
                      -direction * juce::MathConstants<float>::pi * 0.5f,
                      direction * juce::MathConstants<float>::pi * 0.5f, true);
    g.strokePath(arc, juce::PathStrokeType(std::max(1.2f, size * 0.16f), juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));
    // The head hangs from the end on the side it goes to, pointing down.
    const juce::Point<float> end{centre.x + direction * radius, centre.y};
    juce::Path head;
    head.addTriangle(end.x - size * 0.3f, end.y - size * 0.04f, end.x + size * 0.3f, end.y - size * 0.04f,
                     end.x, end.y + size * 0.36f);
    g.fillPath(head);
}
} // namespace

RailButton::RailButton(Glyph g) : juce::Button({}), glyph(g)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void RailButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Half a unit in, so that the 1-unit outline stroked along this edge stays inside the
    // component.
    const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
    const auto corner = bounds.getHeight() * 0.18f;
    const auto lit = getToggleState();
    // Pressed and lit share one glass; hovering brightens it only while the button is not pressed.
    auto fill = down || lit ? presetDisplayBackgroundOn : presetDisplayBackground;
    if (highlighted && !down)
        fill = fill.brighter(0.35f);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, corner);
    g.setColour(withAlphaByte(presetDisplayInk, lit ? 0xB3 : 0x59));
    g.drawRoundedRectangle(bounds, corner, 1.0f);

    // Disabled wins over lit here, though the glass and the border still show the toggle state.
    const auto ink = !isEnabled() ? withAlphaByte(presetDisplayInk, 0x59)
                                  : (lit ? presetDisplayInk.brighter(0.3f) : presetDisplayInk);
    g.setColour(ink);
    const auto centre = bounds.getCentre();
    // As tall as the display's lettering, and 8 pixels at the smallest window.
    const auto fontHeight = bounds.getHeight() * 0.62f;
    const auto textHeight = fontHeight * 0.72f; // the capitals' height
    switch (glyph)
    {
    case Glyph::previous:
    case Glyph::next:
        g.fillPath(triangle(centre, textHeight, glyph == Glyph::next ? 1.0f : -1.0f));
        break;
    case Glyph::undo:
    case Glyph::redo:
        drawHookedArrow(g, bounds, glyph == Glyph::redo ? 1.0f : -1.0f);
        break;
    case Glyph::text:
        g.setFont(juce::Font(fontHeight, juce::Font::bold));
        g.drawText(getButtonText(), bounds, juce::Justification::centred, false);
        break;
    case Glyph::copy:
    {
        const auto letters = getButtonText();
        g.setFont(juce::Font(fontHeight, juce::Font::bold));
        const auto third = bounds.getWidth() / 3.0f;
        // With bounds 36 wide a third is 12: the letters are centred 9 and 27 from the left, each
        // a quarter of a third nearer to the arrow at 18. A missing letter leaves its cell blank.
        g.drawText(letters.substring(0, 1), bounds.withWidth(third).translated(third * 0.25f, 0.0f),
                   juce::Justification::centred, false);
        g.drawText(letters.substring(1, 2),
                   bounds.withTrimmedLeft(third * 2.0f).translated(-third * 0.25f, 0.0f),
                   juce::Justification::centred, false);
        g.fillPath(triangle(centre, textHeight * 0.8f, 1.0f));
        break;
    }
    }
    if (hardware::showsFocusMark(*this))
        hardware::drawFocusMark(g, bounds.reduced(1.0f), false);
}
} // namespace vorn::editor
