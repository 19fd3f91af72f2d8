// The channel model's loops (ChannelLoops.h), written once over the compiler's vectors and built by
// CMake once per instruction set, with that set's flags and VORN_CHANNEL_LOOPS_WIDTH doubles to its
// widest vector, as the table VORN_CHANNEL_LOOPS. A stereo pair runs in two lanes; where nothing waits
// on the sample before (the tanh, the network's biquads run skewed) a wider build puts several pairs
// in one vector. Everything here but the table is internal to this file, and it includes no header
// with out-of-line code, so nothing other code shares is built with the newer instructions.

#include "dsp/ChannelLoops.h"
#include "dsp/ModelFit.h"
#include "dsp/TanhRational.h"

#include <utility>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Each stage loop is a function of its own: the compiler allocates registers better so than across the
// whole chain inlined into one, and a profiler tells the stages apart.
#define VORN_STAGE __attribute__((noinline))
#define VORN_INLINE inline __attribute__((always_inline))

// Loops over the members of a lockstep must unroll fully, or their values go through memory.
#if defined(__clang__)
#define VORN_UNROLL _Pragma("clang loop unroll(full)")
#else
#define VORN_UNROLL _Pragma("GCC unroll 16")
#endif

namespace tubeeq::loops
{
namespace
{
constexpr int w = VORN_CHANNEL_LOOPS_WIDTH;
// For array bounds, which are unsigned.
using Size = decltype(sizeof 0);

template <typename T, int N> struct VectorOf
{
    typedef T type __attribute__((vector_size(N * sizeof(T))));
};
template <typename T, int N> using Vector = typename VectorOf<T, N>::type;

// A stereo pair in the first two lanes of a vector: of four floats on x86-64 (GCC moves one of two
// through the general registers there), of two elsewhere (NEON's 64-bit registers); and N pairs side
// by side.
#if defined(__SSE2__)
constexpr int pairLanes = 4;
#else
constexpr int pairLanes = 2;
#endif
using Pair = Vector<float, pairLanes>;
using PairD = Vector<double, 2>;
template <int N> using Pairs = Vector<float, N == 1 ? pairLanes : 2 * N>;
template <int N> using PairsD = Vector<double, 2 * N>;
// Stereo pairs to the widest vector.
constexpr int widePairs = w / 2;

VORN_INLINE Pair get(const Floats& x) noexcept
{
    Pair p;
    __builtin_memcpy(&p, &x, sizeof p);
    return p;
}

VORN_INLINE void put(Floats& x, Pair p) noexcept
{
    __builtin_memcpy(&x, &p, sizeof p);
}

VORN_INLINE PairD get(const Doubles& x) noexcept
{
    PairD p;
    __builtin_memcpy(&p, &x, sizeof p);
    return p;
}

VORN_INLINE void put(Doubles& x, PairD p) noexcept
{
    __builtin_memcpy(&x, &p, sizeof p);
}

VORN_INLINE Pair pairOf(float x) noexcept
{
    return Pair{} + x;
}

// Two vectors of N lanes as one of 2N.
template <typename V, int... I>
VORN_INLINE auto concat(V low, V high, std::integer_sequence<int, I...>) noexcept
{
    return __builtin_shufflevector(low, high, I..., (I + (int) sizeof...(I))...);
}

// The pairs of N samples side by side in one vector.
template <int N> VORN_INLINE Pairs<N> pairsOf(const Pair* q) noexcept
{
    if constexpr (N == 1)
        return q[0];
    else if constexpr (N == 2)
        return __builtin_shufflevector(q[0], q[1], 0, 1, pairLanes, pairLanes + 1);
    else
        return concat(pairsOf<N / 2>(q), pairsOf<N / 2>(q + N / 2), std::make_integer_sequence<int, N>());
}

// N consecutive samples' pairs in one vector, and back (the unused lanes cleared): one load or store
// of the whole run and one shuffle.
template <int N, int... I>
VORN_INLINE Pairs<N> gather(const Floats* s, std::integer_sequence<int, I...>) noexcept
{
    Vector<float, 4 * N> run;
    __builtin_memcpy(&run, s, sizeof run);
    return __builtin_shufflevector(run, run, (I / 2 * 4 + I % 2)...);
}

template <int N> VORN_INLINE Pairs<N> gather(const Floats* s) noexcept
{
    if constexpr (N == 1)
        return get(s[0]);
    else
        return gather<N>(s, std::make_integer_sequence<int, 2 * N>());
}

// N pairs to doubles and back. GCC 12 widens four or eight floats in two halves, and rounds two
// doubles through a wider vector, where x86-64 has one instruction for each.
template <int N> VORN_INLINE PairsD<N> widen(Pairs<N> x) noexcept
{
#if defined(__SSE2__)
    if constexpr (N == 1)
        return (PairsD<N>) _mm_cvtps_pd((__m128) x);
#endif
#if defined(__AVX__)
    if constexpr (N == 2)
        return (PairsD<N>) _mm256_cvtps_pd((__m128) x);
#endif
#if defined(__AVX512F__)
    if constexpr (N == 4)
        return (PairsD<N>) _mm512_cvtps_pd((__m256) x);
#endif
    if constexpr (N == 1)
        return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), PairsD<N>);
    else
        return __builtin_convertvector(x, PairsD<N>);
}

