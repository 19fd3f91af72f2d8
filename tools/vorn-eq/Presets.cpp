#include "Presets.h"

#include "Render.h"
#include "platform/Platform.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetFile.h"

#include <iomanip>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace vorn::eq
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
    const auto& presets = processor.getUserPresetStore().getPresets();
    const auto found =
        std::find_if(presets.begin(), presets.end(),
                     [&wanted](const auto& preset) { return preset.name.equalsIgnoreCase(wanted); });
    if (wanted.isEmpty() || found == presets.end())
    {
        const auto file = processor.getUserPresetStore().getFile();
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

    const auto file = VornSchematicPluginAudioProcessor().getUserPresetStore().getFile();
    const auto path = file.getFullPathName();
    const auto reading = readUserPresetFile(file);
    if (reading.problem.isNotEmpty())
        std::cerr << "vorn-eq: warning: the user preset file " << path
                  << " cannot be used: " << reading.problem << std::endl;
    if (reading.repair.isNotEmpty())
        std::cerr << "vorn-eq: warning: the user preset file " << path << " was read with " << reading.repair
                  << std::endl;
    if (reading.keepBeforeWriting && vorn::platform::statusOf(file).writeProtected)
        std::cerr
            << "vorn-eq: the plug-in leaves it as it is: it is write-protected, so no user preset can be "
               "saved until it is writable"
            << std::endl;
    else if (reading.keepBeforeWriting)
        std::cerr << "vorn-eq: the plug-in keeps it as it is, renamed to "
                  << userPresetBackupFileFor(file, juce::Time::getCurrentTime()).getFileName()
                  << " beside it (date and time of the save), before it next saves a user preset"
                  << std::endl;
    for (const auto& dropped : reading.droppedValues)
        std::cerr << "vorn-eq: warning: " << path << ": " << dropped << std::endl;

    // One pass: the first preset of each name, letter case ignored, is the one --user-preset picks.
    const auto presets = reading.presets.value_or(std::vector<UserPreset>{});
    std::unordered_map<juce::String, const UserPreset*> firstByName;
    std::unordered_set<juce::String> warned;
    for (const auto& preset : presets)
    {
        const auto key = preset.name.toLowerCase();
        const auto [first, inserted] = firstByName.try_emplace(key, &preset);
        if (!inserted && first->second->name != preset.name && warned.insert(preset.name).second)
            std::cerr << "vorn-eq: warning: user presets '" << first->second->name << "' and '" << preset.name
                      << "' differ only in letter case; --user-preset picks '" << first->second->name
                      << "', the first" << std::endl;
    }

    std::cout << "\nUser presets in " << path << ":\n";
    for (const auto& preset : presets)
        std::cout << "    " << preset.name << '\n';
    std::cout << "(" << presets.size() << " user presets)\n";
    return 0;
}
} // namespace vorn::eq
