#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorneditor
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

// The whole faceplate behind the controls, for an editor of width x height pixels.
void paintFaceplate(juce::Graphics& g, const EditorImages& images, int width, int height, bool powerOn);
} // namespace vorneditor
