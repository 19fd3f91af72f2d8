#pragma once

#include "Render.h"

#include <initializer_list>
#include <map>
#include <optional>

namespace vorn::eq
{
// One way to read every command's options, so each parses numbers and repeats alike.
struct OptionSpec
{
    enum Kind
    {
        flag,     // --name
        single,   // --name VALUE, at most once
        repeated, // --name VALUE, any number of times, kept in order
    };
    const char* name;
    Kind kind;
};

// Thrown when -h or --help stands where an option may; main prints the usage.
struct HelpRequested
{
};

class CommandLine
{
public:
    // Throws UsageError for an unknown option, a missing value, or a single option given twice, and
    // HelpRequested for -h or --help. "--" ends the options: what follows is positional even when it
    // starts with "-". An option's value is taken as it is, "-h" and "--" included.
    CommandLine(const juce::StringArray& args, std::initializer_list<OptionSpec> options);

    juce::StringArray positional;

    bool has(const juce::String& name) const { return given.count(name) > 0; }
    std::optional<juce::String> value(const juce::String& name) const;
    juce::StringArray values(const juce::String& name) const;

private:
    std::map<juce::String, juce::StringArray> given;
};

// A file named on the command line, relative to the working folder. Throws UsageError for a relative
// name when the working folder's own name is not UTF-8, which would garble the path.
juce::File fileFromArgument(const juce::String& name);

// The one number syntax of the command line: an optional sign, decimal digits with an optional
// fraction and exponent ("48000", "-0.5", "1e5"), spaces around it ignored; no hex, inf or nan.
std::optional<double> parseNumber(const juce::String& text);
// A whole number in [low, high] in the same syntax ("1e3" is 1000).
std::optional<int> parseWholeNumber(const juce::String& text, int low, int high);

// The options render, response and snapshot share.
inline constexpr OptionSpec setOption{"--set", OptionSpec::repeated};
inline constexpr OptionSpec presetOption{"--preset", OptionSpec::single};
inline constexpr OptionSpec userPresetOption{"--user-preset", OptionSpec::single};
inline constexpr OptionSpec oversamplingOption{"--oversampling", OptionSpec::single};
ProcessorSettings processorSettingsFrom(const CommandLine& line);
// The measuring commands' --rate (48 kHz when not given); throws UsageError outside the rates read.
inline constexpr OptionSpec rateOption{"--rate", OptionSpec::single};
double sampleRateFrom(const CommandLine& line);
} // namespace vorn::eq
