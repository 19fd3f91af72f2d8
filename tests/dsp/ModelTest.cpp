// The channel model against a plain per-sample reference, and its behaviour with hot and bad input.

#include "TestHelpers.h"
#include "dsp/ChannelModel.h"

#include <gtest/gtest.h>

using namespace tubeeq;
using namespace vorn::test;

namespace
{
// The chain written out directly, one sample at a time, with std::tanh.
class ReferenceModel
{
public:
    // The coefficients and filter designs come from the library's own functions, so the reference
    // checks how the chain is run, not whether the designs are right.
    ReferenceModel(double sampleRate, const ChannelSettings& s) : fs(sampleRate), settings(s)
    {
        const bool deep = s.lfExtension;
        inHp.a = onePoleHighPassCoefficient(fs, deep ? 3.0 : 5.5);
        outHp.a = inHp.a;
        couplingHp.a = onePoleHighPassCoefficient(fs, deep ? 2.0 : 5.0);
        inLp.c = outLp.c = onePoleLowPassCoefficient(fs, 360000);
        couplingLp.c = onePoleLowPassCoefficient(fs, 520000);
        // The values fill Tube in the order of its fields: high-pass, low-pass, kAtRest, bias and
        // gain. The envelope and v keep their zero defaults.
        tube[0] = {
            {onePoleHighPassCoefficient(fs, 4)}, {onePoleLowPassCoefficient(fs, 320000)}, 1.24f, 0.08f, 5.5f};
        tube[1] = {{onePoleHighPassCoefficient(fs, 5)},
                   {onePoleLowPassCoefficient(fs, 300000)},
                   1.08f,
                   0.03f,
                   1.5310875177383423f};
        const auto designs = designNetwork(s, fs);
        for (size_t i = 0; i < 10; ++i)
            network[i].k = designs[i];
        shelf.k = designFixedShelf(fs);
        const auto shape = highNetworkShape(s);
        const float cutHz = highAttenFrequencies[(size_t) std::clamp(s.highAttenFreqIndex, 0, 2)];
        // A deeper cut also lowers the corner, down to 0.9 of the selected frequency: a cutAmount
        // of 0.5 gives 0.95 of cutHz. All four stages get the coefficient, but process runs only
        // the first stageCount of them.
        for (auto& stage : cascade)
            stage.c = onePoleLowPassCoefficient(fs, (1.0f + (0.9f - 1.0f) * shape.cutAmount) * cutHz);
        stages = shape.stageCount;
        blend = shape.cutAmount;
        // Only boost counts as drive: an inputDb of 14 gives 14, while -6 gives 0 and merely
        // lowers the level.
        drive = std::max(s.inputDb, 0.0f);

        // A model starts where silence leaves it; the reference gets there the long way.
        for (int i = 0; i < juce::roundToInt(fs); ++i)
            process(0.0f);
        // The drive term warms the heat even in silence: at a drive of 14 the settling leaves it
        // near 0.112. It is cleared so that the comparison counts only the samples of the test.
        heat = 0.0f;
    }

    float process(float x)
    {
        // An inputDb of 0 already means -10 dB, a factor of about 0.316.
        x *= std::pow(10.0f, (settings.inputDb - 10.0f) / 20.0f);
        x = transformer(inHp, inLp, inEnvelope, 1.0f + 0.18f * (0.08f + 0.025f * drive), x);
        x = couplingLp.run(couplingHp.run(x * 0.327001690864563f));
        for (auto& b : network)
            x = b.run(x);
        if (blend > 0.0f)
        {
            // The cut is a mix of the signal before and after the cascade: a blend of 0 leaves x
            // alone and 1 gives the cascade's output in full.
            float y = x;
            for (int i = 0; i < stages; ++i)
                y = cascade[(size_t) i].run(y);
            x = x + blend * (y - x);
        }
        // Kept for the heat below, which follows the level going into the tubes as well as the
        // level coming out of the transformer.
        const float u = shelf.run(x);
        x = u;
        for (auto& t : tube)
            x = tubeStage(t, x);
        float v = transformer(outHp, outLp, outEnvelope, 1.0f + 0.18f * (0.1f + 0.018f * drive), x);
        v = std::isfinite(v) ? v : 0.0f;
        // A running average that keeps 0.92 of its value per sample. The clamp holds its input
        // within 0 to 1, so the heat stays there too. It uses v before the output trim, so
        // outputDb does not change the heat.
        heat = 0.92f * heat +
               0.08f * std::clamp(0.34f * std::abs(u) + 0.1f * std::abs(v) + 0.008f * drive, 0.0f, 1.0f);
        // The fixed 1.05 dB adds to the trim: an outputDb of -3 gives -1.95 dB, a factor of about
        // 0.8.
        return v * std::pow(10.0f, (settings.outputDb + 1.05f) / 20.0f);
    }

