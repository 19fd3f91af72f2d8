#include "dsp/Maths.h"

#include "dsp/MathsKernels.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace tubeeq::maths
{
namespace
{
__extension__ typedef unsigned __int128 Wide;

int bitLength(Wide x) noexcept
{
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// A finite double as sign, integer significand and exponent: value = significand * 2^exponent.
struct Unpacked
{
    bool negative;
    Wide significand;
    int exponent;
};

Unpacked unpack(double x) noexcept
{
    const auto bits = bitsOf(x);
    const auto field = static_cast<int>((bits >> 52) & 0x7ff);
    const auto fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0)
        return {(bits >> 63) != 0, fraction, -1074};
    return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), field - 1075};
}

// Shifted so that the top bit is bit 125: two such numbers add without overflow, and the low bits
// stay clear for the sticky bit.
void normalise(Unpacked& u) noexcept
{
    const int shift = 126 - bitLength(u.significand);
    u.significand <<= shift;
    u.exponent -= shift;
}

struct SoftwareFusedMultiplyAdd
{
    static double apply(double a, double b, double c) noexcept { return fusedMultiplyAdd(a, b, c); }
};
using Software = Kernels<SoftwareFusedMultiplyAdd>;

#if defined(__x86_64__)
// Read once, as the library loads, so that no call on the audio thread waits on a first-use guard.
const bool processorHasFma = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
#endif
} // namespace

double fusedMultiplyAdd(double a, double b, double c) noexcept
{
    // Zeros, infinities and NaNs: a * b is then exact (or not a number), and so is the sum's one rounding.
    constexpr double largest = std::numeric_limits<double>::max();
    if (a == 0.0 || b == 0.0 || !(absolute(a) <= largest && absolute(b) <= largest))
        return a * b + c;
    if (!(absolute(c) <= largest))
        return c + c;
    if (c == 0.0)
        return a * b;

    const auto ua = unpack(a), ub = unpack(b);
    Unpacked product{ua.negative != ub.negative, ua.significand * ub.significand, ua.exponent + ub.exponent};
    Unpacked addend = unpack(c);
    normalise(product);
    normalise(addend);

    // Line the smaller one up under the larger; what falls off sets the lowest bit, which lies far below
    // the rounding point whenever anything falls off, so the rounding is that of the exact sum.
    auto& larger = product.exponent >= addend.exponent ? product : addend;
    auto& smaller = product.exponent >= addend.exponent ? addend : product;
    const int distance = larger.exponent - smaller.exponent;
    Wide aligned;
    if (distance >= 126)
        aligned = 1;
    else
    {
        const Wide lost = smaller.significand & ((Wide{1} << distance) - 1);
        aligned = (smaller.significand >> distance) | (lost != 0 ? 1 : 0);
    }
    bool negative = larger.negative;
    Wide sum;
    if (larger.negative == smaller.negative)
        sum = larger.significand + aligned;
    else if (larger.significand >= aligned)
        sum = larger.significand - aligned;
    else
    {
        sum = aligned - larger.significand;
        negative = smaller.negative;
    }
    if (sum == 0)
        return 0.0;

    // Round to 53 bits, or to the subnormal grid.
    const int length = bitLength(sum);
    const int lowestBit = std::max(larger.exponent + length - 53, -1074);
    const int drop = lowestBit - larger.exponent;
    std::uint64_t significand;
    int exponent = lowestBit;
    if (drop <= 0)
        significand = static_cast<std::uint64_t>(sum << -drop);
    else if (drop >= 128)
        significand = 0;
    else
    {
        significand = static_cast<std::uint64_t>(sum >> drop);
        const Wide rest = sum & ((Wide{1} << drop) - 1), half = Wide{1} << (drop - 1);
        if (rest > half || (rest == half && (significand & 1) != 0))
            ++significand;
        if (significand == (std::uint64_t{1} << 53))
        {
            significand >>= 1;
            ++exponent;
        }
    }
    std::uint64_t bits;
    if (significand >= (std::uint64_t{1} << 52))
    {
        const int field = exponent + 1075;
        bits = field >= 2047
                   ? std::uint64_t{0x7ff} << 52
                   : (static_cast<std::uint64_t>(field) << 52) | (significand - (std::uint64_t{1} << 52));
    }
    else
        bits = significand;
    return fromBits(bits | (negative ? std::uint64_t{1} << 63 : 0));
}

namespace software
{
double sin(double x) noexcept
{
    return Software::sin(x);
}

double cos(double x) noexcept
{
    return Software::cos(x);
}

double exp(double x) noexcept
{
    return Software::exp(x);
}

float pow(float x, float y) noexcept
{
    return Software::pow(x, y);
}
} // namespace software

#if defined(__x86_64__)
// The processor's FMA where it has one (MathsFma.cpp); the same bits, an order of magnitude sooner.
double sin(double x) noexcept
{
    return processorHasFma ? processor::sin(x) : Software::sin(x);
}

double cos(double x) noexcept
{
    return processorHasFma ? processor::cos(x) : Software::cos(x);
}

double exp(double x) noexcept
{
    return processorHasFma ? processor::exp(x) : Software::exp(x);
}

float pow(float x, float y) noexcept
{
    return processorHasFma ? processor::pow(x, y) : Software::pow(x, y);
}
#elif !defined(__aarch64__)
double sin(double x) noexcept
{
    return Software::sin(x);
}

double cos(double x) noexcept
{
    return Software::cos(x);
}

double exp(double x) noexcept
{
    return Software::exp(x);
}

float pow(float x, float y) noexcept
{
    return Software::pow(x, y);
}
#endif
} // namespace tubeeq::maths
