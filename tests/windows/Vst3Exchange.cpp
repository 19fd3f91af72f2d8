// Loads a built VST3 through JUCE's VST3 hosting and either writes what it shows a host (description,
// render of a fixed signal, state, editor picture) into a folder, or compares its own with what another
// build wrote there: the Windows VST3 under Wine against the Linux one.
//
//   vorn-vst3-exchange VST3 write|compare FOLDER LABEL
//
// LABEL names the render (one per instruction-set path, chosen with VORN_NO_AVX512 or VORN_PORTABLE_DSP).
// Exit status 0 when everything matched (or was written), 1 otherwise, with each difference on stderr.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

// Loads the plug-in twice at most and turns it into comparable data: a text description, state
// bytes, raw float samples and an editor image. The first instance is described at its defaults,
// then configured, and only then asked for its state, sound and picture, so that order is part of
// what the stored files mean. Writing stops once the files are stored. Comparing goes on to check
// them against this build's results and then loads a second instance from the stored state.
// Mismatches don't stop the run: they add to one shared counter, which decides the exit status at
// the end.
int runVst3Exchange(int argc, char** argv);

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// A lower bound, since the render works in whole blocks: 48000 / 512 is 93.75, so 94 blocks run
// and 48128 frames per channel come out.
constexpr int numFrames = 48000;

// Shared by all the checks and never reset, so a second run in the same process would start with
// the first one's failures.
int failures = 0;

// Returns void, which lets the comparing functions leave early with "return fail(...)".
void fail(const juce::String& what)
{
    std::cerr << "MISMATCH: " << what << "\n";
    ++failures;
}

// Gives the first plug-in type found in the file. Null means that the file holds no type or that
// creating the instance failed; the second case also prints JUCE's reason.
std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& path)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, path);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    auto plugin = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        std::cerr << "cannot load " << path << ": " << error << "\n";
    return plugin;
}

// A setting away from every default, so each stage shapes the sound. Parameters only: a program change
// reaches the plug-in at a time that depends on the host's message loop, which differs between platforms.
void configure(juce::AudioPluginInstance& plugin)
{
    // Values are in the host's normalised range of 0 to 1, not in the units the plug-in displays.
    // The names must equal the parameters' own exactly, because a name without a match changes
    // nothing.
    const std::pair<const char*, float> settings[] = {{"Input", 0.62f},
                                                      {"Low Boost", 0.55f},
                                                      {"Low Atten", 0.2f},
                                                      {"Low Freq", 0.4f},
                                                      {"High Boost", 0.7f},
                                                      {"Bandwidth", 0.35f},
                                                      {"HF Q", 0.6f},
                                                      {"High Freq", 0.5f},
                                                      {"High Atten", 0.3f},
                                                      {"High Atten Freq", 0.5f},
                                                      {"High Cut Slope", 0.34f},
                                                      {"Output", 0.45f},
                                                      {"LF Ext", 1.0f},
                                                      {"Oversampling", 0.34f}};
    for (const auto& [name, value] : settings)
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(64) == name)
                parameter->setValueNotifyingHost(value);
}

// Must run before configure(), so that the values and the latency listed are those of a fresh
// instance. The text is compared as a whole, so any change to its wording or order makes
// descriptions already stored mismatch.
juce::String description(juce::AudioPluginInstance& plugin)
{
    juce::String text;
    text << "name: " << plugin.getName() << "\n";
    for (auto* parameter : plugin.getParameters())
        text << "parameter: " << parameter->getName(64) << " = " << parameter->getCurrentValueAsText() << " ("
             << parameter->getNumSteps() << " steps)\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        text << "program " << i << ": " << plugin.getProgramName(i) << "\n";
    plugin.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> silence(2, blockSize);
    juce::MidiBuffer midi;
    silence.clear();
    // One silent block is processed before the message loop runs, so the latency is read from a
    // plug-in that has been prepared and has processed.
    plugin.processBlock(silence, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200); // latency reaches the host there
    text << "latency: " << plugin.getLatencySamples() << "\n";
    plugin.releaseResources();
    return text;
}

