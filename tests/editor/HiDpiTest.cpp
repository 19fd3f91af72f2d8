// The editor's scale: the desktop's Xft.dpi (fractional scales included), the user's choice kept beside
// the user presets, the host's scale winning over both; sizes kept within the screen; 2x snapshots.

#include "PresetTestHelpers.h"
#include "editor/EditorScale.h"
#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "editor/SizeConstrainer.h"
#include "editor/Snapshot.h"
#include "editor/VintageVuMeter.h"
#include "platform/DesktopScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

void ignoreXErrors(); // host/XErrors.cpp

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;
using vorn::editor::ScaleSources;

// The user's scale stored beside the user presets, then an editor on the desktop, as a host opens it.
std::unique_ptr<Editor> openOnDesktopWithStoredScale(VornSchematicPluginAudioProcessor& processor,
                                                     float scale)
{
    if (!vorn::editor::writeEditorSettings(
             vorn::editor::editorSettingsFileBeside(processor.getUserPresetStore().getFile()), {scale})
             .wasOk())
        return nullptr;
    auto editor = std::make_unique<Editor>(processor);
    editor->setSize(960, 500);
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->parentHierarchyChanged();
    return editor;
}

TEST(DesktopScale, ReadsXftDpiIncludingFractionalScales)
{
    using vorn::platform::textScaleFromResources;
    EXPECT_EQ(textScaleFromResources("Xft.dpi:\t192\n"), 2.0f);
    EXPECT_EQ(textScaleFromResources("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n"), 1.5f);
    EXPECT_EQ(textScaleFromResources("Xft.dpi: 120"), 1.25f);
    EXPECT_EQ(textScaleFromResources("Xft.dpi:\t96\n"), 1.0f);
    EXPECT_EQ(textScaleFromResources("Xcursor.size:\t24\n"), std::nullopt);
    EXPECT_EQ(textScaleFromResources("Xft.dpi:\t0\n"), std::nullopt);
    EXPECT_EQ(textScaleFromResources("Xft.dpi:\tlarge\n"), std::nullopt);
    EXPECT_EQ(textScaleFromResources(nullptr), std::nullopt);
}

struct ScaleRow
{
    const char* name;
    ScaleSources sources;
    float scale;
};

void PrintTo(const ScaleRow& row, std::ostream* out)
{
    *out << row.name;
}

class EditorScaleChoice : public testing::TestWithParam<ScaleRow>
{
};

