/*
 * Gives pop-up menus, alert windows, text fields and buttons the preset display's colours by
 * setting them on a LookAndFeel, so components that use it follow unless they carry a colour of
 * their own.
 */
#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
void styleMenusAndWindows(juce::LookAndFeel& lookAndFeel)
{
    using juce::PopupMenu, juce::AlertWindow, juce::TextEditor, juce::TextButton;
    const auto ink = presetDisplayInk;
    const auto glass = presetDisplayBackground;
    // Each row pairs a colour id with its colour. A lit button swaps ink and glass, so its text
    // stays readable on the gold, and highlighted text is the ink brightened by 0.3. An id without
    // a row keeps the value the LookAndFeel already has.
    for (const auto& [id, colour] : std::initializer_list<std::pair<int, juce::Colour>>{
             {PopupMenu::backgroundColourId, glass},
             {PopupMenu::textColourId, ink},
             {PopupMenu::headerTextColourId, ink},
             {PopupMenu::highlightedBackgroundColourId, presetDisplayBackgroundOn},
             {PopupMenu::highlightedTextColourId, ink.brighter(0.3f)},
             {AlertWindow::backgroundColourId, glass},
             {AlertWindow::textColourId, ink},
             {AlertWindow::outlineColourId, presetDisplayBackgroundOn},
             {TextEditor::backgroundColourId, presetDisplayBackgroundOn.darker(0.6f)},
             {TextEditor::textColourId, ink},
             {TextEditor::highlightColourId, presetDisplayBackgroundOn},
             {TextEditor::highlightedTextColourId, ink.brighter(0.3f)},
             {TextEditor::outlineColourId, presetDisplayBackgroundOn},
             {TextEditor::focusedOutlineColourId, ink},
             {juce::CaretComponent::caretColourId, ink},
             {TextButton::buttonColourId, presetDisplayBackgroundOn},
             {TextButton::buttonOnColourId, ink},
             {TextButton::textColourOffId, ink},
             {TextButton::textColourOnId, glass}})
        lookAndFeel.setColour(id, colour);
}
} // namespace vorn::editor
