#include "editor/TypedValue.h"

#include "editor/Layout.h"

#include <cmath>

namespace vorn::editor
{
namespace
{
// A number and the unit after it, in lower case without spaces; a "k" prefix is applied to the number.
struct Quantity
{
    double number = 0.0;       // as written
    double scaledNumber = 0.0; // with a kilo prefix applied
    juce::String unit;         // "db", "hz", "x", "db/oct", ...
};

juce::String squeezed(const juce::String& text)
{
    return text.removeCharacters(" \t").toLowerCase();
}

std::optional<Quantity> readQuantity(const juce::String& typed)
{
    // A typographic minus and a decimal comma are what some keyboards give.
    auto text =
        squeezed(typed).replace(juce::CharPointer_UTF8("\xe2\x88\x92"), "-").replaceCharacter(',', '.');
    int end = 0;
    if (text[end] == '+' || text[end] == '-')
        ++end;
    int digits = 0, points = 0;
    while (juce::CharacterFunctions::isDigit(text[end]) || text[end] == '.')
    {
        digits += text[end] == '.' ? 0 : 1;
        points += text[end] == '.' ? 1 : 0;
        ++end;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;

    Quantity q;
    q.number = text.substring(0, end).getDoubleValue();
    q.scaledNumber = q.number;
    q.unit = text.substring(end);
    if (q.unit.startsWith("k"))
    {
        q.scaledNumber *= 1000.0;
        q.unit = q.unit.substring(1);
    }
    if (!std::isfinite(q.number))
        return std::nullopt;
    return q;
}

juce::String positionName(const ParameterInfo& info, int index)
{
    if (info.kind == ParameterKind::choice)
        return info.choices[(size_t) index];
    return info.text != nullptr ? info.text((float) index) : juce::String(index);
}

struct Position
{
    int index = 0;
    double distance = 0.0; // from the number typed; 0 when named
};

std::optional<Position> nearestPosition(const ParameterInfo& info, const juce::String& typed)
{
    const auto first = (int) info.start, last = (int) info.end;
    const auto wanted = squeezed(typed);
    for (int i = first; i <= last; ++i)
        if (squeezed(positionName(info, i)) == wanted)
            return Position{i};
    // The panel prints its own words for the transformer switch.
    if (info.which == Param::lfExtension)
        for (size_t i = 0; i < layout::lfExtensionPanelWords.size(); ++i)
            if (squeezed(layout::lfExtensionPanelWords[i]) == wanted)
                return Position{(int) i};

    // A number: the position whose printed number (with or without its prefix) is nearest.
    const auto q = readQuantity(typed);
    if (!q)
        return std::nullopt;
    std::optional<int> nearest;
    double nearestDistance = 0.0;
    for (int i = first; i <= last; ++i)
    {
        const auto position = readQuantity(positionName(info, i));
        if (!position)
            continue;
        if (q->unit.isNotEmpty() && !position->unit.startsWith(q->unit))
            continue;
        // "10" and "10 kHz" both mean the 10 kHz position; "10000 Hz" too.
        const auto bare = q->unit.isEmpty() && q->scaledNumber == q->number;
        const auto distance = bare ? std::min(std::abs(q->number - position->number),
                                              std::abs(q->number - position->scaledNumber))
                                   : std::abs(q->scaledNumber - position->scaledNumber);
        if (!nearest || distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    return Position{*nearest, nearestDistance};
}

std::optional<Quantity> continuousQuantity(const ParameterInfo& info, const juce::String& typed)
{
    const auto q = readQuantity(typed);
    if (!q)
        return std::nullopt;
    const auto unit = squeezed(info.unit);
    // No continuous control here is in hertz, so a kilo prefix is a slip, not a value.
    if ((q->unit.isNotEmpty() && q->unit != unit) || q->scaledNumber != q->number)
        return std::nullopt;
    return q;
}

bool isStepped(const ParameterInfo& info)
{
    return info.kind != ParameterKind::number || info.step >= 1.0f;
}
} // namespace

std::optional<float> parseTypedValue(const ParameterInfo& info, const juce::String& typed)
{
    if (isStepped(info))
    {
        const auto position = nearestPosition(info, typed);
        return position ? std::optional<float>((float) position->index) : std::nullopt;
    }
    const auto q = continuousQuantity(info, typed);
    return q ? std::optional<float>(std::clamp((float) q->scaledNumber, info.start, info.end)) : std::nullopt;
}

std::optional<double> readTypedValue(const ParameterInfo& info, const juce::String& typed)
{
    if (isStepped(info))
    {
        const auto position = nearestPosition(info, typed);
        return position && position->distance == 0.0 ? std::optional<double>(position->index) : std::nullopt;
    }
    const auto q = continuousQuantity(info, typed);
    return q ? std::optional<double>(q->scaledNumber) : std::nullopt;
}
} // namespace vorn::editor
