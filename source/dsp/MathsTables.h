/*
 * Declares constant tables defined elsewhere: three of 64-bit words and one of double pairs.
 */
#pragma once

#include <cstdint>

namespace tubeeq::maths::tables
{
struct InverseAndLog
{
    double inverse, log2;
};

extern const std::uint64_t sinCos[440];
extern const std::uint64_t exp[256];
extern const std::uint64_t exp2f[32];
extern const InverseAndLog powfLog2[16];
} // namespace tubeeq::maths::tables
