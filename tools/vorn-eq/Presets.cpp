#include "Presets.h"

#include "FactoryPresets.h"

#include <iomanip>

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
        const auto file = processor.getUserPresetsFile().getFullPathName();
        error = "unknown user preset '" + name + "' in " + file + " (" + juce::String((int) presets.size()) +
                " user presets)";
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
} // namespace vorneq