TEST_P(EditorScaleChoice, TakesTheHostsThenTheUsersThenTheDesktops)
{
    EXPECT_FLOAT_EQ(vorn::editor::editorScaleFor(GetParam().sources), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EditorScaleChoice,
    testing::Values(ScaleRow{"NothingSet", {}, 1.0f},
                    ScaleRow{"XftDpiAloneAtOneAndAHalf", {{}, {}, 1.5f, 1.0f}, 1.5f},
                    ScaleRow{"XftDpiTheFrameworkAppliesAlready", {{}, {}, 2.0f, 2.0f}, 1.0f},
                    ScaleRow{"UserChoiceOverTheDesktop", {{}, 1.25f, 2.0f, 1.0f}, 1.25f},
                    ScaleRow{"UserChoiceOnADisplayTheFrameworkScales", {{}, 3.0f, {}, 2.0f}, 1.5f},
                    ScaleRow{"HostWinsOverBoth", {1.75f, 1.25f, 2.0f, 1.0f}, 1.75f},
                    ScaleRow{"AbsurdHostScaleIsBounded", {40.0f, {}, {}, 1.0f}, 4.0f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(EditorSizes, AreKeptWithinTheScreensWorkArea)
{
    using vorn::editor::scaleThatFits;
    using vorn::editor::sizeThatFits;
    // 2560 x 1600 at 2x, a 40-unit panel: L does not fit and becomes the largest size that does.
    const juce::Point<int> area{2560, 1560};
    EXPECT_EQ(sizeThatFits({1536, 800}, 2.0f, area), juce::Point<int>(1280, 667));
    EXPECT_EQ(sizeThatFits({1152, 600}, 2.0f, area), juce::Point<int>(1152, 600));
    EXPECT_EQ(sizeThatFits({1536, 800}, 1.0f, area), juce::Point<int>(1536, 800));
    // A saved size larger than the screen is made to fit, keeping the aspect.
    const auto fitted = sizeThatFits({1536, 800}, 1.5f, {1900, 1000});
    EXPECT_LE(fitted.x * 1.5f, 1900.5f);
    EXPECT_LE(fitted.y * 1.5f, 1000.5f);
    EXPECT_NEAR((double) fitted.x / fitted.y, 1.92, 0.01);
    // Where even S does not fit, the scale gives way.
    EXPECT_FLOAT_EQ(scaleThatFits(2.0f, {1366, 728}), 1366.0f / 960.0f);
    EXPECT_FLOAT_EQ(scaleThatFits(1.25f, area), 1.25f);
}

TEST(EditorSettingsFile, KeepsTheUsersScaleBesideTheUserPresets)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    const auto file = vorn::editor::editorSettingsFileBeside(processor.getUserPresetStore().getFile());
    EXPECT_EQ(file.getParentDirectory(), processor.getUserPresetStore().getFile().getParentDirectory());
    EXPECT_EQ(vorn::editor::readEditorSettings(file), vorn::editor::EditorSettings{});

    ASSERT_TRUE(vorn::editor::writeEditorSettings(file, {1.5f}).wasOk());
    EXPECT_EQ(vorn::editor::readEditorSettings(file).scale, 1.5f);
    ASSERT_TRUE(vorn::editor::writeEditorSettings(file, {}).wasOk());
    EXPECT_EQ(vorn::editor::readEditorSettings(file).scale, std::nullopt);

    for (const auto* text : {"not xml", "<VORN_EDITOR_SETTINGS scale=\"12\"/>", "<OTHER scale=\"2\"/>"})
    {
        ASSERT_TRUE(file.replaceWithText(text));
        EXPECT_EQ(vorn::editor::readEditorSettings(file).scale, std::nullopt) << text;
    }
}

// On a screen the editor takes the user's choice from the file, and the host's scale wins over it.
TEST(EditorScaleOnScreen, FollowsTheUsersChoiceUntilTheHostGivesOne)
{
    ignoreXErrors();
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    const auto opened = openOnDesktopWithStoredScale(processor, 1.25f);
    ASSERT_NE(opened, nullptr);
    auto& editor = *opened;
    // The virtual screen may be small: the scale gives way where S would not fit on it.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto fitting = [&area](float scale) {
        return vorn::editor::scaleThatFits(scale, {area.getWidth(), area.getHeight()});
    };
    EXPECT_FLOAT_EQ(editor.getAppliedScale(), fitting(1.25f));
    EXPECT_FLOAT_EQ(editor.getTransform().mat00, fitting(1.25f));
    EXPECT_LE((float) editor.getWidth() * editor.getAppliedScale(), (float) area.getWidth() + 0.5f);

    editor.chooseScale(1.5f);
    EXPECT_FLOAT_EQ(editor.getAppliedScale(), fitting(1.5f));

    editor.setScaleFactor(1.0f); // the host's
    editor.chooseScale(2.0f);
    EXPECT_FLOAT_EQ(editor.getAppliedScale(), 1.0f);
    editor.removeFromDesktop();
}

TEST(EditorSnapshot, TakesAScale)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    vorn::editor::SnapshotOptions options;
    options.width = 960;
    options.height = 500;
    const auto once = vorn::editor::renderEditorSnapshot(processor, options);
    options.scale = 2.0f;
    const auto twice = vorn::editor::renderEditorSnapshot(processor, options);
    ASSERT_EQ(twice.getWidth(), 1920);
    ASSERT_EQ(twice.getHeight(), 1000);
    // The same picture, only finer: halved again it is close to the 1x one everywhere.
    const auto halved = twice.rescaled(960, 500, juce::Graphics::highResamplingQuality);
    double difference = 0.0;
    for (int y = 0; y < 500; y += 4)
        for (int x = 0; x < 960; x += 4)
            difference +=
                std::abs(halved.getPixelAt(x, y).getBrightness() - once.getPixelAt(x, y).getBrightness());
    EXPECT_LT(difference / (240.0 * 125.0), 0.03);
}
} // namespace

