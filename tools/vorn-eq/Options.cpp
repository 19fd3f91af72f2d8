/*
 * Turns the command line into a checked Invocation and holds the text helpers this needs.
 * parseInvocation takes the first argument as the command, hands the rest to a CommandLine with
 * the options that command accepts, and converts the collected texts through the parse functions.
 * Bad input ends in a UsageError whose message quotes what was given, and a request for help among
 * the arguments throws HelpRequested. errorLine makes such messages printable on one line.
 */
#include "Options.h"

#include "editor/Layout.h"

#include "AudioInput.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorn::eq
{
// Reads left to right in one pass, so the first problem found is the one reported, and an unknown
// option ahead of --help wins over the help request. Names are matched exactly against the given
// options.
CommandLine::CommandLine(const juce::StringArray& args, std::initializer_list<OptionSpec> options)
{
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Anything that does not start with two dashes counts as positional, apart from -h. So -5
        // or a lone dash is an argument, not an unknown option.
        if (optionsEnded || !(arg.startsWith("--") || arg == "-h"))
        {
            positional.add(arg);
            continue;
        }
        // After a bare -- the rest is positional, which lets a file name begin with two dashes.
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
            // A flag takes no value, but storing an empty one gives it an entry under its name.
            given[arg].add({});
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError{arg + " needs a value"};
        // Blank text is refused here, but the value is stored below exactly as typed, with its
        // outer spaces.
        if (args[i + 1].trim().isEmpty())
            throw UsageError{arg + " is given an empty value; give it a value or leave it out"};
        // Stepping i past the value keeps it from being read again as an argument. The value may
        // itself start with two dashes: --preset --help looks for a preset called --help.
        given[arg].add(args[++i]);
    }
}

std::optional<juce::String> CommandLine::value(const juce::String& name) const
{
    const auto found = given.find(name);
    if (found == given.end() || found->second.isEmpty())
        return std::nullopt;
    // Meant for options that can be given once; for a repeated one this is the first value, and
    // values gives them all in the order typed.
    return found->second[0];
}

juce::StringArray CommandLine::values(const juce::String& name) const
{
    const auto found = given.find(name);
    return found == given.end() ? juce::StringArray{} : found->second;
}

// Accepts the bytes only if they are well-formed UTF-8 without a zero byte, and returns nullopt
// otherwise, so that no damaged text gets into messages or file names. Zero length gives an empty
// string.
std::optional<juce::String> argumentText(const char* bytes, size_t length)
{
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        // The length of the sequence and the range its second byte must lie in: that rules
        // out overlong forms, surrogates and code points beyond U+10FFFF.
        size_t count = 1;
        unsigned char low = 0x80, high = 0xbf;
        // A zero byte would end the text early wherever it is handled as a C string.
        if (lead == 0)
            return std::nullopt;
        // The lead byte decides the length. Stray continuation bytes (80 to BF), C0 and C1, and
        // anything above F4 match no branch and are refused.
        if (lead < 0x80)
            count = 1;
        else if (lead >= 0xc2 && lead <= 0xdf)
            count = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            count = 3;
            // E0 80 AF would be a three-byte spelling of a slash, so after E0 the second byte
            // starts at A0. ED A0 would begin the surrogates at U+D800, so after ED it stops at
            // 9F.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            count = 4;
            // After F0 a second byte below 90 would be overlong, and F4 90 would already be
            // U+110000.
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return std::nullopt;
        // A sequence cut off by the end of the input is refused before its missing bytes are read.
        if (i + count > length)
            return std::nullopt;
        for (size_t k = 1; k < count; ++k)
        {
            const auto byte = text[i + k];
            // The special range applies to the second byte; later ones need only be continuation
            // bytes, 80 to BF.
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return std::nullopt;
        }
        i += count;
    }
    return juce::String::fromUTF8(bytes, (int) length);
}