// Two tones, a sweep and noise from JUCE's seeded generator: the same numbers on every platform.
juce::MemoryBlock render(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(sampleRate, blockSize);
    // The fixed seed makes the noise repeat on each call, which the second render, from the stored
    // state, relies on.
    juce::Random noise(20240105);
    juce::MemoryBlock out;
    juce::MidiBuffer midi;
    // Input and output share this buffer: processBlock overwrites it in place, and both channels
    // are filled anew for the next block.
    juce::AudioBuffer<float> block(2, blockSize);
    for (int start = 0; start < numFrames; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Time counts from the start of the render, not of the block, so the tones keep their
            // phase across block borders.
            const auto t = (double) (start + i) / sampleRate;
            block.setSample(0, i,
                            (float) (0.4 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * t) +
                                     0.05 * (noise.nextFloat() * 2.0f - 1.0f)));
            // The sweep's phase is (200 + 4000t)t, so its momentary frequency is 200 + 8000t: 200
            // Hz at the start and 8200 Hz after one second.
            block.setSample(
                1, i,
                (float) (0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * (200.0 + 4000.0 * t) * t) +
                         0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 7000.0 * t)));
        }
        plugin.processBlock(block, midi);
        // Channels are stored one after the other within each block: 512 samples of the left, 512
        // of the right, then the next block. The stored render files have this layout too.
        for (int ch = 0; ch < 2; ++ch)
            out.append(block.getReadPointer(ch), sizeof(float) * (size_t) blockSize);
    }
    plugin.releaseResources();
    return out;
}

// Gives an invalid image when the plug-in has no editor, which the caller reports. The message
// loop runs before the snapshot so that work the editor has queued can finish.
juce::Image editorPicture(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return {};
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    // The editor has to go before its processor does; the image keeps its own pixels and stays
    // valid.
    editor.reset();
    return picture;
}

// Demands equality to the bit. The sample number it reports indexes the stored layout, not time:
// 1536 is one block of 2 × 512 plus 512, so the right channel's first sample in the second block,
// at frame 512.
void compareRenders(const juce::MemoryBlock& mine, const juce::MemoryBlock& theirs, const juce::String& label)
{
    if (mine.getSize() != theirs.getSize())
        return fail("render " + label + ": " + juce::String((int) mine.getSize()) + " bytes against " +
                    juce::String((int) theirs.getSize()));
    const auto* a = static_cast<const float*>(mine.getData());
    const auto* b = static_cast<const float*>(theirs.getData());
    const auto count = mine.getSize() / sizeof(float);
    size_t differing = 0, first = count;
    double largest = 0.0;
    // Comparing bytes instead of values makes 0.0 and -0.0 differ, though their difference is 0,
    // and lets a NaN match an identical NaN. Samples may thus be counted as differing while the
    // largest difference stays 0.
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(a + i, b + i, sizeof(float)) != 0)
        {
            first = std::min(first, i);
            ++differing;
            largest = std::max(largest, (double) std::abs(a[i] - b[i]));
        }
    if (differing > 0)
        fail("render " + label + ": " + juce::String((juce::int64) differing) + " of " +
             juce::String((juce::int64) count) + " samples differ, from sample " +
             juce::String((juce::int64) first) + ", by up to " + juce::String(largest, 12));
    else
        std::cout << "render " << label << ": " << count << " samples identical to the bit\n";
}

// Within anti-aliasing: the two platforms rasterise the lettering's edges differently, nothing else.
void comparePictures(const juce::Image& mine, const juce::Image& theirs)
{
    // Checked first because the loops below read both pictures at the same coordinates.
    if (mine.getBounds() != theirs.getBounds())
        return fail("editor picture: " + mine.getBounds().toString() + " against " +
                    theirs.getBounds().toString());
    juce::int64 far = 0, total = 0;
    double sum = 0.0;
    for (int y = 0; y < mine.getHeight(); ++y)
        for (int x = 0; x < mine.getWidth(); ++x)
        {
            const auto p = mine.getPixelAt(x, y), q = theirs.getPixelAt(x, y);
            // A pixel counts by its worst colour channel; alpha is left out.
            const auto d = std::max({std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                     std::abs(p.getBlue() - q.getBlue())});
            sum += d;
            far += d > 64 ? 1 : 0;
            ++total;
        }
    const auto farShare = (double) far / (double) total, mean = sum / (double) total;
    std::cout << "editor picture: mean difference " << mean << " of 255, " << farShare * 100.0
              << " % of pixels differ by more than 64\n";
    // Two limits, since either alone misses something: a slight shift in colour everywhere raises
    // the mean, while a small misplaced part shows in the share of far pixels. In a picture of 600
    // by 400, up to 2400 pixels may be far off.
    if (mean > 2.0 || farShare > 0.01)
        fail("editor picture differs beyond anti-aliasing");
}
} // namespace

