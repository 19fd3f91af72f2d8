/*
 * Gives preset tests a folder of their own for the preset file, and small helpers that read
 * committed files, raw bytes, names and live parameter values. A test builds processors or stores
 * while the fixture's folder exists, changes presets through them, and then compares what is on
 * disk with what it expects.
 */
#pragma once

// What the preset tests share: the committed user preset fixtures, a parameter's real value, and a store
// whose file lies in a temporary folder of the test's own.
#include "PresetTestHelpers.h"
#include "Presets.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetFile.h"

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorn::test::presets
{
inline juce::File fixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("user-presets").getChildFile(name);
}

inline float realValue(VornSchematicPluginAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue(id)->load();
}

inline std::vector<juce::String> namesOf(const std::vector<UserPreset>& presets)
{
    std::vector<juce::String> names;
    for (const auto& preset : presets)
        names.push_back(preset.name);
    return names;
}

inline juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

class PresetStore : public testing::Test
{
protected:
    PresetFolder folder;

    static UserPreset preset(const juce::String& name, Values values) { return {name, std::move(values)}; }

    void writeFile(const juce::String& text) const { ASSERT_TRUE(folder.file().replaceWithText(text)); }

    // Loads the file through a processor made for this call, so a change that stayed in the memory
    // of the instance under test does not show up here.
    std::vector<juce::String> namesOnDisk() const
    {
        VornSchematicPluginAudioProcessor reader;
        return namesOf(reader.getUserPresetStore().getPresets());
    }
};
} // namespace vorn::test::presets

using namespace vorn::test::presets;