template <int N> VORN_INLINE Pairs<N> narrow(PairsD<N> x) noexcept
{
#if defined(__SSE2__)
    if constexpr (N == 1)
        return (Pairs<N>) _mm_cvtpd_ps((__m128d) x);
#endif
    if constexpr (N == 1 && pairLanes == 4)
    {
        const auto two = __builtin_convertvector(x, Vector<float, 2>);
        return __builtin_shufflevector(two, Vector<float, 2>{}, 0, 1, 2, 3);
    }
    else
        return __builtin_convertvector(x, Pairs<N>);
}

// Pair k of N.
template <int K, int N> VORN_INLINE Pair pairAt(Pairs<N> x) noexcept
{
    if constexpr (N == 1)
        return x;
    else if constexpr (N == 2 && pairLanes == 4)
        return __builtin_shufflevector(x, x, 2 * K, 2 * K + 1, 2 * K, 2 * K + 1);
    else if constexpr (N == 2)
        return __builtin_shufflevector(x, x, 2 * K, 2 * K + 1);
    else
    {
        // The half it is in first: shuffles within one 128-bit lane are the cheap ones.
        constexpr int h = 4 * (K / 2);
        return pairAt<K % 2, 2>(__builtin_shufflevector(x, x, h, h + 1, h + 2, h + 3));
    }
}

template <int N, int... I>
VORN_INLINE void scatter(Pairs<N> x, Floats* s, std::integer_sequence<int, I...>) noexcept
{
    const auto run = __builtin_shufflevector(x, Pairs<N>{}, (I % 4 < 2 ? I / 4 * 2 + I % 4 : 2 * N)...);
    __builtin_memcpy(s, &run, sizeof run);
}

template <int N> VORN_INLINE void scatter(Pairs<N> x, Floats* s) noexcept
{
    if constexpr (N == 1)
        put(s[0], x);
    else
        scatter<N>(x, s, std::make_integer_sequence<int, 4 * N>());
}

// std::min(a, b) and std::max(a, b), NaNs and signed zeros included: b < a ? b : a and a < b ? b : a.
// GCC 12 makes a compare and a blend of them; x86-64's min and max return their second operand unless
// the first is less (greater), which is the same.
template <typename V> VORN_INLINE V minimum(V a, V b) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof(V) == 16)
        return (V) _mm_min_ps((__m128) b, (__m128) a);
#endif
#if defined(__AVX__)
    if constexpr (sizeof(V) == 32)
        return (V) _mm256_min_ps((__m256) b, (__m256) a);
#endif
#if defined(__AVX512F__)
    if constexpr (sizeof(V) == 64)
        return (V) _mm512_min_ps((__m512) b, (__m512) a);
#endif
    return b < a ? b : a;
}

template <typename V> VORN_INLINE V maximum(V a, V b) noexcept
{
#if defined(__SSE2__)
    if constexpr (sizeof(V) == 16)
        return (V) _mm_max_ps((__m128) b, (__m128) a);
#endif
#if defined(__AVX__)
    if constexpr (sizeof(V) == 32)
        return (V) _mm256_max_ps((__m256) b, (__m256) a);
#endif
#if defined(__AVX512F__)
    if constexpr (sizeof(V) == 64)
        return (V) _mm512_max_ps((__m512) b, (__m512) a);
#endif
    return a < b ? b : a;
}

template <typename V> VORN_INLINE V clampTo(V x, V low, V high) noexcept
{
    return minimum(maximum(x, low), high);
}

