// What the faceplate tells a newcomer: the meters and TUBE HEAT say in their tooltips what they read and
// against what, and the preset name is large enough to read at the smallest size.

#include "EditorTestAccess.h"
#include "PresetTestHelpers.h"
#include "editor/Layout.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;
using Access = EditorTestAccess;

TEST(ReadingTheFaceplate, MetersAndTubeHeatSayWhatTheyReadAndTheirReference)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    Editor editor(processor);
    for (auto* meter : {&Access::inputMeter(editor), &Access::outputMeter(editor)})
    {
        const auto tip = meter->getTooltip();
        EXPECT_TRUE(tip.startsWith(meter->title == "INPUT" ? "Input level" : "Output level")) << tip;
        EXPECT_TRUE(tip.contains("0 VU is about")) << tip;
        EXPECT_TRUE(tip.contains(juce::String::fromUTF8("\xe2\x88\x92"
                                                        "3 dBFS peak on a sine")))
            << tip;
    }
    const auto heat = Access::heatDisplay(editor).getTooltip();
    EXPECT_TRUE(heat.startsWith("Tube heat")) << heat;
    EXPECT_TRUE(heat.contains("5 %") && heat.contains("21 %")) << heat;
}

// Rows of the preset display that hold the name's bright ink: the capitals' height in pixels.
int capitalHeight(const juce::Image& picture, juce::Rectangle<int> display)
{
    int top = -1, bottom = -1;
    for (int y = display.getY(); y < display.getBottom(); ++y)
        for (int x = display.getX(); x < display.getRight(); ++x)
        {
            const auto c = picture.getPixelAt(x, y);
            if (c.getFloatRed() > 0.55f && c.getFloatGreen() > 0.45f)
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(ReadingTheFaceplate, ThePresetNameStandsAtLeastSevenPixelsAtEverySize)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    for (const auto& size : vorn::editor::layout::skinSizes)
    {
        Editor editor(processor);
        editor.setSize(size.width, size.height);
        editor.timerCallback();
        const auto picture = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        const auto display =
            Access::child(editor, vorn::editor::layout::Child::presetDisplayButton).getBounds();
        EXPECT_GE(capitalHeight(picture, display), 7) << size.label;
    }
}
} // namespace
