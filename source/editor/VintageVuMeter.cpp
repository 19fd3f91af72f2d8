/*
 * Paints a VU meter in one of four styles, chosen by which pictures are valid. Each style splits
 * into a still part, kept by StillLayer when there is a backdrop, and a needle part painted on
 * every pass. Both parts and the repaint boxes work from the same geometry functions, so a change
 * of proportions has to be made there and not in one painter. showLevel turns a new level into an
 * angle and repaints just the boxes around the old and the new needle, provided the tip has moved
 * far enough to be seen.
 */
#include "editor/VintageVuMeter.h"

#include "editor/Images.h"
#include "editor/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::editor
{
namespace
{
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

// The part of the parts sheet that holds the meter face, in the sheet's own pixels: x, y, width,
// height.
const juce::Rectangle<int> sheetVuFace{762, 532, 280, 140};

// In the order of VuFacePath; the face picture and the sheet face share one printed scale.
constexpr std::array<VuNeedleLaw, 4> needleLaws{{
    {3.6302848f, 1.9896755f}, // 208 to 322 degrees
    {4.049164f, 1.5358896f},  // 232 to 320 degrees
    {3.6302848f, 1.9896755f},
    {3.7102847f, 1.8296757f}, // about 212.6 to 317.4 degrees
}};

juce::Colour black(juce::uint8 alpha)
{
    return withAlphaByte(juce::Colours::black, alpha);
}

// Angles are in radians and, since y grows downwards, turn clockwise from the right: 270 degrees
// points straight up, 208 to the lower left of that arc and 322 to its right.
Point polar(Point centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// The needle runs along a ray from the pivot, from one radius to another.
struct NeedleGeometry
{
    Point pivot;
    float from, to;
    // A needle that begins at its pivot returns the pivot itself, with no trigonometry.
    Point start(float angle) const { return from == 0.0f ? pivot : polar(pivot, from, angle); }
    Point tip(float angle) const { return polar(pivot, to, angle); }
};

// Position and size are rounded separately, so the right edge may differ from its own rounding: x
// 10.4 with width 20.3 gives 10 and 20, ending at 30, although 30.7 alone would round to 31.
Rect roundedToUnits(Rect r)
{
    return {(float) juce::roundToInt(r.getX()), (float) juce::roundToInt(r.getY()),
            (float) juce::roundToInt(r.getWidth()), (float) juce::roundToInt(r.getHeight())};
}

// The shadow goes first so that the red line lies over it. It reaches farthest from the needle's
// axis: 1 unit of offset and half of its 2.2 width, 2.1 in all. needleMargin must stay larger than
// that, or a moving needle leaves traces.
void drawNeedle(juce::Graphics& g, Point start, Point tip)
{
    const Point drop{1.0f, 1.0f};
    g.setColour(black(0x3D));
    g.drawLine({start + drop, tip + drop}, 2.2f);
    g.setColour(withAlphaByte(hardwareRed, 0xEB));
    g.drawLine({start, tip}, 1.35f);
}

// Drawn after the needle to cover its root. The cap's size is fixed in units and does not grow
// with the meter.
void drawPivotCap(juce::Graphics& g, Point pivot)
{
    g.setColour(vuPivotCap);
    g.fillEllipse(pivot.x - 4.5f, pivot.y - 4.5f, 9.0f, 9.0f);
    g.setColour(withAlphaByte(juce::Colours::white, 0x1A));
    g.drawEllipse(pivot.x - 4.0f, pivot.y - 4.0f, 8.0f, 8.0f, 0.7f);
}

// The painters unpack this by position, so the order of the members matters.
struct FacePictureGeometry
{
    Rect housing;
    float corner;
    Rect faceArea;
};

// For bounds of 200 x 120 the housing is 192 x 108 at (4, 6) with a corner of 12.96, and the face
// area is 170.88 x 88.56 at (14.56, 15.72).
FacePictureGeometry facePictureGeometry(Rect bounds)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const Rect housing{0.02f * w, 0.05f * h, 0.96f * w, 0.90f * h};
    const auto corner = 0.12f * housing.getHeight();
    return {housing, corner, housing.reduced(0.055f * housing.getWidth(), 0.09f * housing.getHeight())};
}

// With the same 200 x 120 bounds the pivot is at about (100, 95.4), a tenth of the face's height
// above its bottom edge, and the needle is about 65.3 long.
NeedleGeometry facePictureNeedle(Rect bounds)
{
    const auto faceArea = facePictureGeometry(bounds).faceArea;
    const Point pivot{faceArea.getX() + 0.5f * faceArea.getWidth(),
                      faceArea.getY() + 0.9f * faceArea.getHeight()};
    return {pivot, 0.0f, 0.39f * 0.98f * faceArea.getWidth()};
}

// Works from the back to the front: shadow, housing, rim light, bezel, face picture, and last the
// dimming. The dark outline of the housing is left to the needle pass.
void paintFacePictureStill(juce::Graphics& g, Rect bounds, const juce::Image& face, bool lit)
{
    const auto [housing, corner, faceArea] = facePictureGeometry(bounds);

    g.setColour(black(0x7A));
    g.fillRoundedRectangle(housing.translated(2.5f, 3.5f), 1.05f * corner);
    g.setGradientFill(juce::ColourGradient(vuHousingLight, housing.getTopLeft(), vuHousingDark,
                                           housing.getBottomRight(), true));
    g.fillRoundedRectangle(housing, corner);

    const auto bezel = housing.reduced(0.016f * housing.getWidth(), 0.028f * housing.getHeight());

    g.setColour(withAlphaByte(juce::Colours::white, 0x14));
    g.drawRoundedRectangle(housing.reduced(0.8f), corner, 1.1f);
    g.setGradientFill(
        juce::ColourGradient(vuBezelLight, bezel.getTopLeft(), vuBezelDark, bezel.getBottomRight(), true));
    g.fillRoundedRectangle(bezel, 0.82f * corner);

    drawRealisticAssetStretched(g, face, faceArea, 1.0f);
    // The face is lit from behind; with the unit off the lamp is out.
    if (!lit)
    {
        // Black at 0x73 of 255 takes away about 45 % of the light. It lies in the still part, so
        // the needle is not dimmed, and a power change has to reach the layer's key through the
        // appearance.
        g.setColour(black(0x73));
        g.fillRect(faceArea);
    }
}

// The order matters: the cap covers the needle's root, and the mask covers the lower part of the
// cap.
void paintFacePictureNeedle(juce::Graphics& g, Rect bounds, float angle)
{
    const auto [housing, corner, faceArea] = facePictureGeometry(bounds);
    const auto needle = facePictureNeedle(bounds);
    drawNeedle(g, needle.start(angle), needle.tip(angle));
    drawPivotCap(g, needle.pivot);
    // A needle's repaint seldom reaches the mask or the rim, and stroking them costs more than the needle.
    if (g.clipRegionIntersects(vuPivotMaskArea(faceArea)))
        drawVuPivotMask(g, faceArea);

    // The outline is 1.6 wide and lies 1 unit inside the housing, so it stays within 1.8 units of
    // the edge; a reach of 3 leaves room for smoothing. At the corners the curve swings further
    // inwards, hence the larger squares.
    const auto rimReach = 3.0f, cornerReach = corner + rimReach;
    const auto rimParts = std::array{
        housing.withHeight(rimReach),
        housing.withTrimmedTop(housing.getHeight() - rimReach),
        housing.withWidth(rimReach),
        housing.withTrimmedLeft(housing.getWidth() - rimReach),
        housing.withSize(cornerReach, cornerReach),
        housing.withTrimmedLeft(housing.getWidth() - cornerReach).withHeight(cornerReach),
        housing.withTrimmedTop(housing.getHeight() - cornerReach).withWidth(cornerReach),
        housing.withTrimmedLeft(housing.getWidth() - cornerReach)
            .withTrimmedTop(housing.getHeight() - cornerReach),
    };
    // Testing the whole housing would be no use, since the needle moves inside it: the strips and
    // corner squares are tested one by one.
    if (std::any_of(rimParts.begin(), rimParts.end(),
                    [&g](Rect r) { return g.clipRegionIntersects(r.getSmallestIntegerContainer()); }))
    {
        g.setColour(black(0xAD));
        g.drawRoundedRectangle(housing.reduced(1.0f), corner, 1.6f);
    }
}

// Fits the picture inside the bounds, less 1 % on each side, keeping its aspect. A 200 x 100
// picture in 120 x 90 bounds has 117.6 x 88.2 to fill, so k is 0.588 and the result is 117.6 x
// 58.8, centred. The picture must be valid, because its size is a divisor.
Rect referenceFitted(const juce::Image& picture, Rect bounds)
{
    const auto area = bounds.reduced(0.01f * bounds.getWidth(), 0.01f * bounds.getHeight());
    const auto k = std::min(area.getWidth() / (float) picture.getWidth(),
                            area.getHeight() / (float) picture.getHeight());
    return Rect(k * (float) picture.getWidth(), k * (float) picture.getHeight()).withCentre(area.getCentre());
}

// This needle starts 19 % of the length away from the pivot, and its painter draws no cap. For a
// fitted width of 117.6 the length is about 42.6, and the line runs from radius 8.1 to 40.9.
NeedleGeometry referenceNeedle(const juce::Image& picture, Rect bounds)
{
    const auto fitted = referenceFitted(picture, bounds);
    const auto length = 0.362f * fitted.getWidth();
    const Point pivot{fitted.getX() + 0.5f * fitted.getWidth(), fitted.getY() + 0.78f * fitted.getHeight()};
    return {pivot, 0.19f * length, 0.96f * length};
}

void paintReferencePictureStill(juce::Graphics& g, const juce::Image& picture, Rect bounds)
{
    drawRealisticAssetStretched(g, picture, referenceFitted(picture, bounds), 1.0f);
}

void paintReferencePictureNeedle(juce::Graphics& g, const juce::Image& picture, Rect bounds, float angle)
{
    const auto fitted = referenceFitted(picture, bounds);
    const juce::Graphics::ScopedSaveState state(g);
    // Keeps the needle within the picture's window, from 7.5 to 92.5 % across and 16 to 67 % down.
    // The pivot at 78 % lies below it. The saved state puts the former clip back on return.
    g.reduceClipRegion(roundedToUnits({fitted.getX() + 0.075f * fitted.getWidth(),
                                       fitted.getY() + 0.16f * fitted.getHeight(), 0.85f * fitted.getWidth(),
                                       0.51f * fitted.getHeight()})
                           .toNearestInt());
    const auto needle = referenceNeedle(picture, bounds);
    drawNeedle(g, needle.start(angle), needle.tip(angle));
}

// The same proportions as facePictureNeedle, but taken from the whole meter because the sheet's
// face fills it. Only width and height are used, so the bounds must start at (0, 0), as local
// bounds do.
NeedleGeometry sheetNeedle(Rect bounds)
{
    return {{0.5f * bounds.getWidth(), 0.9f * bounds.getHeight()}, 0.0f, 0.39f * 0.98f * bounds.getWidth()};
}

void paintSheetFaceStill(juce::Graphics& g, const juce::Image& sheet, Rect bounds)
{
    drawAtlasPart(g, sheet, bounds, sheetVuFace, 1.0f);
}

// The mask follows the whole bounds for the same reason and is drawn at every pass, without the
// clip test of the face picture.
void paintSheetFaceNeedle(juce::Graphics& g, Rect bounds, float angle)
{
    const auto needle = sheetNeedle(bounds);
    drawNeedle(g, needle.start(angle), needle.tip(angle));
    drawPivotCap(g, needle.pivot);
    drawVuPivotMask(g, bounds);
}

// paintVectorFaceStill unpacks these by position, so a member added or moved here has to be
// matched there.
struct VectorFaceGeometry
{
    float r;
    Rect face;
    float legendHeight, scaleTop, x0, usable, baseY;
    Point pivot;
    float radius;
};

// For 200 x 100 the face is 178 x 70 at (11, 15), the legend 16 high, and the scale 152 wide from
// x 24. baseY is 74, the pivot (100, 102) and the radius about 88. The pivot is thus below the
// face's bottom edge at 85. The max calls keep the scale's width and depth from going negative.
VectorFaceGeometry vectorFaceGeometry(Rect bounds)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    VectorFaceGeometry v;
    v.r = 0.075f * h;
    v.face = {0.055f * w, 0.15f * h, 0.89f * w, 0.70f * h};
    v.legendHeight = std::min(v.face.getHeight(), 0.16f * h);
    v.scaleTop = v.face.getY() + v.legendHeight;
    v.x0 = v.face.getX() + 0.065f * w;
    v.usable = std::max(v.face.getWidth() - 0.13f * w, 0.0f);
    v.baseY = v.scaleTop + std::max(v.face.getHeight() - v.legendHeight - 0.11f * h, 0.0f);
    v.pivot = {v.x0 + 0.5f * v.usable, v.baseY + 0.28f * h};
    v.radius = 0.58f * v.usable;
    return v;
}

NeedleGeometry vectorNeedle(Rect bounds)
{
    const auto v = vectorFaceGeometry(bounds);
    return {v.pivot, 0.0f, 0.98f * v.radius};
}

void paintVectorFaceStill(juce::Graphics& g, Rect bounds, const juce::String& title)
{
    // The legend, the ticks and the numbers are all still; the needle pass adds the pivot mask and
    // the gloss over them.
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto [r, face, legendHeight, scaleTop, x0, usable, baseY, pivot, radius] =
        vectorFaceGeometry(bounds);

    g.setColour(black(0x85));
    g.fillRoundedRectangle({4.0f, 5.0f, w, h}, r);
    g.setGradientFill(
        juce::ColourGradient(vuVectorHousingLight, 0.0f, 0.0f, vuVectorHousingDark, w, h, true));
    g.fillRoundedRectangle(bounds, r);
    g.setColour(black(0xD1));
    g.drawRoundedRectangle(bounds, r, 0.035f * h);

    juce::ColourGradient faceFill(vuFaceTop, face.getCentreX(), face.getY(), vuFaceBottom, face.getCentreX(),
                                  face.getBottom(), false);
    faceFill.addColour(0.5, vuFaceMiddle);
    g.setGradientFill(faceFill);
    g.fillRoundedRectangle(face, 0.45f * r);
    g.setColour(black(0x7A));
    g.drawRoundedRectangle(face, 0.45f * r, 1.3f);

    const auto legendColour = withAlphaByte(hardwareInk, 0xB8);
    g.setColour(legendColour);
    g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold", 0.085f * h));
    g.drawText(title, face.withHeight(legendHeight), juce::Justification::centred, true);

    // The ticks follow the picture faces' spread, which is wider than this face's own needle law.
    const auto tickLaw = needleLaws[(size_t) VuFacePath::facePicture];
    for (int i = 0; i <= 10; ++i)
    {
        // Ticks 0, 5 and 10 are the long ones. Tick 5 stands at 208 + 114 / 2 = 265 degrees, and
        // each tick runs inwards from the scale's radius.
        const auto phi = tickLaw.startAngle + tickLaw.sweep * (float) i / 10.0f;
        const auto major = i % 5 == 0;
        const auto length = major ? 7.0f : 4.0f;
        g.drawLine({polar(pivot, radius - length, phi), polar(pivot, radius, phi)}, major ? 1.35f : 0.85f);
    }

    g.setColour(withAlphaByte(hardwareInk, 0xD1));
    g.setFont(juce::Font(0.095f * h));
    // Each number in a cell of its own, so a narrow face never cuts the row short.
    const char* const scaleNumbers[] = {"-20", "-10", "-7", "-5", "-3", "-1", "0"};
    // Seven numbers make six steps, as the first and the last are centred on the scale's ends.
    // With 152 usable units from x 24 a cell is about 25.3 wide: "-20" is centred at 24 and "0" at
    // 176.
    const auto cellWidth = usable / (float) (std::size(scaleNumbers) - 1);
    const auto numbersHeight = std::max(baseY - scaleTop - 0.06f * h, 0.0f);
    for (size_t i = 0; i < std::size(scaleNumbers); ++i)
        g.drawFittedText(
            scaleNumbers[i],
            Rect(x0 + ((float) i - 0.5f) * cellWidth, scaleTop + 0.06f * h, cellWidth, numbersHeight)
                .toNearestInt(),
            juce::Justification::centredTop, 1, 0.7f);
}

void paintVectorFaceNeedle(juce::Graphics& g, Rect bounds, float angle)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto v = vectorFaceGeometry(bounds);
    const auto needle = vectorNeedle(bounds);
    {
        // The pivot lies below the face; without the clip the needle would cross the housing.
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(roundedToUnits(v.face).toNearestInt());
        drawNeedle(g, needle.start(angle), needle.tip(angle));
        drawPivotCap(g, needle.pivot);
    }
    // The clip has been restored by now, and the mask sets one of its own. Its area starts below
    // the legend but shares the face's bottom edge, where the mask sits.
    drawVuPivotMask(g, {v.face.getX(), v.scaleTop, v.face.getWidth(), v.face.getHeight() - v.legendHeight});

    g.setColour(withAlphaByte(juce::Colours::white, 0x1C));
    // The gloss lies over the needle, so it cannot move into the still part without changing the
    // picture.
    g.fillRoundedRectangle({0.06f * w, 0.18f * h, 0.88f * w, 0.08f * h}, 0.36f * v.r);
}
} // namespace

