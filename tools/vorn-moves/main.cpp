// vorn-moves: measures what a host's parameter moves and switches leave in a steady tone.
//   vorn-moves tone OUT.wav --frames N [--freq HZ] [--level DBFS] [--fade SECONDS] [--lead N]
//   vorn-moves smooth IN.wav OUT.wav --move ID:FROM:TO:START:SECONDS [--set id=value]...
//                     [--block N] [--value start|end]
//   vorn-moves frames IN.wav
//   vorn-moves residual IN.wav --freq HZ --from SECONDS --to SECONDS [--channel N]
// The residual is the signal less its prediction from the same phase of the periods around it
// (weights -1/6, 2/3, 0, 2/3, -1/6): any periodic signal whose envelope is a cubic over five periods,
// harmonics included, cancels, while a click or a step stands out at its full size.

#include "Render.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{
// The command line after the command word. Option names keep their leading dashes as keys, so
// look-ups must spell them that way.
struct Arguments
{
    std::vector<std::string> positional;
    // A multimap because --set may repeat. Entries with equal keys stay in the order typed, so
    // settings are applied in that order. For other repeated names find may return any of the
    // values.
    std::multimap<std::string, std::string> options;

    std::string value(const std::string& name, const std::string& fallback) const
    {
        const auto found = options.find(name);
        return found == options.end() ? fallback : found->second;
    }
    double number(const std::string& name, double fallback) const
    {
        // std::stod throws on text that doesn't start with a number; main reports it as an
        // ordinary error.
        const auto found = options.find(name);
        return found == options.end() ? fallback : std::stod(found->second);
    }
};

// Reads from argv[2] on, as argv[1] is the command. An option takes the next argument whatever it
// looks like, so "--level -20" works. An option name at the very end has no value and becomes
// positional, which the commands' argument counts then turn away.
Arguments parse(int argc, char** argv)
{
    Arguments parsed;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && i + 1 < argc)
            parsed.options.emplace(arg, argv[++i]);
        else
            parsed.positional.push_back(arg);
    }
    return parsed;
}

// Samples in file order, one per channel for each frame: sample n of channel c is at n * channels
// + c.
struct Audio
{
    int channels = 0;
    double rate = 0.0;
    std::vector<float> interleaved;

    // Counts frames, not samples, and gives 0 for an empty object instead of dividing by zero.
    sf_count_t frames() const { return channels > 0 ? (sf_count_t) interleaved.size() / channels : 0; }
};

Audio readAudio(const std::string& path)
{
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    auto* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Audio audio{info.channels, (double) info.samplerate, {}};
    audio.interleaved.resize((size_t) (info.frames * info.channels));
    // The first resize makes room for the frame count in the header; this one cuts the buffer to
    // the frames actually read.
    audio.interleaved.resize(
        (size_t) (sf_readf_float(file, audio.interleaved.data(), info.frames) * info.channels));
    sf_close(file);
    return audio;
}

void writeAudio(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = (int) audio.rate;
    // Float samples keep peaks above full scale and add no integer rounding, which would otherwise
    // show up in a later residual.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    auto* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    const auto written = sf_writef_float(file, audio.interleaved.data(), audio.frames());
    // Closed before the count is checked, so the handle is released on the failing path too.
    sf_close(file);
    if (written != audio.frames())
        throw std::runtime_error("short write to " + path);
}

// A mono sine of exactly `frames` samples after `lead` of silence, faded in so the start is no click.
int runTone(const Arguments& args)
{
    if (args.positional.size() != 1)
        throw std::runtime_error("usage: vorn-moves tone OUT.wav --frames N [--freq HZ] [--level DBFS]");
    const auto frames = (sf_count_t) args.number("--frames", 0);
    const auto freq = args.number("--freq", 1000.0);
    const auto amplitude = std::pow(10.0, args.number("--level", -10.0) / 20.0);
    // The tone is always made at 48000 Hz, so the default fade is 0.02 * 48000 = 960 frames.
    const auto fadeFrames = (sf_count_t) (args.number("--fade", 0.02) * 48000.0);
    const auto lead = (size_t) args.number("--lead", 0);
    Audio audio{1, 48000.0, std::vector<float>(lead + (size_t) frames)};
    for (sf_count_t n = 0; n < frames; ++n)
    {
        // A raised cosine from 0 to 1: 0.5 at frame 480 of 960. With no fade the condition is
        // never true, so nothing is divided by zero.
        const auto fade =
            n < fadeFrames ? 0.5 - 0.5 * std::cos(M_PI * (double) n / (double) fadeFrames) : 1.0;
        // Whole cycles are removed before the sine, so precision doesn't fade with length. At 1000
        // Hz frame 48 gives 48000 mod 48000 = 0, and every period repeats exactly.
        const auto phase = 2.0 * M_PI * std::fmod(freq * (double) n, audio.rate) / audio.rate;
        audio.interleaved[lead + (size_t) n] = (float) (amplitude * fade * std::sin(phase));
    }
    writeAudio(args.positional[0], audio);
    return 0;
}

