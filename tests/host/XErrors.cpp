// A bare virtual display has no window manager, so atoms such as WM_PROTOCOLS were never created and
// JUCE's window set-up sends requests that X rejects. Xlib's default handler would end the process;
// a host ignores such errors, as JUCE's own applications do.

#if VORN_HAS_X11
#include <X11/Xlib.h>

void ignoreXErrors()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
#else
void ignoreXErrors() {} // no X server to complain
#endif
