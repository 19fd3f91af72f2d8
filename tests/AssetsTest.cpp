/*
 * Checks the pictures built into the binary against a fixed catalogue, then the editor helpers
 * that load, recolour and draw them. The catalogue drives two tests: one reads the PNG header and
 * decodes the file, the other walks the editor's image list in the same order. The drawing tests
 * paint solid colours on a black target and recover the painted rectangle by exact colour, so
 * expectations are plain integers. The images in vorneditor are shared variables, which is why the
 * atlas tests put back the sheet they replace.
 */
#include "BinaryData.h"
#include "editor/Images.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// ------------------------------------------------------------------ the catalogue of pictures

enum class PngColour
{
    // The values are PNG's own colour type codes: the test casts them to int and compares them
    // with the header byte.
    rgb = 2,
    rgba = 6
};

struct CatalogueRow
{
    // Serves both as the BinaryData look-up name and as the generated test name, so it must be
    // unique and hold only letters, digits and underscores.
    const char* identifier;
    // Size of the whole file. For a strip the height spans the frames together: 128 frames of 64
    // pixels are listed as 8192.
    int width, height;
    PngColour colour;
    int frames; // stacked top to bottom; 1 for a single picture
};

// Order matters: the loading test compares entry i here with entry i of the editor's own list.
const CatalogueRow catalogue[] = {
    {"hardwareparts_png", 1536, 1024, PngColour::rgb, 1},
    {"realistic_bottom_panel_png", 950, 126, PngColour::rgba, 1},
    {"realistic_faceplate_top_png", 950, 323, PngColour::rgba, 1},
    {"realistic_knob_large_png", 169, 154, PngColour::rgba, 1},
    {"realistic_knob_small_png", 114, 116, PngColour::rgba, 1},
    {"realistic_logo_png", 1024, 1024, PngColour::rgba, 1},
    {"realistic_pilot_light_png", 81, 81, PngColour::rgba, 1},
    {"realistic_switch_frequency_png", 95, 142, PngColour::rgba, 1},
    {"realistic_switch_oversampling_png", 98, 151, PngColour::rgba, 1},
    {"realistic_vu_meter_png", 269, 151, PngColour::rgba, 1},
    {"realistic_vu_meter_alt_png", 270, 151, PngColour::rgba, 1},
    {"realistic_vu_meter_reference_png", 1536, 1024, PngColour::rgba, 1},
    {"vorn_knob_body_no_marker_png", 1536, 1024, PngColour::rgba, 1},
    {"knurled_knob_png", 98, 98, PngColour::rgba, 1},
    {"chickenhead_filmstrip_png", 64, 8192, PngColour::rgba, 128},
    {"led_ring_filmstrip_png", 128, 16384, PngColour::rgba, 128},
    {"switch_toggle_left_right_png", 56, 112, PngColour::rgba, 2},
};

// Pictures that nothing draws stay out of the binary.
const char* const leftOut[] = {
    "vornlogo_png",
    "realistic_panel_screw_png",
    "realistic_rack_screw_png",
    "realistic_tube_heat_meter_png",
    "realistic_valve_tube_png",
    "vorn_knob_filmstrip_128frames_512_png",
    "selector_filmstrip_png",
    "user_attachment_filmstrip_png",
};

// PNG stores integers with the most significant byte first: 00 00 06 00 is 6 * 256 = 1536. The
// bytes are widened to unsigned before shifting, so a first byte of 0x80 or more cannot reach a
// sign bit. The caller must have four readable bytes.
juce::uint32 readBigEndian(const juce::uint8* bytes)
{
    return (juce::uint32(bytes[0]) << 24) | (juce::uint32(bytes[1]) << 16) | (juce::uint32(bytes[2]) << 8) |
           juce::uint32(bytes[3]);
}

