/*
 * Draws the editor's rotary controls and buttons, using pictures where they decoded and vector
 * shapes where they did not. For a slider, the component name gives its kind and the kind gives
 * its area; half the area's shorter side then sets the scale for the disc, cap, pointer and focus
 * ring. A button's name likewise picks between the toggle, the preset display and the plain style.
 * Both drawing callbacks set up the focus mark before they paint, so that it lands on top
 * whichever branch returns. The LED-ring strips for the unpowered state are made on first use and
 * kept for later paints.
 */
#include "editor/VornLookAndFeel.h"

#include "editor/Images.h"
#include "editor/Layout.h"
#include "editor/Palette.h"

namespace vorn::editor::hardware
{
// An exact match on the component name; any other name, an empty one included, is treated as a
// large knob. Renaming a selector component therefore changes its size, picture and focus ring.
ControlKind controlKindForName(const juce::String& componentName)
{
    if (componentName == "frequency-switch")
        return ControlKind::frequencySelector;
    if (componentName == "oversampling-switch")
        return ControlKind::oversamplingSelector;
    return ControlKind::largeKnob;
}

juce::Rectangle<float> knobArea(juce::Rectangle<int> bounds, ControlKind kind)
{
    auto x = (float) bounds.getX() + 1.0f, y = (float) bounds.getY() + 1.0f;
    // Clamped here and again after the margin, so bounds too small for the insets give an empty
    // area and not a negative size.
    auto w = (float) std::max(bounds.getWidth() - 2, 0), h = (float) std::max(bounds.getHeight() - 2, 0);
    if (isSelector(kind))
    {
        x += 4.0f;
        y += 4.0f;
        w = std::max(w - 8.0f, 0.0f);
        h = std::max(h - 8.0f, 0.0f);
    }
    else
    {
        const auto insetX = 0.085f * w, insetY = 0.085f * h;
        x += insetX;
        y += insetY;
        w = std::max(w - 2.0f * insetX, 0.0f);
        h = std::max(h - 2.0f * insetY, 0.0f);
    }
    // The shift is a fraction of the size already reduced, and it moves the area right and down
    // without resizing it. The 83-unit large knob above moves by 0.83 and 1.494, to 10.33, 10.994.
    const auto shiftX = isSelector(kind) ? 0.008f : 0.01f;
    const auto shiftY = isSelector(kind) ? 0.01f : 0.018f;
    return {x + shiftX * w, y + shiftY * h, w, h};
}

// True when the control itself holds the keyboard focus (a focused child does not count) and its
// surroundings allow the mark. The nearest ancestor that carries the property decides, even if one
// further up says otherwise; with no such ancestor the mark is shown.
bool showsFocusMark(const juce::Component& control)
{
    if (!control.hasKeyboardFocus(false))
        return false;
    for (auto* parent = control.getParentComponent(); parent != nullptr;
         parent = parent->getParentComponent())
        if (const auto* shown = parent->getProperties().getVarPointer(focusMarksShownProperty))
            return (bool) *shown;
    return true;
}

// Strokes the same outline twice: 4 wide in translucent black, then 2 wide in amber. Both are
// centred on the ring, so a 1-unit dark edge remains on either side of the amber and keeps it
// visible on light and dark surfaces. The order matters, as the wider stroke would cover the
// narrower.
void drawFocusMark(juce::Graphics& g, juce::Rectangle<float> ring, bool round)
{
    const auto stroke = [&](float thickness)
    {
        if (round)
            g.drawEllipse(ring, thickness);
        else
            g.drawRoundedRectangle(ring, 4.0f, thickness);
    };
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    stroke(4.0f);
    g.setColour(hardwareAmber.brighter(0.25f));
    stroke(2.0f);
}

// The selector factors are half the disc diameters in drawSelector, 1.22 and 1.12 times r, so the
// ring runs 3 units outside the disc; change them together. With r = 40 a frequency selector's
// disc has a radius of 24.4 and its ring 27.4.
juce::Rectangle<float> knobFocusRing(juce::Rectangle<float> knobArea, ControlKind kind)
{
    const auto r = std::min(knobArea.getWidth(), knobArea.getHeight()) / 2.0f;
    auto radius = 0.66f * r;
    if (kind == ControlKind::frequencySelector)
        radius = 0.61f * r + 3.0f;
    else if (kind == ControlKind::oversamplingSelector)
        radius = 0.56f * r + 3.0f;
    return juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(knobArea.getCentre());
}

// Proportions of the toggle's face, centred slightly below the middle: an area of 100 by 100 at
// the origin gives a ring 64 wide and 74 high around 50, 52.
juce::Rectangle<float> toggleFocusRing(juce::Rectangle<float> bounds)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    return juce::Rectangle<float>(0.64f * w, 0.74f * h)
        .withCentre({bounds.getX() + 0.5f * w, bounds.getY() + 0.52f * h});
}

