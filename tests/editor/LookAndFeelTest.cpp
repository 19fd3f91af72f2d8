// How the hardware controls are drawn: frame choice, knob geometry and every fallback path.

#include "EditorTestAccess.h"
#include "PresetTestHelpers.h"
#include "StandInPictures.h"
#include "editor/Images.h"
#include "editor/Palette.h"
#include "editor/VornLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
namespace hardware = vorn::editor::hardware;
using vorn::editor::layout::Child;
using LookAndFeel = VornSchematicPluginAudioProcessorEditor::VornLookAndFeel;
using vorn::editor::EditorImages;

// The angles in radians are 140 and 400 degrees, a sweep of 260 degrees, counted clockwise from
// the direction of the x axis. Half-way is 270 degrees, straight up, and the end is 400 - 360 = 40
// degrees, to the lower right. The pointer probes further down rest on these two directions.
constexpr float knobStart = 2.4434609f, knobEnd = 6.9813170f;

// --------------------------------------------------------------------------------- frame choice

struct FrameRow
{
    const char* name;
    float sliderPos;
    int frame;
};

// The expected frame is the position times 127, rounded to the nearest whole number: 0.3 gives
// 38.1 and so 38, 0.25 gives 31.75 and so 32, 0.75 gives 95.25 and so 95. The tie at 0.5, 63.5,
// goes to 64. Positions outside 0 to 1 end at the first or last frame.
const FrameRow frameTable[] = {
    {"Minimum", 0.0f, 0},
    {"Maximum", 1.0f, 127},
    {"HalfGoesToEven64", 0.5f, 64},
    {"PointThree", 0.3f, 38},
    {"FivePositionsFirst", 0.0f, 0},
    {"FivePositionsSecond", 0.25f, 32},
    {"FivePositionsMiddle", 0.5f, 64},
    {"FivePositionsFourth", 0.75f, 95},
    {"FivePositionsLast", 1.0f, 127},
    {"BelowRangeClamps", -0.2f, 0},
    {"AboveRangeClamps", 1.3f, 127},
};

class FilmstripFrame : public testing::TestWithParam<FrameRow>
{
};

TEST_P(FilmstripFrame, IsTheNearestOf128HalvesToEven)
{
    EXPECT_EQ(hardware::filmstripFrame(GetParam().sliderPos), GetParam().frame);
    // A strip of 128 square frames of 128 pixels, stacked downwards, is 128 * 128 = 16384 high.
    // Frame 127 starts at row 16256 and ends exactly at the bottom edge.
    juce::Image strip(juce::Image::ARGB, 128, 16384, true);
    EXPECT_EQ(hardware::filmstripFrameSource(strip, GetParam().sliderPos),
              juce::Rectangle<int>(0, GetParam().frame * 128, 128, 128));
}

INSTANTIATE_TEST_SUITE_P(Positions, FilmstripFrame, testing::ValuesIn(frameTable),
                         [](const testing::TestParamInfo<FilmstripFrame::ParamType>& row)
                         { return std::string(row.param.name); });

TEST(FilmstripFrameSource, AStripShorterThan128PixelsGivesNoFrame)
{
    // With 127 rows there is not even one row for each of the 128 frames. The null image on the
    // next line has no rows at all; both give an empty result instead of a rectangle.
    EXPECT_FALSE(hardware::filmstripFrameSource(juce::Image(juce::Image::ARGB, 64, 127, true), 0.5f));
    EXPECT_FALSE(hardware::filmstripFrameSource(juce::Image(), 0.5f));
}

