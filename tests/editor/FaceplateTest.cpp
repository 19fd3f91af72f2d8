// Pixel probes on the painted faceplate, meters and lettering. Pictures are swapped for flat test
// images of the catalogue sizes where a probe needs to know which surface it is looking at.
#include "editor/Faceplate.h"
#include "EditorTestAccess.h"
#include "StandInPictures.h"
#include "TestHelpers.h"
#include "editor/Images.h"
#include "editor/Lettering.h"
#include "editor/PluginEditor.h"
#include "editor/Snapshot.h"
#include "editor/TubeHeatDisplay.h"
#include "editor/VintageVuMeter.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;
using vorn::editor::VuFacePath;

constexpr float pi = juce::MathConstants<float>::pi;

// ------------------------------------------------------------------ pictures and pixels

juce::Image flatImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// One channel at 192 and the others at 0 put each colour 192 above its rivals, far past the 60
// that looksLike asks for, and leave 12 levels of headroom over the 180 that the lamp test expects
// of a lit lamp.
const auto testRed = juce::Colour(0xFFC00000);
const auto testGreen = juce::Colour(0xFF00C000);
const auto testBlue = juce::Colour(0xFF0000C0);

// The real pictures, decoded once; each test changes a copy of its own.
vorn::editor::EditorImages realPictures()
{
    // juce::Image shares its pixels between copies, so returning the set is cheap, but the cached
    // pixels are shared too. A test may replace an image member of its copy; drawing into one
    // would change the pixels for later tests as well.
    static const auto decoded = vorn::test::withStandIns(vorn::editor::EditorImages::decode());
    return decoded;
}

juce::Colour pixel(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(juce::roundToInt(std::floor(x)), juce::roundToInt(std::floor(y)));
}

enum class Hue
{
    red,
    green,
    blue,
    champagne, // the vector plate
    dark,
};

bool looksLike(juce::Colour c, Hue hue)
{
    // Alpha is ignored, and the classes do not cover all colours: mid grey matches none of them.
    // The three primaries need a lead of 60 over both other channels. (200, 185, 150) is
    // champagne, because red leads blue by 50 but green by only 15, which also keeps it from
    // counting as red.
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    switch (hue)
    {
    case Hue::red:
        return r > g + 60 && r > b + 60;
    case Hue::green:
        return g > r + 60 && g > b + 60;
    case Hue::blue:
        return b > r + 60 && b > g + 60;
    case Hue::champagne:
        return r > 110 && g > 100 && b > 70 && r > b + 15 && r - g < 30;
    case Hue::dark:
        return r < 45 && g < 45 && b < 45;
    }
    return false;
}

juce::Image paintFaceplateImage(const vorn::editor::EditorImages& pictures, int width, int height,
                                bool powerOn)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    vorn::editor::paintFaceplate(g, pictures, width, height, powerOn);
    return image;
}

// Largest red-over-green-and-blue excess in the 3 x 3 pixels around a point: the needle's signature.
int redExcessAround(const juce::Image& image, juce::Point<float> p)
{
    // -255 is the lowest excess a pixel can have, and it is what a point gets when its whole block
    // is off the image. White or grey gives 0 and pure red 255. Taking the best of nine pixels
    // allows for the needle's soft edge and for the rounding of the point.
    int best = -255;
    const auto cx = (int) std::floor(p.x), cy = (int) std::floor(p.y);
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (image.getBounds().contains(x, y))
            {
                const auto c = image.getPixelAt(x, y);
                best = std::max(best, (int) c.getRed() - std::max((int) c.getGreen(), (int) c.getBlue()));
            }
    return best;
}

// ------------------------------------------------------------------ letterbox

TEST(FaceplateLetterbox, WideWindowCentresTheDesignAtFullScaleWithDarkMargins)
{
    // The window is twice as wide as the design but no taller, so the height limits the scale to
    // min(3072 / 1536, 800 / 800) = 1, and the spare 1536 pixels split into 768 on either side.
    const auto image = paintFaceplateImage(realPictures(), 3072, 800, true);
    const auto margin = juce::Colour(0xFF030404);

    struct Probe
    {
        int x, y;
        bool margin;
    };
    // The design spans 768 ... 2304; its cabinet starts 7 units in.
    const Probe probes[] = {{5, 400, true},     {760, 100, true},   {766, 400, true},  {778, 400, false},
                            {1536, 400, false}, {2294, 400, false}, {2302, 400, true}, {3066, 700, true}};
    for (const auto& probe : probes)
    {
        const auto c = image.getPixelAt(probe.x, probe.y);
        EXPECT_EQ(c == margin, probe.margin) << "at x " << probe.x << ": " << c.toDisplayString(true);
    }
}

// ------------------------------------------------------------------ plate and panel

struct PlateRow
{
    const char* name;
    bool plate, panel, sheet;
    std::vector<std::pair<juce::Point<float>, Hue>> probes; // design units at 1536 x 800
};

class PlateAndPanel : public testing::TestWithParam<PlateRow>
{
};

TEST_P(PlateAndPanel, SurfacesSitWhereThePicturesPutThem)
{
    const auto& row = GetParam();
    // Starting from an empty set rather than the decoded one keeps real artwork out of the result.
    // Each picture then has its own flat colour, so the hue at a probe tells which one was drawn
    // there.
    vorn::editor::EditorImages pictures;
    if (row.plate)
        pictures.realisticFaceplateTop = flatImage(950, 323, testRed);
    if (row.panel)
        pictures.realisticBottomPanel = flatImage(950, 126, testGreen);
    if (row.sheet)
        pictures.hardwarePartsSheet = flatImage(1536, 1024, testBlue);

    // At this size the scale is 1 and there are no margins, so design units are pixel positions.
    const auto image = paintFaceplateImage(pictures, 1536, 800, true);
    for (const auto& [point, hue] : row.probes)
        EXPECT_TRUE(looksLike(pixel(image, point.x, point.y), hue))
            << "at " << point.toString() << ": " << pixel(image, point.x, point.y).toDisplayString(false);
}