// The first valid picture in this order wins, and the vector face needs none. Callers ask again
// each time they paint or measure, so clearing the pictures changes the style at the next paint.
VuFacePath vuFacePathFor(const EditorImages& images)
{
    if (images.realisticVuMeter.isValid())
        return VuFacePath::facePicture;
    if (images.realisticVuMeterReference.isValid())
        return VuFacePath::referencePicture;
    if (images.hardwarePartsSheet.isValid())
        return VuFacePath::sheetFace;
    return VuFacePath::vectorFace;
}

VuNeedleLaw vuNeedleLaw(VuFacePath path)
{
    // The enumerator is the index, so needleLaws must keep one entry for each path, in the enum's
    // order.
    return needleLaws[(size_t) path];
}

// Level 0 is the left end of the sweep and 1 the right; anything beyond stops there. On the face
// picture 0.5 gives 265 degrees, and 1.2 gives 322 just as 1 does.
float vuNeedleAngle(VuFacePath path, float level)
{
    const auto law = vuNeedleLaw(path);
    return law.startAngle + law.sweep * std::clamp(level, 0.0f, 1.0f);
}

namespace
{
Rect pivotMaskEllipse(Rect face)
{
    return {face.getCentreX() - 0.11f * face.getWidth(), face.getBottom() - 0.0748f * face.getHeight(),
            0.22f * face.getWidth(), 0.22f * face.getHeight()};
}
} // namespace

