// The body of the oversampler's vector loops, shared by HalfBandOversamplerAvx2.cpp and
// HalfBandOversamplerAvx512.cpp. Each includes it inside an anonymous namespace, after switching the
// target and defining Vec: its vector Type of `width` floats and, on it, load, store, broadcast,
// zero, add, mul and storeInterleaved (even and odd outputs in turn). Each output is summed tap by
// tap from zero, rounding after every add and multiply, as the portable loops sum it.
// No include guard: each includer builds its own copy for its own target.

// (x[i − j] + x[i − span + j]) · tap
inline Vec::Type pairSum(const float* near, const float* far, Vec::Type tap) noexcept
{
    return Vec::mul(Vec::add(Vec::load(near), Vec::load(far)), tap);
}

// The folded sums at x + i … x + i + 4 · width − 1 into s[0 … 3]; x[i − span] the oldest input.
inline void foldedSumsOfFour(const float* x, int i, const float* taps, int numTaps, int span,
                             Vec::Type* s) noexcept
{
    constexpr int w = Vec::width;
    const auto* oldest = x - span;
    auto s0 = Vec::zero(), s1 = s0, s2 = s0, s3 = s0;
    for (int j = 0; j < numTaps; ++j)
    {
        const auto c = Vec::broadcast(taps[j]);
        const auto* near = x + i - j;
        const auto* far = oldest + i + j;
        s0 = Vec::add(s0, pairSum(near, far, c));
        s1 = Vec::add(s1, pairSum(near + w, far + w, c));
        s2 = Vec::add(s2, pairSum(near + 2 * w, far + 2 * w, c));
        s3 = Vec::add(s3, pairSum(near + 3 * w, far + 3 * w, c));
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

inline Vec::Type foldedSumsOfOne(const float* x, int i, const float* taps, int numTaps, int span) noexcept
{
    const auto* oldest = x - span;
    auto s = Vec::zero();
    for (int j = 0; j < numTaps; ++j)
        s = Vec::add(s, pairSum(x + i - j, oldest + i + j, Vec::broadcast(taps[j])));
    return s;
}

inline float foldedSum(const float* x, int i, const float* taps, int numTaps, int span) noexcept
{
    const auto* oldest = x - span;
    float s = 0.0f;
    for (int j = 0; j < numTaps; ++j)
        s += (x[i - j] + oldest[i + j]) * taps[j];
    return s;
}

void upsampleSums(const float* x, int numSamples, const HalfBandTaps& taps, float* output) noexcept
{
    constexpr int w = Vec::width;
    const auto* pairTaps = taps.pairs.data();
    const auto numTaps = taps.count();
    const auto span = taps.span();
    const auto* centreInput = x - span / 2;
    const auto centre = taps.centre;
    const auto centres = Vec::broadcast(centre);
    int i = 0;
    for (; i + 4 * w <= numSamples; i += 4 * w)
    {
        Vec::Type s[4];
        foldedSumsOfFour(x, i, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            Vec::storeInterleaved(s[k], Vec::mul(Vec::load(centreInput + i + w * k), centres),
                                  output + 2 * (i + w * k));
    }
    for (; i + w <= numSamples; i += w)
        Vec::storeInterleaved(foldedSumsOfOne(x, i, pairTaps, numTaps, span),
                              Vec::mul(Vec::load(centreInput + i), centres), output + 2 * i);
    for (; i < numSamples; ++i)
    {
        output[2 * i] = foldedSum(x, i, pairTaps, numTaps, span);
        output[2 * i + 1] = centreInput[i] * centre;
    }
}

void downsampleSums(const float* even, const float* centreInput, int numSamples, const HalfBandTaps& taps,
                    float* output) noexcept
{
    constexpr int w = Vec::width;
    const auto* pairTaps = taps.pairs.data();
    const auto numTaps = taps.count();
    const auto span = taps.span();
    const auto centre = taps.centre;
    const auto centres = Vec::broadcast(centre);
    int n = 0;
    for (; n + 4 * w <= numSamples; n += 4 * w)
    {
        Vec::Type s[4];
        foldedSumsOfFour(even, n, pairTaps, numTaps, span, s);
        for (int k = 0; k < 4; ++k)
            Vec::store(output + n + w * k,
                       Vec::add(s[k], Vec::mul(Vec::load(centreInput + n + w * k), centres)));
    }
    for (; n + w <= numSamples; n += w)
        Vec::store(output + n, Vec::add(foldedSumsOfOne(even, n, pairTaps, numTaps, span),
                                        Vec::mul(Vec::load(centreInput + n), centres)));
    for (; n < numSamples; ++n)
        output[n] = foldedSum(even, n, pairTaps, numTaps, span) + centreInput[n] * centre;
}
