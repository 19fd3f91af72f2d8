/*
 * Turns keys, mouse, wheel, menu picks and typed text into changes of one slider value. Key steps,
 * the menu's default and typed values go through changeAsGesture, which clamps them and wraps each
 * in its own drag notification; a mouse drag runs inside the gesture the base slider opens on
 * press and closes on release. The dragging flag ties press, move and release together, so a press
 * that opened the menu or the value field moves nothing. A left press or a wheel turn hides the
 * key bubble before the framework shows its own.
 */
#include "editor/HardwareSlider.h"

#include "editor/Palette.h"
#include "editor/TypedValue.h"

namespace vorn::editor
{
namespace
{
constexpr double keyStep = 0.01, pageStep = 0.1;
} // namespace

// The framework's slider bubble shows only for the mouse; this one looks the same and shows for keys.
class HardwareSlider::ValueBubble : public juce::BubbleComponent, private juce::Timer
{
public:
    explicit ValueBubble(juce::Slider& control) : owner(control)
    {
        setAlwaysOnTop(true);
        setInterceptsMouseClicks(false, false);
        setAllowedPlacement(owner.getLookAndFeel().getSliderPopupPlacement(owner));
    }

    void show(const juce::String& newText)
    {
        // Text and font are set before setPosition, which calls getContentSize to size the bubble
        // from them. Restarting the timer on each call keeps the bubble up while keys repeat.
        text = newText;
        font = owner.getLookAndFeel().getSliderPopupFont(owner);
        setVisible(true);
        toFront(false);
        setPosition(&owner);
        repaint();
        startTimer(bubbleMs);
    }

    void getContentSize(int& w, int& h) override
    {
        w = font.getStringWidth(text) + 18;
        h = (int) (font.getHeight() * 1.6f);
    }

    void paintContent(juce::Graphics& g, int w, int h) override
    {
        g.setFont(font);
        g.setColour(owner.findColour(juce::TooltipWindow::textColourId, true));
        g.drawFittedText(text, {w, h}, juce::Justification::centred, 1);
    }

private:
    void timerCallback() override
    {
        stopTimer();
        setVisible(false);
    }

    juce::Slider& owner;
    juce::String text;
    juce::Font font;
};

HardwareSlider::HardwareSlider()
{
    setWantsKeyboardFocus(true);
    valueEntry.setJustification(juce::Justification::centred);
    valueEntry.setSelectAllWhenFocused(true);
    valueEntry.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xF0201A14));
    valueEntry.setColour(juce::TextEditor::textColourId, scaleCream);
    valueEntry.setColour(juce::TextEditor::outlineColourId, hardwareAmber);
    valueEntry.setColour(juce::TextEditor::focusedOutlineColourId, hardwareAmber);
    valueEntry.setTitle("Value");
    // Return commits, while Escape and a loss of focus both discard the text. Hiding the field can
    // itself take its focus, which is why cancelValueEntry ignores a field already hidden.
    valueEntry.onReturnKey = [this] { commitValueEntry(); };
    valueEntry.onEscapeKey = [this] { cancelValueEntry(); };
    valueEntry.onFocusLost = [this] { cancelValueEntry(); };
    addChildComponent(valueEntry);
}

// Defined here, where ValueBubble is complete, because the unique_ptr in the header cannot destroy
// a type it only knows by name.
HardwareSlider::~HardwareSlider() = default;

juce::Component* HardwareSlider::keyStepBubble() const
{
    return bubble != nullptr && bubble->isVisible() ? bubble.get() : nullptr;
}

void HardwareSlider::showKeyStepBubble()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (bubble == nullptr)
        bubble = std::make_unique<ValueBubble>(*this);
    // The bubble is a sibling of the slider, not a child, so it can reach past the slider's
    // bounds; it moves over if the slider has been given another parent.
    if (bubble->getParentComponent() != parent)
        parent->addChildComponent(*bubble);
    hideTooltips();
    bubble->show(getTextFromValue(getValue()));
}

void HardwareSlider::hideTooltips()
{
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* tooltips = dynamic_cast<juce::TooltipWindow*>(child))
                tooltips->hideTip();
}

bool HardwareSlider::isStepped() const
{
    return getInterval() >= 1.0;
}

