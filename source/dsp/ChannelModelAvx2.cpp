// The channel model built again for processors with AVX2 and FMA; StereoModel runs it where the
// processor has them. Only the model's own code gets the newer instructions: everything this file
// shares with the rest of the program (the standard library's out-of-line functions, the designs)
// is compiled before the target is switched, so no copy of it that the linker may pick needs them.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "dsp/ChannelSettings.h"
#include "dsp/FilterDesign.h"
#include "dsp/ModelDesign.h"
#include "dsp/ModelFit.h"
#include "dsp/StereoModel.h"
#include "dsp/Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <immintrin.h>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#define VORN_AVX2_LANES 1
#include "dsp/ChannelModel.cpp"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
