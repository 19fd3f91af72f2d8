// The channel model and the oversampler built with the portable lanes, as on a machine without SSE2.
// This file must not include anything that uses tubeeq types in its own interface (the processor),
// since here they name the portable kind.

#define VORN_FORCE_PORTABLE_LANES 1

// The designs are built once for every kind of lane; only the per-sample code is built again here.
#include "dsp/ChannelModel.cpp"
#include "dsp/oversampling/HalfBandOversampler.cpp"

#include "LaneRuns.h"
#include "LaneRuns.inc"

static_assert(!VORN_SSE2_LANES);

vorn::test::lanes::Result vorn::test::lanes::runPortableLanes()
{
    return runLanes();
}

bool vorn::test::lanes::portableLanesAreScalar()
{
    return std::is_array_v<decltype(tubeeq::FloatPair::v)>;
}
