/*
 * Checks the editor's embedded pictures and the helpers that decode, recolour and draw them.
 * Constant tables drive most tests: a row names a resource or an input together with the result
 * expected of it. The catalogue's order matters beyond its own test, because the decoding test
 * matches it by index against the editor's immediate resources and then its deferred ones. Picture
 * tests look a resource up by identifier, decode it and inspect pixels. Drawing tests paint onto a
 * flat background and read back the area that took the colour.
 */
#include "BinaryData.h"
#include "StandInPictures.h"
#include "editor/Images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// ------------------------------------------------------------------ the catalogue of pictures

enum class PngColour
{
    // The values are PNG's own colour type codes, so a row can be compared directly with the byte
    // in the file's header.
    rgb = 2,
    rgba = 6
};

// Expected properties of one embedded picture. Height covers the whole strip, so a filmstrip of
// 128 frames, each 128 pixels high, has height 16384.
struct CatalogueRow
{
    // Serves as the lookup key in the embedded data and as the generated test's name, so it must
    // be unique within its table and hold only letters, digits and underscores.
    const char* identifier;
    int width, height;
    PngColour colour;
    int frames; // stacked top to bottom; 1 for a single picture
};

// Order is part of the contract: pictures decoded at once come first, in loading order, and the
// deferred ones follow. A new picture must go in at the matching position, not simply at the end.
const CatalogueRow catalogue[] = {
    {"realistic_bottom_panel_png", 950, 126, PngColour::rgba, 1},
    {"realistic_faceplate_top_png", 950, 323, PngColour::rgba, 1},
    {"realistic_knob_large_png", 169, 154, PngColour::rgba, 1},
    {"realistic_logo_png", 1024, 1024, PngColour::rgba, 1},
    {"realistic_pilot_light_png", 81, 81, PngColour::rgba, 1},
    {"realistic_switch_frequency_png", 95, 142, PngColour::rgba, 1},
    {"realistic_vu_meter_png", 269, 151, PngColour::rgba, 1},
    {"realistic_vu_meter_alt_png", 270, 151, PngColour::rgba, 1},
    {"led_ring_filmstrip_png", 128, 16384, PngColour::rgba, 128},
    {"switch_toggle_left_right_png", 56, 112, PngColour::rgba, 2},
    {"realistic_faceplate_top_2x_png", 1900, 646, PngColour::rgba, 1},
    {"realistic_bottom_panel_2x_png", 1900, 252, PngColour::rgba, 1},
    {"switch_toggle_left_right_2x_png", 112, 224, PngColour::rgba, 2},
    {"realistic_pilot_light_2x_png", 162, 162, PngColour::rgba, 1},
    {"realistic_vu_meter_2x_png", 538, 302, PngColour::rgba, 1},
    {"realistic_vu_meter_alt_2x_png", 540, 302, PngColour::rgba, 1},
    // Decoded when first drawn.
    {"led_ring_filmstrip_2x_png", 256, 32768, PngColour::rgba, 128},
};