// Expects argv[0] to be a name that it ignores: the program's own or, from the host test program,
// the word "exchange". A wrong command line gives 2, apart from the 1 for a mismatch or a failed
// load.
int runVst3Exchange(int argc, char** argv)
{
    if (argc != 5 || (juce::String(argv[2]) != "write" && juce::String(argv[2]) != "compare"))
    {
        std::cerr << "usage: vorn-vst3-exchange VST3 write|compare FOLDER LABEL\n";
        return 2;
    }
    // Declared before the plug-ins so that it is destroyed after them; their loading, editors and
    // message loops need JUCE's message manager.
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::String path = argv[1];
    const bool writing = juce::String(argv[2]) == "write";
    const juce::File folder(juce::String::fromUTF8(argv[3]));
    // Only the render's file name carries the label. Description, state and picture are shared by
    // all labels in a folder, and writing another label replaces them.
    const juce::String label = argv[4];
    folder.createDirectory();

    auto plugin = load(path);
    if (plugin == nullptr)
        return 1;
    auto text = description(*plugin);
    configure(*plugin);
    // The edits reach the plug-in through the host's queues; let them all arrive before the render.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    juce::String settings;
    for (auto* parameter : plugin->getParameters())
        settings << parameter->getName(64) << " = " << parameter->getCurrentValueAsText() << "\n";
    text << "configured:\n" << settings;
    juce::MemoryBlock state;
    // Taken after the edits have arrived and before rendering, so the stored state belongs to the
    // configured sound.
    plugin->getStateInformation(state);
    const auto audio = render(*plugin);
    const auto picture = editorPicture(*plugin);
    if (!picture.isValid())
        fail("no editor");

    const auto file = [&](const juce::String& name) { return folder.getChildFile(name); };
    if (writing)
    {
        // Line ends are fixed to "\n" because JUCE would otherwise write "\r\n", and the text
        // loaded back would no longer equal the one built in memory.
        file("description.txt").replaceWithText(text, false, false, "\n");
        file("state.bin").replaceWithData(state.getData(), state.getSize());
        file("render-" + label + ".f32").replaceWithData(audio.getData(), audio.getSize());
        juce::FileOutputStream png(file("editor.png"));
        // JUCE opens an existing file for appending, so without these two calls a new picture
        // would land behind the old one.
        png.setPosition(0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream(picture, png);
        std::cout << "wrote " << folder.getFullPathName() << " (" << label << ")\n";
        return failures == 0 ? 0 : 1;
    }

    if (text != file("description.txt").loadFileAsString())
        fail("description:\n" + text + "against\n" + file("description.txt").loadFileAsString());
    juce::MemoryBlock theirState, theirAudio;
    // A file that can't be read leaves its block empty and so shows up below as a mismatch against
    // 0 bytes.
    file("state.bin").loadFileAsData(theirState);
    file("render-" + label + ".f32").loadFileAsData(theirAudio);
    if (state != theirState)
        fail("state: " + juce::String((int) state.getSize()) + " bytes, not those of the other build (" +
             juce::String((int) theirState.getSize()) + ")");
    compareRenders(audio, theirAudio, label);
    // Stored under a name of its own, so the other build's render stays as it was and the
    // comparison can be repeated.
    file("render-" + label + "-compared.f32").replaceWithData(audio.getData(), audio.getSize());

    // The other build's state, loaded here, gives back the same bytes and the same sound.
    auto other = load(path);
    // This instance is never configured: its settings come from the stored state alone, so a value
    // the state leaves out would show in the render.
    other->setStateInformation(theirState.getData(), (int) theirState.getSize());
    juce::MemoryBlock again;
    other->getStateInformation(again);
    if (again != theirState)
        fail("the other build's state does not round-trip byte for byte");
    compareRenders(render(*other), theirAudio, label + " from the other build's state");

    const auto theirPicture = juce::ImageFileFormat::loadFrom(file("editor.png"));
    if (!theirPicture.isValid())
        fail("cannot read the other build's editor picture");
    else
        comparePictures(picture, theirPicture);
    juce::FileOutputStream png(file("editor-compared.png"));
    png.setPosition(0);
    png.truncate();
    juce::PNGImageFormat().writeImageToStream(picture, png);
    if (failures == 0)
        std::cout << "description, state and " << label << " render match the other build\n";
    return failures == 0 ? 0 : 1;
}

#if VORN_EXCHANGE_MAIN
// Built only where the macro is set to a nonzero value; the host test program has its own main and
// calls runVst3Exchange from there.
int main(int argc, char** argv)
{
    return runVst3Exchange(argc, argv);
}
#endif
