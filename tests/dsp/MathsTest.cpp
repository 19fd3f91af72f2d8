#include "GlibcMathsBits.h"

#include "dsp/Maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The designs' sin, cos, exp and powf against the bits x86-64 glibc gives (GlibcMathsBits.h), on every
// platform the suite runs on (Linux, Windows under Wine, aarch64 under qemu); and, on x86-64 glibc with
// FMA itself, against the C library over millions of inputs of the designs' ranges.
namespace
{
namespace maths = tubeeq::maths;

std::uint64_t bitsOf(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

struct DoubleFunction
{
    const char* name;
    double (*ours)(double) noexcept;
    const std::vector<vorn::test::DoubleBits>& expected;
};

// The functions the designs call (the processor's FMA where there is one) and the software ones.
struct Implementation
{
    const char* name;
    double (*sin)(double) noexcept;
    double (*cos)(double) noexcept;
    double (*exp)(double) noexcept;
    float (*pow)(float, float) noexcept;
};

const Implementation implementations[] = {
    {"designs'", &maths::sin, &maths::cos, &maths::exp, &maths::pow},
    {"software", &maths::software::sin, &maths::software::cos, &maths::software::exp, &maths::software::pow}};

TEST(Maths, GivesGlibcsBitsForTheDesignsInputsAndItsHardCases)
{
    for (const auto& implementation : implementations)
    {
        SCOPED_TRACE(implementation.name);
        const DoubleFunction functions[] = {{"sin", implementation.sin, vorn::test::glibcSin},
                                            {"cos", implementation.cos, vorn::test::glibcCos},
                                            {"exp", implementation.exp, vorn::test::glibcExp}};
        for (const auto& f : functions)
        {
            ASSERT_GT(f.expected.size(), 100u) << f.name;
            int wrong = 0;
            for (const auto& row : f.expected)
            {
                const double x = std::bit_cast<double>(row.input);
                const auto got = bitsOf(f.ours(x));
                if (got != row.expected && ++wrong <= 5)
                    ADD_FAILURE() << f.name << "(" << std::hexfloat << x
                                  << ") = " << std::bit_cast<double>(got) << ", glibc "
                                  << std::bit_cast<double>(row.expected);
            }
            EXPECT_EQ(wrong, 0) << f.name;
        }
        int wrong = 0;
        for (const auto& row : vorn::test::glibcPowf)
        {
            const float x = std::bit_cast<float>(row.base), y = std::bit_cast<float>(row.exponent);
            const auto got = bitsOf(implementation.pow(x, y));
            if (got != row.expected && ++wrong <= 5)
                ADD_FAILURE() << "pow(" << std::hexfloat << x << ", " << y
                              << ") = " << std::bit_cast<float>(got) << ", glibc "
                              << std::bit_cast<float>(row.expected);
        }
        EXPECT_EQ(wrong, 0) << "pow";
    }
}

TEST(Maths, FusedMultiplyAddRoundsOnce)
{
    int wrong = 0;
    for (const auto& row : vorn::test::fusedMultiplyAdds)
    {
        const double a = std::bit_cast<double>(row.a), b = std::bit_cast<double>(row.b),
                     c = std::bit_cast<double>(row.c);
        const auto got = bitsOf(maths::fusedMultiplyAdd(a, b, c));
        if (got != row.expected && ++wrong <= 5)
            ADD_FAILURE() << std::hexfloat << "fma(" << a << ", " << b << ", " << c
                          << ") = " << std::bit_cast<double>(got) << ", exact "
                          << std::bit_cast<double>(row.expected);
    }
    EXPECT_EQ(wrong, 0);
}

// Linux on x86-64 with FMA runs glibc's FMA build, whose bits these are.
bool runsGlibcsFmaBuild()
{
#if defined(__GLIBC__) && defined(__x86_64__)
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// The ranges the designs use: w0 = 2 pi f / fs up to 0.45 of the rate, the one-pole's -2 pi fc / fs,
// and 10^(dB/40) and 10^(dB/20) for the gains and trims.
TEST(Maths, MatchesTheCLibraryOverTheDesignsRanges)
{
    if (!runsGlibcsFmaBuild())
        GTEST_SKIP() << "the C library here is not x86-64 glibc's FMA build";
    std::mt19937_64 random(20270105);
    std::uniform_real_distribution<double> angle(0.0, 0.45 * 6.283185307179586),
        decay(-0.45 * 6.283185307179586, 0.0);
    long wrong = 0;
    for (int i = 0; i < 500'000; ++i)
    {
        const double w = angle(random), d = decay(random);
        wrong += bitsOf(maths::sin(w)) != bitsOf(std::sin(w));
        wrong += bitsOf(maths::cos(w)) != bitsOf(std::cos(w));
        wrong += bitsOf(maths::exp(d)) != bitsOf(std::exp(d));
    }
    EXPECT_EQ(wrong, 0);
    // Every float exponent of the gains' range, in steps of a few ulps.
    long wrongPowers = 0;
    for (std::uint32_t bits = 0; bits <= bitsOf(6.0f); bits += 397)
        for (const float y : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)})
            wrongPowers += bitsOf(maths::pow(10.0f, y)) != bitsOf(std::pow(10.0f, y));
    EXPECT_EQ(wrongPowers, 0);
}

// Writes GlibcMathsBits.h from this machine's glibc (x86-64, FMA):
//   VORN_MATHS_BITS_OUT=tests/dsp/GlibcMathsBits.h vorn-dsp-tests --gtest_also_run_disabled_tests
//       --gtest_filter=Maths.DISABLED_WriteGlibcBits
TEST(Maths, DISABLED_WriteGlibcBits)
{
    const char* path = std::getenv("VORN_MATHS_BITS_OUT");
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(runsGlibcsFmaBuild());
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double rates[] = {22050.0,  44100.0,  48000.0,  88200.0, 96000.0,
                            176400.0, 192000.0, 384000.0, 768000.0};

    std::vector<double> angles, decays;
    for (const double fs : rates)
        for (int i = 0; i < 40; ++i)
        {
            const double hz = 10.0 * std::pow(0.45 * fs / 10.0, i / 39.0);
            angles.push_back(twoPi * hz / fs);
            decays.push_back(-twoPi * hz / fs);
        }
    // Where glibc's result is not the correctly rounded one: a port that rounds better fails there.
    const auto hardCases = [](auto glibc, auto precise, double lo, double hi, std::vector<double>& to)
    {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> in(lo, hi);
        for (int found = 0; found < 150;)
        {
            const double x = in(random);
            const long double reference = precise((long double) x);
            const double rounded = (double) reference, ours = glibc(x);
            const long double gap = std::fabs(reference - (long double) rounded);
            const long double halfUlp =
                std::fabs((long double) std::nextafter(rounded, 2 * rounded) - rounded) / 2;
            if (ours != rounded && halfUlp - gap > halfUlp * 1e-3L)
                to.push_back(x), ++found;
        }
    };
    auto sinAngles = angles, cosAngles = angles;
    hardCases([](double x) { return std::sin(x); }, [](long double x) { return sinl(x); }, 0.0, 3.2,
              sinAngles);
    hardCases([](double x) { return std::cos(x); }, [](long double x) { return cosl(x); }, 0.0, 3.2,
              cosAngles);
    hardCases([](double x) { return std::exp(x); }, [](long double x) { return expl(x); }, -3.2, 0.0, decays);

    std::vector<float> exponents;
    for (int centiDb = -10000; centiDb <= 4000; centiDb += 37)
    {
        exponents.push_back((float) centiDb / 100.0f / 40.0f);
        exponents.push_back((float) centiDb / 100.0f / 20.0f);
    }
    {
        std::mt19937_64 random(11);
        std::uniform_real_distribution<float> in(-5.0f, 1.0f);
        for (int found = 0; found < 300;)
        {
            const float y = in(random);
            if (std::pow(10.0f, y) != (float) powl(10.0L, (long double) y))
                exponents.push_back(y), ++found;
        }
    }

    FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "#pragma once\n\n// Written by Maths.DISABLED_WriteGlibcBits (MathsTest.cpp) from "
                      "glibc 2.36 on x86-64 with FMA:\n"
                      "// inputs and the bits glibc gives for them. Regenerate only to add cases.\n\n"
                      "#include <cstdint>\n#include <vector>\n\nnamespace vorn::test\n{\n"
                      "struct DoubleBits\n{\n    std::uint64_t input, expected;\n};\n\n"
                      "struct PowfBits\n{\n    std::uint32_t base, exponent, expected;\n};\n\n"
                      "struct FusedMultiplyAddBits\n{\n    std::uint64_t a, b, c, expected;\n};\n");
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
        const int spread = i % 4 == 0 ? 1000 : i % 4 == 1 ? 60 : 4;
        const double a = any(spread), b = any(spread);
        double c = any(spread);
        if (i % 3 == 0)
            c = -a * b * (1 + std::ldexp((double) ((int) (random() % 64) - 32), -52));
        if (i % 5 == 0)
            c = std::nextafter(-a * b, 0.0);
        std::fprintf(out, "    {0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n",
                     (unsigned long long) bitsOf(a), (unsigned long long) bitsOf(b),
                     (unsigned long long) bitsOf(c), (unsigned long long) bitsOf(std::fma(a, b, c)));
    }
    std::fprintf(out, "};\n// clang-format on\n} // namespace vorn::test\n");
    ASSERT_EQ(std::fclose(out), 0);
}
} // namespace
