#pragma once

#include "parameters/Parameters.h"

#include <juce_graphics/juce_graphics.h>

namespace vorn::editor
{
struct EditorImages;

// Where the top plate and the rack panel go, worked out from the pictures that decoded.
struct PlateLayout
{
    juce::Rectangle<float> frame; // the plate's shadowed frame
    juce::Rectangle<float> plate; // T: the plate surface
    juce::Rectangle<float> panel; // B: the rack panel
    float railY = 0.0f;           // top of the dark rail strip under the panel
};

PlateLayout computePlateLayout(const EditorImages& images);

// The legends printed at a selector's positions, from the parameter's own value texts without their unit
// ("20", "30", "60", "100" for the low frequencies).
juce::StringArray positionLegends(Param which);

// The whole faceplate behind the controls, for an editor of width x height pixels.
void paintFaceplate(juce::Graphics& g, const EditorImages& images, int width, int height, bool powerOn);
} // namespace vorn::editor
