#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct EditorTestAccess;

class VornSchematicPluginAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VornSchematicPluginAudioProcessorEditor(VornSchematicPluginAudioProcessor& p);
    ~VornSchematicPluginAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Public so that offline snapshots and tests can run a tick without a message loop.
    void timerCallback() override;

    void setSkinSize(int width, int height);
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

    // Draws the hardware controls, chosen by each control's component name.
    class VornLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
        void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                  const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown) override;
        void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                            bool shouldDrawButtonAsDown) override;
    };

    class VintageVuMeter : public juce::Component
    {
    public:
        explicit VintageVuMeter(const juce::String& meterTitle) : title(meterTitle) {}
        void paint(juce::Graphics& g) override;

        const juce::String title;
        float level = 0.0f;
    };

    class TubeHeatDisplay : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;

        float heat = 0.0f;
        float glow = 0.0f;
    };

    // The click area over the logo; draws nothing.
    class InvisibleLinkButton : public juce::Button
    {
    public:
        InvisibleLinkButton() : juce::Button("website-logo-link") {}
        void paintButton(juce::Graphics&, bool, bool) override {}
    };

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void updateSizeButtonStates();
    void storeSizeIfChanged();
    juce::Component* childComponent(int index);

    VornSchematicPluginAudioProcessor& processorRef;
    VornLookAndFeel hardwareLookAndFeel;
    InvisibleLinkButton websiteLinkButton;
    juce::Slider oversamplingSwitch;
    juce::TextButton powerButton;
    juce::TextButton smallSizeButton, mediumSizeButton, largeSizeButton;
    juce::TextButton presetDisplayButton;
    juce::Slider inputKnob, lowBoostKnob, lowFreqSwitch, lowAttenKnob, bandwidthKnob, highQKnob,
        highBoostKnob, highFreqSwitch, highAttenKnob, highAttenFreqSwitch, highAttenSlopeSwitch, outputKnob;
    juce::TextButton lfExtensionButton;
    VintageVuMeter inputVuMeter{"INPUT"}, outputVuMeter{"OUTPUT"};
    TubeHeatDisplay tubeHeatDisplay;
    // One per parameter with a control, made in registration order; released before the controls.
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    int fullRepaintMarker = -1;
    int lastWidth = 0, lastHeight = 0;
    int stableSizeTicks = 0;

    // Opens the maker's site; replaced in tests so that nothing is launched.
    std::function<void(const juce::URL&)> openWebsite = [](const juce::URL& url)
    { url.launchInDefaultBrowser(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornSchematicPluginAudioProcessorEditor)
};