// The intermediate stand-ins, which only the tests embed.
const CatalogueRow standInCatalogue[] = {
    {"hardwareparts_png", 1536, 1024, PngColour::rgb, 1},
    {"realistic_knob_small_png", 114, 116, PngColour::rgba, 1},
    {"realistic_switch_oversampling_png", 98, 151, PngColour::rgba, 1},
    {"realistic_vu_meter_reference_png", 1536, 1024, PngColour::rgba, 1},
    {"vorn_knob_body_no_marker_png", 1536, 1024, PngColour::rgba, 1},
    {"knurled_knob_png", 98, 98, PngColour::rgba, 1},
    {"chickenhead_filmstrip_png", 64, 8192, PngColour::rgba, 128},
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

// Needs four readable bytes. For example 00 00 03 B6 gives 3 * 256 + 182 = 950.
juce::uint32 readBigEndian(const juce::uint8* bytes)
{
    // Each byte is widened to unsigned before the shift; as a promoted signed int, a top byte of
    // 0x80 or more would not fit after moving 24 bits.
    return (juce::uint32(bytes[0]) << 24) | (juce::uint32(bytes[1]) << 16) | (juce::uint32(bytes[2]) << 8) |
           juce::uint32(bytes[3]);
}

// Compares two frames pixel by pixel and stops at the first difference. Both frame numbers must
// lie inside the strip, as nothing here checks them.
bool framesDiffer(const juce::Image& strip, int frameHeight, int a, int b)
{
    const juce::Image::BitmapData data(strip, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (data.getPixelColour(x, a * frameHeight + y) != data.getPixelColour(x, b * frameHeight + y))
                return true;
    // Getting here means the two frames are identical in every pixel.
    return false;
}

class CommittedAssets : public testing::TestWithParam<CatalogueRow>
{
};

TEST_P(CommittedAssets, MatchTheCatalogueInSizeColourTypeAndFrames)
{
    // The checks run from cheap to costly: lookup, raw header bytes, full decode, then the frame
    // comparison. The ASSERTs stop the test where a later step would read through a null pointer
    // or an invalid image.
    const auto& row = GetParam();
    int size = 0;
    const auto* shipped = BinaryData::getNamedResource(row.identifier, size);
    const auto* data = reinterpret_cast<const juce::uint8*>(
        shipped != nullptr ? shipped : StandInData::getNamedResource(row.identifier, size));
    ASSERT_NE(data, nullptr) << "missing from BinaryData and StandInData";
    // The signature (8 bytes) and the IHDR chunk (4 length, 4 type, 13 data, 4 checksum) take 33
    // bytes, so a longer file makes all the fixed offsets below readable.
    ASSERT_GT(size, 33);

    // PNG signature, then the IHDR chunk: width, height, bit depth, colour type.
    ASSERT_EQ(std::memcmp(data, "\x89PNG\r\n\x1a\n", 8), 0);
    // The chunk type sits at 12, after the 8-byte signature and the 4-byte chunk length; its data
    // therefore starts at 16.
    ASSERT_EQ(std::memcmp(data + 12, "IHDR", 4), 0);
    EXPECT_EQ(readBigEndian(data + 16), juce::uint32(row.width));
    EXPECT_EQ(readBigEndian(data + 20), juce::uint32(row.height));
    EXPECT_EQ(data[24], 8) << "bit depth";
    EXPECT_EQ(data[25], static_cast<int>(row.colour)) << "colour type";

    // A correct header does not prove that the pixel data decodes, so the whole picture is loaded
    // and measured again.
    const auto image = juce::ImageFileFormat::loadFrom(data, (size_t) size);
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), row.width);
    ASSERT_EQ(image.getHeight(), row.height);

    if (row.frames > 1)
    {
        // Without an exact division the frame height would be truncated and each later frame would
        // be read from a drifting offset.
        ASSERT_EQ(row.height % row.frames, 0);
        const auto frameHeight = row.height / row.frames;
        // Neighbours are compared, so 128 frames make 127 comparisons. A frame repeated next to
        // itself fails, and the message names the pair.
        for (int n = 0; n + 1 < row.frames; ++n)
            EXPECT_TRUE(framesDiffer(image, frameHeight, n, n + 1)) << "frames " << n << " and " << n + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CommittedAssets, testing::ValuesIn(catalogue),
                         [](const testing::TestParamInfo<CatalogueRow>& row)
                         { return std::string(row.param.identifier); });
INSTANTIATE_TEST_SUITE_P(StandIns, CommittedAssets, testing::ValuesIn(standInCatalogue),
                         [](const testing::TestParamInfo<CatalogueRow>& row)
                         { return std::string(row.param.identifier); });

// Neither what nothing draws nor what a shipped build can never draw (its pictures always decode) is
// embedded in the plug-in; the tests' own data holds exactly the stand-ins, in the table's order.
TEST(CommittedAssets, PicturesAShippedBuildNeverDrawsAreLeftOut)
{
    for (const auto* identifier : leftOut)
    {
        int size = 0;
        EXPECT_EQ(BinaryData::getNamedResource(identifier, size), nullptr) << identifier;
    }
    const auto standIns = vorn::test::standInResources();
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(standIns.size(), std::size(standInCatalogue));
    for (size_t i = 0; i < standIns.size(); ++i)
    {
        int size = 0;
        EXPECT_EQ(BinaryData::getNamedResource(standInCatalogue[i].identifier, size), nullptr)
            << standInCatalogue[i].identifier;
        EXPECT_STREQ(standIns[i].identifier, standInCatalogue[i].identifier);
    }
    // The count closes the gap left by the name checks: an extra resource embedded in the test
    // data would otherwise go unnoticed.
    EXPECT_EQ(StandInData::namedResourceListSize, (int) std::size(standInCatalogue));
}

TEST(EditorImages, DecodingFillsEveryMemberAndTurnsTheLogoIntoInk)
{
    const auto images = vorn::editor::EditorImages::decode();
    const auto resources = vorn::editor::editorImageResources();
    const auto deferred = vorn::editor::deferredEditorImageResources();
    // Besides catching a picture missing from either table, this keeps every catalogue index used
    // in the two loops within bounds.
    ASSERT_EQ(resources.size() + deferred.size(), std::size(catalogue));
    for (size_t i = 0; i < resources.size(); ++i)
    {
        SCOPED_TRACE(resources[i].identifier);
        EXPECT_STREQ(resources[i].identifier, catalogue[i].identifier)
            << "loading follows the catalogue's order";
        // The resource entry carries a pointer to a member of the image set, so this reads the
        // very member that the entry's identifier is meant to fill.
        EXPECT_EQ((images.*resources[i].image).getWidth(), catalogue[i].width);
        EXPECT_EQ((images.*resources[i].image).getHeight(), catalogue[i].height);
    }
    // The deferred ones wait until drawn, then decode once for every copy of the set.
    for (size_t i = 0; i < deferred.size(); ++i)
    {
        // Deferred rows start right after the immediate ones in the catalogue.
        const auto& row = catalogue[resources.size() + i];
        SCOPED_TRACE(row.identifier);
        EXPECT_STREQ(deferred[i].identifier, row.identifier);
        // The copy is made before anything is decoded. Decoding through the copy must then show up
        // in the original, which proves that both share one decoded picture.
        const auto copy = images;
        // This has to run before the get() calls below, since they trigger the decoding.
        EXPECT_FALSE((images.*deferred[i].image).isDecoded());
        EXPECT_EQ((copy.*deferred[i].image).get().getWidth(), row.width);
        EXPECT_EQ((copy.*deferred[i].image).get().getHeight(), row.height);
        EXPECT_TRUE((images.*deferred[i].image).isDecoded());
    }

    // Every logo pixel is the ink colour at some opacity; the emblem itself is opaque ink.
    const juce::Image::BitmapData logo(images.realisticLogo, juce::Image::BitmapData::readOnly);
    // Sampling each seventh pixel both ways keeps the test quick: a 1024 x 1024 logo still gives
    // 147 x 147 samples.
    int opaque = 0;
    for (int y = 0; y < images.realisticLogo.getHeight(); y += 7)
    {
        for (int x = 0; x < images.realisticLogo.getWidth(); x += 7)
        {
            const auto colour = logo.getPixelColour(x, y);
            if (colour.getAlpha() == 255)
            {
                ++opaque;
                // Exact equality works here because at alpha 255 the premultiplied and the
                // straight colour are the same.
                EXPECT_EQ(colour.getARGB(), 0xFF48392Bu);
            }
        }
    }
    // Guards against an empty pass: a fully transparent logo would never reach the colour check
    // above.
    EXPECT_GT(opaque, 100);
}

// ------------------------------------------------------------------ defects a close look shows

juce::Image decodeResource(const char* identifier)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(identifier, size);
    // Falls back in the same order as the catalogue test. An unknown name gives an invalid image,
    // which callers must check before reading pixels.
    if (data == nullptr)
        data = StandInData::getNamedResource(identifier, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom(data, (size_t) size) : juce::Image();
}

// One picture and the clear border its frames need. The 2x pictures carry twice the margin of
// their 1x versions, so the border is the same once drawn at equal size.
struct MarginRow
{
    const char* name;
    const char* identifier;
    int frames;
    int margin; // pixels along every edge of every frame that must stay fully transparent
};

// Pictures whose edges must stay clear, so nothing looks cut off by the frame when drawn.
const MarginRow marginTable[] = {
    {"toggle", "switch_toggle_left_right_png", 2, 3},
    {"led_ring_filmstrip", "led_ring_filmstrip_png", 128, 2},
    {"toggle_2x", "switch_toggle_left_right_2x_png", 2, 6},
    {"led_ring_filmstrip_2x", "led_ring_filmstrip_2x_png", 128, 4},
};

class TransparentMargins : public testing::TestWithParam<MarginRow>
{
};

TEST_P(TransparentMargins, KeepEveryFrameClearOfItsEdges)
{
    const auto& row = GetParam();
    const auto image = decodeResource(row.identifier);
    ASSERT_TRUE(image.isValid());
    const auto size = image.getWidth();
    // Rows are counted within a frame, so the inner borders between stacked frames are tested as
    // well as the outer edges of the strip.
    const auto frameHeight = image.getHeight() / row.frames;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int frame = 0; frame < row.frames; ++frame)
    {
        int opaque = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < size; ++x)
            {
                // For the 56-pixel toggle frame with margin 3, columns 0 to 2 and 53 to 55 count
                // as edge, and likewise for the rows.
                const bool edge = x < row.margin || y < row.margin || x >= size - row.margin ||
                                  y >= frameHeight - row.margin;
                // Any alpha above zero counts, so even a faint shadow or smoothed edge reaching
                // into the margin fails.
                if (edge && data.getPixelColour(x, frame * frameHeight + y).getAlpha() != 0)
                    ++opaque;
            }
        EXPECT_EQ(opaque, 0) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TransparentMargins, testing::ValuesIn(marginTable),
                         [](const testing::TestParamInfo<MarginRow>& row)
                         { return std::string(row.param.name); });

