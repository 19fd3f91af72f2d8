// The editor frame: layout, window sizes, the timer and the additions hardware-style users expect.

#include "EditorTestAccess.h"
#include "MouseEvents.h"
#include "PresetTestHelpers.h"
#include "editor/Images.h"
#include "editor/Snapshot.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace
{
using vorn::editor::layout::Child;
namespace layout = vorn::editor::layout;
using Access = EditorTestAccess;
using Editor = VornSchematicPluginAudioProcessorEditor;

// A processor with no user presets of the real user, and its editor, ticked only by the test.
struct EditorRig
{
    // The stored size goes into the processor before the editor is created, because the editor
    // takes its opening size from there. The default of 0 by 0 stands for nothing stored and gives
    // a window of 1152 by 600.
    explicit EditorRig(int storedWidth = 0, int storedHeight = 0)
    {
        processor.getStoredEditorSize().set({storedWidth, storedHeight});
        editor.reset(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
        // Read before the timer is stopped, since a stopped juce::Timer reports an interval of 0.
        // After the stop, time passes for the editor only through tick(), so tests can count ticks
        // exactly.
        timerIntervalAtOpen = Access::timerInterval(*editor);
        Access::stopTimer(*editor);
    }
    // The editor refers to its processor and so has to go first. A test may already have closed
    // the editor itself; the reset then finds nothing to close.
    ~EditorRig() { editor.reset(); }

    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }
    juce::Point<int> stored() const
    {
        return {processor.getStoredEditorSize().get().width, processor.getStoredEditorSize().get().height};
    }
    // Joins the labels of all lit buttons in table order, so one comparison checks both which
    // button is lit and that no second one is. Two lit buttons would give two letters, and none
    // gives an empty string.
    juce::String litSizeButtons()
    {
        juce::String lit;
        for (const auto& size : layout::skinSizes)
            if (Access::button(*editor, size.button).getToggleState())
                lit << size.label;
        return lit;
    }

    // Declared before the processor so that the preset folder is in place when the processor is
    // constructed and is still there when it is destroyed.
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<Editor> editor;
    int timerIntervalAtOpen = 0;
};

// ----------------------------------------------------------------------------------------- layout

struct LayoutRow
{
    const char* name;
    int storedWidth, storedHeight; // what the processor holds when the editor opens
    int resizeWidth, resizeHeight; // a later host resize, or 0
    int width, height;             // the window that results
    const char* lit;               // the size buttons lit
    // Expected knob bounds as plain numbers, independent of the transform that the test also uses.
    // An empty rectangle skips this check.
    juce::Rectangle<int> inputKnob;
};

// The scale is the smaller of width / 1536 and height / 800, and the leftover space is split
// evenly. At 1600 by 800 the scale stays 1 and (1600 - 1536) / 2 = 32 moves the knob from x = 106
// to 138. At 1000 by 700 the scale is about 0.651, the design is about 521 high, and y becomes 618
// * 0.651 + 89.6, which rounds to 492. Width and height are repaired separately: INT_MAX is
// clamped to 1536 while INT_MIN falls back to 600.
const LayoutRow layoutTable[] = {
    {"Large", 1536, 800, 0, 0, 1536, 800, "L", {106, 618, 102, 102}},
    {"Small", 960, 500, 0, 0, 960, 500, "S", {66, 386, 64, 64}},
    {"WiderThanTheAspectIsLetterboxed", 1536, 800, 1600, 800, 1600, 800, "", {138, 618, 102, 102}},
    {"StoredOddSizeOpensExactly", 1000, 700, 0, 0, 1000, 700, "", {69, 492, 66, 66}},
    {"StoredTooLargeIsClamped", 2000, 900, 0, 0, 1536, 800, "L", {106, 618, 102, 102}},
    // s = 0.75: 79.5, 463.5 and 76.5 go to the even neighbours.
    {"NoneStoredOpensMedium", 0, 0, 0, 0, 1152, 600, "M", {80, 464, 76, 76}},
    {"ZeroWidthFallsBackToDefaultWidth", 0, 700, 0, 0, 1152, 700, "", {}},
    {"NegativeSizeFallsBackToDefault", -40, -1, 0, 0, 1152, 600, "M", {80, 464, 76, 76}},
    {"AbsurdSizeIsClamped", INT_MAX, INT_MIN, 0, 0, 1536, 600, "", {}},
};

class EditorLayout : public testing::TestWithParam<LayoutRow>
{
};

// Opens the editor at the stored size, resizes it if the row asks for that, and compares each
// child with its design rectangle put through the transform for the resulting window.
TEST_P(EditorLayout, EveryChildSitsAtItsScaledDesignRectangle)
{
    const auto& row = GetParam();
    EditorRig rig(row.storedWidth, row.storedHeight);
    auto& editor = *rig.editor;
    // setSize does not go through the constrainer, so a host can give the window a width of 1600
    // although dragging ends at 1536. The layout has to cope with such sizes.
    if (row.resizeWidth > 0)
        editor.setSize(row.resizeWidth, row.resizeHeight);

    // These two are assertions because the transform below is built from the row's size; with
    // another window size each child would fail for the same reason.
    ASSERT_EQ(editor.getWidth(), row.width);
    ASSERT_EQ(editor.getHeight(), row.height);
    EXPECT_EQ(rig.litSizeButtons(), row.lit);
    if (!row.inputKnob.isEmpty())
    {
        EXPECT_EQ(Access::child(editor, Child::inputKnob).getBounds(), row.inputKnob);
    }

    const auto transform = layout::DesignTransform::forWindow(row.width, row.height);
    for (const auto& child : layout::children)
    {
        auto& component = Access::child(editor, child.child);
        EXPECT_EQ(component.getBounds(), transform.toWindow(child.design)) << child.memberName;
        EXPECT_TRUE(component.isVisible()) << child.memberName;
        EXPECT_EQ(component.getParentComponent(), &editor) << child.memberName;
        if (child.componentName != nullptr)
        {
            // The name is on the control itself: for the preset display, the button its browser holds.
            const juce::Component* named = &component;
            // Looks one level down. If no inner component has the name, the child itself is
            // checked, and the size comparison below then holds trivially.
            for (auto* inner : component.getChildren())
                if (inner->getName() == child.componentName)
                    named = inner;
            EXPECT_EQ(named->getName(), child.componentName) << child.memberName;
            // The inner bounds are relative to the child and the child's to the editor, so the
            // origins are dropped and only the sizes are compared: the named control has to fill
            // its child completely.
            EXPECT_EQ(named->getBounds().withZeroOrigin(), component.getBounds().withZeroOrigin())
                << child.memberName;
        }
    }
}

// GoogleTest appends the row's name to the test name, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, EditorLayout, testing::ValuesIn(layoutTable),
                         [](const testing::TestParamInfo<EditorLayout::ParamType>& row)
                         { return std::string(row.param.name); });

