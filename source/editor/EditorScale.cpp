/*
 * Chooses the scale the editor draws at and cuts window sizes and scales down to what an area can
 * hold. The functions keep no state, so they can be called in any order.
 */
#include "editor/EditorScale.h"

#include "editor/Layout.h"

#include <algorithm>
#include <cmath>

namespace vorn::editor
{
float editorScaleFor(const ScaleSources& sources)
{
    if (sources.host)
        return std::clamp(*sources.host, smallestScale, largestScale);
    // With no choice from user or desktop, the display's factor is divided by itself: 2 / 2 gives
    // 1, where a user's 3 gives 1.5.
    const auto wanted = sources.user ? *sources.user : sources.desktopText.value_or(sources.display);
    const auto display = sources.display > 0.0f ? sources.display : 1.0f;
    return std::clamp(wanted / display, smallestScale, largestScale);
}

juce::Point<int> sizeThatFits(juce::Point<int> size, float scale, juce::Point<int> area)
{
    const auto fits = [&](int width, int height) {
        // Half a pixel of slack keeps float rounding from rejecting an exact fit.
        return (float) width * scale <= (float) area.x + 0.5f &&
               (float) height * scale <= (float) area.y + 0.5f;
    };
    if (fits(size.x, size.y))
        return size;
    // Keep the aspect: the width the area allows, and the height that goes with it.
    auto width = std::min((int) std::floor((float) area.x / scale),
                          (int) std::floor((float) area.y / scale * (float) layout::aspectRatio));
    width = std::clamp(width, layout::minWidth, std::min(size.x, layout::maxWidth));
    const auto height = std::clamp((int) std::lround((double) width / layout::aspectRatio), layout::minHeight,
                                   layout::maxHeight);
    return {width, height};
}

float scaleThatFits(float scale, juce::Point<int> area)
{
    const auto most =
        std::min((float) area.x / (float) layout::minWidth, (float) area.y / (float) layout::minHeight);
    // The lower limit is applied last, so it holds even where the smallest size then overflows the
    // area.
    return std::max(smallestScale, std::min(scale, most));
}
} // namespace vorn::editor
