#include "HalfBandTestTaps.h"
#include "LaneRuns.h"
#include "dsp/ChannelModel.h"
#include "dsp/oversampling/HalfBandOversampler.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

#include "LaneRuns.inc"

vorn::test::lanes::Result vorn::test::lanes::runNativeLanes()
{
    return runLanes();
}

namespace
{
// Every lane operation is the same IEEE operation in both kinds of lane, so the results agree to the bit.
TEST(Lanes, PortableLanesGiveTheSameSamplesAsTheNativeOnes)
{
    ASSERT_TRUE(vorn::test::lanes::portableLanesAreInUse());
    const auto native = vorn::test::lanes::runNativeLanes();
    const auto portable = vorn::test::lanes::runPortableLanes();
    EXPECT_EQ(portable.modelLeft, native.modelLeft);
    EXPECT_EQ(portable.modelRight, native.modelRight);
    EXPECT_EQ(portable.modelHeat, native.modelHeat);
    EXPECT_EQ(portable.upsampled, native.upsampled);
    EXPECT_EQ(portable.downsampled, native.downsampled);
    EXPECT_NE(native.modelLeft, native.modelRight) << "the lanes carry different channels";
}
} // namespace

namespace
{
// The clamps in the model rely on std::min / std::max semantics: with a NaN or two zeros of opposite
// sign, which operand comes out depends on the order.
TEST(Lanes, MinimumAndMaximumFollowStdMinAndMax)
{
    using tubeeq::FloatPair;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> rows{{1.0f, 2.0f}, {2.0f, 1.0f},  {nan, 1.0f},
                                                    {1.0f, nan},  {0.0f, -0.0f}, {-0.0f, 0.0f}};
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    for (const auto& [a, b] : rows)
    {
        const auto pairA = FloatPair::fromLanes(a, b), pairB = FloatPair::fromLanes(b, a);
        for (int lane = 0; lane < 2; ++lane)
        {
            const auto x = lane == 0 ? a : b, y = lane == 0 ? b : a;
            EXPECT_EQ(bits(tubeeq::minimum(pairA, pairB).lane(lane)), bits(std::min(x, y))) << x << ", " << y;
            EXPECT_EQ(bits(tubeeq::maximum(pairA, pairB).lane(lane)), bits(std::max(x, y))) << x << ", " << y;
        }
    }
}
} // namespace