VORN_INLINE Pair absolute(Pair x) noexcept
{
    return (Pair) ((Vector<int, pairLanes>) x & 0x7fffffff);
}

// A non-finite value leaves a stage as 0, so one bad sample cannot spread down the chain; x - x is
// 0 exactly when x is finite.
template <typename V> VORN_INLINE V finiteOrZero(V y) noexcept
{
    return y - y == 0 ? y : V{};
}

// K vectors run through the same operations in lockstep: a long chain of arithmetic (the tanh) then
// issues K independent instructions at each step, and the processor keeps its units busy.
template <typename D, int K> struct Lockstep
{
    D v[Size(K)];

    VORN_INLINE Lockstep() noexcept = default;
    VORN_INLINE Lockstep(double x) noexcept
    {
        VORN_UNROLL
        for (int k = 0; k < K; ++k)
            v[k] = D{} + x;
    }
};

#define VORN_LOCKSTEP_OPERATOR(op)                                                                           \
    template <typename D, int K>                                                                             \
    VORN_INLINE Lockstep<D, K> operator op(const Lockstep<D, K>& a, const Lockstep<D, K>& b) noexcept        \
    {                                                                                                        \
        Lockstep<D, K> r;                                                                                    \
        VORN_UNROLL                                                                                          \
        for (int k = 0; k < K; ++k)                                                                          \
            r.v[k] = a.v[k] op b.v[k];                                                                       \
        return r;                                                                                            \
    }
VORN_LOCKSTEP_OPERATOR(+)
VORN_LOCKSTEP_OPERATOR(-)
VORN_LOCKSTEP_OPERATOR(*)
VORN_LOCKSTEP_OPERATOR(/)
#undef VORN_LOCKSTEP_OPERATOR

// fastTanh of every lane of K vectors of N pairs: clamped in float, evaluated in double, rounded back.
template <int K, int N> VORN_INLINE void fastTanhInPlace(Pairs<N> (&x)[Size(K)]) noexcept
{
    const auto limit = Pairs<N>{} + static_cast<float>(TanhRational::clampLimit);
    Lockstep<PairsD<N>, K> wide;
    VORN_UNROLL
    for (int k = 0; k < K; ++k)
        wide.v[k] = widen<N>(maximum(minimum(x[k], limit), -limit));
    const auto result = TanhRational::evaluate(wide);
    VORN_UNROLL
    for (int k = 0; k < K; ++k)
        x[k] = narrow<N>(result.v[k]);
}

VORN_INLINE Pair fastTanh(Pair x) noexcept
{
    Pair one[1] = {x};
    fastTanhInPlace<1, 1>(one);
    return one[0];
}

// The filters of Filters.h, as the loops run them: a copy in registers for the length of a loop.
struct HighPassRun
{
    Pair a, xPrev, yPrev;

    VORN_INLINE explicit HighPassRun(const HighPass& f) noexcept
        : a(get(f.a)), xPrev(get(f.xPrev)), yPrev(get(f.yPrev))
    {
    }
    VORN_INLINE void storeTo(HighPass& f) const noexcept
    {
        put(f.xPrev, xPrev);
        put(f.yPrev, yPrev);
    }
    VORN_INLINE Pair process(Pair x) noexcept
    {
        // The difference first: with a large steady input, yPrev + x would round away the decay and
        // leave the output stuck at a small offset.
        const auto y = a * (yPrev + (x - xPrev));
        xPrev = x;
        yPrev = y;
        return y;
    }
};

struct LowPassRun
{
    Pair c, oneMinusC, s;

    VORN_INLINE LowPassRun() noexcept = default;
    VORN_INLINE explicit LowPassRun(const LowPass& f) noexcept
        : c(get(f.c)), oneMinusC(get(f.oneMinusC)), s(get(f.s))
    {
    }
    VORN_INLINE void storeTo(LowPass& f) const noexcept { put(f.s, s); }
    VORN_INLINE Pair process(Pair x) noexcept
    {
        s = oneMinusC * x + c * s;
        return s;
    }
};

// Direct form I in double precision. The value handed on is rounded to float, or 0 when not finite;
// the state keeps y as computed.
struct BiquadRun
{
    PairD b0, b1, b2, a1, a2, x1, x2, y1, y2;

