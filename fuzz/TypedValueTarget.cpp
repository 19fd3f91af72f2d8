#include "FuzzTargets.h"
#include "Options.h"
#include "editor/TypedValue.h"

#include <cmath>

namespace vorn::fuzz
{
namespace
{
// Bytes as text the way a text field could hold them: UTF-8 where valid, otherwise one character each.
juce::String textOf(const std::uint8_t* data, std::size_t size)
{
    if (const auto text = vorn::eq::argumentText(reinterpret_cast<const char*>(data), size))
        return *text;
    juce::String text;
    for (std::size_t i = 0; i < size; ++i)
        text += juce::String::charToString((juce::juce_wchar) data[i]);
    return text;
}

bool isStepped(const ParameterInfo& info)
{
    return info.kind != ParameterKind::number || info.step >= 1.0f;
}
} // namespace

std::string checkTypedValue(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    // The first byte picks the control, the rest is what the user typed into it.
    const auto& info = parameterTable[data[0] % parameterTable.size()];
    const auto typed = textOf(data + 1, size - 1);
    const auto name = std::string(info.id) + " '" + typed.substring(0, 60).toStdString() + "'";

    const auto value = vorn::editor::parseTypedValue(info, typed);
    const auto exact = vorn::editor::readTypedValue(info, typed);
    if (value.has_value() != exact.has_value() && !(isStepped(info) && value && !exact))
        return name + ": the clamped and the exact readings disagree on whether it is a value";
    if (!value)
        return {};
    if (!std::isfinite(*value) || *value < info.start || *value > info.end)
        return name + " gave " + std::to_string(*value) + ", outside the control's range";
    if (isStepped(info) && *value != std::floor(*value))
        return name + " gave " + std::to_string(*value) + ", between two positions";
    if (exact)
    {
        if (!std::isfinite(*exact))
            return name + " read as " + std::to_string(*exact);
        if (std::clamp((float) *exact, info.start, info.end) != *value)
            return name + ": the exact reading " + std::to_string(*exact) + " is not the value " +
                   std::to_string(*value) + " unclamped";
    }
    // Spaces around what was typed change nothing.
    if (vorn::editor::parseTypedValue(info, "  " + typed + " ") != value)
        return name + " reads otherwise with spaces around it";
    return {};
}
} // namespace vorn::fuzz