void HardwareSlider::changeAsGesture(double newValue)
{
    const auto clamped = juce::jlimit(getMinimum(), getMaximum(), newValue);
    // At an end stop the clamped value equals the current one, so Up at the maximum sends the host
    // no empty gesture.
    if (clamped == getValue())
        return;
    const ScopedDragNotification gesture(*this);
    setValue(clamped, juce::sendNotificationSync);
}

bool HardwareSlider::keyPressed(const juce::KeyPress& key)
{
    const auto range = getMaximum() - getMinimum();
    // Written as !(range > 0.0) so that a NaN range is refused as well as an empty one. Returning
    // false lets the key travel on to the parent.
    if (!isEnabled() || !(range > 0.0))
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        showValueEntry();
        return true;
    }

    const auto fine = key.getModifiers().isShiftDown();
    const auto step = isStepped() ? getInterval() : range * keyStep * (fine ? fineFactor : 1.0);
    // A selector pages by whole steps: with interval 1 a range of 3 rounds 0.3 down to 0, so max
    // lifts the page to 1, while a range of 30 gives 3. Shift does not affect pages.
    const auto page = isStepped() ? std::max(getInterval(), std::round(range * pageStep)) : range * pageStep;
    const auto value = getValue();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        changeAsGesture(value + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        changeAsGesture(value - step);
    else if (code == juce::KeyPress::pageUpKey)
        changeAsGesture(value + page);
    else if (code == juce::KeyPress::pageDownKey)
        changeAsGesture(value - page);
    else if (code == juce::KeyPress::homeKey)
        changeAsGesture(getMinimum());
    else if (code == juce::KeyPress::endKey)
        changeAsGesture(getMaximum());
    else
        return false;
    showKeyStepBubble();
    return true;
}

juce::String HardwareSlider::typeAValueText()
{
    return juce::String::fromUTF8("Type a value\xe2\x80\xa6");
}

juce::PopupMenu HardwareSlider::createContextMenu()
{
    juce::PopupMenu menu;
    // The menu runs asynchronously and may outlive the slider, so its entries hold a SafePointer,
    // which turns null when the slider is deleted.
    const SafePointer<HardwareSlider> safe(this);
    menu.addItem(typeAValueText(),
                 [safe]
                 {
                     if (safe != nullptr)
                         safe->showValueEntry();
                 });
    menu.addItem("Default", parameterInfo != nullptr, false,
                 [safe]
                 {
                     if (safe != nullptr && safe->parameterInfo != nullptr)
                         safe->changeAsGesture((double) safe->parameterInfo->defaultValue);
                 });
    // Dropped first, so that without a host or a matching parameter ID no entries are left over
    // from the last menu.
    hostMenu.reset();
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
        editor != nullptr && parameterInfo != nullptr)
        if (auto host = editor->getHostContext(); host != nullptr)
            for (auto* parameter : editor->processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
                    withId != nullptr && withId->paramID == parameterInfo->id)
                    hostMenu = host->getContextMenuForParameter(parameter);
    if (hostMenu != nullptr)
    {
        // The host's own entries (automation, MIDI learn and the like) follow ours.
        const auto fromHost = hostMenu->getEquivalentPopupMenu();
        if (fromHost.getNumItems() > 0)
            menu.addSeparator();
        for (juce::PopupMenu::MenuItemIterator it(fromHost); it.next();)
            menu.addItem(it.getItem());
    }
    return menu;
}

void HardwareSlider::showContextMenu()
{
    hideTooltips();
    createContextMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withMousePosition());
}

void HardwareSlider::mouseDown(const juce::MouseEvent& e)
{
    // A right-click offers the value field too: window managers take Alt-click for moving windows.
    if (e.mods.isPopupMenu())
    {
        // Returning before dragging is set makes mouseDrag and mouseUp ignore the rest of this
        // press.
        showContextMenu();
        return;
    }
    if (e.mods.isAltDown())
    {
        showValueEntry();
        return;
    }
    if (bubble != nullptr)
        bubble->setVisible(false);
    dragging = true;
    lastDragPosition = e.position;
    // The drag is tracked as a 0 to 1 position rather than a value: where the value snaps to whole
    // steps, moves too small for a step would be lost if read back from it.
    dragProportion = valueToProportionOfLength(getValue());
    juce::Slider::mouseDown(e);
}