namespace
{
// On a screen of two pixels per unit the plates, the knobs, the toggle, the lamp and the VU faces come
// from the twice-as-fine pictures, in the same places and sizes; at 1x nothing changes for their being
// there.
TEST(EditorArtwork, TheFinerPicturesAreDrawnOnlyWhereTheScreenIsFine)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    Editor editor(processor);
    editor.setSize(1536, 800);
    editor.timerCallback();
    const auto picture = [&editor](float scale)
    { return editor.createComponentSnapshot(editor.getLocalBounds(), true, scale); };
    const auto atOnce = picture(1.0f), atTwice = picture(2.0f);
    const auto knob = editor.getChildComponent(0)->getBounds(); // drawn first: a knob
    ASSERT_NE(dynamic_cast<juce::Slider*>(editor.getChildComponent(0)), nullptr);
    std::vector<juce::Rectangle<int>> meters;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<vorn::editor::VintageVuMeter*>(child) != nullptr)
            meters.push_back(child->getBounds());
    ASSERT_EQ(meters.size(), 2u);
    editor.pictures().realisticFaceplateTop2x = {};
    editor.pictures().realisticBottomPanel2x = {};
    editor.pictures().ledRingFilmstrip2x = {};
    editor.pictures().lfExtensionSwitchImage2x = {};
    editor.pictures().realisticPilotLight2x = {};
    editor.pictures().realisticVuMeter2x = {};
    editor.pictures().realisticVuMeterAlt2x = {};
    editor.repaint();
    const auto atOnceWithout = picture(1.0f), atTwiceWithout = picture(2.0f);

    const auto differing = [](const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(differing(atOnce, atOnceWithout), 0);
    EXPECT_GT(differing(atTwice, atTwiceWithout), 10000);
    // The knob from the finer strip and each meter from its finer face, at the same place and size as
    // from the 1x pictures: halved, the 2x picture matches the 1x one there.
    const auto halved = atTwice.rescaled(1536, 800, juce::Graphics::highResamplingQuality);
    auto areas = meters;
    areas.push_back(knob);
    for (const auto& area : areas)
    {
        SCOPED_TRACE(area.toString());
        const auto twiceArea = (area * 2).reduced(8);
        EXPECT_GT(differing(atTwice.getClippedImage(twiceArea), atTwiceWithout.getClippedImage(twiceArea)),
                  100);
        double difference = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                difference += std::abs(halved.getPixelAt(x, y).getBrightness() -
                                       atOnce.getPixelAt(x, y).getBrightness());
        EXPECT_LT(difference / (area.getWidth() * area.getHeight()), 0.03);
    }
}
} // namespace

