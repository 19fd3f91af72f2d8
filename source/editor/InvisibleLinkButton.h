#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorneditor
{
// The click area over the logo; draws nothing.
class InvisibleLinkButton : public juce::Button
{
public:
    InvisibleLinkButton();
    void paintButton(juce::Graphics&, bool, bool) override;
};
} // namespace vorneditor
