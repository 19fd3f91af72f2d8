#include "LayoutCommand.h"

#include "Options.h"
#include "editor/Layout.h"

#include <iostream>

namespace vorn::eq
{
namespace
{
namespace layout = vorn::editor::layout;

const char* orDash(const char* text)
{
    return text != nullptr ? text : "-";
}

void printRow(const layout::DesignTransform& transform, const char* name, const char* componentName,
              const char* parameterId, layout::DesignRect design)
{
    const auto window = transform.toWindow(design);
    std::cout << "control " << name << ' ' << orDash(componentName) << ' ' << orDash(parameterId) << ' '
              << juce::String(design.x) << ' ' << juce::String(design.y) << ' ' << juce::String(design.w)
              << ' ' << juce::String(design.h) << ' ' << window.getX() << ' ' << window.getY() << ' '
              << window.getWidth() << ' ' << window.getHeight() << '\n';
}
} // namespace

int runLayout(juce::StringArray args)
{
    const CommandLine line(args, {{"--size", OptionSpec::single}});
    if (!line.positional.isEmpty())
        throw UsageError{"usage: vorn-eq layout [--size WxH]"};
    int width = layout::defaultWidth, height = layout::defaultHeight;
    if (const auto size = line.value("--size"))
    {
        const auto w = parseWholeNumber(size->upToFirstOccurrenceOf("x", false, true), layout::minWidth,
                                        layout::maxWidth);
        const auto h = parseWholeNumber(size->fromFirstOccurrenceOf("x", false, true), layout::minHeight,
                                        layout::maxHeight);
        if (!size->containsIgnoreCase("x") || !w || !h)
            throw UsageError{"--size expects WIDTHxHEIGHT within the editor's sizes (" +
                             juce::String(layout::minWidth) + "x" + juce::String(layout::minHeight) + " to " +
                             juce::String(layout::maxWidth) + "x" + juce::String(layout::maxHeight) +
                             "), got '" + *size + "'"};
        width = *w;
        height = *h;
    }

    const auto transform = layout::DesignTransform::forWindow(width, height);
    std::cout << "# window WIDTH HEIGHT SCALE OFFSET_X OFFSET_Y: window = offset + design * scale\n"
              << "# control NAME COMPONENT PARAMETER DESIGN_X DESIGN_Y DESIGN_W DESIGN_H X Y W H\n"
              << "window " << width << ' ' << height << ' ' << juce::String(transform.scale) << ' '
              << juce::String(transform.offsetX) << ' ' << juce::String(transform.offsetY) << '\n';
    for (const auto& row : layout::children)
        printRow(transform, row.memberName, row.componentName, row.parameterId, row.design);
    for (const auto& row : layout::railControls)
        printRow(transform, row.componentName, row.componentName, nullptr, row.design);
    return 0;
}
} // namespace vorn::eq