juce::Rectangle<int> vuPivotMaskArea(juce::Rectangle<float> face)
{
    // Two units cover the outer half of the 1.2 outline and its smoothing. The face-picture
    // painter tests this area against the clip, so it must not be smaller than what
    // drawVuPivotMask paints.
    return pivotMaskEllipse(face).expanded(2.0f).getSmallestIntegerContainer();
}

void drawVuPivotMask(juce::Graphics& g, juce::Rectangle<float> face)
{
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(roundedToUnits(face).toNearestInt());
    const auto e = pivotMaskEllipse(face);
    g.setColour(vuPivotMask);
    g.fillEllipse(e);
    g.setColour(black(0xB2));
    g.drawEllipse(e, 1.2f);
    g.setColour(withAlphaByte(juce::Colours::white, 0x14));
    // A light inner ring 1.6 units inside the dark one; the size stops at 0 on a very small face.
    g.drawEllipse(e.getX() + 1.6f, e.getY() + 1.6f, std::max(0.0f, e.getWidth() - 3.2f),
                  std::max(0.0f, e.getHeight() - 3.2f), 0.8f);
}

namespace
{
// Must return the same geometry as the painter of each path uses, because the repaint boxes are
// worked out from it; a difference would leave parts of an old needle on the screen.
NeedleGeometry needleGeometry(VuFacePath path, const EditorImages& images, Rect bounds)
{
    switch (path)
    {
    case VuFacePath::facePicture:
        return facePictureNeedle(bounds);
    case VuFacePath::referencePicture:
        return referenceNeedle(images.realisticVuMeterReference, bounds);
    case VuFacePath::sheetFace:
        return sheetNeedle(bounds);
    case VuFacePath::vectorFace:
        break;
    }
    return vectorNeedle(bounds);
}
} // namespace

