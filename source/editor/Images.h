#pragma once

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace vorneditor
{
// Decoded pictures of the embedded PNG resources, shared by every editor of the process.
// loadEditorImages() (re)fills them; a resource that fails to decode leaves a null image.
extern juce::Image hardwarePartsSheet;
extern juce::Image realisticBottomPanel;
extern juce::Image realisticFaceplateTop;
extern juce::Image realisticKnobLarge;
extern juce::Image realisticKnobSmall;
extern juce::Image realisticLogo;
extern juce::Image realisticPilotLight;
extern juce::Image realisticSwitchFrequency;
extern juce::Image realisticSwitchOversampling;
extern juce::Image realisticVuMeter;
extern juce::Image realisticVuMeterAlt;
extern juce::Image realisticVuMeterReference;
extern juce::Image vornKnobBodyNoMarker;
extern juce::Image knurledKnobImage;
extern juce::Image chickenheadFilmstrip;
extern juce::Image ledRingFilmstrip;
extern juce::Image lfExtensionSwitchImage;

struct EditorImageResource
{
    const char* identifier; // BinaryData name, e.g. "realistic_knob_large_png"
    const char* data;
    int size;
    juce::Image* image;
};

// The embedded pictures in loading order, with the variable each one is decoded into.
std::span<const EditorImageResource> editorImageResources();

// Decodes every resource into its variable, in table order, replacing what the variable held;
// the logo is recoloured right after it is loaded.
void loadEditorImages();

// Releases every decoded picture, leaving null images (the state of a build whose resources all
// failed to decode); the next loadEditorImages() brings them back.
void clearEditorImages();

// The logo as dark-brown ink: bright parts become opaque ink, dark parts vanish.
juce::Image recolourLogo(const juce::Image& logo);

// Draws the sheet region src stretched into dest (each edge rounded to whole units).
// Draws nothing when the sheet is not loaded.
void drawAtlasPart(juce::Graphics& g, juce::Rectangle<float> dest, juce::Rectangle<int> src, float opacity);

// Draws the whole picture stretched into dest (each edge rounded to whole units).
void drawRealisticAssetStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> dest,
                                 float opacity);

// Draws the picture centred in area, reduced to fit when larger, never enlarged.
void drawRealisticAssetFitted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                              float opacity);
} // namespace vorneditor
