/*
 * Gives a dialog a fixed keyboard path and marks its focused button. The dialog stores the path as
 * safe pointers, and turns it into a traverser of plain pointers whenever the framework asks for
 * one. Until a path is set, the stock alert window order applies.
 */
#include "editor/KeyboardDialog.h"

#include "editor/Palette.h"
#include "editor/VornLookAndFeel.h"

namespace vorn::editor
{
DialogLookAndFeel::DialogLookAndFeel()
{
    styleMenusAndWindows(*this);
}

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& background, bool highlighted, bool down)
{
    LookAndFeel_V4::drawButtonBackground(g, button, background, highlighted, down);
    // Drawn after the stock background, so the mark lies on top of it.
    if (hardware::showsFocusMark(button))
        hardware::drawFocusMark(g, button.getLocalBounds().toFloat().reduced(2.0f), false);
}

namespace
{
// Walks the dialog's own order, stopping at both ends.
class PathTraverser : public juce::ComponentTraverser
{
public:
    PathTraverser(std::vector<juce::Component*> order, juce::Component* initial)
        : path(std::move(order)), initialFocus(initial)
    {
    }
    juce::Component* getDefaultComponent(juce::Component*) override { return initialFocus; }
    juce::Component* getNextComponent(juce::Component* current) override { return step(current, 1); }
    juce::Component* getPreviousComponent(juce::Component* current) override { return step(current, -1); }
    std::vector<juce::Component*> getAllComponents(juce::Component*) override { return path; }

private:
    juce::Component* step(juce::Component* current, int by) const
    {
        const auto at = std::find(path.begin(), path.end(), current);
        // A component outside the path, or null, leads to the initial control. This also covers an
        // empty path, so the clamp below never gets an upper bound of -1.
        if (at == path.end())
            return initialFocus;
        // At an end the focus stays: nothing here would make the framework wrap to the other end.
        const auto index =
            std::clamp((at - path.begin()) + by, (std::ptrdiff_t) 0, (std::ptrdiff_t) path.size() - 1);
        // With three controls, a step forward from index 2 gives 3, clamped back to 2: the current
        // control itself.
        return path[(size_t) index];
    }

    std::vector<juce::Component*> path;
    juce::Component* initialFocus;
};
} // namespace

KeyboardDialog::KeyboardDialog(const juce::String& title, const juce::String& message)
    : AlertWindow(title, message, juce::MessageBoxIconType::NoIcon, nullptr)
{
}

void KeyboardDialog::setKeyboardPath(std::vector<juce::Component*> order, juce::Component* initial)
{
    path.clear();
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Numbered from 1, because JUCE reads 0 as no explicit order. Entries must not be null.
        order[i]->setExplicitFocusOrder((int) i + 1);
        path.emplace_back(order[i]);
    }
    initialFocus = initial;
}

// Searches direct children only; the first exact match wins, null when there is none.
juce::TextButton* KeyboardDialog::findButton(const juce::String& buttonText) const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == buttonText)
            return button;
    return nullptr;
}

std::unique_ptr<juce::ComponentTraverser> KeyboardDialog::createKeyboardFocusTraverser()
{
    if (path.empty())
        return AlertWindow::createKeyboardFocusTraverser();
    std::vector<juce::Component*> order;
    // Controls deleted since the path was set read as null and drop out, leaving their neighbours
    // adjacent.
    for (auto& c : path)
        if (c != nullptr)
            order.push_back(c.getComponent());
    return std::make_unique<PathTraverser>(std::move(order), initialFocus.getComponent());
}
} // namespace vorn::editor
