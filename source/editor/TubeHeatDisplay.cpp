/*
 * Lays out and paints the tube-heat bar. The bar is always painted at full height in its gradient,
 * and a dark cover hides the part above the current heat, so a new reading only moves the cover's
 * lower edge. Painting, the bar's area and the repaint strip all take their positions from
 * tubeHeatGeometry, which keeps them in agreement. With a backdrop the still parts come from a
 * StillLayer picture; without one they are painted afresh.
 */
#include "editor/TubeHeatDisplay.h"

#include "editor/Lettering.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace vorn::editor
{
// The clamps keep the track readable at the smallest and largest editor sizes; the lettering scales.
TubeHeatGeometry tubeHeatGeometry(float width, float height)
{
    TubeHeatGeometry geometry;
    // At 100 x 200 the title takes 22 units and the track is 12 x 142 at (49, 47.7); the bar
    // inside it is 6 x 122 at (52, 57.7).
    geometry.titleHeight = std::min(height, std::clamp(0.11f * height, 18.0f, 34.0f));
    geometry.titleFontHeight = 0.11f * width;

    const auto bodyHeight = height - geometry.titleHeight;
    const auto headroom = std::clamp(0.11f * height, 18.0f, 34.0f);
    const auto trackWidth = std::clamp(0.12f * width, 12.0f, 17.0f);
    const auto trackHeight = bodyHeight - headroom - 14.0f;
    geometry.track = {0.55f * width - trackWidth / 2.0f,
                      0.35f * headroom + geometry.titleHeight + bodyHeight / 2.0f - trackHeight / 2.0f,
                      trackWidth, trackHeight};

    const auto inset = std::clamp(0.21f * trackWidth, 3.0f, 4.0f);
    // Ten units stay free above and below the bar; a track of 20 units or less leaves a bar of no
    // height.
    geometry.bar = {geometry.track.getX() + inset, geometry.track.getY() + 10.0f,
                    std::max(trackWidth - 2.0f * inset, 0.0f), std::max(trackHeight - 20.0f, 0.0f)};
    return geometry;
}

float tubeHeatLitHeight(const TubeHeatGeometry& geometry, float heat)
{
    // Whole units let showHeat compare two heights exactly. The cap matters when the bar's own
    // height is fractional: at heat 1 a bar of 121.7 would round to 122 and overshoot. Only the
    // upper end is capped, so heat is expected to be 0 or more.
    return std::min(geometry.bar.getHeight(), std::round(heat * geometry.bar.getHeight()));
}

juce::String tubeHeatTooltip()
{
    // The minus sign is three UTF-8 bytes, hence fromUTF8. Its literal ends before the digits
    // because a hex escape takes in every hex digit that follows it.
    return juce::String::fromUTF8("Tube heat: how hard the signal drives the tubes, 0 to 100 %. A mix at "
                                  "\xe2\x88\x92"
                                  "18 dBFS RMS reads about 5 %, a full-scale sine about 21 %; "
                                  "the Input trim moves it.");
}

TubeHeatDisplay::TubeHeatDisplay(Backdrop* behind)
{
    setTooltip(tubeHeatTooltip());
    setTitle("Tube heat");
    setBackdrop(behind);
}

void TubeHeatDisplay::paintStill(juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto geometry = tubeHeatGeometry(width, height);
    const auto& track = geometry.track;
    const auto& bar = geometry.bar;

    // A faint white copy 0.9 units lower goes first, giving the dark lettering a light lower edge.
    drawTrackedText(g, "TUBE HEAT", {0.0f, 0.9f, width, geometry.titleHeight}, geometry.titleFontHeight,
                    juce::Justification::centred, withAlphaByte(juce::Colours::white, 0x21), 1.2f, 0.0f);
    drawTrackedText(g, "TUBE HEAT", {0.0f, 0.0f, width, geometry.titleHeight}, geometry.titleFontHeight,
                    juce::Justification::centred, withAlphaByte(hardwareInk, 0xDB), 1.2f, 0.0f);

    g.setColour(heatTrack);
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(withAlphaByte(juce::Colours::white, 0x1A));
    g.drawRoundedRectangle({track.getX() + 1.0f, track.getY() + 1.0f, std::max(0.0f, track.getWidth() - 2.0f),
                            std::max(0.0f, track.getHeight() - 2.0f)},
                           2.0f, 1.0f);

    // Runs from the bottom up: green at heat 0, red at 100, the middle colour 58 % of the way.
    juce::ColourGradient barFill(hardwareGreen, bar.getCentreX(), bar.getBottom(), hardwareRed,
                                 bar.getCentreX(), bar.getY(), false);
    barFill.addColour(0.58, heatBarMiddle);
    g.setGradientFill(barFill);
    g.fillRoundedRectangle(bar, 2.0f);
}

void TubeHeatDisplay::paint(juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto geometry = tubeHeatGeometry(width, height);
    const auto& track = geometry.track;
    const auto& bar = geometry.bar;

    // The appearance is a constant 0 because heat changes nothing in paintStill; size, place,
    // scale and backdrop are already in the layer's key.
    if (backdrop == nullptr ||
        !stillLayer.draw(g, *this, *backdrop, 0, [this](juce::Graphics& still) { paintStill(still); }))
    {
        if (backdrop != nullptr)
            backdrop->paintBehind(g, *this);
        paintStill(g);
    }

    const auto lit = tubeHeatLitHeight(geometry, heat);
    g.setColour(withAlphaByte(juce::Colours::black, 0xBD));
    // The cover hangs from the top of the bar: heat 0 hides all of it, full heat none.
    g.fillRect(juce::Rectangle<float>(bar.getX(), bar.getY(), bar.getWidth(), bar.getHeight() - lit));

    struct ScaleMark
    {
        float y;
        const char* label;
    };
    const ScaleMark marks[] = {
        {bar.getY(), "100"}, {bar.getY() + bar.getHeight() / 2.0f, "50"}, {bar.getBottom(), "0"}};
    g.setColour(withAlphaByte(hardwareInk, 0xC2));
    // In step with the window: 8 pixels at the smallest size.
    g.setFont(juce::Font(0.102f * width));
    for (const auto& mark : marks)
    {
        g.drawLine(track.getRight() + 3.0f, mark.y, track.getRight() + 8.0f, mark.y, 1.0f);
        g.drawText(mark.label, juce::Rectangle<float>(track.getRight() + 9.0f, mark.y - 7.0f, 28.0f, 14.0f),
                   juce::Justification::centredLeft, true);
    }

    g.setColour(withAlphaByte(juce::Colours::black, 0xD1));
    g.drawRoundedRectangle(track, 3.0f, 1.2f);
}

juce::Rectangle<int> TubeHeatDisplay::barArea() const
{
    return tubeHeatGeometry((float) getWidth(), (float) getHeight())
        .bar.expanded(1.0f)
        .getSmallestIntegerContainer();
}

void TubeHeatDisplay::showHeat(float newHeat, float newGlow)
{
    // The readings are stored even when the lit height stays the same, so slow changes still add
    // up.
    const auto geometry = tubeHeatGeometry((float) getWidth(), (float) getHeight());
    const auto litBefore = tubeHeatLitHeight(geometry, heat), litAfter = tubeHeatLitHeight(geometry, newHeat);
    heat = newHeat;
    glow = newGlow;
    if (litBefore == litAfter)
        return;
    // Only the rows between the cover's old and new lower edge change.
    const auto& bar = geometry.bar;
    const auto top = bar.getBottom() - std::max(litBefore, litAfter);
    const auto bottom = bar.getBottom() - std::min(litBefore, litAfter);
    // For a bar 122 high with its bottom at 179.7, heat going from 0.5 to 0.6 lifts the lit height
    // from 61 to 73. The strip from 106.7 to 118.7 grows to the rows 105 to 120, and the
    // intersection keeps it from leaving barArea.
    repaint(juce::Rectangle<float>(bar.getX(), top, bar.getWidth(), bottom - top)
                .expanded(1.0f)
                .getSmallestIntegerContainer()
                .getIntersection(barArea()));
}

void TubeHeatDisplay::setBackdrop(Backdrop* behind)
{
    backdrop = behind;
    // Opaque promises JUCE that paint fills the whole component, which holds only while a backdrop
    // is painted beneath.
    setOpaque(behind != nullptr);
    // The layer's key does not record which backdrop it was painted over, and another one could
    // have the same generation number.
    stillLayer.forget();
}
} // namespace vorn::editor
