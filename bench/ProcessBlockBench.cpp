// Cost of processBlock at 48 kHz stereo in 512-sample blocks, per oversampling choice, next to a
// floor measured in the same run: JUCE's own oversampler round trip (up and down, nothing between)
// at the same factor and block. The machine may be busy with other work, so the repetitions are
// interleaved at random and the summary compares medians; the ratio to the floor is the figure
// that carries over between runs. Built with lilv, the same run also measures two LV2 peers at their
// default settings (Debian's calf-plugins tape simulator and zam-plugins' ZamTube, two instances of
// it for stereo) and gives each choice's cost as a multiple of the tape simulator's. Defaults: 9 repetitions
// of at least 0.2 s each; any
// --benchmark_* flag given on the command line takes precedence.

#include "dsp/oversampling/HalfBandOversampler.h"
#include "plugin/HalfBandAdapter.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>

#if VORN_BENCH_PEERS
#include "PeerPlugins.h"
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChoices = OversamplerBank::numChoices;

const char* labelOf(int choice)
{
    return OversamplerBank::choices[(size_t) choice].label;
}

// White noise from a fixed seed, so each variant and each run gets the same input. nextFloat()
// lies in [0, 1), which the formula maps to [-0.25, 0.25): 0.5 becomes 0 and 0.75 becomes 0.125.
juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// Copying the fresh input in costs well under 1 % of the cheapest case; every variant pays it.
void refill(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input)
{
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom(ch, 0, input, ch, 0, blockSize);
}

void setUp(VornSchematicPluginAudioProcessor& processor, int choice)
{
    const auto set = [&](const char* id, float value) { setParameter(processor, id, value); };
    set("oversampling", (float) choice);
    set("low_boost", 5.0f);
    set("low_atten", 3.0f);
    set("high_boost", 6.0f);
    set("high_atten", 2.0f);
    set("high_atten_slope", 2.0f);
    processor.prepareToPlay(sampleRate, blockSize);
}

void processBlockAt(benchmark::State& state)
{
    const auto choice = (int) state.range(0);
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    setUp(processor, choice);

    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        refill(buffer, input);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(labelOf(choice));
}

