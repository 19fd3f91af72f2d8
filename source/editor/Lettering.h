/*
 * Declares the drawing calls for panel text and for the ticks and scales round knobs and
 * selectors; each one takes its Graphics and its area from the caller and returns nothing.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Engraved and silk-screened panel lettering, in design units.
namespace vorneditor
{
void drawTrackedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     float fontHeight, juce::Justification justification, juce::Colour colour, float tracking,
                     float igKerning);
void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float fontHeight);
void drawHardwareGroupTitle(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);
void drawKnobTicks(juce::Graphics& g, juce::Rectangle<float> knobArea);
void drawGainTrimScale(juce::Graphics& g, juce::Rectangle<float> knobArea);
// The array type fixes the label count at four, so a selector with more or fewer labels does not
// compile.
void drawSelectorScale(juce::Graphics& g, juce::Rectangle<float> area,
                       const std::array<const char*, 4>& labels, float labelPadding);
} // namespace vorneditor