// Frame n starts at row n * frameHeight, so both frames must lie inside the strip. Stops at the
// first pixel that differs.
bool framesDiffer(const juce::Image& strip, int frameHeight, int a, int b)
{
    const juce::Image::BitmapData data(strip, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (data.getPixelColour(x, a * frameHeight + y) != data.getPixelColour(x, b * frameHeight + y))
                return true;
    return false;
}

class CommittedAssets : public testing::TestWithParam<CatalogueRow>
{
};

TEST_P(CommittedAssets, MatchTheCatalogueInSizeColourTypeAndFrames)
{
    const auto& row = GetParam();
    int size = 0;
    const auto* data =
        reinterpret_cast<const juce::uint8*>(BinaryData::getNamedResource(row.identifier, size));
    ASSERT_NE(data, nullptr) << "missing from BinaryData";
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4),
    // 33 together. This is an assertion because the reads below go up to offset 25 without a check
    // of their own.
    ASSERT_GT(size, 33);

    // PNG signature, then the IHDR chunk: width, height, bit depth, colour type.
    ASSERT_EQ(std::memcmp(data, "\x89PNG\r\n\x1a\n", 8), 0);
    // The chunk's length sits at offset 8, so its type starts at 12 and its data at 16.
    ASSERT_EQ(std::memcmp(data + 12, "IHDR", 4), 0);
    EXPECT_EQ(readBigEndian(data + 16), juce::uint32(row.width));
    EXPECT_EQ(readBigEndian(data + 20), juce::uint32(row.height));
    EXPECT_EQ(data[24], 8) << "bit depth";
    EXPECT_EQ(data[25], static_cast<int>(row.colour)) << "colour type";

    const auto image = juce::ImageFileFormat::loadFrom(data, (size_t) size);
    // A failed decode or a wrong size ends the test here, since the frame comparison computes
    // pixel positions from the row.
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), row.width);
    ASSERT_EQ(image.getHeight(), row.height);

    if (row.frames > 1)
    {
        ASSERT_EQ(row.height % row.frames, 0);
        const auto frameHeight = row.height / row.frames;
        // Only neighbours are compared, 127 pairs for 128 frames. That finds a frame pasted twice
        // in a row, not one repeated further along.
        for (int n = 0; n + 1 < row.frames; ++n)
            EXPECT_TRUE(framesDiffer(image, frameHeight, n, n + 1)) << "frames " << n << " and " << n + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CommittedAssets, testing::ValuesIn(catalogue),
                         [](const testing::TestParamInfo<CatalogueRow>& row)
                         { return std::string(row.param.identifier); });

TEST(CommittedAssets, PicturesThatNothingDrawsAreLeftOut)
{
    for (const auto* identifier : leftOut)
    {
        int size = 0;
        // A null result means the name is not among the embedded resources, so embedding one of
        // these pictures again fails here.
        EXPECT_EQ(BinaryData::getNamedResource(identifier, size), nullptr) << identifier;
    }
}

TEST(EditorImages, LoadingFillsEveryVariableAndTurnsTheLogoIntoInk)
{
    vorneditor::loadEditorImages();
    const auto resources = vorneditor::editorImageResources();
    // Asserted before the loop, which indexes the catalogue by positions in the other list and
    // would run past its end if that list were longer.
    ASSERT_EQ(resources.size(), std::size(catalogue));
    for (size_t i = 0; i < resources.size(); ++i)
    {
        SCOPED_TRACE(resources[i].identifier);
        EXPECT_STREQ(resources[i].identifier, catalogue[i].identifier)
            << "loading follows the catalogue's order";
        EXPECT_EQ(resources[i].image->getWidth(), catalogue[i].width);
        EXPECT_EQ(resources[i].image->getHeight(), catalogue[i].height);
    }

    // Every logo pixel is the ink colour at some opacity; the emblem itself is opaque ink.
    const juce::Image::BitmapData logo(vorneditor::realisticLogo, juce::Image::BitmapData::readOnly);
    int opaque = 0;
    // Samples one pixel in seven each way: a side of 1024 gives 147 steps, 21609 pixels in total.
    for (int y = 0; y < vorneditor::realisticLogo.getHeight(); y += 7)
    {
        for (int x = 0; x < vorneditor::realisticLogo.getWidth(); x += 7)
        {
            const auto colour = logo.getPixelColour(x, y);
            if (colour.getAlpha() == 255)
            {
                ++opaque;
                EXPECT_EQ(colour.getARGB(), 0xFF48392Bu);
            }
        }
    }
    // Without this, a logo with no opaque pixel would pass, as the loop would have compared
    // nothing.
    EXPECT_GT(opaque, 100);
}