TEST(TopPlate, IsTransparentOutsideItsRoundedCorners)
{
    // The editor outlines the plate with 7-unit corners over 1510 units; the picture is 950 wide.
    const auto plate = decodeResource("realistic_faceplate_top_png");
    ASSERT_TRUE(plate.isValid());
    // Scales the corner to picture pixels: 7 * 950 / 1510 is about 4.40.
    const auto radius = 7.0f * (float) plate.getWidth() / 1510.0f;
    const juce::Image::BitmapData data(plate, juce::Image::BitmapData::readOnly);
    const int w = plate.getWidth(), h = plate.getHeight();
    int outside = 0, visibleOutside = 0;
    for (int y = 0; y < (int) radius + 1; ++y)
        for (int x = 0; x < (int) radius + 1; ++x)
        {
            // Only pixels wholly outside the arc: their point nearest the arc's centre lies beyond it.
            const auto dx = radius - (float) (x + 1), dy = radius - (float) (y + 1);
            // With radius 4.40, pixel (0, 0) has dx = dy = 3.40 and distance 4.81, so it is
            // outside. Pixel (1, 0) gives 4.17 and is skipped, as the arc crosses it.
            if (dx <= 0.0f || dy <= 0.0f || std::hypot(dx, dy) < radius)
                continue;
            // The top-left pixel is mirrored into the other three corners, so one distance test
            // covers all four.
            for (const auto& [px, py] :
                 {std::pair{x, y}, {w - 1 - x, y}, {x, h - 1 - y}, {w - 1 - x, h - 1 - y}})
            {
                ++outside;
                if (data.getPixelColour(px, py).getAlpha() != 0)
                    ++visibleOutside;
            }
        }
    // At the present size exactly one pixel per corner qualifies, which makes 4. The check keeps a
    // changed radius or width from leaving nothing to test.
    EXPECT_GE(outside, 4);
    EXPECT_EQ(visibleOutside, 0);
    // A wholly transparent plate would satisfy the corner check, so the centre must be opaque.
    EXPECT_EQ(data.getPixelColour(w / 2, h / 2).getAlpha(), 255);
}

