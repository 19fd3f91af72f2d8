// Keyboard and assistive access, typed values and fine adjustment on the real editor.

#include "EditorTestAccess.h"
#include "MouseEvents.h"
#include "PresetTestHelpers.h"
#include "TestHelpers.h"
#include "editor/TypedValue.h"

#include <gtest/gtest.h>

#include <optional>

// Drives the real plugin editor through keys, typed text, mouse events and accessibility handlers,
// then compares the processor's parameter values, the recorded host gestures or the drawn pixels
// with expected results. A rig builds processor and editor for each test; the windowed rig adds a
// desktop window for tests that need real keyboard focus. Tables supply the cases for the
// parameterised tests, with values in real units or, for selectors and choices, as position
// indexes. Parameter changes and button clicks reach their targets through posted messages, so
// tests deliver those before they read a result. Tests that need the focus skip themselves when
// the display grants none.
void ignoreXErrors(); // host/XErrors.cpp

namespace
{
using vorn::editor::layout::Child;
namespace layout = vorn::editor::layout;
using Access = EditorTestAccess;
using Editor = VornSchematicPluginAudioProcessorEditor;
using vorn::test::mouseEvent;
using vorn::test::presets::GestureRecorder;

// Members are built in order and destroyed in reverse, so the preset folder exists before the
// processor starts and outlives it. Keep that order when adding members.
struct KeyRig
{
    // With the timer stopped, no timer tick runs between a test's steps, and changes come from the
    // test's own calls.
    KeyRig()
    {
        editor.reset(dynamic_cast<Editor*>(processor.createEditorIfNeeded()));
        Access::stopTimer(*editor);
    }
    // The editor refers to the processor, so it goes first. Tests that put it on the desktop rely
    // on this to take the window down too.
    ~KeyRig() { editor.reset(); }

    // Returns the value in the parameter's own units, not normalised to 0..1, and for a selector
    // its position. The id must exist, because the pointer the tree returns is dereferenced
    // unchecked.
    float value(const char* id) const
    {
        return processor.getParameterTree().getRawParameterValue(id)->load();
    }
    // Takes real units, as value() returns them. Without the delivery the slider could still hold
    // its old position, and a key step or drag would start from there.
    void set(const char* id, float real)
    {
        vorn::test::setParameter(processor, id, real);
        vorn::test::deliverPostedMessages(); // attachments update asynchronously
    }

    vorn::test::presets::PresetFolder presets;
    VornSchematicPluginAudioProcessor processor;
    vorn::test::OpenEditor<Editor> editor;
};

// ------------------------------------------------------------------------------------- typed values

struct TypedRow
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    Param which;
    const char* typed;
    // The expected result in real units, or the position index for selectors and choices; nullopt
    // means the text must be refused.
    std::optional<float> value;
};

