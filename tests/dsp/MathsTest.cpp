#include "GlibcMathsBits.h"

#include "dsp/Maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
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
    for (const auto& implementation : implementations)
    {
        SCOPED_TRACE(implementation.name);
        std::mt19937_64 random(20270105);
        std::uniform_real_distribution<double> angle(0.0, 0.45 * 6.283185307179586),
            decay(-0.45 * 6.283185307179586, 0.0);
        long wrong = 0;
        for (int i = 0; i < 300'000; ++i)
        {
            const double w = angle(random), d = decay(random);
            wrong += bitsOf(implementation.sin(w)) != bitsOf(std::sin(w));
            wrong += bitsOf(implementation.cos(w)) != bitsOf(std::cos(w));
            wrong += bitsOf(implementation.exp(d)) != bitsOf(std::exp(d));
        }
        EXPECT_EQ(wrong, 0);
        // The gains' range of exponents, in steps of a few hundred ulps.
        long wrongPowers = 0;
        for (std::uint32_t bits = 0; bits <= bitsOf(6.0f); bits += 997)
            for (const float y : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)})
                wrongPowers += bitsOf(implementation.pow(10.0f, y)) != bitsOf(std::pow(10.0f, y));
        EXPECT_EQ(wrongPowers, 0);
    }
}
} // namespace
