#pragma once

#include "editor/StillLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
// Where the tube-heat display puts its title, track and bar, for a component of the given size.
struct TubeHeatGeometry
{
    float titleHeight = 0.0f;
    float titleFontHeight = 0.0f;
    juce::Rectangle<float> track; // the dark slot
    juce::Rectangle<float> bar;   // the coloured bar inside it, lit from the bottom
};

TubeHeatGeometry tubeHeatGeometry(float width, float height);

// Height of the lit part of the bar, in whole units.
float tubeHeatLitHeight(const TubeHeatGeometry& geometry, float heat);

// What the heat display's tooltip says it reads, and its reference.
juce::String tubeHeatTooltip();

// The bar that shows how hard the tube stage is driven; the editor's timer moves it. With a backdrop it is
// opaque and keeps its still parts as a picture, so a step of the bar repaints only the bar.
class TubeHeatDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TubeHeatDisplay(Backdrop* behind = nullptr);
    void paint(juce::Graphics& g) override;

    // Takes new readings, repainting the bar only where its lit height changes.
    void showHeat(float newHeat, float newGlow);
    // The bar's area, with a unit of room for its smoothed edges.
    juce::Rectangle<int> barArea() const;
    void setBackdrop(Backdrop* behind);
    void forgetStillLayer() { stillLayer.forget(); }

    float heat = 0.0f;
    float glow = 0.0f;

private:
    // The title, the track and the bar's colours: everything under the dark cover.
    void paintStill(juce::Graphics& g);

    Backdrop* backdrop = nullptr;
    StillLayer stillLayer;
};
} // namespace vorn::editor