// Refusal and clamping are separate outcomes: "40 dB" on Input is understood and limited to 18,
// while "6 Hz" on a decibel knob gives no value. Selector text is matched to a position, so "60
// Hz" on Low Freq gives 2, and a bare "10" on High Freq is read as 10 kHz, position 4. Text beyond
// the last frequency goes to the last position, 6.
const TypedRow typedTable[] = {
    {"PlainNumber", Param::highBoost, "6", 6.0f},
    {"NumberWithUnit", Param::highBoost, "6 dB", 6.0f},
    {"UnitWithoutSpaceInAnyCase", Param::input, "-3.5DB", -3.5f},
    {"Negative", Param::input, "-3.5", -3.5f},
    {"ExplicitPlus", Param::output, "+2", 2.0f},
    {"DecimalComma", Param::output, "1,5", 1.5f},
    {"AboveRangeClamps", Param::input, "40 dB", 18.0f},
    {"BelowRangeClamps", Param::lowAtten, "-3", 0.0f},
    {"UnitlessKnob", Param::highQ, "1.2", 1.2f},
    {"WrongUnitIsNonsense", Param::highBoost, "6 Hz", std::nullopt},
    {"KiloOnADecibelKnobIsNonsense", Param::highBoost, "6k", std::nullopt},
    {"WordsAreNonsense", Param::highBoost, "loud", std::nullopt},
    {"EmptyIsNonsense", Param::highBoost, "", std::nullopt},
    {"TwoPointsAreNonsense", Param::highBoost, "1.2.3", std::nullopt},
    {"SelectorByName", Param::lowFreq, "60 Hz", 2.0f},
    {"SelectorByBareNumber", Param::lowFreq, "60", 2.0f},
    {"SelectorByKilo", Param::highFreq, "10k", 4.0f},
    {"SelectorByKiloHertz", Param::highFreq, "10 kHz", 4.0f},
    {"SelectorByBareKiloNumber", Param::highFreq, "10", 4.0f},
    {"SelectorInHertz", Param::highFreq, "12000 Hz", 5.0f},
    {"SelectorAboveRangeGoesToTheLastPosition", Param::highFreq, "40 kHz", 6.0f},
    {"SlopeByShortUnit", Param::highAttenSlope, "12 dB", 1.0f},
    {"SlopeByNumber", Param::highAttenSlope, "18", 2.0f},
    {"SelectorWordIsNonsense", Param::lowFreq, "bass", std::nullopt},
    {"ChoiceByName", Param::lfExtension, "DEEP", 1.0f},
    {"ChoiceByNameInLowerCase", Param::lfExtension, "norm", 0.0f},
    {"ChoiceByFactor", Param::oversampling, "8x", 3.0f},
    {"ChoiceOff", Param::oversampling, "Off", 0.0f},
    {"ChoiceNonsense", Param::lfExtension, "maybe", std::nullopt},
    {"TransformerByThePanelsWord", Param::lfExtension, "EXT", 1.0f},
    {"TransformerByThePanelsWordInLowerCase", Param::lfExtension, "std", 0.0f},
};

class TypedValue : public testing::TestWithParam<TypedRow>
{
};

TEST_P(TypedValue, ReadsWhatUsersType)
{
    const auto& row = GetParam();
    const auto parsed = vorn::editor::parseTypedValue(parameterInfo(row.which), row.typed);
    // This is an ASSERT because the comparison below dereferences parsed: the test must end here
    // if one side has a value and the other has none.
    ASSERT_EQ(parsed.has_value(), row.value.has_value()) << row.typed;
    if (row.value)
    {
        EXPECT_FLOAT_EQ(*parsed, *row.value) << row.typed;
    }
}

INSTANTIATE_TEST_SUITE_P(Entry, TypedValue, testing::ValuesIn(typedTable),
                         [](const auto& row) { return std::string(row.param.name); });

// Follows one field through its three endings: refused text, cancel, and a commit that counts.
// Refusal and cancel must leave both the parameter and the host's gesture record untouched.
TEST(ValueEntry, ReturnOrAltClickOpensTheFieldAndOnlyAValueChangesTheControlAsOneGesture)
{
    KeyRig rig;
    rig.set("high_boost", 2.0f);
    auto& knob =
        dynamic_cast<vorn::editor::HardwareSlider&>(Access::slider(*rig.editor, Child::highBoostKnob));

    // Return is sent straight to the knob, so no window or focus is needed.
    ASSERT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(knob.isShowingValueEntry());
    EXPECT_EQ(knob.valueEntryField().getText(), "2.0 dB");
    // The field must fit inside the knob, or its edges would be clipped by the knob's bounds.
    EXPECT_TRUE(knob.getLocalBounds().contains(knob.valueEntryField().getBounds()));

    // Created after the value was set up, so that change is not among the recorded events.
    GestureRecorder recorder(rig.processor);
    knob.valueEntryField().setText("nonsense");
    // A refused commit returns false but still closes the field, which is why the next step has to
    // open it again.
    EXPECT_FALSE(knob.commitValueEntry());
    EXPECT_FALSE(knob.isShowingValueEntry());
    EXPECT_EQ(rig.value("high_boost"), 2.0f);

    // The second way in, a click with Alt held. The position is the knob's centre in its own
    // coordinates.
    knob.mouseDown(
        mouseEvent(knob, knob.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::altModifier));
    ASSERT_TRUE(knob.isShowingValueEntry());
    knob.valueEntryField().setText("9 dB");
    knob.cancelValueEntry(); // Escape
    EXPECT_EQ(rig.value("high_boost"), 2.0f);
    // Checked after both the refused and the cancelled entry, so it covers the two together.
    EXPECT_TRUE(recorder.events.empty());

    knob.showValueEntry();
    knob.valueEntryField().setText("6 dB");
    EXPECT_TRUE(knob.commitValueEntry());
    EXPECT_FLOAT_EQ(rig.value("high_boost"), 6.0f);
    // The record has been running since before the first attempt, so equality shows that the
    // commit made exactly one gesture and that nothing came before it.
    EXPECT_EQ(recorder.events, vorn::test::presets::gestureTriples({"high_boost"}));

    auto& selector =
        dynamic_cast<vorn::editor::HardwareSlider&>(Access::slider(*rig.editor, Child::highFreqSwitch));
    selector.showValueEntry();
    selector.valueEntryField().setText("16k");
    EXPECT_TRUE(selector.commitValueEntry());
    // A selector stores the position, not the frequency: "16k" ends up as 6.
    EXPECT_EQ(rig.value("high_freq"), 6.0f);
}