// At 1536 by 800 the scale is 1 with no offset, so a design rectangle comes out unchanged. Halves
// go to the even neighbour: 62.5 becomes 62, where rounding half up would give 63, and 1.5 becomes
// 2 either way.
TEST(EditorDesignSpace, DesignScaleKeepsTheDesignRectanglesAndRoundsHalvesToEven)
{
    const auto unit = layout::DesignTransform::forWindow(1536, 800);
    EXPECT_EQ(unit.toWindow(layout::rowOf(Child::presetDisplayButton).design),
              juce::Rectangle<int>(1334, 16, 178, 18));
    EXPECT_EQ(layout::roundHalfEven(0.5f), 0);
    EXPECT_EQ(layout::roundHalfEven(1.5f), 2);
    EXPECT_EQ(layout::roundHalfEven(62.5f), 62);
    EXPECT_EQ(layout::roundHalfEven(-0.5f), 0);
    EXPECT_EQ(layout::roundHalfEven(-1.5f), -2);
    EXPECT_EQ(layout::roundHalfEven(2.4999f), 2);
}

TEST(EditorChildren, AreTheHardwareControlsWithTheirParameters)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // The link lies over every other control (only the resizer corner is added after it).
    const auto linkIndex = editor.getIndexOfChildComponent(&Access::child(editor, Child::websiteLinkButton));
    // A child's index is its place in the stacking order, with higher indices in front. The
    // comparison allows equality because the loop also meets the link itself.
    for (const auto& child : layout::children)
        EXPECT_LE(editor.getIndexOfChildComponent(&Access::child(editor, child.child)), linkIndex)
            << child.memberName;

    for (const auto& child : layout::children)
    {
        if (child.parameterId == nullptr)
            continue;
        auto* parameter = rig.processor.getParameterTree().getParameter(child.parameterId);
        // getParameter returns null for an id the tree does not know, and the lines below
        // dereference the result, so the test has to stop here.
        ASSERT_NE(parameter, nullptr) << child.parameterId;
        auto& component = Access::child(editor, child.child);
        // Screen readers announce the parameter's name.
        EXPECT_EQ(component.getTitle(), parameter->getName(64)) << child.memberName;
        // Controls that are not sliders, such as buttons, also have parameter ids; for them only
        // the title is checked.
        if (auto* slider = dynamic_cast<juce::Slider*>(&component))
        {
            // Normalised 0 and 1 convert to the ends of the parameter's range, so a slider with a
            // narrower or wider range than its parameter fails here.
            EXPECT_EQ(slider->getMinimum(), parameter->convertFrom0to1(0.0f)) << child.memberName;
            EXPECT_EQ(slider->getMaximum(), parameter->convertFrom0to1(1.0f)) << child.memberName;
            EXPECT_EQ(slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ(slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        }
    }

    const auto knob = Access::slider(editor, Child::lowBoostKnob).getRotaryParameters();
    // In degrees the knob turns from 140 to 400, a sweep of 260. The selector below turns from 150
    // to 390, a sweep of 240.
    EXPECT_FLOAT_EQ(knob.startAngleRadians, 2.4434609f);
    EXPECT_FLOAT_EQ(knob.endAngleRadians, 6.9813170f);
    // Without stopAtEnd a rotary slider wraps round from its maximum to its minimum when dragged
    // on.
    EXPECT_TRUE(knob.stopAtEnd);
    const auto selector = Access::slider(editor, Child::oversamplingSwitch).getRotaryParameters();
    EXPECT_FLOAT_EQ(selector.startAngleRadians, 2.6179938f);
    EXPECT_FLOAT_EQ(selector.endAngleRadians, 6.8067842f);

    // 33 ms is about 30 ticks a second, which makes fifteen ticks roughly half a second.
    EXPECT_EQ(rig.timerIntervalAtOpen, 33);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // 1.92 is 960 / 500 and also 1536 / 800, so the smallest and largest sizes both lie exactly on
    // the fixed ratio. A limit changed on one axis alone would break that.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.92);
    EXPECT_EQ(constrainer->getMinimumWidth(), 960);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1536);
    EXPECT_EQ(constrainer->getMinimumHeight(), 500);
    EXPECT_EQ(constrainer->getMaximumHeight(), 800);
    EXPECT_TRUE(editor.isResizable());
}

