#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::eq
{
// The page both of vorn-eq's plots are drawn on: paper, grid lines labelled at the left or below a
// framed area, and a title.
class PlotPage
{
public:
    static constexpr int width = 1000, height = 560;
    static constexpr juce::uint32 paper = 0xfff7f4ec, gridLine = 0xffd9d3c4, zeroLine = 0xff9a9486,
                                  labelInk = 0xff4a463e, titleInk = 0xff1a1916;

    explicit PlotPage(juce::Rectangle<float> plotArea) : area(plotArea)
    {
        g.fillAll(juce::Colour(paper));
        g.setFont(13.0f);
    }

    juce::Graphics& graphics() noexcept { return g; }

    // A grid line across the area at height y, its label at the left.
    void rowLine(float y, const juce::String& label, juce::uint32 colour = gridLine)
    {
        g.setColour(juce::Colour(colour));
        g.drawHorizontalLine((int) y, area.getX(), area.getRight());
        g.setColour(juce::Colour(labelInk));
        g.drawText(label, 0, (int) y - 8, 64, 16, juce::Justification::centredRight);
    }

    // A grid line down the area at x, its label (when there is one) below it.
    void columnLine(float x, const juce::String& label, juce::uint32 colour = gridLine)
    {
        g.setColour(juce::Colour(colour));
        g.drawVerticalLine((int) x, area.getY(), area.getBottom());
        if (label.isEmpty())
            return;
        g.setColour(juce::Colour(labelInk));
        g.drawText(label, (int) x - 30, (int) area.getBottom() + 6, 60, 16, juce::Justification::centred);
    }

    void frame()
    {
        g.setColour(juce::Colour(labelInk));
        g.drawRect(area);
    }

    juce::Image titled(const juce::String& title)
    {
        g.setColour(juce::Colour(titleInk));
        g.setFont(16.0f);
        g.drawFittedText("Vorn Passive Tube EQ: " + title, 20, 12, width - 40, 24,
                         juce::Justification::centredLeft, 1);
        return image;
    }

private:
    juce::Rectangle<float> area;
    juce::Image image{juce::Image::RGB, width, height, true};
    juce::Graphics g{image};
};
} // namespace vorn::eq
