#include "editor/Snapshot.h"

#include "editor/PluginEditor.h"

namespace vorneditor
{
juce::Image renderEditorSnapshot(VornSchematicPluginAudioProcessor& processor, const SnapshotOptions& options)
{
    if (options.inputLevel)
    {
        processor.inputLevelLeft.store(*options.inputLevel);
        processor.inputLevelRight.store(*options.inputLevel);
        processor.inputLevel.store(*options.inputLevel);
    }
    if (options.outputLevel)
    {
        processor.outputLevelLeft.store(*options.outputLevel);
        processor.outputLevelRight.store(*options.outputLevel);
        processor.outputLevel.store(*options.outputLevel);
    }
    if (options.heat)
    {
        processor.tubeHeat.store(*options.heat);
        processor.tubeGlow.store(*options.heat);
    }

    // A fresh editor of its own, never one a host already shows for this processor.
    std::unique_ptr<juce::AudioProcessorEditor> base(processor.createEditor());
    auto* editor = dynamic_cast<VornSchematicPluginAudioProcessorEditor*>(base.get());
    if (editor == nullptr)
        return {};

    editor->setSize(options.width, options.height);
    if (options.missingImages)
        editor->pictures().clear();
    editor->timerCallback();
    auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    base.reset();
    return image;
}
} // namespace vorneditor