// Gives the full path for a name from the command line, or throws a UsageError; role is what the
// message calls the argument. It does not look at whether the file exists.
juce::File fileFromArgument(const juce::String& name, const char* role)
{
    if (name.isEmpty())
        throw UsageError{juce::String(role) + " is an empty name; give a file name"};
    // The framework names every file by its full path, so a relative name needs the working folder's,
    // which the system gives only up to PATH_MAX bytes: past it, say so rather than guess.
    if (const auto problem = vorn::platform::currentFolderProblem();
        !juce::File::isAbsolutePath(name) && problem.isNotEmpty())
        throw UsageError{"cannot find '" + name +
                         "' from the working folder, whose full path cannot be had (" + problem +
                         "; vorn-eq names files by their full path, at most " +
                         juce::String(vorn::platform::maxPathBytes() - 1) +
                         " bytes); work from a folder with a shorter path"};
    // An absolute name does not depend on the working folder, so neither folder check refuses it.
    if (!juce::File::isAbsolutePath(name) && !vorn::platform::currentFolderNameIsText())
        throw UsageError{"the working folder's name is not UTF-8, so '" + name +
                         "' cannot be found from it; give an absolute path or rename the folder"};
    // getChildFile returns an absolute name as it is, so both kinds of name can go through here.
    return juce::File::getCurrentWorkingDirectory().getChildFile(name);
}

