#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorn::editor
{
// The look of the preset browser's menus and windows: the preset display's glass and ink, and on the
// button with the keyboard focus the same amber mark the faceplate's controls wear.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
};

// A window of the preset browser whose keyboard path is set: Tab and Shift+Tab walk a given order and
// stop at its ends rather than wrap, and the window opens with the focus on a given control. So a
// destructive button placed first, before the default Cancel, is never one Tab away from it.
class KeyboardDialog : public juce::AlertWindow
{
public:
    KeyboardDialog(const juce::String& title, const juce::String& message);

    // The controls in Tab order (children of this window), and the one that takes the focus at opening.
    void setKeyboardPath(std::vector<juce::Component*> order, juce::Component* initial);
    juce::TextButton* findButton(const juce::String& buttonText) const;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    std::vector<juce::Component::SafePointer<juce::Component>> path;
    juce::Component::SafePointer<juce::Component> initialFocus;
};
} // namespace vorn::editor