// Position 0 gives the first frame and 1 the last. The clamp keeps a position outside that range
// from indexing past either end of the strip.
int filmstripFrame(float sliderPos)
{
    return std::clamp(layout::roundHalfEven(sliderPos * (float) (filmstripFrames - 1)), 0,
                      filmstripFrames - 1);
}

// Frames are stacked from top to bottom, each as wide as the strip. The division is in whole
// pixels, so rows left over at the bottom are not used. A strip with fewer rows than frames would
// give frames of zero height, hence the empty result, which an invalid image with no height gets
// too.
std::optional<juce::Rectangle<int>> filmstripFrameSource(const juce::Image& strip, float sliderPos)
{
    const auto height = strip.getHeight();
    if (height < filmstripFrames)
        return std::nullopt;
    const auto frameHeight = height / filmstripFrames;
    return juce::Rectangle<int>(0, filmstripFrame(sliderPos) * frameHeight, strip.getWidth(), frameHeight);
}
} // namespace vorn::editor::hardware

namespace
{
using namespace vorn::editor;
using hardware::ControlKind;

// Regions of the hardware-parts sheet for knobs when no photographic knob decoded.
const juce::Rectangle<int> sheetKnob{44, 532, 166, 142};
const juce::Rectangle<int> sheetFrequencySelector{428, 538, 108, 128};

constexpr float presetNameMinimumScale = 0.8f;
// Lettering in proportion to the button, so it scales with the window and reads at 8 pixels at the
// smallest size (an 11-pixel display, 21-pixel size buttons).
constexpr float presetNameHeight = 0.73f;
// The preset name is the text read most: never smaller than at M (a 14-pixel display), where its capitals
// stand 7 pixels tall. At S it fills the 11-pixel display, which it may, being all capitals.
constexpr float presetNameMinimumFontHeight = presetNameHeight * 14.0f;
// On a 21-pixel button this gives letters 8.4 pixels high.
constexpr float sizeLetterHeight = 0.4f;

// The parameter type selects the 0 to 255 overload of withAlpha, so 0x80 is about half opaque. The
// float overload expects 0 to 1, and a plain integer literal passed straight to withAlpha would be
// ambiguous between the two.
juce::Colour blackWithAlpha(juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha(alpha);
}

juce::Colour whiteWithAlpha(juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}

// Angles are in radians from the right-hand direction. As y grows downwards, a positive angle
// turns clockwise, and minus half pi points straight up.
juce::Point<float> along(juce::Point<float> centre, float angle, float distance)
{
    return {centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle)};
}

void drawPointer(juce::Graphics& g, juce::Colour colour, juce::Point<float> centre, float angle, float from,
                 float to, float thickness)
{
    g.setColour(colour);
    g.drawLine({along(centre, angle, from), along(centre, angle, to)}, thickness);
}

void drawFitted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                float pixelsPerUnit = 1.0f)
{
    drawRealisticAssetFitted(g, image, area, 1.0f, pixelsPerUnit);
}

// Draws the strip's current frame fitted into area. False when the strip is present but cannot give a
// frame; the control's drawing then ends there.
bool drawFilmstripFrame(juce::Graphics& g, const juce::Image& strip, float sliderPos,
                        juce::Rectangle<float> area, float pixelsPerUnit = 1.0f)
{
    const auto source = hardware::filmstripFrameSource(strip, sliderPos);
    if (!source)
        return false;
    const auto frame = strip.getClippedImage(*source);
    if (!frame.isValid())
        return false;
    drawFitted(g, frame, area, pixelsPerUnit);
    return true;
}

