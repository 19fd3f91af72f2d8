#include "SnapshotCommand.h"

#include "Options.h"
#include "OutputFile.h"
#include "Render.h"
#include "editor/Snapshot.h"

#include <iostream>

namespace vorn::eq
{
namespace
{
constexpr int largestSide = 4096;

bool parseFinite(const juce::String& text, float& value)
{
    const auto parsed = parseNumber(text);
    value = static_cast<float>(parsed.value_or(0.0));
    return parsed.has_value() && std::isfinite(value);
}

void parseSize(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    const auto widthText = text.upToFirstOccurrenceOf("x", false, true);
    const auto heightText = text.fromFirstOccurrenceOf("x", false, true);
    const auto width = parseWholeNumber(widthText, 1, largestSide);
    const auto height = parseWholeNumber(heightText, 1, largestSide);
    if (!text.containsIgnoreCase("x") || !width || !height)
        throw UsageError{"--size expects WIDTHxHEIGHT in pixels from 1 to " + juce::String(largestSide) +
                         ", got '" + text + "'"};
    options.width = *width;
    options.height = *height;
}

void parseLevels(const juce::String& text, vorn::editor::SnapshotOptions& options)
{
    float in = 0.0f, out = 0.0f;
    if (!text.contains(",") || !parseFinite(text.upToFirstOccurrenceOf(",", false, false), in) ||
        !parseFinite(text.fromFirstOccurrenceOf(",", false, false), out))
        throw UsageError{"--levels expects IN,OUT as two linear peak amplitudes, got '" + text + "'"};
    options.inputLevel = in;
    options.outputLevel = out;
}

} // namespace

int runSnapshot(juce::StringArray args)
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
    const auto settings = processorSettingsFrom(line);
    vorn::editor::SnapshotOptions options;
    if (const auto size = line.value("--size"))
        parseSize(*size, options);
    if (const auto levels = line.value("--levels"))
        parseLevels(*levels, options);
    if (const auto heat = line.value("--heat"))
    {
        float value = 0.0f;
        if (!parseFinite(*heat, value))
            throw UsageError{"--heat expects a number, got '" + *heat + "'"};
        options.heat = value;
    }
    if (const auto scale = line.value("--scale"))
    {
        float value = 0.0f;
        if (!parseFinite(*scale, value) || value < 0.5f || value > 4.0f ||
            juce::roundToInt((float) options.width * value) > largestSide ||
            juce::roundToInt((float) options.height * value) > largestSide)
            throw UsageError{"--scale expects a factor from 0.5 to 4 (the picture at most " +
                             juce::String(largestSide) + " pixels a side), got '" + *scale + "'"};
        options.scale = value;
    }
    options.missingImages = line.has("--missing-images");
    if (line.positional.size() != 1)
        throw UsageError{
            "usage: vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX] "
            "[--levels IN,OUT] [--heat H] [--scale S] [--missing-images]"};
    const auto out = fileFromArgument(line.positional[0]);
    if (!out.hasFileExtension("png"))
        throw UsageError{"snapshot writes PNG: give OUT a .png name, got '" + line.positional[0] + "'"};
    OutputFile output(out, {"png"});

    VornSchematicPluginAudioProcessor processor;
    applyProcessorSettings(processor, settings);
    const auto image = vorn::editor::renderEditorSnapshot(processor, options);
    if (!image.isValid())
        throw UsageError{"the editor could not be drawn"};
    writePng(output, image);
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight()
              << ")" << std::endl;
    return 0;
}
} // namespace vorn::eq
