#pragma once

#include "editor/EditorSettings.h"
#include "editor/HardwareSlider.h"
#include "editor/Images.h"
#include "editor/InvisibleLinkButton.h"
#include "editor/Layout.h"
#include "editor/PresetBrowser.h"
#include "editor/RailButton.h"
#include "editor/SizeConstrainer.h"
#include "editor/TubeHeatDisplay.h"
#include "editor/VintageVuMeter.h"
#include "editor/VornLookAndFeel.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct EditorTestAccess;

class VornSchematicPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                                private juce::Timer,
                                                private juce::KeyListener,
                                                private vorn::editor::Backdrop
{
public:
    explicit VornSchematicPluginAudioProcessorEditor(VornSchematicPluginAudioProcessor& p);
    ~VornSchematicPluginAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Space presses a focused button or switch (Return does so in the button itself).
    bool keyPressed(const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    // Any click in the editor hides the focus marks until the keyboard moves the focus again.
    void mouseDown(const juce::MouseEvent& e) override;
    // Public so that offline snapshots and tests can run a tick without a message loop or a screen.
    void timerCallback() override;

    void setSkinSize(int width, int height);
    // A host's scale (a VST3 content scale) wins over the user's choice and the desktop's.
    void setScaleFactor(float newScale) override;
    // The scale drawn at now, and the user's choice as the settings file beside the user presets holds it.
    float getAppliedScale() const { return appliedScale; }
    juce::File editorSettingsFile() const;
    void chooseScale(std::optional<float> scale);
    void configureHardwareKnob(juce::Slider& slider);

    // Preset display and menus.
    void updatePresetDisplay();
    void showPresetMenu();
    void showDeleteUserPresetMenu();
    void showSaveUserPresetWindow();
    // What the menus and the save window do with their results; 0 is a dismissed menu.
    void handlePresetMenuResult(int result);
    void handleDeleteUserPresetMenuResult(int result);
    void handleSaveUserPresetWindowResult(int result, const juce::String& typedName);

    // The components of the editor, each in a file of its own.
    using VornLookAndFeel = vorn::editor::VornLookAndFeel;
    using VintageVuMeter = vorn::editor::VintageVuMeter;
    using TubeHeatDisplay = vorn::editor::TubeHeatDisplay;
    using InvisibleLinkButton = vorn::editor::InvisibleLinkButton;

    // The pictures this editor draws with; offline snapshots may take them away.
    vorn::editor::EditorImages& pictures()
    {
        plateLayer = {};
        ++plateGeneration;
        return images;
    }

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Tab reaching the window while nothing in it has the focus: the first (Shift: last) control.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    juce::Component::SafePointer<juce::Component> windowListenedTo;

    // The constructor's steps, in their order.
    void setUpWindow();
    void setUpFaceplateControls();
    void setUpSizeButtons();
    void setUpRail();
    void attachControls();
    void setUpWebsiteLink();
    void setUpKeyboardFocus();
    void setUpToggleDescriptions();

    void showFocusMarks(bool shown);
    // The lamp, the knobs' lights and the meters' faces follow the power switch.
    void showPowerState();
    void updateSizeButtonStates();
    // The rail's buttons in the Tab order just before the preset display, in reading order.
    void orderRailFocus();
    // Scales the editor as the host, the user or the desktop ask, and keeps it within the screen's work
    // area: a size that does not fit is made smaller, keeping the aspect, and its button goes dark.
    void applyScale();
    // The area the editor may take on its screen, in the screen's units, the window's own parts (the
    // Standalone's title and notice bars) taken off.
    std::optional<juce::Point<int>> roomOnScreen() const;
    void showScaleMenu(juce::Component& at);
    void updateToggleDescription(juce::Button& toggle, Param which);
    void storeSizeIfChanged();
    juce::Component& childComponent(vorn::editor::layout::Child which);
    vorn::editor::RailButton& railComponent(vorn::editor::layout::RailControl control);
    // Undo/redo availability, the lit A/B button and the copy button's direction.
    void updateRailStates();
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (Cmd on macOS); false for any other key.
    bool handleHistoryKey(const juce::KeyPress& key);

    VornSchematicPluginAudioProcessor& processorRef;
    // The size limits, the aspect and the screen's work area, for the corner and the window's edges.
    vorn::editor::SizeConstrainer sizeConstrainer{[this] { return screenForSizing(); }};
    std::optional<vorn::editor::SizeConstrainer::Screen> screenForSizing() const;
    vorn::editor::EditorImages images; // decoded by each editor; declared before everything that draws them
    VornLookAndFeel hardwareLookAndFeel{images};
    InvisibleLinkButton websiteLinkButton;
    vorn::editor::HardwareSlider oversamplingSwitch;
    juce::TextButton powerButton;
    juce::TextButton smallSizeButton, mediumSizeButton, largeSizeButton;
    vorn::editor::PresetBrowser presetBrowser{processorRef, hardwareLookAndFeel};
    using Glyph = vorn::editor::RailButton::Glyph;
    vorn::editor::RailButton previousPresetButton{Glyph::previous}, nextPresetButton{Glyph::next};
    vorn::editor::RailButton undoButton{Glyph::undo}, redoButton{Glyph::redo};
    vorn::editor::RailButton compareAButton{Glyph::text}, compareBButton{Glyph::text},
        copyComparisonButton{Glyph::copy};
    // One per knob row of the layout, in its order.
    std::array<vorn::editor::HardwareSlider, vorn::editor::layout::knobCount> knobs;
    juce::TextButton lfExtensionButton;
    VintageVuMeter inputVuMeter{"INPUT", images, this}, outputVuMeter{"OUTPUT", images, this};
    TubeHeatDisplay tubeHeatDisplay{this};
    // Shows each control's name and value, and the logo's link, after the usual hover delay.
    juce::TooltipWindow tooltipWindow{this};
    // The tooltip window polls the pointer eight times a second for as long as it lives. It polls only
    // while the pointer moves over the editor, for a while after, and while a tip is up.
    struct TooltipPolling : juce::MouseListener
    {
        TooltipPolling(juce::Component& editor, juce::TooltipWindow& window);
        ~TooltipPolling() override;
        void wake();
        // From the editor's ticks.
        void restIfIdle();
        void mouseEnter(const juce::MouseEvent&) override { wake(); }
        void mouseExit(const juce::MouseEvent&) override { wake(); }
        void mouseMove(const juce::MouseEvent&) override { wake(); }
        void mouseDown(const juce::MouseEvent&) override { wake(); }
        void mouseUp(const juce::MouseEvent&) override { wake(); }
        void mouseDrag(const juce::MouseEvent&) override { wake(); }
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }
        juce::Component& editor;
        juce::TooltipWindow& window;
        juce::uint32 lastActivityMs = 0;
    };
    TooltipPolling tooltipPolling{*this, tooltipWindow};
    // One per parameter with a control, made in registration order; released before the controls.
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    // The faceplate as last painted: it moves only with the size, the screen's scale and the lamp, so the
    // meters' repaints copy it instead of painting it again.
    struct PlateLayer
    {
        juce::Image image;
        int width = 0, height = 0;
        float scale = 0.0f;
        bool powerOn = false;
    };
    PlateLayer plateLayer;
    juce::uint32 plateGeneration = 0;
    // Paints the faceplate layer, painting it again first when the size, the scale or the lamp changed.
    void paintPlate(juce::Graphics& g);
    // The meters keep their still parts over the faceplate as pictures of their own.
    void paintBehind(juce::Graphics& g, const juce::Component& child) override;
    juce::uint32 backdropGeneration() const override { return plateGeneration; }
    // The first tick repaints the whole editor once.
    bool repaintedSinceOpening = false;
    // What the preset display and the rail show follows from these: a tick reads them (no strings, no
    // look-ups) and builds the display's text only when one moved.
    struct Watched
    {
        unsigned presetRevision = 0;
        bool canUndo = false, canRedo = false;
        int comparisonSlot = -1;
        bool operator==(const Watched&) const = default;
    };
    Watched watched;
    std::vector<juce::AudioProcessorParameter*> watchedParameters;
    std::vector<float> watchedValues;
    bool watchedStateMoved();
    std::optional<VornSchematicPluginAudioProcessor::ComparisonSlot> shownComparisonSlot;
    // Ticks in a row that found nothing to change; past a second of them the ticks slow down.
    int quietTicks = 0;
    int tickPeriod = 0;
    void followTheActivity(bool changed);
    // On a screen the display's own refresh, which wakes the message thread anyway and paints right after
    // its listeners, gives the ticks; the timer only stands in until the first refresh arrives.
    juce::VBlankAttachment refreshTicks;
    juce::uint32 lastRefreshTickMs = 0;
    void tickOnRefresh();
    int lastWidth = 0, lastHeight = 0;
    int stableSizeTicks = 0;
    std::optional<float> hostScale;
    float appliedScale = 1.0f;
    bool applyingScale = false;

    // Opens the maker's site; replaced in tests so that nothing is launched.
    std::function<void(const juce::URL&)> openWebsite = [](const juce::URL& url)
    { url.launchInDefaultBrowser(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornSchematicPluginAudioProcessorEditor)
};
