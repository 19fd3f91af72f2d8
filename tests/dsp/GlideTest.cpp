// A glide designs the filters at points on the way from the old settings to the new ones and blends
// their coefficients in between. Each of those filters must be stable, for the widest moves the knobs allow
// and at every model rate, and the chain run through the glide must keep a finite state.

#include "CaseName.h"
#include "dsp/ModelDesign.h"
#include "dsp/StereoModel.h"
#include "dsp/Tables.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using tubeeq::ChannelSettings;

struct ExtremeMove
{
    const char* name;
    ChannelSettings from, to;
};

ChannelSettings with(void (*change)(ChannelSettings&))
{
    ChannelSettings s;
    change(s);
    return s;
}

constexpr float full = tubeeq::sectionDbRange.end;

const std::vector<ExtremeMove>& extremeMoves()
{
    static const std::vector<ExtremeMove> moves{
        {"every section from none to full",
         {},
         with(
             [](auto& s)
             {
                 s.lowBoost = s.lowAtten = s.highBoost = s.highAtten = full;
                 s.highAttenSlope = 3;
             })},
        {"narrowest and sharpest to broadest at full boost at the top band",
         with(
             [](auto& s)
             {
                 s.highBoost = full, s.bandwidth = 0.0f, s.highQ = tubeeq::highQRange.end;
                 s.highFreqIndex = (int) tubeeq::highBoostFrequencies.size() - 1;
             }),
         with(
             [](auto& s)
             {
                 s.highBoost = full, s.bandwidth = tubeeq::bandwidthRange.end,
                 s.highQ = tubeeq::highQRange.start;
                 s.highFreqIndex = (int) tubeeq::highBoostFrequencies.size() - 1;
             })},
        {"full high boost to full high cut", with([](auto& s) { s.highBoost = full, s.highQ = 1.85f; }),
         with([](auto& s) { s.highAtten = full, s.highAttenSlope = 3, s.highAttenFreqIndex = 2; })},
        {"full low boost to full low cut at the top corner",
         with([](auto& s) { s.lowBoost = full, s.lowFreqIndex = 3; }),
         with([](auto& s) { s.lowAtten = full, s.lowFreqIndex = 3; })},
    };
    return moves;
}

struct GlideCase
{
    size_t move;
    double modelRate;
};

class GlideStability : public ::testing::TestWithParam<GlideCase>
{
};

// A direct-form biquad is stable when its poles lie inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
TEST_P(GlideStability, EveryStepOfAnExtremeMoveIsAStableFilter)
{
    const auto& move = extremeMoves()[GetParam().move];
    const auto rate = GetParam().modelRate;
    constexpr int steps = 512;
    for (const auto& [from, to] : {std::pair{move.from, move.to}, std::pair{move.to, move.from}})
        for (int step = 0; step <= steps; ++step)
        {
            // Designed at the gliding settings, and blended from one end's coefficients to the other's.
            const auto t = (float) step / (float) steps;
            for (const auto& designs : {tubeeq::designFilters(tubeeq::filtersBetween(from, to, t), rate),
                                        tubeeq::blendDesigns(tubeeq::designFilters(from, rate),
                                                             tubeeq::designFilters(to, rate), t)})
            {
                for (size_t i = 0; i < designs.network.size(); ++i)
                {
                    const auto& d = designs.network[i];
                    ASSERT_TRUE(std::abs(d.a2) < 1.0 && std::abs(d.a1) < 1.0 + d.a2)
                        << "biquad " << i << " at t = " << t << ": a1 " << d.a1 << ", a2 " << d.a2;
                }
                const auto cut = designs.highCut.coefficient;
                ASSERT_TRUE(cut >= 0.0f && cut < 1.0f) << "t = " << t;
            }
        }
}