TEST(KnobArea, MatchesTheWorkedExampleToTheUnit)
{
    using hardware::ControlKind;
    // The area is smaller than the bounds and a little off their middle. Of 130 pixels 106.24 are
    // used, which would leave 11.88 on each side, yet the area starts 12.94 from the left and
    // 13.79 from the top.
    const auto knob = hardware::knobArea({131, 233, 130, 130}, ControlKind::largeKnob);
    EXPECT_NEAR(knob.getX(), 143.94f, 0.005f);
    EXPECT_NEAR(knob.getY(), 246.79f, 0.005f);
    EXPECT_NEAR(knob.getWidth(), 106.24f, 0.001f);
    EXPECT_NEAR(knob.getHeight(), 106.24f, 0.001f);
    // The smallest whole-number rectangle around the area starts at the rounded-down corner, so
    // 143.94 and 246.79 become 143 and 246.
    EXPECT_EQ(knob.getSmallestIntegerContainer().getPosition(), juce::Point<int>(143, 246));

    const auto selector = hardware::knobArea({339, 233, 112, 112}, ControlKind::frequencySelector);
    EXPECT_NEAR(selector.getX(), 344.816f, 0.001f);
    EXPECT_NEAR(selector.getY(), 239.02f, 0.001f);
    EXPECT_FLOAT_EQ(selector.getWidth(), 102.0f);
    // The radius is half the shorter side, 102 / 2 = 51, the value the selector probes further
    // down are measured with.
    EXPECT_FLOAT_EQ(std::min(selector.getWidth(), selector.getHeight()) / 2.0f, 51.0f);

    // Tiny bounds never give a negative size.
    EXPECT_GE(hardware::knobArea({0, 0, 3, 3}, ControlKind::oversamplingSelector).getWidth(), 0.0f);
    // Both large-knob names have to give the same kind, since the drawing tests use either of them
    // with the same knob area.
    EXPECT_EQ(hardware::controlKindForName("primary-large-knob"), ControlKind::largeKnob);
    EXPECT_EQ(hardware::controlKindForName("large-knob"), ControlKind::largeKnob);
    EXPECT_EQ(hardware::controlKindForName("frequency-switch"), ControlKind::frequencySelector);
    EXPECT_EQ(hardware::controlKindForName("oversampling-switch"), ControlKind::oversamplingSelector);
}

// ------------------------------------------------------------------------------ pixel probes

bool isCream(juce::Colour c)
{
    // The limits leave room for shading and soft edges around the pointer colour that drawKnob
    // sets: 0xFFE0D097 is red 224, green 208 and blue 151, each well above its limit. The alpha
    // limit keeps a faint trace of cream from counting as a pointer.
    return c.getAlpha() > 200 && c.getRed() > 180 && c.getGreen() > 170 && c.getBlue() > 110;
}

bool isDark(juce::Colour c)
{
    // Alpha is tested too, because a transparent pixel has red, green and blue of zero and would
    // otherwise count as dark.
    return c.getAlpha() > 200 && c.getRed() < 0x48 && c.getGreen() < 0x48 && c.getBlue() < 0x48;
}

// Every test draws with a fresh set of the real pictures, of which it may take some away.
class HardwareDrawing : public testing::Test
{
protected:
    // Takes pictures away through pointers to members, setting each to a null image. The look was
    // built from the same set before a test calls this, and the fallback tests rely on it seeing
    // the change at its next drawing.
    void remove(std::initializer_list<juce::Image vorn::editor::EditorImages::*> members)
    {
        for (auto member : members)
            images.*member = juce::Image();
    }

    // Draws one knob into a transparent square image without any window. The component name
    // chooses the kind of control, and the slider's own value plays no part, as the position is
    // passed in directly.
    juce::Image drawKnob(const char* name, float sliderPos, int size = 130)
    {
        juce::Slider slider;
        slider.setName(name);
        // The pointer is expected in this colour by the isCream probes; without it they would
        // depend on the default thumb colour.
        slider.setColour(juce::Slider::thumbColourId, juce::Colour(0xFFE0D097));
        juce::Image image(juce::Image::ARGB, size, size, true);
        juce::Graphics g(image);
        lookAndFeel.drawRotarySlider(g, 0, 0, size, size, sliderPos, knobStart, knobEnd, slider);
        return image;
    }

    // Members are initialised in the order of their declaration, so the pictures have to stand
    // before the look that is built from them.
    vorn::editor::EditorImages images = vorn::test::withStandIns(vorn::editor::EditorImages::decode());
    LookAndFeel lookAndFeel{images};
};