// ---------------------------------------------------------------------------------------- keyboard

struct KeyRow
{
    const char* name;
    Child control;
    const char* id;
    // Set before the recorder is attached. Where start equals expected, the test also requires
    // that no gesture is sent.
    float start;
    int key;
    juce::ModifierKeys mods;
    float expected;
};

// These stand above the table because its rows copy them, and objects at namespace scope in one
// file are initialised from top to bottom.
const juce::ModifierKeys none, shift = juce::ModifierKeys::shiftModifier;

const KeyRow keyTable[] = {
    {"KnobUpIsOnePercent", Child::highBoostKnob, "high_boost", 7.0f, juce::KeyPress::upKey, none, 7.14f},
    {"KnobRightIsOnePercent", Child::inputKnob, "input", 0.0f, juce::KeyPress::rightKey, none, 0.36f},
    {"KnobDownIsOnePercent", Child::highBoostKnob, "high_boost", 7.0f, juce::KeyPress::downKey, none, 6.86f},
    {"KnobLeftIsOnePercent", Child::inputKnob, "input", 0.0f, juce::KeyPress::leftKey, none, -0.36f},
    {"ShiftUpIsATenthOfThat", Child::lowBoostKnob, "low_boost", 7.0f, juce::KeyPress::upKey, shift, 7.01f},
    {"ShiftDownOnAWideKnob", Child::outputKnob, "output", 0.0f, juce::KeyPress::downKey, shift, -0.04f},
    {"PageUpIsTenPercent", Child::highBoostKnob, "high_boost", 7.0f, juce::KeyPress::pageUpKey, none, 8.4f},
    {"PageDownIsTenPercent", Child::inputKnob, "input", 0.0f, juce::KeyPress::pageDownKey, none, -3.6f},
    {"HomeGoesToTheStart", Child::inputKnob, "input", 3.0f, juce::KeyPress::homeKey, none, -18.0f},
    {"EndGoesToTheEnd", Child::highAttenKnob, "high_atten", 3.0f, juce::KeyPress::endKey, none, 14.0f},
    {"UpAtTheEndStaysThere", Child::highBoostKnob, "high_boost", 14.0f, juce::KeyPress::upKey, none, 14.0f},
    {"SelectorUpIsOnePosition", Child::highFreqSwitch, "high_freq", 3.0f, juce::KeyPress::upKey, none, 4.0f},
    {"SelectorShiftDownIsStillOnePosition", Child::lowFreqSwitch, "low_freq", 2.0f, juce::KeyPress::downKey,
     shift, 1.0f},
    {"SelectorPageUpIsOnePosition", Child::highFreqSwitch, "high_freq", 3.0f, juce::KeyPress::pageUpKey, none,
     4.0f},
    {"SelectorEnd", Child::highAttenFreqSwitch, "high_atten_freq", 1.0f, juce::KeyPress::endKey, none, 2.0f},
    {"SelectorHome", Child::highAttenSlopeSwitch, "high_atten_slope", 2.0f, juce::KeyPress::homeKey, none,
     0.0f},
    {"OversamplingRight", Child::oversamplingSwitch, "oversampling", 2.0f, juce::KeyPress::rightKey, none,
     3.0f},
};

class KeyOnAControl : public testing::TestWithParam<KeyRow>
{
};

