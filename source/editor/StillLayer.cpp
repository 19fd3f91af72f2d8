/*
 * Paints a component's unchanging parts into a picture and reuses it until the key of bounds,
 * scale, appearance and backdrop generation differs. A false result means that nothing was drawn,
 * so the caller has to paint the backdrop and the still parts itself.
 */
#include "editor/StillLayer.h"

#include <cmath>

namespace vorn::editor
{
bool StillLayer::draw(juce::Graphics& g, const juce::Component& owner, Backdrop& backdrop,
                      juce::uint32 appearance, const std::function<void(juce::Graphics&)>& paintStill)
{
    // A factor of 1.5 rounds to 2, misses it by 0.5 and is refused below; 2.00001 passes as 2.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto scale = juce::roundToInt(physicalScale);
    if (owner.getPeer() == nullptr || scale < 1 || std::abs(physicalScale - (float) scale) > 1.0e-4f ||
        owner.getWidth() <= 0 || owner.getHeight() <= 0)
        return false;

    const Key wanted{owner.getBounds(), scale, appearance, backdrop.backdropGeneration()};
    if (!picture.isValid() || key != wanted)
    {
        // An owner of 120 x 90 at scale 2 gets 240 x 180 pixels, while the transform lets both
        // painters keep to the owner's units.
        picture = juce::Image(juce::Image::ARGB, owner.getWidth() * scale, owner.getHeight() * scale, true);
        {
            juce::Graphics still(picture);
            still.addTransform(juce::AffineTransform::scale((float) scale));
            backdrop.paintBehind(still, owner);
            paintStill(still);
        }
        key = wanted;
        // Painting the backdrop may have painted the faceplate again, which moves its generation on.
        key.generation = backdrop.backdropGeneration();
    }
    if (scale == 1)
        g.drawImageAt(picture, 0, 0);
    else
        g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / (float) scale));
    return true;
}
} // namespace vorn::editor
