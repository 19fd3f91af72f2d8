#pragma once

#include "editor/Lettering.h"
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

// How the editor makes a child.
enum class ChildKind
{
    knob,   // a knob or stepped selector made from its row alone: a HardwareSlider attached to its parameter
    member, // a member of the editor of its own
};

// The soft contact shadow painted under a control.
enum class Shadow
{
    none,
    mainKnob,
    rackKnob,
};

// The scale printed round a control.
enum class Scale
{
    none,
    numerals,    // 0 to 10 around a 130-unit knob
    elevenTicks, // tick ring around a 130-unit knob
    cutNumerals, // the three cut-frequency numerals
    gainTrim,    // dots and dB labels around a 102-unit knob
    positions,   // a selector's position names, the row's scalePadding out from it
};

enum class LegendStyle
{
    none,
    engraved,
    unit,         // engraved: the unit the parameter's values are written with
    silkScreened, // the rack's cream print over a dark drop
};

// A word printed on the panel for a child.
struct Legend
{
    LegendStyle style = LegendStyle::none;
    const char* text = nullptr; // none for a unit
    DesignRect area{};
    float height = 0.0f;
    float tracking = 0.0f; // silk screen only
};

struct ChildRow
{
    Child child;
    const char* memberName;    // for messages and test names
    const char* parameterId;   // from the parameter table; nullptr when not attached
    const char* componentName; // nullptr when the child keeps no name of ours
    DesignRect design;
    ChildKind kind = ChildKind::member;
    Shadow shadow = Shadow::none;
    Scale scale = Scale::none;
    float scalePadding = 0.0f;
    std::array<Legend, 3> legends{};
};

namespace rows
{
constexpr Legend engraved(const char* text, DesignRect area, float height)
{
    return {LegendStyle::engraved, text, area, height};
}
constexpr Legend unit(DesignRect area)
{
    return {LegendStyle::unit, nullptr, area, 15.0f};
}
constexpr Legend silkScreened(const char* text, DesignRect area, float height, float tracking)
{
    return {LegendStyle::silkScreened, text, area, height, tracking};
}

constexpr ChildRow knob(Child child, const char* memberName, Param which, const char* componentName,
                        DesignRect design, Shadow shadow, Scale scale, std::array<Legend, 3> legends)
{
    return {child,           memberName, idOf(which), componentName, design,
            ChildKind::knob, shadow,     scale,       0.0f,          legends};
}
constexpr ChildRow selector(Child child, const char* memberName, Param which, DesignRect design, Scale scale,
                            float scalePadding, std::array<Legend, 3> legends)
{
    return {child,           memberName,   idOf(which), "frequency-switch", design,
            ChildKind::knob, Shadow::none, scale,       scalePadding,       legends};
}
constexpr ChildRow member(Child child, const char* memberName, const char* parameterId,
                          const char* componentName, DesignRect design, std::array<Legend, 3> legends = {})
{
    return {child,        memberName,  parameterId, componentName, design, ChildKind::member,
            Shadow::none, Scale::none, 0.0f,        legends};
}
} // namespace rows