juce::Path ellipsePath(juce::Rectangle<float> area)
{
    juce::Path path;
    path.addEllipse(area);
    return path;
}

// The radial gradient starts at the top left corner and reaches its outer colour at the bottom
// right, so a shape filled with it looks lit from the upper left.
juce::ColourGradient diagonalRadial(juce::Colour inner, juce::Colour outer, juce::Rectangle<float> area)
{
    return {inner, area.getTopLeft(), outer, area.getBottomRight(), true};
}

// Darkens the sector where the knurled knob's picture carries its own painted pointer.
void drawWedgeMask(juce::Graphics& g, juce::Point<float> c, float r)
{
    const juce::Graphics::ScopedSaveState state(g);
    juce::Path wedge;
    // JUCE measures these angles clockwise from the top, unlike the pointer angles used elsewhere
    // here: about 205 to 244 degrees, the lower left. The last argument is the hole's share of the
    // radius, so the mask covers the band from 0.36 r to 0.98 r and leaves the middle of the
    // picture alone.
    wedge.addPieSegment(c.x - 0.98f * r, c.y - 0.98f * r, 1.96f * r, 1.96f * r, 3.5779250f, 4.2586036f,
                        0.36f / 0.98f);
    juce::ColourGradient gradient(knobWedgeLight, c.x - 0.45f * r, c.y + 0.2f * r, knobWedgeDark,
                                  c.x + 0.2f * r, c.y + 0.62f * r, true);
    gradient.addColour(0.55, knobWedgeMiddle);
    g.setGradientFill(gradient);
    g.fillPath(wedge);
}

// What the knob drawers share for one paint. Strips are indexed by sliderPos, while drawn pointers
// and turned pictures use angle; both describe the same slider position.
struct KnobGeometry
{
    ControlKind kind;
    juce::Rectangle<float> area; // R
    juce::Point<float> centre;   // c
    float radius;                // r
    float angle;                 // theta
    float sliderPos;
    // Not owned: it points into the EditorImages and may be null, so test it before use.
    const juce::Image* fallbackPicture;
};

// Picks the still picture for use without a strip. A large knob and a frequency selector fall back
// to the large knob picture, which drawRotarySlider has already found valid. An oversampling
// selector tries the frequency picture before its own and otherwise gets null, leaving just its
// disc and pointer.
const juce::Image* fallbackPictureFor(const EditorImages& images, ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::largeKnob:
        return images.knurledKnobImage.isValid() ? &images.knurledKnobImage : &images.realisticKnobLarge;
    case ControlKind::frequencySelector:
        return images.realisticSwitchFrequency.isValid() ? &images.realisticSwitchFrequency
                                                         : &images.realisticKnobLarge;
    case ControlKind::oversamplingSelector:
        if (images.realisticSwitchFrequency.isValid())
            return &images.realisticSwitchFrequency;
        return images.realisticSwitchOversampling.isValid() ? &images.realisticSwitchOversampling : nullptr;
    }
    return nullptr;
}

// The LED-ring strip to draw and its pixels per unit: the twice-as-fine one is drawn at the 1x one's size.
struct LedRing
{
    const juce::Image& strip;
    float pixelsPerUnit;
};