void HardwareSlider::mouseDrag(const juce::MouseEvent& e)
{
    // An Alt-click opened the value field: the press moves nothing.
    if (!dragging)
        return;
    // The drag is followed step by step, so pressing or releasing Shift midway never makes it jump.
    if (!isEnabled() || getSliderStyle() != RotaryHorizontalVerticalDrag)
    {
        juce::Slider::mouseDrag(e);
        return;
    }
    // Right and up both raise the value; y grows downwards, hence the swapped order. With a
    // sensitivity of 250, moving 5 right and 20 up adds 25 / 250 = 0.1, or 0.01 with Shift.
    const auto moved = (e.position.x - lastDragPosition.x) + (lastDragPosition.y - e.position.y);
    lastDragPosition = e.position;
    const auto speed = e.mods.isShiftDown() ? fineFactor : 1.0;
    dragProportion = juce::jlimit(0.0, 1.0, dragProportion + moved * speed / getMouseDragSensitivity());
    setValue(proportionOfLengthToValue(dragProportion), juce::sendNotificationSync);
}

void HardwareSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    dragging = false;
    juce::Slider::mouseUp(e);
}

void HardwareSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The bubble shows while the wheel turns, as it does while dragging, and the tooltip makes way.
    if (auto* parent = getParentComponent())
    {
        if (bubble != nullptr)
            bubble->setVisible(false);
        hideTooltips();
        // Enabling the hover popup and passing the event to mouseMove makes the framework show its
        // own bubble; mouseExit turns hover off again.
        setPopupDisplayEnabled(true, true, parent, bubbleMs);
        juce::Slider::mouseMove(e);
    }
    auto turned = wheel;
    if (e.mods.isShiftDown())
    {
        turned.deltaX *= (float) fineFactor;
        turned.deltaY *= (float) fineFactor;
    }
    juce::Slider::mouseWheelMove(e, turned);
}

void HardwareSlider::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);
    if (auto* parent = getParentComponent())
        setPopupDisplayEnabled(true, false, parent);
}

void HardwareSlider::focusGained(FocusChangeType)
{
    repaint();
}

void HardwareSlider::focusLost(FocusChangeType)
{
    repaint();
}

void HardwareSlider::resized()
{
    juce::Slider::resized();
    // A width of 100 gives 80, while 30 gives the minimum of 40. The inner max keeps jlimit's
    // upper bound from falling below its lower one.
    const auto width = juce::jlimit(40, std::max(40, getWidth()), juce::roundToInt(getWidth() * 0.8));
    valueEntry.setBounds(juce::Rectangle<int>(width, 22).withCentre(getLocalBounds().getCentre()));
    valueEntry.setFont(juce::Font(14.0f, juce::Font::bold));
}

juce::String HardwareSlider::getTooltip()
{
    // The bubble already shows the value; a tooltip would cover it with the same words.
    if (getCurrentPopupDisplay() != nullptr || keyStepBubble() != nullptr)
        return {};
    return getTitle() + ": " + getTextFromValue(getValue());
}

void HardwareSlider::showValueEntry()
{
    valueEntry.setText(getTextFromValue(getValue()), false);
    valueEntry.setVisible(true);
    valueEntry.toFront(false);
    // Only a component on screen can take the focus, so the field is made visible first and the
    // grab is skipped when it is not showing.
    if (isShowing())
        valueEntry.grabKeyboardFocus();
    valueEntry.selectAll();
}

bool HardwareSlider::commitValueEntry()
{
    if (parameterInfo == nullptr)
        return false;
    const auto value = parseTypedValue(*parameterInfo, valueEntry.getText());
    if (!value)
    {
        // Nonsense leaves the value; the field closes as if cancelled.
        cancelValueEntry();
        return false;
    }
    // Hidden before the focus moves, so an onFocusLost that follows finds the field closed and
    // cancelValueEntry does nothing. A number beyond the slider's range is clamped by
    // changeAsGesture.
    valueEntry.setVisible(false);
    changeAsGesture(*value);
    if (isShowing())
        grabKeyboardFocus();
    return true;
}

void HardwareSlider::cancelValueEntry()
{
    if (!valueEntry.isVisible())
        return;
    // Read before hiding, which would take the focus away. If the user has already clicked another
    // control, the focus stays there.
    const auto hadFocus = valueEntry.hasKeyboardFocus(false);
    valueEntry.setVisible(false);
    if (isShowing() && hadFocus)
        grabKeyboardFocus();
}
} // namespace vorn::editor
