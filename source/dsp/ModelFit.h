#pragma once

// The constants of the stages around the passive network: the model's fit to the unit it follows
// (corners, envelope laws, drives, the tubes' curve and the trims). The per-sample stages and the
// designs made from them both read these. ResponseTest and ModelTest pin what they give.

namespace tubeeq
{
inline constexpr float networkPad = 0.327001690864563f; // -9.709 dB

// The input and output transformers: a leaky envelope of the high-passed signal tilts the core, and
// the drive into the tanh rises with the input gain.
struct TransformerFit
{
    static constexpr float highPassHz = 3.0f, highPassHzWithoutExtension = 5.5f;
    static constexpr float lowPassHz = 360000.0f;
    static constexpr float envelopeKeep = 0.992f, envelopeTake = 0.0035f, envelopeShare = 0.0055f;
    static constexpr float driveDepth = 0.18f;
    static constexpr float inputDriveBase = 0.08f, inputDrivePerDb = 0.025f;
    static constexpr float outputDriveBase = 0.1f, outputDrivePerDb = 0.018f;
};

// The coupling around the padded network.
struct CouplingFit
{
    static constexpr float highPassHz = 2.0f, highPassHzWithoutExtension = 5.0f;
    static constexpr float lowPassHz = 520000.0f;
};

// The make-up amplifier: a fixed high shelf and two biased tube stages.
struct TubeFit
{
    static constexpr float shelfHz = 11200.0f, shelfDb = 1.25f;
    static constexpr double shelfQ = 0.58;
    static constexpr float envelopeKeep = 0.9982f, envelopeTake = 0.00018f, envelopeShare = 0.035f;
    static constexpr float slewPerSecond = 24000.0f;
    // shaped = tanh(softDrive v + bias) - hardShare tanh(hardDrive v - hardOffset)
    static constexpr float softDrive = 1.45f, hardDrive = 3.9f, hardOffset = 0.35f, hardShare = 0.08f;
    // The shaped share rises with k above the knee.
    static constexpr float mixBase = 0.06f, mixPerK = 0.12f, mixKnee = 1.1f, mixMost = 0.32f;
    static constexpr float kPerDriveDb = 0.045f;
    struct Stage
    {
        float highPassHz, lowPassHz, kAtNoDrive, bias, gain;
    };
    static constexpr Stage first{4.0f, 320000.0f, 1.24f, 0.08f, 5.5f};
    static constexpr Stage second{5.0f, 300000.0f, 1.08f, 0.03f, 1.5310875177383423f}; // +3.7 dB
};

// The trims around the unit, and the heat the tube display shows.
struct LevelFit
{
    static constexpr float inputPadDb = 10.0f, outputLiftDb = 1.05f;
    static constexpr float heatFromShelf = 0.34f, heatFromOutput = 0.1f, heatPerDriveDb = 0.008f;
    static constexpr float heatKeep = 0.92f, heatTake = 0.08f;
};
} // namespace tubeeq
