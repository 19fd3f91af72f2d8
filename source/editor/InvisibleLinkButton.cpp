#include "editor/InvisibleLinkButton.h"

namespace vorneditor
{
InvisibleLinkButton::InvisibleLinkButton() : juce::Button("website-logo-link") {}

void InvisibleLinkButton::paintButton(juce::Graphics&, bool, bool) {}
} // namespace vorneditor
