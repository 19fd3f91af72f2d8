#include "SnapshotCommand.h"

#include "Render.h"
#include "editor/Snapshot.h"

#include <iostream>

namespace vorneq
{
namespace
{
constexpr int largestSide = 4096;

bool parseFinite(const juce::String& text, float& value)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;
    char* end = nullptr;
    const auto parsed = std::strtod(trimmed.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(parsed))
        return false;
    value = (float) parsed;
    return true;
}

bool parseWholeNumber(const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789") || trimmed.length() > 6)
        return false;
    value = trimmed.getIntValue();
    return true;
}

void parseSize(const juce::String& text, vorneditor::SnapshotOptions& options)
{
    const auto widthText = text.upToFirstOccurrenceOf("x", false, true);
    const auto heightText = text.fromFirstOccurrenceOf("x", false, true);
    int width = 0, height = 0;
    if (!text.containsIgnoreCase("x") || !parseWholeNumber(widthText, width) ||
        !parseWholeNumber(heightText, height) || width < 1 || height < 1 || width > largestSide ||
        height > largestSide)
        throw UsageError{"--size expects WIDTHxHEIGHT in pixels from 1 to " + juce::String(largestSide) +
                         ", got '" + text + "'"};
    options.width = width;
    options.height = height;
}

void parseLevels(const juce::String& text, vorneditor::SnapshotOptions& options)
{
    float in = 0.0f, out = 0.0f;
    if (!text.contains(",") || !parseFinite(text.upToFirstOccurrenceOf(",", false, false), in) ||
        !parseFinite(text.fromFirstOccurrenceOf(",", false, false), out))
        throw UsageError{"--levels expects IN,OUT as two linear peak amplitudes, got '" + text + "'"};
    options.inputLevel = in;
    options.outputLevel = out;
}

void writePng(const juce::File& file, const juce::Image& image)
{
    if (!file.getParentDirectory().isDirectory())
        throw UsageError{"cannot write " + file.getFullPathName() + ": its folder does not exist"};

    juce::TemporaryFile temporary(file);
    {
        std::unique_ptr<juce::OutputStream> stream(temporary.getFile().createOutputStream());
        if (stream == nullptr)
            throw UsageError{"cannot write " + file.getFullPathName() + ": the folder is not writable"};
        if (!juce::PNGImageFormat().writeImageToStream(image, *stream))
            throw UsageError{"writing " + file.getFullPathName() + " failed"};
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw UsageError{"cannot replace " + file.getFullPathName()};
}
} // namespace

int runSnapshot(juce::StringArray args)
{
    const auto settings = takeProcessorSettings(args);
    vorneditor::SnapshotOptions options;
    if (const auto size = takeOption(args, "--size"))
        parseSize(*size, options);
    if (const auto levels = takeOption(args, "--levels"))
        parseLevels(*levels, options);
    if (const auto heat = takeOption(args, "--heat"))
    {
        float value = 0.0f;
        if (!parseFinite(*heat, value))
            throw UsageError{"--heat expects a number, got '" + *heat + "'"};
        options.heat = value;
    }
    options.missingImages = args.contains("--missing-images");
    args.removeString("--missing-images");

    for (const auto& arg : args)
        if (arg.startsWith("--"))
            throw UsageError{"unknown option " + arg};
    if (args.size() != 1)
        throw UsageError{
            "usage: vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX] "
            "[--levels IN,OUT] [--heat H] [--missing-images]"};
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
    if (!out.hasFileExtension("png"))
        throw UsageError{"snapshot writes PNG: give OUT a .png name, got '" + args[0] + "'"};

    VornSchematicPluginAudioProcessor processor;
    applyProcessorSettings(processor, settings);
    const auto image = vorneditor::renderEditorSnapshot(processor, options);
    if (!image.isValid())
        throw UsageError{"the editor could not be drawn"};
    writePng(out, image);
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight()
              << ")" << std::endl;
    return 0;
}
} // namespace vorneq