juce::String vuMeterTooltip(const juce::String& meterTitle)
{
    // Any title other than "OUTPUT" is taken as the input meter, here and in the constructor.
    const auto which = meterTitle == "OUTPUT" ? "Output level" : "Input level";
    // The minus signs are literals of their own because a hex escape would otherwise take in the
    // digits after it, and fromUTF8 decodes their three bytes.
    return juce::String(which) + juce::String::fromUTF8(": the needle follows the peak level. 0 VU is about "
                                                        "\xe2\x88\x92"
                                                        "3 dBFS peak on a sine; a mix at "
                                                        "\xe2\x88\x92"
                                                        "18 dBFS RMS sits near "
                                                        "\xe2\x88\x92"
                                                        "20 VU, at the left.");
}

VintageVuMeter::VintageVuMeter(const juce::String& meterTitle, const EditorImages& pictures, Backdrop* behind)
    : title(meterTitle), images(pictures)
{
    setTooltip(vuMeterTooltip(meterTitle));
    setTitle(meterTitle == "OUTPUT" ? "Output level" : "Input level");
    setBackdrop(behind);
}

void VintageVuMeter::paintStill(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    switch (vuFacePathFor(images))
    {
    case VuFacePath::facePicture:
    {
        // Only the output meter has a second face; without a valid one it shows the same picture
        // as the input meter.
        const auto alt = title == "OUTPUT" && images.realisticVuMeterAlt.isValid();
        // A finer face only in place of its own 1x card, so both meters keep their paper at every scale.
        const auto& face =
            alt ? sharperWhereTheScreenIsFine(g, images.realisticVuMeterAlt, images.realisticVuMeterAlt2x)
                : sharperWhereTheScreenIsFine(g, images.realisticVuMeter, images.realisticVuMeter2x);
        paintFacePictureStill(g, bounds, face, powered);
        break;
    }
    case VuFacePath::referencePicture:
        paintReferencePictureStill(g, images.realisticVuMeterReference, bounds);
        break;
    case VuFacePath::sheetFace:
        paintSheetFaceStill(g, images.hardwarePartsSheet, bounds);
        break;
    case VuFacePath::vectorFace:
        paintVectorFaceStill(g, bounds, title);
        break;
    }
}

