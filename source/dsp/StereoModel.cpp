/*
 * Picks an instruction set from what the processor reports and the environment allows, and
 * switches StereoModel between its engines. The constructor makes the portable engine and, where
 * it can run, the AVX2 one; prepare then points active at one of them, hands over the settings and
 * prepares it. AVX-512 is no third engine but a flag given to the AVX2 one.
 */
#include "dsp/StereoModel.h"

#include "dsp/Lanes.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VORN_FORCE_PORTABLE_LANES)
#define VORN_HAVE_AVX2_BUILD 1
#else
#define VORN_HAVE_AVX2_BUILD 0
#endif

namespace tubeeq
{
inline namespace VORN_LANES_NAMESPACE
{
std::unique_ptr<StereoEngine> makeStereoEngine();
}
#if VORN_HAVE_AVX2_BUILD
namespace avx2
{
std::unique_ptr<StereoEngine> makeStereoEngine();
}
#endif

bool avx2Available() noexcept
{
#if VORN_HAVE_AVX2_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool avx512Available() noexcept
{
#if VORN_HAVE_AVX2_BUILD
    return avx2Available() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

namespace
{
bool environmentSays(const char* name) noexcept
{
    const auto* value = std::getenv(name);
    // Unset, empty and exactly "0" count as no; anything else, even "false", counts as yes.
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}
} // namespace

InstructionSet preferredInstructionSet() noexcept
{
    if (environmentSays("VORN_PORTABLE_DSP"))
        return InstructionSet::portable;
    if (avx512Available() && !environmentSays("VORN_NO_AVX512"))
        return InstructionSet::avx512;
    return avx2Available() ? InstructionSet::avx2 : InstructionSet::portable;
}

StereoModel::StereoModel() : portable(makeStereoEngine()), active(portable.get())
{
#if VORN_HAVE_AVX2_BUILD
    if (avx2Available())
        avx2 = avx2::makeStereoEngine();
#endif
}

void StereoModel::prepare(double sampleRate)
{
    prepare(sampleRate, preferredInstructionSet());
}

void StereoModel::prepare(double sampleRate, InstructionSet wanted)
{
    // avx2 stays null where it cannot run, so asking for it there falls back to portable.
    auto* next = wanted != InstructionSet::portable && avx2 != nullptr ? avx2.get() : portable.get();
    if (next != active)
    {
        // Settings reach only the active engine, so the other one's are out of date until copied
        // here.
        next->applySettings(active->getSettings());
        active = next;
    }
    // On a processor without AVX-512 a request for it ends as avx2, and instructionSet records
    // what really runs.
    const auto wide = active != portable.get() && wanted == InstructionSet::avx512 && avx512Available();
    instructionSet = active == portable.get() ? InstructionSet::portable
                     : wide                   ? InstructionSet::avx512
                                              : InstructionSet::avx2;
    active->prepare(sampleRate, wide);
}
} // namespace tubeeq
