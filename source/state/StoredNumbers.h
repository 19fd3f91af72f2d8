#pragma once

#include <charconv>
#include <cmath>
#include <juce_core/juce_core.h>
#include <limits>

// Numbers read from a state chunk or the user preset file, which may hold anything. They are read as the
// framework reads them (leading spaces, a sign, digits, fraction and exponent, "nan" or "inf", anything
// after the number ignored, 0 when the text does not start with one) but without the framework's integer
// overflow on an absurd exponent. A number out of range reads as infinity.
inline double readStoredNumber(const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* first = utf8.data();
    const char* const last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    return error == std::errc{} ? value : 0.0;
}

// A parameter value must be a finite float: "nan" and "inf" pass the parameters' range clamping.
inline bool fitsFiniteFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}