    VORN_INLINE explicit BiquadRun(const Biquad& f) noexcept
        : b0(get(f.b0)), b1(get(f.b1)), b2(get(f.b2)), a1(get(f.a1)), a2(get(f.a2)), x1(get(f.x1)),
          x2(get(f.x2)), y1(get(f.y1)), y2(get(f.y2))
    {
    }
    VORN_INLINE void storeTo(Biquad& f) const noexcept
    {
        put(f.x1, x1);
        put(f.x2, x2);
        put(f.y1, y1);
        put(f.y2, y2);
    }
    VORN_INLINE Pair process(Pair input) noexcept
    {
        const auto x = widen<1>(input);
        // The last output's term last: the only part that waits on the previous sample is then one
        // multiply and one subtraction, so one sample's recursion does not hold up the next for long.
        const auto y = b1 * x1 + b2 * x2 - a2 * y2 + b0 * x - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return narrow<1>(finiteOrZero(y));
    }
};

// Each nonlinear stage in parts: its recursion up to the tanh, the tanh and what follows it (no
// recursion passes through them), and its output low-pass.
struct TransformerRun
{
    HighPassRun highPass;
    LowPassRun lowPass;
    Pair envelope, k;

    VORN_INLINE explicit TransformerRun(const Transformer& t) noexcept
        : highPass(t.highPass), lowPass(t.lowPass), envelope(get(t.envelope)), k(get(t.k))
    {
    }
    VORN_INLINE void storeTo(Transformer& t) const noexcept
    {
        highPass.storeTo(t.highPass);
        lowPass.storeTo(t.lowPass);
        put(t.envelope, envelope);
    }
    VORN_INLINE Pair drive(Pair x) noexcept
    {
        const auto h = highPass.process(x);
        envelope = pairOf(TransformerFit::envelopeKeep) * envelope + pairOf(TransformerFit::envelopeTake) * h;
        return (h + pairOf(TransformerFit::envelopeShare) * envelope) * k;
    }
};

struct TubeRun
{
    HighPassRun highPass;
    LowPassRun lowPass;
    Pair slewState, envelope, k, mix, bias, gain, slewLimit;

    VORN_INLINE explicit TubeRun(const Tube& t) noexcept
        : highPass(t.highPass), lowPass(t.lowPass), slewState(get(t.slewState)), envelope(get(t.envelope)),
          k(get(t.k)), mix(get(t.mix)), bias(get(t.bias)), gain(get(t.gain)), slewLimit(get(t.slewLimit))
    {
    }
    VORN_INLINE void storeTo(Tube& t) const noexcept
    {
        highPass.storeTo(t.highPass);
        lowPass.storeTo(t.lowPass);
        put(t.slewState, slewState);
        put(t.envelope, envelope);
    }
    VORN_INLINE Pair slew(Pair x) noexcept
    {
        const auto h = highPass.process(x);
        envelope = pairOf(TubeFit::envelopeKeep) * envelope + pairOf(TubeFit::envelopeTake) * h;
        const auto target = (h - pairOf(TubeFit::envelopeShare) * envelope) * k;
        const auto v = slewState + clampTo(target - slewState, -slewLimit, slewLimit);
        slewState = v;
        return v;
    }
};

// The tube's shape of v from its two tanh, for any number of pairs side by side.
template <typename V> VORN_INLINE V tubeShape(V v, V softTanh, V hardTanh, V mix, V gain) noexcept
{
    const auto shaped = softTanh - TubeFit::hardShare * hardTanh;
    const auto o = v + mix * (shaped - v);
    return gain * o;
}

// x's two lanes in every pair of N.
template <int N> VORN_INLINE Pairs<N> repeated(Pair x) noexcept
{
    Pairs<N> r;
    VORN_UNROLL
    for (int k = 0; k < N; ++k)
    {
        r[2 * k] = x[0];
        r[2 * k + 1] = x[1];
    }
    return r;
}

// The tanh of a transformer's drive, then its output low-pass, each result handed to output(i, y).
// The tanh of the whole run goes first, several pairs to a vector; the recursion follows over it.
template <typename Output>
VORN_INLINE void shapeTransformer(TransformerRun& t, Floats* s, int n, Output&& output) noexcept
{
    constexpr int lockstep = 4, run = lockstep * widePairs;
    int i = 0;
    for (; i + run <= n; i += run)
    {
        Pairs<widePairs> shaped[Size(lockstep)];
        VORN_UNROLL
        for (int k = 0; k < lockstep; ++k)
            shaped[k] = gather<widePairs>(s + i + k * widePairs);
        fastTanhInPlace<lockstep, widePairs>(shaped);
        VORN_UNROLL
        for (int k = 0; k < lockstep; ++k)
            scatter<widePairs>(shaped[k], s + i + k * widePairs);
    }
    for (; i < n; ++i)
        put(s[i], fastTanh(get(s[i])));
    for (i = 0; i < n; ++i)
        output(i, t.lowPass.process(get(s[i])));
}

