#include "editor/InvisibleLinkButton.h"

#include "editor/VornLookAndFeel.h"

namespace vorneditor
{
InvisibleLinkButton::InvisibleLinkButton() : juce::Button("website-logo-link")
{
    setMouseClickGrabsKeyboardFocus(false);
}

// Nothing but the focus ring: the logo under it is the faceplate's.
void InvisibleLinkButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (hasKeyboardFocus(false))
        hardware::drawFocusRing(g, getLocalBounds().toFloat(), false);
}
} // namespace vorneditor
