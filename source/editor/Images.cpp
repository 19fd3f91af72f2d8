/*
 * Decodes the embedded PNG data into the members of an EditorImages set and paints those pictures
 * scaled into rectangles. A table pairs the bytes of each resource with a pointer to the member it
 * fills, so decode() is one loop with no code per picture. The logo takes a longer path: it is
 * recoloured as it loads, then halved repeatedly into logoLevels, from which drawLogoFitted picks
 * by the size on screen. The painters skip null images, so a set that failed to decode, or was
 * cleared, can still be painted from.
 */
#include "editor/Images.h"

#include "BinaryData.h"
#include "editor/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorneditor
{
namespace
{
// In the catalogue's order, which is also the loading order.
const std::array resources{
    EditorImageResource{"hardwareparts_png", BinaryData::hardwareparts_png, BinaryData::hardwareparts_pngSize,
                        &EditorImages::hardwarePartsSheet},
    EditorImageResource{"realistic_bottom_panel_png", BinaryData::realistic_bottom_panel_png,
                        BinaryData::realistic_bottom_panel_pngSize, &EditorImages::realisticBottomPanel},
    EditorImageResource{"realistic_faceplate_top_png", BinaryData::realistic_faceplate_top_png,
                        BinaryData::realistic_faceplate_top_pngSize, &EditorImages::realisticFaceplateTop},
    EditorImageResource{"realistic_knob_large_png", BinaryData::realistic_knob_large_png,
                        BinaryData::realistic_knob_large_pngSize, &EditorImages::realisticKnobLarge},
    EditorImageResource{"realistic_knob_small_png", BinaryData::realistic_knob_small_png,
                        BinaryData::realistic_knob_small_pngSize, &EditorImages::realisticKnobSmall},
    EditorImageResource{"realistic_logo_png", BinaryData::realistic_logo_png,
                        BinaryData::realistic_logo_pngSize, &EditorImages::realisticLogo},
    EditorImageResource{"realistic_pilot_light_png", BinaryData::realistic_pilot_light_png,
                        BinaryData::realistic_pilot_light_pngSize, &EditorImages::realisticPilotLight},
    EditorImageResource{"realistic_switch_frequency_png", BinaryData::realistic_switch_frequency_png,
                        BinaryData::realistic_switch_frequency_pngSize,
                        &EditorImages::realisticSwitchFrequency},
    EditorImageResource{"realistic_switch_oversampling_png", BinaryData::realistic_switch_oversampling_png,
                        BinaryData::realistic_switch_oversampling_pngSize,
                        &EditorImages::realisticSwitchOversampling},
    EditorImageResource{"realistic_vu_meter_png", BinaryData::realistic_vu_meter_png,
                        BinaryData::realistic_vu_meter_pngSize, &EditorImages::realisticVuMeter},
    EditorImageResource{"realistic_vu_meter_alt_png", BinaryData::realistic_vu_meter_alt_png,
                        BinaryData::realistic_vu_meter_alt_pngSize, &EditorImages::realisticVuMeterAlt},
    EditorImageResource{"realistic_vu_meter_reference_png", BinaryData::realistic_vu_meter_reference_png,
                        BinaryData::realistic_vu_meter_reference_pngSize,
                        &EditorImages::realisticVuMeterReference},
    EditorImageResource{"vorn_knob_body_no_marker_png", BinaryData::vorn_knob_body_no_marker_png,
                        BinaryData::vorn_knob_body_no_marker_pngSize, &EditorImages::vornKnobBodyNoMarker},
    EditorImageResource{"knurled_knob_png", BinaryData::knurled_knob_png, BinaryData::knurled_knob_pngSize,
                        &EditorImages::knurledKnobImage},
    EditorImageResource{"chickenhead_filmstrip_png", BinaryData::chickenhead_filmstrip_png,
                        BinaryData::chickenhead_filmstrip_pngSize, &EditorImages::chickenheadFilmstrip},
    EditorImageResource{"led_ring_filmstrip_png", BinaryData::led_ring_filmstrip_png,
                        BinaryData::led_ring_filmstrip_pngSize, &EditorImages::ledRingFilmstrip},
    EditorImageResource{"switch_toggle_left_right_png", BinaryData::switch_toggle_left_right_png,
                        BinaryData::switch_toggle_left_right_pngSize, &EditorImages::lfExtensionSwitchImage},
};

// Maps the image's pixel grid onto dest. Position and size are rounded separately, so the right
// edge follows from them: x 10.4 with width 20.4 gives 10 to 30. The image must be valid, because
// a null one has zero width and height and would divide by zero; the painter that calls this
// checks first.
juce::AffineTransform stretchInto(const juce::Image& image, juce::Rectangle<float> dest)
{
    const auto x = juce::roundToInt(dest.getX());
    const auto y = juce::roundToInt(dest.getY());
    const auto w = juce::roundToInt(dest.getWidth());
    const auto h = juce::roundToInt(dest.getHeight());
    return juce::AffineTransform::scale((float) w / (float) image.getWidth(),
                                        (float) h / (float) image.getHeight())
        .translated((float) x, (float) y);
}
} // namespace

std::span<const EditorImageResource> editorImageResources()
{
    // The span points at the table itself, which has static storage, so callers may keep it
    // without copying.
    return resources;
}

EditorImages EditorImages::decode()
{
    EditorImages images;
    for (const auto& resource : resources)
    {
        // The table holds pointers to members, so applying one to this set yields the exact image
        // to fill.
        auto& image = images.*resource.image;
        // Data that can't be decoded gives a null image here; the loop goes on, and one bad
        // resource doesn't stop the others.
        image = juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size);
        // recolourLogo reads pixels and needs a valid image, hence the check. Recolouring has to
        // be finished before the loop below, because the levels are made from the inked logo.
        if (resource.image == &EditorImages::realisticLogo && image.isValid())
            image = recolourLogo(image);
    }
    // Builds the smaller logos, each from the one before. A 1024-pixel logo yields widths 512,
    // 256, 128, 64, 32 and 16; the full size stays in realisticLogo and isn't repeated in the
    // list. A null logo skips the loop and leaves the list empty.
    for (auto level = images.realisticLogo; level.isValid() && level.getWidth() > 16;)
    {
        level = halvedImage(level);
        images.logoLevels.push_back(level);
    }
    return images;
}

