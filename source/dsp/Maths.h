#pragma once

// The elementary functions of the coefficient designs, one implementation for every platform.
// Each C library rounds exp, sin, cos and powf its own way in the last bit, and the renders hang on
// those bits; these give the GNU C Library's results (2.36, on a processor with FMA, as the Linux
// build has always used) with nothing but IEEE additions, multiplications and fused multiply-adds
// (the processor's, or exact ones in software where it has none), so MinGW, glibc and any processor
// design the same coefficients. MathsTest pins their bits.
//
// Ported from the GNU C Library (sin and cos: IBM's Accurate Mathematical Library; exp and powf: Arm's
// optimized-routines), LGPL-2.1-or-later; see packaging/copyright.

namespace tubeeq::maths
{
// |x| < 105414350; beyond that the result is deterministic but not glibc's.
double sin(double x) noexcept;
double cos(double x) noexcept;
double exp(double x) noexcept;
// x > 0 and finite.
float pow(float x, float y) noexcept;

// a * b + c rounded once, to nearest, as the FMA instruction does; in software, so that every
// processor and C library gives the same bits.
double fusedMultiplyAdd(double a, double b, double c) noexcept;

// The same functions with fusedMultiplyAdd, which those above use where the processor has no FMA
// instruction; the same bits, an order of magnitude slower. Here for the tests.
namespace software
{
double sin(double x) noexcept;
double cos(double x) noexcept;
double exp(double x) noexcept;
float pow(float x, float y) noexcept;
} // namespace software

// x86-64 only, and only on a processor with FMA: those with the processor's, which the functions
// above use wherever it has one (every aarch64 processor does).
namespace processor
{
double sin(double x) noexcept;
double cos(double x) noexcept;
double exp(double x) noexcept;
float pow(float x, float y) noexcept;
} // namespace processor
} // namespace tubeeq::maths