TEST(LargeKnob, IsRoundInsideItsFrame)
{
    const auto knob = decodeResource("realistic_knob_large_png");
    ASSERT_TRUE(knob.isValid());
    const juce::Image::BitmapData data(knob, juce::Image::BitmapData::readOnly);
    // The bounds start inverted, so the first solid pixel sets all four. If there is none, right
    // stays at -1 and the ASSERT below fails.
    int left = knob.getWidth(), right = -1, top = knob.getHeight(), bottom = -1;
    for (int y = 0; y < knob.getHeight(); ++y)
        for (int x = 0; x < knob.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() >= 128)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const auto ratio = double(right - left + 1) / double(bottom - top + 1);
    // Compares the extents of the pixels at least half opaque, so a faint edge does not count. An
    // extent of 150 x 148 passes at 1.014, while 150 x 147 just fails at 1.0204.
    EXPECT_NEAR(ratio, 1.0, 0.02) << (right - left + 1) << " x " << (bottom - top + 1);
}

// Aliasing of the spun cap when a frame is drawn small: the root-mean-square difference, inside
// the cap, between the frame drawn at 48 px by the graphics renderer (as the editor draws it) and
// an area-averaged reduction that has no aliasing. Straight-alpha grey levels 0..255.
double capAliasingAt48(const juce::Image& strip, int frame)
{
    constexpr int source = 128, target = 48;
    // Cutting the frame out first keeps the renderer's filtering from blending in rows of the
    // neighbouring frames.
    const auto picture = strip.getClippedImage({0, frame * source, source, source});

    juce::Image drawn(juce::Image::ARGB, target, target, true);
    {
        // The inner scope ends the graphics context before the drawn pixels are read.
        juce::Graphics g(drawn);
        g.drawImageTransformed(picture, juce::AffineTransform::scale((float) target / (float) source));
    }

    const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out(drawn, juce::Image::BitmapData::readOnly);
    const auto grey = [](juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0; };

    const auto k = (double) source / target;
    const auto half = target / 2.0;
    const auto capRadius = 0.44 * half;
    // Frames 0 to 127 sweep 260 degrees from 140 to 400. As y grows downwards, the pointer dot
    // goes from lower left, over the top, to lower right.
    const auto angle = juce::degreesToRadians(140.0 + 260.0 * frame / 127.0);
    const auto dotX = half + 0.335 * half * std::cos(angle), dotY = half + 0.335 * half * std::sin(angle);

    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < target; ++y)
        for (int x = 0; x < target; ++x)
        {
            // Measured from the pixel's centre, hence the half. The cap radius is 0.44 * 24 =
            // 10.56, so pixels up to 8.98 from the middle are kept.
            const auto cx = x + 0.5 - half, cy = y + 0.5 - half;
            // Inside the cap, clear of its rim and of the pointer dot.
            if (std::hypot(cx, cy) > 0.85 * capRadius || std::hypot(x + 0.5 - dotX, y + 0.5 - dotY) < 4.0)
                continue;
            // Box average over the pixel's footprint in the source, 8 x 8 samples.
            double reference = 0.0;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                {
                    // One target pixel covers 2.67 source pixels. For x = 10 the eight samples run
                    // from 26.83 to 29.17, reading columns 26 to 29, and repeated hits weight each
                    // column roughly by its overlap.
                    const auto sx = juce::jlimit(0, source - 1, (int) ((x + (i + 0.5) / 8.0) * k));
                    const auto sy = juce::jlimit(0, source - 1, (int) ((y + (j + 0.5) / 8.0) * k));
                    reference += grey(src.getPixelColour(sx, sy));
                }
            reference /= 64.0;
            const auto d = grey(out.getPixelColour(x, y)) - reference;
            sum += d * d;
            ++count;
        }
    // The zero for an empty count avoids a division by zero.
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

