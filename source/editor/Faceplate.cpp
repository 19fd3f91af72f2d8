/*
 * Paints the editor's fixed background in design units, which one transform scales to the window.
 * Layers go from back to front: cabinet, plate and rack panel, then shadows, scales and lettering,
 * and the power lamp near the end, so the order of calls decides what covers what. Positions come
 * from the layout table and the constants here, except for the plate, panel and rail, which
 * computePlateLayout derives from the pictures' proportions. Where a picture is not valid, a
 * region of the parts sheet or a vector drawing takes its place.
 */
#include "editor/Faceplate.h"

#include "editor/Images.h"
#include "editor/Layout.h"
#include "editor/Lettering.h"
#include "editor/Palette.h"

#include <array>
#include <cmath>
#include <vector>

namespace vorn::editor
{
namespace
{
using Rect = juce::Rectangle<float>;
using layout::Child;

Rect designOf(Child child)
{
    return layout::rowOf(child).design.toFloat();
}

juce::Colour black(juce::uint8 alpha)
{
    return withAlphaByte(juce::Colours::black, alpha);
}

juce::Colour white(juce::uint8 alpha)
{
    return withAlphaByte(juce::Colours::white, alpha);
}

// Regions of the hardware-parts sheet that stand in for missing pictures.
const juce::Rectangle<int> sheetTopPlate{20, 16, 966, 335};
const juce::Rectangle<int> sheetRackPanel{20, 358, 966, 126};
const juce::Rectangle<int> sheetOversamplingSwitch{612, 538, 108, 128};
const juce::Rectangle<int> sheetPilotLamp{1392, 568, 84, 84};

// ------------------------------------------------------------------ soft shadows

struct ShadowSet
{
    // dx and dy shift every layer. sx and sy are how far the widest layer grows on either side,
    // and mx and my how far it is moved besides; these four fade to nothing at the narrowest
    // layer.
    float dx, dy, sx, sy, mx, my;
    // Alpha bytes from the widest layer to the narrowest. The layers overlap, so the darkness
    // builds up towards the middle.
    std::array<juce::uint8, 8> layers;
    // Offset and alpha of the contact patch, which is drawn after the layers.
    float cx, cy;
    juce::uint8 contact;
};

const ShadowSet mainKnobShadow{
    6.5f,  9.5f,   9.0f, 7.0f, 2.08f, 2.66f, {0x09, 0x0D, 0x10, 0x14, 0x18, 0x1B, 0x1F, 0x22},
    4.55f, 4.275f, 0x1D};
const ShadowSet rackKnobShadow{
    5.5f,  8.0f, 8.0f, 6.0f, 1.76f, 2.24f, {0x0B, 0x0F, 0x13, 0x18, 0x1C, 0x20, 0x24, 0x29},
    3.85f, 3.6f, 0x23};
const ShadowSet lampShadow{
    2.5f, 4.0f, 3.5f, 3.0f, 0.8f, 1.12f, {0x07, 0x0A, 0x0D, 0x10, 0x13, 0x16, 0x19, 0x1C}, 1.75f, 1.8f, 0x18};

struct ShadowStyle
{
    // A reference, so the set must outlive the style; shadowStyleOf binds it to the constants
    // above.
    const ShadowSet& set;
    float reach; // the shadow ends this far from the knob's centre, inside the scale printed round it
};

ShadowStyle shadowStyleOf(layout::Shadow shadow)
{
    switch (shadow)
    {
    case layout::Shadow::mainKnob:
        return {mainKnobShadow, 55.0f};
    case layout::Shadow::rackKnob:
        return {rackKnobShadow, 49.0f};
    case layout::Shadow::none:
        break;
    }
    // Shadow::none must be filtered out by the caller, as drawShadows does. The zero reach
    // returned here leaves an empty circle to draw in.
    jassertfalse;
    return {mainKnobShadow, 0.0f};
}

// The lamp's glass within the power button's area: its shadow is the glass's, not the bezel's.
const Rect lampGlass{274, 659, 24, 31};

// A blurred contact shadow: eight widening layers and a dark contact patch.
void drawSoftShadow(juce::Graphics& g, Rect area, const ShadowSet& p)
{
    // The base ellipse is inset by 6% of the width at the left and right and 7% of the height at
    // top and bottom: an area 100 wide gives a base 88 wide.
    const auto offX = 0.06f * area.getWidth();
    const auto offY = 0.07f * area.getHeight();
    const Rect base{area.getX() + offX + p.dx, area.getY() + offY + p.dy, area.getWidth() - 2.0f * offX,
                    area.getHeight() - 2.0f * offY};
    for (int i = 0; i < 8; ++i)
    {
        // t runs from 1 for the first, widest layer down to 0 for the last, which is the bare
        // base.
        const auto t = (float) (7 - i) / 7.0f;
        g.setColour(black(p.layers[(size_t) i]));
        // Growth and shift combine into a lopsided spread. For the main knob at t = 1 the left
        // edge moves out by 9 - 2.08 = 6.92 and the right edge by 9 + 2.08 = 11.08, so the shadow
        // leans to the right.
        g.fillEllipse(base.getX() - p.sx * t + p.mx * t, base.getY() - p.sy * t + p.my * t,
                      std::max(0.0f, base.getWidth() + 2.0f * p.sx * t),
                      std::max(0.0f, base.getHeight() + 2.0f * p.sy * t));
    }
    g.setColour(black(p.contact));
    // Before its offset the patch is centred across the area (16% + 68% + 16%) and covers 67% to
    // 93% of its height, so the shadow is darkest near the lower edge.
    g.fillEllipse(area.getX() + 0.16f * area.getWidth() + p.cx, area.getY() + 0.67f * area.getHeight() + p.cy,
                  0.68f * area.getWidth(), 0.26f * area.getHeight());
}

// ------------------------------------------------------------------ lettering tables

struct TrackedLegend
{
    const char* text;
    Rect area;
    float height;
    juce::Justification justification;
    juce::Colour colour;
    float tracking;
};

const TrackedLegend productLettering[] = {
    {"VORN",
     {188, 64, 205, 46},
     34.0f,
     juce::Justification::centredLeft,
     withAlphaByte(hardwareInk, 0xE6),
     15.0f},
    {"PASSIVE TUBE EQ",
     {188, 110, 245, 24},
     15.5f,
     juce::Justification::centredLeft,
     withAlphaByte(hardwareInk, 0xDB),
     4.8f},
};

const TrackedLegend transformerSwitchTitle[] = {
    {"XFMR",
     {152, 478, 88, 18},
     legibleHeight(12.5f),
     juce::Justification::centred,
     withAlphaByte(hardwareInk, 0xE0),
     2.6f},
};

const TrackedLegend brandLine{"VORN AUDIO   <>   HANDCRAFTED ANALOG CHARACTER",
                              {500, 0, 540, 14},
                              legibleHeight(11.0f),
                              juce::Justification::centred,
                              withAlphaByte(accentGold, 0xC7),
                              6.1f};

struct SizeLegend
{
    const char* text;
    Rect area;
    float height;
};

const SizeLegend sizeLegend[] = {{"SIZE", {1306, 68, 70, 21}, 13.0f}};

// The unit a parameter's values are written with ("dB", "Hz", "dB/oct"), as the panel prints it.
juce::String unitLegend(Param which)
{
    const auto& info = parameterInfo(which);
    if (*info.unit != 0)
        return info.unit;
    return info.text != nullptr ? info.text(info.start).fromFirstOccurrenceOf(" ", false, false)
                                : juce::String();
}

// The toggle's two positions, STD over the left half of the switch and EXT over the right.
const Rect transformerSwitchPositionAreas[] = {{137, 522, 54, 18}, {201, 522, 54, 18}};
constexpr float transformerSwitchPositionHeight = legibleHeight(11.0f);
// paintFaceplate indexes the areas by the words, so the two counts must agree.
static_assert(std::size(transformerSwitchPositionAreas) == layout::lfExtensionPanelWords.size());

struct GroupTitle
{
    const char* text;
    Rect area;
};

const GroupTitle sectionTitles[] = {
    {"LOW FREQUENCY", {158, 136, 500, 36}},
    {"HIGH FREQUENCY", {718, 136, 622, 36}},
};

const Rect sectionDividers[] = {{710, 151, 1, 410}, {1340, 151, 1, 410}};

// ------------------------------------------------------------------ scale tables

// The cut-frequency numerals stand 40 units from the selector's centre at 152, 270 and 28 degrees.
constexpr float cutNumeralRadius = 40.0f;
// Unit vectors (cos, sin) in screen coordinates, where y grows downwards, so 270 degrees points
// straight up. The first numeral lands 35.3 left of the centre and 18.8 below it.
const juce::Point<float> cutNumeralDirections[] = {
    {-0.88294759f, 0.46947156f}, {0.0f, -1.0f}, {0.88294759f, 0.46947156f}};
constexpr float cutNumeralWidth = 28.0f, cutNumeralHeight = 16.0f;

// Box widths of the oversampling legend, one per choice.
constexpr std::array<float, 5> oversamplingLabelWidths{48, 30, 30, 30, 38};
// drawOversamplingLegend indexes the widths by choice, so a new choice needs a width here too.
static_assert(oversamplingLabelWidths.size() == oversamplingChoices.size());

// ------------------------------------------------------------------ lamp

const Rect lampDimmer{272, 656, 28, 28};
// The small label goes with a pictured lamp, from its own file or the sheet. The large one goes
// with the vector lamp, whose glow reaches down to y = 640 + 60 = 700, where that label begins.
const Rect lampLabelSmall{266, 692, 40, 18};
const Rect lampLabelLarge{258, 700, 56, 22};

// ------------------------------------------------------------------ painting

void drawTrackedLegend(juce::Graphics& g, const TrackedLegend& legend, Rect area)
{
    drawTrackedText(g, legend.text, area, legend.height, legend.justification, legend.colour, legend.tracking,
                    0.0f);
}

void drawSilkScreened(juce::Graphics& g, const juce::String& text, Rect area, float height, float tracking,
                      float shadowDrop, juce::Colour colour)
{
    // The dark copy goes first and shadowDrop lower, so the coloured text covers it except for an
    // edge below the letters.
    drawTrackedText(g, text, area.translated(0.0f, shadowDrop), height, juce::Justification::centred,
                    black(0xC7), tracking, 0.0f);
    drawTrackedText(g, text, area, height, juce::Justification::centred, colour, tracking, 0.0f);
}

void drawElevenTickRing(juce::Graphics& g, juce::Point<float> centre)
{
    g.setColour(withAlphaByte(hardwareInk, 0xAD));
    for (int i = 0; i <= 10; ++i)
    {
        // In radians: starts at 140 degrees and sweeps 260, clockwise on screen. Tick 0 is at the
        // lower left, tick 5 at 270 degrees (straight up) and tick 10 at 400, which is 40 degrees,
        // at the lower right.
        const auto angle = 2.443461f + 4.537856f * (float) i / 10.0f;
        const juce::Point<float> direction{std::cos(angle), std::sin(angle)};
        const auto major = i % 5 == 0;
        // Ticks 0, 5 and 10 are 11 units long, the others 6.5. They share the outer radius of
        // 68.5, and even the longer ones start outside the knob shadows' reaches of 55 and 49.
        const auto inner = major ? 57.5f : 62.0f;
        g.drawLine({centre + direction * inner, centre + direction * 68.5f}, major ? 1.4f : 1.0f);
    }
}

void drawCutNumerals(juce::Graphics& g, Rect selector)
{
    g.setFont(juce::Font(legibleHeight(12.5f)));
    g.setColour(withAlphaByte(hardwareInk, 0xE0));
    const auto labels = positionLegends(Param::highAttenFreq);
    // The loop indexes the directions by label, and positionLegends gives one label for each whole
    // value up to end, so a changed range must fail to build here rather than read past the table.
    static_assert(std::size(cutNumeralDirections) == (size_t) parameterInfo(Param::highAttenFreq).end + 1);
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto at = selector.getCentre() + cutNumeralDirections[i] * cutNumeralRadius;
        g.drawText(labels[i], Rect(cutNumeralWidth, cutNumeralHeight).withCentre(at),
                   juce::Justification::centred, true);
    }
}

void drawVectorPlate(juce::Graphics& g, Rect plate)
{
    const auto cx = plate.getCentreX();
    juce::ColourGradient gradient(vectorPlateTop, cx, plate.getY(), vectorPlateBottom, cx, plate.getBottom(),
                                  false);
    gradient.addColour(0.48, hardwarePanel);
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(plate, 7.0f);

    const auto inner = plate.reduced(5.0f);
    g.setColour(black(0x03));
    // Faint lines every 5 units. Starting from a floored y keeps them on whole design units
    // whatever the plate's position.
    for (auto y = std::floor(inner.getY()) + 5.0f; y < inner.getBottom(); y += 5.0f)
        g.fillRect(Rect(inner.getX() + 2.0f, y, inner.getWidth() - 4.0f, 1.0f));

    // At least 1, since these are the divisors of the remainders below.
    const auto grainW = std::max(1, juce::roundToInt(inner.getWidth() - 10.0f));
    const auto grainH = std::max(1, juce::roundToInt(inner.getHeight() - 10.0f));
    // The grain comes from fixed multipliers and remainders instead of random numbers, so every
    // repaint puts the specks in the same places. Speck 1 sits at (73, 131) from the grain's
    // corner, 0.7 + 0.16 * 2 = 1.02 across, with alpha 0.01 + 0.003 * 2 = 0.016; it is black, as
    // only every third speck is white.
    for (int i = 0; i < 640; ++i)
    {
        const auto d = 0.7f + 0.16f * (float) ((17 * i) % 5);
        const auto alpha = 0.01f + 0.003f * (float) ((11 * i) % 9);
        g.setColour((i % 3 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha(alpha));
        g.fillEllipse(inner.getX() + 5.0f + (float) ((73 * i) % grainW),
                      inner.getY() + 5.0f + (float) ((131 * i) % grainH), d, d);
    }

    const auto streakW = std::max(1, juce::roundToInt(inner.getWidth()));
    const auto streakH = std::max(1, juce::roundToInt(inner.getHeight()));
    g.setColour(withAlphaByte(hardwareInk, 0x05));
    // Streaks are scattered in the same repeatable way, with lengths from 12 to 33 units.
    for (int j = 0; j < 36; ++j)
        g.fillRoundedRectangle(inner.getX() + (float) ((97 * j) % streakW),
                               inner.getY() + (float) ((181 * j) % streakH), 12.0f + (float) ((5 * j) % 22),
                               1.0f, 0.5f);
}

void drawVectorPanel(juce::Graphics& g, Rect panel)
{
    g.setGradientFill(juce::ColourGradient(vectorPanelTop, panel.getCentreX(), panel.getY(),
                                           vectorPanelBottom, panel.getCentreX(), panel.getBottom(), false));
    g.fillRoundedRectangle(panel, 4.0f);
}

void drawVectorEmblem(juce::Graphics& g)
{
    // The emblem has fixed coordinates around (136, 98), the centre of the box paintFaceplate
    // gives the logo picture, so either one sits in the same place.
    g.setColour(emblemInk);
    g.drawEllipse(109.5f, 71.5f, 53.0f, 53.0f, 2.464f);

    juce::Path diamond;
    diamond.startNewSubPath(136.0f, 82.63f);
    diamond.lineTo(151.37f, 98.0f);
    diamond.lineTo(136.0f, 113.37f);
    diamond.lineTo(120.63f, 98.0f);
    diamond.closeSubPath();
    g.strokePath(diamond,
                 juce::PathStrokeType(2.464f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const Rect ticks[] = {{122.3548f, 96.62016f, 5.2258f, 2.75968f},
                          {144.4194f, 96.62016f, 5.2258f, 2.75968f}};
    for (const auto& tick : ticks)
        g.fillRoundedRectangle(tick, 1.37984f);

    // Five bars 7.056 apart, mirrored about x = 136 and centred on y = 98. To move the emblem,
    // shift these numbers together with the circle, diamond and ticks.
    const Rect bars[] = {{119.704f, 91.84f, 4.368f, 12.32f},
                         {126.76f, 87.92f, 4.368f, 20.16f},
                         {133.816f, 83.16f, 4.368f, 29.68f},
                         {140.872f, 87.92f, 4.368f, 20.16f},
                         {147.928f, 91.84f, 4.368f, 12.32f}};
    for (const auto& bar : bars)
        g.fillRoundedRectangle(bar, 2.09664f);
}

void drawVectorOversamplingSelector(juce::Graphics& g)
{
    g.setColour(black(0x59));
    g.fillEllipse(721.0f, 631.0f, 94.0f, 94.0f);
    // A radial gradient centred near the disc's upper left, so the light seems to come from there.
    // The larger dark ellipse is drawn first and shows as a rim.
    g.setGradientFill(juce::ColourGradient(vectorOversamplingLight, 733.0f, 635.0f, vectorOversamplingDark,
                                           804.0f, 706.0f, true));
    g.fillEllipse(730.0f, 632.0f, 76.0f, 76.0f);
    // No pointer here: the selector's own drawing turns one over this base.
}

void drawCabinet(juce::Graphics& g)
{
    const Rect cabinet{7, 7, 1522, 786};
    g.setGradientFill(juce::ColourGradient(cabinetTop, 768.0f, 7.0f, cabinetBottom, 768.0f, 793.0f, false));
    g.fillRoundedRectangle(cabinet, 10.0f);
    g.setColour(black(0xEB));
    g.drawRoundedRectangle(cabinet, 10.0f, 3.0f);
    g.setColour(white(0x14));
    g.drawRoundedRectangle({12, 12, 1512, 776}, 8.0f, 1.2f);
}

void drawPlate(juce::Graphics& g, const EditorImages& images, const PlateLayout& layout)
{
    const auto& t = layout.plate;
    // The frame is painted twice, first 5 units lower, so a softer dark strip shows below it.
    // Where the plate has no picture of its own it is smaller than the frame, and the frame also
    // shows as a 9 unit border.
    g.setColour(black(0x8C));
    g.fillRoundedRectangle(layout.frame.withPosition(13.0f, 49.0f), 9.0f);
    g.setColour(black(0xB2));
    g.fillRoundedRectangle(layout.frame.withPosition(13.0f, 44.0f), 9.0f);

    if (images.realisticFaceplateTop.isValid())
        drawRealisticAssetStretched(
            g, sharperWhereTheScreenIsFine(g, images.realisticFaceplateTop, images.realisticFaceplateTop2x),
            t, 1.0f);
    else if (images.hardwarePartsSheet.isValid())
        drawAtlasPart(g, images.hardwarePartsSheet, t, sheetTopPlate, 1.0f);
    else
        drawVectorPlate(g, t);

    g.setColour(withAlphaByte(hardwarePanelDark, 0x8C));
    g.drawRoundedRectangle(t, 7.0f, 1.4f);
    g.setColour(white(0x26));
    g.drawLine(t.getX() + 8.0f, t.getY() + 4.0f, t.getRight() - 8.0f, t.getY() + 4.0f, 1.0f);

    struct ShadingBand
    {
        Rect area;
        juce::Point<float> from, to;
        juce::Colour fromColour, toColour;
    };
    // Four gradients darken the plate towards its edges. Each is fully transparent at its inner
    // end, so no seam shows where a band stops, and they overlap in the corners, which come out
    // darkest.
    const auto cx = t.getCentreX(), cy = t.getCentreY();
    const ShadingBand bands[] = {
        {{t.getX(), t.getY(), 125, t.getHeight()},
         {t.getX(), cy},
         {t.getX() + 120, cy},
         black(0x38),
         black(0)},
        {{t.getRight() - 125, t.getY(), 125, t.getHeight()},
         {t.getRight() - 125, cy},
         {t.getRight(), cy},
         black(0),
         black(0x38)},
        {{t.getX(), t.getY(), t.getWidth(), 95}, {cx, t.getY()}, {cx, t.getY() + 95}, black(0x2E), black(0)},
        {{t.getX(), t.getBottom() - 95, t.getWidth(), 95},
         {cx, t.getBottom() - 95},
         {cx, t.getBottom()},
         black(0),
         black(0x33)},
    };
    for (const auto& band : bands)
    {
        g.setGradientFill(juce::ColourGradient(band.fromColour, band.from, band.toColour, band.to, false));
        g.fillRect(band.area);
    }

    // The outline is drawn after the shading bands so that they do not dim it.
    g.setColour(withAlphaByte(hardwareInk, 0x75));
    g.drawRoundedRectangle(t, 7.0f, 1.5f);
}

void drawRackPanel(juce::Graphics& g, const EditorImages& images, const PlateLayout& layout)
{
    const auto& b = layout.panel;
    if (images.realisticBottomPanel.isValid())
        drawRealisticAssetStretched(
            g, sharperWhereTheScreenIsFine(g, images.realisticBottomPanel, images.realisticBottomPanel2x), b,
            1.0f);
    else if (images.hardwarePartsSheet.isValid())
        drawAtlasPart(g, images.hardwarePartsSheet, b, sheetRackPanel, 1.0f);
    else
        drawVectorPanel(g, b);

    g.setColour(black(0xC7));
    g.drawRoundedRectangle(b, 4.0f, 1.7f);
    g.setColour(white(0x0D));
    g.drawLine(b.getX() + 5.0f, b.getY() + 6.0f, b.getRight() - 5.0f, b.getY() + 6.0f, 1.0f);

    g.setColour(railColour);
    // The rail is 14 high, the same as the brand line's box, which paintFaceplate sets at this y
    // later.
    g.fillRoundedRectangle({13.0f, layout.railY, 1510.0f, 14.0f}, 4.0f);
    g.setColour(white(0x0F));
    g.drawLine(21.0f, layout.railY, 1515.0f, layout.railY, 1.0f);
}

void drawShadows(juce::Graphics& g)
{
    for (const auto& row : layout::children)
    {
        if (row.shadow == layout::Shadow::none)
            continue;
        // Numerals and dots stay on the bare plate, where they read.
        const auto style = shadowStyleOf(row.shadow);
        // Restores the clip at the end of each pass. Clip regions only ever shrink, so without
        // this the next knob's shadow would be cut to the overlap of two circles.
        const juce::Graphics::ScopedSaveState clip(g);
        const auto area = row.design.toFloat();
        juce::Path reach;
        // The circle is centred on the knob, not on the offset shadow, so the shadow is cut at the
        // same distance on every side.
        reach.addEllipse(Rect(2.0f * style.reach, 2.0f * style.reach).withCentre(area.getCentre()));
        g.reduceClipRegion(reach);
        drawSoftShadow(g, area, style.set);
    }
}

// The knobs' scales; the selectors' position names come later, over the legends.
void drawKnobScales(juce::Graphics& g)
{
    for (const auto& row : layout::children)
    {
        const auto area = row.design.toFloat();
        switch (row.scale)
        {
        case layout::Scale::numerals:
            drawKnobTicks(g, area);
            break;
        case layout::Scale::elevenTicks:
            drawElevenTickRing(g, area.getCentre());
            break;
        case layout::Scale::cutNumerals:
            drawCutNumerals(g, area);
            break;
        case layout::Scale::gainTrim:
            drawGainTrimScale(g, area);
            break;
        case layout::Scale::none:
        case layout::Scale::positions:
            break;
        }
    }
}

void drawSelectorScales(juce::Graphics& g)
{
    for (const auto& row : layout::children)
        if (row.scale == layout::Scale::positions)
            drawSelectorScale(g, row.design.toFloat(), positionLegends(*layout::parameterOf(row.child)),
                              row.scalePadding);
}

// Draws the legends of one style only, over every row, so paintFaceplate can place other layers
// between the styles.
void drawLegends(juce::Graphics& g, layout::LegendStyle style)
{
    for (const auto& row : layout::children)
        for (const auto& legend : row.legends)
        {
            if (legend.style != style)
                continue;
            const auto area = legend.area.toFloat();
            switch (legend.style)
            {
            case layout::LegendStyle::engraved:
                drawEngravedText(g, legend.text, area, legend.height);
                break;
            case layout::LegendStyle::unit:
                // The text comes from the parameter here, not from the legend, so a row with a
                // unit legend must have a parameter.
                drawEngravedText(g, unitLegend(*layout::parameterOf(row.child)), area, legend.height);
                break;
            case layout::LegendStyle::silkScreened:
                drawSilkScreened(g, legend.text, area, legend.height, legend.tracking, 1.3f, rackCream);
                break;
            case layout::LegendStyle::none:
                break;
            }
        }
}

void drawOversamplingLegend(juce::Graphics& g)
{
    const auto centre = designOf(Child::oversamplingSwitch).getCentre();
    const auto count = (int) oversamplingChoices.size();
    for (int i = 0; i < count; ++i)
    {
        // From 150 degrees over a sweep of 240: five choices stand 60 degrees apart, at 150, 210,
        // 270, 330 and 390. Dividing by count - 1 puts the last one at the end of the sweep and
        // needs at least two choices.
        const auto angle = 2.617994f + 4.18879f * (float) i / (float) (count - 1);
        const auto p = centre + juce::Point<float>(std::cos(angle), std::sin(angle)) * 42.0f;
        const auto boxWidth = oversamplingLabelWidths[(size_t) i];
        // The box is centred on its point. The third choice, straight up, is 30 wide and spans 15
        // to either side, from 50 to 34 units above the switch's centre.
        const Rect box{p.x - boxWidth / 2.0f, p.y - 8.0f, boxWidth, 16.0f};
        drawSilkScreened(g, oversamplingChoices[(size_t) i], box, legibleHeight(12.5f), 1.0f, 1.0f,
                         scaleCream);
    }
}

void drawPowerLamp(juce::Graphics& g, const EditorImages& images, bool on)
{
    auto label = lampLabelSmall;
    const auto lampPicture = designOf(Child::powerButton);
    if (images.realisticPilotLight.isValid())
    {
        // The same picture serves for both states: when off it is drawn at 38% opacity, then
        // darkened further by an ellipse over the glass.
        drawRealisticAssetStretched(
            g, sharperWhereTheScreenIsFine(g, images.realisticPilotLight, images.realisticPilotLight2x),
            lampPicture, on ? 1.0f : 0.38f);
        if (!on)
        {
            g.setColour(black(0x7A));
            g.fillEllipse(lampDimmer);
        }
    }
    else if (images.hardwarePartsSheet.isValid())
    {
        drawAtlasPart(g, images.hardwarePartsSheet, lampPicture, sheetPilotLamp, on ? 1.0f : 0.38f);
    }
    else
    {
        g.setColour(black(0xB8));
        g.fillEllipse(268.0f, 652.0f, 36.0f, 36.0f);
        // Base, glow and bulb share the centre (286, 670). Only the alphas of the glow and bulb
        // change with the state, so a lamp that is off still shows faintly.
        g.setColour(withAlphaByte(hardwareAmber, on ? 0x33 : 0x0A));
        g.fillEllipse(256.0f, 640.0f, 60.0f, 60.0f);
        g.setColour(withAlphaByte(hardwareAmber, on ? 0xD1 : 0x38));
        g.fillRoundedRectangle(281.0f, 657.0f, 10.0f, 26.0f, 5.0f);
        label = lampLabelLarge;
    }
    drawSilkScreened(g, "ON", label, 15.0f, 3.0f, 1.3f, rackCream);
}
} // namespace

// Fixes the widths at 1510 design units and takes the heights from the pictures' proportions, so a
// picture keeps its shape: one of 3020 by 1300 gives a plate 650 high. Without pictures the plate
// and panel heights are fixed.
PlateLayout computePlateLayout(const EditorImages& images)
{
    const auto& top = images.realisticFaceplateTop;
    const auto& bottom = images.realisticBottomPanel;
    PlateLayout layout;
    auto panelHeight = 205.0f;
    if (bottom.isValid())
        panelHeight = 1510.0f * (float) bottom.getHeight() / (float) bottom.getWidth();

    auto topHeight = 650.0f;
    if (top.isValid())
    {
        topHeight = 1510.0f * (float) top.getHeight() / (float) top.getWidth();
        layout.frame = {13.0f, 44.0f, 1510.0f, topHeight};
        layout.plate = layout.frame;
    }
    else
    {
        layout.frame = {13.0f, 44.0f, 1510.0f, 650.0f};
        layout.plate = {22.0f, 53.0f, 1492.0f, 632.0f};
    }

    // With both pictures the panel starts 4 units below the plate. Otherwise it starts at 570 and
    // covers the lower part of the plate, so the plate must be drawn first. With neither picture
    // it ends at 570 + 205 = 775 and the rail sits at 777.
    const auto panelY = top.isValid() && bottom.isValid() ? 44.0f + topHeight + 4.0f : 570.0f;
    layout.panel = {13.0f, panelY, 1510.0f, panelHeight};
    layout.railY = layout.panel.getBottom() + 2.0f;
    return layout;
}

// Gives one legend for each whole value from start to end, both included, so a legend's index is
// the value less start. Choices are looked up by the value itself. Other texts are cut at the
// first space, leaving the unit to unitLegend, and a text without a space stays whole.
juce::StringArray positionLegends(Param which)
{
    const auto& info = parameterInfo(which);
    juce::StringArray legends;
    for (auto i = (int) info.start; i <= (int) info.end; ++i)
    {
        if (info.kind == ParameterKind::choice)
            legends.add(info.choices[(size_t) i]);
        else if (info.text != nullptr)
            legends.add(info.text((float) i).upToFirstOccurrenceOf(" ", false, false));
        else
            legends.add(juce::String(i));
    }
    return legends;
}

void paintFaceplate(juce::Graphics& g, const EditorImages& images, int width, int height, bool powerOn)
{
    const auto transform = layout::DesignTransform::forWindow(width, height);
    // Filled before the transform is set, so the colour also covers the parts of the window
    // outside the scaled design.
    g.fillAll(letterboxColour);
    // Written as a negated comparison so that NaN returns here as well as zero and negative
    // scales.
    if (!(transform.scale > 0.0f))
        return;

    // Gives the caller its own transform back on return.
    const juce::Graphics::ScopedSaveState state(g);
    g.addTransform(transform.toAffine());
    const auto layout = computePlateLayout(images);

    drawCabinet(g);
    drawPlate(g, images, layout);
    drawRackPanel(g, images, layout);

    // Shadows go on after the plate and panel they fall on, and before the scales and legends,
    // which would otherwise be darkened.
    drawShadows(g);
    // Drawn directly, without the circular clip the knobs' shadows get.
    drawSoftShadow(g, lampGlass, lampShadow);

    if (images.realisticLogo.isValid())
        drawLogoFitted(g, images, {110, 72, 52, 52});
    else
        drawVectorEmblem(g);

    for (const auto& legend : productLettering)
        drawTrackedLegend(g, legend, legend.area);
    for (const auto& legend : sizeLegend)
        drawEngravedText(g, legend.text, legend.area, legend.height);

    for (const auto& title : sectionTitles)
        drawHardwareGroupTitle(g, title.area, title.text);

    g.setColour(withAlphaByte(hardwareInk, 0x57));
    for (const auto& divider : sectionDividers)
        g.fillRect(divider);

    drawKnobScales(g);

    drawLegends(g, layout::LegendStyle::engraved);
    drawLegends(g, layout::LegendStyle::unit);
    drawSelectorScales(g);

    for (const auto& legend : transformerSwitchTitle)
        drawTrackedLegend(g, legend, legend.area);
    for (size_t i = 0; i < layout::lfExtensionPanelWords.size(); ++i)
        drawEngravedText(g, layout::lfExtensionPanelWords[i], transformerSwitchPositionAreas[i],
                         transformerSwitchPositionHeight);

    // These must follow drawRackPanel, as its fill would cover any that lie on the panel.
    drawLegends(g, layout::LegendStyle::silkScreened);

    // The selector draws its own picture when either switch picture decoded.
    if (!images.realisticSwitchOversampling.isValid() && !images.realisticSwitchFrequency.isValid())
    {
        if (images.hardwarePartsSheet.isValid())
            drawAtlasPart(g, images.hardwarePartsSheet, {716, 604, 104, 132}, sheetOversamplingSwitch, 1.0f);
        else
            drawVectorOversamplingSelector(g);
    }

    drawOversamplingLegend(g);
    drawPowerLamp(g, images, powerOn);
    // The rail's position depends on the pictures, so the y in the table is replaced with the one
    // worked out for this paint.
    drawTrackedLegend(g, brandLine, brandLine.area.withY(layout.railY));
}
} // namespace vorn::editor
