#include "Options.h"

#include "AudioInput.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>

namespace vorn::eq
{
CommandLine::CommandLine(const juce::StringArray& args, std::initializer_list<OptionSpec> options)
{
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (optionsEnded || !(arg.startsWith("--") || arg == "-h"))
        {
            positional.add(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h")
            throw HelpRequested{};
        const auto* spec = std::find_if(options.begin(), options.end(),
                                        [&arg](const OptionSpec& option) { return arg == option.name; });
        if (spec == options.end())
            throw UsageError{"unknown option " + arg};
        if (spec->kind != OptionSpec::repeated && has(arg))
            throw UsageError{arg + " is given twice; give it once"};
        if (spec->kind == OptionSpec::flag)
        {
            given[arg].add({});
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError{arg + " needs a value"};
        given[arg].add(args[++i]);
    }
}

std::optional<juce::String> CommandLine::value(const juce::String& name) const
{
    const auto found = given.find(name);
    if (found == given.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second[0];
}

juce::StringArray CommandLine::values(const juce::String& name) const
{
    const auto found = given.find(name);
    return found == given.end() ? juce::StringArray{} : found->second;
}

juce::File fileFromArgument(const juce::String& name)
{
    if (!juce::File::isAbsolutePath(name) && !vorn::platform::currentFolderNameIsText())
        throw UsageError{"the working folder's name is not UTF-8, so '" + name +
                         "' cannot be found from it; give an absolute path or rename the folder"};
    return juce::File::getCurrentWorkingDirectory().getChildFile(name);
}

std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    size_t at = 0;
    const auto digitsFrom = [&trimmed](size_t from)
    {
        auto to = from;
        while (to < trimmed.size() && trimmed[to] >= '0' && trimmed[to] <= '9')
            ++to;
        return to - from;
    };
    if (at < trimmed.size() && (trimmed[at] == '+' || trimmed[at] == '-'))
        ++at;
    const auto numberStart = at;
    auto wholeDigits = digitsFrom(at);
    at += wholeDigits;
    size_t fractionDigits = 0;
    if (at < trimmed.size() && trimmed[at] == '.')
    {
        fractionDigits = digitsFrom(++at);
        at += fractionDigits;
    }
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    if (at < trimmed.size() && (trimmed[at] == 'e' || trimmed[at] == 'E'))
    {
        ++at;
        if (at < trimmed.size() && (trimmed[at] == '+' || trimmed[at] == '-'))
            ++at;
        const auto exponentDigits = digitsFrom(at);
        if (exponentDigits == 0)
            return std::nullopt;
        at += exponentDigits;
    }
    if (at != trimmed.size())
        return std::nullopt;

    // from_chars ignores the locale, which strtod would not; it takes no '+'.
    double value = 0.0;
    const auto* first = trimmed.data() + numberStart;
    const auto [end, error] = std::from_chars(first, trimmed.data() + trimmed.size(), value);
    if (error != std::errc{} || end != trimmed.data() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return numberStart > 0 && trimmed[0] == '-' ? -value : value;
}

std::optional<int> parseWholeNumber(const juce::String& text, int low, int high)
{
    const auto value = parseNumber(text);
    if (!value || *value != std::floor(*value) || *value < low || *value > high)
        return std::nullopt;
    return static_cast<int>(*value);
}

ProcessorSettings processorSettingsFrom(const CommandLine& line)
{
    ProcessorSettings settings;
    for (const auto& set : line.values(setOption.name))
    {
        if (!set.contains("="))
            throw UsageError{"--set expects id=value, got '" + set + "'"};
        settings.sets.emplace_back(set.upToFirstOccurrenceOf("=", false, false).trim(),
                                   set.fromFirstOccurrenceOf("=", false, false));
    }
    settings.oversampling = line.value(oversamplingOption.name).value_or("");
    settings.factoryPreset = line.value(presetOption.name).value_or("");
    settings.userPreset = line.value(userPresetOption.name).value_or("");
    return settings;
}
double sampleRateFrom(const CommandLine& line)
{
    const auto rateText = line.value("--rate").value_or("48000");
    const auto rate = parseNumber(rateText).value_or(0.0);
    if (rate < minSampleRate || rate > maxSampleRate)
        throw UsageError{"--rate expects a sample rate from " + juce::String(minSampleRate, 0) + " to " +
                         juce::String(maxSampleRate, 0) + " Hz, got '" + rateText + "'"};
    return rate;
}
} // namespace vorn::eq
