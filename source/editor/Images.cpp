#include "editor/Images.h"

#include "BinaryData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorneditor
{
juce::Image hardwarePartsSheet;
juce::Image realisticBottomPanel;
juce::Image realisticFaceplateTop;
juce::Image realisticKnobLarge;
juce::Image realisticKnobSmall;
juce::Image realisticLogo;
juce::Image realisticPilotLight;
juce::Image realisticSwitchFrequency;
juce::Image realisticSwitchOversampling;
juce::Image realisticVuMeter;
juce::Image realisticVuMeterAlt;
juce::Image realisticVuMeterReference;
juce::Image vornKnobBodyNoMarker;
juce::Image knurledKnobImage;
juce::Image chickenheadFilmstrip;
juce::Image ledRingFilmstrip;
juce::Image lfExtensionSwitchImage;

namespace
{
#define VORN_IMAGE_RESOURCE(name, variable) EditorImageResource{#name, BinaryData::name, BinaryData::name##Size, &variable}

const std::array resources{
    VORN_IMAGE_RESOURCE(hardwareparts_png, hardwarePartsSheet),
    VORN_IMAGE_RESOURCE(realistic_bottom_panel_png, realisticBottomPanel),
    VORN_IMAGE_RESOURCE(realistic_faceplate_top_png, realisticFaceplateTop),
    VORN_IMAGE_RESOURCE(realistic_knob_large_png, realisticKnobLarge),
    VORN_IMAGE_RESOURCE(realistic_knob_small_png, realisticKnobSmall),
    VORN_IMAGE_RESOURCE(realistic_logo_png, realisticLogo),
    VORN_IMAGE_RESOURCE(realistic_pilot_light_png, realisticPilotLight),
    VORN_IMAGE_RESOURCE(realistic_switch_frequency_png, realisticSwitchFrequency),
    VORN_IMAGE_RESOURCE(realistic_switch_oversampling_png, realisticSwitchOversampling),
    VORN_IMAGE_RESOURCE(realistic_vu_meter_png, realisticVuMeter),
    VORN_IMAGE_RESOURCE(realistic_vu_meter_alt_png, realisticVuMeterAlt),
    VORN_IMAGE_RESOURCE(realistic_vu_meter_reference_png, realisticVuMeterReference),
    VORN_IMAGE_RESOURCE(vorn_knob_body_no_marker_png, vornKnobBodyNoMarker),
    VORN_IMAGE_RESOURCE(knurled_knob_png, knurledKnobImage),
    VORN_IMAGE_RESOURCE(chickenhead_filmstrip_png, chickenheadFilmstrip),
    VORN_IMAGE_RESOURCE(led_ring_filmstrip_png, ledRingFilmstrip),
    VORN_IMAGE_RESOURCE(switch_toggle_left_right_png, lfExtensionSwitchImage),
};

#undef VORN_IMAGE_RESOURCE

constexpr juce::uint8 inkRed = 72, inkGreen = 57, inkBlue = 43; // FF48392B

juce::AffineTransform stretchInto(const juce::Image& image, juce::Rectangle<float> dest)
{
    const auto x = juce::roundToInt(dest.getX());
    const auto y = juce::roundToInt(dest.getY());
    const auto w = juce::roundToInt(dest.getWidth());
    const auto h = juce::roundToInt(dest.getHeight());
    return juce::AffineTransform::scale((float) w / (float) image.getWidth(), (float) h / (float) image.getHeight())
        .translated((float) x, (float) y);
}
} // namespace

std::span<const EditorImageResource> editorImageResources()
{
    return resources;
}

void loadEditorImages()
{
    for (const auto& resource : resources)
    {
        *resource.image = juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size);
        if (resource.image == &realisticLogo && realisticLogo.isValid())
            realisticLogo = recolourLogo(realisticLogo);
    }
}

juce::Image recolourLogo(const juce::Image& logo)
{
    juce::Image ink(juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    const juce::Image::BitmapData source(logo, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(ink, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto colour = source.getPixelColour(x, y);
            const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
            const auto brightness = std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
            const auto inkAmount = std::clamp((brightness - 0.24f) / 0.58f, 0.0f, 1.0f);
            const auto opacity = colour.getFloatAlpha() * inkAmount;
            if (opacity <= 0.0f)
                continue;

            const auto alpha = opacity >= 1.0f ? 255 : juce::roundToInt(opacity * 255.0f);
            const auto premultiply = [alpha](int channel) { return (juce::uint8) ((channel * alpha + 127) >> 8); };
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(x, y));
            if (alpha >= 255)
                pixel->setARGB(255, inkRed, inkGreen, inkBlue);
            else
                pixel->setARGB((juce::uint8) alpha, premultiply(inkRed), premultiply(inkGreen), premultiply(inkBlue));
        }
    }
    return ink;
}

void drawAtlasPart(juce::Graphics& g, juce::Rectangle<float> dest, juce::Rectangle<int> src, float opacity)
{
    if (!hardwarePartsSheet.isValid())
        return;

    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    const auto part = hardwarePartsSheet.getClippedImage(src);
    if (part.isValid())
        g.drawImageTransformed(part, stretchInto(part, dest));
}

void drawRealisticAssetStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> dest,
                                 float opacity)
{
    if (!image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    g.drawImageTransformed(image, stretchInto(image, dest));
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
    const auto scale = std::min({1.0f, w / imageWidth, h / imageHeight});
    g.drawImageTransformed(image, juce::AffineTransform::scale(scale).translated(
                                      x + (w - imageWidth * scale) / 2.0f, y + (h - imageHeight * scale) / 2.0f));
}
} // namespace vorneditor
