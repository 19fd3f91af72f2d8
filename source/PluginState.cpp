#include "FactoryPresets.h"
#include "ParameterAnnouncement.h"
#include "PluginProcessor.h"
#include "StoredNumbers.h"
#include "XmlNesting.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const juce::Identifier editorWidthProperty("editorWidth");
const juce::Identifier editorHeightProperty("editorHeight");
const juce::Identifier idProperty("id");
const juce::Identifier valueProperty("value");
// The preset in use when saved: a factory program index, and a user preset's name when one was active.
// Both optional, so that chunks without them restore as they always did.
const juce::Identifier presetProgramProperty("presetProgram");
const juce::Identifier userPresetProperty("userPreset");
// A/B, also optional: the letter of the setting in use, and the other setting as a child holding its
// values and preset (absent until the comparison is first used).
const juce::Identifier comparisonSlotProperty("comparisonSlot");
const juce::Identifier comparisonType("COMPARISON");
const juce::Identifier paramType("PARAM");
const juce::Identifier editContextType("EDIT_CONTEXT");

// The tree hands each child's "value" to the parameter named by the child's "id", whatever the child's
// type. It would let "nan" and "inf" through the range clamping and give a parameter without a child its
// default. So every such value is read here: a finite one is stored back as a number, a child without one
// is dropped, and each parameter left without a child gets one holding its current value.
void keepCurrentValuesWhereTheStateHasNone(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild(i);
        if (tree.getParameter(child.getProperty(idProperty).toString()) == nullptr)
            continue;
        const auto value = child.hasProperty(valueProperty)
                               ? readStoredNumber(child.getProperty(valueProperty).toString())
                               : std::numeric_limits<double>::quiet_NaN();
        if (fitsFiniteFloat(value))
            child.setProperty(valueProperty, value, nullptr);
        else
            state.removeChild(i, nullptr);
    }

    for (const auto& info : parameterTable)
    {
        const auto* id = info.id;
        const auto* current = tree.getRawParameterValue(id);
        if (current == nullptr || state.getChildWithProperty(idProperty, juce::String(id)).isValid())
            continue;
        juce::ValueTree param("PARAM");
        param.setProperty(idProperty, juce::String(id), nullptr);
        param.setProperty(valueProperty, current->load(), nullptr);
        state.appendChild(param, nullptr);
    }
}

int readStoredSize(const juce::var& property)
{
    const auto value = readStoredNumber(property.toString());
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, (double) std::numeric_limits<int>::min(),
                                       (double) std::numeric_limits<int>::max()));
}

// A real chunk holds about two kilobytes of text. A hostile one of tens of megabytes would take seconds
// and gigabytes to parse on the host's thread, so longer text is ignored like any corrupt chunk.
constexpr int maxStateChunkTextBytes = 4 * 1024 * 1024;

// The framework's binary XML wrapping, read by its rules: at least 9 bytes, the magic number, a stored
// length above 0, and at most min(stored length, size - 8) bytes of text, ending at a zero byte. Text
// that is not valid UTF-8 is refused too, as the XML parser can step past the end of it, and so is text
// nested deeper than the parser's recursion can bear, or longer than maxStateChunkTextBytes.
std::unique_ptr<juce::XmlElement> readChunkXml(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicNumber = 0x21324356;
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt(data) != magicNumber)
        return {};
    const auto storedLength =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*>(data) + 8;
    const auto length = std::min(storedLength, sizeInBytes - 8);
    if (length > maxStateChunkTextBytes)
        return {};
    if (!juce::CharPointer_UTF8::isValidString(text, length))
        return {};
    const auto* end = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(length)));
    const auto textLength = end != nullptr ? static_cast<size_t>(end - text) : static_cast<size_t>(length);
    if (!isXmlNestingWithin({text, textLength}, maxXmlNesting))
        return {};
    return juce::parseXML(juce::String::fromUTF8(text, length));
}

int readStoredProgram(const juce::ValueTree& state)
{
    if (!state.hasProperty(presetProgramProperty))
        return -1;
    const auto value = readStoredNumber(state.getProperty(presetProgramProperty).toString());
    const auto program = std::isfinite(value) ? std::round(value) : -1.0;
    return program == value && program >= 0 && program < numFactoryPresets ? (int) program : -1;
}

Comparison::Slot readComparisonSlot(const juce::ValueTree& tree)
{
    return tree.getProperty(comparisonSlotProperty).toString() == Comparison::letter(Comparison::Slot::b)
               ? Comparison::Slot::b
               : Comparison::Slot::a;
}

