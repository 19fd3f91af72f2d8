/*
 * Computes sin, cos and exp in double and pow in float, each by cutting the argument down to a
 * small remainder beside a table point, running a short polynomial on it and joining the two in a
 * last rounded step. sin and cos pick a range by the argument's high word and end in doSin or
 * doCos, going through reduce for large arguments. pow chains log2Inline into exp2Inline, with the
 * product by y between them. The functions keep no state, so calls may come in any order. Within
 * them the order of operations is fixed, since regrouping a sum changes the last bit.
 */
#pragma once

// The algorithms of Maths.cpp, written once over the fused multiply-add they use: Maths.cpp builds them
// with the software one, MathsFma.cpp with the processor's. Both round exactly alike, so both give
// the same bits. Internal linkage throughout, since the two are compiled with different flags.
//
// Ported from the GNU C Library 2.36: sysdeps/ieee754/dbl-64/s_sin.c and usncs.h (IBM), e_exp.c and
// flt-32/e_powf.c (Arm). Every place where glibc's FMA build fuses a multiply and an add calls
// fma or fnma here, and every other operation rounds on its own (the library is built with
// -ffp-contract=off), so the bits are those of the x86-64 glibc that the Linux build links.

#include "dsp/MathsTables.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tubeeq::maths
{
namespace
{
std::uint64_t bitsOf(double x) noexcept
{
    return std::bit_cast<std::uint64_t>(x);
}

double fromBits(std::uint64_t bits) noexcept
{
    return std::bit_cast<double>(bits);
}

double copySign(double magnitude, double sign) noexcept
{
    return fromBits((bitsOf(magnitude) & ~(std::uint64_t{1} << 63)) |
                    (bitsOf(sign) & (std::uint64_t{1} << 63)));
}

double absolute(double x) noexcept
{
    return fromBits(bitsOf(x) & ~(std::uint64_t{1} << 63));
}

constexpr double s1 = -0x1.5555555555555p-3, s2 = 0x1.1111111110ECEp-7, s3 = -0x1.A01A019DB08B8p-13,
                 s4 = 0x1.71DE27B9A7ED9p-19, s5 = -0x1.ADDFFC2FCDF59p-26;
// Adding one of these rounds to a fixed grid, as the sum has no bits left below it: steps of 1/128
// for big, of 1 for toInt. The low bits of the sum then hold the count of steps, and subtracting
// the constant gives the rounded value back. This needs round-to-nearest and a compiler that does
// not cancel the add against the subtract.
constexpr double big = 0x1.8000000000000p45, toInt = 0x1.8000000000000p52;
// hp0 + hp1 is pi/2 to about twice double precision; hpInverse is 2/pi.
constexpr double hp0 = 0x1.921FB54442D18p0, hp1 = 0x1.1A62633145C07p-54, hpInverse = 0x1.45F306DC9C883p-1;
// pi/2 again, as the sum of four pieces that reduce takes off one after another, largest first.
constexpr double mp1 = 0x1.921FB58000000p0, mp2 = -0x1.DDE973C000000p-27, pp3 = -0x1.CB3B398000000p-55,
                 pp4 = -0x1.d747f23e32ed7p-83;
constexpr double sn3 = -1.66666666666664880952546298448555E-01, sn5 = 8.33333214285722277379541354343671E-03,
                 cs2 = 4.99999999999999999999950396842453E-01, cs4 = -4.16666666666664434524222570944589E-02,
                 cs6 = 1.38888874007937613028114285595617E-03;
struct SinCosEntry
{
    // Sine is sn + ssn and cosine cs + ccs at the table point; the second of each pair is the
    // small part that the first cannot hold.
    double sn, ssn, cs, ccs;
};

constexpr int expTableBits = 7, expTableSize = 1 << expTableBits;
// N / ln2, then -ln2 / N in a high and a low part, for N = 128.
constexpr double inverseLn2N = 0x1.71547652b82fep0 * expTableSize, negativeLn2HighN = -0x1.62e42fefa0000p-8,
                 negativeLn2LowN = -0x1.cf79abc9e3b3ap-47, expShift = 0x1.8p52;
constexpr double c2 = 0x1.ffffffffffdbdp-2, c3 = 0x1.555555555543cp-3, c4 = 0x1.55555cf172b91p-5,
                 c5 = 0x1.1111167a4d017p-7;
// Highest power first, in both this and exp2Poly.
constexpr double log2Poly[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0};
constexpr double exp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};
// Its last place is 1/32, so it rounds to 32nds where expShift rounds to whole numbers.
constexpr double exp2Shift = 0x1.8p+52 / 32;

template <typename FusedMultiplyAdd> struct Kernels
{
    static double fma(double a, double b, double c) noexcept { return FusedMultiplyAdd::apply(a, b, c); }

    // c - a * b, rounded once.
    static double fnma(double a, double b, double c) noexcept { return FusedMultiplyAdd::apply(-a, b, c); }

    // --- sin and cos (usncs.h, s_sin.c) --------------------------------------------------------------------

    // sin(x + dx) for |x| < 0.126 by its Taylor series.
    static double taylorSin(double xx, double x, double dx) noexcept
    {
        const double polynomial = fma(fma(fma(fma(s5, xx, s4), xx, s3), xx, s2), xx, s1);
        // dx is multiplied by 1 - xx/2, the start of the cosine series, because sin(x + dx) is
        // about sin x + dx cos x.
        const double t = fma(fma(polynomial, x, -0.5 * dx), xx, dx);
        return x + t;
    }

    // The table entry nearest u - big, whose index is in u's low bits.
    static SinCosEntry lookUp(double u) noexcept
    {
        // u counts 128ths and an entry takes four words, hence the shift by 2: |x| = 0.5 gives
        // count 64 and word 256.
        const auto k = static_cast<std::size_t>(static_cast<std::uint32_t>(bitsOf(u)) << 2);
        return {fromBits(tables::sinCos[k]), fromBits(tables::sinCos[k + 1]), fromBits(tables::sinCos[k + 2]),
                fromBits(tables::sinCos[k + 3])};
    }

    static double doCos(double x, double dx) noexcept
    {
        // Cosine is even, so the work is done on |x|; for negative x, |x + dx| is |x| - dx.
        if (x < 0)
            dx = -dx;
        const double u = big + absolute(x);
        // What is left is the distance to the table point, at most 1/256 before dx.
        x = absolute(x) - (u - big) + dx;
        const double xx = x * x;
        const double s = fma(x * xx, fma(xx, sn5, sn3), x);
        const double c = xx * fma(xx, fma(xx, cs6, cs4), cs2);
        const auto t = lookUp(u);
        // With s = sin x and c = 1 - cos x of the remainder, this is cos(X + x) - cs = ccs - s*ssn
        // - cs*c - sn*s. The small terms go first, so that their bits survive until cs is added.
        const double cor = fnma(t.sn, s, fnma(t.cs, c, fnma(s, t.ssn, t.ccs)));
        return t.cs + cor;
    }

    static double doSin(double x, double dx) noexcept
    {
        const double xOld = x;
        // Near zero the result itself is small, and the series keeps its relative precision.
        if (absolute(x) < 0.126)
            return taylorSin(x * x, x, dx);
        if (x <= 0)
            dx = -dx;
        const double u = big + absolute(x);
        x = absolute(x) - (u - big);
        const double xx = x * x;
        const double s = x + fma(x * xx, fma(xx, sn5, sn3), dx);
        const double c = fma(x, dx, xx * fma(xx, fma(xx, cs6, cs4), cs2));
        const auto t = lookUp(u);
        const double cor = fma(t.cs, s, fnma(t.sn, c, fma(s, t.ccs, t.ssn)));
        // The table path worked on |x|; sine is odd, so the sign comes back here.
        return copySign(t.sn + cor, xOld);
    }

    // x less the nearest multiple of pi/2 as a + da, and that multiple's quadrant.
    static int reduce(double x, double& a, double& da) noexcept
    {
        const double t = fma(x, hpInverse, toInt);
        const double xn = t - toInt;
        const double y = fnma(xn, mp2, fnma(xn, mp1, x));
        // The low two bits give the multiple modulo 4 for negative x too, since toInt's own low
        // bits are zero: -1 reads as 3.
        const int quadrant = static_cast<int>(bitsOf(t) & 3);
        const double t2 = fnma(xn, pp3, y);
        // y - t2 recovers what rounding t2 lost; the same is done for b, and da carries both.
        double db = fnma(xn, pp3, y - t2);
        const double b = fnma(xn, pp4, t2);
        db += fnma(xn, pp4, t2 - b);
        a = b;
        da = db;
        return quadrant;
    }

    static double inQuadrant(double a, double da, int quadrant) noexcept
    {
        // Odd quadrants swap sine for cosine, and bit 1 flips the sign. sin(3): the multiple is 2,
        // a is about -0.1416, doSin gives -0.1411 and the negation 0.1411.
        const double value = (quadrant & 1) != 0 ? doCos(a, da) : doSin(a, da);
        return (quadrant & 2) != 0 ? -value : value;
    }

    static std::uint32_t highWord(double x) noexcept
    {
        // With the sign dropped, these words order as the magnitudes do, so integer compares pick
        // the range; infinities and NaNs start at 0x7ff00000.
        return static_cast<std::uint32_t>(bitsOf(x) >> 32) & 0x7fffffff;
    }

    // --- exp (e_exp.c, e_exp_data.c) ----------------------------------------------------------------------

    static std::uint32_t top12(double x) noexcept { return static_cast<std::uint32_t>(bitsOf(x) >> 52); }

    // scale * (1 + tmp) where scale's exponent field may have over- or underflowed.
    static double expSpecialCase(double tmp, std::uint64_t scaleBits, std::uint64_t ki) noexcept
    {
        // Bit 31 of ki is the sign of k. For large positive k the exponent is lowered by 1009 to
        // make scale a normal number, and the last multiplication overflows to infinity where the
        // result does.
        if ((ki & 0x80000000) == 0)
        {
            const double scale = fromBits(scaleBits - (std::uint64_t{1009} << 52));
            return 0x1p1009 * fma(scale, tmp, scale);
        }
        const double scale = fromBits(scaleBits + (std::uint64_t{1022} << 52));
        double y = scale + scale * tmp;
        // The result will be subnormal. Adding 1.0 rounds y to steps of 2^-52, which become the
        // subnormal step 2^-1074 after scaling, and lo carries the earlier rounding errors so that
        // y is not rounded twice.
        if (y < 1.0)
        {
            double lo = scale - y + scale * tmp;
            const double hi = 1.0 + y;
            lo = 1.0 - hi + y + lo;
            y = (hi + lo) - 1.0;
            if (y == 0.0)
                y = 0.0;
        }
        return 0x1p-1022 * y;
    }

    // --- powf (e_powf.c, e_exp2f_data.c, e_powf_log2_data.c) ----------------------------------------------

    static double log2Inline(std::uint32_t ix) noexcept
    {
        constexpr std::uint32_t offset = 0x3f330000;
        // Subtracting offset first makes the split x = z * 2^k put z in about [0.7, 1.4), around 1
        // and not above it. For x = 2, top is 0x00800000, so k = 1 and z = 1.
        const std::uint32_t tmp = ix - offset;
        const auto i = static_cast<std::size_t>((tmp >> (23 - 4)) % 16);
        const std::uint32_t top = tmp & 0xff800000;
        const std::uint32_t iz = ix - top;
        const int k = static_cast<std::int32_t>(top) >> 23;
        const auto& entry = tables::powfLog2[i];
        const double z = static_cast<double>(std::bit_cast<float>(iz));
        const double r = fma(z, entry.inverse, -1.0);
        const double y0 = entry.log2 + static_cast<double>(k);
        const double r2 = r * r;
        const double y = fma(log2Poly[0], r, log2Poly[1]);
        const double p = fma(log2Poly[2], r, log2Poly[3]);
        const double r4 = r2 * r2;
        double q = fma(log2Poly[4], r, y0);
        q = fma(p, r2, q);
        return fma(y, r4, q);
    }

    static double exp2Inline(double xd) noexcept
    {
        double kd = xd + exp2Shift;
        const std::uint64_t ki = bitsOf(kd);
        kd -= exp2Shift;
        const double r = xd - kd;
        // The low five bits of ki choose the entry and the rest raise the exponent: xd = 2.5 gives
        // ki % 32 = 16 and adds 2 to the exponent, with r = 0.
        const double s = fromBits(tables::exp2f[ki % 32] + (ki << (52 - 5)));
        const double z = fma(exp2Poly[0], r, exp2Poly[1]);
        const double r2 = r * r;
        double y = fma(exp2Poly[2], r, 1.0);
        y = fma(z, r2, y);
        return y * s;
    }

    static double sin(double x) noexcept
    {
        const auto k = highWord(x);
        if (k < 0x3e500000) // |x| < 2^-26
            return x;
        if (k < 0x3feb6000) // |x| < 0.855469
            return doSin(x, 0);
        // sin|x| = cos(pi/2 - |x|), and that cosine is positive over this range, so x's sign can
        // be copied on.
        if (k < 0x400368fd) // |x| < 2.426265
            return copySign(doCos(hp0 - absolute(x), hp1), x);
        if (k >= 0x7ff00000)
            return x - x;
        double a, da;
        const int quadrant = reduce(x, a, da);
        return inQuadrant(a, da, quadrant);
    }

    static double cos(double x) noexcept
    {
        const auto k = highWord(x);
        if (k < 0x3e400000) // |x| < 2^-27
            return 1.0;
        if (k < 0x3feb6000)
            return doCos(x, 0);
        if (k < 0x400368fd)
        {
            const double y = hp0 - absolute(x);
            const double a = y + hp1;
            // The part of hp1 that a could not take. Near pi/2, y almost vanishes and hp1 makes up
            // much of the result.
            const double da = (y - a) + hp1;
            return doSin(a, da);
        }
        if (k >= 0x7ff00000)
            return x - x;
        double a, da;
        const int quadrant = reduce(x, a, da);
        // cos x = sin(x + pi/2), one quadrant on; 3 + 1 = 4 has both tested bits clear, so it
        // needs no wrap.
        return inQuadrant(a, da, quadrant + 1);
    }

    static double exp(double x) noexcept
    {
        std::uint32_t absTop = top12(x) & 0x7ff;
        // One unsigned compare catches both ends: below 2^-54 the difference wraps to a huge
        // value, and from 512 up it reaches the limit.
        if (absTop - top12(0x1p-54) >= top12(512.0) - top12(0x1p-54))
        {
            if (absTop - top12(0x1p-54) >= 0x80000000) // |x| < 2^-54, and 0
                return 1.0 + x;
            if (absTop >= top12(1024.0))
            {
                if (bitsOf(x) == bitsOf(-std::numeric_limits<double>::infinity()))
                    return 0.0;
                if (absTop >= top12(std::numeric_limits<double>::infinity()))
                    return 1.0 + x;
                return (bitsOf(x) >> 63) != 0 ? 0.0 : std::numeric_limits<double>::infinity();
            }
            absTop = 0; // large |x|: scaled with care below
        }
        // exp(x) = 2^(k/N) * exp(r), with x = ln2/N * k + r and |r| <= ln2/2N.
        double kd = fma(inverseLn2N, x, expShift);
        // For x = 1, k = 185: the table index is 185 % 128 = 57, the exponent rises by 1, and r is
        // about -0.0018.
        const std::uint64_t ki = bitsOf(kd);
        kd -= expShift;
        const double r = fma(kd, negativeLn2LowN, fma(kd, negativeLn2HighN, x));
        const auto index = static_cast<std::size_t>(2 * (ki % expTableSize));
        const std::uint64_t top = ki << (52 - expTableBits);
        const double tail = fromBits(tables::exp[index]);
        const std::uint64_t scaleBits = tables::exp[index + 1] + top;
        const double r2 = r * r;
        // exp(r) - 1 plus the table's tail, kept apart from the 1 so that its low bits last until
        // the final fma.
        const double tmp = fma(r2 * r2, fma(r, c5, c4), fma(fma(r, c3, c2), r2, tail + r));
        if (absTop == 0)
            return expSpecialCase(tmp, scaleBits, ki);
        const double scale = fromBits(scaleBits);
        return fma(scale, tmp, scale);
    }

    static float pow(float x, float y) noexcept
    {
        const auto iy = std::bit_cast<std::uint32_t>(y);
        // Doubling shifts the sign out, so -0 counts as 0.
        if (2 * iy == 0)
            return 1.0f;
        const double ylogx = static_cast<double>(y) * log2Inline(std::bit_cast<std::uint32_t>(x));
        // Compares the exponent and top fraction bits without the sign. A NaN passes this test,
        // fails both compares inside and comes out of exp2Inline as NaN.
        if (((bitsOf(ylogx) >> 47) & 0xffff) >= (bitsOf(126.0) >> 47))
        {
            // |y log2 x| >= 126
            if (ylogx > 0x1.fffffffd1d571p+6)
                return std::numeric_limits<float>::infinity();
            // 2^-150 is half the smallest float and ties to 0; results between this and 2^-126
            // become subnormal in the final cast.
            if (ylogx <= -150.0)
                return 0.0f;
        }
        return static_cast<float>(exp2Inline(ylogx));
    }
};
} // namespace
} // namespace tubeeq::maths