// ----------------------------------------------------------------------------------------- sizes

struct LightingRow
{
    const char* name;
    int width, height;
    const char* lit;
};

// Each label has two sizes that light it. They do not follow the order of size: 980 by 510 lights
// L although it is smaller than 1152 by 600, which lights M. A size that matches no pair, such as
// 1248 by 650, lights nothing.
const LightingRow lightingTable[] = {
    {"Small", 960, 500, "S"},        {"SmallAlternative", 760, 396, "S"},
    {"Medium", 1152, 600, "M"},      {"MediumAlternative", 840, 438, "M"},
    {"Large", 1536, 800, "L"},       {"LargeAlternative", 980, 510, "L"},
    {"HostMadeSize", 1248, 650, ""},
};

class SizeButtonLighting : public testing::TestWithParam<LightingRow>
{
};

TEST_P(SizeButtonLighting, LightsTheButtonOfTheWindowSizeOnly)
{
    // The rig opens at 1152 by 600 with M lit, so the other rows also check that M goes out when
    // the size changes.
    EditorRig rig;
    rig.editor->setSize(GetParam().width, GetParam().height);
    EXPECT_EQ(rig.litSizeButtons(), GetParam().lit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeButtonLighting, testing::ValuesIn(lightingTable),
                         [](const testing::TestParamInfo<SizeButtonLighting::ParamType>& row)
                         { return std::string(row.param.name); });

TEST(EditorSize, ClickingSmallResizesAndStoresAtOnce)
{
    EditorRig rig;
    auto& small = Access::button(*rig.editor, Child::smallSizeButton);
    small.triggerClick();
    // triggerClick only posts the click as a message; nothing has happened to the window until the
    // queue is run.
    vorn::test::deliverPostedMessages();

    EXPECT_EQ(rig.editor->getWidth(), 960);
    EXPECT_EQ(rig.editor->getHeight(), 500);
    EXPECT_EQ(rig.litSizeButtons(), "S");
    // No tick has run, so the click itself stored the size rather than the timer's wait for a
    // stable one.
    EXPECT_EQ(rig.stored(), juce::Point<int>(960, 500));
}

// The tick that first sees a new size does not count as stable. After 1 + 14 ticks the size has
// been stable for 14 and is not yet stored; the sixteenth tick is the fifteenth stable one and
// stores it.
TEST(EditorSize, AHostMadeSizeIsStoredOnceAfterFifteenStableTicks)
{
    EditorRig rig;
    rig.editor->setSize(1248, 650);
    rig.tick(); // sees the new size
    rig.tick(14);
    EXPECT_EQ(rig.stored(), juce::Point<int>(0, 0));
    rig.tick();
    EXPECT_EQ(rig.stored(), juce::Point<int>(1248, 650));

    // Stored once: later stable ticks leave a size stored elsewhere alone.
    rig.processor.getStoredEditorSize().set({1000, 520});
    // Forty ticks are well past the fifteen needed, so a timer that kept storing would overwrite
    // 1000 by 520 with the window's 1248 by 650.
    rig.tick(40);
    EXPECT_EQ(rig.stored(), juce::Point<int>(1000, 520));
}

TEST(EditorSize, ASizeThatChangesEveryTickIsNeverStored)
{
    EditorRig rig;
    for (int i = 0; i < 60; ++i)
    {
        // The width alternates between 1000 and 1010, so the count of stable ticks starts again
        // each time and 60 ticks never add up to fifteen. The stored size is read while the editor
        // is still open, since closing it would store the changed size.
        rig.editor->setSize(i % 2 == 0 ? 1000 : 1010, 600);
        rig.tick();
    }
    EXPECT_EQ(rig.stored(), juce::Point<int>(0, 0));
}

TEST(EditorSize, ClosingStoresAChangedSize)
{
    EditorRig rig;
    rig.editor->setSize(1100, 580);
    // No tick has run since the resize, so the stored size can come only from closing the editor.
    // The processor outlives the editor and can still be asked.
    rig.editor.reset();
    EXPECT_EQ(rig.stored(), juce::Point<int>(1100, 580));
}

// Takes a real state chunk, damages the two size attributes in its XML and packs it again, so the
// rest of the state stays as the processor wrote it.
TEST(EditorSize, AStateChunkWithADamagedSizeOpensAtADefaultOrClampedSize)
{
    EditorRig source;
    juce::MemoryBlock chunk;
    source.processor.getStateInformation(chunk);
    auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("editorWidth", "-12");
    // This number does not fit in an int. The test therefore does not fix the height that results,
    // only that it lies between 500 and 800; the negative width has a definite result, the default
    // of 1152.
    xml->setAttribute("editorHeight", "99999999999");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary(*xml, damaged);

    EditorRig rig;
    // The open editor has to be closed first: createEditorIfNeeded hands back an editor that is
    // still active, and that one would not read the new state's size on opening. Closing before
    // the state is loaded also keeps the close from storing over it.
    rig.editor.reset();
    rig.processor.setStateInformation(damaged.getData(), (int) damaged.getSize());
    rig.editor.reset(dynamic_cast<Editor*>(rig.processor.createEditorIfNeeded()));
    EXPECT_EQ(rig.editor->getWidth(), 1152);
    EXPECT_GE(rig.editor->getHeight(), 500);
    EXPECT_LE(rig.editor->getHeight(), 800);
}

// ----------------------------------------------------------------------------------------- timer

TEST(EditorTimer, FirstTickRepaintsEverythingOnce)
{
    EditorRig rig;
    EXPECT_FALSE(Access::repaintedSinceOpening(*rig.editor));
    rig.tick();
    EXPECT_TRUE(Access::repaintedSinceOpening(*rig.editor));
}

TEST(EditorTimer, MetersFollowReadingsBeyondTheirThresholdsOnly)
{
    EditorRig rig;
    auto& p = rig.processor;
    auto& in = Access::inputMeter(*rig.editor);
    auto& out = Access::outputMeter(*rig.editor);
    auto& heat = Access::heatDisplay(*rig.editor);

    // Changes the named readings and keeps the others. The heat of 0.405 set in the second step is
    // thus still there in the third, which does not set it.
    const auto publish = [&p](auto change) { vorn::test::changeReadings(p, change); };
    publish(
        [](auto& r)
        {
            r.inputLevelLeft = 0.3f;
            r.inputLevelRight = 0.5f;
            r.outputLevelLeft = 2.0f;
            r.tubeHeat = 0.4f;
            r.tubeGlow = 0.2f;
        });
    rig.tick();
    EXPECT_FLOAT_EQ(in.level, 0.5f); // the louder side
    // The reading of 2.0 is capped at 1.25 for the meter, so a level above full scale has a
    // limited deflection.
    EXPECT_FLOAT_EQ(out.level, 1.25f);
    EXPECT_FLOAT_EQ(heat.heat, 0.4f);
    EXPECT_FLOAT_EQ(heat.glow, 0.2f);

    publish(
        [](auto& r)
        {
            r.inputLevelRight = 0.5015f; // jitter below 0.002
            r.tubeHeat = 0.405f;         // below 0.01
        });
    rig.tick();
    EXPECT_FLOAT_EQ(in.level, 0.5f);
    EXPECT_FLOAT_EQ(heat.heat, 0.4f);

    publish(
        [](auto& r)
        {
            r.inputLevelRight = 0.503f;
            r.tubeGlow = 0.22f; // glow alone moves both
        });
    rig.tick();
    // The threshold is measured from the value shown, not from the last reading: 0.503 is 0.003
    // from the shown 0.5 and passes 0.002, though it is only 0.0015 from the previous reading.
    // Slow drift therefore reaches the needle in the end.
    EXPECT_FLOAT_EQ(in.level, 0.503f);
    // The 0.405 held back in the step before is taken over now, because the glow moved by 0.02 and
    // the two values are updated together.
    EXPECT_FLOAT_EQ(heat.heat, 0.405f);
    EXPECT_FLOAT_EQ(heat.glow, 0.22f);

    publish(
        [](auto& r)
        {
            // Both sides are set because the meter takes the louder one; a left level still at 0.3
            // would hide the lower limit of 0. Heat is limited at the top as well, from 3.0 to
            // 1.0.
            r.inputLevelLeft = -1.0f;
            r.inputLevelRight = -1.0f;
            r.tubeHeat = 3.0f;
        });
    rig.tick();
    EXPECT_FLOAT_EQ(in.level, 0.0f);
    EXPECT_FLOAT_EQ(heat.heat, 1.0f);
}

// Counts host gestures on the oversampling parameter.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        // The comparison adds 1 for the watched parameter and 0 for any other, so gestures on
        // other parameters are ignored.
        begins += index == oversamplingIndex;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ends += index == oversamplingIndex;
    }
    // The position of the oversampling parameter in the processor's parameter list. It has to
    // follow if parameters are inserted before it, otherwise the gestures of another parameter are
    // counted.
    int oversamplingIndex = 13, begins = 0, ends = 0;
};