// One row per child: where it sits, what it is attached to and what the panel prints for it.
// clang-format off
inline constexpr std::array<ChildRow, childCount> children = []
{
    using namespace rows;
    using enum Child;
    constexpr auto mainKnob = Shadow::mainKnob, rackKnob = Shadow::rackKnob;
    using enum Scale;
    return std::array<ChildRow, childCount>{{
        knob(inputKnob, "inputKnob", Param::input, "primary-large-knob", {106, 618, 102, 102}, rackKnob, gainTrim,
             {silkScreened("INPUT", {102, 576, 110, 22}, 16.5f, 5.0f)}),
        knob(lowBoostKnob, "lowBoostKnob", Param::lowBoost, "primary-large-knob", {131, 233, 130, 130}, mainKnob, numerals,
             {engraved("BOOST", {131, 186, 130, 23}, 16), unit({172, 364, 48, 20})}),
        selector(lowFreqSwitch, "lowFreqSwitch", Param::lowFreq, {339, 233, 112, 112}, positions, 16.0f,
                 {engraved("FREQUENCY", {316, 186, 158, 20}, 16), unit({316, 205, 158, 18})}),
        knob(lowAttenKnob, "lowAttenKnob", Param::lowAtten, "primary-large-knob", {532, 233, 130, 130}, mainKnob, numerals,
             {engraved("CUT", {532, 186, 130, 23}, 16), unit({573, 364, 48, 20})}),
        knob(bandwidthKnob, "bandwidthKnob", Param::bandwidth, "large-knob", {330, 400, 130, 130}, mainKnob, elevenTicks,
             {engraved("SHARP", {303, 522, 90, 20}, 15), engraved("BROAD", {403, 522, 92, 20}, 15),
              engraved("BANDWIDTH", {300, 364, 190, 24}, 16)}),
        knob(highQKnob, "highQKnob", Param::highQ, "large-knob", {975, 400, 130, 130}, mainKnob, elevenTicks,
             {engraved("SHARP", {948, 522, 90, 20}, 15), engraved("BROAD", {1048, 522, 92, 20}, 15),
              engraved("HF Q", {961, 364, 158, 24}, 16)}),
        knob(highBoostKnob, "highBoostKnob", Param::highBoost, "primary-large-knob", {771, 233, 130, 130}, mainKnob, numerals,
             {engraved("BOOST", {771, 186, 130, 23}, 16), unit({812, 364, 48, 20})}),
        selector(highFreqSwitch, "highFreqSwitch", Param::highFreq, {984, 233, 112, 112}, positions, 16.0f,
                 {engraved("FREQUENCY", {961, 186, 158, 20}, 16), unit({961, 205, 158, 18})}),
        knob(highAttenKnob, "highAttenKnob", Param::highAtten, "primary-large-knob", {1182, 233, 130, 130}, mainKnob, numerals,
             {engraved("CUT", {1182, 186, 130, 23}, 16), unit({1223, 364, 48, 20})}),
        selector(highAttenFreqSwitch, "highAttenFreqSwitch", Param::highAttenFreq, {1202, 440, 90, 90}, cutNumerals, 0.0f,
                 {engraved("CUT FREQ", {1174, 402, 146, 24}, 16), unit({1174, 522, 146, 20})}),
        selector(highAttenSlopeSwitch, "highAttenSlopeSwitch", Param::highAttenSlope, {791, 440, 90, 90}, positions, 13.5f,
                 {engraved("CUT SLOPE", {763, 402, 146, 24}, 16), unit({760, 522, 146, 20})}),
        knob(outputKnob, "outputKnob", Param::output, "primary-large-knob", {1324, 618, 102, 102}, rackKnob, gainTrim,
             {silkScreened("OUTPUT", {1320, 576, 110, 22}, 16.5f, 5.0f)}),
        member(oversamplingSwitch, "oversamplingSwitch", idOf(Param::oversampling), "oversampling-switch", {723, 625, 90, 90},
               {silkScreened("OVERSAMPLING", {675, 594, 186, 22}, 16.0f, 5.0f)}),
        member(lfExtensionButton, "lfExtensionButton", idOf(Param::lfExtension), "lf-ext-switch", {168, 488, 56, 56}),
        member(powerButton, "powerButton", idOf(Param::power), nullptr, {267, 651, 38, 38}), // the whole lamp
        member(inputVuMeter, "inputVuMeter", nullptr, nullptr, {364, 578, 258, 164},
               {silkScreened("INPUT", {456, 570, 86, 18}, legibleHeight(11.5f), 4.0f)}),
        member(outputVuMeter, "outputVuMeter", nullptr, nullptr, {908, 578, 258, 164},
               {silkScreened("OUTPUT", {995, 570, 92, 18}, legibleHeight(11.5f), 4.0f)}),
        member(tubeHeatDisplay, "tubeHeatDisplay", nullptr, nullptr, {1344, 156, 126, 340}),
        member(smallSizeButton, "smallSizeButton", nullptr, nullptr, {1273, 94, 40, 34}),
        member(mediumSizeButton, "mediumSizeButton", nullptr, nullptr, {1317, 94, 40, 34}),
        member(largeSizeButton, "largeSizeButton", nullptr, nullptr, {1361, 94, 40, 34}),
        member(presetDisplayButton, "presetDisplayButton", nullptr, "preset-display-button", {1334, 16.5f, 178, 18}),
        member(websiteLinkButton, "websiteLinkButton", nullptr, "website-logo-link", {96, 50, 348, 96}),
    }};
}();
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

// The editor's knobs and stepped selectors, one per knob row, in the order of the rows.
inline constexpr int knobCount = []
{
    int count = 0;
    for (const auto& row : children)
        count += row.kind == ChildKind::knob ? 1 : 0;
    return count;
}();

inline constexpr size_t knobSlotOf(Child child)
{
    size_t slot = 0;
    for (size_t i = 0; i < (size_t) child; ++i)
        slot += children[i].kind == ChildKind::knob ? 1u : 0u;
    return slot;
}

namespace checks
{
constexpr bool childRowsFollowTheEnum()
{
    for (size_t i = 0; i < children.size(); ++i)
        if ((size_t) children[i].child != i)
            return false;
    return true;
}

constexpr bool knobsAreAttached()
{
    for (const auto& row : children)
        if (row.kind == ChildKind::knob && row.parameterId == nullptr)
            return false;
    return true;
}

// A control the keyboard cannot reach is one some users cannot use.
constexpr bool everyControlIsInTheFocusOrderOnce()
{
    for (const auto& row : children)
    {
        int places = 0;
        for (auto c : focusOrder)
            places += c == row.child ? 1 : 0;
        if (places > 1 || (row.parameterId != nullptr && places != 1))
            return false;
    }
    return true;
}

// Every parameter has its control: one hosts can automate but the panel cannot show would surprise.
constexpr bool everyParameterHasAControl()
{
    for (const auto& info : parameterTable)
    {
        int controls = 0;
        for (const auto& row : children)
            controls += row.parameterId != nullptr && std::string_view(row.parameterId) == info.id ? 1 : 0;
        if (controls != 1)
            return false;
    }
    return true;
}

static_assert(childRowsFollowTheEnum(), "children rows must be in the order of Child");
static_assert(everyParameterHasAControl(), "a parameter has no control on the faceplate, or two");
static_assert(knobsAreAttached(), "a knob row needs its parameter");
static_assert(everyControlIsInTheFocusOrderOnce(), "each control needs its one place in focusOrder");
} // namespace checks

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