TEST_P(KeyOnAControl, ChangesTheValueAsOneHostGesture)
{
    const auto& row = GetParam();
    KeyRig rig;
    rig.set(row.id, row.start);
    // Attached only after the starting value is in place, so the record holds the key's effect
    // alone.
    GestureRecorder recorder(rig.processor);

    auto& slider = Access::slider(*rig.editor, row.control);
    // The key counts as handled even when the value is already at its end; otherwise it would
    // travel on to the parent and the host.
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(row.key, row.mods, 0)));
    // The tolerance is a hundredth of the 0.01 grid that values land on, so a result one grid step
    // off fails.
    EXPECT_NEAR(rig.value(row.id), row.expected, 1.0e-4f);
    // A key that changes nothing, such as Up at 14.0, must not open an empty gesture, which a host
    // could record as automation. The exact float comparison works because both numbers are
    // literals from the same row.
    const auto expectedEvents = row.expected == row.start ? std::vector<std::string>{}
                                                          : vorn::test::presets::gestureTriples({row.id});
    EXPECT_EQ(recorder.events, expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyOnAControl, testing::ValuesIn(keyTable),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Keyboard, ReturnOnASwitchTogglesItAsOneGestureAndOtherKeysPassOn)
{
    KeyRig rig;
    GestureRecorder recorder(rig.processor);
    auto& lf = Access::button(*rig.editor, Child::lfExtensionButton);
    const auto before = rig.value("lf_extension");
    // The call goes through Component, where keyPressed is public; being virtual, it still reaches
    // the button's own handling.
    EXPECT_TRUE(static_cast<juce::Component&>(lf).keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    // A button answers Return by posting its click, so the parameter has not changed until the
    // message is delivered.
    vorn::test::deliverPostedMessages();
    // The switch holds 0 or 1, so 1 - before is the other state whatever the default is.
    EXPECT_EQ(rig.value("lf_extension"), 1.0f - before);
    EXPECT_EQ(recorder.events, vorn::test::presets::gestureTriples({"lf_extension"}));

    auto& knob = Access::slider(*rig.editor, Child::bandwidthKnob);
    // A key the knob has no use for must come back as not handled, so that it can reach the host.
    EXPECT_FALSE(knob.keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(rig.editor->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey))) << "nothing is focused";
}

TEST(Keyboard, TabFollowsTheFaceplateReadingOrderThenTheRack)
{
    KeyRig rig;
    auto traverser = rig.editor->createKeyboardFocusTraverser();
    std::vector<juce::Component*> expected;
    for (auto c : layout::focusOrder)
    {
        // Looked up for every entry, but for the preset display the inner button replaces it
        // below.
        auto& control = Access::child(*rig.editor, c);
        // The preset display takes the focus through the button its browser holds.
        expected.push_back(
            c == Child::presetDisplayButton ? &Access::presetBrowser(*rig.editor).displayButton() : &control);
    }
    // The traverser also returns components that are not in the list. Those are removed, and the
    // rest keep the traverser's order, so the comparison catches both a missing stop and a wrong
    // sequence.
    auto all = traverser->getAllComponents(rig.editor.get());
    std::erase_if(all, [&](juce::Component* c)
                  { return std::find(expected.begin(), expected.end(), c) == expected.end(); });
    EXPECT_EQ(all, expected);

    for (auto* c : expected)
        EXPECT_TRUE(c->getWantsKeyboardFocus());
    // The meters only display, so a Tab stop on them would lead nowhere.
    for (auto c : {Child::inputVuMeter, Child::outputVuMeter, Child::tubeHeatDisplay})
        EXPECT_FALSE(Access::child(*rig.editor, c).getWantsKeyboardFocus());
}

// ------------------------------------------------------------------------------ focus marks

// An editor in a window of its own that has the focus, as a person sees it.
struct WindowRig : KeyRig
{
    // The base constructor has already made the editor and stopped its timer. X errors are dealt
    // with before the window exists, since opening it and asking for the focus already talk to the
    // display.
    WindowRig()
    {
        ignoreXErrors();
        editor->addToDesktop(0);
        editor->setVisible(true);
        editor->toFront(true);
        auto* peer = editor->getPeer();
        if (!peer->isFocused())
        {
            peer->grabFocus();
            // The outcome of the wait is ignored on purpose: some displays never give the focus,
            // and the tests check for it themselves and skip.
            vorn::test::waitUntil([peer] { return peer->isFocused(); }, 2000);
        }
    }
    // Returns whether the control itself got the focus; false as the argument means that a focused
    // child does not count.
    bool focus(juce::Component& control)
    {
        control.grabKeyboardFocus();
        return control.hasKeyboardFocus(false);
    }
    // Taken at the default scale of 1, so a pixel's coordinates are also editor coordinates, which
    // the mark test relies on.
    juce::Image picture() { return editor->createComponentSnapshot(editor->getLocalBounds(), false); }
};

