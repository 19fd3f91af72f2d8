#pragma once

#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::editor
{
// A knob or selector of the faceplate: the slider its attachment drives, plus what hardware-style users
// expect of it. Keys: Up/Right and Down/Left step (a position of a selector, 1 % of a knob, 0.1 % with
// Shift), Page Up/Down move 10 %, Home/End go to the ends, Return opens the value field. Alt-click opens
// the value field too, and a right-click offers it in a menu with "Default" and the host's own entries for
// the parameter; Shift-drag and Shift-wheel move a tenth as fast. Each change is one host gesture.
class HardwareSlider : public juce::Slider
{
public:
    HardwareSlider();
    ~HardwareSlider() override;

    // The parameter it shows, for typed values and its tooltip; set before the editor is shown.
    void setParameterInfo(const ParameterInfo& info) { parameterInfo = &info; }

    // Opens the small value field over the control, holding the current value text.
    void showValueEntry();
    bool isShowingValueEntry() const { return valueEntry.isVisible(); }
    // Reads the field as Return does and closes it; false (and the value unchanged) for nonsense.
    bool commitValueEntry();
    void cancelValueEntry();
    juce::TextEditor& valueEntryField() { return valueEntry; }

    // The right-click menu: "Type a value…", "Default", then what the host offers for the parameter.
    juce::PopupMenu createContextMenu();
    void showContextMenu();
    static juce::String typeAValueText();

    // The control's name and its current value with its unit.
    juce::String getTooltip() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;

    static constexpr double fineFactor = 0.1;
    static constexpr int bubbleMs = 1200;

    // The value bubble a key step shows, as the wheel and a drag show theirs; null when none is up.
    juce::Component* keyStepBubble() const;

private:
    class ValueBubble;
    // Shows the value bubble beside the control for a moment, with no tooltip over it.
    void showKeyStepBubble();
    void hideTooltips();

    bool isStepped() const;
    // Sets the value as one gesture of the host.
    void changeAsGesture(double newValue);

    const ParameterInfo* parameterInfo = nullptr;
    juce::TextEditor valueEntry;
    juce::Point<float> lastDragPosition;
    double dragProportion = 0.0;
    bool dragging = false;
    std::unique_ptr<ValueBubble> bubble;
    // The host's menu for the parameter, kept while its entries may still be chosen.
    std::unique_ptr<juce::HostProvidedContextMenu> hostMenu;
};
} // namespace vorn::editor
