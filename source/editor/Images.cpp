/*
 * Decodes the embedded pictures and draws them. EditorImages::shared builds one store on first
 * use: the listed pictures are decoded, the logo is turned into ink and given a chain of halved
 * copies, and the double-size filmstrip is only wrapped in a DeferredImage that decodes when first
 * asked for. Drawing helpers then pick a picture by the screen's pixel scale and place it in a
 * rectangle rounded to whole units; an invalid picture draws nothing. Code that reads raw pixels
 * works on premultiplied ARGB, so it converts its input to that format first.
 */
#include "editor/Images.h"

#include "BinaryData.h"
#include "editor/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::editor
{
namespace
{
// The pictures a shipped build draws, in the catalogue's order, which is also the loading order. The
// painters' intermediate stand-ins are not embedded: they are drawn only when one of these fails to
// decode, and the embedded bytes always decode.
const std::array resources{
    EditorImageResource{"realistic_bottom_panel_png", BinaryData::realistic_bottom_panel_png,
                        BinaryData::realistic_bottom_panel_pngSize, &EditorImages::realisticBottomPanel},
    EditorImageResource{"realistic_faceplate_top_png", BinaryData::realistic_faceplate_top_png,
                        BinaryData::realistic_faceplate_top_pngSize, &EditorImages::realisticFaceplateTop},
    EditorImageResource{"realistic_knob_large_png", BinaryData::realistic_knob_large_png,
                        BinaryData::realistic_knob_large_pngSize, &EditorImages::realisticKnobLarge},
    EditorImageResource{"realistic_logo_png", BinaryData::realistic_logo_png,
                        BinaryData::realistic_logo_pngSize, &EditorImages::realisticLogo},
    EditorImageResource{"realistic_pilot_light_png", BinaryData::realistic_pilot_light_png,
                        BinaryData::realistic_pilot_light_pngSize, &EditorImages::realisticPilotLight},
    EditorImageResource{"realistic_switch_frequency_png", BinaryData::realistic_switch_frequency_png,
                        BinaryData::realistic_switch_frequency_pngSize,
                        &EditorImages::realisticSwitchFrequency},
    EditorImageResource{"realistic_vu_meter_png", BinaryData::realistic_vu_meter_png,
                        BinaryData::realistic_vu_meter_pngSize, &EditorImages::realisticVuMeter},
    EditorImageResource{"realistic_vu_meter_alt_png", BinaryData::realistic_vu_meter_alt_png,
                        BinaryData::realistic_vu_meter_alt_pngSize, &EditorImages::realisticVuMeterAlt},
    EditorImageResource{"led_ring_filmstrip_png", BinaryData::led_ring_filmstrip_png,
                        BinaryData::led_ring_filmstrip_pngSize, &EditorImages::ledRingFilmstrip},
    EditorImageResource{"switch_toggle_left_right_png", BinaryData::switch_toggle_left_right_png,
                        BinaryData::switch_toggle_left_right_pngSize, &EditorImages::lfExtensionSwitchImage},
    EditorImageResource{"realistic_faceplate_top_2x_png", BinaryData::realistic_faceplate_top_2x_png,
                        BinaryData::realistic_faceplate_top_2x_pngSize,
                        &EditorImages::realisticFaceplateTop2x},
    EditorImageResource{"realistic_bottom_panel_2x_png", BinaryData::realistic_bottom_panel_2x_png,
                        BinaryData::realistic_bottom_panel_2x_pngSize, &EditorImages::realisticBottomPanel2x},
    EditorImageResource{"switch_toggle_left_right_2x_png", BinaryData::switch_toggle_left_right_2x_png,
                        BinaryData::switch_toggle_left_right_2x_pngSize,
                        &EditorImages::lfExtensionSwitchImage2x},
    EditorImageResource{"realistic_pilot_light_2x_png", BinaryData::realistic_pilot_light_2x_png,
                        BinaryData::realistic_pilot_light_2x_pngSize, &EditorImages::realisticPilotLight2x},
    EditorImageResource{"realistic_vu_meter_2x_png", BinaryData::realistic_vu_meter_2x_png,
                        BinaryData::realistic_vu_meter_2x_pngSize, &EditorImages::realisticVuMeter2x},
    EditorImageResource{"realistic_vu_meter_alt_2x_png", BinaryData::realistic_vu_meter_alt_2x_png,
                        BinaryData::realistic_vu_meter_alt_2x_pngSize, &EditorImages::realisticVuMeterAlt2x},
};

// Kept out of the eager list: decode only wraps these, and the pixels appear at the first
// DeferredImage::get.
const std::array deferredResources{
    DeferredImageResource{"led_ring_filmstrip_2x_png", BinaryData::led_ring_filmstrip_2x_png,
                          BinaryData::led_ring_filmstrip_2x_pngSize, &EditorImages::ledRingFilmstrip2x},
};

// Position and size are rounded separately, so x 10.6 with width 20.3 covers 11 to 31. The caller
// must pass a valid image, since its width and height are divisors.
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
    return resources;
}

std::span<const DeferredImageResource> deferredEditorImageResources()
{
    return deferredResources;
}

struct DeferredImage::State
{
    const char* data;
    int size;
    // Copies of a DeferredImage share one State through the shared_ptr, so this flag makes the
    // decode happen once for all of them. A once_flag can be neither copied nor moved, which is
    // why State is built in place.
    std::once_flag decoding;
    juce::Image image;
};

DeferredImage::DeferredImage(const char* data, int size) : state(std::make_shared<State>(data, size)) {}

const juce::Image& DeferredImage::get() const
{
    static const juce::Image none;
    if (state == nullptr)
        return none;
    // A second thread waits here until the first has finished. A decode that yields an invalid
    // image also counts as done and is not tried again.
    std::call_once(state->decoding, [this]
                   { state->image = juce::ImageFileFormat::loadFrom(state->data, (size_t) state->size); });
    return state->image;
}

// Answers without starting a decode: false before the first get, and also after one that failed.
bool DeferredImage::isDecoded() const
{
    return state != nullptr && state->image.isValid();
}

namespace
{
void decodeInto(EditorImages& images, const EditorImageResource& resource)
{
    auto& image = images.*resource.image;
    image = juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size);
    if (resource.image == &EditorImages::realisticLogo && image.isValid())
        image = recolourLogo(image);
}

void makeLogoLevels(EditorImages& images)
{
    // Each level is half the one before, widest first, an order drawLogoFitted relies on. A logo
    // 100 wide gives 50, 25 and 13, then stops because 13 is not above 16. An invalid logo gives
    // no levels.
    for (auto level = images.realisticLogo; level.isValid() && level.getWidth() > 16;)
    {
        level = halvedImage(level);
        images.logoLevels.push_back(level);
    }
}
} // namespace