VORN_INLINE bool inRun(int i, int n) noexcept
{
    return i >= 0 && i < n;
}

// The network's biquads run skewed: at step t biquad k takes sample t − k, which biquad k − 1 finished
// at step t − 1. A biquad's own recursion is long and its arithmetic short, so run one after the other
// each would mostly wait; the ones of one step are independent and overlap. Every biquad still sees
// its samples in order, so the arithmetic is exactly that of the plain chain.
//
// A group of P·Q biquads in P vectors of Q stereo pairs: quarter q of vector j holds biquad j + qP.
// Quarter 0 runs the group's first P biquads skewed; quarter q the next P the same way, q·Lag samples
// behind, taking the results of the biquads before it from the chunk where they were stored. Pairing
// biquads that feed each other within a few steps would tie each vector's step to its previous one
// through the float rounding; Lag keeps that loop long enough not to hold the steps up.
template <int Q, int P, int Lag> struct SkewedBiquads
{
    static_assert(Q == 1 || Lag >= P, "each quarter reads results the one before has stored");
    using D = PairsD<Q>;
    using Mask = Vector<long long, 2 * Q>;
    static constexpr int last = P - 1;
    D b0[Size(P)], b1[Size(P)], b2[Size(P)], a1[Size(P)], a2[Size(P)], x1[Size(P)], x2[Size(P)], y1[Size(P)],
        y2[Size(P)];
    // Each vector's last outputs as the next biquad takes them: rounded to float, or 0 when not finite.
    D out[Size(P)];

    static VORN_INLINE D quarters(const Biquad* biquads, int j, Doubles Biquad::*member) noexcept
    {
        D r;
        VORN_UNROLL
        for (int q = 0; q < Q; ++q)
        {
            const auto& d = biquads[j + q * P].*member;
            r[2 * q] = d.lane[0];
            r[2 * q + 1] = d.lane[1];
        }
        return r;
    }

    static VORN_INLINE void storeQuarters(D x, Biquad* biquads, int j, Doubles Biquad::*member) noexcept
    {
        VORN_UNROLL
        for (int q = 0; q < Q; ++q)
        {
            auto& d = biquads[j + q * P].*member;
            d.lane[0] = x[2 * q];
            d.lane[1] = x[2 * q + 1];
        }
    }

    VORN_INLINE explicit SkewedBiquads(const Biquad* biquads) noexcept
    {
        VORN_UNROLL
        for (int j = 0; j < P; ++j)
        {
            b0[j] = quarters(biquads, j, &Biquad::b0);
            b1[j] = quarters(biquads, j, &Biquad::b1);
            b2[j] = quarters(biquads, j, &Biquad::b2);
            a1[j] = quarters(biquads, j, &Biquad::a1);
            a2[j] = quarters(biquads, j, &Biquad::a2);
            x1[j] = quarters(biquads, j, &Biquad::x1);
            x2[j] = quarters(biquads, j, &Biquad::x2);
            y1[j] = quarters(biquads, j, &Biquad::y1);
            y2[j] = quarters(biquads, j, &Biquad::y2);
            out[j] = D{};
        }
    }

    VORN_INLINE void storeTo(Biquad* biquads) const noexcept
    {
        VORN_UNROLL
        for (int j = 0; j < P; ++j)
        {
            storeQuarters(x1[j], biquads, j, &Biquad::x1);
            storeQuarters(x2[j], biquads, j, &Biquad::x2);
            storeQuarters(y1[j], biquads, j, &Biquad::y1);
            storeQuarters(y2[j], biquads, j, &Biquad::y2);
        }
    }

    // Each lane's lag behind quarter 0.
    static VORN_INLINE Mask lags() noexcept
    {
        Mask m;
        VORN_UNROLL
        for (int q = 0; q < Q; ++q)
            m[2 * q] = m[2 * q + 1] = q * Lag;
        return m;
    }

    template <bool Edge, int... K>
    static VORN_INLINE void storeResults(Pairs<Q> rounded, Floats* s, int t, int n,
                                         std::integer_sequence<int, K...>) noexcept
    {
        ((!Edge || inRun(t - last - K * Lag, n) ? put(s[t - last - K * Lag], pairAt<K, Q>(rounded))
                                                : (void) 0),
         ...);
    }

    // With one pair to a vector (sixteen registers, in the portable build) each biquad takes its
    // sample from the chunk and puts its result back, rather than hand it on in a register.
    template <bool Edge> VORN_INLINE void stepThroughChunk(Floats* s, int t, int n) noexcept
    {
        VORN_UNROLL
        for (int j = 0; j < P; ++j)
            if (!Edge || inRun(t - j, n))
            {
                const auto x = widen<1>(get(s[t - j]));
                const auto y = b1[j] * x1[j] + b2[j] * x2[j] - a2[j] * y2[j] + b0[j] * x - a1[j] * y1[j];
                x2[j] = x1[j];
                x1[j] = x;
                y2[j] = y1[j];
                y1[j] = y;
                put(s[t - j], narrow<1>(finiteOrZero(y)));
            }
    }

    // Step t: biquad j + qP takes sample t − j − q·Lag. At the ends of the chunk only the biquads
    // that have a sample move.
    template <bool Edge> VORN_INLINE void step(Floats* s, int t, int n) noexcept
    {
        if constexpr (Q == 1)
            return stepThroughChunk<Edge>(s, t, n);
        Pair taken[Size(Q)];
        VORN_UNROLL
        for (int q = 0; q < Q; ++q)
            taken[q] = !Edge || inRun(t - q * Lag, n) ? get(s[t - q * Lag]) : Pair{};
        const auto firstInput = widen<Q>(pairsOf<Q>(taken));
        // Downwards, so that each vector takes its predecessor's outputs of the step before.
        VORN_UNROLL
        for (int j = last; j >= 0; --j)
        {
            const auto x = j == 0 ? firstInput : out[j - 1];
            const auto y = b1[j] * x1[j] + b2[j] * x2[j] - a2[j] * y2[j] + b0[j] * x - a1[j] * y1[j];
            if constexpr (Edge)
            {
                const auto sample = (t - j) - lags();
                const Mask moves = sample >= 0 && sample < n;
                x2[j] = moves ? x1[j] : x2[j];
                x1[j] = moves ? x : x1[j];
                y2[j] = moves ? y1[j] : y2[j];
                y1[j] = moves ? y : y1[j];
            }
            else
            {
                x2[j] = x1[j];
                x1[j] = x;
                y2[j] = y1[j];
                y1[j] = y;
            }
            const auto rounded = narrow<Q>(finiteOrZero(y));
            out[j] = widen<Q>(rounded);
            if (j == last)
                storeResults<Edge>(rounded, s, t, n, std::make_integer_sequence<int, Q>());
        }
    }
};

