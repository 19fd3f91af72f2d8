// What a settings change costs: the processor designs every coefficient again at the model rate once
// per block while a knob moves (StereoModel::glideToSettings), and on every apply.

#include "dsp/Maths.h"
#include "dsp/ModelDesign.h"
#include "dsp/StereoModel.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
tubeeq::ChannelSettings busySettings()
{
    tubeeq::ChannelSettings s;
    s.inputDb = 6.0f, s.lowBoost = 7.0f, s.lowAtten = 5.0f, s.highBoost = 8.0f, s.highQ = 1.4f;
    s.highAtten = 6.0f, s.highAttenSlope = 2, s.outputDb = -2.0f;
    return s;
}

// 44.1 kHz at 4x, the default oversampling.
constexpr double modelRate = 4 * 44100.0;

// The designs alone: the passive network, the high cut and the trims.
void BM_DesignEverything(benchmark::State& state)
{
    auto s = busySettings();
    for (auto _ : state)
    {
        s.highBoost = s.highBoost > 13.0f ? 1.0f : s.highBoost + 0.01f;
        benchmark::DoNotOptimize(tubeeq::designNetwork(s, modelRate));
        benchmark::DoNotOptimize(tubeeq::designHighCut(s, modelRate));
        benchmark::DoNotOptimize(tubeeq::designTrims(s.inputDb, s.outputDb));
    }
}

// A knob moving: what processBlock pays once per block.
void BM_GlideToSettings(benchmark::State& state)
{
    tubeeq::StereoModel model;
    model.prepare(modelRate, tubeeq::InstructionSet::portable);
    auto s = busySettings();
    for (auto _ : state)
    {
        s.lowBoost = s.lowBoost > 13.0f ? 1.0f : s.lowBoost + 0.01f;
        model.glideToSettings(s);
        benchmark::ClobberMemory();
    }
}

// The elementary functions over the designs' inputs: ours (the processor's FMA), ours with the software
// FMA (processors without one), the C library's.
template <double (*f)(double)> void BM_Double(benchmark::State& state)
{
    double x = 0.001;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f(x));
        x = x > 2.8 ? 0.001 : x + 0.0137;
    }
}

double oursSin(double x)
{
    return tubeeq::maths::sin(x);
}
double softwareSin(double x)
{
    return tubeeq::maths::software::sin(x);
}
double libmSin(double x)
{
    return std::sin(x);
}
double oursExp(double x)
{
    return tubeeq::maths::exp(-x);
}
double softwareExp(double x)
{
    return tubeeq::maths::software::exp(-x);
}
double libmExp(double x)
{
    return std::exp(-x);
}
double oursPow(double x)
{
    return tubeeq::maths::pow(10.0f, (float) x - 1.5f);
}
double softwarePow(double x)
{
    return tubeeq::maths::software::pow(10.0f, (float) x - 1.5f);
}
double libmPow(double x)
{
    return std::pow(10.0f, (float) x - 1.5f);
}
} // namespace

BENCHMARK(BM_DesignEverything);
BENCHMARK(BM_GlideToSettings);
BENCHMARK(BM_Double<oursSin>)->Name("BM_Sin/ours");
BENCHMARK(BM_Double<softwareSin>)->Name("BM_Sin/software");
BENCHMARK(BM_Double<libmSin>)->Name("BM_Sin/libm");
BENCHMARK(BM_Double<oursExp>)->Name("BM_Exp/ours");
BENCHMARK(BM_Double<softwareExp>)->Name("BM_Exp/software");
BENCHMARK(BM_Double<libmExp>)->Name("BM_Exp/libm");
BENCHMARK(BM_Double<oursPow>)->Name("BM_Pow10f/ours");
BENCHMARK(BM_Double<softwarePow>)->Name("BM_Pow10f/software");
BENCHMARK(BM_Double<libmPow>)->Name("BM_Pow10f/libm");