// The time-varying chain, back and forth across blocks of noise as long as a host's longest.
TEST_P(GlideStability, TheChainStaysFiniteGlidingBackAndForth)
{
    const auto& move = extremeMoves()[GetParam().move];
    tubeeq::StereoModel model;
    model.applySettings(move.from);
    model.prepare(GetParam().modelRate);
    unsigned state = 11u;
    for (int glide = 0; glide < 6; ++glide)
    {
        model.glideToSettings(glide % 2 == 0 ? move.to : move.from);
        // Longer and shorter glides: a whole host block of 2048 at 4x, and one of 64 at 2x.
        const int length = glide < 4 ? 8192 : 128;
        std::vector<float> left((size_t) length), right((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            state = state * 1664525u + 1013904223u;
            left[(size_t) i] = 0.9f * ((float) (state >> 8) / 16777216.0f - 0.5f);
            right[(size_t) i] = i % 50 < 25 ? 0.9f : -0.9f;
        }
        float* channels[2] = {left.data(), right.data()};
        model.processBlock(channels, 2, length);
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_FALSE(model.hasNonFiniteState(lane)) << "lane " << lane << " after glide " << glide;
        EXPECT_FALSE(model.isGliding());
    }
}

INSTANTIATE_TEST_SUITE_P(Dsp, GlideStability,
                         ::testing::ValuesIn(
                             []
                             {
                                 std::vector<GlideCase> rows;
                                 for (size_t move = 0; move < extremeMoves().size(); ++move)
                                     for (const double rate : {16000.0, 88200.0, 192000.0, 768000.0})
                                         rows.push_back({move, rate});
                                 return rows;
                             }()),
                         [](const auto& row)
                         {
                             return vorn::test::caseName(std::string(extremeMoves()[row.param.move].name) +
                                                         " at " + std::to_string((int) row.param.modelRate));
                         });
} // namespace

namespace
{
// A selector or switch moved on its own starts no glide: the model given it to glide to plays exactly
// as one given it at once.
struct SwitchCase
{
    const char* name;
    void (*change)(ChannelSettings&);
};

class SwitchedSettings : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SwitchedSettings, ChangeAtOnce)
{
    ChannelSettings busy;
    busy.lowBoost = 6.0f, busy.lowAtten = 3.0f, busy.highBoost = 8.0f, busy.highAtten = 4.0f;
    busy.highAttenSlope = 1, busy.inputDb = 4.0f;
    auto switched = busy;
    GetParam().change(switched);

    tubeeq::StereoModel gliding, atOnce;
    for (auto* model : {&gliding, &atOnce})
    {
        model->applySettings(busy);
        model->prepare(88200.0);
    }
    unsigned state = 5u;
    for (int block = 0; block < 4; ++block)
    {
        if (block == 2)
        {
            gliding.glideToSettings(switched);
            atOnce.applySettings(switched);
            EXPECT_FALSE(gliding.isGliding());
        }
        std::vector<float> left(1000), right(1000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            left[i] = 0.5f * ((float) (state >> 8) / 16777216.0f - 0.5f);
            right[i] = -left[i];
        }
        auto l2 = left, r2 = right;
        float* a[2] = {left.data(), right.data()};
        float* b[2] = {l2.data(), r2.data()};
        gliding.processBlock(a, 2, (int) left.size());
        atOnce.processBlock(b, 2, (int) l2.size());
        ASSERT_EQ(left, l2) << "block " << block;
        ASSERT_EQ(right, r2) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dsp, SwitchedSettings,
    ::testing::Values(SwitchCase{"low freq", [](auto& s) { s.lowFreqIndex = 0; }},
                      SwitchCase{"high freq", [](auto& s) { s.highFreqIndex = 6; }},
                      SwitchCase{"high atten freq", [](auto& s) { s.highAttenFreqIndex = 0; }},
                      SwitchCase{"high cut slope", [](auto& s) { s.highAttenSlope = 3; }},
                      SwitchCase{"LF extension", [](auto& s) { s.lfExtension = false; }}),
    [](const auto& row) { return vorn::test::caseName(row.param.name); });
} // namespace
