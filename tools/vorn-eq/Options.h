#pragma once

#include "Render.h"
#include "editor/Snapshot.h"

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
    // Throws UsageError for an unknown option, a missing or empty value (an unset shell variable must not
    // quietly mean the default), or a single option given twice, and HelpRequested for -h or --help. "--"
    // ends the options: what follows is positional even when it starts with "-". An option's value is taken
    // as it is, "-h" and "--" included.
    CommandLine(const juce::StringArray& args, std::initializer_list<OptionSpec> options);

    juce::StringArray positional;

    bool has(const juce::String& name) const { return given.count(name) > 0; }
    std::optional<juce::String> value(const juce::String& name) const;
    juce::StringArray values(const juce::String& name) const;

private:
    std::map<juce::String, juce::StringArray> given;
};

// An argument as text: nothing unless it is well-formed UTF-8 (the framework's own check lets an
// overlong "\xc0\x80" through, which it then decodes as a NUL inside the string and reads past it).
std::optional<juce::String> argumentText(const char* bytes, size_t length);

// A file named on the command line (role says which: "IN", "OUT", "DIR"), relative to the working
// folder. Throws UsageError for an empty name, and for a relative name when the working folder's own
// name is not UTF-8, which would garble the path.
juce::File fileFromArgument(const juce::String& name, const char* role);

// The one number syntax of the command line: an optional sign, decimal digits with an optional
// fraction and exponent ("48000", "-0.5", "1e5"), spaces around it ignored; no hex, inf or nan. A number
// too large for a double is given as an infinity, so that every range check calls it out of range.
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

// A whole command line read and checked, before anything runs: what each command needs, in one place,
// so that a bad option is refused before any work and the parsing can be fuzzed on its own.
struct Invocation
{
    juce::String command;       // "render", "response", ..., "help", "version"
    ProcessorSettings settings; // render, response, harmonics, snapshot
    juce::String input;         // render's IN
    juce::String output;        // render's OUT, --out, the PNG of assets and snapshot, demo's DIR
    int blockSize = 512;        // render --block
    double sampleRate = 48000.0;
    int toneHz = 1000; // harmonics --tone
    vorn::editor::SnapshotOptions snapshot;
    int layoutWidth = 1152, layoutHeight = 600; // layout --size
};

// args without the program's name. Throws UsageError, or HelpRequested for -h and --help.
Invocation parseInvocation(const juce::StringArray& args);

// One line on the standard error, "vorn-eq: " and text, written in one call so that lines of programs
// run side by side (xargs -P) never mix.
void printErrorLine(const juce::String& text);
std::string errorLine(const juce::String& text); // the bytes printErrorLine writes
void printWarning(const juce::String& text);     // "vorn-eq: warning: text"
} // namespace vorn::eq
