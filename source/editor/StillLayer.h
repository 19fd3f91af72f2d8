#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorn::editor
{
// What lies behind a meter: the faceplate, painted the way the editor paints it.
class Backdrop
{
public:
    virtual ~Backdrop() = default;
    // Paints what lies behind child over child's bounds, in child's coordinates.
    virtual void paintBehind(juce::Graphics& g, const juce::Component& child) = 0;
    // Moves on whenever paintBehind would paint something else (new pictures, a faceplate painted again).
    virtual juce::uint32 backdropGeneration() const = 0;
};

// A meter's still parts over its backdrop, kept as one opaque picture, so that a moving needle or bar
// repaints a few pixels instead of the face, its gradients and its pictures. The backdrop's pixels are
// copied into it and the still parts drawn over them as they would be over the window. Gradients and
// stretched pictures round by a level here and there with the pixel a paint starts at, which on screen
// is wherever a repaint's region begins; offline pictures (snapshots) paint directly and stay the same
// pixel for pixel.
class StillLayer
{
public:
    // Draws the kept picture (painting it again first if the owner's size, place, scale, appearance or
    // backdrop changed) and returns true; returns false, drawing nothing, off screen and where the
    // window's scale is not a whole number (a picture could not line up with its pixels).
    bool draw(juce::Graphics& g, const juce::Component& owner, Backdrop& backdrop, juce::uint32 appearance,
              const std::function<void(juce::Graphics&)>& paintStill);
    void forget() { key = {}; }

private:
    struct Key
    {
        juce::Rectangle<int> bounds;
        int scale = 0;
        juce::uint32 appearance = 0, generation = 0;
        bool operator==(const Key&) const = default;
    };
    Key key;
    juce::Image picture;
};
} // namespace vorn::editor