void VintageVuMeter::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto path = vuFacePathFor(images);
    const auto angle = vuNeedleAngle(path, level);
    // Packs all that paintStill depends on, beyond size and backdrop, into one number: path value
    // 2 gives 5 with the power on and 4 with it off. The level stays out, or each needle step
    // would paint the still picture again.
    const auto appearance = (juce::uint32) path * 2u + (powered ? 1u : 0u);
    if (backdrop == nullptr || !stillLayer.draw(g, *this, *backdrop, appearance,
                                                [this](juce::Graphics& still) { paintStill(still); }))
    {
        // With a backdrop set the component is opaque, so what lies behind has to be painted here
        // when the layer declines.
        if (backdrop != nullptr)
            backdrop->paintBehind(g, *this);
        paintStill(g);
    }

    switch (path)
    {
    case VuFacePath::facePicture:
        paintFacePictureNeedle(g, bounds, angle);
        break;
    case VuFacePath::referencePicture:
        paintReferencePictureNeedle(g, images.realisticVuMeterReference, bounds, angle);
        break;
    case VuFacePath::sheetFace:
        paintSheetFaceNeedle(g, bounds, angle);
        break;
    case VuFacePath::vectorFace:
        paintVectorFaceNeedle(g, bounds, angle);
        break;
    }
}

