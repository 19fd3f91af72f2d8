/*
 * Draws the panel's text and the scales around its controls. Tracked text passes through three
 * steps: trackedTextWidth adds up the line, trackedTextCells turns that into one box per
 * character, and drawTrackedText fills the boxes, so the first two need no graphics context. The
 * group title and the gain scale use that path; knob numerals, selector labels and engraved text
 * are drawn as ordinary text. The typeface held by GridFace is the only shared state.
 */
#include "editor/Lettering.h"

#include "editor/Palette.h"

#include <VornFontData.h>

#include <algorithm>
#include <cmath>

namespace vorn::editor
{
namespace
{
// Radians as cos and sin read them with y pointing down: 0 is right, 90 degrees is down and 270 is
// up, so growing angles run clockwise on the screen.
constexpr float firstScaleAngle = 2.443461f; // 140 degrees: lower left
constexpr float scaleSweep = 4.537856f;      // 260 degrees, over the top to lower right

juce::Font plainFont(float height)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), "Plain", height);
}

// Tracked lettering sits on a fixed grid, so it takes a fixed-pitch face: every glyph fills its cell
// alike, and wide letters no longer swallow a space or narrow ones leave a hole ("XF MR"). The face
// is compiled in, so every host draws the same letters.
// Released when the framework shuts down, not at static destruction, which comes after its leak check.
struct GridFace : juce::DeletedAtShutdown
{
    ~GridFace() override { clearSingletonInstance(); }
    const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        VornFontData::DejaVuSansMono_ttf, (size_t) VornFontData::DejaVuSansMono_ttfSize);
    // The false lets the face be created again after it was deleted, as happens when the framework
    // shuts down and starts again in the same process.
    JUCE_DECLARE_SINGLETON(GridFace, false)
};
JUCE_IMPLEMENT_SINGLETON(GridFace)

juce::Font gridFont(float height)
{
    return juce::Font(GridFace::getInstance()->face).withHeight(height);
}

float cellAdvance(juce::juce_wchar c, float fontHeight)
{
    return (c == ' ' ? 0.34f : 0.56f) * fontHeight;
}

bool isKernedPair(juce::juce_wchar c, juce::juce_wchar next)
{
    return c == 'I' && next == 'G';
}

juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}
} // namespace

// Tracking goes between characters, not after the last one, and empty text has width 0. "HIGH" at
// height 21 with tracking 2.2 and kerning 3.5 gives 4 x 11.76 + 3 x 2.2 - 3.5 = 50.14.
float trackedTextWidth(const juce::String& text, float fontHeight, float tracking, float igKerning)
{
    float width = 0.0f;
    for (auto it = text.getCharPointer(); !it.isEmpty();)
    {
        const auto c = it.getAndAdvance();
        width += cellAdvance(c, fontHeight);
        if (!it.isEmpty())
            width += tracking - (isKernedPair(c, *it) ? igKerning : 0.0f);
    }
    return width;
}

// Returns one box per character in text order; drawTrackedText walks text and boxes together and
// relies on that count. Only the horizontal justification is read: text neither centred nor
// right-justified starts at the left edge.
std::vector<juce::Rectangle<float>> trackedTextCells(const juce::String& text, juce::Rectangle<float> area,
                                                     float fontHeight, juce::Justification justification,
                                                     float tracking, float igKerning)
{
    const auto width = trackedTextWidth(text, fontHeight, tracking, igKerning);
    auto x = area.getX();
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        x = area.getX() + area.getWidth() / 2.0f - width / 2.0f;
    else if (justification.testFlags(juce::Justification::right))
        x = area.getRight() - width;
    // The box is 1.45 heights tall and starts 0.58 above the area's middle, so its own middle lies
    // 0.145 heights lower, about 3 units at height 21.
    const auto y = area.getCentreY() - 0.58f * fontHeight;

    std::vector<juce::Rectangle<float>> cells;
    cells.reserve((size_t) text.length());
    for (auto it = text.getCharPointer(); !it.isEmpty();)
    {
        const auto c = it.getAndAdvance();
        const auto advance = cellAdvance(c, fontHeight);
        // Widens the box alone, not the step to the next cell, so a glyph wider than its advance
        // has room while the spacing stays the same. Neighbouring boxes therefore overlap.
        const auto extra = (c == 'W' || c == 'M') ? 0.36f * fontHeight : 1.0f;
        cells.emplace_back(x, y, advance + tracking + extra, 1.45f * fontHeight);
        // Has to step just as trackedTextWidth adds up, or centred and right-justified lines drift
        // from their place.
        x += advance + tracking - (!it.isEmpty() && isKernedPair(c, *it) ? igKerning : 0.0f);
    }
    return cells;
}

void drawTrackedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     float fontHeight, juce::Justification justification, juce::Colour colour, float tracking,
                     float igKerning)
{
    // Digits come from the plain face: its figures are fixed-pitch already, and the grid face's zero
    // carries a dot that reads as an 8 at the small size.
    const auto letters = gridFont(fontHeight);
    const auto figures = plainFont(fontHeight);
    g.setFont(letters);
    g.setColour(colour);
    const auto cells = trackedTextCells(text, area, fontHeight, justification, tracking, igKerning);
    auto it = text.getCharPointer();
    for (const auto& cell : cells)
    {
        const auto c = it.getAndAdvance();
        g.setFont(juce::CharacterFunctions::isDigit(c) ? figures : letters);
        g.drawText(juce::String::charToString(c), cell, juce::Justification::centredLeft, false);
    }
}

void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float fontHeight)
{
    g.setFont(plainFont(fontHeight));
    // The white copy lies 1.2 units lower at about 15 % opacity and has to come first, or it would
    // cover the ink.
    g.setColour(withAlphaByte(juce::Colours::white, 0x26));
    g.drawText(text, area.translated(0.0f, 1.2f), juce::Justification::centred, false);
    g.setColour(withAlphaByte(hardwareInk, 0xE6));
    g.drawText(text, area, juce::Justification::centred, false);
}

// Distance from the title's centre to the start of each rule. Ten characters give 85, raised to
// 88; fifteen give 127.5; from twenty on it stays at 170.
float hardwareGroupTitleGap(const juce::String& title)
{
    return std::clamp(8.5f * (float) title.length(), 88.0f, 170.0f);
}

// The start matches in upper or lower case, but isKernedPair looks for capitals, so "High" is
// drawn without the pull.
float hardwareGroupTitleKerning(const juce::String& title)
{
    return title.startsWithIgnoreCase("HIGH") ? 3.5f : 0.0f;
}

void drawHardwareGroupTitle(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    const auto gap = hardwareGroupTitleGap(title);
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    g.setColour(withAlphaByte(hardwareInk, 0x6B));
    g.drawLine(area.getX(), cy, cx - gap, cy, 1.0f);
    g.drawLine(cx + gap, cy, area.getRight(), cy, 1.0f);

    const auto kerning = hardwareGroupTitleKerning(title);
    drawTrackedText(g, title, area.translated(0.0f, 1.2f), 21.0f, juce::Justification::centred,
                    withAlphaByte(juce::Colours::white, 0x24), 2.2f, kerning);
    drawTrackedText(g, title, area, 21.0f, juce::Justification::centred, withAlphaByte(hardwareInk, 0xE0),
                    2.2f, kerning);
}

void drawKnobTicks(juce::Graphics& g, juce::Rectangle<float> knobArea)
{
    const auto centre = knobArea.getPosition() + juce::Point<float>(65.0f, 65.0f);
    g.setFont(juce::Font(14.0f));
    g.setColour(withAlphaByte(hardwareInk, 0xDB));
    for (int i = 0; i <= 10; ++i)
    {
        // Steps of 26 degrees: 0 stands at 140, 5 at 270 (straight up) and 10 at 400.
        const auto p = onCircle(centre, 62.0f, firstScaleAngle + scaleSweep * (float) i / 10.0f);
        g.drawText(juce::String(i), juce::Rectangle<float>(p.x - 13.0f, p.y - 10.0f, 26.0f, 20.0f),
                   juce::Justification::centred, true);
    }
}