// Chooses how the mark test decides whether a changed pixel belongs to the control.
enum class MarkShape
{
    round,    // knobs, selectors, the toggle and the lamp: within a circle round the control's centre
    withinBox // buttons and the logo: within the control's bounds
};

struct FocusMarkRow
{
    const char* name;
    // A function rather than a reference, because the table is built before any editor exists;
    // each test calls it with its own editor.
    std::function<juce::Component&(Editor&)> control;
    MarkShape shape;
    // For a control 100 pixels wide and high, 0.7 allows changes up to 35 pixels from the centre.
    // Rows for withinBox carry 0, which plays no part in their check.
    float radius; // for round marks: the farthest changed pixel, as a share of half the control's side
};

// The preset display's focus sits on the button inside its browser, so that button is returned in
// place of the child. The reference is good only while the editor lives.
juce::Component& childOf(Editor& editor, Child which)
{
    auto& child = Access::child(editor, which);
    return which == Child::presetDisplayButton ? Access::presetBrowser(editor).displayButton() : child;
}

std::function<juce::Component&(Editor&)> childControl(Child which)
{
    // The choice is captured by value because the function outlives this call. The written return
    // type keeps the result a reference; without it the lambda would try to copy a Component.
    return [which](Editor& editor) -> juce::Component& { return childOf(editor, which); };
}

std::function<juce::Component&(Editor&)> railControl(layout::RailControl which)
{
    // The controls of the rail are reached by their own enum and accessor, but the result has the
    // same form, so both kinds share one table.
    return [which](Editor& editor) -> juce::Component& { return Access::rail(editor, which); };
}

const FocusMarkRow focusMarkTable[] = {
    {"LargeKnob", childControl(Child::lowBoostKnob), MarkShape::round, 0.7f},
    {"TrimKnob", childControl(Child::inputKnob), MarkShape::round, 0.7f},
    {"FrequencySelector", childControl(Child::highFreqSwitch), MarkShape::round, 0.72f},
    {"SmallSelector", childControl(Child::highAttenSlopeSwitch), MarkShape::round, 0.72f},
    {"OversamplingSelector", childControl(Child::oversamplingSwitch), MarkShape::round, 0.7f},
    {"TransformerToggle", childControl(Child::lfExtensionButton), MarkShape::round, 0.92f},
    {"PowerLamp", childControl(Child::powerButton), MarkShape::round, 1.05f},
    {"SizeButton", childControl(Child::mediumSizeButton), MarkShape::withinBox, 0.0f},
    {"PresetDisplay", childControl(Child::presetDisplayButton), MarkShape::withinBox, 0.0f},
    {"WebsiteLink", childControl(Child::websiteLinkButton), MarkShape::withinBox, 0.0f},
    {"CompareAButton", railControl(layout::RailControl::compareA), MarkShape::withinBox, 0.0f},
    {"CopyButton", railControl(layout::RailControl::copyComparison), MarkShape::withinBox, 0.0f},
    {"PresetStep", railControl(layout::RailControl::nextPreset), MarkShape::withinBox, 0.0f},
};

class FocusMark : public testing::TestWithParam<FocusMarkRow>
{
};

