/*
 * Static forwarders take an editor and hand back references to its own members, or pass the call
 * on to its methods, so what a test changes through them changes the live editor. Such a reference
 * is valid only as long as that editor. The typed lookups go through child() and cast its result,
 * while the counters and the timer state come back by value from a const editor.
 */
#pragma once

#include "editor/Layout.h"
#include "editor/PluginEditor.h"

// Reaches the editor's children and counters for tests, without widening the editor's public API.
struct EditorTestAccess
{
    using Editor = VornSchematicPluginAudioProcessorEditor;

    static juce::Component& child(Editor& editor, vorn::editor::layout::Child which)
    {
        return editor.childComponent(which);
    }
    static juce::Slider& slider(Editor& editor, vorn::editor::layout::Child which)
    {
        // A cast to a reference throws std::bad_cast on a mismatch, so naming a child that is no
        // slider ends the test instead of reading a wrong type.
        return dynamic_cast<juce::Slider&>(child(editor, which));
    }
    static juce::Button& button(Editor& editor, vorn::editor::layout::Child which)
    {
        return dynamic_cast<juce::Button&>(child(editor, which));
    }
    static Editor::VintageVuMeter& inputMeter(Editor& editor) { return editor.inputVuMeter; }
    static Editor::VintageVuMeter& outputMeter(Editor& editor) { return editor.outputVuMeter; }
    static Editor::TubeHeatDisplay& heatDisplay(Editor& editor) { return editor.tubeHeatDisplay; }
    static juce::LookAndFeel& lookAndFeel(Editor& editor) { return editor.hardwareLookAndFeel; }
    static vorn::editor::EditorImages& pictures(Editor& editor) { return editor.images; }
    static vorn::editor::PresetBrowser& presetBrowser(Editor& editor) { return editor.presetBrowser; }
    static vorn::editor::RailButton& rail(Editor& editor, vorn::editor::layout::RailControl which)
    {
        return editor.railComponent(which);
    }
    static void showFocusMarks(Editor& editor, bool shown) { editor.showFocusMarks(shown); }
    static bool repaintedSinceOpening(const Editor& editor) { return editor.repaintedSinceOpening; }
    static int stableSizeTicks(const Editor& editor) { return editor.stableSizeTicks; }
    // Ticks then come only from the test.
    static void stopTimer(Editor& editor) { editor.stopTimer(); }
    static bool timerRunning(const Editor& editor) { return editor.isTimerRunning(); }
    static int timerInterval(const Editor& editor) { return editor.getTimerInterval(); }
    static void replaceWebsiteOpener(Editor& editor, std::function<void(const juce::URL&)> opener)
    {
        // Whatever the callable captures by reference must live as long as the editor may call it.
        editor.openWebsite = std::move(opener);
    }
};
