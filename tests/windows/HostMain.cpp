// The Windows host test program: GoogleTest's host tests, or with "exchange" first, vorn-vst3-exchange
// (one program, so the Windows build compiles JUCE's hosting once).

#include <cstring>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int runVst3Exchange(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "exchange") == 0)
        return runVst3Exchange(argc - 1, argv + 1);
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