EditorImages EditorImages::decode()
{
    EditorImages images;
    for (const auto& resource : resources)
        decodeInto(images, resource);
    for (const auto& resource : deferredResources)
        images.*resource.image = DeferredImage(resource.data, resource.size);
    // Comes after the loop because the levels are built from the decoded and recoloured logo.
    makeLogoLevels(images);
    return images;
}

EditorImages EditorImages::shared()
{
    // Decoded by the first editor of the process and never changed after: later editors copy the
    // handles, not the pixels.
    static const EditorImages store = decode();
    return store;
}

// Drops this copy's handles only; the store inside shared keeps its own, so a later call there
// needs no new decode.
void EditorImages::clear()
{
    *this = {};
}

// Turns the logo into a single ink colour whose opacity follows the brightness of the source, so
// dark pixels vanish and bright ones become solid.
juce::Image recolourLogo(const juce::Image& logo)
{
    // Created cleared, so the pixels skipped below stay transparent.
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
            const auto brightness = std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
            // Brightness up to 0.24 gives no ink and 0.82 or more gives full ink, with a straight
            // ramp between: 0.385 gives 0.25, which is alpha 64 on an opaque pixel.
            const auto inkAmount = std::clamp((brightness - 0.24f) / 0.58f, 0.0f, 1.0f);
            const auto opacity = colour.getFloatAlpha() * inkAmount;
            if (opacity <= 0.0f)
                continue;

            const auto alpha = opacity >= 1.0f ? 255 : juce::roundToInt(opacity * 255.0f);
            // PixelARGB stores colour already multiplied by alpha. Shifting by 8 divides by 256,
            // and the result stays within alpha: 200 at alpha 64 becomes 50.
            const auto premultiply = [alpha](int channel)
            { return (juce::uint8)((channel * alpha + 127) >> 8); };
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(x, y));
            // Full alpha writes the ink untouched, as the shift would turn a channel of 200 into
            // 199.
            if (alpha >= 255)
                pixel->setARGB(255, inkRed, inkGreen, inkBlue);
            else
                pixel->setARGB((juce::uint8) alpha, premultiply(inkRed), premultiply(inkGreen),
                               premultiply(inkBlue));
        }
    }
    return ink;
}

