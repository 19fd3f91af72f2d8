// vorn-preset-writer FILE PREFIX START: one of the processes of
// PresetStore.TwoProcessesSavingAtOnceLoseNothing. Waits until START exists, so that both writers begin
// together, then adds the presets "PREFIX 0" to "PREFIX 99" to the user preset file FILE one by one, each
// saved at once.
#include "presets/UserPresetStore.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: vorn-preset-writer FILE PREFIX START\n";
        return 2;
    }
    const juce::File file(juce::String::fromUTF8(argv[1]));
    const auto prefix = juce::String::fromUTF8(argv[2]);
    const juce::File start(juce::String::fromUTF8(argv[3]));
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (!start.exists())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            std::cerr << "the start file never appeared: " << start.getFullPathName() << "\n";
            return 1;
        }
        juce::Thread::sleep(1);
    }

    UserPresetStore store{file};
    for (int i = 0; i < 100; ++i)
    {
        store.addOrReplace({prefix + " " + juce::String(i), {{"input", (float) i}}});
        if (store.hasUnsavedChanges())
        {
            std::cerr << "preset " << i << " was not saved: " << store.getLastWriteProblem() << "\n";
            return 1;
        }
    }
    std::cout << "added 100 presets\n";
    return 0;
}
