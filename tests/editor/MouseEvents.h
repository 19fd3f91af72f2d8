#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events as the window system delivers them to a component, for driving the real controls.
namespace vorn::test
{
inline juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> at, juce::ModifierKeys mods,
                                   int clicks = 1)
{
    // Distinct times: the slider ignores a second wheel event with the same time as the last.
    static juce::int64 tick = 0;
    const juce::Time now(juce::Time::getCurrentTime().toMilliseconds() + ++tick);
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            at,
            now,
            clicks,
            false};
}

// A press on the middle of a control, a drag up by pixels in a few moves, and the release.
inline void dragUp(juce::Component& control, float pixels)
{
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    control.mouseDown(mouseEvent(control, centre, {}));
    for (int move = 1; move <= 4; ++move)
        control.mouseDrag(mouseEvent(control, centre.translated(0.0f, -pixels * (float) move / 4.0f), {}));
    control.mouseUp(mouseEvent(control, centre.translated(0.0f, -pixels), {}));
}

// The wheel turned by a number of notches over the middle of a control.
inline void turnWheel(juce::Component& control, int notches)
{
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    for (int notch = 0; notch < notches; ++notch)
        control.mouseWheelMove(mouseEvent(control, centre, {}), {0.0f, 0.25f, false, false, false});
}
} // namespace vorn::test