// Every Tab stop shows a clear mark once the keyboard brings the focus there, drawn on the control
// itself: a round control's mark keeps inside the scale and legends printed round it.
TEST_P(FocusMark, ShowsForTheKeyboardOnTheControlOnly)
{
    const auto& row = GetParam();
    WindowRig rig;
    auto& control = row.control(*rig.editor);
    if (!rig.focus(control))
        GTEST_SKIP() << "the display gives no window the focus";

    // The focus stays where it is and only the marks are switched, so the difference between the
    // two pictures is the mark and not some other effect of focus.
    Access::showFocusMarks(*rig.editor, false);
    const auto unmarked = rig.picture();
    Access::showFocusMarks(*rig.editor, true);
    const auto marked = rig.picture();

    // The control may be nested in another component, so its bounds are converted to the editor's
    // coordinates, those of the pictures.
    const auto bounds = rig.editor->getLocalArea(&control, control.getLocalBounds());
    const auto centre = bounds.toFloat().getCentre();
    // The shorter side sets the circle, so a control that is not square is held to the tighter
    // limit.
    const auto limit = row.radius * 0.5f * (float) std::min(bounds.getWidth(), bounds.getHeight());
    int changed = 0, astray = 0;
    for (int y = 0; y < marked.getHeight(); ++y)
        for (int x = 0; x < marked.getWidth(); ++x)
        {
            if (marked.getPixelAt(x, y) == unmarked.getPixelAt(x, y))
                continue;
            ++changed;
            // Measured from the middle of the pixel, half a pixel in from its corner; otherwise
            // the circle would reach further on one side than on the other.
            const juce::Point<float> p{(float) x + 0.5f, (float) y + 0.5f};
            const auto inside =
                row.shape == MarkShape::round ? p.getDistanceFrom(centre) <= limit : bounds.contains(x, y);
            astray += inside ? 0 : 1;
        }
    // Without a minimum, a mark that was never drawn would pass the check for stray pixels.
    EXPECT_GT(changed, 40) << "a mark you can see";
    EXPECT_EQ(astray, 0) << "pixels changed off the control";
}

INSTANTIATE_TEST_SUITE_P(Keyboard, FocusMark, testing::ValuesIn(focusMarkTable),
                         [](const auto& row) { return std::string(row.param.name); });

