#include "Presets.h"

#include "FactoryPresets.h"
#include "Render.h"
#include "UserPresetFile.h"

#include <iomanip>
#include <iostream>

namespace vorneq
{
namespace
{
int factoryIndexFor(const juce::String& nameOrIndex)
{
    const auto text = nameOrIndex.trim();
    if (text.isNotEmpty() && text.containsOnly("0123456789"))
    {
        const auto index = text.length() <= 9 ? text.getIntValue() : -1;
        return index < numFactoryPresets ? index : -1;
    }

    for (int i = 0; i < numFactoryPresets; ++i)
        if (text.equalsIgnoreCase(juce::String::fromUTF8(factoryPresets[(size_t) i].name)))
            return i;
    return -1;
}
} // namespace

bool applyFactoryPresetByNameOrIndex(VornSchematicPluginAudioProcessor& processor,
                                     const juce::String& nameOrIndex, juce::String& error)
{
    const auto index = factoryIndexFor(nameOrIndex);
    if (index < 0)
    {
        error = "unknown factory preset '" + nameOrIndex + "': give an index 0-" +
                juce::String(numFactoryPresets - 1) + " or a name from 'vorn-eq presets'";
        return false;
    }
    processor.setCurrentProgram(index);
    return true;
}

bool applyUserPresetByName(VornSchematicPluginAudioProcessor& processor, const juce::String& name,
                           juce::String& error)
{
    const auto wanted = name.trim();
    const auto& presets = processor.userPresets;
    const auto found =
        std::find_if(presets.begin(), presets.end(),
                     [&wanted](const auto& preset) { return preset.name.equalsIgnoreCase(wanted); });
    if (wanted.isEmpty() || found == presets.end())
    {
        const auto file = processor.getUserPresetsFile();
        const auto problem = readUserPresetFile(file).problem;
        error = "unknown user preset '" + name + "' in " + file.getFullPathName() +
                (problem.isNotEmpty() ? ", which cannot be used: " + problem
                                      : " (" + juce::String((int) presets.size()) + " user presets)");
        return false;
    }
    processor.applyUserPreset((int) std::distance(presets.begin(), found));
    return true;
}

void printFactoryPresets(std::ostream& out)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        out << std::setw(2) << i << "  " << factoryPresets[(size_t) i].name << '\n';
}

int runPresets(const juce::StringArray& args)
{
    if (!args.isEmpty())
        throw UsageError{"usage: vorn-eq presets"};
    printFactoryPresets(std::cout);

    const auto file = VornSchematicPluginAudioProcessor().getUserPresetsFile();
    const auto path = file.getFullPathName();
    const auto reading = readUserPresetFile(file);
    if (reading.problem.isNotEmpty())
        std::cerr << "vorn-eq: warning: the user preset file " << path
                  << " cannot be used: " << reading.problem << std::endl;
    for (const auto& dropped : reading.droppedValues)
        std::cerr << "vorn-eq: warning: " << path << ": " << dropped << std::endl;

    const auto presets =
        reading.presets.value_or(std::vector<VornSchematicPluginAudioProcessor::UserPreset>{});
    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (presets[j].name.equalsIgnoreCase(presets[i].name) && presets[j].name != presets[i].name)
            {
                std::cerr << "vorn-eq: warning: user presets '" << presets[j].name << "' and '"
                          << presets[i].name << "' differ only in letter case; --user-preset picks '"
                          << presets[j].name << "', the first" << std::endl;
                break;
            }

    std::cout << "\nUser presets in " << path << ":\n";
    for (const auto& preset : presets)
        std::cout << "    " << preset.name << '\n';
    std::cout << "(" << presets.size() << " user presets)\n";
    return 0;
}
} // namespace vorneq