// Assigning a default-made set empties logoLevels along with the members. juce::Image is a counted
// reference, so pixels that someone else still holds live on until that reference goes.
void EditorImages::clear()
{
    *this = {};
}

juce::Image recolourLogo(const juce::Image& logo)
{
    // Created cleared to transparent, which the loop relies on: it skips pixels without ink and
    // never writes them.
    juce::Image ink(juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    const juce::Image::BitmapData source(logo, juce::Image::BitmapData::readOnly);
    const auto inkRed = logoInk.getRed(), inkGreen = logoInk.getGreen(), inkBlue = logoInk.getBlue();
    juce::Image::BitmapData target(ink, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto colour = source.getPixelColour(x, y);
            const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
            // The weights add up to 1, so a grey of value v has brightness v.
            const auto brightness = std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
            // Brightness up to 0.24 gives no ink and from 0.82 upwards full ink, with a straight
            // ramp between: 0.53 gives (0.53 - 0.24) / 0.58 = 0.5. The source's own alpha then
            // scales the result, so transparent surroundings stay transparent whatever their
            // colour.
            const auto inkAmount = std::clamp((brightness - 0.24f) / 0.58f, 0.0f, 1.0f);
            const auto opacity = colour.getFloatAlpha() * inkAmount;
            if (opacity <= 0.0f)
                continue;

            const auto alpha = opacity >= 1.0f ? 255 : juce::roundToInt(opacity * 255.0f);
            // PixelARGB stores colour already multiplied by alpha. The shift divides by 256, so
            // channel 100 at alpha 128 becomes 12927 >> 8 = 50, and the result can't exceed alpha.
            const auto premultiply = [alpha](int channel)
            { return (juce::uint8)((channel * alpha + 127) >> 8); };
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(x, y));
            // Tests the rounded alpha, not the opacity: 0.999 rounds to 255 and takes this branch,
            // which writes the ink colour unscaled.
            if (alpha >= 255)
                pixel->setARGB(255, inkRed, inkGreen, inkBlue);
            else
                pixel->setARGB((juce::uint8) alpha, premultiply(inkRed), premultiply(inkGreen),
                               premultiply(inkBlue));
        }
    }
    return ink;
}

void drawAtlasPart(juce::Graphics& g, const juce::Image& sheet, juce::Rectangle<float> dest,
                   juce::Rectangle<int> src, float opacity)
{
    // The clipped image refers to the sheet's pixels instead of copying them, so cutting a part
    // out for each paint is cheap.
    if (sheet.isValid())
        drawRealisticAssetStretched(g, sheet.getClippedImage(src), dest, opacity);
}

void drawRealisticAssetStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> dest,
                                 float opacity)
{
    if (!image.isValid())
        return;

    // Restores the caller's opacity on return; without it the value set here would leak into later
    // drawing.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    g.drawImageTransformed(image, stretchInto(image, dest));
}