template <int Q, int P, int Lag = 8> VORN_INLINE void runSkewed(Biquad* biquads, Floats* s, int n) noexcept
{
    constexpr int filling = (Q - 1) * Lag + P - 1;
    SkewedBiquads<Q, P, Lag> group(biquads);
    int t = 0;
    for (; t < (n < filling ? n : filling); ++t)
        group.template step<true>(s, t, n);
    for (; t < n; ++t)
        group.template step<false>(s, t, n);
    for (; t < n + filling; ++t)
        group.template step<true>(s, t, n);
    group.storeTo(biquads);
}

// The stages run one loop each over a short chunk: each loop then carries only its own stage's
// recursion, so the processor overlaps samples instead of waiting on the whole chain per sample.
// Stages are copied to locals so their state stays in registers. The arithmetic per sample is
// exactly that of one pass through the chain.
VORN_STAGE void runInputStages(const Channel& c, Floats* s, int n) noexcept
{
    TransformerRun transformer(*c.inputTransformer);
    HighPassRun highPass(*c.couplingHighPass);
    LowPassRun lowPass(*c.couplingLowPass);
    const auto gain = get(*c.inputGain);
    for (int i = 0; i < n; ++i)
        put(s[i], transformer.drive(get(s[i]) * gain));
    shapeTransformer(transformer, s, n,
                     [&](int i, Pair y) { put(s[i], lowPass.process(highPass.process(y * networkPad))); });
    transformer.storeTo(*c.inputTransformer);
    highPass.storeTo(*c.couplingHighPass);
    lowPass.storeTo(*c.couplingLowPass);
}

