/*
 * Runs audio through the plug-in's processor offline and sets its parameters from text. runRender
 * opens both files, fixes the channel layout, applies the settings and then hands over to
 * processStream, which pulls blocks from a source, drops the latency and pushes the rest to a
 * sink. processOffline puts the same loop around buffers in memory. Settings pass through
 * setFromText, which picks a reader by the kind of parameter and checks the range; runParams lists
 * the same steps that reader accepts. Refusals leave as UsageError.
 */
#include "Render.h"

#include "AudioInput.h"
#include "AudioOutput.h"
#include "Options.h"
#include "Presets.h"
#include "editor/TypedValue.h"
#include "platform/Platform.h"

#include <cstring>
#include <iostream>
#include <limits>

namespace vorn::eq
{
namespace
{
bool parseNumber(const juce::String& text, double& value)
{
    // The qualification is needed: this function's own name hides the one-argument reader. On
    // failure value becomes 0, so callers must look at the result.
    const auto parsed = vorn::eq::parseNumber(text);
    value = parsed.value_or(0.0);
    return parsed.has_value();
}

// A label (letter case ignored) or the bare factor; the choice index otherwise read from a number
// would let "4" mean 16x and round "3.5".
int parseOversamplingChoice(const juce::String& text)
{
    // The position in both tables is the choice index, so "4x" and "4" both give 2. OFF has no
    // factor, which is why index 0 is kept out of the factor comparison.
    static const char* const labels[] = {"OFF", "2x", "4x", "8x", "16x"};
    static const char* const factors[] = {"", "2", "4", "8", "16"};
    const auto trimmed = text.trim();
    for (int index = 0; index < (int) std::size(labels); ++index)
        if (trimmed.equalsIgnoreCase(labels[index]) || (index > 0 && trimmed == factors[index]))
            return index;
    throw UsageError{"oversampling takes OFF, 2x, 4x, 8x or 16x (or the factor 2, 4, 8 or 16), got '" + text +
                     "'"};
}

const ParameterInfo* infoFor(const juce::String& id)
{
    for (const auto& info : parameterTable)
        if (id == info.id)
            return &info;
    return nullptr;
}

// A stepped selector's, a choice's or a switch's steps by index and name, as `vorn-eq params` prints
// them; empty for a continuous parameter.
std::vector<std::pair<int, juce::String>> stepsOf(const ParameterInfo& info,
                                                  const juce::RangedAudioParameter& parameter)
{
    std::vector<std::pair<int, juce::String>> steps;
    // A number that moves in steps of 1 or more counts as a stepped selector; a finer one is
    // continuous.
    if (info.kind == ParameterKind::number && info.step < 1.0f)
        return steps;
    // Both ends are included, so a range of 0 to 4 gives five steps. The names come from the
    // parameter itself and thus match what hosts show.
    for (auto index = (int) info.start; index <= (int) info.end; ++index)
        steps.emplace_back(index, parameter.getText(parameter.convertTo0to1((float) index), 64));
    return steps;
}

juce::String withoutSpaces(const juce::String& text)
{
    return text.removeCharacters(" \t").toLowerCase();
}

// "-3 dB" as `params` prints a value with its unit; the number alone otherwise.
juce::String withoutUnit(const juce::String& text, const char* unit)
{
    // "-3 dB" leaves "-3 ", whose trailing space parseNumber ignores. The unit's length is taken
    // in bytes, so a unit has to be plain ASCII for the right number of characters to go.
    const auto trimmed = text.trim();
    return juce::String(unit).isNotEmpty() && trimmed.endsWithIgnoreCase(unit)
               ? trimmed.dropLastCharacters((int) std::strlen(unit))
               : trimmed;
}

// A step by index or by name (letter case and spaces ignored: "60hz", "DEEP", "on"); anything else is
// refused rather than rounded to a neighbour.
int parseStep(const ParameterInfo& info, const juce::String& text,
              const std::vector<std::pair<int, juce::String>>& steps)
{
    const juce::String id = info.id;
    const auto isSwitch = info.kind == ParameterKind::toggle;
    const auto wanted = withoutSpaces(text);
    const auto number = vorn::eq::parseNumber(text);
    // The index is compared as a double: "2" and "2.0" pick step 2, while "2.5" equals none. Steps
    // are tried in rising order, and the first to fit by index or name wins.
    for (const auto& [index, name] : steps)
        if ((number && *number == index) || wanted == withoutSpaces(name))
            return index;
    if (isSwitch && (wanted == "true" || wanted == "false"))
        return wanted == "true" ? 1 : 0;
    // What the editor's typed entry takes names a step too ("10k", "10 kHz"), though only exactly.
    if (const auto typed = vorn::editor::readTypedValue(info, text))
        return (int) *typed;
    juce::StringArray accepted;
    for (const auto& [index, name] : steps)
        accepted.add(juce::String(index) + " (" + name + ")");
    throw UsageError{id + " takes one of its steps, by index or name: " + accepted.joinIntoString(", ") +
                     "; got '" + text + "'"};
}

void setFromText(VornSchematicPluginAudioProcessor& processor, const juce::String& id,
                 const juce::String& text)
{
    // Both halves are needed: the live parameter gives the range and the step names, the table row
    // the kind and unit. The cast passes null through, so an unknown ID meets the same refusal
    // below.
    auto* parameter =
        dynamic_cast<juce::RangedAudioParameter*>(processor.getParameterTree().getParameter(id));
    const auto* info = infoFor(id);
    if (parameter == nullptr || info == nullptr)
        throw UsageError{"unknown parameter ID '" + id + "' (see 'vorn-eq params')"};

    double value = 0.0;
    // Has to come before the general step reader, which would take a bare "2" as index 2, that is
    // 4x.
    if (id == idOf(Param::oversampling))
        value = parseOversamplingChoice(text);
    else if (const auto steps = stepsOf(*info, *parameter); !steps.empty())
        value = parseStep(*info, text, steps);
    else if (!parseNumber(withoutUnit(text, info->unit), value))
    {
        // The editor's spellings too: "+6dB", "0,5", a typographic minus.
        const auto typed = vorn::editor::readTypedValue(*info, text);
        if (!typed)
            throw UsageError{"value '" + text + "' for " + id + " is not a number"};
        value = *typed;
    }

    // The parameter holds a float, and its bounds are printed from floats: "0.55" is the bound 0.55f,
    // which as a double lies a little above 0.55.
    const auto& range = parameter->getNormalisableRange();
    if (static_cast<float>(value) < range.start || static_cast<float>(value) > range.end)
        throw UsageError{"value " + text.trim() + " for " + id + " lies outside its range " +
                         juce::String(range.start) + " .. " + juce::String(range.end)};
    // Reached only with a value inside both bounds; the infinity parseNumber gives for an
    // oversized number has been turned away above.
    setParameter(processor, id, static_cast<float>(value));
}

void drawProgress(double fraction)
{
    constexpr int width = 40;
    // A fraction of 0.26 fills 10 of the 40 places. The limit keeps both string lengths from going
    // negative for a fraction outside 0 to 1.
    const auto filled = juce::jlimit(0, width, (int) std::lround(fraction * width));
    std::cerr << "\r[" << std::string((size_t) filled, '#') << std::string((size_t) (width - filled), ' ')
              << "] " << (int) std::lround(fraction * 100.0) << "%" << std::flush;
}
} // namespace

// Goes from broad to narrow, later steps overriding earlier ones. A factory preset sets
// oversampling to 4x, so an explicit 8x has to follow it, and the single sets come last, in the
// order given. Nothing is rolled back: when one entry throws, those before it are already in the
// processor.
void applyProcessorSettings(VornSchematicPluginAudioProcessor& processor, const ProcessorSettings& settings)
{
    juce::String error;
    if (settings.factoryPreset.isNotEmpty() &&
        !applyFactoryPresetByNameOrIndex(processor, settings.factoryPreset, error))
        throw UsageError{error};
    if (settings.userPreset.isNotEmpty() && !applyUserPresetByName(processor, settings.userPreset, error))
        throw UsageError{error};
    if (settings.oversampling.isNotEmpty())
        setFromText(processor, idOf(Param::oversampling), settings.oversampling);
    for (const auto& [id, value] : settings.sets)
        setFromText(processor, id, value);
}

// Names the settings in the order they are applied, in the user's own spelling.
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
    // Any count but 1 asks for stereo, so callers should bring one or two channels. Call this
    // before processStream prepares the processor.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
        throw UsageError{"the plug-in refused a " + juce::String(numChannels) + "-channel layout"};
}