TEST(EditorTimer, PushingTheOversamplingSelectorPastItsLastChoiceStopsThereInOneGesturePerMove)
{
    EditorRig rig;
    GestureCounter gestures;
    // The processor does not own its listeners. The counter is destroyed before the rig, so it has
    // to be removed again before the test ends.
    rig.processor.addListener(&gestures);
    auto& selector = Access::slider(*rig.editor, Child::oversamplingSwitch);
    const auto oversampling = [&rig]
    { return rig.processor.getParameterTree().getRawParameterValue("oversampling")->load(); };

    vorn::test::dragUp(selector, 2000.0f); // far beyond the end of its travel
    rig.tick();
    EXPECT_EQ(oversampling(), 4.0f);
    EXPECT_EQ(selector.getValue(), 4.0);

    // All three keys ask for a higher value while the selector is already at its last position, 4.
    // A key that still opened a gesture would raise the counts above the drag's single one.
    for (auto key : {juce::KeyPress::endKey, juce::KeyPress::upKey, juce::KeyPress::pageUpKey})
        selector.keyPressed(juce::KeyPress(key));
    rig.tick();
    rig.processor.removeListener(&gestures);

    EXPECT_EQ(oversampling(), 4.0f);
    EXPECT_EQ(selector.getMaximum(), 4.0);
    EXPECT_EQ(gestures.begins, 1); // the drag; the keys at the end change nothing and begin nothing
    EXPECT_EQ(gestures.ends, 1);
}