// The groups' states and working values share the registers (sixteen vectors to SSE2 and AVX2,
// thirty-two to AVX-512); these measured fastest.
VORN_STAGE void runNetwork(Biquad* b, Floats* s, int n) noexcept
{
    static_assert(networkBiquads == 10);
    if constexpr (widePairs >= 4)
    {
        runSkewed<4, 2>(b, s, n);
        runSkewed<2, 1>(b + 8, s, n);
    }
    else if constexpr (widePairs == 2)
    {
        runSkewed<2, 2>(b, s, n);
        runSkewed<2, 2>(b + 4, s, n);
        runSkewed<2, 1>(b + 8, s, n);
    }
    else
    {
        runSkewed<1, 4>(b, s, n);
        runSkewed<1, 3>(b + 4, s, n);
        runSkewed<1, 3>(b + 7, s, n);
    }
}

// From here on each loop also runs the next stage's recursion on the sample it has just made: the
// recursions are independent, so the processor overlaps them instead of waiting on each in turn. The
// high cut's loop is the shelf's, which runs the first tube's slew limiter too; its stage count is a
// constant there, so that each stage's state stays in a register.
template <int CutStages>
VORN_INLINE void runCutAndShelf(const Channel& c, Floats* s, Pair* shelfOutput, int n) noexcept
{
    LowPassRun cascade[Size(CutStages > 0 ? CutStages : 1)];
    VORN_UNROLL
    for (int stage = 0; stage < CutStages; ++stage)
        cascade[stage] = LowPassRun(c.highCut[stage]);
    const auto blend = pairOf(c.highCutBlend);
    BiquadRun shelf(*c.fixedShelf);
    TubeRun next(*c.tube1);
    for (int i = 0; i < n; ++i)
    {
        auto x = get(s[i]);
        if constexpr (CutStages > 0)
        {
            auto y = x;
            VORN_UNROLL
            for (int stage = 0; stage < CutStages; ++stage)
                y = cascade[stage].process(y);
            x = x + blend * (y - x);
        }
        const auto y = shelfOutput[i] = shelf.process(x);
        put(s[i], next.slew(y));
    }
    VORN_UNROLL
    for (int stage = 0; stage < CutStages; ++stage)
        cascade[stage].storeTo(c.highCut[stage]);
    shelf.storeTo(*c.fixedShelf);
    next.storeTo(*c.tube1);
}

VORN_STAGE void runCutAndShelf(const Channel& c, Floats* s, Pair* shelfOutput, int n) noexcept
{
    // With no cut the cascade is bypassed and its states are left alone.
    switch (c.highCutStages)
    {
    case 0:
        return runCutAndShelf<0>(c, s, shelfOutput, n);
    case 1:
        return runCutAndShelf<1>(c, s, shelfOutput, n);
    case 2:
        return runCutAndShelf<2>(c, s, shelfOutput, n);
    case 3:
        return runCutAndShelf<3>(c, s, shelfOutput, n);
    default:
        return runCutAndShelf<4>(c, s, shelfOutput, n);
    }
}

// The tube's tanh pair and shape over samples its slew limiter made. Nothing here waits on the sample
// before, so it runs apart from the recursions, which then keep their states in registers.
VORN_STAGE void shapeTube(const TubeRun& tube, Floats* s, int n) noexcept
{
    constexpr int vectors = widePairs == 1 ? 4 : 2, run = vectors * widePairs;
    const auto bias = repeated<widePairs>(tube.bias), mix = repeated<widePairs>(tube.mix),
               gain = repeated<widePairs>(tube.gain);
    int i = 0;
    for (; i + run <= n; i += run)
    {
        Pairs<widePairs> v[Size(vectors)], tanhs[Size(2 * vectors)];
        VORN_UNROLL
        for (int j = 0; j < vectors; ++j)
        {
            v[j] = gather<widePairs>(s + i + j * widePairs);
            tanhs[2 * j] = TubeFit::softDrive * v[j] + bias;
            tanhs[2 * j + 1] = TubeFit::hardDrive * v[j] - TubeFit::hardOffset;
        }
        fastTanhInPlace<2 * vectors, widePairs>(tanhs);
        VORN_UNROLL
        for (int j = 0; j < vectors; ++j)
            scatter<widePairs>(tubeShape(v[j], tanhs[2 * j], tanhs[2 * j + 1], mix, gain),
                               s + i + j * widePairs);
    }
    for (; i < n; ++i)
    {
        const auto v = get(s[i]);
        const auto soft = fastTanh(TubeFit::softDrive * v + tube.bias);
        const auto hard = fastTanh(TubeFit::hardDrive * v - TubeFit::hardOffset);
        put(s[i], tubeShape(v, soft, hard, tube.mix, tube.gain));
    }
}