// x = 50 is clear of lettering on both surfaces. With both pictures the plate ends at 557.4 and the
// panel starts 4 units lower; otherwise the panel starts at 570 and overlaps the plate substitute.
INSTANTIATE_TEST_SUITE_P(
    Faceplate, PlateAndPanel,
    testing::Values(
        PlateRow{
            "BothPictures",
            true,
            true,
            true,
            {{{50, 300}, Hue::red}, {{50, 555}, Hue::red}, {{50, 563}, Hue::green}, {{50, 700}, Hue::green}}},
        PlateRow{"PanelPictureAloneOverSheetPlate",
                 false,
                 true,
                 true,
                 {{{50, 300}, Hue::blue},
                  {{50, 567}, Hue::blue},
                  {{50, 572}, Hue::green},
                  {{50, 768}, Hue::green}}},
        PlateRow{"PlatePictureWithSheetPanel",
                 true,
                 false,
                 true,
                 {{{50, 555}, Hue::red}, {{50, 572}, Hue::blue}, {{50, 772}, Hue::blue}}},
        PlateRow{"VectorPlateUnderPanelPicture",
                 false,
                 true,
                 false,
                 {{{50, 300}, Hue::champagne}, {{700, 120}, Hue::champagne}, {{50, 575}, Hue::green}}},
        PlateRow{"VectorPlateAndPanel",
                 false,
                 false,
                 false,
                 {{{50, 300}, Hue::champagne}, {{50, 575}, Hue::dark}, {{600, 760}, Hue::dark}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FaceplateLayout, PlateAndPanelFollowThePictureSizes)
{
    auto pictures = realPictures();
    const auto both = vorn::editor::computePlateLayout(pictures);
    // The plate keeps the picture's proportions at a width of 1510: 1510 * 323 / 950 = 513.4
    // units. This holds only while the plate picture in realPictures has that 950 x 323 shape.
    EXPECT_NEAR(both.plate.getHeight(), 1510.0f * 323.0f / 950.0f, 1e-3f);
    EXPECT_NEAR(both.panel.getY(), both.plate.getBottom() + 4.0f, 1e-3f);
    EXPECT_NEAR(both.railY, 763.7f, 0.05f);

    pictures.realisticFaceplateTop = juce::Image();
    const auto panelOnly = vorn::editor::computePlateLayout(pictures);
    // The fallback top is fixed and no longer follows the plate. The substitute plate spans 53 to
    // 685, so the panel covers its last 115 units and has to be painted after it.
    EXPECT_EQ(panelOnly.panel.getY(), 570.0f);
    EXPECT_EQ(panelOnly.plate, juce::Rectangle<float>(22, 53, 1492, 632));

    pictures.realisticBottomPanel = juce::Image();
    EXPECT_EQ(vorn::editor::computePlateLayout(pictures).panel, juce::Rectangle<float>(13, 570, 1510, 205));
}

// ------------------------------------------------------------------ power lamp

enum class LampPath
{
    // Listed in the order in which the lamp falls back: the sheet is used once the picture is
    // null, and vectors once both are.
    picture,
    sheet,
    vector,
};

struct LampRow
{
    const char* name;
    LampPath path;
};

class PowerLamp : public testing::TestWithParam<LampRow>
{
protected:
    void SetUp() override { editor.setSize(1536, 800); }

    // The snapshot is painted synchronously and no timer tick is run first, so the lamp has to
    // show the new parameter value at once.
    juce::Image snapshotWithPower(bool on)
    {
        vorn::test::setParameter(processor, "power", on ? 1.0f : 0.0f);
        return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    }

    // Declaration order matters: the editor is built on the processor and, as members are
    // destroyed in reverse, goes before it.
    VornSchematicPluginAudioProcessor processor;
    Editor editor{processor};
    vorn::editor::EditorImages& pictures = EditorTestAccess::pictures(editor);
};

int creamPixelsIn(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            count += (c.getRed() > 150 && c.getGreen() > 140 && c.getBlue() > 100) ? 1 : 0;
        }
    return count;
}

TEST_P(PowerLamp, FollowsThePowerButtonAndKeepsItsLabel)
{
    const auto path = GetParam().path;
    // Nulling the pilot light is what exposes the later choices: the sheet path then fills the
    // sheet, and the vector path empties that too. On the picture path the sheet keeps whatever
    // the editor loaded.
    pictures.realisticPilotLight = path == LampPath::picture ? flatImage(81, 81, testGreen) : juce::Image();
    if (path == LampPath::sheet)
        pictures.hardwarePartsSheet = flatImage(1536, 1024, testGreen);
    if (path == LampPath::vector)
        pictures.hardwarePartsSheet = juce::Image();

    const auto on = snapshotWithPower(true);
    const auto off = snapshotWithPower(false);

    // (286, 670) is the lamp centre; (269, 670) lies on the picture but outside the dark centre patch.
    const auto centreOn = on.getPixelAt(286, 670), centreOff = off.getPixelAt(286, 670);
    const auto rimOn = on.getPixelAt(269, 670), rimOff = off.getPixelAt(269, 670);
    if (path == LampPath::vector)
    {
        EXPECT_GT(centreOn.getRed(), 180) << centreOn.toDisplayString(false);
        EXPECT_LT(centreOff.getRed(), centreOn.getRed() / 2) << centreOff.toDisplayString(false);
    }
    else
    {
        EXPECT_GT(centreOn.getGreen(), 180);
        EXPECT_GT(rimOn.getGreen(), 180);
        // The rim gives the plain dimming factor, as it lies clear of the centre patch, and
        // dividing by the lit value cancels the lamp's own brightness. With 192 lit and 84 unlit,
        // for instance, it is 0.44, inside the band.
        const auto dimmed = (float) rimOff.getGreen() / (float) rimOn.getGreen();
        EXPECT_GT(dimmed, 0.3f) << rimOff.toDisplayString(false);
        EXPECT_LT(dimmed, 0.6f) << rimOff.toDisplayString(false);
        if (path == LampPath::picture)
        {
            // Compared with the unlit rim, not the lit centre, so that the general dimming drops
            // out. At a rim of 84 the centre must fall below 58.8, whereas on the sheet lamp it
            // must stay above 67.2.
            EXPECT_LT(centreOff.getGreen(), rimOff.getGreen() * 0.7f) << "the centre is darkened";
        }
        else
        {
            EXPECT_GT(centreOff.getGreen(), rimOff.getGreen() * 0.8f)
                << "only the picture gets the dark centre";
        }
    }

    // "ON" sits under the lamp, lower and larger when the lamp is drawn as vectors.
    const juce::Rectangle<int> smallLabel{266, 692, 40, 12}, largeLabelOnly{258, 712, 56, 8};
    // The two areas share no row: the small label is sought in rows 692 to 703 and the large one
    // in rows 712 to 719. The zero count further down therefore shows that a picture or sheet lamp
    // does not also get the vector label.
    for (const auto* image : {&on, &off})
    {
        EXPECT_GT(creamPixelsIn(*image, path == LampPath::vector ? largeLabelOnly : smallLabel), 5);
        if (path != LampPath::vector)
        {
            EXPECT_EQ(creamPixelsIn(*image, largeLabelOnly), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faceplate, PowerLamp,
                         testing::Values(LampRow{"Picture", LampPath::picture},
                                         LampRow{"Sheet", LampPath::sheet},
                                         LampRow{"Vector", LampPath::vector}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ------------------------------------------------------------------ VU meter

struct NeedleGeometry
{
    juce::Point<float> pivot;
    float from, to; // radii along the needle where it is visible
};

// Where the needle of each face lies in a 258 x 164 meter (the meter at full editor size).
NeedleGeometry needleGeometry(VuFacePath path)
{
    // The proportions are worked out here and not asked of the meter, so a change to its geometry
    // makes the needle tests fail until this copy is changed too. All four pivots have x = 129,
    // the middle of the meter.
    const float w = 258.0f, h = 164.0f;
    switch (path)
    {
    case VuFacePath::facePicture:
    {
        // A housing of 247.68 x 147.6 shrinks to a face of about 220.4 x 121.0, which puts the
        // pivot near (129, 130.4) and the needle length near 84.25. The probes then run from
        // radius 29.5 to 80.0.
        const juce::Rectangle<float> housing{0.02f * w, 0.05f * h, 0.96f * w, 0.90f * h};
        const auto face = housing.reduced(0.055f * housing.getWidth(), 0.09f * housing.getHeight());
        const auto length = 0.39f * 0.98f * face.getWidth();
        return {{face.getCentreX(), face.getY() + 0.9f * face.getHeight()}, 0.35f * length, 0.95f * length};
    }
    case VuFacePath::referencePicture:
    {
        const auto area = juce::Rectangle<float>(w, h).reduced(0.01f * w, 0.01f * h);
        // The smaller ratio fits the whole picture into the area: min(0.1646, 0.1570) takes the
        // height and gives about 241.1 x 160.7, with equal strips left and right. The other ratio
        // would make the picture taller than the area.
        const auto k = std::min(area.getWidth() / 1536.0f, area.getHeight() / 1024.0f);
        const auto fitted = juce::Rectangle<float>(1536.0f * k, 1024.0f * k).withCentre(area.getCentre());
        const auto length = 0.362f * fitted.getWidth();
        // The pivot sits below the needle window, so the needle shows from about a third of its length.
        return {
            {fitted.getCentreX(), fitted.getY() + 0.78f * fitted.getHeight()}, 0.45f * length, 0.9f * length};
    }
    case VuFacePath::sheetFace:
        return {{0.5f * w, 0.9f * h}, 0.35f * 0.3822f * w, 0.95f * 0.3822f * w};
    case VuFacePath::vectorFace:
    {
        // The base line comes to y = 121.36 and the pivot to 167.28, just below the meter's bottom
        // edge at 164, so the root of the needle is cut off. Starting at half of the 113.7 radius
        // keeps the first probe inside the image even when the needle lies flattest.
        const juce::Rectangle<float> face{0.055f * w, 0.15f * h, 0.89f * w, 0.70f * h};
        const auto x0 = face.getX() + 0.065f * w;
        const auto usable = face.getWidth() - 0.13f * w;
        const auto baseY = face.getY() + face.getHeight() - 0.11f * h;
        const auto radius = 0.58f * usable;
        return {{x0 + 0.5f * usable, baseY + 0.28f * h}, 0.5f * radius, 0.95f * radius};
    }
    }
    return {};
}

// Only the pictures that make the meter take the given path.
vorn::editor::EditorImages picturesForVuPath(VuFacePath path)
{
    vorn::editor::EditorImages pictures;
    const auto white = juce::Colours::white;
    // White has no red excess, so on these pictures whatever redExcessAround finds was drawn on
    // top by the meter. No branch runs for vectorFace, because that is the face used when all the
    // pictures are null.
    if (path == VuFacePath::facePicture)
        pictures.realisticVuMeter = flatImage(269, 151, white);
    if (path == VuFacePath::referencePicture)
        pictures.realisticVuMeterReference = flatImage(1536, 1024, white);
    if (path == VuFacePath::sheetFace)
        pictures.hardwarePartsSheet = flatImage(1536, 1024, white);
    return pictures;
}

juce::Image paintMeter(const vorn::editor::EditorImages& pictures, const juce::String& title, float level,
                       int width = 258, int height = 164, float scale = 1.0f)
{
    Editor::VintageVuMeter meter(title, pictures);
    meter.setSize(width, height);
    // Writing the field goes round showLevel and its decision whether to repaint; the snapshot
    // paints in full anyway.
    meter.level = level;
    return meter.createComponentSnapshot(meter.getLocalBounds(), true, scale);
}

struct NeedleRow
{
    const char* name;
    VuFacePath path;
    float level;
    // The angle runs clockwise from the right, since y points down: 270 is straight up, 208 leans
    // left and 322 leans right.
    float degrees; // where the needle must point
};

class VuNeedle : public testing::TestWithParam<NeedleRow>
{
};

TEST_P(VuNeedle, LiesAlongItsRayAndNowhereNear)
{
    const auto& row = GetParam();
    const auto pictures = picturesForVuPath(row.path);
    // needleGeometry is right only for the face that is actually drawn, so a different choice
    // stops the test here instead of reporting a row of missing needle points.
    ASSERT_EQ(vorn::editor::vuFacePathFor(pictures), row.path);

    const auto image = paintMeter(pictures, "INPUT", row.level);
    const auto geometry = needleGeometry(row.path);
    const auto along = [&](float degrees, float radius)
    {
        const auto angle = degrees * pi / 180.0f;
        return geometry.pivot + juce::Point<float>(std::cos(angle), std::sin(angle)) * radius;
    };
    for (int i = 0; i <= 6; ++i)
    {
        const auto radius = geometry.from + (geometry.to - geometry.from) * (float) i / 6.0f;
        EXPECT_GT(redExcessAround(image, along(row.degrees, radius)), 60)
            << "needle missing at radius " << radius << ", " << along(row.degrees, radius).toString();
        // Six degrees is about 3.1 pixels at the face picture's nearest radius of 29.5, enough to
        // clear a thin needle and the 3 x 3 block. The gap between the limits 45 and 60 leaves an
        // undecided band for soft edges.
        for (const auto offset : {-6.0f, 6.0f})
            EXPECT_LT(redExcessAround(image, along(row.degrees + offset, radius)), 45)
                << "red at " << row.degrees + offset << " degrees, radius " << radius;
    }
}

std::vector<NeedleRow> needleRows()
{
    struct PathRow
    {
        const char* name;
        VuFacePath path;
        // The angles at level 0 and level 1, with a linear sweep between them. The face picture
        // covers 114 degrees, so level 0.5 points to 208 + 57 = 265.
        float start, end; // degrees
    };
    const PathRow paths[] = {{"FacePicture", VuFacePath::facePicture, 208.0f, 322.0f},
                             {"Reference", VuFacePath::referencePicture, 232.0f, 320.0f},
                             {"Sheet", VuFacePath::sheetFace, 208.0f, 322.0f},
                             {"Vector", VuFacePath::vectorFace, 212.58f, 317.42f}};
    struct LevelRow
    {
        const char* name;
        // The fraction is the share of the sweep that the needle must show. It parts from the
        // level at 1.25, where the needle has to stay at the end stop.
        float level, fraction;
    };
    const LevelRow levels[] = {{"Level0", 0.0f, 0.0f},
                               {"Level0p5", 0.5f, 0.5f},
                               {"Level1", 1.0f, 1.0f},
                               {"Level1p25PinsAtFullScale", 1.25f, 1.0f}};
    std::vector<NeedleRow> rows;
    // NeedleRow holds bare pointers, and the rows are used long after this function returns, so
    // the strings need static life.
    static std::vector<std::string> names;
    // The pointers are taken while the list still grows. If it had to reallocate, short strings
    // would move together with their characters and the earlier pointers would dangle, so the
    // capacity must cover the whole table, here 4 x 4 = 16 names.
    names.reserve(32);
    for (const auto& p : paths)
        for (const auto& l : levels)
        {
            names.push_back(std::string(p.name) + l.name);
            rows.push_back({names.back().c_str(), p.path, l.level, p.start + (p.end - p.start) * l.fraction});
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(VuMeter, VuNeedle, testing::ValuesIn(needleRows()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Collects the areas a component asks to have repainted.
struct RepaintAreas : juce::CachedComponentImage
{
    // The component owns and deletes this object, so the list lives with the caller and can still
    // be read after removal. It must outlive the installation.
    explicit RepaintAreas(juce::RectangleList<int>& into) : areas(into) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A request for the whole component brings no rectangle. This one reaches 100000 pixels to
        // each side of the origin, far beyond the components tested here, and code that counts
        // pixels has to clip it first.
        areas.add({-100000, -100000, 200000, 200000});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}
    juce::RectangleList<int>& areas;
};

// Every pixel that differs after the change lies in an area the change asked to repaint: a partial repaint
// leaves no trace behind. Returns the number of pixels the areas cover.
int expectChangeWithinRepaints(juce::Component& c, const std::function<void()>& change)
{
    // JUCE drops repaint requests from a component that is not visible, and a new one is not. The
    // list would otherwise stay empty and each changed pixel would count as outside.
    c.setVisible(true);
    const auto before = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    juce::RectangleList<int> areas;
    c.setCachedComponentImage(new RepaintAreas(areas));
    areas.clear(); // installing it asks for one full repaint
    change();
    // Null deletes the recorder, which refers to the local list, and the repaint that this call
    // itself asks for is then no longer recorded.
    c.setCachedComponentImage(nullptr);
    const auto after = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    int outside = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y) && !areas.containsPoint({x, y}))
                ++outside;
    EXPECT_EQ(outside, 0);
    int covered = 0;
    areas.clipTo(c.getLocalBounds());
    // RectangleList splits overlapping additions, so its rectangles are disjoint and the sum
    // counts each pixel once.
    for (const auto& r : areas)
        covered += r.getWidth() * r.getHeight();
    return covered;
}

struct NeedleMoveRow
{
    const char* name;
    VuFacePath path;
    float from, to;
    int steps; // the move in this many equal steps
};

class VuNeedleMove : public testing::TestWithParam<NeedleMoveRow>
{
};

TEST_P(VuNeedleMove, RepaintsABandAboutTheNeedleAndLeavesNoTrail)
{
    const auto& row = GetParam();
    const auto pictures = picturesForVuPath(row.path);
    Editor::VintageVuMeter meter("INPUT", pictures);
    meter.setSize(258, 164);
    meter.showLevel(row.from);
    // Picks out the Slight row: 0.003 of a 114 degree sweep is 0.34 degrees, about half a pixel at
    // the tip of an 84 pixel needle. The creeping row moves even less per step, but it has 40 of
    // them and takes the other route.
    if (row.steps == 1 && std::abs(row.to - row.from) < 0.01f)
    {
        // The tip moves less than a pixel: the screen keeps what it shows.
        meter.setVisible(true);
        juce::RectangleList<int> areas;
        meter.setCachedComponentImage(new RepaintAreas(areas));
        areas.clear();
        meter.showLevel(row.to);
        EXPECT_TRUE(areas.isEmpty());
        // The level is stored although nothing is redrawn, so a later repaint for another reason
        // shows the newer value.
        EXPECT_FLOAT_EQ(meter.level, row.to);
        // The list goes out of scope before the meter does, so the recorder that refers to it has
        // to leave first.
        meter.setCachedComponentImage(nullptr);
        return;
    }
    const auto covered = expectChangeWithinRepaints(
        meter,
        [&]
        {
            // In the creeping row each step is 0.0015, half of the Slight move that must not
            // repaint. Were a step judged against the one before it, all 40 would be dropped and
            // the needle would stand still over a move of 0.06. Judged against the level last
            // painted, they add up.
            for (int i = 1; i <= row.steps; ++i)
                meter.showLevel(row.from + (row.to - row.from) * (float) i / (float) row.steps);
        });
    // Less than the box about both needles once they are slanted.
    const auto boxes = meter.needleArea(row.from).getUnion(meter.needleArea(row.to));
    if (row.steps == 1)
    {
        EXPECT_LT(covered, boxes.getWidth() * boxes.getHeight() * 9 / 10);
    }
}

std::vector<NeedleMoveRow> needleMoveRows()
{
    static const std::array<std::pair<const char*, VuFacePath>, 4> paths{{
        {"FacePicture", VuFacePath::facePicture},
        {"ReferencePicture", VuFacePath::referencePicture},
        {"SheetFace", VuFacePath::sheetFace},
        {"VectorFace", VuFacePath::vectorFace},
    }};
    static std::vector<std::string> names;
    std::vector<NeedleMoveRow> rows;
    for (const auto& [name, path] : paths)
        for (const auto& [move, from, to, steps] : std::array<std::tuple<const char*, float, float, int>, 4>{
                 {{"Step", 0.3f, 0.65f, 1},
                  {"FullSweep", 0.0f, 1.0f, 1},
                  {"Slight", 0.5f, 0.503f, 1},
                  {"CreepBelowAPixel", 0.5f, 0.56f, 40}}})
        {
            names.push_back(std::string(name) + move);
            rows.push_back({nullptr, path, from, to, steps});
        }
    // The name pointers are filled in only now, when the strings have stopped moving, because no
    // capacity was reserved for them. Pairing by index works as both lists got one entry per pass
    // of the loop above.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].name = names[i].c_str();
    return rows;
}

INSTANTIATE_TEST_SUITE_P(VuMeter, VuNeedleMove, testing::ValuesIn(needleMoveRows()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TubeHeatMove, RepaintsOnlyTheRowsThatChange)
{
    // One short move and three of half the bar or more, up as well as down: falling heat must also
    // repaint the rows that turn dark.
    for (const auto& [from, to] :
         std::array<std::pair<float, float>, 4>{{{0.1f, 0.6f}, {0.6f, 0.58f}, {0.0f, 1.0f}, {1.0f, 0.0f}}})
    {
        SCOPED_TRACE(juce::String(from) + " to " + juce::String(to));
        Editor::TubeHeatDisplay display;
        display.setSize(126, 340);
        display.showHeat(from, 0.0f);
        const auto covered = expectChangeWithinRepaints(display, [&] { display.showHeat(to, 0.0f); });
        const auto bar = display.barArea();
        // Applies to the move from 0.6 to 0.58 alone. Two percent of the range changes there, so
        // repainting half the bar would already be far too much.
        if (std::abs(to - from) < 0.5f)
        {
            EXPECT_LT(covered, bar.getWidth() * bar.getHeight() / 2);
        }
    }
}

TEST(VuMeterFace, OutputUsesTheAlternativeFaceWhenItDecoded)
{
    auto pictures = realPictures();
    pictures.realisticVuMeter = flatImage(269, 151, juce::Colours::white);
    pictures.realisticVuMeterAlt = flatImage(270, 151, testGreen);
    // This point is above the pivot on the middle column. At level 0 the needle leans far to the
    // left, so the pixel shows the bare card and can be compared exactly.
    const auto faceCentre = [](const juce::Image& image) { return image.getPixelAt(129, 60); };

    EXPECT_TRUE(looksLike(faceCentre(paintMeter(pictures, "OUTPUT", 0.0f)), Hue::green));
    EXPECT_EQ(faceCentre(paintMeter(pictures, "INPUT", 0.0f)), juce::Colours::white);

    pictures.realisticVuMeterAlt = juce::Image();
    EXPECT_EQ(faceCentre(paintMeter(pictures, "OUTPUT", 0.0f)), juce::Colours::white);
}

// On a 2x screen each meter draws the finer twin of the card it shows at 1x, and only that one.
TEST(VuMeterFace, EachMeterTakesTheFinerTwinOfItsOwnCardAt2x)
{
    auto pictures = realPictures();
    pictures.realisticVuMeter = flatImage(269, 151, juce::Colours::white);
    pictures.realisticVuMeterAlt = flatImage(270, 151, testGreen);
    // The twins are exactly twice the size of their 1x cards. Four different colours make it
    // visible which of the four images was taken, as the title and the screen scale both have a
    // say.
    pictures.realisticVuMeter2x = flatImage(538, 302, testRed);
    pictures.realisticVuMeterAlt2x = flatImage(540, 302, testBlue);
    const auto faceCentre = [](const juce::Image& image) { return image.getPixelAt(258, 120); };
    const auto at2x = [&pictures](const char* title)
    { return paintMeter(pictures, title, 0.0f, 258, 164, 2.0f); };

    EXPECT_TRUE(looksLike(faceCentre(at2x("INPUT")), Hue::red));
    EXPECT_TRUE(looksLike(faceCentre(at2x("OUTPUT")), Hue::blue));
    EXPECT_EQ(paintMeter(pictures, "OUTPUT", 0.0f).getPixelAt(129, 60), testGreen);

    // Without its 1x card the output shows the input's, and that card's finer twin.
    pictures.realisticVuMeterAlt = juce::Image();
    EXPECT_TRUE(looksLike(faceCentre(at2x("OUTPUT")), Hue::red));
    // Without a finer twin the 1x card is drawn.
    pictures.realisticVuMeter2x = juce::Image();
    EXPECT_EQ(faceCentre(at2x("INPUT")), juce::Colours::white);
}

int inkPixelsIn(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // getBrightness is the largest channel, so a strong red needle is bright and does not
            // count as ink, while dark print does. The alpha test leaves out transparent and faint
            // pixels.
            count += (c.getAlpha() > 200 && c.getBrightness() < 0.5f) ? 1 : 0;
        }
    return count;
}

TEST(VuMeterFace, VectorFaceShowsItsTitleAboveTheNumbers)
{
    const auto pictures = picturesForVuPath(VuFacePath::vectorFace);
    const auto input = paintMeter(pictures, "INPUT", 0.0f);
    const auto output = paintMeter(pictures, "OUTPUT", 0.0f);

    // Face from y = 24.6; title band 26.2 high; numbers from 60.7 down towards the pivot.
    const juce::Rectangle<int> titleBand{20, 27, 218, 22}, numberBand{35, 61, 188, 14};
    EXPECT_GT(inkPixelsIn(input, titleBand), 20);
    EXPECT_GT(inkPixelsIn(input, numberBand), 20);
    // Only the title differs between the two images. The ink in its band must differ and the ink
    // among the numbers must be the same, so a title that slips down into the scale breaks the
    // second check.
    EXPECT_NE(inkPixelsIn(input, titleBand), inkPixelsIn(output, titleBand));
    EXPECT_EQ(inkPixelsIn(input, numberBand), inkPixelsIn(output, numberBand));
}

// ------------------------------------------------------------------ tube heat

juce::Image paintHeat(float heat, float glow = 0.0f, int width = 126, int height = 340)
{
    Editor::TubeHeatDisplay display;
    display.setSize(width, height);
    display.heat = heat;
    display.glow = glow;
    return display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
}

// Rows of the bar's centre column, top to bottom, that show colour rather than the dark cover.
struct BarScan
{
    int litFrom = -1;
};

BarScan scanBar(const juce::Image& image, int x)
{
    BarScan scan;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt(x, y);
        // The largest channel is used because the lit colour runs from green at the bottom to red
        // at the top, and testing a single channel might miss part of it.
        const auto coloured = std::max({c.getRed(), c.getGreen(), c.getBlue()}) > 100 && c.getAlpha() > 200;
        if (coloured && scan.litFrom < 0)
            scan.litFrom = y;
    }
    return scan;
}

TEST(TubeHeat, LightsTheBarFromTheBottomUpToTheHeat)
{
    const auto column = 69; // the bar's centre at 126 units wide
    // At full heat the whole bar is lit: its extent is what the other levels are measured against.
    const auto full = paintHeat(1.0f);
    int top = -1, bottom = -1;
    for (int y = 0; y < full.getHeight(); ++y)
    {
        const auto c = full.getPixelAt(column, y);
        if (std::max({c.getRed(), c.getGreen(), c.getBlue()}) > 100 && c.getAlpha() > 200)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    // This also catches a bar that did not light at all, where both rows are -1 and the difference
    // is 0. The probes and the division below rely on a real extent.
    ASSERT_GT(bottom - top, 200);
    EXPECT_TRUE(looksLike(full.getPixelAt(column, top + 1), Hue::red)) << "red at the top when hot";
    EXPECT_TRUE(looksLike(full.getPixelAt(column, bottom - 1), Hue::green)) << "green at the bottom";

    const auto barHeight = (float) (bottom - top + 1);
    EXPECT_EQ(scanBar(paintHeat(0.0f), column).litFrom, -1) << "nothing lit when cold";
    const auto half = scanBar(paintHeat(0.5f), column);
    // Both end rows belong to the bar, hence the + 1. With a bar in rows 40 to 299, for instance,
    // heat 0.5 should light from row 170: (300 - 170) / 260 = 0.5, give or take two rows.
    EXPECT_NEAR((float) (bottom + 1 - half.litFrom) / barHeight, 0.5f, 2.0f / barHeight);

    // The "50" tick is the darkest row of its column between the 100 and 0 ticks.
    const auto halfImage = paintHeat(0.5f);
    const auto tickColumn = 82;
    int tickRow = -1, tickAlpha = 0;
    // Ten rows at either end are skipped, or the 100 and 0 ticks could win. Column 82 is to the
    // right of the track, which ends near 77, so a tick stands out there by its alpha.
    for (int y = top + 10; y < bottom - 10; ++y)
        if (halfImage.getPixelAt(tickColumn, y).getAlpha() > tickAlpha)
        {
            tickAlpha = halfImage.getPixelAt(tickColumn, y).getAlpha();
            tickRow = y;
        }
    EXPECT_LE(std::abs(tickRow - half.litFrom), 1) << "tick at " << tickRow << ", lit from " << half.litFrom;
}

TEST(TubeHeat, GlowAloneChangesNoPixel)
{
    const auto cold = paintHeat(0.4f, 0.0f);
    const auto glowing = paintHeat(0.4f, 0.9f);
    for (int y = 0; y < cold.getHeight(); ++y)
        for (int x = 0; x < cold.getWidth(); ++x)
            ASSERT_EQ(cold.getPixelAt(x, y), glowing.getPixelAt(x, y)) << x << ", " << y;
}

struct HeatSizeRow
{
    const char* name;
    int width, height;
    // The font height is 0.11 of the width in all three rows of the table. The track is 0.12 of
    // the width only at 126, giving 15.12; at 60 and 200 that would be 7.2 and 24, where the
    // limits 12 and 17 apply.
    float fontHeight, trackWidth;
};

class TubeHeatSize : public testing::TestWithParam<HeatSizeRow>
{
};

TEST_P(TubeHeatSize, KeepsTitleAndTrackWithinTheirLimits)
{
    const auto& row = GetParam();
    const auto geometry = vorn::editor::tubeHeatGeometry((float) row.width, (float) row.height);
    EXPECT_FLOAT_EQ(geometry.titleFontHeight, row.fontHeight);
    EXPECT_FLOAT_EQ(geometry.track.getWidth(), row.trackWidth);

    // The dark track, measured across its middle.
    const auto image = paintHeat(0.0f, 0.0f, row.width, row.height);
    const auto y = row.height / 2 + 20;
    const auto centre = (int) (0.55f * (float) row.width);
    int left = centre, right = centre;
    // Walks outwards from inside the track as long as the pixels are more than half opaque. Alpha
    // is used because the track is dark at heat 0, and the bounds checks end the walk at the image
    // edge.
    while (left > 0 && image.getPixelAt(left - 1, y).getAlpha() > 128)
        --left;
    while (right < row.width - 1 && image.getPixelAt(right + 1, y).getAlpha() > 128)
        ++right;
    // Both end pixels count: columns 62 to 76, for example, are 15 pixels, within one of the
    // expected 15.12.
    const auto opaque = right - left + 1;
    EXPECT_NEAR((float) opaque, row.trackWidth, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(TubeHeat, TubeHeatSize,
                         testing::Values(HeatSizeRow{"Narrow60", 60, 340, 6.6f, 12.0f},
                                         HeatSizeRow{"FullSize126", 126, 340, 13.86f, 15.12f},
                                         HeatSizeRow{"Wide200", 200, 340, 22.0f, 17.0f}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ------------------------------------------------------------------ lettering

// Paints like the software renderer and notes the height on screen of every glyph it draws.
class GlyphHeightRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override
    {
        // This is the length of the transformed vertical unit vector, so a rotated glyph still
        // reports its true height. The scale factor adds the context's own transform: a font
        // height of 20 in a context scaled by 0.625 counts as 12.5.
        const auto verticalScale = std::hypot(transform.mat01, transform.mat11);
        heights.push_back(getFont().getHeight() * getPhysicalPixelScaleFactor() * verticalScale);
        LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, transform);
    }

    // The heights are kept in drawing order, which lets EditorLettering pair glyph i at one window
    // size with glyph i at another.
    std::vector<float> heights;
};

std::vector<float> glyphHeightsOfEditor(int width, int height)
{
    VornSchematicPluginAudioProcessor processor;
    processor.getStoredEditorSize().set({width, height});
    vorn::test::OpenEditor<Editor> editor(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
    EditorTestAccess::stopTimer(*editor);
    // With the timer stopped this is the only tick, so the painted state does not depend on how
    // long the test has been running.
    editor->timerCallback();
    juce::Image image(juce::Image::ARGB, width, height, true);
    GlyphHeightRecorder recorder(image);
    juce::Graphics g(recorder);
    editor->paintEntireComponent(g, false);
    return recorder.heights;
}

struct LetteringRow
{
    const char* name;
    int width, height;
};

class EditorLettering : public testing::TestWithParam<LetteringRow>
{
};

// Every glyph of the editor (faceplate, meters, buttons, display) grows and shrinks with the window, and
// none is under 8 pixels high at the smallest size.
TEST_P(EditorLettering, ScalesWithTheWindowAndReadsAtTheSmallestSize)
{
    const auto& row = GetParam();
    // All three sizes share the ratio 1.92, so the width alone gives the scale: 1.2 for M and 1.6
    // for L.
    const auto scale = (float) row.width / 960.0f;
    const auto atSmallest = glyphHeightsOfEditor(960, 500);
    const auto here = glyphHeightsOfEditor(row.width, row.height);
    ASSERT_FALSE(here.empty());
    ASSERT_EQ(here.size(), atSmallest.size()) << "the same lettering at every size";
    EXPECT_GE(*std::min_element(atSmallest.begin(), atSmallest.end()), 8.0f);
    // Controls snap to whole pixels, so lettering sized from a control may be a pixel's worth off.
    // The preset name is never smaller than at M: at S it keeps M's height (0.73 of a 14-pixel display).
    const auto presetNameFloor = 0.73f * 14.0f;
    for (size_t i = 0; i < here.size(); ++i)
    {
        // Glyphs carry no name here, so the preset name is recognised by its height at the
        // smallest size, 10.22 pixels. Other lettering must scale within 8 percent: an 8 pixel
        // glyph may come out between 11.8 and 13.8 at L.
        if (std::abs(atSmallest[i] - presetNameFloor) < 0.01f)
            ASSERT_GE(here[i], presetNameFloor - 0.01f) << "glyph " << i;
        else
            ASSERT_NEAR(here[i] / atSmallest[i], scale, 0.08f * scale) << "glyph " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Faceplate, EditorLettering,
                         testing::Values(LetteringRow{"S", 960, 500}, LetteringRow{"M", 1152, 600},
                                         LetteringRow{"L", 1536, 800}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

juce::Image drawnWith(int width, int height, float scale, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    // The callback works in unscaled units while the image is measured in pixels: 300 x 120 at
    // scale 4 has room for 75 x 30 units.
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

juce::Rectangle<int> inkBounds(const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 60)
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : bounds.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return bounds;
}

TEST(Lettering, TrackedTextOfNothingDrawsNothing)
{
    const auto image = drawnWith(200, 60, 1.0f,
                                 [](auto& g)
                                 {
                                     vorn::editor::drawTrackedText(g, {}, {0, 0, 200, 60}, 20.0f,
                                                                   juce::Justification::centred,
                                                                   juce::Colours::black, 3.0f, 0.0f);
                                 });
    EXPECT_TRUE(inkBounds(image).isEmpty());
    EXPECT_FLOAT_EQ(vorn::editor::trackedTextWidth("A", 10.0f, 5.0f, 0.0f), 5.6f)
        << "no tracking after one letter";
}

TEST(Lettering, IgKerningMovesOnlyTheLettersAfterThePair)
{
    const juce::Rectangle<float> area{0, 0, 622, 36};
    const auto plain = vorn::editor::trackedTextCells("HIGH FREQUENCY", area, 21.0f,
                                                      juce::Justification::centred, 2.2f, 0.0f);
    const auto kerned = vorn::editor::trackedTextCells("HIGH FREQUENCY", area, 21.0f,
                                                       juce::Justification::centred, 2.2f, 3.5f);
    ASSERT_EQ(plain.size(), 14u);
    const auto fromFirst = [](const auto& cells, size_t i) { return cells[i].getX() - cells[0].getX(); };
    EXPECT_FLOAT_EQ(fromFirst(kerned, 1), fromFirst(plain, 1)) << "the I stays";
    EXPECT_NEAR(fromFirst(plain, 2) - fromFirst(kerned, 2), 3.5f, 1e-4f) << "the G closes up to the I";
    EXPECT_NEAR(fromFirst(plain, 3) - fromFirst(kerned, 3), 3.5f, 1e-4f) << "and the letters after it follow";
    EXPECT_NEAR(fromFirst(plain, 13) - fromFirst(kerned, 13), 3.5f, 1e-4f);

    // On screen: drawn left-aligned at four times the size, the last H ends 14 pixels further left.
    const auto drawHigh = [](float kerning)
    {
        return drawnWith(300, 120, 4.0f,
                         [kerning](auto& g)
                         {
                             vorn::editor::drawTrackedText(g, "HIGH", {2, 0, 70, 30}, 21.0f,
                                                           juce::Justification::centredLeft,
                                                           juce::Colours::black, 2.2f, kerning);
                         });
    };
    // 3.5 units at scale 4 are 14 pixels. Left alignment pins the first letter, which the next
    // line checks, so the whole shift appears at the right edge.
    EXPECT_NEAR(inkBounds(drawHigh(0.0f)).getRight() - inkBounds(drawHigh(3.5f)).getRight(), 14, 1);
    EXPECT_EQ(inkBounds(drawHigh(0.0f)).getX(), inkBounds(drawHigh(3.5f)).getX());
}

struct TitleRow
{
    const char* name;
    const char* title;
    // The gap is half the free width around the centre. The table fits 8.5 per character, held
    // between 88 and 170: 13 characters give 110.5, while 5 would give 42.5 and 25 would give
    // 212.5. The kerning is 3.5 for titles with "HIGH" in either case.
    float gap, kerning;
};

class GroupTitle : public testing::TestWithParam<TitleRow>
{
};

TEST_P(GroupTitle, RulesStopAtTheGapAndHighGetsItsKerning)
{
    const auto& row = GetParam();
    EXPECT_FLOAT_EQ(vorn::editor::hardwareGroupTitleGap(row.title), row.gap);
    EXPECT_FLOAT_EQ(vorn::editor::hardwareGroupTitleKerning(row.title), row.kerning);

    const auto image = drawnWith(600, 40, 1.0f,
                                 [&](auto& g) {
                                     vorn::editor::drawHardwareGroupTitle(g, {0, 0, 600, 36}, row.title);
                                 });
    const auto ruleAt = [&](float x) {
        // The middle of a 36 pixel box falls on the border between rows 17 and 18, so a thin rule
        // may land in either.
        return std::max(image.getPixelAt((int) x, 17).getAlpha(), image.getPixelAt((int) x, 18).getAlpha()) >
               0;
    };
    // Probes three pixels to both sides of each rule's inner end: for a gap of 88 there must be
    // ink at 209 and 391 and none at 215 and 385.
    EXPECT_TRUE(ruleAt(300.0f - row.gap - 3.0f));
    EXPECT_FALSE(ruleAt(300.0f - row.gap + 3.0f));
    EXPECT_TRUE(ruleAt(300.0f + row.gap + 3.0f));
    EXPECT_FALSE(ruleAt(300.0f + row.gap - 3.0f));
}

// The 25-character title is mostly spaces so that its letters stay clear of the probes.
INSTANTIATE_TEST_SUITE_P(Lettering, GroupTitle,
                         testing::Values(TitleRow{"FiveLettersClampTo88", "ABCDE", 88.0f, 0.0f},
                                         TitleRow{"LowFrequencyUnclamped", "LOW FREQUENCY", 110.5f, 0.0f},
                                         TitleRow{"HighFrequencyKerned", "HIGH FREQUENCY", 119.0f, 3.5f},
                                         TitleRow{"MixedCaseHighKerned", "High", 88.0f, 3.5f},
                                         TitleRow{"TwentyFiveClampTo170", "A                       B", 170.0f,
                                                  0.0f}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Lettering, SelectorLabelBoxesWidenForThreeCharacters)
{
    // With a radius of 40 straight up, the box is centred on (100, 60), so only its x and width
    // change with the label: 88 to 112 for one or two characters, 85 to 115 for three.
    const juce::Point<float> centre{100, 100}, up{0, -1};
    const auto box = [&](const char* label)
    { return vorn::editor::selectorLabelBox(centre, 40.0f, up, label); };
    EXPECT_EQ(box("6"), juce::Rectangle<float>(88, 53, 24, 14));
    EXPECT_EQ(box("24"), juce::Rectangle<float>(88, 53, 24, 14));
    EXPECT_EQ(box("100"), juce::Rectangle<float>(85, 53, 30, 14));
}

// ------------------------------------------------------------------ the whole editor

TEST(FaceplateFallbacks, EditorWithoutAnyPicturePaintsEveryRegion)
{
    VornSchematicPluginAudioProcessor processor;
    vorn::editor::SnapshotOptions options;
    options.width = 1536;
    options.height = 800;
    // Takes the pictures away, so surfaces and controls have to fall back to what they can draw
    // themselves. The readings of 0.5 below give the needles and the heat bar something to show.
    options.missingImages = true;
    options.inputLevel = 0.5f;
    options.outputLevel = 0.5f;
    options.heat = 0.5f;
    const auto image = vorn::editor::renderEditorSnapshot(processor, options);

    struct Region
    {
        const char* name;
        juce::Rectangle<int> area;
    };
    const Region regions[] = {
        {"emblem", {108, 70, 56, 56}},
        {"product name", {188, 64, 205, 46}},
        {"low section title", {158, 136, 500, 36}},
        {"high section title", {718, 136, 622, 36}},
        {"low boost knob", {131, 233, 130, 130}},
        {"bandwidth scale", {330, 400, 130, 130}},
        {"cut frequency selector", {1190, 430, 114, 110}},
        {"tube heat", {1344, 156, 126, 340}},
        {"input knob", {106, 618, 102, 102}},
        {"input meter", {364, 578, 258, 164}},
        {"oversampling selector", {700, 600, 136, 140}},
        {"lamp", {256, 640, 60, 84}},
        {"output meter", {908, 578, 258, 164}},
        {"output knob", {1324, 618, 102, 102}},
        {"brand line", {500, 777, 540, 14}}, // the rail sits lower under the taller vector panel
    };
    for (const auto& region : regions)
    {
        // Something is drawn when the region holds clearly different colours.
        float lowest = 1.0f, highest = 0.0f;
        for (int y = region.area.getY(); y < region.area.getBottom(); ++y)
            for (int x = region.area.getX(); x < region.area.getRight(); ++x)
            {
                const auto brightness = image.getPixelAt(x, y).getBrightness();
                lowest = std::min(lowest, brightness);
                highest = std::max(highest, brightness);
            }
        // A region of one flat colour gives 0, while lettering or a control on its ground gives a
        // clear spread.
        EXPECT_GT(highest - lowest, 0.25f) << region.name;
    }
}

// Records the areas that the editor is asked to repaint, without a window.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add(juce::Rectangle<int>(0, 0, 1 << 20, 1 << 20));
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

    // The list belongs to the recorder, which the editor deletes when its cache is replaced, so it
    // can be read only before that.
    juce::RectangleList<int> areas;
};

TEST(FaceplateRepaints, MeterChangesRepaintOnlyTheMeterRectangles)
{
    VornSchematicPluginAudioProcessor processor;
    Editor editor(processor);
    editor.setSize(1152, 600);
    // An invisible editor would pass no repaint requests on, and the checks for an empty list
    // would then hold for the wrong reason.
    editor.setVisible(true);
    editor.timerCallback(); // the first tick repaints everything
    auto* recorder = new RepaintRecorder;
    editor.setCachedComponentImage(recorder);
    recorder->areas.clear(); // installing it asks for one full repaint

    // Bounds are in the editor's coordinates, the same as the recorded areas, since JUCE converts
    // a child's request on its way up to the parent. No match gives an empty rectangle, which the
    // assertions below reject.
    const auto childBounds = [&](auto predicate)
    {
        for (auto* child : editor.getChildren())
            if (predicate(child))
                return child->getBounds();
        return juce::Rectangle<int>();
    };
    const auto inputMeter = childBounds(
        [](auto* c)
        {
            auto* meter = dynamic_cast<Editor::VintageVuMeter*>(c);
            return meter != nullptr && meter->title == "INPUT";
        });
    const auto heatDisplay =
        childBounds([](auto* c) { return dynamic_cast<Editor::TubeHeatDisplay*>(c) != nullptr; });
    ASSERT_FALSE(inputMeter.isEmpty());
    ASSERT_FALSE(heatDisplay.isEmpty());

    editor.timerCallback();
    EXPECT_TRUE(recorder->areas.isEmpty()) << "an idle editor repaints nothing";

    // A needle's step repaints the strip it sweeps, a bar's step the bar: inside the meter, a part of it.
    const auto area = [](juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };
    // One reading is changed at a time and the list is cleared in between, so a recorded area can
    // be traced to one cause.
    vorn::test::changeReadings(processor, [](auto& r) { r.inputLevelLeft = 0.6f; });
    editor.timerCallback();
    // With no repaint at all the bounds would be empty and at the origin, outside the meter, so
    // this also fails when the needle does not move.
    EXPECT_TRUE(inputMeter.contains(recorder->areas.getBounds())) << recorder->areas.getBounds().toString();
    EXPECT_LT(area(recorder->areas.getBounds()), area(inputMeter) / 2);

    recorder->areas.clear();
    vorn::test::changeReadings(processor, [](auto& r) { r.tubeHeat = 0.5f; });
    editor.timerCallback();
    EXPECT_TRUE(heatDisplay.contains(recorder->areas.getBounds())) << recorder->areas.getBounds().toString();
    EXPECT_LT(area(recorder->areas.getBounds()), area(heatDisplay) / 4);

    // Nothing on the faceplate shows the glow reading.
    recorder->areas.clear();
    vorn::test::changeReadings(processor, [](auto& r) { r.tubeGlow = 0.3f; });
    editor.timerCallback();
    EXPECT_TRUE(recorder->areas.isEmpty()) << recorder->areas.getBounds().toString();

    // The editor deletes the recorder here, so the pointer must not be used after this line.
    editor.setCachedComponentImage(nullptr);
}
} // namespace