// Paints the shadow and disc first, then either the strip's current frame or a turned picture with
// a drawn pointer. A valid strip ends the drawing, so no pointer is added over its frame.
void drawSelector(juce::Graphics& g, const LedRing& ledRing, const KnobGeometry& k)
{
    const auto frequency = k.kind == ControlKind::frequencySelector;
    const auto r = k.radius;
    const auto d = (frequency ? 1.22f : 1.12f) * r;
    const auto disc = juce::Rectangle<float>(d, d).withCentre(k.area.getCentre());

    // The cast shadow keeps its size to the disc's, so a small window does not show it as a second disc.
    g.setColour(blackWithAlpha(0x94));
    g.fillEllipse(disc.translated(0.078f * r, 0.118f * r));
    g.setGradientFill(diagonalRadial(selectorDiscLight, selectorDiscDark, disc));
    g.fillEllipse(disc);
    g.setColour(blackWithAlpha(0xC7));
    g.drawEllipse(disc, 2.0f);

    const auto cap = frequency ? juce::Rectangle<float>(1.18f * r, 1.52f * r)
                               : juce::Rectangle<float>(1.0f * r, 1.22f * r);
    const auto capArea = cap.withCentre(k.area.getCentre());

    if (ledRing.strip.isValid())
    {
        drawFilmstripFrame(g, ledRing.strip, k.sliderPos, capArea, ledRing.pixelsPerUnit);
        return;
    }

    {
        const juce::Graphics::ScopedSaveState state(g);
        // The extra quarter turn converts from angles measured from the right to a picture that
        // stands upright: at an angle of minus half pi the rotation is zero and the pointer points
        // up.
        g.addTransform(juce::AffineTransform::rotation(k.angle + juce::MathConstants<float>::halfPi,
                                                       k.centre.x, k.centre.y));
        if (k.fallbackPicture != nullptr)
            drawFitted(g, *k.fallbackPicture, capArea);
    }
    // Drawn after the block has restored the transform, because the angle is already in its end
    // points and would otherwise be applied twice. Below an r of about 57 the 2-unit minimum sets
    // the thickness.
    drawPointer(g, pointerCream, k.centre, k.angle, 0.04f * r, 0.70f * r, std::max(0.035f * r, 2.0f));
}

// Tries the sources in order and stops at the first valid one: LED-ring strip, chickenhead strip,
// knurled picture, body without marker, and last a stack of shadows under the fallback picture.
// The strips show the position through their frame; the other three stay still and get a turning
// pointer.
void drawLargeKnob(juce::Graphics& g, const EditorImages& images, const LedRing& ledRing,
                   const KnobGeometry& k)
{
    const auto r = k.radius;
    if (ledRing.strip.isValid())
    {
        drawFilmstripFrame(g, ledRing.strip, k.sliderPos, k.area, ledRing.pixelsPerUnit);
        return;
    }
    if (images.chickenheadFilmstrip.isValid())
    {
        drawFilmstripFrame(g, images.chickenheadFilmstrip, k.sliderPos, k.area);
        return;
    }

    // Restores the clip set by clipToKnob on each way out, so the focus mark drawn afterwards by
    // drawRotarySlider is not cut off at the knob's edge.
    const juce::Graphics::ScopedSaveState state(g);
    const auto knobPointer = [&]
    { drawPointer(g, pointerCream, k.centre, k.angle, 0.12f * r, 0.72f * r, std::max(0.035f * r, 2.0f)); };
    const auto clipToKnob = [&] { g.reduceClipRegion(ellipsePath(k.area.reduced(0.03f * r))); };

    if (images.knurledKnobImage.isValid())
    {
        clipToKnob();
        drawFitted(g, images.knurledKnobImage, k.area);
        // Has to come between picture and pointer: it hides the pointer painted into the picture,
        // and would also hide the live one in that sector if drawn last.
        drawWedgeMask(g, k.centre, r);
        knobPointer();
        return;
    }
    if (images.vornKnobBodyNoMarker.isValid())
    {
        clipToKnob();
        drawFitted(g, images.vornKnobBodyNoMarker, k.area);
        knobPointer();
        return;
    }

    const auto outerShadow = juce::Rectangle<float>(1.54f * r, 1.46f * r)
                                 .withCentre(k.area.getCentre())
                                 .translated(0.05f * r, 0.08f * r);
    g.setColour(blackWithAlpha(0xB2));
    g.fillEllipse(outerShadow);
    g.setColour(blackWithAlpha(0xC7));
    g.fillEllipse(outerShadow.reduced(0.08f * r));
    g.setColour(blackWithAlpha(0xD1));
    g.fillEllipse(k.area.reduced(0.04f * r));
    g.setColour(blackWithAlpha(0xE0));
    g.fillEllipse(k.area.reduced(0.13f * r));
    // The knurled picture was ruled out above, so for a large knob this is the large knob picture.
    // It is drawn unturned.
    if (k.fallbackPicture != nullptr)
        drawFitted(g, *k.fallbackPicture, k.area);
    knobPointer();
}

