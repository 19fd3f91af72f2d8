/*
 * Holds the editor's colours as constants, with one helper that puts the preset display's colours
 * on a LookAndFeel and one that makes translucent shades. Values are written 0xAARRGGBB, so the
 * first byte is the opacity and 0xFF is solid.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
// A declaration is enough for the reference parameter below, so this header does not pull in the
// GUI module.
class LookAndFeel;
}

// The editor's named colours: every colour the editor draws with that is not one of JUCE's own.
namespace vorn::editor
{
inline const juce::Colour hardwareInk{0xFF1A1916};
inline const juce::Colour hardwarePanel{0xFFB8B097};
inline const juce::Colour hardwarePanelDark{0xFF807763};
inline const juce::Colour hardwareAmber{0xFFE6862A};
inline const juce::Colour hardwareRed{0xFFC13825};
inline const juce::Colour hardwareGreen{0xFF50B14C};
inline const juce::Colour accentGold{0xFFD9B057};

// Knobs, selectors and buttons.
inline const juce::Colour knobCream{0xFFE0D097};
inline const juce::Colour knobOutline{0xFF0A0A09};
// 0xEB is 235 of 255, about 92 % opaque, so what lies beneath shows through a little.
inline const juce::Colour pointerCream{0xEBEADDA4};
inline const juce::Colour knobWedgeLight{0xFF3A3835};
inline const juce::Colour knobWedgeMiddle{0xFF242424};
inline const juce::Colour knobWedgeDark{0xFF161616};
inline const juce::Colour selectorDiscLight{0xFF3E3D36};
inline const juce::Colour selectorDiscDark{0xFF050606};
inline const juce::Colour vectorKnobBodyLight{0xFF58564B};
inline const juce::Colour vectorKnobBodyDark{0xFF040505};
inline const juce::Colour vectorKnobCapLight{0xFF2C2B26};
inline const juce::Colour vectorKnobCapDark{0xFF070808};
// Only 20 % opaque (0x33 is 51 of 255): it tints what is under it.
inline const juce::Colour vectorKnobBrassRing{0x33B88839};
inline const juce::Colour sizeButtonColour{0xFF988860};
inline const juce::Colour sizeButtonOnColour{0xFFCFBB80};
// These three also colour the menus, alert windows and text fields through styleMenusAndWindows,
// so a change here reaches them too.
inline const juce::Colour presetDisplayBackground{0xFF080908};
inline const juce::Colour presetDisplayBackgroundOn{0xFF4E442C};
inline const juce::Colour presetDisplayInk{0xFFE0C67E};

// Faceplate.
inline const juce::Colour letterboxColour{0xFF030404};
inline const juce::Colour cabinetTop{0xFF2A2D2B};
inline const juce::Colour cabinetBottom{0xFF050606};
inline const juce::Colour vectorPlateTop{0xFFE0D8BE};
inline const juce::Colour vectorPlateBottom{0xFF948971};
inline const juce::Colour vectorPanelTop{0xFF20221F};
inline const juce::Colour vectorPanelBottom{0xFF050606};
inline const juce::Colour railColour{0xFF090B0A};
inline const juce::Colour emblemInk{0xF5463527};
inline const juce::Colour logoInk{0xFF48392B};
inline const juce::Colour vectorOversamplingLight{0xFF2F2D27};
inline const juce::Colour vectorOversamplingDark{0xFF080807};
// Same RGB as rackCream, at 88 % opacity against 82 %; change both to keep them one cream.
inline const juce::Colour scaleCream{0xE0CFC292};
inline const juce::Colour rackCream{0xD1CFC292};

// VU meters.
inline const juce::Colour vuHousingLight{0xFF36322C};
inline const juce::Colour vuHousingDark{0xFF080808};
inline const juce::Colour vuBezelLight{0xFF0F0E0D};
inline const juce::Colour vuBezelDark{0xFF020202};
inline const juce::Colour vuVectorHousingLight{0xFF323027};
inline const juce::Colour vuVectorHousingDark{0xFF030404};
inline const juce::Colour vuFaceTop{0xFFEBDAA5};
inline const juce::Colour vuFaceMiddle{0xFFD2B87C};
inline const juce::Colour vuFaceBottom{0xFF8E764C};
inline const juce::Colour vuPivotCap{0xF5121212};
inline const juce::Colour vuPivotMask{0xFA080808};

// Tube-heat display.
inline const juce::Colour heatTrack{0xFF070807};
inline const juce::Colour heatBarMiddle{0xFFE2B736};

// Menus, alert windows and their fields and buttons in the preset display's dark glass and gold ink
// rather than the framework's grey.
void styleMenusAndWindows(juce::LookAndFeel& lookAndFeel);

// A translucent shade: the colour's RGB with its alpha byte replaced.
inline juce::Colour withAlphaByte(juce::Colour colour, juce::uint8 alpha)
{
    // The uint8 type picks the overload that takes a byte, not the one that takes a fraction from
    // 0 to 1. The old alpha is dropped, not multiplied in: scaleCream with 0x80 ends at 0x80, not
    // at half of 0xE0.
    return colour.withAlpha(alpha);
}
} // namespace vorn::editor