// Clicks never show the mark nor hand the focus to the logo's link, whose Space or Return would open
// a web page where a host expects its transport key; Tab brings both back on purpose.
TEST(Keyboard, OnlyTabShowsTheMarkAndOnlyAMarkedLinkAnswersKeys)
{
    WindowRig rig;
    int opened = 0;
    // Counts the openings instead of starting a browser.
    Access::replaceWebsiteOpener(*rig.editor, [&opened](const juce::URL&) { ++opened; });
    auto& link = Access::child(*rig.editor, Child::websiteLinkButton);
    const juce::KeyPress space(juce::KeyPress::spaceKey), returnKey(juce::KeyPress::returnKey);
    // Clicks made by keys arrive as posted messages, so the counter is read only after a pump.
    const auto pump = [] { vorn::test::deliverPostedMessages(); };

    // The window's focus goes to the editor itself, not to its first control.
    rig.editor->grabKeyboardFocus();
    if (!rig.editor->hasKeyboardFocus(false))
        GTEST_SKIP() << "the display gives no window the focus";
    // Rules out a link that has quietly taken the focus, which would make the next check on Space
    // mean something else.
    EXPECT_FALSE(link.hasKeyboardFocus(false));
    EXPECT_FALSE(rig.editor->keyPressed(space)) << "Space goes on to the host";

    // Tab: the first stop, the link, with its mark; now Space and Return open the site.
    EXPECT_TRUE(rig.editor->keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    ASSERT_TRUE(link.hasKeyboardFocus(false));
    // The mark is checked as well as the focus, because the link answers keys only while it is
    // marked.
    EXPECT_TRUE(vorn::editor::hardware::showsFocusMark(link));
    EXPECT_TRUE(rig.editor->keyPressed(space));
    EXPECT_TRUE(link.keyPressed(returnKey));
    pump();
    // One opening for Space, sent through the editor, and one for Return, sent to the link itself.
    EXPECT_EQ(opened, 2);

    // A click anywhere hides the mark, and the keys then leave the site alone.
    auto& knob = Access::slider(*rig.editor, Child::highBoostKnob);
    // The event names the knob but is handed to the editor, so this exercises the editor's own
    // response to a click on one of its children.
    rig.editor->mouseDown(mouseEvent(knob, knob.getLocalBounds().getCentre().toFloat(), {}));
    EXPECT_FALSE(vorn::editor::hardware::showsFocusMark(link));
    EXPECT_FALSE(rig.editor->keyPressed(space));
    EXPECT_FALSE(link.keyPressed(returnKey));
    // Pumped even though both keys were refused: a click posted by mistake would otherwise arrive
    // after the count was read.
    pump();
    EXPECT_EQ(opened, 2);
}

// ------------------------------------------------------------------------------ value bubble

// Keys show the value as the wheel and a drag do; the tooltip, which says the same, keeps away meanwhile.
TEST(ValueBubble, KeyStepsShowItAndTheTooltipGivesWay)
{
    KeyRig rig;
    auto& knob =
        dynamic_cast<vorn::editor::HardwareSlider&>(Access::slider(*rig.editor, Child::highBoostKnob));
    // Set from outside rather than by a key, so no bubble may appear yet and the tooltip still
    // speaks.
    rig.set("high_boost", 1.2f);
    EXPECT_EQ(knob.getTooltip(), "High Boost: 1.2 dB");
    EXPECT_EQ(knob.keyStepBubble(), nullptr);

    ASSERT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    auto* bubble = knob.keyStepBubble();
    ASSERT_NE(bubble, nullptr);
    // The bubble belongs to the editor rather than the knob, so the knob's bounds do not clip it.
    EXPECT_EQ(bubble->getParentComponent(), rig.editor.get());
    EXPECT_TRUE(knob.getTooltip().isEmpty()) << "no tooltip over the bubble";

    // The wait ends as soon as the bubble is gone; the extra ten seconds are only slack for a slow
    // machine. The knob is asked again each time because the earlier pointer may no longer be
    // valid once the bubble goes.
    vorn::test::waitUntil([&knob] { return knob.keyStepBubble() == nullptr; },
                          vorn::editor::HardwareSlider::bubbleMs + 10000);
    EXPECT_EQ(knob.keyStepBubble(), nullptr) << "it goes after a moment";
    // One step is one percent of 14 dB, so 1.2 becomes 1.34, shown as 1.3.
    EXPECT_EQ(knob.getTooltip(), "High Boost: 1.3 dB");
}

// ------------------------------------------------------------------------------ assistive access

struct SpokenRow
{
    Child control;
    const char* title;
    const char* value; // value text with unit
};

// These are the values a new processor starts with, since the test reads them before it sets
// anything. A changed default or display format has to be changed here too.
const SpokenRow spokenTable[] = {
    {Child::inputKnob, "Input", "0.0 dB"},
    {Child::lowBoostKnob, "Low Boost", "0.0 dB"},
    {Child::lowFreqSwitch, "Low Freq", "60 Hz"},
    {Child::highFreqSwitch, "High Freq", "8 kHz"},
    {Child::highAttenFreqSwitch, "High Atten Freq", "10 kHz"},
    {Child::highAttenSlopeSwitch, "High Cut Slope", "6 dB/oct"},
    {Child::bandwidthKnob, "Bandwidth", "5.00"},
    {Child::highQKnob, "HF Q", "1.00"},
    {Child::oversamplingSwitch, "Oversampling", "4x"},
    {Child::outputKnob, "Output", "0.0 dB"},
    {Child::lfExtensionButton, "LF Ext", "EXT (DEEP)"},
    {Child::powerButton, "Power", "On"},
};

TEST(Accessibility, EveryControlReportsItsNameAndValueWithUnits)
{
    KeyRig rig;
    // Accessibility handlers exist for components in a window.
    ignoreXErrors();
    rig.editor->addToDesktop(0);
    rig.editor->setVisible(true);
    for (const auto& row : spokenTable)
    {
        auto& control = Access::child(*rig.editor, row.control);
        auto* handler = control.getAccessibilityHandler();
        // An ASSERT, since every check that follows uses the handler.
        ASSERT_NE(handler, nullptr) << row.title;
        EXPECT_EQ(handler->getTitle(), row.title);
        // A toggle's own value is "On"/"Off"; what it switches to is in its description.
        const auto spoken = dynamic_cast<juce::Button*>(&control) != nullptr
                                ? handler->getDescription()
                                : handler->getValueInterface()->getCurrentValueAsString();
        EXPECT_EQ(spoken, row.value) << row.title;
        // The tooltip must be the title and the spoken value joined by a colon, as in "Low Freq:
        // 60 Hz". The cast to a reference throws if a control offers no tooltip at all.
        EXPECT_EQ(dynamic_cast<juce::TooltipClient&>(control).getTooltip(),
                  juce::String(row.title) + ": " + row.value)
            << row.title;
    }

    // A change is heard at once.
    rig.set("lf_extension", 0.0f);
    // The handler is fetched afresh and must already describe the new state, with no timer running
    // to bring it up to date.
    EXPECT_EQ(
        Access::child(*rig.editor, Child::lfExtensionButton).getAccessibilityHandler()->getDescription(),
        "STD (NORM)");
    rig.set("high_boost", 6.0f);
    EXPECT_EQ(
        dynamic_cast<juce::TooltipClient&>(Access::slider(*rig.editor, Child::highBoostKnob)).getTooltip(),
        "High Boost: 6.0 dB");
    // The preset display may have an empty title because its inner button takes the focus. It
    // still needs a handler, since the title is read before the exception is considered.
    for (auto c : layout::focusOrder)
        EXPECT_TRUE(Access::child(*rig.editor, c).getAccessibilityHandler()->getTitle().isNotEmpty() ||
                    c == Child::presetDisplayButton)
            << layout::rowOf(c).memberName;
}

TEST(Tooltips, TheEditorOwnsATooltipWindow)
{
    KeyRig rig;
    // Counts direct children only. Two windows would show every tip twice, and none would leave
    // the tooltips unseen.
    int windows = 0;
    for (auto* c : rig.editor->getChildren())
        windows += dynamic_cast<juce::TooltipWindow*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Access::button(*rig.editor, Child::websiteLinkButton).getTooltip(), "Open vorn.audio");
}