namespace
{
// The strip's geometry, as its picture draws it (assets/README.md), in fractions of a frame's half-width.
constexpr float ledCapRadius = 0.515f;      // inside: cap and pointer dot; outside: body, lights, bloom
// Degrees run clockwise from the positive x axis, because y grows downwards and atan2 is given
// screen offsets.
constexpr float firstLightDegrees = 140.0f; // the light frame 0 shows lit
// 21 lights leave 20 gaps, and 260 / 20 = 13.
constexpr float lightPitchDegrees = 13.0f;  // 260 degrees over 21 lights
// Slightly under one pitch, so the patch spans 129 to 151 degrees and stops short of the next
// light's centre at 153.
constexpr float coveredHalfWidthDegrees = 11.0f;

// Blends the four pixels round a point of one frame, where originY is the frame's top row in the
// strip. Premultiplied channels can be averaged directly. Needs a size of at least 2, or the
// clamp's bounds would cross.
juce::PixelARGB samplePixel(const juce::Image::BitmapData& data, int originY, int size, float x, float y)
{
    // Holding the corner at size - 2 keeps both rows and both columns inside the frame, so the
    // blend takes nothing from the frame below.
    const auto x0 = std::clamp((int) std::floor(x), 0, size - 2),
               y0 = std::clamp((int) std::floor(y), 0, size - 2);
    const auto fx = std::clamp(x - (float) x0, 0.0f, 1.0f), fy = std::clamp(y - (float) y0, 0.0f, 1.0f);
    const auto at = [&](int px, int py)
    { return *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(px, originY + py)); };
    const juce::PixelARGB corners[] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
    const float weights[] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    float sum[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        sum[0] += weights[i] * corners[i].getAlpha();
        sum[1] += weights[i] * corners[i].getRed();
        sum[2] += weights[i] * corners[i].getGreen();
        sum[3] += weights[i] * corners[i].getBlue();
    }
    juce::PixelARGB result;
    result.setARGB((juce::uint8) juce::roundToInt(sum[0]), (juce::uint8) juce::roundToInt(sum[1]),
                   (juce::uint8) juce::roundToInt(sum[2]), (juce::uint8) juce::roundToInt(sum[3]));
    return result;
}
} // namespace

// Makes a copy of the filmstrip in which no ring light is lit. Frame 0 supplies one ring for all
// the frames, with its lit light painted over, and each frame keeps its own pixels inside the cap
// so the pointer still turns.
juce::Image unlitLedRingStrip(const juce::Image& strip)
{
    constexpr int frames = 128;
    const auto size = strip.getWidth();
    // The strip must be 128 square frames stacked vertically; anything else gives an invalid
    // image.
    if (!strip.isValid() || size < 4 || strip.getHeight() != frames * size)
        return {};
    const auto source = strip.convertedToFormat(juce::Image::ARGB);
    juce::Image unlit(juce::Image::ARGB, size, strip.getHeight(), false);
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(unlit, juce::Image::BitmapData::writeOnly);

    // The ring every frame shares, with its one lit light covered.
    const auto centre = (float) (size - 1) / 2.0f;
    const auto half = (float) size / 2.0f;
    // Two pitches are 26 degrees, so the covering pixels come from 155 to 177 degrees: clear of
    // the lit patch and centred on the light at 166, so that another light lands exactly where the
    // lit one was.
    const auto turn = juce::degreesToRadians(2.0f * lightPitchDegrees);
    std::vector<juce::PixelARGB> ring((size_t) (size * size));
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto dx = (float) x - centre, dy = (float) y - centre;
            const auto degrees = juce::radiansToDegrees(std::atan2(dy, dx));
            auto& pixel = ring[(size_t) (y * size + x)];
            // The patch lies below 180 degrees, where atan2 jumps to -180, so a plain difference
            // is enough.
            if (std::abs(degrees - firstLightDegrees) <= coveredHalfWidthDegrees &&
                std::hypot(dx, dy) >= ledCapRadius * half)
                pixel = samplePixel(in, 0, size, centre + dx * std::cos(turn) - dy * std::sin(turn),
                                    centre + dx * std::sin(turn) + dy * std::cos(turn));
            else
                pixel = *reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(x, y));
        }
    }

    for (int frame = 0; frame < frames; ++frame)
    {
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto dx = (float) x - centre, dy = (float) y - centre;
                const auto inside = std::hypot(dx, dy) < ledCapRadius * half;
                *reinterpret_cast<juce::PixelARGB*>(out.getPixelPointer(x, frame * size + y)) =
                    inside
                        ? *reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(x, frame * size + y))
                        : ring[(size_t) (y * size + x)];
            }
        }
    }
    return unlit;
}