// A kept comparison setting from a chunk, with only what applying it can use: finite values of the
// parameters a comparison holds, and a valid preset. Invalid when there is none.
juce::ValueTree readKeptComparison(const juce::ValueTree& state)
{
    const auto stored = state.getChildWithName(comparisonType);
    if (!stored.isValid())
        return {};
    juce::ValueTree kept(comparisonType);
    if (const auto program = readStoredProgram(stored); program >= 0)
        kept.setProperty(presetProgramProperty, program, nullptr);
    if (const auto name = stored.getProperty(userPresetProperty).toString().trim(); name.isNotEmpty())
        kept.setProperty(userPresetProperty, name, nullptr);
    for (const auto& info : parameterTable)
    {
        if (!Comparison::holds(info))
            continue;
        const auto param = stored.getChildWithProperty(idProperty, juce::String(info.id));
        const auto value = param.isValid() && param.hasProperty(valueProperty)
                               ? readStoredNumber(param.getProperty(valueProperty).toString())
                               : std::numeric_limits<double>::quiet_NaN();
        if (!fitsFiniteFloat(value))
            continue;
        juce::ValueTree keptParam(paramType);
        keptParam.setProperty(idProperty, juce::String(info.id), nullptr);
        keptParam.setProperty(valueProperty, value, nullptr);
        kept.appendChild(keptParam, nullptr);
    }
    return kept;
}
} // namespace

void announceStoredParameterValues(juce::AudioProcessorValueTreeState& tree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto* stored =
            ranged != nullptr ? tree.getRawParameterValue(ranged->getParameterID()) : nullptr;
        if (stored == nullptr)
            continue;
        const auto exact = ranged->convertTo0to1(stored->load());
        if (ranged->getValue() != exact)
            ranged->setValueNotifyingHost(exact);
        else
            ranged->sendValueChangedMessageToListeners(exact);
    }
}

void VornSchematicPluginAudioProcessor::setActiveUserPresetName(const juce::String& name)
{
    userPresetStore.setActiveName(name);
    const juce::ScopedLock lock(activePresetLock);
    activeUserPresetNameForState = name;
}

juce::String VornSchematicPluginAudioProcessor::getActiveUserPresetNameForState() const
{
    const juce::ScopedLock lock(activePresetLock);
    return activeUserPresetNameForState;
}

void VornSchematicPluginAudioProcessor::restoreActivePreset(int program, const juce::String& userPresetName)
{
    if (program >= 0)
        currentProgramIndex.store(program);
    {
        const juce::ScopedLock lock(activePresetLock);
        restoredUserPresetName = userPresetName;
        restoredAfterProgramChanges = programChangeCount.load();
    }
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        applyRestoredActivePreset();
    else
        restoredPresetNamer.triggerAsyncUpdate();
}

void VornSchematicPluginAudioProcessor::applyRestoredActivePreset()
{
    juce::String name;
    {
        const juce::ScopedLock lock(activePresetLock);
        // A program the host chose after the restore wins over the restored name.
        if (restoredAfterProgramChanges != programChangeCount.load())
            return;
        name = restoredUserPresetName;
    }
    nameActivePreset(name);
}

void VornSchematicPluginAudioProcessor::nameActivePreset(const juce::String& userPresetName)
{
    setActiveUserPresetName(userPresetName);
    programChangesSeenByName = programChangeCount.load();
}

//==============================================================================
juce::ValueTree VornSchematicPluginAudioProcessor::captureComparisonSetting() const
{
    juce::ValueTree setting(comparisonType);
    setting.setProperty(presetProgramProperty, currentProgramIndex.load(), nullptr);
    if (activeUserPresetName.isNotEmpty())
        setting.setProperty(userPresetProperty, activeUserPresetName, nullptr);
    for (const auto& info : parameterTable)
    {
        if (!Comparison::holds(info))
            continue;
        juce::ValueTree param(paramType);
        param.setProperty(idProperty, juce::String(info.id), nullptr);
        param.setProperty(valueProperty, parameters.getRawParameterValue(info.id)->load(), nullptr);
        setting.appendChild(param, nullptr);
    }
    return setting;
}