TEST(EditorTimer, ThePresetDisplayFollowsHostProgramChanges)
{
    EditorRig rig;
    // The program is set on the processor, as a host would do it, and the editor's display picks
    // up the change on the next tick.
    rig.processor.setCurrentProgram(3);
    rig.tick();
    EXPECT_EQ(Access::presetBrowser(*rig.editor).displayButton().getButtonText(),
              juce::String(factoryPresets[3].name).toUpperCase());
}

// ------------------------------------------------------------------------------- hardware habits

juce::MouseEvent mouseEventOn(juce::Component& component, int clicks)
{
    return vorn::test::mouseEvent(component, component.getLocalBounds().getCentre().toFloat(), {}, clicks);
}

TEST(HardwareHabits, DoubleClickReturnsAControlToItsDefaultAsAGesture)
{
    EditorRig rig;
    // The boost is moved away from its default of 0 first, so that a double click without effect
    // would be noticed.
    vorn::test::setParameter(rig.processor, "high_boost", 12.0f);
    vorn::test::setParameter(rig.processor, "high_freq", 5.0f);
    vorn::test::deliverPostedMessages(); // attachments update asynchronously

    for (auto which : {Child::highBoostKnob, Child::highFreqSwitch})
    {
        auto& slider = Access::slider(*rig.editor, which);
        slider.mouseDoubleClick(mouseEventOn(slider, 2));
    }
    EXPECT_EQ(rig.processor.getParameterTree().getRawParameterValue("high_boost")->load(), 0.0f);
    auto* highFreq = rig.processor.getParameterTree().getParameter("high_freq");
    // getDefaultValue is normalised while the raw value is in the parameter's own units, so the
    // default has to be converted before the two can be compared.
    EXPECT_EQ(rig.processor.getParameterTree().getRawParameterValue("high_freq")->load(),
              highFreq->convertFrom0to1(highFreq->getDefaultValue()));
}

TEST(HardwareHabits, TheWheelStepsASelectorByOnePosition)
{
    EditorRig rig;
    auto& slider = Access::slider(*rig.editor, Child::lowFreqSwitch);
    const auto before = rig.processor.getParameterTree().getRawParameterValue("low_freq")->load();
    // The vertical movement of 0.05 is small, yet it has to move the selector by a whole position.
    // The default position must not be the last one, or there would be no next position to reach.
    juce::MouseWheelDetails wheel{0.0f, 0.05f, false, false, false};
    slider.mouseWheelMove(mouseEventOn(slider, 0), wheel);
    EXPECT_EQ(rig.processor.getParameterTree().getRawParameterValue("low_freq")->load(), before + 1.0f);
}

TEST(HardwareHabits, DraggingShowsABubbleWithTheParametersValueText)
{
    EditorRig rig;
    vorn::test::setParameter(rig.processor, "high_boost", 6.0f);
    vorn::test::deliverPostedMessages();
    auto& slider = Access::slider(*rig.editor, Child::highBoostKnob);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "6.0 dB");
    // The value is the selector's position, not the factor: position 2 reads "4x".
    EXPECT_EQ(Access::slider(*rig.editor, Child::oversamplingSwitch).getTextFromValue(2.0), "4x");

    slider.mouseDown(mouseEventOn(slider, 1));
    // The bubble exists only during a drag, so it is looked up between the press and the release.
    // The release ends the drag that the press began.
    EXPECT_NE(slider.getCurrentPopupDisplay(), nullptr);
    slider.mouseUp(mouseEventOn(slider, 1));
}

