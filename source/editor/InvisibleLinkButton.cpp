#include "editor/InvisibleLinkButton.h"

#include "editor/VornLookAndFeel.h"

namespace vorn::editor
{
InvisibleLinkButton::InvisibleLinkButton() : juce::Button("website-logo-link")
{
    setMouseClickGrabsKeyboardFocus(false);
}

// Nothing but the focus ring: the logo under it is the faceplate's.
void InvisibleLinkButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (hardware::showsFocusMark(*this))
        hardware::drawFocusMark(g, getLocalBounds().toFloat().reduced(2.0f), false);
}

bool InvisibleLinkButton::keyPressed(const juce::KeyPress& key)
{
    if (!hardware::showsFocusMark(*this))
        return false;
    return juce::Button::keyPressed(key);
}
} // namespace vorn::editor
