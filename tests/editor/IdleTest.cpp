// The editor idles: a tick with nothing new repaints nothing, a meter's step repaints only the strip it
// changes, and the meters' kept pictures of their still parts show what a direct paint shows.

#include "AllocationCounter.h"
#include "EditorTestAccess.h"
#include "PresetTestHelpers.h"
#include "TestHelpers.h"
#include "WaitUntil.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

void ignoreXErrors(); // host/XErrors.cpp

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;
using Access = EditorTestAccess;
using Readings = decltype(std::declval<VornSchematicPluginAudioProcessor&>().meterReadings.read());

// Records the areas the editor is asked to repaint, without a window.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(juce::RectangleList<int>& into) : areas(into) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add({0, 0, 1 << 20, 1 << 20});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& areas;
};

struct IdleRig
{
    explicit IdleRig(int width, bool missingImages = false)
    {
        editor.reset(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
        Access::stopTimer(*editor);
        editor->setSize(width, juce::roundToInt((float) width / 1.92f));
        if (missingImages)
            editor->pictures().clear();
        editor->setVisible(true);
        editor->timerCallback(); // the first tick repaints everything
    }
    ~IdleRig() { stopRecording(); }

    // From now on, what the ticks ask to repaint is recorded in repainted.
    juce::RectangleList<int>& record()
    {
        editor->setCachedComponentImage(new RepaintRecorder(repainted)); // owned by the editor
        recording = true;
        repainted.clear(); // installing it asks for one full repaint
        return repainted;
    }
    void stopRecording()
    {
        if (recording)
            editor->setCachedComponentImage(nullptr);
        recording = false;
    }
    // Painted directly: the recorder would stand in for the editor's paint.
    juce::Image picture()
    {
        const auto wasRecording = recording;
        const auto areas = repainted;
        stopRecording();
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        if (wasRecording)
            record() = areas;
        return image;
    }

    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<Editor> editor;
    juce::RectangleList<int> repainted;
    bool recording = false;
};

TEST(EditorIdle, TicksWithNothingNewRepaintNothing)
{
    IdleRig rig(1536);
    vorn::test::changeReadings(rig.processor,
                               [](Readings& r)
                               {
                                   r.inputLevelLeft = r.inputLevelRight = 0.4f;
                                   r.outputLevelLeft = 0.7f;
                                   r.tubeHeat = 0.3f;
                               });
    rig.editor->timerCallback();
    const auto& repainted = rig.record();
    for (int i = 0; i < 60; ++i) // two seconds of ticks, the size stored on the way
        rig.editor->timerCallback();
    EXPECT_TRUE(repainted.isEmpty()) << repainted.getBounds().toString();
}

// A tick that finds nothing new builds no strings and asks for no memory (the timer runs on the message
// thread of every host for as long as the editor is open).
TEST(EditorIdle, AQuietTickAllocatesNothing)
{
    IdleRig rig(1152);
    for (int i = 0; i < 3; ++i)
        rig.editor->timerCallback();
    const ScopedAllocationCount allocations;
    for (int i = 0; i < 30; ++i)
        rig.editor->timerCallback();
    EXPECT_EQ(allocations.count(), 0);
}

struct WakeRow
{
    const char* name;
    void (*change)(VornSchematicPluginAudioProcessor&);
};

void PrintTo(const WakeRow& row, std::ostream* out)
{
    *out << row.name;
}

class EditorTickRate : public testing::TestWithParam<WakeRow>
{
};

// After a second with nothing to change the timer ticks ten times a second; the first change (a needle,
// a knob, a preset) brings back the full rate, and the preset display follows it.
TEST_P(EditorTickRate, SlowsWhenQuietAndComesBackAtTheFirstChange)
{
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<Editor> editor;
    editor.reset(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
    ASSERT_EQ(Access::timerInterval(*editor), 33);
    for (int i = 0; i < 29; ++i)
        editor->timerCallback();
    EXPECT_EQ(Access::timerInterval(*editor), 33) << "not yet a quiet second";
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ(Access::timerInterval(*editor), 100);

    const auto displayText = [&] { return Access::presetBrowser(*editor).displayButton().getButtonText(); };
    const auto shown = displayText();
    GetParam().change(processor);
    editor->timerCallback();
    EXPECT_EQ(Access::timerInterval(*editor), 33);
    if (std::string(GetParam().name) != "needle")
    {
        EXPECT_NE(displayText(), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EditorTickRate,
    testing::Values(WakeRow{"needle", [](VornSchematicPluginAudioProcessor& p)
                            { vorn::test::changeReadings(p, [](Readings& r) { r.inputLevelLeft = 0.5f; }); }},
                    WakeRow{"knob", [](VornSchematicPluginAudioProcessor& p)
                            { vorn::test::setParameter(p, "high_boost", 7.0f); }},
                    WakeRow{"program", [](VornSchematicPluginAudioProcessor& p) { p.setCurrentProgram(3); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// On a screen the display's refresh ticks the editor, and the timer, which would wake the message thread
// on its own, stops; the needles still follow the readings.
TEST(EditorIdle, OnAScreenTheDisplaysRefreshTicksInPlaceOfTheTimer)
{
    ignoreXErrors();
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<Editor> editor;
    editor.reset(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
    ASSERT_TRUE(Access::timerRunning(*editor));
    editor->addToDesktop(0);
    editor->setVisible(true);
    EXPECT_TRUE(vorn::test::waitUntil([&] { return !Access::timerRunning(*editor); }));
    EXPECT_TRUE(Access::repaintedSinceOpening(*editor));
    vorn::test::changeReadings(processor, [](Readings& r) { r.inputLevelLeft = 0.6f; });
    EXPECT_TRUE(vorn::test::waitUntil([&] { return Access::inputMeter(*editor).level > 0.5f; }));
    EXPECT_FALSE(Access::timerRunning(*editor));
    editor->removeFromDesktop();
}

struct StepRow
{
    const char* name;
    int width;
    bool missingImages;
    float fromIn, fromOut, fromHeat;
    float toIn, toOut, toHeat;
};

void PrintTo(const StepRow& row, std::ostream* out)
{
    *out << row.name;
}

class MeterStep : public testing::TestWithParam<StepRow>
{
};

// Every pixel a step changes lies in what the step asked to repaint: nothing is left stale on screen.
TEST_P(MeterStep, ChangesNoPixelOutsideWhatItRepaints)
{
    const auto& row = GetParam();
    IdleRig rig(row.width, row.missingImages);
    const auto publish = [&rig](float in, float out, float heat)
    {
        vorn::test::changeReadings(rig.processor,
                                   [&](Readings& r)
                                   {
                                       r.inputLevelLeft = r.inputLevelRight = in;
                                       r.outputLevelLeft = r.outputLevelRight = out;
                                       r.tubeHeat = r.tubeGlow = heat;
                                   });
        rig.editor->timerCallback();
    };
    publish(row.fromIn, row.fromOut, row.fromHeat);
    const auto before = rig.picture();
    const auto& repainted = rig.record();
    publish(row.toIn, row.toOut, row.toHeat);
    const auto after = rig.picture();

    int changed = 0, outside = 0;
    juce::Point<int> firstOutside;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
            {
                ++changed;
                if (!repainted.containsPoint({x, y}) && outside++ == 0)
                    firstOutside = {x, y};
            }
    EXPECT_GT(changed, 20) << "the step changed nothing to look at";
    EXPECT_EQ(outside, 0) << "first at " << firstOutside.toString() << "; repainted "
                          << repainted.getBounds().toString();
    // A strip, not the meters: the three meters together cover about 140,000 pixels at L.
    const auto scale = (float) row.width / 1536.0f;
    int repaintedPixels = 0;
    for (const auto& r : repainted)
        repaintedPixels += r.getWidth() * r.getHeight();
    EXPECT_LT((float) repaintedPixels, 60000.0f * scale * scale);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MeterStep,
    testing::Values(StepRow{"inputNeedleNudge", 1536, false, 0.3f, 0.0f, 0.0f, 0.32f, 0.0f, 0.0f},
                    StepRow{"bothNeedlesSweepUp", 1536, false, 0.0f, 0.0f, 0.2f, 1.0f, 1.25f, 0.2f},
                    StepRow{"needlesFallBack", 960, false, 1.1f, 0.9f, 0.0f, 0.1f, 0.05f, 0.0f},
                    StepRow{"heatRises", 1152, false, 0.0f, 0.0f, 0.05f, 0.0f, 0.0f, 0.8f},
                    StepRow{"heatFalls", 1536, false, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f, 0.3f},
                    StepRow{"drawnFacesWithoutPictures", 1152, true, 0.2f, 0.6f, 0.1f, 0.7f, 0.1f, 0.6f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// On screen the meters draw a kept picture of their still parts: after the needles and the bar have moved,
// the window shows what a direct paint shows, within the level of rounding a repaint's starting pixel
// brings to gradients.
TEST(EditorIdle, KeptMeterPicturesShowWhatADirectPaintShows)
{
    for (const auto width : {960, 1536})
    {
        SCOPED_TRACE(width);
        ignoreXErrors();
        IdleRig rig(width);
        const auto direct = [&rig] { return rig.picture(); };
        rig.editor->addToDesktop(0);
        ASSERT_NE(rig.editor->getPeer(), nullptr);
        for (const auto level : {0.2f, 0.9f, 0.5f})
        {
            vorn::test::changeReadings(rig.processor,
                                       [level](Readings& r)
                                       {
                                           r.inputLevelLeft = r.outputLevelRight = level;
                                           r.tubeHeat = level;
                                       });
            rig.editor->timerCallback();
            const auto onScreen = rig.picture(); // through the kept pictures
            rig.editor->removeFromDesktop();
            const auto painted = direct();
            rig.editor->addToDesktop(0);

            int largest = 0, differing = 0;
            for (int y = 0; y < painted.getHeight(); ++y)
                for (int x = 0; x < painted.getWidth(); ++x)
                {
                    const auto a = painted.getPixelAt(x, y), b = onScreen.getPixelAt(x, y);
                    const auto d = std::max(
                        {std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
                    largest = std::max(largest, d);
                    differing += d > 0 ? 1 : 0;
                }
            EXPECT_LE(largest, 2) << "level " << level;
            EXPECT_LT(differing, painted.getWidth() * painted.getHeight() / 50) << "level " << level;
        }
        rig.editor->removeFromDesktop();
    }
}
} // namespace