// The lamp is the power switch: a click anywhere on it, its rim included, reaches the button.
TEST(HardwareHabits, TheWholePowerLampIsClickable)
{
    for (const auto& size : layout::skinSizes)
    {
        EditorRig rig(size.width, size.height);
        const auto transform = layout::DesignTransform::forWindow(size.width, size.height);
        auto& power = Access::button(*rig.editor, Child::powerButton);
        // The lamp's rectangle in design coordinates. The points tested are its centre, (286,
        // 670), and four points 3 units inside the edges, such as (270, 670) on the left.
        const auto lamp = juce::Rectangle<float>(267, 651, 38, 38);
        for (const auto designPoint :
             {lamp.getCentre(), lamp.getCentre().withX(lamp.getX() + 3.0f),
              lamp.getCentre().withX(lamp.getRight() - 3.0f), lamp.getCentre().withY(lamp.getY() + 3.0f),
              lamp.getCentre().withY(lamp.getBottom() - 3.0f)})
        {
            // The point goes through the same transform as the layout and is rounded to a pixel.
            // In the small window the left point's x is 270 * 0.625 = 168.75, so pixel 169 has to
            // lie within the button.
            const auto p = designPoint.transformedBy(transform.toAffine()).roundToInt();
            EXPECT_TRUE(power.getBounds().contains(p)) << size.label << " at " << designPoint.toString();
        }
    }
}

TEST(HardwareHabits, TheLogoLinkOpensTheMakersSiteAndNamesItsHost)
{
    EditorRig rig;
    auto& link = Access::button(*rig.editor, Child::websiteLinkButton);
    EXPECT_EQ(link.getTooltip(), "Open vorn.audio");
    EXPECT_EQ(link.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    juce::StringArray opened;
    // The opener is replaced before the click, so the test records the address instead of starting
    // a browser. The false leaves out any query parameters.
    Access::replaceWebsiteOpener(*rig.editor, [&](const juce::URL& url) { opened.add(url.toString(false)); });
    link.triggerClick();
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(opened, juce::StringArray("http://vorn.audio"));
}

// Every editor of the process draws from one decoded set, which holds only what the faceplate draws.
TEST(EditorImages, EditorsShareOneSetWithoutTheStandIns)
{
    const auto first = vorn::editor::EditorImages::shared(), second = vorn::editor::EditorImages::shared();
    ASSERT_TRUE(first.ledRingFilmstrip.isValid());
    // juce::Image is a counted handle to its pixels. Equal pixel data pointers show that both sets
    // refer to the same memory and not to two equal copies.
    EXPECT_EQ(first.ledRingFilmstrip.getPixelData(), second.ledRingFilmstrip.getPixelData());
    EXPECT_EQ(first.realisticLogo.getPixelData(), second.realisticLogo.getPixelData());
    EXPECT_FALSE(first.logoLevels.empty());
    for (auto standIn :
         {&vorn::editor::EditorImages::hardwarePartsSheet, &vorn::editor::EditorImages::realisticKnobSmall,
          &vorn::editor::EditorImages::realisticVuMeterReference,
          &vorn::editor::EditorImages::vornKnobBodyNoMarker,
          &vorn::editor::EditorImages::chickenheadFilmstrip})
        EXPECT_FALSE((first.*standIn).isValid());
}

// The faceplate is painted once per size and lamp state and copied after; the copy follows the lamp.
TEST(EditorPaint, TheKeptFaceplateFollowsThePowerSwitch)
{
    EditorRig rig;
    const auto picture = [&rig]
    { return rig.editor->createComponentSnapshot(rig.editor->getLocalBounds(), true, 1.0f); };
    // Walks over the first image's area, so both pictures need to have the same size.
    const auto same = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    const auto on = picture();
    // With nothing changed in between, a second picture has to match the first pixel by pixel.
    EXPECT_TRUE(same(on, picture()));
    const auto lamp =
        layout::DesignTransform::forWindow(1152, 600).toWindow(layout::rowOf(Child::powerButton).design);
    vorn::test::setParameter(rig.processor, "power", 0.0f);
    // The parameter change does not reach the button at once, so the test keeps taking pictures
    // until the lamp looks different. The expectation below repeats the check and reports a wait
    // that ended without a change.
    vorn::test::waitUntil([&] { return !same(on.getClippedImage(lamp), picture().getClippedImage(lamp)); });
    const auto off = picture();
    EXPECT_FALSE(same(on.getClippedImage(lamp), off.getClippedImage(lamp)));
    vorn::test::setParameter(rig.processor, "power", 1.0f);
    vorn::test::waitUntil([&] { return same(on, picture()); });
    // Here the whole picture is compared: after switching off and on again, nothing of the unlit
    // faceplate may be left in the copy.
    EXPECT_TRUE(same(on, picture()));
}

// The logo is drawn from a halved level near its size: its rings come out smooth, not jagged, and its
// ink is the same amount.
TEST(EditorImages, TheSmallLogoIsDrawnFromASmoothedLevel)
{
    const auto images = vorn::editor::EditorImages::decode();
    ASSERT_TRUE(images.realisticLogo.isValid());
    ASSERT_FALSE(images.logoLevels.empty());
    // Half the width, rounded up: a logo 5 pixels wide would give a level 3 wide.
    EXPECT_EQ(images.logoLevels.front().getWidth(), (images.realisticLogo.getWidth() + 1) / 2);

    const auto drawAt = [&](bool smooth)
    {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(image);
        // Scaling comes first and the move after it, so the logo's corner at (110, 72) lands on
        // (2, 2). The box of 52 units becomes 32.5 pixels and fits into the 40 pixel image with a
        // margin.
        g.addTransform(
            juce::AffineTransform::scale(0.625f).translated(-110.0f * 0.625f + 2.0f, -72.0f * 0.625f + 2.0f));
        if (smooth)
            vorn::editor::drawLogoFitted(g, images, {110, 72, 52, 52});
        else
            vorn::editor::drawRealisticAssetFitted(g, images.realisticLogo, {110, 72, 52, 52}, 1.0f);
        return image;
    };
    // Ink is the sum of coverage, with a fully opaque pixel counting as 1. Partial counts pixels
    // with alpha from 17 to 238, so nearly clear and nearly solid ones are left out.
    const auto measure = [](const juce::Image& image)
    {
        double ink = 0.0;
        int partial = 0, inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt(x, y).getAlpha();
                ink += alpha / 255.0;
                inked += alpha > 0 ? 1 : 0;
                partial += (alpha > 0x10 && alpha < 0xEF) ? 1 : 0;
            }
        return std::tuple{ink, inked, partial};
    };
    const auto [smoothInk, smoothInked, smoothPartial] = measure(drawAt(true));
    const auto [sampledInk, sampledInked, sampledPartial] = measure(drawAt(false));
    // Makes sure that something was drawn and keeps the division below away from zero.
    ASSERT_GT(smoothInked, 50);
    // Averaged edges: most inked pixels are partly covered, and the total ink stays close.
    EXPECT_GT(smoothPartial, sampledPartial);
    // The cast matters: dividing two ints would give 0 for every share below 1.
    EXPECT_GT((double) smoothPartial / smoothInked, 0.5);
    EXPECT_NEAR(smoothInk, sampledInk, 0.25 * sampledInk);
}

