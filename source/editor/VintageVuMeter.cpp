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

Point polar(Point centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

Rect roundedToUnits(Rect r)
{
    return {(float) juce::roundToInt(r.getX()), (float) juce::roundToInt(r.getY()),
            (float) juce::roundToInt(r.getWidth()), (float) juce::roundToInt(r.getHeight())};
}

void drawNeedle(juce::Graphics& g, Point start, Point tip)
{
    const Point drop{1.0f, 1.0f};
    g.setColour(black(0x3D));
    g.drawLine({start + drop, tip + drop}, 2.2f);
    g.setColour(withAlphaByte(hardwareRed, 0xEB));
    g.drawLine({start, tip}, 1.35f);
}

void drawPivotCap(juce::Graphics& g, Point pivot)
{
    g.setColour(vuPivotCap);
    g.fillEllipse(pivot.x - 4.5f, pivot.y - 4.5f, 9.0f, 9.0f);
    g.setColour(withAlphaByte(juce::Colours::white, 0x1A));
    g.drawEllipse(pivot.x - 4.0f, pivot.y - 4.0f, 8.0f, 8.0f, 0.7f);
}

void paintFacePicture(juce::Graphics& g, Rect bounds, const juce::Image& face, float angle, bool lit)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const Rect housing{0.02f * w, 0.05f * h, 0.96f * w, 0.90f * h};
    const auto corner = 0.12f * housing.getHeight();

    g.setColour(black(0x7A));
    g.fillRoundedRectangle(housing.translated(2.5f, 3.5f), 1.05f * corner);
    g.setGradientFill(juce::ColourGradient(vuHousingLight, housing.getTopLeft(), vuHousingDark,
                                           housing.getBottomRight(), true));
    g.fillRoundedRectangle(housing, corner);

    const auto bezel = housing.reduced(0.016f * housing.getWidth(), 0.028f * housing.getHeight());
    const auto faceArea = housing.reduced(0.055f * housing.getWidth(), 0.09f * housing.getHeight());

    g.setColour(withAlphaByte(juce::Colours::white, 0x14));
    g.drawRoundedRectangle(housing.reduced(0.8f), corner, 1.1f);
    g.setGradientFill(
        juce::ColourGradient(vuBezelLight, bezel.getTopLeft(), vuBezelDark, bezel.getBottomRight(), true));
    g.fillRoundedRectangle(bezel, 0.82f * corner);

    drawRealisticAssetStretched(g, face, faceArea, 1.0f);
    // The face is lit from behind; with the unit off the lamp is out.
    if (!lit)
    {
        g.setColour(black(0x73));
        g.fillRect(faceArea);
    }

    const Point pivot{faceArea.getX() + 0.5f * faceArea.getWidth(),
                      faceArea.getY() + 0.9f * faceArea.getHeight()};
    drawNeedle(g, pivot, polar(pivot, 0.39f * 0.98f * faceArea.getWidth(), angle));
    drawPivotCap(g, pivot);
    drawVuPivotMask(g, faceArea);

    g.setColour(black(0xAD));
    g.drawRoundedRectangle(housing.reduced(1.0f), corner, 1.6f);
}

void paintReferencePicture(juce::Graphics& g, const juce::Image& picture, Rect bounds, float angle)
{
    const auto area = bounds.reduced(0.01f * bounds.getWidth(), 0.01f * bounds.getHeight());
    const auto k = std::min(area.getWidth() / (float) picture.getWidth(),
                            area.getHeight() / (float) picture.getHeight());
    const auto fitted =
        Rect(k * (float) picture.getWidth(), k * (float) picture.getHeight()).withCentre(area.getCentre());
    drawRealisticAssetStretched(g, picture, fitted, 1.0f);

    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(roundedToUnits({fitted.getX() + 0.075f * fitted.getWidth(),
                                       fitted.getY() + 0.16f * fitted.getHeight(), 0.85f * fitted.getWidth(),
                                       0.51f * fitted.getHeight()})
                           .toNearestInt());
    const auto length = 0.362f * fitted.getWidth();
    const Point pivot{fitted.getX() + 0.5f * fitted.getWidth(), fitted.getY() + 0.78f * fitted.getHeight()};
    drawNeedle(g, polar(pivot, 0.19f * length, angle), polar(pivot, 0.96f * length, angle));
}

void paintSheetFace(juce::Graphics& g, const juce::Image& sheet, Rect bounds, float angle)
{
    drawAtlasPart(g, sheet, bounds, sheetVuFace, 1.0f);
    const Point pivot{0.5f * bounds.getWidth(), 0.9f * bounds.getHeight()};
    drawNeedle(g, pivot, polar(pivot, 0.39f * 0.98f * bounds.getWidth(), angle));
    drawPivotCap(g, pivot);
    drawVuPivotMask(g, bounds);
}

