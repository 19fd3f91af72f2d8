/*
 * Cuts the input into command-line arguments, compares each one that reads as a number with the C
 * library, then parses them all and checks what the parser accepted. If the invocation carries
 * processor settings, they are applied to a real processor and its parameters are checked too. A
 * refusal is a valid result as long as its reason fits on one line. The first fault ends the run
 * and comes back as text.
 */
#include "AudioInput.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "Options.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace vorn::fuzz
{
namespace
{
// The arguments as a shell hands them over: NUL-separated, each taken as main takes it.
juce::StringArray argumentsOf(const std::uint8_t* data, std::size_t size)
{
    juce::StringArray args;
    const auto* chars = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    // Runs one step past the data so that the last argument needs no closing NUL; i == size is
    // tested first, which keeps data[size] from being read. The bytes of "a", NUL, "b" give two
    // pieces, and a NUL at the very end adds an empty third.
    for (std::size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0)
        {
            // A piece for which argumentText gives no text is left out, and the arguments after it
            // move up.
            if (const auto text = vorn::eq::argumentText(chars + start, i - start))
                args.add(*text);
            start = i + 1;
        }
    return args;
}

// The number syntax against the C library's reading of the same digits.
std::string checkNumber(const juce::String& text)
{
    const auto parsed = vorn::eq::parseNumber(text);
    // Refusing a text is no fault here; just the numbers that were accepted are compared.
    if (!parsed)
        return {};
    auto digits = text.trim().toStdString();
    if (!digits.empty() && digits[0] == '+')
        digits.erase(0, 1);
    const auto expected = std::strtod(digits.c_str(), nullptr);
    // Below DBL_MIN the two may round differently: 1e-310 read as 0 passes. From there up they
    // must be exactly equal.
    const auto bothTiny = std::abs(*parsed) < DBL_MIN && std::abs(expected) < DBL_MIN;
    if (std::isnan(*parsed) || (*parsed != expected && !bothTiny))
        return ("'" + text + "' read as " + juce::String(*parsed, 17) + ", not " + juce::String(expected, 17))
            .toStdString();
    return {};
}

std::string checkInvocation(const vorn::eq::Invocation& invocation)
{
    // The commands the parser may let through. One added to the parser has to be added here as
    // well, or each use of it is reported as a fault.
    static const juce::StringArray commands{"help", "version", "params",   "presets",   "assets",
                                            "demo", "render",  "response", "harmonics", "snapshot"};
    if (!commands.contains(invocation.command))
        return "accepted the unknown command '" + invocation.command.toStdString() + "'";
    const auto& s = invocation.settings;
    // Empty passes, as check takes it to mean there is nothing to apply. A value of spaces alone
    // would count as something to apply, so it must not get this far.
    for (const auto& text : {s.factoryPreset, s.userPreset, s.oversampling})
        if (text.isNotEmpty() && text.trim().isEmpty())
            return "kept a blank option value";
    if (invocation.blockSize < 1 || invocation.blockSize > 65536)
        return "block size " + std::to_string(invocation.blockSize);
    // Written as a negated range so that NaN, for which both comparisons are false, is reported.
    if (!(invocation.sampleRate >= vorn::eq::minSampleRate &&
          invocation.sampleRate <= vorn::eq::maxSampleRate))
        return "sample rate " + std::to_string(invocation.sampleRate);
    // A multiple of 4, at least 20 and below half the sample rate: at 48000 Hz, 23996 passes and
    // 24000 does not.
    if (invocation.toneHz % 4 != 0 || invocation.toneHz < 20 ||
        invocation.toneHz >= invocation.sampleRate / 2)
        return "tone " + std::to_string(invocation.toneHz);
    const auto& snap = invocation.snapshot;
    if (snap.width < 1 || snap.width > 4096 || snap.height < 1 || snap.height > 4096)
        return "snapshot size " + std::to_string(snap.width) + "x" + std::to_string(snap.height);
    if (snap.heat && !(*snap.heat >= 0.0f && *snap.heat <= 1.0f))
        return "heat " + std::to_string(*snap.heat);
    // Levels have no upper limit but must be finite; one that was not given is skipped.
    for (const auto& level : {snap.inputLevel, snap.outputLevel})
        if (level && !(*level >= 0.0f && std::isfinite(*level)))
            return "level " + std::to_string(*level);
    // Names the commands that need no output, so a new command is held to having one unless it is
    // added here.
    const auto needsOutput = invocation.command != "help" && invocation.command != "version" &&
                             invocation.command != "params" && invocation.command != "presets";
    if (needsOutput && invocation.output.isEmpty())
        return "no output for " + invocation.command.toStdString();
    if (invocation.command == "render" && invocation.input.isEmpty())
        return "no input for render";
    return {};
}

// The line the user reads: one, whatever the arguments held.
std::string oneLine(const juce::String& message)
{
    // The first line break must also be the last character: "bad value\n" passes, "bad\nvalue\n"
    // does not, nor does a line without a break. An empty message is a fault even if errorLine
    // makes a well-formed line of it.
    const auto line = vorn::eq::errorLine(message);
    if (message.isEmpty() || line.find_first_of("\r\n") != line.size() - 1)
        return ("refused without a one-line reason: '" + juce::String(line) + "'").toStdString();
    return {};
}

std::string check(const std::uint8_t* data, std::size_t size)
{
    const auto args = argumentsOf(data, size);
    for (const auto& arg : args)
        if (auto fault = checkNumber(arg); !fault.empty())
            return fault;

    vorn::eq::Invocation invocation;
    try
    {
        invocation = vorn::eq::parseInvocation(args);
    }
    catch (const vorn::eq::HelpRequested&)
    {
        // Asking for help ends parsing early, so there is no invocation to check.
        return {};
    }
    catch (const vorn::eq::UsageError& error)
    {
        return oneLine(error.message);
    }
    if (auto fault = checkInvocation(invocation); !fault.empty())
        return fault;

    // The --set values, presets and oversampling are read by setting them on a real processor.
    const auto& settings = invocation.settings;
    // With none of the four given there is nothing to apply, and the cost of building a processor
    // is saved.
    if (settings.sets.empty() && settings.factoryPreset.isEmpty() && settings.userPreset.isEmpty() &&
        settings.oversampling.isEmpty())
        return {};
    VornSchematicPluginAudioProcessor processor;
    try
    {
        vorn::eq::applyProcessorSettings(processor, settings);
    }
    catch (const vorn::eq::UsageError& error)
    {
        // Settings can parse and still be refused here, for instance when their values are first
        // read; the same one-line rule holds.
        return oneLine(error.message);
    }
    for (auto* parameter : processor.getParameters())
        if (const auto value = parameter->getValue(); !(value >= 0.0f && value <= 1.0f))
            return "parameter " + parameter->getName(40).toStdString() + " set to " + std::to_string(value);
    return {};
}
} // namespace

std::string checkOptions(const std::uint8_t* data, std::size_t size)
{
    // --user-preset reads the user's preset file: a missing one of our own, never the real one.
    static const ScratchFolder scratch("vorn-fuzz-options");
    const auto previous = juce::SystemStats::getEnvironmentVariable("VORN_USER_PRESETS_FILE", {});
    // An unset variable and an empty one both read as empty text above, so this tells them apart
    // for the restore. Both are read before the variable is overwritten.
    const auto hadPrevious = std::getenv("VORN_USER_PRESETS_FILE") != nullptr;
    ::setenv("VORN_USER_PRESETS_FILE",
             scratch.get().getChildFile("User Presets.xml").getFullPathName().toRawUTF8(), 1);
    auto fault = check(data, size);
    if (hadPrevious)
        ::setenv("VORN_USER_PRESETS_FILE", previous.toRawUTF8(), 1);
    else
        ::unsetenv("VORN_USER_PRESETS_FILE");
    dispatchPendingMessages();
    return fault;
}
} // namespace vorn::fuzz
