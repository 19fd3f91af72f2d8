#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vorn::editor
{
// A picture decoded when first asked for, once for the set it was made for and every copy of it: the
// finer knobs' strip costs 32 MB and some 170 ms to decode, which 1x screens never need.
class DeferredImage
{
public:
    DeferredImage() = default;
    DeferredImage(const char* data, int size);
    // The picture, decoding it the first time; null when there is none or it failed to decode.
    const juce::Image& get() const;
    bool isDecoded() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// The decoded pictures of the embedded PNG resources. Each editor holds one set, which everything it
// draws reads; a resource that fails to decode leaves a null image, and the painters fall back.
struct EditorImages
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
    // The plates twice as fine, drawn where the screen has two pixels per unit or more.
    juce::Image realisticFaceplateTop2x;
    juce::Image realisticBottomPanel2x;
    // The knobs' strip (decoded when first drawn), the toggle and the lamp twice as fine, likewise.
    DeferredImage ledRingFilmstrip2x;
    juce::Image lfExtensionSwitchImage2x;
    juce::Image realisticPilotLight2x;
    // The two VU faces twice as fine, likewise, stretched over the same face rectangle.
    juce::Image realisticVuMeter2x;
    juce::Image realisticVuMeterAlt2x;

    // The inked logo halved again and again (largest first), so a small logo is drawn from a picture
    // near its size instead of skipping most of a 1024-pixel one.
    std::vector<juce::Image> logoLevels;

    // Every embedded resource decoded into its member, in table order; the logo is recoloured right after
    // it is loaded. The stand-in members (the parts sheet, the knurled knob, the bare body, the
    // chicken-head strip, the small knob, the oversampling selector, the reference meter) are not
    // embedded and stay null.
    static EditorImages decode();

    // The process's one decode() set, shared by every editor (copies share the pixels, which
    // nothing changes).
    static EditorImages shared();

    // Releases every picture, leaving null images (the state of a build whose resources all failed
    // to decode).
    void clear();
};

struct EditorImageResource
{
    const char* identifier; // BinaryData name, e.g. "realistic_knob_large_png"
    const char* data;
    int size;
    juce::Image EditorImages::*image;
};

// The embedded pictures in loading order, with the member each one is decoded into.
std::span<const EditorImageResource> editorImageResources();

struct DeferredImageResource
{
    const char* identifier;
    const char* data;
    int size;
    DeferredImage EditorImages::*image;
};

// The embedded pictures decoded only when first drawn.
std::span<const DeferredImageResource> deferredEditorImageResources();

// The logo as dark-brown ink: bright parts become opaque ink, dark parts vanish.
juce::Image recolourLogo(const juce::Image& logo);

// The LED-ring strip with every light out, for a unit switched off. Each frame keeps its own cap and
// pointer and takes the ring from frame 0, whose only lit light (the first, at 140 degrees) is covered by
// the dark light two places along, turned back onto it. Null for a strip that is not 128 square frames.
juce::Image unlitLedRingStrip(const juce::Image& strip);

// Half the size, each pixel the mean of the four it covers (edge pixels repeat for odd sizes).
juce::Image halvedImage(const juce::Image& image);

// Draws the inked logo centred in area like drawRealisticAssetFitted, from the level that suits the
// pixels it will cover, with smooth resampling.
void drawLogoFitted(juce::Graphics& g, const EditorImages& images, juce::Rectangle<float> area);

// The twice-as-fine picture wherever the screen has more than one pixel per unit and it decoded; the 1x
// picture otherwise, so 1x screens show exactly what they always did. Draw it at the 1x picture's size.
const juce::Image& sharperWhereTheScreenIsFine(juce::Graphics& g, const juce::Image& once,
                                               const juce::Image& twice);
// The same for a picture decoded when first drawn: 1x screens never decode it.
const juce::Image& sharperWhereTheScreenIsFine(juce::Graphics& g, const juce::Image& once,
                                               const DeferredImage& twice);

// Draws the sheet region src stretched into dest (each edge rounded to whole units).
// Draws nothing when the sheet is not loaded.
void drawAtlasPart(juce::Graphics& g, const juce::Image& sheet, juce::Rectangle<float> dest,
                   juce::Rectangle<int> src, float opacity);

// Draws the whole picture stretched into dest (each edge rounded to whole units).
void drawRealisticAssetStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> dest,
                                 float opacity);

// Draws the picture centred in area, reduced to fit when larger, never enlarged. A picture of
// pixelsPerUnit pixels per unit (2 for a twice-as-fine one) takes the size its 1x twin would.
void drawRealisticAssetFitted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                              float opacity, float pixelsPerUnit = 1.0f);
} // namespace vorn::editor
