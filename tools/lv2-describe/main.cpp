// vorn-lv2-describe: rewrites the LV2 bundle's dsp.ttl and ui.ttl after JUCE writes them.
// Usage: vorn-lv2-describe BUNDLE_DIR

#include "Lv2Description.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <iostream>

namespace
{
// The change works on a string in memory, and the file is replaced only after it succeeds, so a
// failed change leaves the file as it was.
bool rewrite(const juce::File& file, const std::function<juce::Result(juce::String&)>& change)
{
    auto ttl = file.loadFileAsString();
    if (const auto result = change(ttl); result.failed())
    {
        std::cerr << "vorn-lv2-describe: " << file.getFileName() << ": " << result.getErrorMessage() << "\n";
        return false;
    }
    // The two false arguments select UTF-8 without a byte order mark, and line endings become a
    // plain "\n".
    if (!file.replaceWithText(ttl, false, false, "\n"))
    {
        std::cerr << "vorn-lv2-describe: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vorn-lv2-describe BUNDLE_DIR\n";
        return 2;
    }
    // Must come before the processor is built and outlive it, since JUCE objects may need the
    // message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative BUNDLE_DIR is resolved against the working directory; an absolute one is taken as
    // it is.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto dsp = bundle.getChildFile("dsp.ttl");
    const auto ui = bundle.getChildFile("ui.ttl");
    if (!dsp.existsAsFile())
    {
        std::cerr << "vorn-lv2-describe: " << dsp.getFullPathName() << " does not exist\n";
        return 1;
    }

    // The processor the LV2 wrapper describes, so the description follows its parameter layout.
    VornSchematicPluginAudioProcessor processor;
    if (!rewrite(dsp,
                 [&](juce::String& ttl) { return vorn::lv2::rewriteDspTtl(ttl, processor.getParameters()); }))
        return 1;
    // ui.ttl is optional. If its rewrite fails, the exit code is 1 although dsp.ttl has already
    // been replaced.
    if (ui.existsAsFile() && !rewrite(ui, vorn::lv2::rewriteUiTtl))
        return 1;
    return 0;
}