// No photographic knob: the parts sheet, or failing that a vector knob.
void drawAtlasKnob(juce::Graphics& g, const juce::Image& sheet, juce::Rectangle<int> bounds, float angle,
                   juce::Slider& slider)
{
    auto reduced = bounds.toFloat().reduced(4.0f);
    const auto frequency = slider.getName() == "frequency-switch";
    if (!sheet.isValid())
    {
        // The drawn knob keeps to the picture knob's size, clear of the scale printed around it.
        const auto kind = hardware::controlKindForName(slider.getName());
        const auto area = hardware::knobArea(bounds, kind);
        const auto r = std::min(area.getWidth(), area.getHeight()) / 2.0f;
        // The same disc diameters as in drawSelector, so knobFocusRing also fits the drawn
        // selectors. A large knob takes 1.8 r: in bounds of 102 by 102, r is 41.5 and the side
        // 74.7, against 94 when the sheet is used.
        const auto side = hardware::isSelector(kind) ? (frequency ? 1.22f : 1.12f) * r : 1.8f * r;
        reduced = juce::Rectangle<float>(side, side).withCentre(area.getCentre());
    }
    const auto side = std::max(std::min(reduced.getWidth(), reduced.getHeight()), 0.0f);
    const auto rr = side / 2.0f;
    const auto square = juce::Rectangle<float>(side, side).withCentre(reduced.getCentre());
    const auto c = square.getCentre();

    if (sheet.isValid())
    {
        // The frequency selector alone has its own region; the oversampling selector shares the
        // large knob's.
        const auto source = frequency ? sheetFrequencySelector : sheetKnob;
        drawAtlasPart(g, sheet, square.expanded(0.3f * rr), source, 1.0f);
        drawPointer(g, pointerCream, c, angle, (frequency ? 0.05f : 0.13f) * rr,
                    (frequency ? 0.70f : 0.78f) * rr, std::max(0.04f * rr, 2.0f));
        return;
    }

    g.setColour(blackWithAlpha(0x66));
    g.fillEllipse(square.translated(0.08f * rr, 0.12f * rr));

    const auto body = square.reduced(0.02f * rr);
    g.setGradientFill(diagonalRadial(vectorKnobBodyLight, vectorKnobBodyDark, body));
    g.fillEllipse(body);
    g.setColour(blackWithAlpha(0xA6));
    g.drawEllipse(body, std::max(0.035f * rr, 1.4f));

    constexpr int gripDots = 22;
    const auto dot = 0.21f * rr;
    // Dark and faint light dots alternate around the rim. The count has to stay even, or the first
    // and last dots would be neighbours of the same shade.
    for (int i = 0; i < gripDots; ++i)
    {
        const auto dotCentre =
            along(c, (float) i * juce::MathConstants<float>::twoPi / (float) gripDots, 0.79f * rr);
        g.setColour(i % 2 == 0 ? blackWithAlpha(0x57) : whiteWithAlpha(0x0E));
        g.fillEllipse(juce::Rectangle<float>(dot, dot).withCentre(dotCentre));
    }

    // The cap reaches 0.82 rr and the dots span 0.685 to 0.895 rr, so painting it after them trims
    // their inner parts and leaves a scalloped edge.
    const auto cap = square.reduced(0.18f * rr);
    g.setGradientFill(diagonalRadial(vectorKnobCapLight, vectorKnobCapDark, cap));
    g.fillEllipse(cap);
    g.setColour(blackWithAlpha(0x80));
    g.drawEllipse(cap, std::max(0.025f * rr, 1.0f));
    g.setColour(whiteWithAlpha(0x09));
    g.fillEllipse(cap.reduced(0.16f * rr));

    drawPointer(g, slider.findColour(juce::Slider::thumbColourId).withAlpha((juce::uint8) 0xEB), c, angle,
                0.12f * rr, 0.82f * rr, std::max(0.045f * rr, 2.0f));

    // A flat highlight in the cap's upper part, laid over the pointer as well. With rr = 50 the
    // cap is 82 wide and the highlight 62 by 16.9; the clamps keep both sides from going negative.
    const auto capSide = cap.getWidth();
    g.setColour(whiteWithAlpha(0x1C));
    g.fillEllipse(cap.getX() + 0.2f * rr, cap.getY() + 0.2f * rr, std::max(capSide - 0.4f * rr, 0.0f),
                  std::max(0.45f * capSide - 0.4f * rr, 0.0f));

    g.setColour(vectorKnobBrassRing);
    g.drawEllipse(body.reduced(0.08f * rr), std::max(0.018f * rr, 1.0f));
}