TEST(LedRingFilmstrip, CapShowsNoMoireWhenDrawnSmall)
{
    const auto strip = decodeResource("led_ring_filmstrip_png");
    ASSERT_TRUE(strip.isValid());
    double worst = 0.0;
    for (const auto frame : {0, 32, 64, 95, 127})
        worst = std::max(worst, capAliasingAt48(strip, frame));
    // The cap with sub-pixel rings measured 2.11 here (an "X" showed at small sizes); with no
    // detail finer than a 40-pixel drawing resolves it measures about 0.75.
    RecordProperty("worstAliasing", std::to_string(worst));
    // The limit lies between the two measured values, leaving some room for small rendering
    // differences while still rejecting the coarse pattern.
    EXPECT_LT(worst, 1.05);
}

// ------------------------------------------------------------------------- logo recolouring

struct InkRow
{
    // Shown through SCOPED_TRACE rather than used as a test name, so spaces and punctuation are
    // fine.
    const char* name;
    juce::uint32 sourceArgb; // straight colour
    juce::uint32 expectedPremultipliedArgb;
};

// The threshold row uses 0x3D = 61, and 61 / 255 = 0.239 lies just below 0.24. The last two
// opaque-ink alphas, 0x7F and 0x80, round to the same colour bytes: 72 * 127 and 72 * 128 both end
// at 0x24.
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
        // The straight colour is premultiplied on being stored, so the function under test
        // receives the same form as a decoded logo with alpha.
        source.setPixelAt(0, 0, juce::Colour(row.sourceArgb));
        const auto ink = vorn::editor::recolourLogo(source);
        const juce::Image::BitmapData data(ink, juce::Image::BitmapData::readOnly);
        // Reads the stored premultiplied value directly. Going through a straight colour would
        // divide by alpha and add rounding, which would blur an exact comparison.
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(0, 0));
        EXPECT_EQ(pixel->getNativeARGB(), row.expectedPremultipliedArgb);
    }
}

