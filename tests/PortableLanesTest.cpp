#include "LaneRuns.h"
#include "dsp/ChannelModel.h"
#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include "LaneRuns.inc"

lane_runs::Result lane_runs::runNativeLanes()
{
    return runLanes();
}

namespace
{
// Every lane operation is the same IEEE operation in both kinds of lane, so the results agree to the bit.
TEST(Lanes, PortableLanesGiveTheSameSamplesAsTheNativeOnes)
{
    ASSERT_TRUE(lane_runs::portableLanesAreScalar());
    const auto native = lane_runs::runNativeLanes();
    const auto portable = lane_runs::runPortableLanes();
    EXPECT_EQ(portable.modelLeft, native.modelLeft);
    EXPECT_EQ(portable.modelRight, native.modelRight);
    EXPECT_EQ(portable.modelHeat, native.modelHeat);
    EXPECT_EQ(portable.upsampled, native.upsampled);
    EXPECT_EQ(portable.downsampled, native.downsampled);
    EXPECT_NE(native.modelLeft, native.modelRight) << "the lanes carry different channels";
}
} // namespace
