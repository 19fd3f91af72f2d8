#include "Render.h"

#include "Presets.h"

#include <iostream>
#include <unistd.h>

namespace vorneq
{
namespace
{
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    value = std::strtod(utf8.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

void setFromText(VornSchematicPluginAudioProcessor& processor, const juce::String& id,
                 const juce::String& text)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters.getParameter(id));
    if (parameter == nullptr)
        throw UsageError{"unknown parameter ID '" + id + "' (see 'vorn-eq params')"};

    double value = 0.0;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
    {
        const auto index = choice->choices.indexOf(text.trim(), true);
        if (index >= 0)
            value = index;
        else if (!parseNumber(text, value))
            throw UsageError{"value '" + text + "' for " + id +
                             " is neither a number nor one of: " + choice->choices.joinIntoString(", ")};
    }
    else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*>(parameter))
    {
        juce::ignoreUnused(toggle);
        const auto lower = text.trim().toLowerCase();
        if (lower == "on" || lower == "true")
            value = 1.0;
        else if (lower == "off" || lower == "false")
            value = 0.0;
        else if (!parseNumber(text, value))
            throw UsageError{"value '" + text + "' for " + id + " is not a number, on or off"};
    }
    else if (!parseNumber(text, value))
    {
        throw UsageError{"value '" + text + "' for " + id + " is not a number"};
    }

    const auto& range = parameter->getNormalisableRange();
    if (value < range.start || value > range.end)
        throw UsageError{"value " + text.trim() + " for " + id + " lies outside its range " +
                         juce::String(range.start) + " .. " + juce::String(range.end)};
    setParameter(processor, id, static_cast<float>(value));
}

void drawProgress(double fraction)
{
    constexpr int width = 40;
    const auto filled = juce::jlimit(0, width, (int) std::lround(fraction * width));
    std::cerr << "\r[" << std::string((size_t) filled, '#') << std::string((size_t) (width - filled), ' ')
              << "] " << (int) std::lround(fraction * 100.0) << "%" << std::flush;
}
} // namespace

std::optional<juce::String> takeOption(juce::StringArray& args, const juce::String& name)
{
    const auto index = args.indexOf(name);
    if (index < 0)
        return std::nullopt;
    if (index + 1 >= args.size())
        throw UsageError{name + " needs a value"};
    auto value = args[index + 1];
    args.removeRange(index, 2);
    return value;
}

ProcessorSettings takeProcessorSettings(juce::StringArray& args)
{
    ProcessorSettings settings;
    while (auto set = takeOption(args, "--set"))
    {
        if (!set->contains("="))
            throw UsageError{"--set expects id=value, got '" + *set + "'"};
        settings.sets.emplace_back(set->upToFirstOccurrenceOf("=", false, false).trim(),
                                   set->fromFirstOccurrenceOf("=", false, false));
    }
    settings.oversampling = takeOption(args, "--oversampling").value_or("");
    settings.factoryPreset = takeOption(args, "--preset").value_or("");
    settings.userPreset = takeOption(args, "--user-preset").value_or("");
    return settings;
}

void applyProcessorSettings(VornSchematicPluginAudioProcessor& processor, const ProcessorSettings& settings)
{
    juce::String error;
    if (settings.factoryPreset.isNotEmpty() &&
        !applyFactoryPresetByNameOrIndex(processor, settings.factoryPreset, error))
        throw UsageError{error};
    if (settings.userPreset.isNotEmpty() && !applyUserPresetByName(processor, settings.userPreset, error))
        throw UsageError{error};
    if (settings.oversampling.isNotEmpty())
        setFromText(processor, ParameterIds::oversampling, settings.oversampling);
    for (const auto& [id, value] : settings.sets)
        setFromText(processor, id, value);
}

juce::String describeSettings(const ProcessorSettings& settings)
{
    juce::StringArray parts;
    if (settings.factoryPreset.isNotEmpty())
        parts.add("preset " + settings.factoryPreset);
    if (settings.userPreset.isNotEmpty())
        parts.add("user preset " + settings.userPreset);
    if (settings.oversampling.isNotEmpty())
        parts.add("oversampling " + settings.oversampling);
    for (const auto& [id, value] : settings.sets)
        parts.add(id + "=" + value);
    return parts.isEmpty() ? juce::String("defaults") : parts.joinIntoString(", ");
}

void setLayoutForChannels(VornSchematicPluginAudioProcessor& processor, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
        throw UsageError{"the plug-in refused a " + juce::String(numChannels) + "-channel layout"};
}