// The source fills the block from its start and returns how many frames it gave; fewer than a full
// block means the input has ended. The sink receives a block with the start and length of the part
// to keep. Output sample 0 lines up with input sample 0, and the result is the number of samples
// per channel handed to the sink.
juce::int64 processStream(VornSchematicPluginAudioProcessor& processor, int numChannels,
                          juce::int64 expectedLength, double sampleRate, int blockSize, int tailSamples,
                          const StreamSource& source, const StreamSink& sink, bool showProgress)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    // Read after prepareToPlay, because a processor may set its latency while preparing.
    const auto latency = (juce::int64) processor.getLatencySamples();
    const auto quietNeeded = (juce::int64) std::ceil(quietTailSeconds * sampleRate);
    // Counted in samples past the end of the input. In the untilQuiet mode it is only a ceiling,
    // for a tail that does not die away.
    const auto tailLimit = tailSamples == untilQuiet ? (juce::int64) std::ceil(maxTailSeconds * sampleRate)
                                                     : (juce::int64) tailSamples;
    juce::AudioBuffer<float> block(numChannels, blockSize);
    juce::MidiBuffer midi;

    // Known once the source runs dry; until then no output sample can lie past it, since the
    // output trails the input by the latency.
    auto inputLength = std::numeric_limits<juce::int64>::max();
    // fed counts samples put in, padding included; emitted counts those kept for the sink;
    // quietRun is the length of the current quiet stretch.
    juce::int64 fed = 0, emitted = 0, quietRun = 0;
    int lastPercent = -1;
    bool finished = false;
    while (!finished)
    {
        block.setSize(numChannels, blockSize, false, false, true);
        // Once the end is known the source is not asked again, and its answer is held within the
        // block so that the clearing below stays in range.
        const auto filled = fed < inputLength ? juce::jlimit(0, blockSize, source(block, fed)) : 0;
        // The block still holds the previous output. Silence after the last input also drives the
        // remaining latency and the tail out of the processor.
        for (int ch = 0; ch < numChannels; ++ch)
            block.clear(ch, filled, blockSize - filled);
        // The first short read fixes the length: 1000 frames in blocks of 512 arrive as 512 and
        // 488. With 1024 frames it takes a third read, which returns 0.
        if (filled < blockSize && inputLength == std::numeric_limits<juce::int64>::max())
            inputLength = fed + filled;
        processor.processBlock(block, midi);

        // Output sample n of the processor is input sample n - latency.
        const auto skip = (int) juce::jlimit((juce::int64) 0, (juce::int64) blockSize, latency - fed);
        // Must follow skip, which needs the count before this block. With a latency of 700 and
        // blocks of 512, latency - fed runs 700, 188, -324, so 512, 188 and then 0 samples are
        // dropped.
        fed += blockSize;
        int length = 0;
        for (int i = skip; i < blockSize && !finished; ++i, ++length, ++emitted)
        {
            // Hugely negative while the input's length is unknown, so neither stop below can
            // trigger early.
            const auto tailSoFar = emitted - inputLength;
            // The break leaves this sample out: with 1000 input samples and a tail of 0, exactly
            // 1000 are emitted. The quiet stop below differs, as the sample that completes the run
            // is still counted and kept.
            if (tailSoFar >= tailLimit)
            {
                finished = true;
                break;
            }
            if (tailSamples == untilQuiet && tailSoFar >= 0)
            {
                float peak = 0.0f;
                for (int ch = 0; ch < numChannels; ++ch)
                    peak = std::max(peak, std::abs(block.getSample(ch, i)));
                // One louder sample in any channel starts the count again, so a short gap in a
                // decaying tail does not end the run. Silence within the input does not count.
                quietRun = peak < quietLevel ? quietRun + 1 : 0;
                finished = quietRun >= quietNeeded;
            }
        }
        // A block that lies wholly within the latency, or is cut at its first sample, has nothing
        // to hand over.
        if (length > 0)
            sink(block, skip, length);

        // The tail carries emitted past the expected length, hence the cap at 100. Without an
        // expected length the bar stands at 100 from the start.
        const auto percent =
            expectedLength > 0 ? (int) std::min<juce::int64>(100, 100 * emitted / expectedLength) : 100;
        if (showProgress && percent != lastPercent)
            drawProgress(percent / 100.0);
        lastPercent = percent;
    }
    if (showProgress)
        std::cerr << "\n";
    processor.releaseResources();
    return emitted;
}