    float heat = 0.0f;

private:
    struct HighPass
    {
        float a = 0, xPrev = 0, yPrev = 0;
        float run(float x)
        {
            // Only changes in x enter, so under a constant input the output shrinks by the factor
            // a per sample and any offset dies away.
            const float y = a * (yPrev + (x - xPrev));
            xPrev = x;
            yPrev = y;
            return y;
        }
    };
    struct LowPass
    {
        float c = 0, s = 0;
        // The state is the last output. The two weights add up to 1, so a constant input passes at
        // unity gain, and c = 0 would pass x unchanged.
        float run(float x) { return s = (1.0f - c) * x + c * s; }
    };
    struct Biquad
    {
        BiquadCoefficients k;
        // The history is kept in double although input and output are float, which limits rounding
        // error in the feedback of low-frequency filters.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float run(float in)
        {
            const double x = in;
            const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            // Only the returned value is replaced by zero; y1 has already taken the raw result, so
            // a NaN stays in the feedback.
            return std::isfinite(y) ? (float) y : 0.0f;
        }
    };
    struct Tube
    {
        HighPass hp;
        LowPass lp;
        float kAtRest, bias, gain;
        float envelope = 0, v = 0;
    };

    // The envelope e is a slow leaky sum of the high-passed signal. It shifts the tanh slightly,
    // so the curve depends on what came before, and the caller owns it because the input and
    // output transformers each need their own.
    float transformer(HighPass& hp, LowPass& lp, float& e, float k, float x)
    {
        const float h = hp.run(x);
        e = 0.992f * e + 0.0035f * h;
        return lp.run(std::tanh((h + 0.0055f * e) * k));
    }

    float tubeStage(Tube& t, float x)
    {
        const float k = t.kAtRest + 0.045f * drive;
        const float h = t.hp.run(x);
        t.envelope = 0.9982f * t.envelope + 0.00018f * h;
        const float target = (h - 0.035f * t.envelope) * k;
        // The limit is a speed per second, so it scales with the rate: t.v may move by 0.25 per
        // sample at 96 kHz and by 0.03125 at 768 kHz.
        const float limit = 24000.0f / (float) fs;
        t.v = t.v + std::clamp(target - t.v, -limit, limit);
        // The bias and the -0.35 offset make the curve lopsided, and that asymmetry is what
        // produces even harmonics.
        const float shaped = std::tanh(1.45f * t.v + t.bias) - 0.08f * std::tanh(3.9f * t.v - 0.35f);
        // The share of the shaped signal grows with k. The first tube at rest has k = 1.24 and
        // gets 0.0768; a drive of 14 raises k to 1.87 and the share to about 0.152. At or below
        // 1.1, as in the second tube at rest, it stays at 0.06.
        const float mix = std::clamp(0.06f + 0.12f * std::max(0.0f, k - 1.1f), 0.06f, 0.32f);
        const float o = t.v + mix * (shaped - t.v);
        return t.lp.run(t.gain * o);
    }

