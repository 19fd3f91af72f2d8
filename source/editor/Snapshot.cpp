/*
 * Renders one editor image without a window: override the processor's meter readings, build an
 * editor, size it, tick it once and take its picture. The readings are published before the tick
 * so that it can pick them up. With no window behind it, StillLayer::draw declines and the meters
 * paint directly.
 */
#include "editor/Snapshot.h"

#include "editor/PluginEditor.h"

namespace vorn::editor
{
juce::Image renderEditorSnapshot(VornSchematicPluginAudioProcessor& processor, const SnapshotOptions& options)
{
    auto readings = processor.meterReadings.read();
    if (options.inputLevel)
        readings.inputLevelLeft = readings.inputLevelRight = readings.inputLevel = *options.inputLevel;
    if (options.outputLevel)
        readings.outputLevelLeft = readings.outputLevelRight = readings.outputLevel = *options.outputLevel;
    if (options.heat)
        readings.tubeHeat = readings.tubeGlow = *options.heat;
    processor.meterReadings.show(readings);

    // A fresh editor of its own, never one a host already shows for this processor.
    std::unique_ptr<juce::AudioProcessorEditor> base(processor.createEditor());
    auto* editor = dynamic_cast<VornSchematicPluginAudioProcessorEditor*>(base.get());
    // An editor of another type, or none at all, gives a null image.
    if (editor == nullptr)
        return {};

    editor->setSize(options.width, options.height);
    if (options.missingImages)
        editor->pictures().clear();
    editor->timerCallback();
    auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, options.scale);
    base.reset();
    return image;
}
} // namespace vorn::editor