TEST(EditorImages, EachEditorHoldsItsOwnSetOfTheSharedPicturesAndInksTheLogo)
{
    EditorRig first;
    // The first editor's set is emptied before the second editor opens, so the second can get its
    // pictures only from the shared set. This fails if an editor merely refers to the shared set,
    // as the clearing would then empty it for all.
    Access::pictures(*first.editor).clear();
    EditorRig second;
    using vorn::editor::EditorImages;
    for (auto drawn :
         {&EditorImages::realisticFaceplateTop, &EditorImages::realisticBottomPanel,
          &EditorImages::realisticLogo, &EditorImages::realisticVuMeter, &EditorImages::ledRingFilmstrip,
          &EditorImages::lfExtensionSwitchImage, &EditorImages::realisticPilotLight})
        EXPECT_TRUE((Access::pictures(*second.editor).*drawn).isValid());
    EXPECT_FALSE(Access::pictures(*first.editor).realisticLogo.isValid())
        << "taking one editor's pictures away leaves the others'";

    // Every opaque logo pixel is the ink colour.
    const auto& logo = Access::pictures(*second.editor).realisticLogo;
    int opaque = 0;
    // Steps of 7 in both directions look at one pixel in 49, which is enough to catch a wrong ink
    // colour without reading the whole logo.
    for (int y = 0; y < logo.getHeight(); y += 7)
        for (int x = 0; x < logo.getWidth(); x += 7)
            if (const auto colour = logo.getPixelAt(x, y); colour.getAlpha() == 255)
            {
                ++opaque;
                // Only fully opaque pixels are compared exactly. JUCE stores colours multiplied by
                // alpha, so a partly clear pixel can come back slightly off.
                EXPECT_EQ(colour.getARGB(), 0xFF48392Bu);
            }
    // Without an opaque pixel among the samples the colour check above would have passed without
    // comparing anything.
    EXPECT_GT(opaque, 0);
}
} // namespace

// ------------------------------------------------------------------------- snapshots and painting