    double fs;
    ChannelSettings settings;
    float drive;
    HighPass inHp, outHp, couplingHp;
    LowPass inLp, outLp, couplingLp;
    float inEnvelope = 0, outEnvelope = 0;
    std::array<Biquad, 10> network;
    Biquad shelf;
    std::array<LowPass, 4> cascade;
    int stages;
    float blend;
    std::array<Tube, 2> tube;
};

struct ModelCase
{
    const char* what;
    double fs;
    ChannelSettings settings;
};

// Engages boost and attenuation at both ends of the spectrum, so that the network and the cut
// cascade all have work to do.
ChannelSettings busy(float inputDb, int slope, bool deep)
{
    ChannelSettings s;
    s.inputDb = inputDb;
    s.lowBoost = 9, s.lowAtten = 4, s.lowFreqIndex = 1;
    s.highBoost = 11, s.bandwidth = 3, s.highQ = 1.4f, s.highFreqIndex = 5;
    s.highAtten = 6, s.highAttenFreqIndex = 2, s.highAttenSlope = slope;
    s.outputDb = -3, s.lfExtension = deep;
    return s;
}

class ModelAgainstReference : public ::testing::TestWithParam<ModelCase>
{
};

// Each lane of the stereo model, and the one-channel model, follow the reference within float
// rounding (the fast tanh differs from std::tanh by a few ulps).
TEST_P(ModelAgainstReference, EachChannelMatchesThePlainModel)
{
    const auto c = GetParam();
    StereoChannelModel pair;
    ChannelModel single;
    // Settings first, as the processor does: the models settle with the drive they will play with.
    pair.applySettings(c.settings);
    single.applySettings(c.settings);
    pair.prepare(c.fs);
    single.prepare(c.fs);
    // One reference per channel, since each holds the filter state of a single signal.
    ReferenceModel left(c.fs, c.settings), right(c.fs, c.settings);

    const auto input = makeNoise(2, 6000, 0.6f, 11);
    // The pair works in place on a copy, because the untouched input is still needed for the
    // references and the single model.
    auto pairOut = input;
    float* lanes[2] = {pairOut.getWritePointer(0), pairOut.getWritePointer(1)};
    pair.processBlock(lanes, 2, input.getNumSamples());

    double worst = 0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto l = left.process(input.getSample(0, i));
        const auto r = right.process(input.getSample(1, i));
        worst = std::max({worst, (double) std::abs(pairOut.getSample(0, i) - l),
                          (double) std::abs(pairOut.getSample(1, i) - r)});
        // Exact equality, unlike the tolerance for the reference: the one-channel model fed sample
        // by sample must give the same floats as lane 0 of a whole block.
        ASSERT_EQ(single.processSample(input.getSample(0, i)), pairOut.getSample(0, i))
            << "lane 0, sample " << i;
    }
    EXPECT_LT(worst, 5e-5) << c.what;
    EXPECT_NEAR(pair.getHeat().lane(0), left.heat, 1e-5);
    EXPECT_NEAR(pair.getHeat().lane(1), right.heat, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Dsp, ModelAgainstReference,
                         ::testing::Values(ModelCase{"defaults at 4x 44.1 kHz", 176400, ChannelSettings{}},
                                           ModelCase{"busy at 2x 48 kHz", 96000, busy(0, 0, true)},
                                           ModelCase{"hot, 24 dB/oct, NORM at 8x", 384000,
                                                     busy(14, 3, false)},
                                           ModelCase{"hot, 12 dB/oct at 16x", 768000, busy(18, 1, true)}),
                         [](const auto& row) { return caseName(row.param.what); });

// Silence in gives silence out from the first sample: after prepare, reset, a lane reset, at every
// model rate and drive.
TEST(Dsp, SilenceComesOutSilentFromTheFirstSampleAfterEveryReset)
{
    constexpr float quiet = 1.0e-6f; // -120 dBFS
    for (const double fs : {16000.0, 88200.0, 96000.0, 768000.0, 3072000.0})
        for (const float inputDb : {0.0f, 18.0f})
        {
            StereoChannelModel model;
            model.applySettings(busy(inputDb, 1, true));
            model.prepare(fs);
            // A failed ASSERT leaves only this lambda, so the later resets are still tried. Each
            // call takes a new silent buffer because the model overwrites it.
            auto runSilence = [&](const char* after)
            {
                juce::AudioBuffer<float> silence(2, 4096);
                silence.clear();
                float* lanes[2] = {silence.getWritePointer(0), silence.getWritePointer(1)};
                model.processBlock(lanes, 2, silence.getNumSamples());
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_LT(silence.getMagnitude(ch, 0, silence.getNumSamples()), quiet)
                        << after << " at " << fs << " Hz, input " << inputDb << " dB, channel " << ch;
            };
            runSilence("prepare");
            auto noise = makeNoise(2, 2048, 0.5f);
            float* lanes[2] = {noise.getWritePointer(0), noise.getWritePointer(1)};
            // Noise fills the states first; otherwise the reset would have nothing to clear and
            // the check would prove little.
            model.processBlock(lanes, 2, noise.getNumSamples());
            model.reset();
            runSilence("reset");
            // The buffer now holds the model's output from the pass above, which serves equally
            // well to disturb the states again.
            model.processBlock(lanes, 2, noise.getNumSamples());
            model.resetLane(0);
            model.resetLane(1);
            runSilence("lane resets");
        }
}

// Correlates channel 0 with one complex tone, skipping the samples before from so that the
// start-up is left out. A sine of amplitude A gives A / 2, which cancels where two levels are
// divided.
double harmonicLevel(const juce::AudioBuffer<float>& audio, int from, double hz, double fs)
{
    std::complex<double> sum;
    for (int i = from; i < audio.getNumSamples(); ++i)
        sum += (double) audio.getSample(0, i) * std::polar(1.0, -2.0 * 3.14159265358979 * hz * i / fs);
    return std::abs(sum) / (audio.getNumSamples() - from);
}

// A -26 dBFS sine: loud enough for the tubes to colour, not so loud that +18 dB clips it square.
TEST(Dsp, DrivingTheInputRaisesEvenHarmonicsAndHeat)
{
    constexpr double fs = 48000;
    constexpr int length = 48000;
    // Returns the second harmonic relative to the fundamental in dB, so the louder output at
    // higher input gain does not count by itself.
    auto measure = [&](float inputDb, float* heat)
    {
        VornSchematicPluginAudioProcessor processor;
        setParameter(processor, "input", inputDb);
        processor.prepareToPlay(fs, 480);
        juce::AudioBuffer<float> sine(2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                sine.setSample(ch, i, 0.05f * (float) std::sin(2.0 * 3.14159265358979 * 1000.0 * i / fs));
        processInBlocks(processor, sine, 480);
        *heat = processor.meterReadings.read().tubeHeat;
        EXPECT_TRUE(allFinite(sine));
        // From sample 9600 on there are 38400 samples, exactly 800 cycles at 1 kHz and 1600 at 2
        // kHz, so neither tone leaks into the other's measurement.
        return 20.0 * std::log10(harmonicLevel(sine, 9600, 2000, fs) / harmonicLevel(sine, 9600, 1000, fs));
    };
    float coolHeat = 0, hotHeat = 0;
    const auto clean = measure(0.0f, &coolHeat);
    const auto driven = measure(18.0f, &hotHeat);
    EXPECT_GT(driven, clean + 10.0) << "second harmonic relative to the fundamental, dB";
    EXPECT_GT(hotHeat, coolHeat + 0.1f);
}

TEST(Dsp, SilenceAfterLoudAudioDecaysWithoutNaNOrDenormals)
{
    VornSchematicPluginAudioProcessor processor;
    setParameter(processor, "input", 18.0f);
    setParameter(processor, "high_boost", 14.0f);
    processor.prepareToPlay(48000, 512);
    auto loud = makeNoise(2, 48000, 1.0f);
    processInBlocks(processor, loud, 512);
    juce::AudioBuffer<float> silence(2, 48000 * 10);
    silence.clear();
    // The processor is not prepared again, so the silence continues from the states the loud noise
    // left behind.
    processInBlocks(processor, silence, 512);
    ASSERT_TRUE(allFinite(silence));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 48000 * 9; i < silence.getNumSamples(); ++i)
        {
            const auto x = std::abs(silence.getSample(ch, i));
            ASSERT_TRUE(x == 0.0f || x >= std::numeric_limits<float>::min()) << "denormal at " << i;
        }
}

TEST(Dsp, ANonFiniteBiquadResultReachesTheNextStageAsZero)
{
    ChannelModel model;
    model.prepare(176400);
    model.applySettings(busy(0, 2, true));
    for (int i = 0; i < 100; ++i)
        model.processSample(0.1f);
    EXPECT_FALSE(model.hasNonFiniteState(0));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        const auto out = model.processSample(bad);
        EXPECT_TRUE(std::isfinite(out));
        // The bad value still circulates in the states here, yet each output must stay finite.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(std::isfinite(model.processSample(0.1f)));
        EXPECT_TRUE(model.hasNonFiniteState(0)) << "the states keep the value as computed";
        // Clears the states so that the infinity case starts clean and not with the NaN of the
        // round before.
        model.resetLane(0);
        EXPECT_FALSE(model.hasNonFiniteState(0));
    }
}

