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
// In the catalogue's order, which is also the loading order.
const std::array resources{
    EditorImageResource{"hardwareparts_png", BinaryData::hardwareparts_png, BinaryData::hardwareparts_pngSize,
                        &hardwarePartsSheet},
    EditorImageResource{"realistic_bottom_panel_png", BinaryData::realistic_bottom_panel_png,
                        BinaryData::realistic_bottom_panel_pngSize, &realisticBottomPanel},
    EditorImageResource{"realistic_faceplate_top_png", BinaryData::realistic_faceplate_top_png,
                        BinaryData::realistic_faceplate_top_pngSize, &realisticFaceplateTop},
    EditorImageResource{"realistic_knob_large_png", BinaryData::realistic_knob_large_png,
                        BinaryData::realistic_knob_large_pngSize, &realisticKnobLarge},
    EditorImageResource{"realistic_knob_small_png", BinaryData::realistic_knob_small_png,
                        BinaryData::realistic_knob_small_pngSize, &realisticKnobSmall},
    EditorImageResource{"realistic_logo_png", BinaryData::realistic_logo_png,
                        BinaryData::realistic_logo_pngSize, &realisticLogo},
    EditorImageResource{"realistic_pilot_light_png", BinaryData::realistic_pilot_light_png,
                        BinaryData::realistic_pilot_light_pngSize, &realisticPilotLight},
    EditorImageResource{"realistic_switch_frequency_png", BinaryData::realistic_switch_frequency_png,
                        BinaryData::realistic_switch_frequency_pngSize, &realisticSwitchFrequency},
    EditorImageResource{"realistic_switch_oversampling_png", BinaryData::realistic_switch_oversampling_png,
                        BinaryData::realistic_switch_oversampling_pngSize, &realisticSwitchOversampling},
    EditorImageResource{"realistic_vu_meter_png", BinaryData::realistic_vu_meter_png,
                        BinaryData::realistic_vu_meter_pngSize, &realisticVuMeter},
    EditorImageResource{"realistic_vu_meter_alt_png", BinaryData::realistic_vu_meter_alt_png,
                        BinaryData::realistic_vu_meter_alt_pngSize, &realisticVuMeterAlt},
    EditorImageResource{"realistic_vu_meter_reference_png", BinaryData::realistic_vu_meter_reference_png,
                        BinaryData::realistic_vu_meter_reference_pngSize, &realisticVuMeterReference},
    EditorImageResource{"vorn_knob_body_no_marker_png", BinaryData::vorn_knob_body_no_marker_png,
                        BinaryData::vorn_knob_body_no_marker_pngSize, &vornKnobBodyNoMarker},
    EditorImageResource{"knurled_knob_png", BinaryData::knurled_knob_png, BinaryData::knurled_knob_pngSize,
                        &knurledKnobImage},
    EditorImageResource{"chickenhead_filmstrip_png", BinaryData::chickenhead_filmstrip_png,
                        BinaryData::chickenhead_filmstrip_pngSize, &chickenheadFilmstrip},
    EditorImageResource{"led_ring_filmstrip_png", BinaryData::led_ring_filmstrip_png,
                        BinaryData::led_ring_filmstrip_pngSize, &ledRingFilmstrip},
    EditorImageResource{"switch_toggle_left_right_png", BinaryData::switch_toggle_left_right_png,
                        BinaryData::switch_toggle_left_right_pngSize, &lfExtensionSwitchImage},
};

constexpr juce::uint8 inkRed = 72, inkGreen = 57, inkBlue = 43; // FF48392B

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

void loadEditorImages()
{
    for (const auto& resource : resources)
    {
        *resource.image = juce::ImageFileFormat::loadFrom(resource.data, (size_t) resource.size);
        if (resource.image == &realisticLogo && realisticLogo.isValid())
            realisticLogo = recolourLogo(realisticLogo);
    }
}

void clearEditorImages()
{
    for (const auto& resource : resources)
        *resource.image = juce::Image();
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
            const auto premultiply = [alpha](int channel)
            { return (juce::uint8)((channel * alpha + 127) >> 8); };
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(x, y));
            if (alpha >= 255)
                pixel->setARGB(255, inkRed, inkGreen, inkBlue);
            else
                pixel->setARGB((juce::uint8) alpha, premultiply(inkRed), premultiply(inkGreen),
                               premultiply(inkBlue));
        }
    }
    return ink;
}

void drawAtlasPart(juce::Graphics& g, juce::Rectangle<float> dest, juce::Rectangle<int> src, float opacity)
{
    if (hardwarePartsSheet.isValid())
        drawRealisticAssetStretched(g, hardwarePartsSheet.getClippedImage(src), dest, opacity);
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
    g.drawImageTransformed(
        image, juce::AffineTransform::scale(scale).translated(x + (w - imageWidth * scale) / 2.0f,
                                                              y + (h - imageHeight * scale) / 2.0f));
}
} // namespace vorneditor
