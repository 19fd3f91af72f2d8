#include "Lv2Description.h"

#include <charconv>
#include <vector>

namespace lv2describe
{
namespace
{
// More scale points than this is a knob, not a selector.
constexpr int maxScalePoints = 32;

struct LabelUnit
{
    const char* label;
    const char* unit;
};

constexpr LabelUnit labelUnits[]{
    {"dB", "units:db"}, {"Hz", "units:hz"}, {"kHz", "units:khz"}, {"ms", "units:ms"}, {"%", "units:pc"}};

juce::String unitFor(const juce::String& label)
{
    for (const auto& row : labelUnits)
        if (label == row.label)
            return row.unit;
    return {};
}

// Six significant digits keep ranges readable (1, not 1.0000001) and whole steps exact.
juce::String number(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n").replace("\r", "\\r") +
           "\"";
}

bool isWhole(double value)
{
    return std::floor(value) == value;
}

// Whole-numbered steps from start to end (choice indices, switches, selector positions), or
// nothing for a continuous parameter.
std::vector<double> stepValues(const juce::NormalisableRange<float>& range)
{
    const double start = range.start, end = range.end, interval = range.interval;
    if (interval <= 0.0 || !isWhole(start) || !isWhole(interval) || !isWhole((end - start) / interval))
        return {};
    const auto count = static_cast<int>((end - start) / interval) + 1;
    if (count < 2 || count > maxScalePoints)
        return {};
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(start + i * interval);
    return values;
}

bool isTurtleName(const juce::String& id)
{
    return id.isNotEmpty() && !id.startsWithChar('-') &&
           id.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
}

juce::String blockHeader(const juce::String& id)
{
    return "plug:" + id + "\n\ta lv2:Parameter ;\n";
}

// JUCE writes `foaf:mbox <>` when no company mail is set, which hosts read as the file's own URI,
// and a bare address where a mailto: URI belongs.
void mendMailBox(juce::String& ttl)
{
    const auto open = ttl.indexOf("foaf:mbox <");
    if (open < 0)
        return;
    const auto addressStart = open + juce::String("foaf:mbox <").length();
    const auto close = ttl.indexOfChar(addressStart, '>');
    if (close < 0)
        return;
    const auto address = ttl.substring(addressStart, close);
    if (address.isEmpty())
    {
        const auto lineStart = ttl.substring(0, open).lastIndexOfChar('\n') + 1;
        const auto lineEnd = ttl.indexOfChar(open, '\n');
        ttl = ttl.substring(0, lineStart) + (lineEnd < 0 ? juce::String() : ttl.substring(lineEnd + 1));
    }
    else if (!address.startsWith("mailto:"))
    {
        ttl = ttl.substring(0, addressStart) + "mailto:" + ttl.substring(addressStart);
    }
}
} // namespace

juce::String describeParameter(const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const auto steps = stepValues(range);
    // Hosts such as Ardour take a property's kind from its value type, not from its port properties;
    // the wrapper reads Bool and Int values as it reads Float ones.
    const auto valueType = parameter.isBoolean() ? "atom:Bool" : !steps.empty() ? "atom:Int" : "atom:Float";
    juce::String ttl;
    ttl << blockHeader(parameter.getParameterID()) << "\trdfs:label " << quoted(parameter.getName(1024))
        << " ;\n"
        << "\trdfs:range " << valueType << " ;\n"
        << "\tlv2:default " << number(parameter.convertFrom0to1(parameter.getDefaultValue())) << " ;\n"
        << "\tlv2:minimum " << number(range.start) << " ;\n"
        << "\tlv2:maximum " << number(range.end);

    if (const auto unit = unitFor(parameter.getLabel()); unit.isNotEmpty())
        ttl << " ;\n\tunits:unit " << unit;

    // The wrapper maps a host's value through the parameter's own range, so the scale points carry
    // plain values (the choice index), not normalised ones.
    if (!steps.empty())
    {
        ttl << " ;\n\tlv2:portProperty lv2:integer , lv2:enumeration"
            << (parameter.isBoolean() ? " , lv2:toggled" : "") << " ;\n\tlv2:scalePoint";
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto text = parameter.getText(parameter.convertTo0to1(static_cast<float>(steps[i])), 1024);
            ttl << (i == 0 ? "" : " ,") << "\n\t\t[ rdfs:label " << quoted(text) << " ; rdf:value "
                << number(steps[i]) << " ]";
        }
    }
    ttl << " .\n\n";
    return ttl;
}

juce::Result rewriteDspTtl(juce::String& ttl, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            return juce::Result::fail("parameter " + parameter->getName(64) + " has no range to describe");

        const auto id = ranged->getParameterID();
        if (!isTurtleName(id))
            return juce::Result::fail("parameter ID \"" + id + "\" is not a plain Turtle name");

        const auto header = blockHeader(id);
        auto start = ttl.indexOf(header);
        while (start > 0 && ttl[start - 1] != '\n')
            start = ttl.indexOf(start + 1, header);
        if (start < 0)
            return juce::Result::fail("dsp.ttl does not describe parameter " + id);

        const auto end = ttl.indexOf(start, "\n\n");
        if (end < 0)
            return juce::Result::fail("the description of parameter " + id + " does not end");

        ttl = ttl.substring(0, start) + describeParameter(*ranged) + ttl.substring(end + 2);
    }

    int described = 0;
    for (const auto& line : juce::StringArray::fromLines(ttl))
        described += line == "\ta lv2:Parameter ;" ? 1 : 0;
    if (described != parameters.size())
        return juce::Result::fail("dsp.ttl describes " + juce::String(described) +
                                  " parameters, the processor has " + juce::String(parameters.size()));

    mendMailBox(ttl);
    return juce::Result::ok();
}
} // namespace lv2describe