juce::AudioBuffer<float> processOffline(VornSchematicPluginAudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input, double sampleRate,
                                        int blockSize, int tailSamples, bool showProgress)
{
    const auto numChannels = input.getNumChannels();
    const auto inputLength = input.getNumSamples();
    // The length is unknown until the tail has ended, so each channel grows here and is copied
    // into a buffer afterwards.
    std::vector<std::vector<float>> collected((size_t) numChannels);
    processStream(
        processor, numChannels, inputLength, sampleRate, blockSize, tailSamples,
        [&](juce::AudioBuffer<float>& block, juce::int64 position)
        {
            // With 1000 samples and blocks of 512 this gives 512, then 488; a position at or past
            // the end gives 0.
            const auto available = (int) juce::jlimit((juce::int64) 0, (juce::int64) block.getNumSamples(),
                                                      inputLength - position);
            for (int ch = 0; ch < numChannels && available > 0; ++ch)
                block.copyFrom(ch, 0, input, ch, (int) position, available);
            return available;
        },
        [&](const juce::AudioBuffer<float>& block, int start, int length)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                collected[(size_t) ch].insert(collected[(size_t) ch].end(), block.getReadPointer(ch, start),
                                              block.getReadPointer(ch, start) + length);
        },
        showProgress);
    // Reads the first channel's size, so the input must have at least one channel.
    juce::AudioBuffer<float> output(numChannels, (int) collected[0].size());
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom(ch, 0, collected[(size_t) ch].data(), output.getNumSamples());
    return output;
}

