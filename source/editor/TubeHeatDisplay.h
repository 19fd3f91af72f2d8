#pragma once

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

// The bar that shows how hard the tube stage is driven; the editor's timer writes heat and glow.
class TubeHeatDisplay : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;

    float heat = 0.0f;
    float glow = 0.0f;
};
} // namespace vorn::editor
