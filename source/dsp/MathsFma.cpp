// The functions of Maths.h with the processor's fused multiply-add: built with -mfma on x86-64 (see
// source/dsp/CMakeLists.txt), where Maths.cpp calls these only on a processor that has FMA; every
// aarch64 processor has it.

#include "dsp/Maths.h"

#include "dsp/MathsKernels.h"

#if defined(__x86_64__) || defined(__aarch64__)
namespace tubeeq::maths
{
namespace
{
struct ProcessorFusedMultiplyAdd
{
    static double apply(double a, double b, double c) noexcept { return __builtin_fma(a, b, c); }
};
using Processor = Kernels<ProcessorFusedMultiplyAdd>;
} // namespace

#if defined(__x86_64__)
namespace processor
{
#endif
double sin(double x) noexcept
{
    return Processor::sin(x);
}

double cos(double x) noexcept
{
    return Processor::cos(x);
}

double exp(double x) noexcept
{
    return Processor::exp(x);
}

float pow(float x, float y) noexcept
{
    return Processor::pow(x, y);
}
#if defined(__x86_64__)
} // namespace processor
#endif
} // namespace tubeeq::maths
#endif
