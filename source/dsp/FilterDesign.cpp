/*
 * Turns a sample rate, frequency, gain and Q into filter coefficients, keeping no state. The
 * biquad designs share one path: cookbookTerms supplies the common terms and normalise divides by
 * a0, unless a 0 dB gain returns early. The one-pole functions work directly in double and round
 * once, at the end.
 */
#include "dsp/FilterDesign.h"

#include "dsp/Maths.h"

#include <cmath>

namespace tubeeq
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// A and its root in single precision, everything else in double, as the model is defined.
struct CookbookTerms
{
    double cosW0, alpha;
    float a, sqrtA;
};

// The frequency must lie between 0 and half the sample rate, and q above 0, to keep alpha
// positive.
CookbookTerms cookbookTerms(double sampleRate, float frequencyHz, float gainDb, double q)
{
    const double w0 = twoPi * static_cast<double>(frequencyHz) / sampleRate;
    // Divided by 40, not 20, because the designs' full gain is a squared: +6 dB gives a = 1.413,
    // squared 1.995.
    const float a = maths::pow(10.0f, gainDb / 40.0f);
    return {maths::cos(w0), maths::sin(w0) / (2.0 * q), a, std::sqrt(a)};
}

BiquadCoefficients normalise(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}
} // namespace

BiquadCoefficients designPeaking(double sampleRate, float frequencyHz, float gainDb, double q)
{
    // At a = 1 numerator and denominator match, but filtering would cancel them only to within
    // rounding.
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a;
    return normalise(1.0 + t.alpha * a, -2.0 * t.cosW0, 1.0 - t.alpha * a, 1.0 + t.alpha / a, -2.0 * t.cosW0,
                     1.0 - t.alpha / a);
}

BiquadCoefficients designLowShelf(double sampleRate, float frequencyHz, float gainDb, double q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a, c = t.cosW0, s = 2.0 * static_cast<double>(t.sqrtA) * t.alpha;
    return normalise(a * ((a + 1.0) - (a - 1.0) * c + s), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                     a * ((a + 1.0) - (a - 1.0) * c - s), (a + 1.0) + (a - 1.0) * c + s,
                     -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - s);
}

BiquadCoefficients designHighShelf(double sampleRate, float frequencyHz, float gainDb, double q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = cookbookTerms(sampleRate, frequencyHz, gainDb, q);
    const double a = t.a, c = t.cosW0, s = 2.0 * static_cast<double>(t.sqrtA) * t.alpha;
    return normalise(a * ((a + 1.0) + (a - 1.0) * c + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                     a * ((a + 1.0) + (a - 1.0) * c - s), (a + 1.0) - (a - 1.0) * c + s,
                     2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - s);
}

float onePoleHighPassCoefficient(double sampleRate, double cornerHz)
{
    // A corner of 0 would make rc infinite and the result NaN; 20 Hz at 48 kHz gives 0.9974.
    const double rc = 1.0 / (twoPi * cornerHz);
    return static_cast<float>(rc / (rc + 1.0 / sampleRate));
}

float onePoleLowPassCoefficient(double sampleRate, double cornerHz)
{
    // Falls from 1 as the corner rises: 12 kHz at 48 kHz gives 0.208.
    return static_cast<float>(maths::exp(-twoPi * cornerHz / sampleRate));
}
} // namespace tubeeq
