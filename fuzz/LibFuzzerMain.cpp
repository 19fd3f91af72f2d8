// The libFuzzer entry of one target, chosen by VORN_FUZZ_CHECK when it is built.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The processor and its parts expect JUCE started, with this thread as the message thread.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto fault = vorn::fuzz::VORN_FUZZ_CHECK(data, size); !fault.empty())
    {
        std::fprintf(stderr, "vorn fuzz fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
