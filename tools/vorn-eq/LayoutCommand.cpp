/*
 * Prints the editor's geometry as plain text lines: the window with its scale and offset, then one
 * line per control with its design rectangle followed by its window rectangle. A single
 * DesignTransform, made from the requested window size, converts all the rows, so the printed
 * scale and offset belong to the same mapping as the rectangles.
 */
#include "LayoutCommand.h"

#include "Options.h"
#include "editor/Layout.h"

#include <iostream>

namespace vorn::eq
{
namespace
{
namespace layout = vorn::editor::layout;

// Fields are separated by spaces, so a null name must still print something or the later columns
// would shift.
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

int runLayout(const Invocation& invocation)
{
    const auto width = invocation.layoutWidth, height = invocation.layoutHeight;
    const auto transform = layout::DesignTransform::forWindow(width, height);
    std::cout << "# window WIDTH HEIGHT SCALE OFFSET_X OFFSET_Y: window = offset + design * scale\n"
              << "# control NAME COMPONENT PARAMETER DESIGN_X DESIGN_Y DESIGN_W DESIGN_H X Y W H\n"
              << "window " << width << ' ' << height << ' ' << juce::String(transform.scale) << ' '
              << juce::String(transform.offsetX) << ' ' << juce::String(transform.offsetY) << '\n';
    for (const auto& row : layout::children)
        printRow(transform, row.memberName, row.componentName, row.parameterId, row.design);
    // Rail controls have no separate member name or parameter here: the component name fills both
    // name columns and the parameter prints as a dash.
    for (const auto& row : layout::railControls)
        printRow(transform, row.componentName, row.componentName, nullptr, row.design);
    return 0;
}
} // namespace vorn::eq