namespace
{
// The line's width, its drop shadow and the edge's smoothing.
constexpr float needleMargin = 3.0f;
// Each box of a repaint costs a clear, a copy to the screen and a pass of every drawing over it: a
// slanted needle is covered by two boxes, its inner and its outer half, a steep or flat one by one.
constexpr float slantForTwoBoxes = 24.0f;
} // namespace

// The box around a single needle position, with needleMargin on every side; the pivot cap and the
// mask are not counted in.
juce::Rectangle<int> VintageVuMeter::needleArea(float atLevel) const
{
    const auto path = vuFacePathFor(images);
    const auto needle = needleGeometry(path, images, getLocalBounds().toFloat());
    const auto angle = vuNeedleAngle(path, atLevel);
    return Rect::findAreaContainingPoints(std::array{needle.start(angle), needle.tip(angle)}.data(), 2)
        .expanded(needleMargin)
        .getSmallestIntegerContainer();
}

// The boxes cover both the old position, to clear it, and the new one, to draw it. The second is
// empty when one is enough, and callers have to skip it.
std::array<juce::Rectangle<int>, 2> VintageVuMeter::repaintBoxes(float from, float to) const
{
    const auto path = vuFacePathFor(images);
    const auto needle = needleGeometry(path, images, getLocalBounds().toFloat());
    const auto a = vuNeedleAngle(path, from), b = vuNeedleAngle(path, to);
    const std::array ends{needle.start(a), needle.tip(a), needle.start(b), needle.tip(b)};
    const auto box = [](std::initializer_list<Point> points)
    {
        return Rect::findAreaContainingPoints(points.begin(), (int) points.size())
            .expanded(needleMargin)
            .getSmallestIntegerContainer();
    };
    const auto whole = box({ends[0], ends[1], ends[2], ends[3]});
    // The shorter side of the common box tells how slanted the needle is. A box of 12 x 60 has 12,
    // below 24, and stays whole; one of 60 x 40 has 40 and is split, since a single box would be
    // mostly empty corners.
    const auto slant = std::min(whole.getWidth(), whole.getHeight());
    if (slant < slantForTwoBoxes)
        return {whole, {}};
    const auto mid = [](Point p, Point q) { return p + (q - p) * 0.5f; };
    const auto midA = mid(ends[0], ends[1]), midB = mid(ends[2], ends[3]);
    // Both boxes include the two midpoints and are widened by the margin, so they overlap and
    // leave no gap along the needle.
    return {box({ends[0], midA, ends[2], midB}), box({midA, ends[1], midB, ends[3]})};
}