juce::AudioBuffer<float> processOffline(VornSchematicPluginAudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input, double sampleRate,
                                        int blockSize, int tailSamples, bool showProgress)
{
    const auto numChannels = input.getNumChannels();
    const auto inputLength = input.getNumSamples();
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    const auto latency = processor.getLatencySamples();
    const auto outputLength = inputLength + tailSamples;
    const auto totalLength = outputLength + latency;
    juce::AudioBuffer<float> output(numChannels, outputLength);
    juce::AudioBuffer<float> block(numChannels, blockSize);
    juce::MidiBuffer midi;

    int lastPercent = -1;
    for (int start = 0; start < totalLength; start += blockSize)
    {
        const auto length = std::min(blockSize, totalLength - start);
        block.setSize(numChannels, length, false, false, true);
        block.clear();
        const auto available = juce::jlimit(0, length, inputLength - start);
        for (int ch = 0; ch < numChannels; ++ch)
            if (available > 0)
                block.copyFrom(ch, 0, input, ch, start, available);

        processor.processBlock(block, midi);

        // Output sample n of the processor is input sample n - latency.
        const auto first = std::max(start, latency);
        for (int n = first; n < start + length; ++n)
            for (int ch = 0; ch < numChannels; ++ch)
                output.setSample(ch, n - latency, block.getSample(ch, n - start));

        const auto percent = (int) (100 * (juce::int64)(start + length) / totalLength);
        if (showProgress && percent != lastPercent)
            drawProgress(percent / 100.0);
        lastPercent = percent;
    }
    if (showProgress)
        std::cerr << "\n";
    processor.releaseResources();
    return output;
}

void writeAudioFile(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension(file.getFileExtension());
    if (format == nullptr || !format->canDoMono() || !format->canDoStereo())
        format = formats.findFormatForFileExtension(".wav");

    auto depths = format->getPossibleBitDepths();
    const auto bits = depths.contains(32) ? 32 : depths.getLast();

    if (!file.getParentDirectory().isDirectory())
        throw UsageError{"cannot write " + file.getFullPathName() + ": its folder does not exist"};

    juce::TemporaryFile temporary(file);
    {
        std::unique_ptr<juce::OutputStream> stream(temporary.getFile().createOutputStream());
        if (stream == nullptr)
            throw UsageError{"cannot write " + file.getFullPathName() + ": the folder is not writable"};
        std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            throw UsageError{"cannot write " + file.getFullPathName() + " in this format at this rate"};
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
            throw UsageError{"writing " + file.getFullPathName() + " failed"};
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw UsageError{"cannot replace " + file.getFullPathName()};
}

int runRender(juce::StringArray args)
{
    auto settings = takeProcessorSettings(args);
    const auto blockText = takeOption(args, "--block").value_or("512");
    double blockValue = 0;
    if (!parseNumber(blockText, blockValue) || blockValue < 1 || blockValue > 65536 ||
        blockValue != std::floor(blockValue))
        throw UsageError{"--block expects a whole number of samples from 1 to 65536, got '" + blockText +
                         "'"};
    for (const auto& arg : args)
        if (arg.startsWith("--"))
            throw UsageError{"unknown option " + arg};
    if (args.size() != 2)
        throw UsageError{"usage: vorn-eq render IN OUT [--set id=value]... [--preset NAME|INDEX] "
                         "[--user-preset NAME] [--oversampling OFF|2x|4x|8x|16x] [--block N]"};

    const juce::File inFile = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    if (!inFile.existsAsFile())
        throw UsageError{"input " + inFile.getFullPathName() + " does not exist"};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(inFile));
    if (reader == nullptr)
        throw UsageError{"input " + inFile.getFullPathName() + " is not a readable WAV, AIFF or FLAC file"};
    const auto numChannels = (int) reader->numChannels;
    if (numChannels < 1 || numChannels > 2)
        throw UsageError{"input has " + juce::String(numChannels) +
                         " channels; only mono and stereo are supported"};
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        throw UsageError{"input is too long"};

    juce::AudioBuffer<float> input(numChannels, (int) reader->lengthInSamples);
    if (!reader->read(&input, 0, input.getNumSamples(), 0, true, true))
        throw UsageError{"reading " + inFile.getFullPathName() + " failed"};
    const auto sampleRate = reader->sampleRate;
    if (!(sampleRate >= 8000.0 && sampleRate <= 768000.0))
        throw UsageError{"unsupported sample rate " + juce::String(sampleRate)};

    VornSchematicPluginAudioProcessor processor;
    setLayoutForChannels(processor, numChannels);
    applyProcessorSettings(processor, settings);

    const auto showProgress = isatty(STDERR_FILENO) && input.getNumSamples() > sampleRate * 5.0;
    const auto tail = (int) std::ceil(processor.getTailLengthSeconds() * sampleRate);
    const auto output = processOffline(processor, input, sampleRate, (int) blockValue, tail, showProgress);
    writeAudioFile(outFile, output, sampleRate);
    return 0;
}

int runParams()
{
    VornSchematicPluginAudioProcessor processor;
    std::cout << juce::String("ID").paddedRight(' ', 18) << juce::String("Name").paddedRight(' ', 17)
              << juce::String("Range").paddedRight(' ', 30) << "Default\n";
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto& range = ranged->getNormalisableRange();
        juce::String rangeText;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged))
            rangeText = choice->choices.joinIntoString("|");
        else if (dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr)
            rangeText = "off|on";
        else
            rangeText = juce::String(range.start) + " .. " + juce::String(range.end) + " step " +
                        juce::String(range.interval);
        const auto defaultNormalised = ranged->getDefaultValue();
        std::cout << ranged->getParameterID().paddedRight(' ', 18) << ranged->getName(64).paddedRight(' ', 17)
                  << rangeText.paddedRight(' ', 30)
                  << juce::String(ranged->convertFrom0to1(defaultNormalised)) << " ("
                  << ranged->getText(defaultNormalised, 64) << ")\n";
    }
    return 0;
}
} // namespace vorneq