int runRender(const Invocation& invocation)
{
    const auto& settings = invocation.settings;
    const auto blockSize = invocation.blockSize;
    const juce::File inFile = fileFromArgument(invocation.input, "IN");
    const juce::File outFile = fileFromArgument(invocation.output, "OUT");
    InputAudio input(inFile);
    OutputFile output(outFile, writableAudioExtensions, inFile);

    const auto numChannels = input.numChannels();
    const auto sampleRate = input.sampleRate();
    VornSchematicPluginAudioProcessor processor;
    setLayoutForChannels(processor, numChannels);
    // Comes before the writer is built, so a refused setting ends the run first.
    applyProcessorSettings(processor, settings);

    AudioOutput writer(output, sampleRate, numChannels);
    // Serves the progress bar alone. Where the audio ends is decided by the first short read, so a
    // wrong claim in the file does not cut or stretch the output.
    const auto expected = input.claimedFrames();
    // The bar appears only on a terminal, where the carriage returns work, and for more than five
    // seconds of audio.
    const auto showProgress = vorn::platform::standardErrorIsTerminal() && expected > sampleRate * 5.0;
    processStream(
        processor, numChannels, expected, sampleRate, blockSize, untilQuiet,
        [&](juce::AudioBuffer<float>& block, juce::int64)
        { return input.read(block, 0, block.getNumSamples()); },
        [&](const juce::AudioBuffer<float>& block, int start, int length)
        { writer.write(block, start, length); },
        showProgress);
    const auto clipped = writer.finish();
    // Asked for after the whole stream has been read and the output finished, because these
    // warnings depend on what was met on the way.
    for (const auto& warning : {input.endWarning(), input.nonFiniteWarning(), clipped})
        if (warning.isNotEmpty())
            printWarning(warning);
    return 0;
}

// Every value printed here is one that --set takes and means the same by: numbers as numbers (with or
// without their unit), steps by index and name, and oversampling, whose bare numbers are factors, by
// name only.
int runParams()
{
    // The rows are gathered before anything is printed, since the width of the range column
    // depends on the longest entry.
    juce::StringArray ranges, defaults;
    int rangeWidth = 30;
    for (const auto& info : parameterTable)
    {
        // A parameter made straight from the table row suffices here; no processor is needed.
        const auto parameter = createParameter(info);
        const auto steps = stepsOf(info, *parameter);
        juce::String rangeText;
        if (steps.empty())
            rangeText = juce::String(info.start) + " .. " + juce::String(info.end) + " step " +
                        juce::String(info.step);
        else
        {
            juce::StringArray names;
            for (const auto& step : steps)
                names.add(step.second);
            rangeText = names.joinIntoString("|");
        }
        ranges.add(rangeText);
        rangeWidth = std::max(rangeWidth, rangeText.length() + 2);
        // The default as hosts see it, text included.
        const auto defaultNormalised = parameter->getDefaultValue();
        const auto defaultText = parameter->getText(defaultNormalised, 64);
        const auto defaultValue = juce::String(parameter->convertFrom0to1(defaultNormalised));
        defaults.add(info.which == Param::oversampling ? defaultText
                                                       : defaultValue + " (" + defaultText + ")");
    }
    std::cout << juce::String("ID").paddedRight(' ', 18) << juce::String("Name").paddedRight(' ', 17)
              << juce::String("Range").paddedRight(' ', rangeWidth) << "Default\n";
    // Row n of both lists belongs to entry n of the table, as the loop above adds one text to each
    // per entry.
    for (size_t row = 0; row < parameterTable.size(); ++row)
        std::cout << juce::String(parameterTable[row].id).paddedRight(' ', 18)
                  << juce::String(parameterTable[row].name).paddedRight(' ', 17)
                  << ranges[(int) row].paddedRight(' ', rangeWidth) << defaults[(int) row] << "\n";
    return 0;
}
} // namespace vorn::eq