void VornSchematicPluginAudioProcessor::applyComparisonSetting(const juce::ValueTree& setting)
{
    for (const auto& info : parameterTable)
    {
        const auto param = setting.getChildWithProperty(idProperty, juce::String(info.id));
        if (!Comparison::holds(info) || !param.isValid())
            continue;
        const auto value = (float) param.getProperty(valueProperty);
        if (parameters.getRawParameterValue(info.id)->load() != value)
            setParameterAsGesture(info.id, value);
    }
    if (const auto program = readStoredProgram(setting); program >= 0)
        currentProgramIndex.store(program);
    nameActivePreset(setting.getProperty(userPresetProperty).toString());
    updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

void VornSchematicPluginAudioProcessor::selectComparisonSlot(ComparisonSlot slot)
{
    if (slot == comparison.getActive())
        return;
    const EditHistory::ScopedStep step(editHistory);
    const auto live = captureComparisonSetting();
    const auto kept = comparison.getKept();
    comparison.set(slot, live);
    applyComparisonSetting(kept.isValid() ? kept : live);
}

void VornSchematicPluginAudioProcessor::copyComparisonSlot(ComparisonSlot from, ComparisonSlot to)
{
    if (from == to)
        return;
    const EditHistory::ScopedStep step(editHistory);
    if (from == comparison.getActive())
        comparison.set(from, captureComparisonSetting());
    else if (const auto kept = comparison.getKept(); kept.isValid())
        applyComparisonSetting(kept);
}

juce::ValueTree VornSchematicPluginAudioProcessor::captureEditContext() const
{
    juce::ValueTree context(editContextType);
    context.setProperty(presetProgramProperty, currentProgramIndex.load(), nullptr);
    context.setProperty(userPresetProperty, activeUserPresetName, nullptr);
    context.setProperty(comparisonSlotProperty, Comparison::letter(comparison.getActive()), nullptr);
    if (auto kept = comparison.getKept(); kept.isValid())
        context.appendChild(kept, nullptr);
    return context;
}

void VornSchematicPluginAudioProcessor::restoreEditContext(const juce::ValueTree& context)
{
    const auto program = readStoredProgram(context);
    const auto programChanged = program >= 0 && program != currentProgramIndex.load();
    if (program >= 0)
        currentProgramIndex.store(program);
    nameActivePreset(context.getProperty(userPresetProperty).toString());
    comparison.set(readComparisonSlot(context), context.getChildWithName(comparisonType));
    if (programChanged)
        updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}

void VornSchematicPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    const auto width = storedEditorWidth.load();
    const auto height = storedEditorHeight.load();
    if (width > 0 && height > 0)
    {
        state.setProperty(editorWidthProperty, width, nullptr);
        state.setProperty(editorHeightProperty, height, nullptr);
    }
    state.setProperty(presetProgramProperty, currentProgramIndex.load(), nullptr);
    if (const auto name = getActiveUserPresetNameForState(); name.isNotEmpty())
        state.setProperty(userPresetProperty, name, nullptr);
    else
        state.removeProperty(userPresetProperty, nullptr);
    state.removeChild(state.getChildWithName(comparisonType), nullptr);
    if (const auto kept = comparison.getKept(); kept.isValid())
    {
        state.setProperty(comparisonSlotProperty, Comparison::letter(comparison.getActive()), nullptr);
        state.appendChild(kept, nullptr);
    }
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VornSchematicPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readChunkXml(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    if (!state.isValid())
        return;
    const auto keptComparison = readKeptComparison(state);
    const auto comparisonSlot = readComparisonSlot(state);
    // Not left in the tree, where the next chunk would carry it whatever the comparison becomes.
    for (auto stored = state.getChildWithName(comparisonType); stored.isValid();
         stored = state.getChildWithName(comparisonType))
        state.removeChild(stored, nullptr);
    state.removeProperty(comparisonSlotProperty, nullptr);
    keepCurrentValuesWhereTheStateHasNone(state, parameters);

    storedEditorWidth.store(readStoredSize(state.getProperty(editorWidthProperty)));
    storedEditorHeight.store(readStoredSize(state.getProperty(editorHeightProperty)));
    const auto program = readStoredProgram(state);
    const auto userPresetName = state.getProperty(userPresetProperty).toString().trim();
    parameters.replaceState(state);
    announceStoredParameterValues(parameters);
    // Without a kept setting, the comparison starts afresh, as it did before chunks held one.
    comparison.set(keptComparison.isValid() ? comparisonSlot : Comparison::Slot::a, keptComparison);
    // Steps recorded before the restore would take back values the chunk replaced.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        editHistory.clear();
    else
        historyClearer.triggerAsyncUpdate();
    if (program >= 0 || userPresetName.isNotEmpty())
        restoreActivePreset(program, userPresetName);
}