// ------------------------------------------------------------------------- logo recolouring

struct InkRow
{
    const char* name;
    juce::uint32 sourceArgb; // straight colour
    juce::uint32 expectedPremultipliedArgb;
};

// The ink is 48392B. In the mid grey row its channels become (72 * 127 + 127) >> 8 = 36 = 0x24,
// then 28 = 0x1C and 21 = 0x15. Grey 0x3D is 61 / 255 = 0.239, just under the threshold, and so
// leaves nothing.
const InkRow inkTable[] = {
    {"white becomes opaque ink", 0xFFFFFFFF, 0xFF48392B},
    {"black vanishes", 0xFF000000, 0x00000000},
    {"brightness 0.24 is the threshold", 0xFF3D3D3D, 0x00000000},
    // Grey 0x87: L = 135/255, t = 0.499, alpha 127, each ink channel c becomes (c * 127 + 127) >> 8.
    {"mid grey becomes half-transparent ink", 0xFF878787, 0x7F241C15},
    {"transparent white vanishes", 0x00FFFFFF, 0x00000000},
    // Stored premultiplied as 80808080; straight white with alpha 128 gives ink of alpha 128.
    {"half-transparent white keeps its alpha as ink opacity", 0x80FFFFFF, 0x80241C15},
};

TEST(LogoRecolouring, MapsBrightnessToInkOpacity)
{
    for (const auto& row : inkTable)
    {
        SCOPED_TRACE(row.name);
        juce::Image source(juce::Image::ARGB, 1, 1, true);
        source.setPixelAt(0, 0, juce::Colour(row.sourceArgb));
        const auto ink = vorneditor::recolourLogo(source);
        const juce::Image::BitmapData data(ink, juce::Image::BitmapData::readOnly);
        // Reads the stored premultiplied pixel. getPixelColour would divide the alpha out again
        // and round the channels.
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(0, 0));
        EXPECT_EQ(pixel->getNativeARGB(), row.expectedPremultipliedArgb);
    }
}

// ------------------------------------------------------------------------------ the helpers

const auto background = juce::Colour(0xFF000000);
// Opaque, saturated colours come back from the target as exact values, which the equality test in
// paintedArea relies on.
const auto red = juce::Colour(0xFFFF0000);
const auto blue = juce::Colour(0xFF0000FF);

juce::Image filled(int width, int height, juce::Colour colour)
{
    // The pixels start uninitialised, which does no harm because the clear below covers the full
    // bounds.
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// The rectangle of target pixels that came out in the given colour (empty if none).
juce::Rectangle<int> paintedArea(const juce::Image& target, juce::Colour colour)
{
    // Becomes the bounding box of the matching pixels. Gaps inside it do not show, and a blended
    // edge pixel does not count.
    juce::Rectangle<int> area;
    bool any = false;
    for (int y = 0; y < target.getHeight(); ++y)
        for (int x = 0; x < target.getWidth(); ++x)
            if (target.getPixelAt(x, y) == colour)
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                area = any ? area.getUnion(pixel) : pixel;
                any = true;
            }
    return area;
}

struct FittedRow
{
    const char* name;
    juce::Rectangle<float> area;
    int pictureWidth, pictureHeight; // 0 x 0 is an invalid image
    juce::Rectangle<int> expectedRed;
};

// The picture is scaled by the smaller ratio, at most 1, then centred. For the 5 x 9 area that is
// min(5 / 10, 9 / 10) = 0.5, giving 5 x 5 with 4 spare rows, 2 of them above. The fractional area
// rounds to 5, 4, 30, 30, which puts a 10 x 10 picture at 15, 14.
const FittedRow fittedTable[] = {
    {"invalid image draws nothing", {5, 5, 30, 30}, 0, 0, {}},
    {"larger area: own size, centred", {5, 5, 30, 30}, 10, 10, {15, 15, 10, 10}},
    {"edges are rounded before centring", {4.6f, 4.4f, 30.2f, 29.6f}, 10, 10, {15, 14, 10, 10}},
    {"smaller area: reduced to the shorter side", {0, 0, 5, 9}, 10, 10, {0, 2, 5, 5}},
    {"wide picture in a square: reduced to the width", {2, 2, 20, 20}, 40, 12, {2, 9, 20, 6}},
    {"never enlarged in a tall area", {0, 0, 12, 38}, 12, 6, {0, 16, 12, 6}},
};