namespace
{
struct DragRow
{
    const char* name;
    juce::Rectangle<int> previous, asked;
    bool top, left;      // the edges dragged besides the bottom and right ones
    float pixelsPerUnit; // 1: the editor's own bounds (its corner); the scale: the Standalone window's
};

void PrintTo(const DragRow& row, std::ostream* out)
{
    *out << row.name;
}

class SizeConstrainerDrag : public testing::TestWithParam<DragRow>
{
};

// On a 1920 x 1160 work area at 1.5x, a drag far past the screen stops where the scaled editor fills it
// (keeping the aspect and the edge not dragged), whether it sizes the editor or the window around it.
TEST_P(SizeConstrainerDrag, StopsAtTheWorkAreaKeepingTheAspect)
{
    const auto& row = GetParam();
    constexpr float scale = 1.5f;
    const juce::Point<int> room{1920, 1160};
    vorn::editor::SizeConstrainer constrainer(
        [&] {
            return vorn::editor::SizeConstrainer::Screen{room, scale, 960};
        });
    constrainer.setSizeLimits(960, 500, (int) (1536 * scale), (int) (800 * scale));
    constrainer.setFixedAspectRatio(1.92);
    auto bounds = row.asked;
    constrainer.checkBounds(bounds, row.previous, {0, 0, 1 << 20, 1 << 20}, row.top, row.left, !row.top,
                            !row.left);

    const auto unitsToScreen = scale / row.pixelsPerUnit;
    EXPECT_LE((float) bounds.getWidth() * unitsToScreen, (float) room.x + 0.5f);
    EXPECT_LE((float) bounds.getHeight() * unitsToScreen, (float) room.y + 0.5f);
    EXPECT_GT((float) bounds.getWidth() * unitsToScreen, (float) room.x - 4.0f) << "as large as fits";
    EXPECT_NEAR((double) bounds.getWidth() / bounds.getHeight(), 1.92, 0.01);
    if (row.left)
        EXPECT_EQ(bounds.getRight(), row.previous.getRight());
    else
        EXPECT_EQ(bounds.getX(), row.previous.getX());
    if (row.top)
        EXPECT_EQ(bounds.getBottom(), row.previous.getBottom());
    else
        EXPECT_EQ(bounds.getY(), row.previous.getY());
}

INSTANTIATE_TEST_SUITE_P(
    Drags, SizeConstrainerDrag,
    testing::Values(
        DragRow{"EditorCorner", {0, 0, 960, 500}, {0, 0, 4000, 2083}, false, false, 1.0f},
        DragRow{"WindowCorner", {10, 20, 1440, 750}, {10, 20, 4000, 2083}, false, false, 1.5f},
        DragRow{"WindowTopLeftEdge", {2500, 1400, 1440, 750}, {-60, 67, 4000, 2083}, true, true, 1.5f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The real corner, dragged far past the screen's edge with the mouse, leaves the editor within the work area
// of its screen at its scale; dragged back in, it still follows.
TEST(EditorCornerDrag, NeverMakesTheEditorLargerThanTheWorkArea)
{
    ignoreXErrors();
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // A scale at which S fits the screen and L does not.
    const auto opened = openOnDesktopWithStoredScale(processor, (float) area.getWidth() / 1200.0f);
    ASSERT_NE(opened, nullptr);
    auto& editor = *opened;
    const auto scale = editor.getAppliedScale();
    ASSERT_GT(1536.0f * scale, (float) area.getWidth());

    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* found = dynamic_cast<juce::ResizableCornerComponent*>(child))
            corner = found;
    ASSERT_NE(corner, nullptr);
    const auto drag = [&](juce::Point<float> by)
    {
        const auto start = corner->getLocalBounds().getCentre().toFloat();
        const auto event = [&](juce::Point<float> at)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, corner,
                                    corner, now, start, now, 1, false);
        };
        juce::Component& grip = *corner; // as the window system calls it
        grip.mouseDown(event(start));
        grip.mouseDrag(event(start + by * 0.5f));
        grip.mouseDrag(event(start + by));
        grip.mouseUp(event(start + by));
    };

    drag({5000.0f, 5000.0f});
    EXPECT_LE((float) editor.getWidth() * scale, (float) area.getWidth() + 0.5f);
    EXPECT_LE((float) editor.getHeight() * scale, (float) area.getHeight() + 0.5f);
    EXPECT_GT(editor.getWidth(), 960);
    EXPECT_NEAR((double) editor.getWidth() / editor.getHeight(), 1.92, 0.01);

    const auto largest = editor.getWidth();
    drag({-100.0f, -52.0f});
    EXPECT_LT(editor.getWidth(), largest);
    EXPECT_GE(editor.getWidth(), 960);
    editor.removeFromDesktop();
}
} // namespace