// Pressed wins over hovered, as a button held down under the mouse is usually both.
juce::Colour pressedOrHovered(juce::Colour colour, bool highlighted, bool down)
{
    if (down)
        return colour.darker(0.18f);
    return highlighted ? colour.brighter(0.08f) : colour;
}
} // namespace

namespace vorn::editor
{
VornLookAndFeel::VornLookAndFeel(const EditorImages& pictures) : images(pictures) {}

void VornLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider& slider)
{
    const juce::Rectangle<int> bounds(x, y, width, height);
    const auto angle = hardware::pointerAngle(sliderPos, rotaryStartAngle, rotaryEndAngle);
    const auto kind = hardware::controlKindForName(slider.getName());
    const auto area = hardware::knobArea(bounds, kind);
    // Over whichever drawing below ends the control.
    const juce::ScopeGuard focusMark{[&]
                                     {
                                         if (hardware::showsFocusMark(slider))
                                             hardware::drawFocusMark(g, hardware::knobFocusRing(area, kind),
                                                                     true);
                                     }};
    // The large knob picture decides for all kinds: without it the strips and the other knob
    // pictures are not consulted, even if they decoded.
    if (!images.realisticKnobLarge.isValid())
    {
        drawAtlasKnob(g, images.hardwarePartsSheet, bounds, angle, slider);
        return;
    }

    const KnobGeometry knob{kind,
                            area,
                            area.getCentre(),
                            std::min(area.getWidth(), area.getHeight()) / 2.0f,
                            angle,
                            sliderPos,
                            fallbackPictureFor(images, kind)};
    const auto& strip = ledRing(g);
    // The strip's address tells its density, so ledRing has to return the image members themselves
    // and the result must stay bound by reference. A copy would match neither 1x strip and be
    // drawn as a 2x one.
    const LedRing ring{strip, &strip == &images.ledRingFilmstrip || &strip == &unlitLedRing ? 1.0f : 2.0f};
    if (hardware::isSelector(kind))
        drawSelector(g, ring, knob);
    else
        drawLargeKnob(g, images, ring, knob);
}

// Chooses the strip for the screen's density, then swaps in its dark twin when the power is off.
// An invalid strip is returned as it is, which sends the drawers on to their fallback pictures.
const juce::Image& VornLookAndFeel::ledRing(juce::Graphics& g)
{
    const auto& lit = sharperWhereTheScreenIsFine(g, images.ledRingFilmstrip, images.ledRingFilmstrip2x);
    if (powered || !lit.isValid())
        return lit;
    auto& unlit = &lit == &images.ledRingFilmstrip ? unlitLedRing : unlitLedRing2x;
    // Each density's twin is made once, at the first unpowered paint that needs it, and reused
    // until its image is no longer valid.
    if (!unlit.isValid())
        unlit = unlitLedRingStrip(lit);
    // A strip of another shape has no dark twin; it stays lit rather than vanish.
    return unlit.isValid() ? unlit : lit;
}

void VornLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto width = (float) button.getWidth(), height = (float) button.getHeight();
    // The half-unit inset lets a 1-wide outline, which is centred on its path, fill whole pixels
    // at 1x scale instead of blurring across two.
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max(width - 1.0f, 0.0f),
                                      std::max(height - 1.0f, 0.0f));
    const auto on = button.getToggleState();
    const auto isToggle = button.getName() == "lf-ext-switch";
    // Over the button's face, which would hide a mark drawn first.
    const juce::ScopeGuard focusMark{
        [&]
        {
            if (!hardware::showsFocusMark(button))
                return;
            // The plain mark sits 1.5 inside an area already inset by 0.5, and its 4-wide stroke
            // reaches 2 outwards, so it ends exactly at the button's bounds. A button without text
            // gets an ellipse.
            if (isToggle)
                hardware::drawFocusMark(g, hardware::toggleFocusRing(area), true);
            else
                hardware::drawFocusMark(g, area.reduced(1.5f), button.getButtonText().isEmpty());
        }};

    if (isToggle)
    {
        const auto& toggle =
            sharperWhereTheScreenIsFine(g, images.lfExtensionSwitchImage, images.lfExtensionSwitchImage2x);
        if (toggle.isValid())
        {
            // The picture holds the on state in its upper half and the off state in its lower
            // half. With an odd height such as 101 each half is 50 rows and the last row is
            // unused.
            const auto half = toggle.getHeight() / 2;
            const auto picture = toggle.getClippedImage({0, on ? 0 : half, toggle.getWidth(), half});
            drawRealisticAssetStretched(g, picture, {0.0f, 0.0f, width - 1.0f, height - 1.0f}, 1.0f);
        }
        else
        {
            // A bat-handle toggle: a nut on a dark boss, the lever thrown right for EXT, left for STD.
            const auto boss = area.reduced(0.12f * width);
            g.setGradientFill(diagonalRadial(selectorDiscLight, selectorDiscDark, boss));
            g.fillEllipse(boss);
            g.setColour(blackWithAlpha(0xC7));
            g.drawEllipse(boss, 1.5f);
            const auto c = boss.getCentre();
            // Negative y is up, so the lever leans slightly upwards on both sides: on a 50 by 50
            // button the tip lies 17 to the right or left of the centre and 6 above it.
            const auto tip = c + juce::Point<float>((on ? 0.34f : -0.34f) * width, -0.12f * height);
            g.setColour(blackWithAlpha(0x80));
            g.drawLine({c.translated(1.0f, 2.0f), tip.translated(1.0f, 2.0f)}, std::max(0.14f * width, 3.0f));
            g.setColour(knobCream);
            g.drawLine({c, tip}, std::max(0.12f * width, 2.5f));
            g.fillEllipse(juce::Rectangle<float>(0.2f * width, 0.2f * width).withCentre(tip));
            g.setColour(pointerCream);
            // The nut goes on last to cover the root of the lever.
            g.fillEllipse(juce::Rectangle<float>(0.22f * width, 0.22f * width).withCentre(c));
        }
        if (shouldDrawButtonAsHighlighted)
        {
            g.setColour(whiteWithAlpha(0x14));
            g.fillEllipse(5.5f, 5.5f, std::max(width - 11.0f, 0.0f), std::max(height - 11.0f, 0.0f));
        }
        return;
    }

    if (button.getName() == "preset-display-button")
    {
        const auto colour =
            button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
        // A transparent colour leaves out the outline too. The focus mark is still drawn, since
        // its guard already exists.
        if (colour.isTransparent())
            return;
        g.setColour(pressedOrHovered(colour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
        g.fillRoundedRectangle(area, 4.0f);
        g.setColour(whiteWithAlpha(on ? 0x5C : 0x36));
        g.drawRoundedRectangle(area, 4.0f, 1.0f);
        return;
    }

    // A lit button is filled with its on colour, so the chosen size shows at a glance.
    const auto fill =
        button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    g.setColour(pressedOrHovered(fill, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle(area, 5.0f);
    // The outline uses the on colour in both states, so an unlit button is framed in the colour it
    // will take when lit.
    g.setColour(button.findColour(juce::TextButton::buttonOnColourId));
    g.drawRoundedRectangle(area, 5.0f, 1.0f);
}

void VornLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour(button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId));
    const auto width = button.getWidth(), height = button.getHeight();
    if (button.getName() == "preset-display-button")
    {
        // Long names shrink a little, then end in an ellipsis, rather than lose both ends.
        g.setFont(juce::Font(std::max(presetNameHeight * (float) height, presetNameMinimumFontHeight),
                             juce::Font::bold));
        // Keeps 3 units clear at each side and a single line. A display 20 high gives a 14.6 font;
        // one 11 high would give 8.03, so the minimum of 10.22 applies.
        g.drawFittedText(button.getButtonText(), 3, 0, std::max(width - 6, 0), height,
                         juce::Justification::centred, 1, presetNameMinimumScale);
        return;
    }
    g.setFont(juce::Font(sizeLetterHeight * (float) height, juce::Font::bold));
    g.drawFittedText(button.getButtonText(), 7, 1, std::max(width - 14, 0), std::max(height - 2, 0),
                     juce::Justification::centred, 1, 0.78f);
}
} // namespace vorn::editor