void VintageVuMeter::showLevel(float newLevel)
{
    if (newLevel == level)
        return;
    level = newLevel;
    // A move of the tip by less than a pixel on the screen shows nothing; the margins cover what it leaves.
    const auto path = vuFacePathFor(images);
    // The radius of the tip: times the change of angle in radians, it gives the length of the
    // tip's path in units.
    const auto length = needleGeometry(path, images, getLocalBounds().toFloat()).to;
    const auto tipMove = length * std::abs(vuNeedleAngle(path, level) - vuNeedleAngle(path, repaintedLevel));
    // The move is measured from the last repainted level, not from the last reading, so small
    // steps add up. With a needle of 65.3 and a sweep of 1.99 at scale 1, a step of 0.005 moves
    // the tip 0.65 pixels and waits; a second one makes 1.3 and repaints.
    if (tipMove * juce::Component::getApproximateScaleFactorForComponent(this) < 1.0f)
        return;
    // Must come before repaintedLevel moves on, as it still needs the place where the needle was
    // last drawn.
    const auto boxes = repaintBoxes(repaintedLevel, level);
    repaintedLevel = level;
    for (const auto& r : boxes)
        if (!r.isEmpty())
            repaint(r);
}

void VintageVuMeter::setBackdrop(Backdrop* behind)
{
    backdrop = behind;
    setOpaque(behind != nullptr);
    // A picture made over the former backdrop could otherwise pass for current, as the key holds a
    // generation number but not whose it is.
    stillLayer.forget();
}
} // namespace vorn::editor
