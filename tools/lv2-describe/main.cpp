// vorn-lv2-describe: rewrites the parameter part of the LV2 bundle's dsp.ttl after JUCE writes it.
// Usage: vorn-lv2-describe IN_DSP_TTL OUT_DSP_TTL (the build passes the same file twice).

#include "Lv2Description.h"
#include "PluginProcessor.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: vorn-lv2-describe IN_DSP_TTL OUT_DSP_TTL\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File in(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (!in.existsAsFile())
    {
        std::cerr << "vorn-lv2-describe: " << in.getFullPathName() << " does not exist\n";
        return 1;
    }

    // The processor the LV2 wrapper describes, so the description follows its parameter layout.
    VornSchematicPluginAudioProcessor processor;
    auto ttl = in.loadFileAsString();
    if (const auto result = lv2describe::rewriteDspTtl(ttl, processor.getParameters()); result.failed())
    {
        std::cerr << "vorn-lv2-describe: " << result.getErrorMessage() << "\n";
        return 1;
    }
    if (!out.replaceWithText(ttl, false, false, "\n"))
    {
        std::cerr << "vorn-lv2-describe: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