void drawGainTrimScale(juce::Graphics& g, juce::Rectangle<float> knobArea)
{
    const auto centre = knobArea.getPosition() + juce::Point<float>(51.0f, 51.0f);
    const auto cream = scaleCream;
    const auto shadow = withAlphaByte(juce::Colours::black, 0xC7);

    for (int i = 0; i <= 10; ++i)
    {
        const auto p = onCircle(centre, 53.0f, 2.617994f + 4.18879f * (float) i / 10.0f);
        // Dots 0, 5 and 10, the ones with a number beside them, are larger.
        const auto d = (i % 5 == 0) ? 4.6f : 3.2f;
        g.setColour(withAlphaByte(juce::Colours::black, 0x8C));
        g.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f + 1.0f, d, d);
        g.setColour(cream);
        g.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f, d, d);
    }

    struct Label
    {
        const char* text;
        juce::Rectangle<float> box;
    };
    const Label labels[] = {
        // Clear of the top dot, which would otherwise close the "0" into a "Q".
        {"0", {centre.x - 14.0f, centre.y - 72.0f, 28.0f, 16.0f}},
        {"-18", {centre.x - 73.0f, centre.y + 39.0f, 40.0f, 16.0f}},
        {"+18", {centre.x + 33.0f, centre.y + 39.0f, 40.0f, 16.0f}},
        {"dB", {centre.x - 14.0f, knobArea.getY() + 93.0f, 28.0f, 16.0f}},
    };
    for (const auto& label : labels)
    {
        // The 12 becomes 12.8, because 8 pixels at the smallest scale of 0.625 need that height.
        drawTrackedText(g, label.text, label.box.translated(0.0f, 1.1f), legibleHeight(12.0f),
                        juce::Justification::centred, shadow, 0.9f, 0.0f);
        drawTrackedText(g, label.text, label.box, legibleHeight(12.0f), juce::Justification::centred, cream,
                        0.9f, 0.0f);
    }
}

// Centres a 14-unit-high box on the point radius units along direction, which must have length 1.
// Centre (100, 100), radius 40, direction (0, -1) and label "12" give the box (88, 53, 24, 14).
juce::Rectangle<float> selectorLabelBox(juce::Point<float> centre, float radius, juce::Point<float> direction,
                                        const juce::String& label)
{
    const auto width = label.length() < 3 ? 24.0f : 30.0f;
    return {centre.x + radius * direction.x - width / 2.0f, centre.y + radius * direction.y - 7.0f, width,
            14.0f};
}

void drawSelectorScale(juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                       float labelPadding)
{
    g.setColour(withAlphaByte(hardwareInk, 0xBD));
    g.setFont(juce::Font(legibleHeight(12.5f)));
    const auto size = std::min(area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    const auto inner = 0.22f * size;
    const auto outer = inner + 6.5f;
    const auto labelRadius = outer + labelPadding;
    // The number of gaps between labels. A single label uses 1, which avoids dividing by zero, and
    // sits at 140 degrees; four labels lie 86.7 degrees apart.
    const auto steps = labels.size() > 1 ? (float) (labels.size() - 1) : 1.0f;

    for (int k = 0; k < labels.size(); ++k)
    {
        const auto angle = firstScaleAngle + scaleSweep * (float) k / steps;
        const juce::Point<float> direction{std::cos(angle), std::sin(angle)};
        g.drawLine({centre + direction * inner, centre + direction * outer}, 1.0f);
        g.drawText(labels[k], selectorLabelBox(centre, labelRadius, direction, labels[k]),
                   juce::Justification::centred, true);
    }
}
} // namespace vorn::editor