bool sameImages(const juce::Image& a, const juce::Image& b)
{
    // The loops walk the bounds of the first image only, so callers pass two images of the same
    // size. The first differing pixel ends the comparison.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// For a 130-pixel knob: R = (12.94, 13.79, 106.24, 106.24), centre (66.06, 66.91), r = 53.12.
const juce::Point<int> pointerUp{66, 43};    // 0.45 r above the centre: half-way value
// At 40 degrees the same 23.9 pixels split into 18.3 to the right and 15.4 down, which from the
// centre gives about (84, 82).
const juce::Point<int> pointerRight{84, 82}; // 0.45 r at 40 degrees: the maximum
const juce::Point<int> wedgeMiddle{40, 93};  // 0.7 r to the lower left, inside the masked sector

juce::Colour at(const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt(p.x, p.y);
}

TEST_F(HardwareDrawing, TheLedRingFilmstripShowsTheChosenFrameFittedIntoTheKnobArea)
{
    const auto drawn = drawKnob("primary-large-knob", 0.3f);

    juce::Image expected(juce::Image::ARGB, 130, 130, true);
    {
        juce::Graphics g(expected);
        // The expected picture is built from the same area and fitting function as the real one,
        // so the comparison tests the choice of frame and strip. Position 0.3 is frame 38, which
        // starts at row 38 * 128 = 4864.
        const auto area = hardware::knobArea({0, 0, 130, 130}, hardware::ControlKind::largeKnob);
        vorn::editor::drawRealisticAssetFitted(
            g, images.ledRingFilmstrip.getClippedImage({0, 38 * 128, 128, 128}), area, 1.0f);
    }
    EXPECT_TRUE(sameImages(drawn, expected));
    // The two ends of the travel must differ, or a strip whose frames all look alike would let the
    // comparison above pass with a wrong frame.
    EXPECT_FALSE(sameImages(drawKnob("primary-large-knob", 0.0f), drawKnob("primary-large-knob", 1.0f)));
}

// A light that is on: bright orange, opaque.
int litLightPixels(const juce::Image& image)
{
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // The upper limit on blue separates the orange lights from cream: the pointer colour
            // of drawKnob has a blue of 151, above 120, and is not counted.
            lit +=
                c.getAlpha() > 200 && c.getRed() >= 200 && c.getGreen() >= 90 && c.getBlue() <= 120 ? 1 : 0;
        }
    return lit;
}

TEST(UnlitLedRing, EveryFrameKeepsItsCapAndPointerAndShowsNoLight)
{
    const auto decoded = EditorImages::decode();
    // The 1x strip and the twice-as-fine one alike.
    for (const auto& strip : {decoded.ledRingFilmstrip, decoded.ledRingFilmstrip2x.get()})
    {
        // Frames are square, so the width of a strip is also the height of one frame. Everything
        // below is derived from it and holds for both resolutions.
        const auto size = strip.getWidth();
        SCOPED_TRACE(size);
        const auto unlit = vorn::editor::unlitLedRingStrip(strip);
        ASSERT_EQ(unlit.getBounds(), strip.getBounds());
        // Pixel indices run from 0 to size - 1, so the middle of a 128-pixel frame is at 63.5. The
        // cap radius is 30 pixels there and grows with the frame size.
        const auto centre = (float) (size - 1) / 2.0f, capRadius = 30.0f * (float) size / 128.0f;
        for (int frame : {0, 1, 40, 64, 127})
        {
            const juce::Rectangle<int> source{0, frame * size, size, size};
            const auto lit = strip.getClippedImage(source), dark = unlit.getClippedImage(source);
            // Even frame 0 must have lit pixels in the original strip. This shows that the counter
            // finds the lights at all, without which a count of zero in the unlit strip would mean
            // nothing.
            EXPECT_GT(litLightPixels(lit), 8) << frame;
            EXPECT_EQ(litLightPixels(dark), 0) << frame;
            // The cap with its pointer dot is the frame's own.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    if (std::hypot((float) x - centre, (float) y - centre) < capRadius)
                    {
                        // A fatal assertion ends the test at the first wrong pixel instead of
                        // reporting thousands of them.
                        ASSERT_EQ(lit.getPixelAt(x, y), dark.getPixelAt(x, y))
                            << frame << ": " << x << ", " << y;
                    }
                }
        }
    }
    const auto& strip = decoded.ledRingFilmstrip;
    // A cut of 1280 rows holds only ten frames of 128, not a full strip, so the result is an
    // invalid image, as it is for a null one.
    EXPECT_FALSE(vorn::editor::unlitLedRingStrip(strip.getClippedImage({0, 0, 128, 1280})).isValid());
    EXPECT_FALSE(vorn::editor::unlitLedRingStrip({}).isValid());
}

