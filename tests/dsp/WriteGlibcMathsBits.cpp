// Writes GlibcMathsBits.h, the table MathsTest checks the designs' maths against, from this machine's
// glibc (x86-64, with FMA): the designs' inputs, and inputs where glibc is not correctly rounded.
//   build/tests/dsp/vorn-write-glibc-maths-bits tests/dsp/GlibcMathsBits.h

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// The table holds bit patterns rather than decimal text, so no digit is lost between this program
// and the test that reads it.
std::uint64_t bitsOf(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// The argument's type picks the overload: bitsOf(10.0f) yields 32 bits, so the powf rows need
// float arguments throughout.
std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}
} // namespace

// Gathers all inputs first, then writes the header. Returns 2 for wrong usage or a processor
// without FMA, 1 if the file can't be opened or closed properly, and 0 on success.
int main(int argc, char** argv)
{
    // glibc picks its FMA variants at run time, and their last bits can differ from the plain
    // ones, so the table is made only where FMA is present.
    if (argc != 2 || !__builtin_cpu_supports("fma"))
    {
        std::fprintf(stderr, "usage: vorn-write-glibc-maths-bits OUT.h (on x86-64 glibc, with FMA)\n");
        return 2;
    }
    const char* path = argv[1];
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double rates[] = {22050.0,  44100.0,  48000.0,  88200.0, 96000.0,
                            176400.0, 192000.0, 384000.0, 768000.0};

    std::vector<double> angles, decays;
    for (const double fs : rates)
        for (int i = 0; i < 40; ++i)
        {
            // Forty frequencies in equal ratios, from 10 Hz at i = 0 to 0.45 of the rate at i =
            // 39, which is 21600 Hz at 48 kHz.
            const double hz = 10.0 * std::pow(0.45 * fs / 10.0, i / 39.0);
            angles.push_back(twoPi * hz / fs);
            decays.push_back(-twoPi * hz / fs);
        }
    // Where glibc's result is not the correctly rounded one: a port that rounds better fails there.
    const auto hardCases = [](auto glibc, auto precise, double lo, double hi, std::vector<double>& to)
    {
        // A fixed seed makes each run try the same inputs, so regenerating under the same glibc
        // gives the same table.
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> in(lo, hi);
        // The header has no increment because only a hit counts; the loop draws until it has 150.
        for (int found = 0; found < 150;)
        {
            const double x = in(random);
            const long double reference = precise((long double) x);
            const double rounded = (double) reference, ours = glibc(x);
            const long double gap = std::fabs(reference - (long double) rounded);
            // Stepping towards 2 * rounded moves away from zero for either sign, which the cosine
            // needs past a quarter turn.
            const long double halfUlp =
                std::fabs((long double) std::nextafter(rounded, 2 * rounded) - rounded) / 2;
            // Keeps x only if the long double reference is clearly off the midpoint between two
            // doubles. Within 0.1% of it, the reference's own error could decide the rounding:
            // with halfUlp as 1, a gap of 0.9995 is dropped and 0.99 is kept.
            if (ours != rounded && halfUlp - gap > halfUlp * 1e-3L)
                to.push_back(x), ++found;
        }
    };
    // Separate copies, as the hard cases for sine and cosine differ: each list ends with 9 * 40 +
    // 150 = 510 inputs.
    auto sinAngles = angles, cosAngles = angles;
    hardCases([](double x) { return std::sin(x); }, [](long double x) { return sinl(x); }, 0.0, 3.2,
              sinAngles);
    hardCases([](double x) { return std::cos(x); }, [](long double x) { return cosl(x); }, 0.0, 3.2,
              cosAngles);
    hardCases([](double x) { return std::exp(x); }, [](long double x) { return expl(x); }, -3.2, 0.0, decays);

    std::vector<float> exponents;
    for (int centiDb = -10000; centiDb <= 4000; centiDb += 37)
    {
        // Decibels become exponents of ten, over 40 here and over 20 below: -100 dB gives -2.5 and
        // -5.
        exponents.push_back((float) centiDb / 100.0f / 40.0f);
        exponents.push_back((float) centiDb / 100.0f / 20.0f);
    }
    {
        std::mt19937_64 random(11);
        std::uniform_real_distribution<float> in(-5.0f, 1.0f);
        for (int found = 0; found < 300;)
        {
            const float y = in(random);
            // Both arguments are floats, which selects the single-precision pow; a double 10.0
            // would test another function.
            if (std::pow(10.0f, y) != (float) powl(10.0L, (long double) y))
                exponents.push_back(y), ++found;
        }
    }

    // Opening with w empties an existing file, so this waits until the searches are done.
    FILE* out = std::fopen(path, "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out,
                 "#pragma once\n\n// Written by vorn-write-glibc-maths-bits (WriteGlibcMathsBits.cpp) from "
                 "glibc 2.36 on x86-64 with FMA:\n"
                 "// inputs and the bits glibc gives for them. Regenerate only to add cases.\n\n"
                 "#include <cstdint>\n#include <vector>\n\nnamespace vorn::test\n{\n"
                 "struct DoubleBits\n{\n    std::uint64_t input, expected;\n};\n\n"
                 "struct PowfBits\n{\n    std::uint32_t base, exponent, expected;\n};\n\n"
                 "struct FusedMultiplyAddBits\n{\n    std::uint64_t a, b, c, expected;\n};\n");
    // Evaluates f again for every input while writing, so each row pairs an input with the result
    // of this very run.
    const auto writeDoubles = [&](const char* name, const std::vector<double>& inputs, double (*f)(double))
    {
        std::fprintf(out, "\n// clang-format off\ninline const std::vector<DoubleBits> %s{\n", name);
        for (const double x : inputs)
            std::fprintf(out, "    {0x%016llxull, 0x%016llxull},\n", (unsigned long long) bitsOf(x),
                         (unsigned long long) bitsOf(f(x)));
        std::fprintf(out, "};\n// clang-format on\n");
    };
    writeDoubles("glibcSin", sinAngles, [](double x) { return std::sin(x); });
    writeDoubles("glibcCos", cosAngles, [](double x) { return std::cos(x); });
    writeDoubles("glibcExp", decays, [](double x) { return std::exp(x); });
    std::fprintf(out, "\n// clang-format off\ninline const std::vector<PowfBits> glibcPowf{\n");
    for (const float y : exponents)
        std::fprintf(out, "    {0x%08xu, 0x%08xu, 0x%08xu},\n", bitsOf(10.0f), bitsOf(y),
                     bitsOf(std::pow(10.0f, y)));
    std::fprintf(out, "};\n// clang-format on\n");

    // Products that cancel against the addend, addends far above and below the product, and results
    // at the ends of the range.
    std::mt19937_64 random(13);
    // A random sign times a significand in [0.5, 1.5) times a power of two from -spread to spread.
    // A spread of 4 gives exponents -4 to 4.
    const auto any = [&](int spread)
    {
        const double significand = std::ldexp((double) (random() >> 11), -53) + 0.5;
        const double value = std::ldexp(significand, (int) (random() % (2 * spread + 1)) - spread);
        return (random() & 1) != 0 ? -value : value;
    };
    std::fprintf(
        out, "\n// clang-format off\ninline const std::vector<FusedMultiplyAddBits> fusedMultiplyAdds{\n");
    for (int i = 0; i < 400; ++i)
    {
        // A spread of 1000 lets products overflow or underflow, 60 puts the addend far from the
        // product, and 4 keeps the two close.
        const int spread = i % 4 == 0 ? 1000 : i % 4 == 1 ? 60 : 4;
        const double a = any(spread), b = any(spread);
        double c = any(spread);
        // Puts c within 32 steps of 2^-52, relatively, of the negated rounded product. The sum
        // nearly cancels, and what remains depends on the product bits that a separate multiply
        // would round away.
        if (i % 3 == 0)
            c = -a * b * (1 + std::ldexp((double) ((int) (random() % 64) - 32), -52));
        // Runs last, so it wins when i is a multiple of 15: c is then one double nearer zero than
        // the negated product.
        if (i % 5 == 0)
            c = std::nextafter(-a * b, 0.0);
        std::fprintf(out, "    {0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n",
                     (unsigned long long) bitsOf(a), (unsigned long long) bitsOf(b),
                     (unsigned long long) bitsOf(c), (unsigned long long) bitsOf(std::fma(a, b, c)));
    }
    std::fprintf(out, "};\n// clang-format on\n} // namespace vorn::test\n");
    // Buffered output may only reach the disk here, so a failed close counts as a failed run.
    return std::fclose(out) == 0 ? 0 : 1;
}
