#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Under Wine stdout is a pipe, which the C runtime buffers in full: a test that crashes would take
    // with it every line printed before it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
