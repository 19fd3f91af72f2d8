/*
 * Runs the plug-in's window: it builds the controls, ties them to the processor's parameters and
 * keeps what is shown in step with the processor. The constructor's set-up steps depend on their
 * order. After that, display refreshes, or a timer until the first one arrives, call
 * timerCallback, which polls the processor and updates only what moved. Sizes pass through
 * resized, which maps the design layout to the window, and applyScale settles the scale on top.
 * Keys arrive through two keyPressed methods that share handleHistoryKey, and preset work is
 * handed to presetBrowser.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorScale.h"
#include "editor/Faceplate.h"
#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/VornLookAndFeel.h"
#include "platform/DesktopScale.h"

#include <limits>

#ifndef JucePlugin_ManufacturerWebsite
// Used only when the build sets no website; the link and its tooltip are made from it.
#define JucePlugin_ManufacturerWebsite "http://vorn.audio"
#endif

namespace
{
using vorn::editor::layout::Child;
namespace layout = vorn::editor::layout;

// The maker's website, from the build's company website setting.
const juce::URL websiteAddress{JucePlugin_ManufacturerWebsite};

constexpr int tickPeriodMs = 33;
// With nothing moving for a second (silence, no edits) ten ticks a second are enough to notice the next
// change; the first one brings back the full rate.
constexpr int idleTickPeriodMs = 100;
// 30 ticks of 33 ms are 990 ms, the second named above.
constexpr int quietTicksBeforeIdling = 30;
// A refresh this much early still ticks, so a 100 Hz display ticks every third refresh, not every fourth.
constexpr juce::uint32 refreshSlackMs = 5;
// About half a second at 33 ms. It is below quietTicksBeforeIdling, so a new size is stored before
// the tick rate drops.
constexpr int stableTicksBeforeStoring = 15;
constexpr float vuRepaintThreshold = 0.002f;
constexpr float heatRepaintThreshold = 0.01f;
constexpr float maximumShownLevel = 1.25f;
// The parameter's range ends at its last choice, so this is an index, not a count.
constexpr int lastOversamplingChoice = (int) parameterInfo(Param::oversampling).end;
constexpr juce::uint8 sizeButtonTextAlpha = 0xE6;
// Room between neighbours in the Tab order for the controls placed beside them.
constexpr int focusOrderSpacing = 10;
// Room for a window's own parts around the editor, in screen units.
constexpr int windowPartsAllowance = 80;
// orderRailFocus numbers the rail controls just below the preset display's own order. With a
// spacing of 10 and a display at 60, seven controls take 53 to 59 and stay clear of the stop at
// 50.
static_assert(layout::railControlCount < focusOrderSpacing, "the rail fits between two faceplate stops");

// The same arc as firstScaleAngle and scaleSweep in Lettering.cpp, which place the numerals;
// change them together.
constexpr float knobStartAngle = 2.4434609f;         // 140 degrees
constexpr float knobEndAngle = 6.9813170f;           // 400 degrees
constexpr float oversamplingStartAngle = 2.6179938f; // 150 degrees
constexpr float oversamplingEndAngle = 6.8067842f;   // 390 degrees

// The louder channel decides, held between 0 and maximumShownLevel: 0.4 and 1.6 give 1.25.
float shownLevel(float left, float right)
{
    const auto v = std::max(right, left);
    return v < 0.0f ? 0.0f : std::min(v, maximumShownLevel);
}
} // namespace

namespace
{
using Editor = VornSchematicPluginAudioProcessorEditor;

// Takes the member as a template argument, so each member gets a plain function whose address can
// stand in a constexpr table.
template <auto member> juce::Component& memberOf(Editor& editor)
{
    return editor.*member;
}

// Holds a function instead of a reference, so one static table serves every open editor; the
// component is looked up in the editor passed in.
template <typename Key> struct MemberRow
{
    Key key;
    juce::Component& (*of)(Editor&);
};

// Each row names its key, so a table out of step with its enum does not compile.
template <typename Key, size_t n> constexpr bool rowsFollowTheEnum(const MemberRow<Key> (&rows)[n])
{
    // Row i must hold the enum value i, because railComponent indexes its table by that value.
    // Swapping the undo and redo rows, for example, stops the build.
    for (size_t i = 0; i < n; ++i)
        if ((size_t) rows[i].key != i)
            return false;
    return true;
}
// Every child of the member kind has its row, and no knob has one.
template <size_t n> constexpr bool eachMemberChildOnce(const MemberRow<Child> (&rows)[n])
{
    for (const auto& child : layout::children)
    {
        // A member child without a row counts 0 and one listed twice counts 2; both differ from
        // the 1 asked for and fail the check.
        int found = 0;
        for (const auto& row : rows)
            found += row.key == child.child ? 1 : 0;
        if (found != (child.kind == layout::ChildKind::member ? 1 : 0))
            return false;
    }
    return true;
}
} // namespace

// Finds the component for a layout entry: knobs through their slot in the array, everything else
// by searching the rows. Layout, naming, attachments and focus order all go through here, so a new
// control needs its row before they can reach it.
juce::Component& VornSchematicPluginAudioProcessorEditor::childComponent(Child which)
{
    if (layout::rowOf(which).kind == layout::ChildKind::knob)
        return knobs[layout::knobSlotOf(which)];
    static constexpr MemberRow<Child> rows[] = {
        {Child::oversamplingSwitch, memberOf<&Editor::oversamplingSwitch>},
        {Child::lfExtensionButton, memberOf<&Editor::lfExtensionButton>},
        {Child::powerButton, memberOf<&Editor::powerButton>},
        {Child::inputVuMeter, memberOf<&Editor::inputVuMeter>},
        {Child::outputVuMeter, memberOf<&Editor::outputVuMeter>},
        {Child::tubeHeatDisplay, memberOf<&Editor::tubeHeatDisplay>},
        {Child::smallSizeButton, memberOf<&Editor::smallSizeButton>},
        {Child::mediumSizeButton, memberOf<&Editor::mediumSizeButton>},
        {Child::largeSizeButton, memberOf<&Editor::largeSizeButton>},
        {Child::presetDisplayButton, memberOf<&Editor::presetBrowser>},
        {Child::websiteLinkButton, memberOf<&Editor::websiteLinkButton>},
    };
    static_assert(eachMemberChildOnce(rows));
    for (const auto& row : rows)
        if (row.key == which)
            return row.of(*this);
    // Reached only by a value that is neither a knob nor in the rows. Debug builds stop here;
    // release builds get the editor itself, so the reference is still valid.
    jassertfalse;
    return *this;
}

vorn::editor::RailButton& VornSchematicPluginAudioProcessorEditor::railComponent(layout::RailControl control)
{
    using Rail = layout::RailControl;
    static constexpr MemberRow<Rail> rows[] = {
        {Rail::previousPreset, memberOf<&Editor::previousPresetButton>},
        {Rail::nextPreset, memberOf<&Editor::nextPresetButton>},
        {Rail::undo, memberOf<&Editor::undoButton>},
        {Rail::redo, memberOf<&Editor::redoButton>},
        {Rail::compareA, memberOf<&Editor::compareAButton>},
        {Rail::compareB, memberOf<&Editor::compareBButton>},
        {Rail::copyComparison, memberOf<&Editor::copyComparisonButton>},
    };
    static_assert(std::size(rows) == layout::railControlCount && rowsFollowTheEnum(rows));
    // The cast is not checked at run time, so each member in the rows has to be a RailButton.
    return static_cast<vorn::editor::RailButton&>(rows[(size_t) control].of(*this));
}

VornSchematicPluginAudioProcessorEditor::VornSchematicPluginAudioProcessorEditor(
    VornSchematicPluginAudioProcessor& p)
    : AudioProcessorEditor(&p), processorRef(p)
{
    // The order matters. The attachments need the controls configured, the size buttons' titles
    // are made from their texts, and the toggles' tooltips use the titles that attachControls sets
    // and the states that the attachments bring in.
    setUpWindow();
    setUpFaceplateControls();
    setUpSizeButtons();
    setUpRail();
    attachControls();
    setUpWebsiteLink();
    setUpKeyboardFocus();
    setUpToggleDescriptions();
    for (auto* parameter : processorRef.getParameters())
        watchedParameters.push_back(parameter);
    // NaN equals nothing, not even itself, so the first watchedStateMoved reports every parameter
    // as moved and the display starts from real values.
    watchedValues.assign(watchedParameters.size(), std::numeric_limits<float>::quiet_NaN());
    tickPeriod = tickPeriodMs;
    // Drives the ticks until the first display refresh, when tickOnRefresh stops it; without
    // refreshes it simply goes on.
    startTimer(tickPeriodMs);
    refreshTicks = juce::VBlankAttachment(this, [this] { tickOnRefresh(); });
}

namespace
{
// TooltipWindow keeps its timer to itself; it is the same timer it starts at construction (every 123 ms).
juce::Timer& pollingTimerOf(juce::TooltipWindow& window)
{
    // TooltipWindow inherits Timer privately. A C-style cast may convert to an inaccessible base,
    // while static_cast would not compile.
    return (juce::Timer&) window;
}
constexpr int tooltipPollMs = 123;
// Past the hover delay (700 ms) and the short grace after a tip hides (500 ms).
constexpr juce::uint32 tooltipRestAfterMs = 1500;
} // namespace

VornSchematicPluginAudioProcessorEditor::TooltipPolling::TooltipPolling(juce::Component& owner,
                                                                        juce::TooltipWindow& tips)
    : editor(owner), window(tips), lastActivityMs(juce::Time::getMillisecondCounter())
{
    // The true asks for events from nested children too, so the mouse over a knob counts as well
    // as over the bare plate.
    editor.addMouseListener(this, true);
}

VornSchematicPluginAudioProcessorEditor::TooltipPolling::~TooltipPolling()
{
    // The editor keeps a plain pointer to its listeners, so this object has to leave before it is
    // gone.
    editor.removeMouseListener(this);
}

void VornSchematicPluginAudioProcessorEditor::TooltipPolling::wake()
{
    lastActivityMs = juce::Time::getMillisecondCounter();
    // A running timer is left alone: starting it again restarts its countdown, and calls less than
    // 123 ms apart would put the poll off for as long as they went on.
    if (auto& timer = pollingTimerOf(window); !timer.isTimerRunning())
        timer.startTimer(tooltipPollMs);
}

// Stops the tooltip timer after 1.5 seconds without activity. A visible tip keeps it running,
// since the poll is also what hides the tip. The unsigned subtraction stays right when the
// millisecond counter wraps round to 0.
void VornSchematicPluginAudioProcessorEditor::TooltipPolling::restIfIdle()
{
    auto& timer = pollingTimerOf(window);
    if (timer.isTimerRunning() && !window.isVisible() &&
        juce::Time::getMillisecondCounter() - lastActivityMs > tooltipRestAfterMs)
        timer.stopTimer();
}

void VornSchematicPluginAudioProcessorEditor::tickOnRefresh()
{
    // The timer would only add wake-ups of its own.
    stopTimer();
    const auto now = juce::Time::getMillisecondCounter();
    // At 60 Hz and a period of 33 ms, the refresh after 17 ms gives 17 + 5 = 22 and is skipped;
    // the one after 33 ms gives 38 and ticks.
    if (now - lastRefreshTickMs + refreshSlackMs < (juce::uint32) tickPeriod)
        return;
    lastRefreshTickMs = now;
    timerCallback();
}

void VornSchematicPluginAudioProcessorEditor::setUpWindow()
{
    images = vorn::editor::EditorImages::shared();

    sizeConstrainer.setSizeLimits(layout::minWidth, layout::minHeight, layout::maxWidth, layout::maxHeight);
    sizeConstrainer.setFixedAspectRatio(layout::aspectRatio);
    setConstrainer(&sizeConstrainer);
    setResizable(true, true);

    // Asks for the size kept by the processor, so a reopened editor comes back as it was left;
    // initialSize has the last word on what is used.
    const auto stored = processorRef.getStoredEditorSize().get();
    const auto initial = layout::initialSize(stored.width, stored.height);
    setSize(initial.x, initial.y);
    // Start from the size just set, or the first tick would take it for a resize.
    lastWidth = initial.x;
    lastHeight = initial.y;
    stableSizeTicks = 0;

    updateSizeButtonStates();
}

// The knobs from their rows, then the controls of their own; the order they are added in is the order
// they are drawn in.
void VornSchematicPluginAudioProcessorEditor::setUpFaceplateControls()
{
    for (auto& knob : knobs)
        configureHardwareKnob(knob);
    for (const auto& row : layout::children)
        if (row.kind == layout::ChildKind::knob)
            childComponent(row.child).setName(row.componentName);
    lfExtensionButton.setName(layout::rowOf(Child::lfExtensionButton).componentName);

    for (auto* c : std::initializer_list<juce::Component*>{
             &inputVuMeter, &outputVuMeter, &tubeHeatDisplay, &lfExtensionButton, &oversamplingSwitch,
             &powerButton, &smallSizeButton, &mediumSizeButton, &largeSizeButton, &presetBrowser})
        addAndMakeVisible(c);

    oversamplingSwitch.setName(layout::rowOf(Child::oversamplingSwitch).componentName);
    oversamplingSwitch.setLookAndFeel(&hardwareLookAndFeel);
    oversamplingSwitch.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    oversamplingSwitch.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // One whole step per choice, from 0 to the last index.
    oversamplingSwitch.setRange(0.0, (double) lastOversamplingChoice, 1.0);
    oversamplingSwitch.setRotaryParameters(oversamplingStartAngle, oversamplingEndAngle, true);
    oversamplingSwitch.setSliderSnapsToMousePosition(false);
    oversamplingSwitch.setColour(juce::Slider::thumbColourId, vorn::editor::knobCream);

    for (auto* toggle : {&lfExtensionButton, &powerButton})
    {
        // Text and stock colours are blanked, so a look that paints with these ids adds nothing
        // over the switch.
        toggle->setButtonText({});
        toggle->setClickingTogglesState(true);
        toggle->setLookAndFeel(&hardwareLookAndFeel);
        for (auto id : {juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                        juce::TextButton::textColourOffId, juce::TextButton::textColourOnId})
            toggle->setColour(id, juce::Colours::transparentBlack);
    }
}

void VornSchematicPluginAudioProcessorEditor::setUpSizeButtons()
{
    for (const auto& size : layout::skinSizes)
    {
        // The reference cast throws std::bad_cast if the layout names a component that is not a
        // button.
        auto& sizeButton = dynamic_cast<juce::Button&>(childComponent(size.button));
        sizeButton.setButtonText(size.label);
        sizeButton.setLookAndFeel(&hardwareLookAndFeel);
        sizeButton.setClickingTogglesState(true);
        // Within a radio group, lighting one button turns the others off.
        sizeButton.setRadioGroupId(layout::sizeButtonRadioGroup);
        sizeButton.setColour(juce::TextButton::buttonColourId, vorn::editor::sizeButtonColour);
        sizeButton.setColour(juce::TextButton::buttonOnColourId, vorn::editor::sizeButtonOnColour);
        sizeButton.setColour(juce::TextButton::textColourOffId,
                             vorn::editor::withAlphaByte(vorn::editor::hardwareInk, sizeButtonTextAlpha));
        sizeButton.setColour(juce::TextButton::textColourOnId, vorn::editor::hardwareInk);
        // Width and height are copied into the handler, so it does not refer back to the loop's
        // row.
        sizeButton.onClick = [this, width = size.width, height = size.height] { setSkinSize(width, height); };
    }
    updateSizeButtonStates();
}

// The preset browser sets up its display button itself; the rail's buttons step it, undo and compare.
void VornSchematicPluginAudioProcessorEditor::setUpRail()
{
    updatePresetDisplay();
    using Slot = VornSchematicPluginAudioProcessor::ComparisonSlot;
    previousPresetButton.onClick = [this] { presetBrowser.stepPreset(-1); };
    nextPresetButton.onClick = [this] { presetBrowser.stepPreset(1); };
    undoButton.onClick = [this] { processorRef.getEditHistory().undo(); };
    redoButton.onClick = [this] { processorRef.getEditHistory().redo(); };
    compareAButton.onClick = [this] { processorRef.selectComparisonSlot(Slot::a); };
    compareBButton.onClick = [this] { processorRef.selectComparisonSlot(Slot::b); };
    copyComparisonButton.onClick = [this]
    {
        // Copies from the slot in use to the other one: with A active, A goes over B.
        const auto active = processorRef.getComparisonSlot();
        processorRef.copyComparisonSlot(active, Comparison::other(active));
    };
    compareAButton.setButtonText(Comparison::letter(Slot::a));
    compareBButton.setButtonText(Comparison::letter(Slot::b));
    for (const auto& row : layout::railControls)
    {
        auto& railButton = railComponent(row.control);
        railButton.setName(row.componentName);
        railButton.setTitle(row.tooltip);
        railButton.setTooltip(row.tooltip);
        // The display, the lit slot and what can be undone show the click at once, not at the next tick.
        railButton.onClick = [this, act = std::move(railButton.onClick)]
        {
            act();
            updatePresetDisplay();
            updateRailStates();
        };
        addAndMakeVisible(railButton);
    }
    // Comes after the loop, because it replaces the copy button's tooltip and title with ones that
    // name the slots.
    updateRailStates();
}

// One attachment per parameter with a control, in registration order.
void VornSchematicPluginAudioProcessorEditor::attachControls()
{
    auto& tree = processorRef.getParameterTree();
    for (const auto& info : parameterTable)
    {
        // A parameter without a control gets no attachment and is passed over.
        const auto c = layout::childAttachedTo(info.which);
        if (!c)
            continue;
        auto& control = childComponent(*c);
        // Sliders and buttons need different attachment types, so the control's real type decides.
        // Creating an attachment also moves the control to the parameter's current value.
        if (auto* s = dynamic_cast<juce::Slider*>(&control))
            sliderAttachments.push_back(std::make_unique<SliderAttachment>(tree, info.id, *s));
        else
            buttonAttachments.push_back(
                std::make_unique<ButtonAttachment>(tree, info.id, dynamic_cast<juce::Button&>(control)));
    }

    // What users of hardware-style plug-ins expect: a value bubble while dragging and an accessible title.
    // (Double-click to default and the wheel come with the slider and its attachment.)
    for (const auto& row : layout::children)
    {
        const auto which = layout::parameterOf(row.child);
        if (!which)
            continue;
        auto& control = childComponent(row.child);
        // The accessible title is the parameter's own name, cut at 64 characters;
        // updateToggleDescription later puts it in front of the tooltip.
        if (auto* parameter = tree.getParameter(row.parameterId))
            control.setTitle(parameter->getName(64));
        if (auto* s = dynamic_cast<vorn::editor::HardwareSlider*>(&control))
        {
            // Shown while dragging, not on hover. Passing the editor as parent makes the bubble
            // its child and not a separate desktop window.
            s->setPopupDisplayEnabled(true, false, this);
            s->setParameterInfo(parameterInfo(*which));
        }
    }
}

void VornSchematicPluginAudioProcessorEditor::setUpWebsiteLink()
{
    websiteLinkButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Shows the domain alone, without scheme or path.
    websiteLinkButton.setTooltip("Open " + websiteAddress.getDomain());
    addAndMakeVisible(websiteLinkButton);
    websiteLinkButton.onClick = [this] { openWebsite(websiteAddress); };
    websiteLinkButton.setTitle("Open " + websiteAddress.getDomain());
}

// Keyboard reach: Tab follows the faceplate; a click does not take the focus, so the mark means keys.
// The editor itself takes the window's focus, so the focus never falls to the first control (the
// logo's link) unasked, and a click on the empty plate takes it from whichever control had it.
void VornSchematicPluginAudioProcessorEditor::setUpKeyboardFocus()
{
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
    showFocusMarks(false);
    // Listening to itself with nested events on brings clicks on the children to mouseDown too,
    // where the marks are hidden and the scale menu opens.
    addMouseListener(this, true);
    for (size_t i = 0; i < layout::focusOrder.size(); ++i)
    {
        auto& control = childComponent(layout::focusOrder[i]);
        // Gives 10, 20, 30 and so on. The count starts at 1 because an explicit order of 0 means
        // that none is set.
        control.setExplicitFocusOrder(((int) i + 1) * focusOrderSpacing);
        control.setWantsKeyboardFocus(true);
        control.setMouseClickGrabsKeyboardFocus(false);
    }
    // Has to follow the loop, which gives the preset display the order that the rail is numbered
    // from.
    orderRailFocus();
    presetBrowser.displayButton().setMouseClickGrabsKeyboardFocus(false);
    for (auto* size : {&smallSizeButton, &mediumSizeButton, &largeSizeButton})
    {
        size->setTitle("Window size " + size->getButtonText());
        size->setTooltip(size->getTitle());
    }
}

// The toggles tell screen readers and tooltips their value in words; the power switch also lights the lamp.
void VornSchematicPluginAudioProcessorEditor::setUpToggleDescriptions()
{
    // onStateChange also fires when the mouse enters or presses the button, so the methods called
    // here return early when nothing they show has changed.
    lfExtensionButton.onStateChange = [this]
    { updateToggleDescription(lfExtensionButton, Param::lfExtension); };
    powerButton.onStateChange = [this]
    {
        updateToggleDescription(powerButton, Param::power);
        showPowerState();
    };
    // The attachments set the toggles before these handlers existed, so the first state is shown
    // by hand.
    showPowerState();
    updateToggleDescription(lfExtensionButton, Param::lfExtension);
    updateToggleDescription(powerButton, Param::power);
}

VornSchematicPluginAudioProcessorEditor::~VornSchematicPluginAudioProcessorEditor()
{
    // The window can outlive the editor and would otherwise go on calling a deleted listener.
    if (windowListenedTo != nullptr)
        windowListenedTo->removeKeyListener(this);
    // Catches a resize made too recently for the tick to have stored it.
    storeSizeIfChanged();

    // The controls must let go of hardwareLookAndFeel before it is destroyed; JUCE asserts if a
    // look is deleted while in use.
    for (auto& knob : knobs)
        knob.setLookAndFeel(nullptr);
    for (auto* c :
         std::initializer_list<juce::Component*>{&oversamplingSwitch, &lfExtensionButton, &powerButton,
                                                 &smallSizeButton, &mediumSizeButton, &largeSizeButton})
        c->setLookAndFeel(nullptr);

    // Attachments refer to their controls and go first, whatever order the members are declared
    // in.
    sliderAttachments.clear();
    buttonAttachments.clear();
}

void VornSchematicPluginAudioProcessorEditor::orderRailFocus()
{
    // Tab reads the rail as the eye does, left to right, and ends on the preset display; the Tab cycle
    // stays inside the editor (a host's or the Standalone's own buttons wear no mark of ours).
    std::vector<const layout::RailRow*> rows;
    for (const auto& row : layout::railControls)
        rows.push_back(&row);
    // Sorts pointers to the rows by their place in the design, so the table's own order does not
    // affect Tab.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->design.x < b->design.x; });
    const auto displayOrder = presetBrowser.getExplicitFocusOrder();
    // With the display at 60 and seven rows, the first gets 53 and the last 59, right before the
    // display.
    auto order = displayOrder - (int) rows.size();
    // The display button inside the browser is the stop; the browser around it would be one more, unmarked.
    presetBrowser.setWantsKeyboardFocus(false);
    for (const auto* row : rows)
    {
        auto& control = railComponent(row->control);
        control.setExplicitFocusOrder(order++);
        control.setMouseClickGrabsKeyboardFocus(false);
    }
}

// Sets what all knobs share. The value range is not set here because the attachment brings it from
// the parameter, and the name comes from the layout rows.
void VornSchematicPluginAudioProcessorEditor::configureHardwareKnob(juce::Slider& slider)
{
    slider.setLookAndFeel(&hardwareLookAndFeel);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(knobStartAngle, knobEndAngle, true);
    slider.setColour(juce::Slider::thumbColourId, vorn::editor::knobCream);
    slider.setColour(juce::Slider::rotarySliderFillColourId, vorn::editor::knobCream);
    slider.setColour(juce::Slider::rotarySliderOutlineColourId, vorn::editor::knobOutline);
    addAndMakeVisible(slider);
}

void VornSchematicPluginAudioProcessorEditor::updateSizeButtonStates()
{
    // Without a value the editor is not on a screen, and every size stays on offer.
    const auto room = roomOnScreen();
    for (const auto& size : layout::skinSizes)
    {
        auto& button = dynamic_cast<juce::Button&>(childComponent(size.button));
        // No notification, or setting the light would count as a click and resize the window
        // again.
        button.setToggleState(layout::lightsSizeButton(size, getWidth(), getHeight()),
                              juce::dontSendNotification);
        // A size that the screen cannot hold at this scale is not offered.
        const auto fits =
            !room || vorn::editor::sizeThatFits({size.width, size.height}, appliedScale, *room) ==
                         juce::Point<int>(size.width, size.height);
        // A size fits when sizeThatFits hands it back unchanged; a smaller answer disables the
        // button.
        button.setEnabled(fits);
    }
}

void VornSchematicPluginAudioProcessorEditor::updateToggleDescription(juce::Button& toggle, Param which)
{
    auto* parameter = processorRef.getParameterTree().getParameter(idOf(which));
    if (parameter == nullptr)
        return;
    // Asks the button, not the parameter, so the words match what is lit; the parameter only turns
    // 0 or 1 into text.
    const auto position = toggle.getToggleState() ? 1 : 0;
    auto text = parameter->getText((float) position, 64);
    // The panel's word first, then the name hosts and typed values use.
    if (which == Param::lfExtension)
        text = juce::String(layout::lfExtensionPanelWords[(size_t) position]) + " (" + text + ")";
    if (toggle.getDescription() == text)
        return;
    toggle.setDescription(text);
    // Uses the title set in attachControls. The early return above means a title changed later
    // would not reach the tooltip until the toggle moves.
    toggle.setTooltip(toggle.getTitle() + ": " + text);
}

void VornSchematicPluginAudioProcessorEditor::showPowerState()
{
    const auto on = powerButton.getToggleState();
    // Nothing to do while the look already agrees with the switch, which spares a full repaint on
    // each hover.
    if (hardwareLookAndFeel.isPowered() == on)
        return;
    hardwareLookAndFeel.setPowered(on);
    inputVuMeter.powered = on;
    outputVuMeter.powered = on;
    // The whole editor is repainted because the plate picture depends on the power state too;
    // paintPlate renders it anew.
    repaint();
}

void VornSchematicPluginAudioProcessorEditor::storeSizeIfChanged()
{
    const auto width = getWidth(), height = getHeight();
    // An editor without an area must not overwrite the stored size.
    if (width <= 0 || height <= 0)
        return;
    if (processorRef.getStoredEditorSize().get() != StoredEditorSize::Size{width, height})
        processorRef.getStoredEditorSize().set({width, height});
}

void VornSchematicPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    paintPlate(g);
}

void VornSchematicPluginAudioProcessorEditor::paintBehind(juce::Graphics& g, const juce::Component& child)
{
    const juce::Graphics::ScopedSaveState state(g);
    // Moves the origin so that the child sees its own piece of the plate: for a child at (100, 40)
    // the plate's point (100, 40) lands on the child's (0, 0). It has to be a direct child, as the
    // position is relative to its parent. The saved state puts the origin back afterwards.
    g.setOrigin(-child.getPosition());
    paintPlate(g);
}

// Draws the faceplate from a picture kept in plateLayer and shared by paint and paintBehind. The
// picture is made in physical pixels, so it stays sharp on a scaled screen: 960 units at a factor
// of 1.25 become 1200 pixels.
void VornSchematicPluginAudioProcessorEditor::paintPlate(juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto powerOn = powerButton.getToggleState();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::roundToInt((float) width * scale),
               pixelHeight = juce::roundToInt((float) height * scale);
    if (width <= 0 || height <= 0 || pixelWidth <= 0 || pixelHeight <= 0)
        return;
    auto& layer = plateLayer;
    if (!layer.image.isValid() || layer.width != width || layer.height != height || layer.scale != scale ||
        layer.powerOn != powerOn)
    {
        // The image is not cleared, so paintFaceplate has to cover every pixel of it. All values
        // the condition above compares are stored with it; leaving one out would show an outdated
        // plate.
        layer = {juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, false), width, height, scale,
                 powerOn};
        ++plateGeneration;
        juce::Graphics plate(layer.image);
        // Width and height get separate factors because each was rounded: 961 units at 1.25 are
        // 1201.25, stored as 1201 pixels. The plate thus ends exactly at the image's edge.
        plate.addTransform(juce::AffineTransform::scale((float) pixelWidth / (float) width,
                                                        (float) pixelHeight / (float) height));
        vorn::editor::paintFaceplate(plate, images, width, height, powerOn);
    }
    // At one pixel per unit the picture is copied as it is, without resampling.
    if (pixelWidth == width && pixelHeight == height)
        g.drawImageAt(layer.image, 0, 0);
    else
        g.drawImageTransformed(layer.image,
                               juce::AffineTransform::scale((float) width / (float) pixelWidth,
                                                            (float) height / (float) pixelHeight));
}

// Places every child from its design rectangle. The first call can come from setSize in
// setUpWindow, before the children are added, so it relies on the members alone.
void VornSchematicPluginAudioProcessorEditor::resized()
{
    updateSizeButtonStates();
    const auto transform = layout::DesignTransform::forWindow(getWidth(), getHeight());
    for (const auto& row : layout::children)
        childComponent(row.child).setBounds(transform.toWindow(row.design));
    for (const auto& row : layout::railControls)
        railComponent(row.control).setBounds(transform.toWindow(row.design));
}

// Returns true when the key is an undo or redo key, even if the history is empty, so it does not
// travel on. Command or Ctrl with Z undoes; with Shift+Z or with Y it redoes; Shift+Y is left
// alone.
bool VornSchematicPluginAudioProcessorEditor::handleHistoryKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Alt is excluded because AltGr arrives as Ctrl with Alt on some keyboards, and it types
    // characters.
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto letter = juce::CharacterFunctions::toLowerCase((juce::juce_wchar) key.getKeyCode());
    auto& history = processorRef.getEditHistory();
    if (letter == 'z' && !mods.isShiftDown())
        history.undo();
    else if ((letter == 'z' && mods.isShiftDown()) || (letter == 'y' && !mods.isShiftDown()))
        history.redo();
    else
        return false;
    updatePresetDisplay();
    updateRailStates();
    return true;
}

bool VornSchematicPluginAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    if (handleHistoryKey(key))
        return true;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // The framework moves the focus once no one takes the key; the mark shows where it lands.
        showFocusMarks(true);
        // When a control has the focus, the framework's own Tab handling goes on from there. From
        // the editor itself, Tab goes to the first stop and Shift+Tab to the last.
        if (juce::Component::getCurrentlyFocusedComponent() != this)
            return false;
        childComponent(key.getModifiers().isShiftDown() ? layout::focusOrder.back()
                                                        : layout::focusOrder.front())
            .grabKeyboardFocus();
        return true;
    }
    // The comparison includes modifiers, so Shift+Space is passed on as well.
    if (key != juce::KeyPress(juce::KeyPress::spaceKey))
        return false;
    // Space is a host's transport key: it presses only a button the user can see has the focus.
    auto* button = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent());
    if (button == nullptr || !isParentOf(button) || !vorn::editor::hardware::showsFocusMark(*button))
        return false;
    // The click is posted as a message, so its handler runs after this method has returned.
    button->triggerClick();
    return true;
}

void VornSchematicPluginAudioProcessorEditor::mouseDown(const juce::MouseEvent& e)
{
    // Clicks on children arrive here too, so using the mouse anywhere in the editor hides the
    // marks.
    showFocusMarks(false);
    // A right-click on a size button offers the scale.
    for (const auto& size : layout::skinSizes)
        if (e.mods.isPopupMenu() && e.eventComponent == &childComponent(size.button))
            showScaleMenu(*e.eventComponent);
}

juce::File VornSchematicPluginAudioProcessorEditor::editorSettingsFile() const
{
    return vorn::editor::editorSettingsFileBeside(processorRef.getUserPresetStore().getFile());
}

void VornSchematicPluginAudioProcessorEditor::setScaleFactor(float newScale)
{
    // A scale from the host outranks the user's choice and the desktop's; applyScale skips both
    // once it is set.
    hostScale = newScale;
    applyScale();
}

void VornSchematicPluginAudioProcessorEditor::chooseScale(std::optional<float> scale)
{
    // Reads the settings before changing one of them, so the others are written back as they were.
    // No value means following the desktop. The file has to be written before applyScale, which
    // reads the choice from there.
    auto settings = vorn::editor::readEditorSettings(editorSettingsFile());
    settings.scale = scale;
    [[maybe_unused]] const auto written = vorn::editor::writeEditorSettings(editorSettingsFile(), settings);
    applyScale();
}

std::optional<juce::Point<int>> VornSchematicPluginAudioProcessorEditor::roomOnScreen() const
{
    auto* top = getTopLevelComponent();
    if (top == nullptr || !top->isOnDesktop())
        return std::nullopt;
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds());
    if (display == nullptr)
        return std::nullopt;
    // The window's own parts around the editor (the Standalone's title and notice bars) stay on the screen
    // too. Measured from the window they lag behind its layout while it is built, so a fixed allowance.
    const auto extra =
        top == this ? juce::Point<int>() : juce::Point<int>(windowPartsAllowance / 4, windowPartsAllowance);
    // In a window of its own with a user area of 1920 by 1040, this leaves 1900 by 960. An editor
    // that is itself the top-level component gets the whole area.
    return juce::Point<int>(display->userArea.getWidth(), display->userArea.getHeight()) - extra;
}

std::optional<vorn::editor::SizeConstrainer::Screen>
VornSchematicPluginAudioProcessorEditor::screenForSizing() const
{
    if (const auto room = roomOnScreen())
        return vorn::editor::SizeConstrainer::Screen{*room, appliedScale, getWidth()};
    return std::nullopt;
}

// Works out the scale, hands it to the base class and then shrinks the editor if it no longer
// fits. Runs when the host sets a scale, when the user picks one and when the editor moves to
// another window.
void VornSchematicPluginAudioProcessorEditor::applyScale()
{
    if (applyingScale)
        return;
    // Changing the scale or size can lead back into this method; the flag makes such calls return
    // at once and is reset on every way out.
    const juce::ScopedValueSetter<bool> busy(applyingScale, true);
    const auto room = roomOnScreen();
    // Off screen (an offline picture, a test) there is no desktop to follow.
    if (!room && !hostScale)
        return;
    vorn::editor::ScaleSources sources;
    sources.host = hostScale;
    if (!hostScale)
    {
        sources.user = vorn::editor::readEditorSettings(editorSettingsFile()).scale;
        sources.desktopText = vorn::platform::desktopTextScale();
        auto* top = getTopLevelComponent();
        if (const auto* display =
                top != nullptr && top->isOnDesktop()
                    ? juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds())
                    : nullptr)
            sources.display = (float) display->scale;
    }
    auto scale = vorn::editor::editorScaleFor(sources);
    // A scale set by the host is taken as it is; others are cut down to what the screen holds.
    if (room && !hostScale)
        scale = vorn::editor::scaleThatFits(scale, *room);
    if (std::abs(scale - appliedScale) > 1.0e-4f)
    {
        // Stored before the calls below, because sizing code that they set off reads appliedScale.
        appliedScale = scale;
        // The Standalone's window checks its on-screen size against the editor's limits, not knowing the
        // scale: the largest size is allowed as large as the scale makes it (the editor's own sizes stay
        // within the design's range, the window's resizing goes through them).
        if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            sizeConstrainer.setSizeLimits(layout::minWidth, layout::minHeight,
                                          (int) std::ceil((float) layout::maxWidth * std::max(1.0f, scale)),
                                          (int) std::ceil((float) layout::maxHeight * std::max(1.0f, scale)));
        // Names the base class on purpose: this class's own version would record the value as the
        // host's scale and shut out the user's choice.
        AudioProcessorEditor::setScaleFactor(scale);
    }
    if (room)
    {
        // Checked even when the scale stayed the same, since the editor may have moved to a
        // smaller screen.
        const auto fitted = vorn::editor::sizeThatFits({getWidth(), getHeight()}, appliedScale, *room);
        if (fitted != juce::Point<int>(getWidth(), getHeight()))
            setSize(fitted.x, fitted.y);
    }
    updateSizeButtonStates();
}

void VornSchematicPluginAudioProcessorEditor::showScaleMenu(juce::Component& at)
{
    const auto current = vorn::editor::readEditorSettings(editorSettingsFile()).scale;
    const auto desktop = vorn::platform::desktopTextScale();
    const auto percent = [](float scale) { return juce::String(juce::roundToInt(scale * 100.0f)) + " %"; };
    juce::PopupMenu menu;
    menu.addSectionHeader(hostScale ? "Scale (the host sets it)" : "Scale");
    // The menu is answered later, when the editor may already be closed; the pointer then reads as
    // null and the choice is dropped.
    const SafePointer<VornSchematicPluginAudioProcessorEditor> safe(this);
    menu.addItem("Follow the desktop (" + percent(desktop.value_or(1.0f)) + ")", !hostScale, !current,
                 [safe]
                 {
                     if (safe != nullptr)
                         safe->chooseScale(std::nullopt);
                 });
    // One entry per offered scale, with 1.25 shown as "125 %". The tick allows a difference of
    // 0.001 because a stored fraction need not come back bit for bit, and the entries are disabled
    // while the host sets the scale.
    for (const auto scale : vorn::editor::chosenScales)
        menu.addItem(percent(scale), !hostScale, current && std::abs(*current - scale) < 1.0e-3f,
                     [safe, scale]
                     {
                         if (safe != nullptr)
                             safe->chooseScale(scale);
                     });
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(at));
}

void VornSchematicPluginAudioProcessorEditor::showFocusMarks(bool shown)
{
    auto& editorProperties = getProperties();
    // The flag lives in the editor's properties, where drawing code can look it up. On the first
    // call it is missing, so it is written whatever the value.
    const auto* current = editorProperties.getVarPointer(vorn::editor::hardware::focusMarksShownProperty);
    if (current != nullptr && (bool) *current == shown)
        return;
    editorProperties.set(vorn::editor::hardware::focusMarksShownProperty, shown);
    // Only the focused control can wear the mark, so it alone is repainted.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && isParentOf(focused))
        focused->repaint();
}

void VornSchematicPluginAudioProcessorEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    if (window == windowListenedTo.getComponent())
        return;
    // Leaves the previous window first, or its keys would still arrive here after a move.
    if (windowListenedTo != nullptr)
        windowListenedTo->removeKeyListener(this);
    // An editor that is its own top-level component does not listen to itself; its keys already
    // reach it through the other keyPressed.
    windowListenedTo = window != this ? window : nullptr;
    if (windowListenedTo != nullptr)
        windowListenedTo->addKeyListener(this);
    // The new window may be on another screen, or the first one the editor is on, so scale and
    // room are worked out again.
    applyScale();
}

bool VornSchematicPluginAudioProcessorEditor::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Undo keys pressed while nothing inside the editor has the focus still reach it.
    if (!isShowing())
        return false;
    if (handleHistoryKey(key))
        return true;
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;
    showFocusMarks(true);
    // With the focus already inside the editor, the framework moves it; stepping in would throw it
    // back to the first stop.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && (focused == this || isParentOf(focused)))
        return false;
    const auto backwards = key.getModifiers().isShiftDown();
    childComponent(backwards ? layout::focusOrder.back() : layout::focusOrder.front()).grabKeyboardFocus();
    return true;
}

void VornSchematicPluginAudioProcessorEditor::setSkinSize(int width, int height)
{
    // Cuts the requested size to the screen before applying it; off screen it is used as asked.
    if (const auto room = roomOnScreen())
    {
        const auto fitted = vorn::editor::sizeThatFits({width, height}, appliedScale, *room);
        width = fitted.x;
        height = fitted.y;
    }
    setBounds(getX(), getY(), width, height);
    // Stored at once, without waiting for the ticks that a dragged size needs.
    storeSizeIfChanged();
    // Needed even if the size did not change, because resized is then not called and the click has
    // already moved the light.
    updateSizeButtonStates();
}

// One tick: compares what the processor reports with what is on show and updates the differences.
// Each part sets changed when it moved something, and followTheActivity uses that to choose the
// tick rate, so it has to come after them all.
void VornSchematicPluginAudioProcessorEditor::timerCallback()
{
    auto changed = false;
    if (!repaintedSinceOpening)
    {
        repaintedSinceOpening = true;
        changed = true;
        repaint();
    }

    if (watchedStateMoved())
    {
        changed = true;
        updatePresetDisplay();
        updateRailStates();
    }

    // Compares with the level the meter shows, not with the previous reading, so slow drifts add
    // up: of two steps of 0.0015 the first is skipped and the second, now 0.003 away, is shown.
    const auto feedMeter = [&changed](VintageVuMeter& meter, float v)
    {
        if (std::abs(v - meter.level) < vuRepaintThreshold)
            return;
        changed = true;
        meter.showLevel(v);
    };
    // Read once, so both meters and the heat display work from the same set of values.
    const auto readings = processorRef.meterReadings.read();
    feedMeter(inputVuMeter, shownLevel(readings.inputLevelLeft, readings.inputLevelRight));
    feedMeter(outputVuMeter, shownLevel(readings.outputLevelLeft, readings.outputLevelRight));

    const auto heat = std::clamp(readings.tubeHeat, 0.0f, 1.0f);
    const auto glow = std::clamp(readings.tubeGlow, 0.0f, 1.0f);
    // Either value moving by 0.01 is enough, and both are then passed on together.
    if (std::abs(heat - tubeHeatDisplay.heat) >= heatRepaintThreshold ||
        std::abs(glow - tubeHeatDisplay.glow) >= heatRepaintThreshold)
    {
        changed = true;
        tubeHeatDisplay.showHeat(heat, glow);
    }

    const auto width = getWidth(), height = getHeight();
    if (width > 0 && height > 0)
    {
        if (width != lastWidth || height != lastHeight)
        {
            lastWidth = width;
            lastHeight = height;
            // Each change of size starts the count again, so the sizes passed through during a
            // drag are not stored.
            stableSizeTicks = 0;
            changed = true;
        }
        else if (++stableSizeTicks == stableTicksBeforeStoring)
        {
            // The test is for equality, so this runs once per resting size and not on each tick
            // after it.
            storeSizeIfChanged();
        }
    }
    followTheActivity(changed);
    tooltipPolling.restIfIdle();
}

bool VornSchematicPluginAudioProcessorEditor::watchedStateMoved()
{
    auto moved = false;
    // Goes through all parameters without stopping at the first change; values left behind would
    // report a move again on the next tick.
    for (size_t i = 0; i < watchedParameters.size(); ++i)
        if (const auto value = watchedParameters[i]->getValue(); !(value == watchedValues[i]))
        {
            watchedValues[i] = value;
            moved = true;
        }
    const auto& history = processorRef.getEditHistory();
    // Gathers what the rail and the preset display depend on besides parameters, so one comparison
    // covers it.
    const Watched now{processorRef.getActivePreset().getRevision(), history.canUndo(), history.canRedo(),
                      (int) processorRef.getComparisonSlot()};
    if (now != watched)
    {
        watched = now;
        moved = true;
    }
    return moved;
}

void VornSchematicPluginAudioProcessorEditor::followTheActivity(bool changed)
{
    // Counts ticks without a change and stops at 30, so it cannot grow without end. A single
    // change sets it to 0 and brings back the 33 ms period.
    quietTicks = changed ? 0 : std::min(quietTicks + 1, quietTicksBeforeIdling);
    // tickOnRefresh reads this period too, so idling also slows ticks that come from the display.
    tickPeriod = quietTicks >= quietTicksBeforeIdling ? idleTickPeriodMs : tickPeriodMs;
    // A stopped timer (ticks from the display, an offline picture, a test ticking by hand) stays stopped.
    if (isTimerRunning() && getTimerInterval() != tickPeriod)
        startTimer(tickPeriod);
}

void VornSchematicPluginAudioProcessorEditor::updateRailStates()
{
    const auto& history = processorRef.getEditHistory();
    undoButton.setEnabled(history.canUndo());
    redoButton.setEnabled(history.canRedo());
    const auto active = processorRef.getComparisonSlot();
    // Without a notification, as these lights follow the slot and must not select it again.
    compareAButton.setToggleState(active == Comparison::Slot::a, juce::dontSendNotification);
    compareBButton.setToggleState(active == Comparison::Slot::b, juce::dontSendNotification);
    // The copy button's words change only with the slot, so the rest is skipped on most calls.
    // With A active it reads "AB" and its tooltip "Copy A to B".
    if (shownComparisonSlot == active)
        return;
    shownComparisonSlot = active;
    const auto from = juce::String(Comparison::letter(active));
    const auto to = juce::String(Comparison::letter(Comparison::other(active)));
    copyComparisonButton.setButtonText(from + to);
    copyComparisonButton.setTooltip("Copy " + from + " to " + to);
    // The accessible title repeats the tooltip, so a screen reader names the same direction.
    copyComparisonButton.setTitle(copyComparisonButton.getTooltip());
}

// The preset display and its menus belong to the preset browser.
void VornSchematicPluginAudioProcessorEditor::updatePresetDisplay()
{
    presetBrowser.updatePresetDisplay();
}

void VornSchematicPluginAudioProcessorEditor::showPresetMenu()
{
    presetBrowser.showPresetMenu();
}

void VornSchematicPluginAudioProcessorEditor::showDeleteUserPresetMenu()
{
    presetBrowser.showDeleteUserPresetMenu();
}

void VornSchematicPluginAudioProcessorEditor::showSaveUserPresetWindow()
{
    presetBrowser.showSaveUserPresetWindow();
}

// The result is passed on unread; what it stands for is settled in the preset browser.
void VornSchematicPluginAudioProcessorEditor::handlePresetMenuResult(int result)
{
    presetBrowser.handlePresetMenuResult(result);
}

void VornSchematicPluginAudioProcessorEditor::handleDeleteUserPresetMenuResult(int result)
{
    presetBrowser.handleDeleteUserPresetMenuResult(result);
}

// The typed name comes in as an argument, so this method does not need the window to be open.
void VornSchematicPluginAudioProcessorEditor::handleSaveUserPresetWindowResult(int result,
                                                                               const juce::String& typedName)
{
    presetBrowser.handleSaveUserPresetWindowResult(result, typedName);
}
