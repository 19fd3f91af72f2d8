// The channel model and the oversampler built with the portable lanes, as on a machine without SSE2.
// This file must not include anything that uses tubeeq types in its own interface (the processor),
// since here they name the portable kind.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VORN_FORCE_PORTABLE_LANES 1

// The designs are built once for every kind of lane; only the per-sample code is built again here.
#include "dsp/ChannelModel.cpp"
#include "dsp/oversampling/HalfBandOversampler.cpp"
#else
// Without SSE2 (an ARM processor) the library's own lanes are the portable ones.
#include "dsp/ChannelModel.h"
#include "dsp/oversampling/HalfBandOversampler.h"
#endif

#include "HalfBandTestTaps.h"
#include "LaneRuns.h"
#include "LaneRuns.inc"

#include <type_traits>

static_assert(!VORN_SSE2_LANES);

vorn::test::lanes::Result vorn::test::lanes::runPortableLanes()
{
    return runLanes();
}

bool vorn::test::lanes::portableLanesAreInUse()
{
    // The SSE2 pair holds an __m128; the portable one the compiler's own vector (or an array).
    return std::is_same_v<decltype(tubeeq::FloatPair{}.v), tubeeq::FloatLanes>;
}
