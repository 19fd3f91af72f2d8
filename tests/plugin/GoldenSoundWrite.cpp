// vorn-golden [FILE.csv]: measures every factory preset and writes the golden table of the sound
// (by default over tests/fixtures/golden-sound.csv). Only for a deliberate change of the sound.

#include "GoldenSound.h"

#include <iostream>
#include <juce_events/juce_events.h>

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto target = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                 : juce::File(VORN_TEST_FIXTURES).getChildFile("golden-sound.csv");
    const auto text = vorn::test::golden::toCsv(vorn::test::golden::measureFactoryPresets());
    if (!target.replaceWithText(text, false, false, "\n"))
    {
        std::cerr << "vorn-golden: could not write " << target.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "golden table written to " << target.getFullPathName() << "\n";
    return 0;
}
