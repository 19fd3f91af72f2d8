#pragma once

#include <optional>

namespace vorn::platform
{
// The text scale the desktop asks for where the framework does not read it: on X11 the Xft.dpi resource
// over 96 (KDE and Xfce scale through it alone; 144 is 1.5). Nothing where none is set, or off X11.
std::optional<float> desktopTextScale();

// The same from the text of an X resource database ("Xft.dpi:\t192\n..."): exposed for tests.
std::optional<float> textScaleFromResources(const char* resources);
} // namespace vorn::platform
