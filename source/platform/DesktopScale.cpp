/*
 * Turns the Xft.dpi entry of the X server's resource text into a scale factor, using an Xlib
 * opened at run time. desktopTextScale fetches the text over a short-lived display connection and
 * passes it to textScaleFromResources, which parses it without needing a display. A step that
 * fails gives an empty optional.
 */
#include "platform/DesktopScale.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace vorn::platform
{
std::optional<float> textScaleFromResources(const char* resources)
{
    if (resources == nullptr)
        return std::nullopt;
    for (const auto& line : juce::StringArray::fromLines(juce::String::fromUTF8(resources)))
    {
        const auto trimmed = line.trim();
        if (!trimmed.startsWith("Xft.dpi:"))
            continue;
        // "Xft.dpi:\t192" leaves "192" and gives 2.0; text that is no number reads as 0 and is
        // turned down by the range check.
        const auto dpi = trimmed.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue();
        // Nonsense (0, a negative or an absurd number) is no request at all.
        if (dpi >= 48.0 && dpi <= 960.0)
            return (float) (dpi / 96.0);
        // The first matching line decides, even when its value is refused.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<float> desktopTextScale()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework opens the X libraries at run time too, so the plug-in links none of them.
    using OpenDisplay = void* (*) (const char*);
    using ResourceString = char* (*) (void*);
    using CloseDisplay = int (*)(void*);
    // Being static, the library is opened once and stays loaded; a failed attempt is remembered
    // too.
    static void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return std::nullopt;
    const auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto resourceString = reinterpret_cast<ResourceString>(dlsym(x11, "XResourceManagerString"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    if (openDisplay == nullptr || resourceString == nullptr || closeDisplay == nullptr)
        return std::nullopt;
    auto* display = openDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    // The text belongs to the display connection, so it is parsed before the connection closes. It
    // is null when the server holds no resources, which the parser accepts.
    const auto scale = textScaleFromResources(resourceString(display));
    closeDisplay(display);
    return scale;
#else
    return std::nullopt;
#endif
}
} // namespace vorn::platform
