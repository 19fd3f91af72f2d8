#include "Lv2Description.h"

#include <charconv>
#include <vector>

namespace vorn::lv2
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

// Selectors and switches are declared atom:Int or atom:Bool (an Int, 0 or 1), so their values are
// integer literals: a host that reads "2.0" as an integer may take it as 0.
juce::String integer(double value)
{
    return juce::String(static_cast<juce::int64>(std::llround(value)));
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

// lv2:Plugin is a doap:Project, but validators that do not read the class tree want it said.
void declareProject(juce::String& ttl)
{
    ttl = ttl.replace("\n\ta lv2:Plugin ;\n", "\n\ta lv2:Plugin , doap:Project ;\n");
}

// The wrapper's factory presets store the program index under plug:Program; a property that the
// bundle uses is described in it (full IRIs, as the file's prefixes are JUCE's choice).
void describeProgramKey(juce::String& ttl)
{
    const juce::String subject("plug:Program\n");
    if (ttl.startsWith(subject) || ttl.contains("\n" + subject))
        return;
    if (!ttl.endsWith("\n"))
        ttl << "\n";
    ttl << "\n"
        << subject << "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        << "\trdfs:label \"Program\" ;\n"
        << "\trdfs:comment \"The factory program a preset recalls, by its index.\" ;\n"
        << "\trdfs:range <http://www.w3.org/2001/XMLSchema#int> .\n";
}

// The span of a predicate's object list in JUCE's layout: "\tPRED\n\t\tA ,\n\t\tB ;" or "\tPRED A , B ;".
juce::Range<int> objectListOf(const juce::String& ttl, const juce::String& predicate)
{
    const auto at = ttl.indexOf("\t" + predicate);
    if (at < 0)
        return {};
    const auto start = at + 1 + predicate.length();
    bool inIri = false;
    for (int i = start; i < ttl.length(); ++i)
    {
        const auto c = ttl[i];
        if (c == '<' || c == '>')
            inIri = c == '<';
        else if (!inIri && (c == ';' || c == '.'))
            return {start, i};
    }
    return {};
}

juce::StringArray objectsOf(const juce::String& ttl, const juce::String& predicate)
{
    const auto span = objectListOf(ttl, predicate);
    juce::StringArray objects;
    for (auto object : juce::StringArray::fromTokens(ttl.substring(span.getStart(), span.getEnd()), ",", ""))
        if (object.trim().isNotEmpty())
            objects.add(object.trim());
    return objects;
}

// Removes object from predicate's list, keeping JUCE's one-object-a-line layout. False when the list
// is missing or would be left empty.
bool removeObject(juce::String& ttl, const juce::String& predicate, const juce::String& object)
{
    const auto span = objectListOf(ttl, predicate);
    if (span.isEmpty())
        return false;
    auto objects = objectsOf(ttl, predicate);
    objects.removeString(object);
    if (objects.isEmpty())
        return false;
    ttl = ttl.substring(0, span.getStart()) + "\n\t\t" + objects.joinIntoString(" ,\n\t\t") + " " +
          ttl.substring(span.getEnd());
    return true;
}
} // namespace

juce::String describeParameter(const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const auto steps = stepValues(range);
    // Hosts such as Ardour take a property's kind from its value type, not from its port properties;
    // the wrapper reads Bool and Int values as it reads Float ones.
    const bool stepped = parameter.isBoolean() || !steps.empty();
    const auto valueType = parameter.isBoolean() ? "atom:Bool" : stepped ? "atom:Int" : "atom:Float";
    const auto value = [stepped](double v) { return stepped ? integer(v) : number(v); };
    juce::String ttl;
    ttl << blockHeader(parameter.getParameterID()) << "\trdfs:label " << quoted(parameter.getName(1024))
        << " ;\n"
        << "\trdfs:range " << valueType << " ;\n"
        << "\tlv2:default " << value(parameter.convertFrom0to1(parameter.getDefaultValue())) << " ;\n"
        << "\tlv2:minimum " << value(range.start) << " ;\n"
        << "\tlv2:maximum " << value(range.end);

    if (const auto unit = unitFor(parameter.getLabel()); unit.isNotEmpty())
        ttl << " ;\n\tunits:unit " << unit;

    // The wrapper maps a host's value through the parameter's own range, so the scale points carry
    // plain values (the choice index), not normalised ones.
    if (!steps.empty())
    {
        // lv2core gives lv2:portProperty the domain lv2:Port, but hosts such as JUCE's LV2 hosting
        // read lv2:enumeration on a parameter as "show the labels": it stays, and is the one
        // statement the validator is allowed to question. Integer and toggle follow from the type.
        ttl << " ;\n\tlv2:portProperty lv2:enumeration ;\n\tlv2:scalePoint";
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto text = parameter.getText(parameter.convertTo0to1(static_cast<float>(steps[i])), 1024);
            ttl << (i == 0 ? "" : " ,") << "\n\t\t[ rdfs:label " << quoted(text) << " ; rdf:value "
                << value(steps[i]) << " ]";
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
    declareProject(ttl);
    describeProgramKey(ttl);
    return juce::Result::ok();
}

juce::Result rewriteUiTtl(juce::String& ttl)
{
    // JUCE lists ui:noUserResize among the extension data of every editor, and opts:interface among
    // the features; the first is a feature (which JUCE also lists there for a fixed-size editor), the
    // second extension data, which the UI already lists. The wrapper answers both queries either way.
    if (!removeObject(ttl, "lv2:extensionData", "ui:noUserResize"))
        return juce::Result::fail("ui.ttl's extension data list cannot be rewritten");
    if (!removeObject(ttl, "lv2:optionalFeature", "opts:interface"))
        return juce::Result::fail("ui.ttl's optional feature list cannot be rewritten");
    return juce::Result::ok();
}
} // namespace vorn::lv2