TEST(Dsp, AudioReturnsOneBlockAfterANaNBurst)
{
    // Both processors get the same settings and input except for the burst, so the second one
    // shows the level the first must return to.
    VornSchematicPluginAudioProcessor processor, clean;
    for (auto* p : {&processor, &clean})
    {
        setParameter(*p, "high_boost", 6.0f);
        p->prepareToPlay(48000, 256);
    }
    const auto input = makeNoise(2, 256 * 8, 0.3f, 4);
    auto audio = input, reference = input;
    // Samples 300 to 339 lie inside block 1, which spans 256 to 511. The index alternates between
    // the channels, so each gets 20 bad samples, with both NaN and infinity among them.
    for (int i = 300; i < 340; ++i)
        audio.setSample(i % 2, i,
                        i % 3 == 0 ? std::numeric_limits<float>::infinity()
                                   : std::numeric_limits<float>::quiet_NaN());
    processInBlocks(processor, audio, 256);
    processInBlocks(clean, reference, 256);

    // The burst sits in block 1; block 2 starts from reset state and carries audio again.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE(std::isfinite(audio.getMagnitude(ch, 256, 256)));
        // Compares the level over blocks 3 to 7, not single samples: the reset filters have a
        // different history from the undisturbed ones, so the waveforms need not match exactly.
        const auto recovered = audio.getRMSLevel(ch, 3 * 256, 5 * 256);
        const auto expected = reference.getRMSLevel(ch, 3 * 256, 5 * 256);
        EXPECT_NEAR(recovered, expected, 0.2f * expected) << "channel " << ch;
        // Block 2 gets a looser bound and its first 64 samples are left out, which allows for the
        // start from reset states while still proving that audio is back.
        EXPECT_GT(audio.getRMSLevel(ch, 2 * 256 + 64, 192), 0.3f * expected) << "channel " << ch;
    }
}
} // namespace