// Each tube's shape, then its output low-pass, each result handed to the next stage's recursion.
VORN_STAGE void runTubes(const Channel& c, Floats* s, int n) noexcept
{
    {
        const TubeRun first(*c.tube1);
        TubeRun second(*c.tube2);
        shapeTube(first, s, n);
        auto lowPass = first.lowPass;
        for (int i = 0; i < n; ++i)
            put(s[i], second.slew(lowPass.process(get(s[i]))));
        lowPass.storeTo(c.tube1->lowPass);
        second.storeTo(*c.tube2);
    }
    const TubeRun second(*c.tube2);
    TransformerRun next(*c.outputTransformer);
    shapeTube(second, s, n);
    auto lowPass = second.lowPass;
    for (int i = 0; i < n; ++i)
        put(s[i], next.drive(lowPass.process(get(s[i]))));
    lowPass.storeTo(c.tube2->lowPass);
    next.storeTo(*c.outputTransformer);
}

// Each lane's larger; a NaN in a is passed over.
VORN_INLINE Pair largerLanes(Pair a, Pair b) noexcept
{
    return maximum(b, a);
}

VORN_STAGE Pair runOutputStages(const Channel& c, Floats* s, const Pair* shelfOutput, int n) noexcept
{
    Pair heatMax{};
    TransformerRun transformer(*c.outputTransformer);
    auto h = get(*c.heat);
    const auto gain = get(*c.outputGain);
    const auto driveTerm = LevelFit::heatPerDriveDb * get(*c.drive);
    shapeTransformer(transformer, s, n,
                     [&](int i, Pair y)
                     {
                         const auto v = finiteOrZero(y);
                         const auto heatInput =
                             clampTo(pairOf(LevelFit::heatFromShelf) * absolute(shelfOutput[i]) +
                                         pairOf(LevelFit::heatFromOutput) * absolute(v) + driveTerm,
                                     Pair{}, pairOf(1.0f));
                         h = pairOf(LevelFit::heatKeep) * h + pairOf(LevelFit::heatTake) * heatInput;
                         heatMax = largerLanes(heatMax, h);
                         put(s[i], v * gain);
                     });
    transformer.storeTo(*c.outputTransformer);
    put(*c.heat, h);
    return heatMax;
}

Floats processChunk(const Channel& c, Floats* s, int n) noexcept
{
    Pair shelfOutput[chunkSize];
    runInputStages(c, s, n);
    runNetwork(c.network, s, n);
    runCutAndShelf(c, s, shelfOutput, n);
    runTubes(c, s, n);
    Floats heat{};
    put(heat, runOutputStages(c, s, shelfOutput, n));
    return heat;
}

// The biased tube stages rest at a small constant output under silence, which the next stage's
// high-pass blocks. Everything before the first tube turns silence into exact zeros; each tube then
// sees a constant input, which its high-pass, already settled on it, turns into zero, so only its
// output low-pass has to settle.
void settleToSilence(const Channel& c) noexcept
{
    // Enough for the output low-pass to settle even at the highest model rates.
    constexpr int settlingSteps = 64;
    Pair restingInput{};
    Tube* const stages[] = {c.tube1, c.tube2};
    for (auto* stage : stages)
    {
        put(stage->highPass.xPrev, restingInput);
        TubeRun tube(*stage);
        Pair restingOutput{};
        for (int i = 0; i < settlingSteps; ++i)
        {
            const auto v = tube.slew(restingInput);
            const auto soft = fastTanh(TubeFit::softDrive * v + tube.bias);
            const auto hard = fastTanh(TubeFit::hardDrive * v - TubeFit::hardOffset);
            restingOutput = tube.lowPass.process(tubeShape(v, soft, hard, tube.mix, tube.gain));
        }
        tube.storeTo(*stage);
        restingInput = restingOutput;
    }
    put(c.outputTransformer->highPass.xPrev, restingInput);
}
} // namespace

extern const ChannelLoops VORN_CHANNEL_LOOPS;
const ChannelLoops VORN_CHANNEL_LOOPS{processChunk, settleToSilence};
} // namespace tubeeq::loops
