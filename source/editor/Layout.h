#pragma once

#include "parameters/Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

// The editor's geometry as data: every child's design rectangle, parameter and component name, the
// window sizes and the design-to-window transform. resized(), the attachments and the tests read these.
namespace vorn::editor::layout
{
inline constexpr float designWidth = 1536.0f;
inline constexpr float designHeight = 800.0f;

// Children of the editor that have a place on the faceplate, in the order of the rows below.
enum class Child
{
    inputKnob,
    lowBoostKnob,
    lowFreqSwitch,
    lowAttenKnob,
    bandwidthKnob,
    highQKnob,
    highBoostKnob,
    highFreqSwitch,
    highAttenKnob,
    highAttenFreqSwitch,
    highAttenSlopeSwitch,
    outputKnob,
    oversamplingSwitch,
    lfExtensionButton,
    powerButton,
    inputVuMeter,
    outputVuMeter,
    tubeHeatDisplay,
    smallSizeButton,
    mediumSizeButton,
    largeSizeButton,
    presetDisplayButton,
    websiteLinkButton,
};
inline constexpr int childCount = 23;

struct DesignRect
{
    float x, y, w, h;
    juce::Rectangle<float> toFloat() const { return {x, y, w, h}; }
};

struct ChildRow
{
    Child child;
    const char* memberName;    // for messages and test names
    const char* parameterId;   // from the parameter table; nullptr when not attached
    const char* componentName; // nullptr when the child keeps no name of ours
    DesignRect design;
};

// clang-format off
inline constexpr std::array<ChildRow, childCount> children{{
    {Child::inputKnob, "inputKnob", idOf(Param::input), "primary-large-knob", {106, 618, 102, 102}},
    {Child::lowBoostKnob, "lowBoostKnob", idOf(Param::lowBoost), "primary-large-knob", {131, 233, 130, 130}},
    {Child::lowFreqSwitch, "lowFreqSwitch", idOf(Param::lowFreq), "frequency-switch", {339, 233, 112, 112}},
    {Child::lowAttenKnob, "lowAttenKnob", idOf(Param::lowAtten), "primary-large-knob", {532, 233, 130, 130}},
    {Child::bandwidthKnob, "bandwidthKnob", idOf(Param::bandwidth), "large-knob", {330, 400, 130, 130}},
    {Child::highQKnob, "highQKnob", idOf(Param::highQ), "large-knob", {975, 400, 130, 130}},
    {Child::highBoostKnob, "highBoostKnob", idOf(Param::highBoost), "primary-large-knob", {771, 233, 130, 130}},
    {Child::highFreqSwitch, "highFreqSwitch", idOf(Param::highFreq), "frequency-switch", {984, 233, 112, 112}},
    {Child::highAttenKnob, "highAttenKnob", idOf(Param::highAtten), "primary-large-knob", {1182, 233, 130, 130}},
    {Child::highAttenFreqSwitch, "highAttenFreqSwitch", idOf(Param::highAttenFreq), "frequency-switch", {1202, 440, 90, 90}},
    {Child::highAttenSlopeSwitch, "highAttenSlopeSwitch", idOf(Param::highAttenSlope), "frequency-switch", {791, 440, 90, 90}},
    {Child::outputKnob, "outputKnob", idOf(Param::output), "primary-large-knob", {1324, 618, 102, 102}},
    {Child::oversamplingSwitch, "oversamplingSwitch", idOf(Param::oversampling), "oversampling-switch", {723, 625, 90, 90}},
    {Child::lfExtensionButton, "lfExtensionButton", idOf(Param::lfExtension), "lf-ext-switch", {168, 488, 56, 56}},
    {Child::powerButton, "powerButton", idOf(Param::power), nullptr, {267, 651, 38, 38}}, // the whole lamp
    {Child::inputVuMeter, "inputVuMeter", nullptr, nullptr, {364, 578, 258, 164}},
    {Child::outputVuMeter, "outputVuMeter", nullptr, nullptr, {908, 578, 258, 164}},
    {Child::tubeHeatDisplay, "tubeHeatDisplay", nullptr, nullptr, {1344, 156, 126, 340}},
    {Child::smallSizeButton, "smallSizeButton", nullptr, nullptr, {1273, 94, 40, 34}},
    {Child::mediumSizeButton, "mediumSizeButton", nullptr, nullptr, {1317, 94, 40, 34}},
    {Child::largeSizeButton, "largeSizeButton", nullptr, nullptr, {1361, 94, 40, 34}},
    {Child::presetDisplayButton, "presetDisplayButton", nullptr, "preset-display-button", {1334, 16.5f, 178, 18}},
    {Child::websiteLinkButton, "websiteLinkButton", nullptr, "website-logo-link", {96, 50, 348, 96}},
}};
// clang-format on

inline constexpr const ChildRow& rowOf(Child child)
{
    return children[(size_t) child];
}

// The parameter a child is attached to, if any.
inline constexpr std::optional<Param> parameterOf(Child child)
{
    const auto* id = rowOf(child).parameterId;
    if (id == nullptr)
        return std::nullopt;
    for (const auto& info : parameterTable)
        if (std::string_view(info.id) == id)
            return info.which;
    return std::nullopt;
}

// The panel's words for the transformer switch's positions; hosts show the parameter's own choice names.
inline constexpr std::array<const char*, 2> lfExtensionPanelWords{"STD", "EXT"};
static_assert(lfExtensionPanelWords.size() == lfExtensionChoices.size());

// The twelve knob sliders in member order (the order of their common set-up).
inline constexpr std::array<Child, 12> knobSliders{
    Child::inputKnob,     Child::lowBoostKnob,        Child::lowFreqSwitch,        Child::lowAttenKnob,
    Child::bandwidthKnob, Child::highQKnob,           Child::highBoostKnob,        Child::highFreqSwitch,
    Child::highAttenKnob, Child::highAttenFreqSwitch, Child::highAttenSlopeSwitch, Child::outputKnob};

// Tab order: the faceplate read left to right and top to bottom, then the rack.
inline constexpr std::array<Child, 20> focusOrder{Child::websiteLinkButton,  Child::presetDisplayButton,
                                                  Child::smallSizeButton,    Child::mediumSizeButton,
                                                  Child::largeSizeButton,    Child::lowBoostKnob,
                                                  Child::lowFreqSwitch,      Child::lowAttenKnob,
                                                  Child::highBoostKnob,      Child::highFreqSwitch,
                                                  Child::highAttenKnob,      Child::lfExtensionButton,
                                                  Child::bandwidthKnob,      Child::highAttenSlopeSwitch,
                                                  Child::highQKnob,          Child::highAttenFreqSwitch,
                                                  Child::inputKnob,          Child::powerButton,
                                                  Child::oversamplingSwitch, Child::outputKnob};

// The control a parameter is attached to, if it has one on the faceplate.
inline constexpr std::optional<Child> childAttachedTo(Param which)
{
    for (const auto& row : children)
        if (row.parameterId != nullptr && std::string_view(row.parameterId) == idOf(which))
            return row.child;
    return std::nullopt;
}

// The top rail's buttons left of the preset display, left to right: undo and redo, the A/B comparison,
// then the preset steps beside the display they step.
enum class RailControl
{
    previousPreset,
    nextPreset,
    undo,
    redo,
    compareA,
    compareB,
    copyComparison,
};
inline constexpr int railControlCount = 7;

struct RailRow
{
    RailControl control;
    const char* componentName;
    const char* tooltip; // the copy button's names the way it copies at the time
    DesignRect design;
};

// clang-format off
inline constexpr std::array<RailRow, railControlCount> railControls{{
    {RailControl::previousPreset, "preset-previous-button", "Previous preset", {1276, 14.5f, 26, 22}},
    {RailControl::nextPreset, "preset-next-button", "Next preset", {1304, 14.5f, 26, 22}},
    {RailControl::undo, "undo-button", "Undo (Ctrl+Z)", {1080, 14.5f, 26, 22}},
    {RailControl::redo, "redo-button", "Redo (Ctrl+Shift+Z)", {1108, 14.5f, 26, 22}},
    {RailControl::compareA, "compare-a-button", "Compare: setting A", {1152, 14.5f, 26, 22}},
    {RailControl::compareB, "compare-b-button", "Compare: setting B", {1180, 14.5f, 26, 22}},
    {RailControl::copyComparison, "compare-copy-button", "Copy A to B", {1208, 14.5f, 46, 22}},
}};
// clang-format on

inline constexpr const RailRow& railRowOf(RailControl control)
{
    return railControls[(size_t) control];
}

inline constexpr bool railRowsFollowTheEnum()
{
    for (size_t i = 0; i < railControls.size(); ++i)
        if ((size_t) railControls[i].control != i)
            return false;
    return true;
}
static_assert(railRowsFollowTheEnum());

// ------------------------------------------------------------------ window sizes

struct SkinSize
{
    const char* label; // the size button's letter
    Child button;
    int width, height;
    int alsoWidth, alsoHeight; // a second size that lights the same button
};

inline constexpr std::array<SkinSize, 3> skinSizes{{
    {"S", Child::smallSizeButton, 960, 500, 760, 396},
    {"M", Child::mediumSizeButton, 1152, 600, 840, 438},
    {"L", Child::largeSizeButton, 1536, 800, 980, 510},
}};

inline constexpr int minWidth = 960, maxWidth = 1536;
inline constexpr int minHeight = 500, maxHeight = 800;
inline constexpr double aspectRatio = 1.92;
inline constexpr int defaultWidth = 1152, defaultHeight = 600;
inline constexpr int sizeButtonRadioGroup = 7401;

inline constexpr bool lightsSizeButton(const SkinSize& size, int width, int height)
{
    return (width == size.width && height == size.height) ||
           (width == size.alsoWidth && height == size.alsoHeight);
}

// The size the editor opens at for a stored size; each dimension falls back or clamps on its own.
inline juce::Point<int> initialSize(int storedWidth, int storedHeight)
{
    const auto width = storedWidth > 0 ? std::clamp(storedWidth, minWidth, maxWidth) : defaultWidth;
    const auto height = storedHeight > 0 ? std::clamp(storedHeight, minHeight, maxHeight) : defaultHeight;
    return {width, height};
}

// ------------------------------------------------------------------ design space to window

// Nearest integer, an exact half going to the even neighbour.
inline int roundHalfEven(float value)
{
    const auto below = std::floor(value);
    const auto fraction = value - below;
    auto result = below;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(below, 2.0f) != 0.0f))
        result += 1.0f;
    return (int) result;
}

// Uniform scale of the design space into a window, centred (letterboxed when the aspect differs).
struct DesignTransform
{
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    static DesignTransform forWindow(int width, int height)
    {
        const auto s = std::min((float) width / designWidth, (float) height / designHeight);
        return {s, ((float) width - designWidth * s) / 2.0f, ((float) height - designHeight * s) / 2.0f};
    }

    juce::Rectangle<int> toWindow(DesignRect r) const
    {
        return {roundHalfEven(offsetX + r.x * scale), roundHalfEven(offsetY + r.y * scale),
                roundHalfEven(r.w * scale), roundHalfEven(r.h * scale)};
    }

    // For painting: design units to window pixels.
    juce::AffineTransform toAffine() const
    {
        return juce::AffineTransform::scale(scale).translated(offsetX, offsetY);
    }
};
} // namespace vorn::editor::layout