// A block during which the filters' settings glide: high boost and low boost move a little before
// every block, as under a host's automation, so the whole block runs the glide (the filters designed
// every 256 model samples and blended between designs every 32). processBlockAt at the same choice
// is the block with fixed settings.
void settingGlideAt(benchmark::State& state)
{
    const auto choice = (int) state.range(0);
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    setUp(processor, choice);
    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int blocks = 0;
    for (auto _ : state)
    {
        const auto up = blocks++ % 2 == 0;
        setParameter(processor, "high_boost", up ? 7.0f : 6.0f);
        setParameter(processor, "low_boost", up ? 6.0f : 5.0f);
        refill(buffer, input);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(std::string(labelOf(choice)) + ", high and low boost moving");
}

// A block while an oversampling change fades: the old path and the new one both run. The choice
// swaps between 4x and the argument every 8 blocks, inside the fade (0.12 s, 11 blocks), so every
// block runs both paths; the models' preparation for each change is in the figure too.
void oversamplingFadeAt(benchmark::State& state)
{
    const auto other = (int) state.range(0);
    juce::ScopedJuceInitialiser_GUI juce;
    VornSchematicPluginAudioProcessor processor;
    setUp(processor, OversamplerBank::defaultChoice);
    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int blocks = 0;
    for (auto _ : state)
    {
        if (blocks++ % 8 == 0)
            setParameter(processor, "oversampling",
                         (float) ((blocks / 8) % 2 == 0 ? other : OversamplerBank::defaultChoice));
        refill(buffer, input);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(std::string("4x <-> ") + labelOf(other));
}

// The floor of the summary. It uses the same noise, channel count, block size and refill as the
// other two cases, so that the ratios compare like with like.
void juceRoundTripAt(benchmark::State& state)
{
    const auto choice = (int) state.range(0);
    auto oversampler = OversamplerBank::create(choice, 2);
    oversampler->initProcessing(blockSize);

    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        refill(buffer, input);
        // A view of the buffer's own samples, not a copy, so the way down writes its result back
        // into buffer.
        juce::dsp::AudioBlock<float> block(buffer);
        // The upsampled signal stays inside the oversampler, where processSamplesDown() picks it
        // up. The returned block can be ignored because nothing is done between the two.
        oversampler->processSamplesUp(block);
        oversampler->processSamplesDown(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(labelOf(choice));
}

void halfBandRoundTripAt(benchmark::State& state)
{
    const auto choice = (int) state.range(0);
    tubeeq::HalfBandOversampler oversampler;
    oversampler.prepare(OversamplerBank::designedStagesFor(choice), 2, blockSize);

    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        refill(buffer, input);
        juce::dsp::AudioBlock<float> block(buffer);
        upsampleBlock(oversampler, block);
        downsampleBlock(oversampler, block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(labelOf(choice));
}

#if VORN_BENCH_PEERS
struct Peer
{
    const char* name;
    const char* uri;
};
constexpr std::array<Peer, 2> peers{{{"tape simulator", "http://calf.sourceforge.net/plugins/TapeSimulator"},
                                     {"ZamTube", "urn:zamaudio:ZamTube"}}};

void peerAt(benchmark::State& state)
{
    const auto& peer = peers[(size_t) state.range(0)];
    auto plugin = PeerPlugin::load(peer.uri, 2, sampleRate, blockSize);
    if (plugin == nullptr)
    {
        state.SkipWithError((std::string(peer.uri) + " is not installed").c_str());
        return;
    }
    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        refill(buffer, input);
        plugin->process(buffer.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(peer.name);
}
#endif

// Keeps the console output and collects each benchmark's median CPU time per block (µs).
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // The library calls this with finished runs as the benchmarks go along. Medians exist only
    // when a benchmark is repeated; with a single repetition nothing is collected and the summary
    // shows nan.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[{run.run_name.function_name, run.run_name.args}] = run.GetAdjustedCPUTime();
    }

    void printSummary() const
    {
        // Only where processBlock was timed (not when listing, or for other benchmarks alone).
        if (std::none_of(medians.begin(), medians.end(),
                         [](const auto& entry) { return entry.first.first == "processBlockAt"; }))
            return;
        const auto blockMicroseconds = 1.0e6 * blockSize / sampleRate;
        std::printf("\nMedian CPU time per %d-sample stereo block at %.0f Hz (%.1f us of audio)\n", blockSize,
                    sampleRate, blockMicroseconds);
        std::printf("%-5s %14s %10s %8s %10s %9s %16s %10s %14s %8s\n", "", "processBlock", "floor", "ratio",
                    "% of core", "x realtime", "our round trip", "vs floor", "while gliding", "ratio");
        for (int choice = 0; choice < numChoices; ++choice)
        {
            const auto label = labelOf(choice);
            const auto processBlock = find("processBlockAt", choice);
            const auto floor = find("juceRoundTripAt", choice);
            const auto ours = find("halfBandRoundTripAt", choice);
            const auto gliding = find("settingGlideAt", choice);
            std::printf("%-5s %11.1f us %7.1f us %8.2f %9.2f %% %9.1f x %13.1f us %10.2f %11.1f us %8.2f\n",
                        label, processBlock, floor, processBlock / floor,
                        100.0 * processBlock / blockMicroseconds, blockMicroseconds / processBlock, ours,
                        ours / floor, gliding, gliding / processBlock);
        }
#if VORN_BENCH_PEERS
        const auto tape = find("peerAt", 0);
        for (int p = 0; p < (int) peers.size(); ++p)
        {
            const auto cost = find("peerAt", p);
            std::printf("%-15s %8.1f us %9.1f x realtime\n", peers[(size_t) p].name, cost,
                        blockMicroseconds / cost);
        }
        std::printf("processBlock as a multiple of the tape simulator:");
        for (int choice = 0; choice < numChoices; ++choice)
            std::printf(" %s %.2f", labelOf(choice), find("processBlockAt", choice) / tape);
        std::printf("\n");
#endif
    }

private:
    // The key must match the library's spelling of the arguments, which for a single unnamed one
    // is the plain number, such as "2". A benchmark left out by a filter gives NaN, which passes
    // through the divisions and prints as nan.
    double find(const std::string& function, int choice) const
    {
        const auto found = medians.find({function, std::to_string(choice)});
        return found != medians.end() ? found->second : std::nan("");
    }

    std::map<std::pair<std::string, std::string>, double> medians;
};
} // namespace

BENCHMARK(processBlockAt)->DenseRange(0, numChoices - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(settingGlideAt)->DenseRange(0, numChoices - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(oversamplingFadeAt)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(juceRoundTripAt)->DenseRange(0, numChoices - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(halfBandRoundTripAt)->DenseRange(0, numChoices - 1)->Unit(benchmark::kMicrosecond);
#if VORN_BENCH_PEERS
BENCHMARK(peerAt)->DenseRange(0, (int) peers.size() - 1)->Unit(benchmark::kMicrosecond);
#endif

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    // Tests for a prefix, so "--benchmark_repetitions=3" counts as giving
    // "--benchmark_repetitions".
    const auto given = [&](const std::string& flag)
    {
        return std::any_of(args.begin(), args.end(),
                           [&](const char* arg) { return std::string(arg).rfind(flag, 0) == 0; });
    };
    std::vector<std::string> defaults;
    if (!given("--benchmark_repetitions"))
        defaults.push_back("--benchmark_repetitions=9");
    if (!given("--benchmark_min_time"))
        defaults.push_back("--benchmark_min_time=0.2");
    if (!given("--benchmark_enable_random_interleaving"))
        defaults.push_back("--benchmark_enable_random_interleaving=true");
    if (!given("--benchmark_report_aggregates_only"))
        defaults.push_back("--benchmark_report_aggregates_only=true");
    // Pointers into the strings are taken only once defaults has stopped growing, since growth
    // could move the strings. The vector has to live as long as args is in use.
    for (auto& flag : defaults)
        args.push_back(flag.data());
    auto count = (int) args.size();

    // Takes the flags it knows out of args and lowers count to match. Whatever is left over was
    // not understood and ends the program with 1.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after all benchmarks have run, since the table puts medians from three of them side by
    // side.
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
