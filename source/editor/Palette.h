#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's named colours.
namespace vorneditor
{
inline const juce::Colour hardwareInk{0xFF1A1916};
inline const juce::Colour hardwarePanel{0xFFB8B097};
inline const juce::Colour hardwarePanelDark{0xFF807763};
inline const juce::Colour hardwareAmber{0xFFE6862A};
inline const juce::Colour hardwareRed{0xFFC13825};
inline const juce::Colour hardwareGreen{0xFF50B14C};
inline const juce::Colour accentGold{0xFFD9B057};

// A translucent shade: the colour's RGB with its alpha byte replaced.
inline juce::Colour withAlphaByte(juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha(alpha);
}
} // namespace vorneditor