juce::Image halvedImage(const juce::Image& image)
{
    if (!image.isValid())
        return {};
    // The loop below reads the memory as PixelARGB, so an image in another format, such as RGB
    // without alpha, has to be converted first.
    const auto source = image.convertedToFormat(juce::Image::ARGB);
    const auto width = source.getWidth(), height = source.getHeight();
    // Rounds up, so an odd last row or column keeps a pixel of its own: width 5 becomes 3. The
    // result is at least one pixel each way, even when a wide picture runs out of height first.
    juce::Image half(juce::Image::ARGB, std::max(1, (width + 1) / 2), std::max(1, (height + 1) / 2), true);
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(half, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < half.getHeight(); ++y)
    {
        for (int x = 0; x < half.getWidth(); ++x)
        {
            int sum[4] = {};
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            {
                // Clamping repeats the last column or row. With width 5, x = 2 asks for columns 4
                // and 5 and reads column 4 twice, which keeps the read inside the image and the
                // divisor at 4.
                const auto* p = reinterpret_cast<const juce::PixelARGB*>(
                    in.getPixelPointer(std::min(2 * x + dx, width - 1), std::min(2 * y + dy, height - 1)));
                sum[0] += p->getAlpha();
                sum[1] += p->getRed();
                sum[2] += p->getGreen();
                sum[3] += p->getBlue();
            }
            // Premultiplied channels average exactly; the rounding keeps colour within alpha.
            reinterpret_cast<juce::PixelARGB*>(out.getPixelPointer(x, y))
                ->setARGB((juce::uint8)((sum[0] + 2) / 4), (juce::uint8)((sum[1] + 2) / 4),
                          (juce::uint8)((sum[2] + 2) / 4), (juce::uint8)((sum[3] + 2) / 4));
        }
    }
    return half;
}

void drawLogoFitted(juce::Graphics& g, const EditorImages& images, juce::Rectangle<float> area)
{
    const auto& logo = images.realisticLogo;
    if (!logo.isValid())
        return;

    const auto x = (float) juce::roundToInt(area.getX());
    const auto y = (float) juce::roundToInt(area.getY());
    const auto w = (float) juce::roundToInt(area.getWidth());
    const auto h = (float) juce::roundToInt(area.getHeight());
    // Worked out from the full logo, not from a level, so the drawn size and place don't change
    // when another level is picked.
    const auto scale = std::min({1.0f, w / (float) logo.getWidth(), h / (float) logo.getHeight()});
    const juce::Rectangle<float> dest(x + (w - (float) logo.getWidth() * scale) / 2.0f,
                                      y + (h - (float) logo.getHeight() * scale) / 2.0f,
                                      (float) logo.getWidth() * scale, (float) logo.getHeight() * scale);

    // Converts the drawn width to real device pixels, taking in the context's transform and the
    // display scale. On a dense screen a larger level is needed for the same logical size.
    const auto pixelsAcross = dest.getWidth() * g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* picture = &logo;
    // Levels run from largest to smallest, so the last match is the smallest one still at least as
    // wide as needed. For 300 pixels from a 1024-pixel logo that is 512; above 512 no level
    // matches and the full logo stays.
    for (const auto& level : images.logoLevels)
        if ((float) level.getWidth() >= pixelsAcross)
            picture = &level;

    const juce::Graphics::ScopedSaveState state(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    // The axes are scaled separately because halving rounds up: a 1024 by 301 logo has a 512 by
    // 151 level, whose proportions differ slightly from the logo's.
    g.drawImageTransformed(*picture,
                           juce::AffineTransform::scale(dest.getWidth() / (float) picture->getWidth(),
                                                        dest.getHeight() / (float) picture->getHeight())
                               .translated(dest.getX(), dest.getY()));
}

void drawRealisticAssetFitted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                              float opacity)
{
    if (!image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    const auto x = (float) juce::roundToInt(area.getX());
    const auto y = (float) juce::roundToInt(area.getY());
    const auto w = (float) juce::roundToInt(area.getWidth());
    const auto h = (float) juce::roundToInt(area.getHeight());
    const auto imageWidth = (float) image.getWidth();
    const auto imageHeight = (float) image.getHeight();
    // The 1 in the list prevents enlarging. A 200 by 100 picture in a 100 by 100 area gets scale
    // 0.5, is drawn 100 by 50 and sits 25 units below the top.
    const auto scale = std::min({1.0f, w / imageWidth, h / imageHeight});
    g.drawImageTransformed(
        image, juce::AffineTransform::scale(scale).translated(x + (w - imageWidth * scale) / 2.0f,
                                                              y + (h - imageHeight * scale) / 2.0f));
}
} // namespace vorneditor