// ------------------------------------------------------------------------------ fine adjustment

TEST(FineAdjustment, ShiftDragAndShiftWheelMoveATenthAsFar)
{
    KeyRig rig;
    auto& knob = Access::slider(*rig.editor, Child::inputKnob);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // Each run starts from 0 dB and presses without modifiers, so the two results differ only by
    // what is held during the drag. Up is negative y.
    const auto dragUp = [&](juce::ModifierKeys mods)
    {
        rig.set("input", 0.0f);
        knob.mouseDown(mouseEvent(knob, centre, {}));
        knob.mouseDrag(mouseEvent(knob, centre.translated(0.0f, -25.0f), mods));
        knob.mouseUp(mouseEvent(knob, centre.translated(0.0f, -25.0f), mods));
        return rig.value("input");
    };
    const auto normal = dragUp({});
    const auto fine = dragUp(shift);
    // Input spans 36 dB and the sensitivity is the number of pixels for the full range: at 250
    // pixels, a drag of 25 would give 3.6 dB. The tolerance is just over one 0.01 step, to allow
    // for rounding.
    EXPECT_NEAR(normal, 36.0f * 25.0f / (float) knob.getMouseDragSensitivity(), 0.011f);
    EXPECT_NEAR(fine, normal / 10.0f, 0.011f);

    // Shift pressed midway carries on from where the drag is, without a jump.
    rig.set("input", 0.0f);
    knob.mouseDown(mouseEvent(knob, centre, {}));
    knob.mouseDrag(mouseEvent(knob, centre.translated(0.0f, -25.0f), {}));
    // Positions are measured from the press, so this adds 25 pixels to the first 25. Only the new
    // part is fine: 3.6 dB would become 3.96, whereas scaling the whole drag anew would jump back
    // to 0.72.
    knob.mouseDrag(mouseEvent(knob, centre.translated(0.0f, -50.0f), shift));
    knob.mouseUp(mouseEvent(knob, centre.translated(0.0f, -50.0f), shift));
    EXPECT_NEAR(rig.value("input"), normal * 1.1f, 0.011f);

    const auto wheel = [&](juce::ModifierKeys mods)
    {
        rig.set("input", 0.0f);
        // A quarter turn on the vertical axis, neither reversed, smooth nor inertial, as from a
        // notched wheel.
        juce::MouseWheelDetails details{0.0f, 0.25f, false, false, false};
        auto event = mouseEvent(knob, centre, mods);
        knob.mouseWheelMove(event, details);
        return rig.value("input");
    };
    const auto wheeled = wheel({});
    // A wheel that did nothing would pass the next check, as 0 is a tenth of 0. Above 0.5 dB, a
    // tenth is also well clear of the 0.011 tolerance.
    ASSERT_GT(wheeled, 0.5f);
    EXPECT_NEAR(wheel(shift), wheeled / 10.0f, 0.011f);
}
} // namespace