void paintVectorFace(juce::Graphics& g, Rect bounds, const juce::String& title, float angle)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto r = 0.075f * h;

    g.setColour(black(0x85));
    g.fillRoundedRectangle({4.0f, 5.0f, w, h}, r);
    g.setGradientFill(
        juce::ColourGradient(vuVectorHousingLight, 0.0f, 0.0f, vuVectorHousingDark, w, h, true));
    g.fillRoundedRectangle(bounds, r);
    g.setColour(black(0xD1));
    g.drawRoundedRectangle(bounds, r, 0.035f * h);

    const Rect face{0.055f * w, 0.15f * h, 0.89f * w, 0.70f * h};
    juce::ColourGradient faceFill(vuFaceTop, face.getCentreX(), face.getY(), vuFaceBottom, face.getCentreX(),
                                  face.getBottom(), false);
    faceFill.addColour(0.5, vuFaceMiddle);
    g.setGradientFill(faceFill);
    g.fillRoundedRectangle(face, 0.45f * r);
    g.setColour(black(0x7A));
    g.drawRoundedRectangle(face, 0.45f * r, 1.3f);

    const auto legendColour = withAlphaByte(hardwareInk, 0xB8);
    const auto legendHeight = std::min(face.getHeight(), 0.16f * h);
    g.setColour(legendColour);
    g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold", 0.085f * h));
    g.drawText(title, face.withHeight(legendHeight), juce::Justification::centred, true);

    const auto scaleTop = face.getY() + legendHeight;
    const auto x0 = face.getX() + 0.065f * w;
    const auto usable = std::max(face.getWidth() - 0.13f * w, 0.0f);
    const auto baseY = scaleTop + std::max(face.getHeight() - legendHeight - 0.11f * h, 0.0f);
    const Point pivot{x0 + 0.5f * usable, baseY + 0.28f * h};
    const auto radius = 0.58f * usable;

    // The ticks follow the picture faces' spread, which is wider than this face's own needle law.
    const auto tickLaw = needleLaws[(size_t) VuFacePath::facePicture];
    for (int i = 0; i <= 10; ++i)
    {
        const auto phi = tickLaw.startAngle + tickLaw.sweep * (float) i / 10.0f;
        const auto major = i % 5 == 0;
        const auto length = major ? 7.0f : 4.0f;
        g.drawLine({polar(pivot, radius - length, phi), polar(pivot, radius, phi)}, major ? 1.35f : 0.85f);
    }

    g.setColour(withAlphaByte(hardwareInk, 0xD1));
    g.setFont(juce::Font(0.095f * h));
    // Each number in a cell of its own, so a narrow face never cuts the row short.
    const char* const scaleNumbers[] = {"-20", "-10", "-7", "-5", "-3", "-1", "0"};
    const auto cellWidth = usable / (float) (std::size(scaleNumbers) - 1);
    const auto numbersHeight = std::max(baseY - scaleTop - 0.06f * h, 0.0f);
    for (size_t i = 0; i < std::size(scaleNumbers); ++i)
        g.drawFittedText(
            scaleNumbers[i],
            Rect(x0 + ((float) i - 0.5f) * cellWidth, scaleTop + 0.06f * h, cellWidth, numbersHeight)
                .toNearestInt(),
            juce::Justification::centredTop, 1, 0.7f);

    {
        // The pivot lies below the face; without the clip the needle would cross the housing.
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(roundedToUnits(face).toNearestInt());
        drawNeedle(g, pivot, polar(pivot, 0.98f * radius, angle));
        drawPivotCap(g, pivot);
    }
    drawVuPivotMask(g, {face.getX(), scaleTop, face.getWidth(), face.getHeight() - legendHeight});

    g.setColour(withAlphaByte(juce::Colours::white, 0x1C));
    g.fillRoundedRectangle({0.06f * w, 0.18f * h, 0.88f * w, 0.08f * h}, 0.36f * r);
}
} // namespace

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
    return needleLaws[(size_t) path];
}

float vuNeedleAngle(VuFacePath path, float level)
{
    const auto law = vuNeedleLaw(path);
    return law.startAngle + law.sweep * std::clamp(level, 0.0f, 1.0f);
}

void drawVuPivotMask(juce::Graphics& g, juce::Rectangle<float> face)
{
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(roundedToUnits(face).toNearestInt());
    const Rect e{face.getCentreX() - 0.11f * face.getWidth(), face.getBottom() - 0.0748f * face.getHeight(),
                 0.22f * face.getWidth(), 0.22f * face.getHeight()};
    g.setColour(vuPivotMask);
    g.fillEllipse(e);
    g.setColour(black(0xB2));
    g.drawEllipse(e, 1.2f);
    g.setColour(withAlphaByte(juce::Colours::white, 0x14));
    g.drawEllipse(e.getX() + 1.6f, e.getY() + 1.6f, std::max(0.0f, e.getWidth() - 3.2f),
                  std::max(0.0f, e.getHeight() - 3.2f), 0.8f);
}

void VintageVuMeter::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto path = vuFacePathFor(images);
    const auto angle = vuNeedleAngle(path, level);
    switch (path)
    {
    case VuFacePath::facePicture:
        paintFacePicture(g, bounds,
                         title == "OUTPUT" && images.realisticVuMeterAlt.isValid()
                             ? images.realisticVuMeterAlt
                             : images.realisticVuMeter,
                         angle, powered);
        break;
    case VuFacePath::referencePicture:
        paintReferencePicture(g, images.realisticVuMeterReference, bounds, angle);
        break;
    case VuFacePath::sheetFace:
        paintSheetFace(g, images.hardwarePartsSheet, bounds, angle);
        break;
    case VuFacePath::vectorFace:
        paintVectorFace(g, bounds, title, angle);
        break;
    }
}
} // namespace vorn::editor