// A linear parameter move in seconds, holding from before its start and to after its end. From 0
// to 10, starting at 1 s and lasting 2 s, it gives 5 at t = 2. A length of zero makes it a switch
// at startSeconds.
struct Move
{
    juce::String id;
    double from, to, startSeconds, seconds;

    double valueAt(double t) const
    {
        const auto progress = seconds > 0.0 ? juce::jlimit(0.0, 1.0, (t - startSeconds) / seconds)
                                            : (t >= startSeconds ? 1.0 : 0.0);
        return from + (to - from) * progress;
    }
};

// The move as smooth as the processor can take it: one-sample blocks, the value set before each. With
// --block, the move as a host hands it over a value a block, at the block's start or its end.
int runSmooth(const Arguments& args)
{
    if (args.positional.size() != 2 || args.options.count("--move") != 1)
        throw std::runtime_error("usage: vorn-moves smooth IN.wav OUT.wav --move ID:FROM:TO:START:SECONDS "
                                 "[--set id=value]...");
    const auto parts = juce::StringArray::fromTokens(juce::String(args.value("--move", "")), ":", {});
    if (parts.size() != 5)
        throw std::runtime_error("--move expects ID:FROM:TO:START:SECONDS");
    const Move move{parts[0], parts[1].getDoubleValue(), parts[2].getDoubleValue(), parts[3].getDoubleValue(),
                    parts[4].getDoubleValue()};

    const auto in = readAudio(args.positional[0]);
    // JUCE buffers hold each channel separately, so the interleaved file is split up here and
    // joined again in the sink below.
    juce::AudioBuffer<float> input(in.channels, (int) in.frames());
    for (int ch = 0; ch < in.channels; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample(ch, n, in.interleaved[(size_t) (n * in.channels + ch)]);

    VornSchematicPluginAudioProcessor processor;
    vorn::eq::setLayoutForChannels(processor, in.channels);
    vorn::eq::ProcessorSettings settings;
    // Despite their names, key walks the --set entries and value marks the end of their range.
    for (auto [key, value] = args.options.equal_range("--set"); key != value; ++key)
    {
        const juce::String set(key->second);
        // Split at the first equals sign only, so a value may contain others.
        settings.sets.emplace_back(set.upToFirstOccurrenceOf("=", false, false),
                                   set.fromFirstOccurrenceOf("=", false, false));
    }
    vorn::eq::applyProcessorSettings(processor, settings);

    const auto blockSize = (int) args.number("--block", 1);
    const auto atEnd = args.value("--value", "start") == "end";
    if (blockSize < 1 || (args.value("--value", "start") != "start" && !atEnd))
        throw std::runtime_error("--block expects a positive size and --value start or end");
    std::vector<float> collected;
    vorn::eq::processStream(
        processor, in.channels, input.getNumSamples(), in.rate, blockSize, 0,
        [&](juce::AudioBuffer<float>& block, juce::int64 position)
        {
            // Shortens the last block to what is left. Past the end of the input the count is zero
            // or less: the source reports 0 and the parameter stays where it is.
            const auto n = (int) std::min((juce::int64) blockSize, input.getNumSamples() - position);
            if (n <= 0)
                return 0;
            // At 48000 Hz with blocks of 480, the first block gets the move's value at 0 s with
            // start and at 0.01 s with end.
            const auto at = atEnd ? position + blockSize : position;
            setParameter(processor, move.id, (float) move.valueAt((double) at / in.rate));
            for (int ch = 0; ch < in.channels; ++ch)
                block.copyFrom(ch, 0, input, ch, (int) position, n);
            return n;
        },
        [&](const juce::AudioBuffer<float>& block, int start, int length)
        {
            // Frames on the outside and channels on the inside restore the interleaved order that
            // writeAudio expects.
            for (int i = start; i < start + length; ++i)
                for (int ch = 0; ch < in.channels; ++ch)
                    collected.push_back(block.getSample(ch, i));
        },
        false);
    writeAudio(args.positional[1], Audio{in.channels, in.rate, std::move(collected)});
    return 0;
}

// Amplitude 1 is 0 dBFS, and the floor prints silence as -240. Given an RMS value, as for the
// levels below, a full-scale sine reads about -3 dB.
double dbfs(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1.0e-12));
}