struct PoweredRow
{
    const char* name;
    const char* componentName;
    int size;
    int pixelsPerUnit = 1; // 2: on a 2x screen, from the twice-as-fine strip
};

class PoweredLights : public testing::TestWithParam<PoweredRow>
{
};

// Off, every knob's and selector's lights are out (and the pointer still shows the setting); on, lit again.
TEST_P(PoweredLights, FollowThePowerSwitch)
{
    const auto& row = GetParam();
    const auto images = EditorImages::decode();
    LookAndFeel lookAndFeel{images};
    // Each call draws with a new slider and image, but through the same look, so the power state
    // is the only thing carried from one drawing to the next.
    const auto draw = [&](float position)
    {
        juce::Slider slider;
        slider.setName(row.componentName);
        juce::Image image(juce::Image::ARGB, row.size * row.pixelsPerUnit, row.size * row.pixelsPerUnit,
                          true);
        juce::Graphics g(image);
        // The knob is drawn in units while the image is counted in pixels: 130 units at 2 pixels
        // each fill an image of 260. The scale on the graphics context is what tells the look
        // about the finer screen.
        g.addTransform(juce::AffineTransform::scale((float) row.pixelsPerUnit));
        lookAndFeel.drawRotarySlider(g, 0, 0, row.size, row.size, position, knobStart, knobEnd, slider);
        return image;
    };
    EXPECT_GT(litLightPixels(draw(1.0f)), 10);
    lookAndFeel.setPowered(false);
    EXPECT_EQ(litLightPixels(draw(1.0f)), 0);
    // Both ends of the travel are drawn, because the lights that could stay on differ with the
    // position.
    EXPECT_EQ(litLightPixels(draw(0.0f)), 0);
    const auto middle = row.size * row.pixelsPerUnit / 2;
    // A look that draws nothing at all would also show no lit pixels, so the middle pixel must be
    // something other than transparent black.
    EXPECT_NE(draw(0.0f).getPixelAt(middle, middle), juce::Colour()) << "the knob is still there";
    lookAndFeel.setPowered(true);
    EXPECT_GT(litLightPixels(draw(1.0f)), 10);
}

