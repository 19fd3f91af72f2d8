/*
 * Draws the editor's pictures as labelled cells in a five-column grid and writes the sheet as one
 * PNG. runAssetsCommand first collects identifier, image and frame count for the eager and the
 * deferred pictures, because the number collected sets the sheet's height. It then paints each
 * cell in turn: checkerboard, picture, label. A picture that failed to decode keeps its cell, so
 * the gap shows up on the sheet.
 */
#include "Assets.h"

#include "Options.h"
#include "OutputFile.h"

#include "editor/Images.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <vector>

namespace vorn::eq
{
namespace
{
// The label strip is part of cellHeight, so the picture area is 300 by 228 pixels.
constexpr int columns = 5;
constexpr int cellWidth = 300, cellHeight = 250, labelHeight = 22, margin = 10;
constexpr int filmstripSamples[] = {0, 32, 64, 95, 127};

// Frames of a strip of square frames, or 2 for the two-position toggle, else 1.
int frameCountOf(juce::Image vorn::editor::EditorImages::*member, const juce::Image& image)
{
    // The toggle is recognised by its member pointer, because the size test below only knows
    // strips of 128 square frames.
    if (member == &vorn::editor::EditorImages::lfExtensionSwitchImage ||
        member == &vorn::editor::EditorImages::lfExtensionSwitchImage2x)
        return 2;
    const auto height = image.getHeight();
    // A 64 by 8192 image gives 128 frames. The width test keeps an empty image, where 0 == 128 * 0
    // holds, from counting as a strip.
    return image.getWidth() > 0 && height == 128 * image.getWidth() ? 128 : 1;
}

// Lets transparent parts of a picture show against two greys.
void drawChecker(juce::Graphics& g, juce::Rectangle<int> area)
{
    constexpr int square = 10;
    for (int y = area.getY(); y < area.getBottom(); y += square)
        for (int x = area.getX(); x < area.getRight(); x += square)
        {
            const auto dark = ((x - area.getX()) / square + (y - area.getY()) / square) % 2 == 0;
            g.setColour(juce::Colour(dark ? 0xFF5A5A5A : 0xFF6E6E6E));
            // Squares are cut at the area's edge: with a height of 228 the last row is only 8
            // pixels high and does not run into the label.
            g.fillRect(juce::Rectangle<int>(x, y, square, square).getIntersection(area));
        }
}

// Draws the picture's frames side by side, fitted into area (filmstrips show a sample of frames).
void drawFrames(juce::Graphics& g, const juce::Image& image, int frames, juce::Rectangle<float> area)
{
    if (frames == 1)
    {
        // The smaller ratio keeps the proportions. In a 288 by 216 area, a 576 by 216 image gets
        // min(0.5, 1) and is drawn at 288 by 108.
        const auto scale = juce::jmin(area.getWidth() / (float) image.getWidth(),
                                      area.getHeight() / (float) image.getHeight());
        const auto w = (float) image.getWidth() * scale, h = (float) image.getHeight() * scale;
        g.drawImage(image, area.withSizeKeepingCentre(w, h));
        return;
    }

    // The sample reaches frame 127, so it is valid only for strips of exactly 128 frames; shorter
    // strips show all their frames.
    std::vector<int> shown;
    if (frames == 128)
        shown.assign(std::begin(filmstripSamples), std::end(filmstripSamples));
    else
        for (int n = 0; n < frames; ++n)
            shown.push_back(n);

    const auto frameHeight = image.getHeight() / frames;
    const auto slot = area.getWidth() / (float) shown.size();
    // Leaves 16 pixels between neighbours. Five frames across 288 pixels get slots of 57.6 and
    // sides of 41.6.
    const auto side = juce::jmin(slot - 16.0f, area.getHeight());
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto frame = image.getClippedImage({0, shown[i] * frameHeight, image.getWidth(), frameHeight});
        const auto centre = juce::Point<float>(area.getX() + slot * ((float) i + 0.5f), area.getCentreY());
        g.drawImage(frame, juce::Rectangle<float>(side, side).withCentre(centre));
    }
}
} // namespace

int runAssetsCommand(const Invocation& invocation)
{
    OutputFile output(fileFromArgument(invocation.output, "OUT"), {"png"});

    const auto images = vorn::editor::EditorImages::decode();
    // Every embedded picture, those decoded only when first drawn included.
    struct Shown
    {
        const char* identifier;
        juce::Image image;
        int frames;
    };
    std::vector<Shown> shown;
    for (const auto& resource : vorn::editor::editorImageResources())
        shown.push_back({resource.identifier, images.*resource.image,
                         frameCountOf(resource.image, images.*resource.image)});
    // get() yields the image of a deferred picture. These have another member type, so nullptr is
    // passed and the size alone decides the frame count.
    for (const auto& resource : vorn::editor::deferredEditorImageResources())
    {
        const auto& image = (images.*resource.image).get();
        shown.push_back({resource.identifier, image, frameCountOf(nullptr, image)});
    }
    // Rounds up, so that 11 pictures take (11 + 4) / 5 = 3 rows.
    const auto rows = ((int) shown.size() + columns - 1) / columns;
    juce::Image sheet(juce::Image::RGB, margin + columns * (cellWidth + margin),
                      margin + rows * (cellHeight + margin), true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xFF202020));

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto column = (int) i % columns, row = (int) i / columns;
        const juce::Rectangle<int> cell(margin + column * (cellWidth + margin),
                                        margin + row * (cellHeight + margin), cellWidth, cellHeight);
        const auto picture = cell.withTrimmedBottom(labelHeight);
        drawChecker(g, picture);

        const auto& [identifier, image, frames] = shown[i];
        juce::String label(identifier);
        // An invalid image has no width or height, and drawFrames would divide by them.
        if (image.isValid())
        {
            drawFrames(g, image, frames, picture.reduced(6).toFloat());
            label << "  " << image.getWidth() << "x" << image.getHeight();
            if (frames == 128)
                label << "  (frames 0 32 64 95 127)";
        }
        else
        {
            label << "  (failed to decode)";
        }

        g.setColour(juce::Colour(0xFFE0DCCF));
        g.setFont(juce::Font(12.0f));
        g.drawFittedText(label, cell.withTrimmedTop(cellHeight - labelHeight).reduced(4, 0),
                         juce::Justification::centredLeft, 1, 0.7f);
    }

    writePng(output, sheet);
    std::cout << "wrote " << output.target().getFullPathName() << " (" << shown.size() << " pictures)"
              << std::endl;
    return 0;
}
} // namespace vorn::eq