// ------------------------------------------------------------------------------ the helpers

const auto background = juce::Colour(0xFF000000);
// Opaque pure colours let paintedArea match by equality; a pixel blended at an edge matches
// neither and falls outside the measured area.
const auto red = juce::Colour(0xFFFF0000);
const auto blue = juce::Colour(0xFF0000FF);

juce::Image filled(int width, int height, juce::Colour colour)
{
    // The memory is left uncleared because the next line overwrites every pixel.
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// The rectangle of target pixels that came out in the given colour (empty if none).
juce::Rectangle<int> paintedArea(const juce::Image& target, juce::Colour colour)
{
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
    // This is the bounding box of the matches, so separate spots of the colour come back as one
    // rectangle spanning them.
    return area;
}

// A picture size, the area offered to it and the rectangle it should cover on a 40 x 40 target.
struct FittedRow
{
    const char* name;
    juce::Rectangle<float> area;
    int pictureWidth, pictureHeight; // 0 x 0 is an invalid image
    // In the wide case 40 x 12 must fit 20 x 20: the scale is 0.5, the size 20 x 6, and the top is
    // 2 + (20 - 6) / 2 = 9.
    juce::Rectangle<int> expectedRed;
};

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
            // The context must be gone before paintedArea reads the target, hence the extra scope.
            juce::Graphics g(target);
            const auto picture =
                row.pictureWidth > 0 ? filled(row.pictureWidth, row.pictureHeight, red) : juce::Image();
            vorn::editor::drawRealisticAssetFitted(g, picture, row.area, 1.0f);
        }
        EXPECT_EQ(paintedArea(target, red), row.expectedRed);
    }
}

TEST(DrawRealisticAssetFitted, AppliesOpacityAndLeavesTheContextAsItWas)
{
    auto target = filled(20, 20, background);
    juce::Graphics g(target);
    g.setOpacity(1.0f);
    vorn::editor::drawRealisticAssetFitted(g, filled(10, 10, juce::Colours::white), {0, 0, 20, 20}, 0.5f);
    // White at half opacity over black should give about 128; the tolerance allows for the
    // renderer's rounding.
    EXPECT_NEAR(target.getPixelAt(10, 10).getRed(), 128, 2);

    // The helper's opacity did not leak: a fill afterwards is opaque.
    g.setColour(red);
    // The picture covers pixels 5 to 14, so this corner was still background. A leftover opacity
    // of 0.5 would give a dark red here.
    g.fillRect(0, 0, 2, 2);
    EXPECT_EQ(target.getPixelAt(0, 0), red);
}

struct AtlasRow
{
    const char* name;
    juce::Rectangle<float> dest;
    // In sheet pixels, and it may reach past the sheet. Columns 15 to 24 exist only up to 19, and
    // the expected result is that those five columns fill the whole destination.
    juce::Rectangle<int> source;
    juce::Colour colour;
    // Position and size are each rounded by themselves: 2.4, 3.6, 30.4, 5.6 become 2, 4, 30, 6.
    // Rounding the right edge, 32.8, to 33 would make the width 31 instead.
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

// Supplies the same two-colour sheet to its tests, so the colour found on the target tells which
// half was drawn.
class DrawAtlasPart : public testing::Test
{
protected:
    static juce::Image makeSheet()
    {
        auto sheet = filled(20, 10, red);
        sheet.clear({10, 0, 10, 10}, blue);
        return sheet;
    }
};

TEST_F(DrawAtlasPart, StretchesTheSheetRegionIntoTheRoundedDestination)
{
    const auto sheet = makeSheet();
    for (const auto& row : atlasTable)
    {
        SCOPED_TRACE(row.name);
        auto target = filled(40, 40, background);
        {
            juce::Graphics g(target);
            vorn::editor::drawAtlasPart(g, sheet, row.dest, row.source, 1.0f);
        }
        EXPECT_EQ(paintedArea(target, row.colour), row.expected);
    }
}

TEST_F(DrawAtlasPart, DrawsNothingWithoutTheSheet)
{
    auto target = filled(40, 40, background);
    {
        juce::Graphics g(target);
        vorn::editor::drawAtlasPart(g, juce::Image(), {0, 0, 40, 40}, {0, 0, 10, 10}, 1.0f);
    }
    // Any drawing over the full destination would shrink or remove the background's extent, which
    // must still equal the whole target.
    EXPECT_TRUE(paintedArea(target, background) == target.getBounds());
}
} // namespace