INSTANTIATE_TEST_SUITE_P(Power, PoweredLights,
                         testing::Values(PoweredRow{"LargeKnob", "primary-large-knob", 130},
                                         PoweredRow{"LargeKnobAt2x", "primary-large-knob", 130, 2},
                                         PoweredRow{"SelectorAt2x", "frequency-switch", 112, 2},
                                         PoweredRow{"FrequencySelector", "frequency-switch", 112},
                                         PoweredRow{"OversamplingSelector", "oversampling-switch", 90}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HardwareDrawing, TheChickenheadStripStandsInForTheLedRing)
{
    remove({&EditorImages::ledRingFilmstrip});
    const auto drawn = drawKnob("large-knob", 1.0f);
    juce::Image expected(juce::Image::ARGB, 130, 130, true);
    {
        juce::Graphics g(expected);
        // This strip has frames of 64 pixels, half the size of the LED ring's, so the maximum
        // starts at row 127 * 64 = 8128. The fitting enlarges it to the same knob area.
        vorn::editor::drawRealisticAssetFitted(
            g, images.chickenheadFilmstrip.getClippedImage({0, 127 * 64, 64, 64}),
            hardware::knobArea({0, 0, 130, 130}, hardware::ControlKind::largeKnob), 1.0f);
    }
    EXPECT_TRUE(sameImages(drawn, expected));
}

TEST_F(HardwareDrawing, TheKnurledKnobIsClippedMaskedAndGetsACreamPointer)
{
    remove({&EditorImages::ledRingFilmstrip, &EditorImages::chickenheadFilmstrip});
    const auto half = drawKnob("primary-large-knob", 0.5f);
    EXPECT_TRUE(isCream(at(half, pointerUp)));
    EXPECT_TRUE(isDark(at(half, wedgeMiddle))) << at(half, wedgeMiddle).toDisplayString(true);
    // The point is inside the square knob area, which starts at about (13, 14), but some 73 pixels
    // from its centre, beyond the radius of 53.12.
    EXPECT_TRUE(at(half, {14, 15}).isTransparent()); // outside the elliptical clip

    const auto full = drawKnob("primary-large-knob", 1.0f);
    EXPECT_TRUE(isCream(at(full, pointerRight)));
    // The pointer has to leave its half-way place, or a cream mark at a fixed spot could pass the
    // checks above.
    EXPECT_FALSE(isCream(at(full, pointerUp)));
}

TEST_F(HardwareDrawing, TheMarkerlessBodyGetsThePointerWithoutTheWedge)
{
    remove({&EditorImages::ledRingFilmstrip, &EditorImages::chickenheadFilmstrip,
            &EditorImages::knurledKnobImage});
    const auto half = drawKnob("primary-large-knob", 0.5f);
    EXPECT_TRUE(isCream(at(half, pointerUp)));
    EXPECT_TRUE(at(half, {14, 15}).isTransparent());
    // At the minimum the pointer is at 140 degrees, to the lower left, so nothing cream may remain
    // above the centre.
    EXPECT_FALSE(isCream(at(drawKnob("primary-large-knob", 0.0f), pointerUp)));
}

TEST_F(HardwareDrawing, WithoutKnobPicturesShadowsThePhotoKnobAndThePointerRemain)
{
    remove({&EditorImages::ledRingFilmstrip, &EditorImages::chickenheadFilmstrip,
            &EditorImages::knurledKnobImage, &EditorImages::vornKnobBodyNoMarker});
    const auto half = drawKnob("primary-large-knob", 0.5f);
    EXPECT_TRUE(isCream(at(half, pointerUp)));
    EXPECT_GT(at(half, {66, 100}).getAlpha(), 200); // shadow or knob below the centre
    EXPECT_TRUE(isCream(at(drawKnob("primary-large-knob", 1.0f), pointerRight)));
}

TEST_F(HardwareDrawing, WithoutThePhotoKnobTheSheetIsDrawnBeyondTheBounds)
{
    // The filmstrips and knob pictures are still there, yet the sheet is drawn: a missing photo
    // knob decides before any of them is looked at.
    remove({&EditorImages::realisticKnobLarge});
    // Atlas square: (4, 4, 122, 122), rr = 61, centre (65, 65), drawn enlarged by 0.3 rr.
    const auto half = drawKnob("primary-large-knob", 0.5f);
    // The atlas square starts at 4, so an opaque pixel at (1, 1) shows that the sheet reaches past
    // it. The pointer probe below is 28 pixels above the centre, 0.46 rr.
    EXPECT_EQ(at(half, {1, 1}).getAlpha(), 255);
    EXPECT_TRUE(isCream(at(half, {65, 37})));
    EXPECT_FALSE(isCream(at(drawKnob("primary-large-knob", 0.0f), {65, 37})));
}

TEST_F(HardwareDrawing, WithoutAnyPictureAVectorKnobIsPainted)
{
    images.clear();
    const auto half = drawKnob("frequency-switch", 0.5f);
    // Unlike the sheet, the painted knob leaves the corner of its bounds empty, which tells the
    // two last fallbacks apart.
    EXPECT_TRUE(at(half, {1, 1}).isTransparent());
    EXPECT_TRUE(isCream(at(half, {65, 37})));
    EXPECT_TRUE(isDark(at(half, {65, 95}))); // the dark cap below the centre
    EXPECT_FALSE(isCream(at(drawKnob("frequency-switch", 1.0f), {65, 37})));
}

TEST_F(HardwareDrawing, SelectorsShowTheirFrameOnABaseDiscOrTheirRotatedPicture)
{
    // With the strip: frames 0 and 127 differ inside the cap, the disc shows around it.
    const auto first = drawKnob("oversampling-switch", 0.0f, 90);
    const auto last = drawKnob("oversampling-switch", 1.0f, 90);
    EXPECT_FALSE(sameImages(first, last));

    // Without it the selector picture turns with the value and the pointer follows.
    remove({&EditorImages::ledRingFilmstrip});
    const auto up = drawKnob("frequency-switch", 0.5f, 112);
    const auto right = drawKnob("frequency-switch", 1.0f, 112);
    // R = (5.816, 7.02, 102, 102), centre (56.8, 58.0), r = 51; the pointer reaches 0.70 r.
    EXPECT_TRUE(isCream(at(up, {57, 30})));
    // From (57, 58) the probe is 27.7 pixels away at about 40 degrees, the direction of the
    // maximum and well within the reach of the pointer.
    EXPECT_TRUE(isCream(at(right, {57 + 21, 58 + 18})));
}

TEST_F(HardwareDrawing, TheLfToggleShowsTheTopHalfWhenOnAndTheBottomHalfWhenOff)
{
    juce::TextButton toggle;
    toggle.setName("lf-ext-switch");
    // The drawing call is given no bounds, so the look can only take them from the button itself.
    toggle.setSize(56, 56);
    const auto& picture = images.lfExtensionSwitchImage;
    for (const auto on : {true, false})
    {
        SCOPED_TRACE(on ? "on" : "off");
        toggle.setToggleState(on, juce::dontSendNotification);
        juce::Image drawn(juce::Image::ARGB, 56, 56, true), expected(juce::Image::ARGB, 56, 56, true);
        {
            juce::Graphics g(drawn);
            lookAndFeel.drawButtonBackground(g, toggle, {}, false, false);
        }
        {
            juce::Graphics g(expected);
            // The picture holds two squares of 56 pixels, one above the other. On takes the one
            // from row 0, off the one from row 56.
            vorn::editor::drawRealisticAssetStretched(g, picture.getClippedImage({0, on ? 0 : 56, 56, 56}),
                                                      {0, 0, 55, 55}, 1.0f);
        }
        EXPECT_TRUE(sameImages(drawn, expected));

        juce::Image hovered(juce::Image::ARGB, 56, 56, true);
        {
            juce::Graphics g(hovered);
            lookAndFeel.drawButtonBackground(g, toggle, {}, true, false);
        }
        EXPECT_GT(hovered.getPixelAt(28, 28).getBrightness(), drawn.getPixelAt(28, 28).getBrightness());
        EXPECT_TRUE(hovered.getPixelAt(3, 28) == drawn.getPixelAt(3, 28)); // outside the glow
    }
}

TEST_F(HardwareDrawing, ThePowerButtonDrawsNothingInAnyState)
{
    // Declared before the processor, so the folder is there when the processor starts and is
    // removed only after the processor has gone.
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<VornSchematicPluginAudioProcessorEditor> editor(
        dynamic_cast<VornSchematicPluginAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    auto& power = EditorTestAccess::button(*editor, Child::powerButton);
    for (const auto on : {true, false})
        for (const auto hover : {true, false})
        {
            power.setToggleState(on, juce::dontSendNotification);
            juce::Image image(juce::Image::ARGB, power.getWidth(), power.getHeight(), true);
            {
                juce::Graphics g(image);
                auto& textButton = dynamic_cast<juce::TextButton&>(power);
                // Hover and pressed are passed as opposites, so the four passes cover a button
                // under the mouse and one held down, each both on and off.
                lookAndFeel.drawButtonBackground(g, power, {}, hover, !hover);
                lookAndFeel.drawButtonText(g, textButton, hover, !hover);
            }
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_TRUE(image.getPixelAt(x, y).isTransparent()) << x << "," << y;
        }
}

// The lit size button is filled with its on colour and keeps its opaque letter, so the chosen size shows.
TEST_F(HardwareDrawing, TheLitSizeButtonIsFilledWithItsOnColour)
{
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<VornSchematicPluginAudioProcessorEditor> editor(
        dynamic_cast<VornSchematicPluginAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    auto& medium =
        dynamic_cast<juce::TextButton&>(EditorTestAccess::button(*editor, Child::mediumSizeButton));
    auto& large = dynamic_cast<juce::TextButton&>(EditorTestAccess::button(*editor, Child::largeSizeButton));
    // The rest of the test compares a lit button with an unlit one, so it depends on a new editor
    // starting in the medium size.
    ASSERT_TRUE(medium.getToggleState());
    ASSERT_FALSE(large.getToggleState());

    const auto drawn = [&](juce::TextButton& b)
    {
        juce::Image image(juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g(image);
        lookAndFeel.drawButtonBackground(g, b, {}, false, false);
        lookAndFeel.drawButtonText(g, b, false, false);
        return image;
    };
    const auto lit = drawn(medium), unlit = drawn(large);
    // A probe inside the rounded corner, clear of the letter.
    const auto probe = juce::Point<int>(3, lit.getHeight() / 2);
    EXPECT_EQ(lit.getPixelAt(probe.x, probe.y), vorn::editor::sizeButtonOnColour);
    EXPECT_EQ(unlit.getPixelAt(probe.x, probe.y), vorn::editor::sizeButtonColour);
    const auto contrast = [](juce::Colour a, juce::Colour b)
    { return std::abs(a.getPerceivedBrightness() - b.getPerceivedBrightness()); };
    // Two different colours could still look alike, so the perceived brightness, from 0 to 1, must
    // differ by more than 0.15.
    EXPECT_GT(contrast(lit.getPixelAt(probe.x, probe.y), unlit.getPixelAt(probe.x, probe.y)), 0.15f);
}

// A long preset name shrinks, then ends in an ellipsis, inside the display: nothing is cut at its edges.
TEST_F(HardwareDrawing, ALongPresetNameIsFittedInsideTheDisplay)
{
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<VornSchematicPluginAudioProcessorEditor> editor(
        dynamic_cast<VornSchematicPluginAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    editor->setSize(960, 500);
    auto& display = EditorTestAccess::presetBrowser(*editor).displayButton();
    // Draws only the text, with no background, so any alpha in a column comes from the letters.
    // The limit of 0x40 leaves out the faintest edge smoothing.
    const auto inkedColumns = [&](const juce::String& name)
    {
        display.setButtonText(name);
        juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        {
            juce::Graphics g(image);
            lookAndFeel.drawButtonText(g, display, false, false);
        }
        std::vector<bool> inked((size_t) image.getWidth(), false);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt(x, y).getAlpha() > 0x40)
                    inked[(size_t) x] = true;
        return inked;
    };

    const auto longName = inkedColumns("ELECTRIC GUITAR CLEAN CHIME AND SPARKLE");
    const auto width = longName.size();
    // The checks below index width - 2 and step 8 columns in from either end, which needs a
    // display of some width.
    ASSERT_GT(width, 20u);
    for (size_t x : {(size_t) 0, (size_t) 1, width - 2, width - 1})
        EXPECT_FALSE(longName[x]) << "ink at the edge, column " << x;
    // The text still spans the display.
    EXPECT_TRUE(std::find(longName.begin(), longName.begin() + 8, true) != longName.begin() + 8);
    // With columns 0 and 1 blank, the first ink has to lie in columns 2 to 7, and likewise on the
    // right. A text shrunk too far would leave these blank.
    EXPECT_TRUE(std::find(longName.end() - 8, longName.end(), true) != longName.end());

    const auto shortName = inkedColumns("MIX BUS GLUE");
    // A short name keeps free space on both sides: it is not stretched to the width the long one
    // fills.
    EXPECT_FALSE(shortName[4]);
    EXPECT_FALSE(shortName[width - 5]);
}

} // namespace