TEST(DrawRealisticAssetFitted, PutsThePictureWhereTheArithmeticSays)
{
    for (const auto& row : fittedTable)
    {
        SCOPED_TRACE(row.name);
        auto target = filled(40, 40, background);
        {
            juce::Graphics g(target);
            const auto picture =
                row.pictureWidth > 0 ? filled(row.pictureWidth, row.pictureHeight, red) : juce::Image();
            vorneditor::drawRealisticAssetFitted(g, picture, row.area, 1.0f);
        }
        EXPECT_EQ(paintedArea(target, red), row.expectedRed);
    }
}

TEST(DrawRealisticAssetFitted, AppliesOpacityAndLeavesTheContextAsItWas)
{
    auto target = filled(20, 20, background);
    juce::Graphics g(target);
    g.setOpacity(1.0f);
    vorneditor::drawRealisticAssetFitted(g, filled(10, 10, juce::Colours::white), {0, 0, 20, 20}, 0.5f);
    // White at half opacity over black is about 255 / 2; the tolerance of 2 covers rounding in the
    // blend.
    EXPECT_NEAR(target.getPixelAt(10, 10).getRed(), 128, 2);

    // The helper's opacity did not leak: a fill afterwards is opaque.
    g.setColour(red);
    g.fillRect(0, 0, 2, 2);
    EXPECT_EQ(target.getPixelAt(0, 0), red);
}

// Position and size are rounded separately: 2.4, 3.6, 30.4, 5.6 become 2, 4, 30, 6. Rounding the
// right and bottom edges, 32.8 and 9.2, would give 31 x 5 instead.
struct AtlasRow
{
    const char* name;
    juce::Rectangle<float> dest;
    // In sheet pixels. The last row asks for columns 15 to 24 of a sheet 20 wide; the 5 that exist
    // are stretched over the full destination.
    juce::Rectangle<int> source;
    juce::Colour colour;
    juce::Rectangle<int> expected;
};

// The sheet is 20 x 10: red on the left half, blue on the right.
const AtlasRow atlasTable[] = {
    {"right half stretched to fill", {2, 4, 16, 8}, {10, 0, 10, 10}, blue, {2, 4, 16, 8}},
    {"edges rounded, aspect not kept", {2.4f, 3.6f, 30.4f, 5.6f}, {0, 0, 10, 10}, red, {2, 4, 30, 6}},
    {"a source half off the sheet keeps only what exists",
     {0, 0, 10, 10},
     {15, 0, 10, 10},
     blue,
     {0, 0, 10, 10}},
};

class DrawAtlasPart : public testing::Test
{
protected:
    // Runs after a failed assertion too, so later tests find the original sheet.
    void TearDown() override { vorneditor::hardwarePartsSheet = savedSheet; }

    static juce::Image makeSheet()
    {
        auto sheet = filled(20, 10, red);
        sheet.clear({10, 0, 10, 10}, blue);
        return sheet;
    }

    // Initialised when the fixture is constructed, before a test body replaces the sheet.
    juce::Image savedSheet = vorneditor::hardwarePartsSheet;
};

TEST_F(DrawAtlasPart, StretchesTheSheetRegionIntoTheRoundedDestination)
{
    vorneditor::hardwarePartsSheet = makeSheet();
    for (const auto& row : atlasTable)
    {
        SCOPED_TRACE(row.name);
        auto target = filled(40, 40, background);
        {
            juce::Graphics g(target);
            vorneditor::drawAtlasPart(g, row.dest, row.source, 1.0f);
        }
        EXPECT_EQ(paintedArea(target, row.colour), row.expected);
    }
}

TEST_F(DrawAtlasPart, DrawsNothingWithoutTheSheet)
{
    vorneditor::hardwarePartsSheet = {};
    auto target = filled(40, 40, background);
    {
        juce::Graphics g(target);
        vorneditor::drawAtlasPart(g, {0, 0, 40, 40}, {0, 0, 10, 10}, 1.0f);
    }
    EXPECT_TRUE(paintedArea(target, background) == target.getBounds());
}
} // namespace
