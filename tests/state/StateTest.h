#pragma once

// What the state tests share: a chunk as the host holds it, its XML, a restore as the host makes it, and a
// saved instance whose every parameter differs from the defaults.
#include "PresetTestHelpers.h"
#include "state/Migration.h"

#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace vorn::test::state
{
using namespace vorn::test::presets;

inline juce::MemoryBlock chunkOf(VornSchematicPluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

inline std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
}

inline juce::MemoryBlock chunkFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    return chunk;
}

inline void restore(VornSchematicPluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
}

inline juce::XmlElement* paramElement(juce::XmlElement& root, const char* id)
{
    return root.getChildByAttribute("id", id);
}

// A saved instance whose every parameter differs from the defaults.
struct StateFixture : testing::Test
{
    StateFixture()
    {
        source.setCurrentProgram(21);
        setRealValue(source, "input", 3.3f);
        setRealValue(source, "oversampling", 4.0f);
        setRealValue(source, "power", 0.0f);
        source.getStoredEditorSize().set({1536, 800});
    }

    PresetFolder folder;
    VornSchematicPluginAudioProcessor source;
};
} // namespace vorn::test::state

using namespace vorn::test::state;