// Peak residual in the window, and the largest level change from one period to the next.
int runResidual(const Arguments& args)
{
    if (args.positional.size() != 1)
        throw std::runtime_error("usage: vorn-moves residual IN.wav --freq HZ --from S --to S [--channel N]");
    const auto audio = readAudio(args.positional[0]);
    const auto channel = (int) args.number("--channel", 0);
    const auto freq = args.number("--freq", 1000.0);
    const auto period = (sf_count_t) std::lround(audio.rate / freq);
    // The prediction reads samples exactly whole periods apart, without interpolation. 1000 Hz at
    // 48000 gives 48 and passes; at 44100 it rounds to 44, and 44 * 1000 misses the rate, so it is
    // refused.
    if (std::abs((double) period * freq - audio.rate) > 1.0e-9 || channel >= audio.channels)
        throw std::runtime_error(
            "the tone's period must be a whole number of samples, on an existing channel");
    const auto x = [&](sf_count_t n)
    { return (double) audio.interleaved[(size_t) (n * audio.channels + channel)]; };

    // The window stays two periods away from both ends of the file, because the prediction reaches
    // that far each way and x does not check its index.
    const auto first = std::max((sf_count_t) (args.number("--from", 0.0) * audio.rate), 2 * period);
    const auto last =
        std::min((sf_count_t) (args.number("--to", 1.0e9) * audio.rate), audio.frames() - 2 * period);
    double peak = 0.0;
    sf_count_t peakAt = first;
    for (auto n = first; n < last; ++n)
    {
        // The weights add up to 1 (4/3 - 1/3), so a steady tone predicts itself and leaves
        // nothing. A lone click of size 1 leaves 1 at its own place, 2/3 one period away and 1/6
        // two periods away.
        const auto predicted = (2.0 / 3.0) * (x(n - period) + x(n + period)) -
                               (1.0 / 6.0) * (x(n - 2 * period) + x(n + 2 * period));
        // Strictly greater, so the earliest of several equal peaks is the one reported.
        if (const auto residual = std::abs(x(n) - predicted); residual > peak)
        {
            peak = residual;
            peakAt = n;
        }
    }

    double largestStep = 0.0;
    double previousLevel = 0.0, firstLevel = 0.0;
    // Each level is the RMS of one whole period, which for a steady tone doesn't depend on where
    // the period starts. A remainder shorter than a period is left out.
    for (auto start = first; start + period <= last; start += period)
    {
        double sum = 0.0;
        for (auto n = start; n < start + period; ++n)
            sum += x(n) * x(n);
        const auto level = dbfs(std::sqrt(sum / (double) period));
        // The first period has nothing before it to compare with.
        if (start == first)
            firstLevel = level;
        else
            largestStep = std::max(largestStep, std::abs(level - previousLevel));
        previousLevel = level;
    }
    // After the loop previousLevel holds the last period's level, so the closing figures are the
    // levels at the two ends of the window.
    std::printf(
        "residual %.1f dBFS at %.4f s; largest level step between periods %.3f dB; level %.2f to %.2f "
        "dBFS\n",
        dbfs(peak), (double) peakAt / audio.rate, largestStep, firstLevel, previousLevel);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try
    {
        const auto args = parse(argc, argv);
        if (command == "tone")
            return runTone(args);
        // With any other number of file names this falls through to the usage text.
        if (command == "frames" && args.positional.size() == 1)
        {
            std::printf("%lld\n", (long long) readAudio(args.positional[0]).frames());
            return 0;
        }
        if (command == "smooth")
            return runSmooth(args);
        if (command == "residual")
            return runResidual(args);
        std::cerr
            << "usage: vorn-moves tone|smooth|residual ... (see the top of tools/vorn-moves/main.cpp)\n";
        // Status 2 means the command was not understood; 1 means that it was tried and failed.
        return 2;
    }
    catch (const vorn::eq::UsageError& error)
    {
        // UsageError does not derive from std::exception, so it needs a handler of its own.
        std::cerr << "vorn-moves: " << error.message << "\n";
    }
    catch (const std::exception& error)
    {
        std::cerr << "vorn-moves: " << error.what() << "\n";
    }
    return 1;
}