// Checks the whole text against a decimal grammar first and converts it afterwards. It takes forms
// such as 5, +.5, 5. and 1e-3, and refuses inf, nan, hexadecimal, a decimal comma and trailing
// characters. The result can be infinite for huge input but is never NaN, so callers must apply
// their own range check.
std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    size_t at = 0;
    // Counts the digits from a position without moving at; the caller advances by the result.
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
    // At least one digit is needed on either side of the point, so a lone sign or point is not a
    // number.
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    if (at < trimmed.size() && (trimmed[at] == 'e' || trimmed[at] == 'E'))
    {
        ++at;
        if (at < trimmed.size() && (trimmed[at] == '+' || trimmed[at] == '-'))
            ++at;
        const auto exponentDigits = digitsFrom(at);
        // An exponent mark without digits, as in 1e, is refused; from_chars alone would read the 1
        // and stop.
        if (exponentDigits == 0)
            return std::nullopt;
        at += exponentDigits;
    }
    if (at != trimmed.size())
        return std::nullopt;

    // from_chars ignores the locale, which strtod would not; it takes no '+'.
    double value = 0.0;
    // Starts after the sign, which is put back on return.
    const auto* first = trimmed.data() + numberStart;
    const auto [end, error] = std::from_chars(first, trimmed.data() + trimmed.size(), value);
    // This error covers both too large and too small and leaves value unset, so the text itself
    // has to tell which it was.
    if (error == std::errc::result_out_of_range)
    {
        // Too small is as good as zero; too large is out of every range, never "not a number".
        const auto mantissaEnd = trimmed.find_first_of("eE");
        const auto exponent =
            mantissaEnd == std::string::npos ? 0.0 : std::atof(trimmed.c_str() + mantissaEnd + 1);
        const auto firstDigit = trimmed.find_first_of("123456789", numberStart);
        // Where the point stands, or would stand after the last mantissa digit. find returns npos,
        // the largest size_t, when nothing is found, so the minimum falls back to the end of the
        // mantissa or of the text.
        const auto point = std::min(trimmed.find('.', numberStart), std::min(mantissaEnd, trimmed.size()));
        // The sign of the decimal magnitude decides. For 1e400 it is 400 + (1 - 0) = 401, so
        // infinity; for 0.001e-400 it is -400 + (1 - 4) = -403, so zero.
        const auto magnitude = exponent + ((double) point - (double) firstDigit);
        value = magnitude > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (error != std::errc{} || end != trimmed.data() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return numberStart > 0 && trimmed[0] == '-' ? -value : value;
}

// Judges the value, not the spelling: 2.0 and 48e3 pass, 2.5 does not. Both limits are included.
std::optional<int> parseWholeNumber(const juce::String& text, int low, int high)
{
    const auto value = parseNumber(text);
    if (!value || *value != std::floor(*value) || *value < low || *value > high)
        return std::nullopt;
    // The range check above makes this conversion well defined, since infinity and values too
    // large for an int have been refused.
    return static_cast<int>(*value);
}

// Collects the texts without looking up ids, presets or values; that is left to whoever applies
// the settings.
ProcessorSettings processorSettingsFrom(const CommandLine& line)
{
    ProcessorSettings settings;
    for (const auto& set : line.values(setOption.name))
    {
        if (!set.contains("="))
            throw UsageError{"--set expects id=value, got '" + set + "'"};
        // Splits at the first equals sign, so low_boost=7 gives low_boost and 7, and a value may
        // hold further equals signs. The id is trimmed, the value is kept as typed. Repeated ids
        // all stay in the list, in the order given.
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
    // Text that is no number becomes 0 and is refused by the range check, which relies on
    // minSampleRate being above 0.
    const auto rate = parseNumber(rateText).value_or(0.0);
    if (rate < minSampleRate || rate > maxSampleRate)
        throw UsageError{"--rate expects a sample rate from " + juce::String(minSampleRate, 0) + " to " +
                         juce::String(maxSampleRate, 0) + " Hz, got '" + rateText + "'"};
    return rate;
}

namespace
{
// Largest width or height in pixels, applied both to the requested size and to the size after
// scaling.
constexpr int largestSnapshotSide = 4096;

void parseSnapshotSize(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    // The last argument ignores case, so 800X600 works as well as 800x600. In 800x600x2 the height
    // text would be 600x2, which is refused.
    const auto widthText = text.upToFirstOccurrenceOf("x", false, true);
    const auto heightText = text.fromFirstOccurrenceOf("x", false, true);
    const auto width = parseWholeNumber(widthText, 1, largestSnapshotSide);
    const auto height = parseWholeNumber(heightText, 1, largestSnapshotSide);
    if (!text.containsIgnoreCase("x") || !width || !height)
        throw UsageError{"--size expects WIDTHxHEIGHT in pixels from 1 to " +
                         juce::String(largestSnapshotSide) + ", got '" + text + "'"};
    // Written after both sides have passed, so a refused size leaves the options as they were.
    options.width = *width;
    options.height = *height;
}

// The meters' readings: linear peaks from 0 (silence) up; the needles pin beyond full scale.
constexpr double largestLevel = 1000.0;

// Returns nullopt for text that is no number, for negative values and for anything above
// largestLevel, including infinity.
std::optional<float> levelFrom(const juce::String& text)
{
    const auto value = parseNumber(text);
    if (!value || *value < 0.0 || *value > largestLevel)
        return std::nullopt;
    return static_cast<float>(*value);
}

void parseSnapshotLevels(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    const auto in = levelFrom(text.upToFirstOccurrenceOf(",", false, false));
    const auto out = levelFrom(text.fromFirstOccurrenceOf(",", false, false));
    // Without a comma the whole text would be taken as the input level, so the comma is asked for
    // explicitly.
    if (!text.contains(",") || !in || !out)
        throw UsageError{"--levels expects IN,OUT as two linear peak amplitudes from 0 to " +
                         juce::String(largestLevel, 0) + " (1 is full scale), got '" + text + "'"};
    options.inputLevel = *in;
    options.outputLevel = *out;
}

void parseSnapshotHeat(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    const auto value = parseNumber(text);
    if (!value || *value < 0.0 || *value > 1.0)
        throw UsageError{"--heat expects a number from 0 (cold) to 1 (hottest), got '" + text + "'"};
    options.heat = static_cast<float>(*value);
}

// Screen pixels per editor unit; the picture stays within the largest side the command writes.
void parseSnapshotScale(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    const auto value = parseNumber(text);
    // Uses the width and height already in options, so any --size must be parsed first. A width of
    // 1200 passes at scale 3 (3600 pixels) and is refused at 4 (4800).
    if (!value || *value < 0.5 || *value > 4.0 ||
        juce::roundToInt(options.width * *value) > largestSnapshotSide ||
        juce::roundToInt(options.height * *value) > largestSnapshotSide)
        throw UsageError{"--scale expects a factor from 0.5 to 4 (the picture at most " +
                         juce::String(largestSnapshotSide) + " pixels a side), got '" + text + "'"};
    options.scale = static_cast<float>(*value);
}

// Refused here, before any work, as fileFromArgument would later.
juce::String fileName(const juce::String& name, const char* role)
{
    if (name.isEmpty())
        throw UsageError{juce::String(role) + " is an empty name; give a file name"};
    return name;
}

// For commands that take options but no positional arguments; the first unexpected one is quoted.
void expectNoArguments(const CommandLine& line, const char* usage)
{
    if (!line.positional.isEmpty())
        throw UsageError{"unexpected argument '" + line.positional[0] + "' (usage: " + usage + ")"};
}
} // namespace

// Each command has its own branch that returns a filled Invocation or throws, and fields the
// command does not use keep their defaults. A new command needs its branch before the final throw.
Invocation parseInvocation(const juce::StringArray& allArgs)
{
    Invocation invocation;
    if (allArgs.isEmpty())
        throw UsageError{"no command given (try vorn-eq --help)"};
    // A copy, because the command word is removed before the rest is parsed.
    auto args = allArgs;
    invocation.command = args[0];
    args.remove(0);
    // This is a reference, so assigning invocation.command below changes command as well.
    const auto& command = invocation.command;

    // Help returns without parsing what follows, so extra arguments are ignored here, unlike with
    // --version.
    if (command == "--help" || command == "-h" || command == "help")
    {
        invocation.command = "help";
        return invocation;
    }
    if (command == "--version" || command == "-V")
    {
        invocation.command = "version";
        expectNoArguments(CommandLine(args, {}), "vorn-eq --version");
        return invocation;
    }
    if (command == "params" || command == "presets")
    {
        // Kept in a named string because toRawUTF8 points into it, and the text must last until
        // the call returns.
        const auto usage = "vorn-eq " + command;
        expectNoArguments(CommandLine(args, {}), usage.toRawUTF8());
        return invocation;
    }
    if (command == "layout")
    {
        namespace layout = vorn::editor::layout;
        const CommandLine line(args, {{"--size", OptionSpec::single}});
        expectNoArguments(line, "vorn-eq layout [--size WxH]");
        invocation.layoutWidth = layout::defaultWidth;
        invocation.layoutHeight = layout::defaultHeight;
        if (const auto size = line.value("--size"))
        {
            // The limits are the editor's own window sizes, not the pixel limit that snapshot uses
            // for its --size.
            const auto w = parseWholeNumber(size->upToFirstOccurrenceOf("x", false, true), layout::minWidth,
                                            layout::maxWidth);
            const auto h = parseWholeNumber(size->fromFirstOccurrenceOf("x", false, true), layout::minHeight,
                                            layout::maxHeight);
            if (!size->containsIgnoreCase("x") || !w || !h)
                throw UsageError{"--size expects WIDTHxHEIGHT within the editor's sizes (" +
                                 juce::String(layout::minWidth) + "x" + juce::String(layout::minHeight) +
                                 " to " + juce::String(layout::maxWidth) + "x" +
                                 juce::String(layout::maxHeight) + "), got '" + *size + "'"};
            invocation.layoutWidth = *w;
            invocation.layoutHeight = *h;
        }
        return invocation;
    }
    if (command == "assets" || command == "demo")
    {
        const CommandLine line(args, {});
        if (line.positional.size() != 1)
            throw UsageError{command == "demo" ? "usage: vorn-eq demo DIR" : "usage: vorn-eq assets OUT.png"};
        invocation.output = fileName(line.positional[0], command == "demo" ? "DIR" : "OUT");
        return invocation;
    }
    if (command == "render")
    {
        const CommandLine line(
            args,
            {setOption, presetOption, userPresetOption, oversamplingOption, {"--block", OptionSpec::single}});
        invocation.settings = processorSettingsFrom(line);
        // The default passes through the same parser as typed text, so there is one path to check.
        const auto blockText = line.value("--block").value_or("512");
        const auto blockSize = parseWholeNumber(blockText, 1, 65536);
        if (!blockSize)
            throw UsageError{"--block expects a whole number of samples from 1 to 65536, got '" + blockText +
                             "'"};
        invocation.blockSize = *blockSize;
        if (line.positional.size() != 2)
            throw UsageError{"usage: vorn-eq render IN OUT [--set id=value]... [--preset NAME|INDEX] "
                             "[--user-preset NAME] [--oversampling OFF|2x|4x|8x|16x] [--block N]"};
        invocation.input = fileName(line.positional[0], "IN");
        invocation.output = fileName(line.positional[1], "OUT");
        return invocation;
    }
    if (command == "response" || command == "harmonics")
    {
        const auto harmonics = command == "harmonics";
        // The lists differ by --tone, so giving it to response ends as an unknown option rather
        // than being silently ignored.
        const CommandLine line = harmonics ? CommandLine(args, {setOption,
                                                                presetOption,
                                                                userPresetOption,
                                                                oversamplingOption,
                                                                {"--out", OptionSpec::single},
                                                                rateOption,
                                                                {"--tone", OptionSpec::single}})
                                           : CommandLine(args, {setOption,
                                                                presetOption,
                                                                userPresetOption,
                                                                oversamplingOption,
                                                                {"--out", OptionSpec::single},
                                                                rateOption});
        invocation.settings = processorSettingsFrom(line);
        expectNoArguments(line, harmonics ? "vorn-eq harmonics --out FILE.csv|FILE.png [--set id=value]... "
                                            "[--preset NAME|INDEX] [--rate R] [--oversampling C] [--tone HZ]"
                                          : "vorn-eq response --out FILE [--set id=value]... "
                                            "[--preset NAME|INDEX] [--rate R] [--oversampling C]");
        const auto out = line.value("--out");
        if (!out.has_value())
            throw UsageError{command + " needs --out FILE.csv or FILE.png"};
        invocation.output = fileName(*out, "--out");
        // Must come before the tone, whose upper limit depends on the rate.
        invocation.sampleRate = sampleRateFrom(line);
        if (harmonics)
        {
            // Whole cycles in the measured quarter second: a multiple of 4 Hz.
            const auto toneText = line.value("--tone").value_or("1000");
            // ceil minus one is the largest whole number strictly below half the rate: 23999 at 48
            // kHz, and 22049 at 44.1 kHz, where 22050 is exactly half. The multiple-of-four rule
            // then leaves 23996 and 22048 as the highest tones.
            const auto tone =
                parseWholeNumber(toneText, 20, (int) std::ceil(0.5 * invocation.sampleRate) - 1);
            if (!tone.has_value() || *tone % 4 != 0)
                throw UsageError{
                    "--tone expects a multiple of 4 Hz from 20 Hz to below half the rate, got '" + toneText +
                    "'"};
            invocation.toneHz = *tone;
        }
        return invocation;
    }
    if (command == "snapshot")
    {
        const CommandLine line(args, {setOption,
                                      presetOption,
                                      userPresetOption,
                                      oversamplingOption,
                                      {"--size", OptionSpec::single},
                                      {"--levels", OptionSpec::single},
                                      {"--heat", OptionSpec::single},
                                      {"--scale", OptionSpec::single},
                                      {"--missing-images", OptionSpec::flag}});
        invocation.settings = processorSettingsFrom(line);
        auto& options = invocation.snapshot;
        // Size is handled before scale whatever the order on the command line, because the scale
        // check reads the width and height set here.
        if (const auto size = line.value("--size"))
            parseSnapshotSize(*size, options);
        if (const auto levels = line.value("--levels"))
            parseSnapshotLevels(*levels, options);
        if (const auto heat = line.value("--heat"))
            parseSnapshotHeat(*heat, options);
        if (const auto scale = line.value("--scale"))
            parseSnapshotScale(*scale, options);
        options.missingImages = line.has("--missing-images");
        if (line.positional.size() != 1)
            throw UsageError{
                "usage: vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX] "
                "[--levels IN,OUT] [--heat H] [--scale S] [--missing-images]"};
        invocation.output = fileName(line.positional[0], "OUT");
        return invocation;
    }
    // Reached when no branch above matched; command names are compared exactly, including case.
    throw UsageError{"unknown command '" + command + "' (try vorn-eq --help)"};
}

std::string errorLine(const juce::String& text)
{
    // A message quotes what the user gave, which may hold a line break or another control character:
    // shown as \xNN, so that the message stays one line.
    juce::String line = "vorn-eq: ";
    // Covers the control characters below 0x20 and DEL: a line break becomes \x0a and a tab \x09,
    // padded to two digits. Other characters, accented letters among them, pass unchanged.
    for (const auto c : text)
        line += c < 0x20 || c == 0x7f ? "\\x" + juce::String::toHexString((int) c).paddedLeft('0', 2)
                                      : juce::String::charToString(c);
    return (line + "\n").toStdString();
}

void printErrorLine(const juce::String& text)
{
    // The line is built in full and written with one call by its byte count, then flushed, so it
    // is out before anything else happens.
    const auto bytes = errorLine(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

// Goes through the same escaping, so the line begins with vorn-eq: warning: and also stays on one
// line.
void printWarning(const juce::String& text)
{
    printErrorLine("warning: " + text);
}
} // namespace vorn::eq
