/*
 * Restores the input into a new processor, checks its parameters, saves its state and plays a
 * block of audio through it. The saved chunk then goes into a second processor, which must show
 * the same values, texts and program and save the same bytes. The input itself need not survive
 * unchanged: the comparison starts from the first save, so damaged input may be ignored or
 * corrected.
 */
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace vorn::fuzz
{
namespace
{
// What a host reads back: every parameter's normalised value and text.
struct HostView
{
    // Both lists follow the processor's parameter order, so one index finds a parameter's value
    // and its text.
    std::vector<float> values;
    juce::StringArray texts;
    int program = 0;
};

HostView hostViewOf(juce::AudioProcessor& processor)
{
    HostView view;
    for (auto* parameter : processor.getParameters())
    {
        view.values.push_back(parameter->getValue());
        view.texts.add(parameter->getCurrentValueAsText());
    }
    view.program = processor.getCurrentProgram();
    return view;
}

std::string badValue(juce::AudioProcessor& processor)
{
    // NaN passes both range comparisons, so it takes the isfinite test to catch it.
    for (auto* parameter : processor.getParameters())
        if (const auto value = parameter->getValue(); !std::isfinite(value) || value < 0.0f || value > 1.0f)
            return "parameter '" + parameter->getName(64).toStdString() + "' is " + std::to_string(value);
    return {};
}

// A short block of loud audio through the restored settings, at the host rate most sessions use.
std::string badAudio(juce::AudioProcessor& processor)
{
    constexpr int blockSize = 64;
    // A processor has to be prepared before it is given a block, and the block may be no longer
    // than the size announced here.
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> audio(2, blockSize);
    // Samples 0, 7, 14 and so on up to 63 are 0.9 and the rest -0.3, the same in both channels.
    // The result is tested for being finite, not for its level.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample(channel, i, i % 7 == 0 ? 0.9f : -0.3f);
    juce::MidiBuffer midi;
    processor.processBlock(audio, midi);
    processor.releaseResources();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (!std::isfinite(audio.getSample(channel, i)))
                return "the restored settings make non-finite audio";
    return {};
}

std::string check(const std::uint8_t* data, std::size_t size)
{
    VornSchematicPluginAudioProcessor processor;
    processor.setStateInformation(data, (int) size);
    if (auto fault = badValue(processor); !fault.empty())
        return "after restoring the input: " + fault;
    // The view and the chunk are both taken before any audio runs, so they describe the same
    // settings and playback cannot alter either.
    const auto restored = hostViewOf(processor);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    if (saved.isEmpty())
        return "nothing saved after restoring the input";
    if (auto fault = badAudio(processor); !fault.empty())
        return fault;

    // What a host saved must reopen to the same settings and save back unchanged.
    VornSchematicPluginAudioProcessor reopened;
    reopened.setStateInformation(saved.getData(), (int) saved.getSize());
    const auto reread = hostViewOf(reopened);
    // Both processors are of one class, so the lists line up. Values are compared without
    // tolerance: a chunk that rounds a value is a fault.
    for (size_t i = 0; i < restored.values.size(); ++i)
        if (restored.values[i] != reread.values[i] || restored.texts[i] != reread.texts[i])
            return "the saved chunk reopens '" +
                   processor.getParameters()[(int) i]->getName(64).toStdString() + "' at " +
                   reread.texts[i].toStdString() + ", not " + restored.texts[i].toStdString();
    if (restored.program != reread.program)
        return "the saved chunk reopens to program " + std::to_string(reread.program) + ", not " +
               std::to_string(restored.program);
    // Catches what the view cannot show, such as content that is dropped, reordered or written
    // differently on the second save.
    juce::MemoryBlock savedAgain;
    reopened.getStateInformation(savedAgain);
    if (savedAgain != saved)
        return "the saved chunk saves back different: " + std::to_string(saved.getSize()) + " bytes, then " +
               std::to_string(savedAgain.getSize());
    return {};
}
} // namespace

std::string checkStateChunk(const std::uint8_t* data, std::size_t size)
{
    // The restore takes its size as an int, and a larger one would not survive the cast in check.
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return {};
    // Every processor made here reads its user presets from an empty scratch folder, never the user's.
    static const ScratchFolder scratch("vorn-fuzz-state");
    // Set before check builds its processors, and put back when this function returns.
    const ScopedEnvironment presets("VORN_USER_PRESETS_FILE",
                                    scratch.get().getChildFile("User Presets.xml").getFullPathName());
    auto fault = check(data, size);
    // Runs after check has destroyed its processors, but while the variable still names the
    // scratch folder and before that is emptied, so a late message cannot reach the user's
    // presets.
    dispatchPendingMessages();
    scratch.empty();
    return fault;
}
} // namespace vorn::fuzz
