#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
// The click area over the logo; draws nothing but its focus mark.
class InvisibleLinkButton : public juce::Button
{
public:
    InvisibleLinkButton();
    void paintButton(juce::Graphics&, bool, bool) override;
    // Return opens the site only while the focus mark shows, so a key meant for the host never does.
    bool keyPressed(const juce::KeyPress& key) override;
};
} // namespace vorn::editor