namespace vorn::test::snapshots
{
// Looks at every third pixel in both directions, so the result is a lower bound. The tests use it
// to tell a drawn editor from an empty or flat picture.
int distinctColours(const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return (int) colours.size();
}

// Sizes are compared first, so the loop reads inside both images. Two invalid images have equal,
// empty bounds and count as the same, so validity has to be checked separately.
bool sameImages(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

juce::Image snapshotOf(Editor& editor)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}
} // namespace vorn::test::snapshots

TEST(EditorSnapshot, PublishesTheReadingsThroughTheProcessorAndDrawsAtTheSize)
{
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::editor::SnapshotOptions options;
    options.width = 960;
    options.height = 500;
    options.inputLevel = 0.7f;
    options.outputLevel = 2.0f;
    options.heat = 0.4f;
    const auto image = vorn::editor::renderEditorSnapshot(processor, options);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 500);
    const auto readings = processor.meterReadings.read();
    EXPECT_FLOAT_EQ(readings.inputLevelLeft, 0.7f);
    // The processor keeps the full 2.0; the limit of 1.25 belongs to the meter, not to the
    // readings. One side of each level is checked here, left for the input and right for the
    // output.
    EXPECT_FLOAT_EQ(readings.outputLevelRight, 2.0f);
    EXPECT_FLOAT_EQ(readings.tubeHeat, 0.4f);
    EXPECT_GT(vorn::test::snapshots::distinctColours(image), 200);
}

TEST(EditorSnapshot, WithoutPicturesTheFallbacksStillDrawAWholeEditor)
{
    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::editor::SnapshotOptions options;
    const auto withPictures = vorn::editor::renderEditorSnapshot(processor, options);
    options.missingImages = true;
    const auto without = vorn::editor::renderEditorSnapshot(processor, options);

    ASSERT_TRUE(without.isValid());
    // Shows that leaving out the pictures had an effect. Without this, the colour count below
    // could be met by an editor that still had them.
    EXPECT_FALSE(vorn::test::snapshots::sameImages(withPictures, without));
    EXPECT_GT(vorn::test::snapshots::distinctColours(without), 20);
    options.missingImages = false;
    // The missing pictures apply to one rendering. If they were removed from the shared set, this
    // third picture would differ from the first.
    EXPECT_TRUE(vorn::test::snapshots::sameImages(withPictures,
                                                  vorn::editor::renderEditorSnapshot(processor, options)))
        << "the next editor has every picture again";
}

TEST(EditorSnapshot, TwoEditorsOfTwoInstancesPaintTheSame)
{
    EditorRig first;
    // The first tick repaints everything, so both editors are ticked once before their pictures
    // are compared.
    first.tick();
    const auto before = vorn::test::snapshots::snapshotOf(*first.editor);

    EditorRig second; // decodes its own pictures while the first editor is open
    second.tick();
    const auto secondImage = vorn::test::snapshots::snapshotOf(*second.editor);
    const auto after = vorn::test::snapshots::snapshotOf(*first.editor);

    EXPECT_GT(vorn::test::snapshots::distinctColours(before), 200);
    // The first editor's picture before and after the second one was opened: creating and drawing
    // another editor must not alter it.
    EXPECT_TRUE(vorn::test::snapshots::sameImages(before, after));
    EXPECT_TRUE(vorn::test::snapshots::sameImages(before, secondImage));
}

// Sees every repaint that reaches the editor, from itself or from any child, without a window.
struct RepaintCounter : juce::CachedComponentImage
{
    // Draws nothing, as the test counts repaints and never looks at the picture.
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++repaints;
        // Returning true lets the repaint carry on past the cached image in the usual way; false
        // would end it here.
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}
    int repaints = 0;
};

TEST(EditorTimer, AnIdleEditorCausesNoRepaintsAfterItsFirstTick)
{
    EditorRig rig;
    vorn::test::changeReadings(rig.processor,
                               [](auto& r)
                               {
                                   r.inputLevelLeft = 0.4f;
                                   r.outputLevelRight = 0.2f;
                                   r.tubeHeat = 0.3f;
                               });
    // JUCE drops repaint calls on a component that is not visible, and the counter would then stay
    // at 0 whatever the editor did.
    rig.editor->setVisible(true);
    auto* counter = new RepaintCounter;
    rig.editor->setCachedComponentImage(counter); // the editor owns it

    rig.tick();
    // The first tick has to be counted, which also proves that the counter is connected; otherwise
    // the 0 expected below would mean nothing.
    EXPECT_GT(counter->repaints, 0);
    counter->repaints = 0;
    // The readings stay as they are, so a tick that repaints without a change shows up here.
    rig.tick(20);
    EXPECT_EQ(counter->repaints, 0);

    // A visible change does reach the counter.
    vorn::test::changeReadings(rig.processor, [](auto& r) { r.inputLevelLeft = 0.41f; });
    // From 0.4 to 0.41 is a step of 0.01, well above the input meter's threshold of 0.002.
    rig.tick();
    EXPECT_GT(counter->repaints, 0); // a few boxes along the needle
    // Destroys the counter, so its count has to be read before this line.
    rig.editor->setCachedComponentImage(nullptr);
}