const juce::Image& sharperWhereTheScreenIsFine(juce::Graphics& g, const juce::Image& once,
                                               const juce::Image& twice)
{
    // The 1.01 keeps a screen at scale 1 on the ordinary picture despite small rounding in the
    // scale. If the double-size picture failed to decode, the ordinary one is used.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f && twice.isValid() ? twice : once;
}

const juce::Image& sharperWhereTheScreenIsFine(juce::Graphics& g, const juce::Image& once,
                                               const DeferredImage& twice)
{
    // The scale is tested before get is called, so an ordinary screen does not pay for the decode;
    // the other overload then handles a failed one.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f
               ? sharperWhereTheScreenIsFine(g, once, twice.get())
               : once;
}

void drawAtlasPart(juce::Graphics& g, const juce::Image& sheet, juce::Rectangle<float> dest,
                   juce::Rectangle<int> src, float opacity)
{
    // getClippedImage refers to the sheet's pixels rather than copying them, and the part's own
    // size then sets the stretch.
    if (sheet.isValid())
        drawRealisticAssetStretched(g, sheet.getClippedImage(src), dest, opacity);
}

void drawRealisticAssetStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> dest,
                                 float opacity)
{
    if (!image.isValid())
        return;

    // Restores the opacity on return, so the caller's later drawing is not affected.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    g.drawImageTransformed(image, stretchInto(image, dest));
}

juce::Image halvedImage(const juce::Image& image)
{
    if (!image.isValid())
        return {};
    const auto source = image.convertedToFormat(juce::Image::ARGB);
    const auto width = source.getWidth(), height = source.getHeight();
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
                // Odd sizes were rounded up, so 5 x 3 becomes 3 x 2, and the clamp reads the last
                // column or row twice: for width 5, x = 2 wants columns 4 and 5 and gets 4 and 4.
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
    // The cap of 1 means the logo is shrunk to fit but not enlarged; the spare space is split
    // evenly.
    const auto scale = std::min({1.0f, w / (float) logo.getWidth(), h / (float) logo.getHeight()});
    const juce::Rectangle<float> dest(x + (w - (float) logo.getWidth() * scale) / 2.0f,
                                      y + (h - (float) logo.getHeight() * scale) / 2.0f,
                                      (float) logo.getWidth() * scale, (float) logo.getHeight() * scale);

    // Counted in physical pixels, so a dest 45 units wide on a screen of scale 2 needs 90.
    const auto pixelsAcross = dest.getWidth() * g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* picture = &logo;
    // Levels get narrower, so the last one that is still wide enough wins: for 90 pixels and
    // levels of 200, 100 and 50 the result is 100. Starting from a near size avoids skipping
    // source pixels in one large reduction.
    for (const auto& level : images.logoLevels)
        if ((float) level.getWidth() >= pixelsAcross)
            picture = &level;

    const juce::Graphics::ScopedSaveState state(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImageTransformed(*picture,
                           juce::AffineTransform::scale(dest.getWidth() / (float) picture->getWidth(),
                                                        dest.getHeight() / (float) picture->getHeight())
                               .translated(dest.getX(), dest.getY()));
}

void drawRealisticAssetFitted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                              float opacity, float pixelsPerUnit)
{
    if (!image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    const auto x = (float) juce::roundToInt(area.getX());
    const auto y = (float) juce::roundToInt(area.getY());
    const auto w = (float) juce::roundToInt(area.getWidth());
    const auto h = (float) juce::roundToInt(area.getHeight());
    // A picture 200 wide at pixelsPerUnit 2 counts as 100 units. In an area 50 wide, if the height
    // fits, the fit is 0.5; divided by 2 it gives 0.25 per picture pixel, and 200 x 0.25 fills the
    // 50.
    const auto imageWidth = (float) image.getWidth() / pixelsPerUnit;
    const auto imageHeight = (float) image.getHeight() / pixelsPerUnit;
    const auto scale = std::min({1.0f, w / imageWidth, h / imageHeight}) / pixelsPerUnit;
    g.drawImageTransformed(image, juce::AffineTransform::scale(scale).translated(
                                      x + (w - (float) image.getWidth() * scale) / 2.0f,
                                      y + (h - (float) image.getHeight() * scale) / 2.0f));
}
} // namespace vorn::editor
