/*
 * Draws the plug-in's editor with the requested settings applied and saves the picture as a PNG
 * file. The output name and the settings are dealt with before the drawing starts.
 */
#include "SnapshotCommand.h"

#include "Options.h"
#include "OutputFile.h"
#include "Render.h"
#include "editor/Snapshot.h"

#include <iostream>

namespace vorn::eq
{
int runSnapshot(const Invocation& invocation)
{
    const auto& settings = invocation.settings;
    const auto& options = invocation.snapshot;
    const auto out = fileFromArgument(invocation.output, "OUT");
    // The message quotes the argument as typed, not the resolved path.
    if (!out.hasFileExtension("png"))
        throw UsageError{"snapshot writes PNG: give OUT a .png name, got '" + invocation.output + "'"};
    OutputFile output(out, {"png"});

    VornSchematicPluginAudioProcessor processor;
    applyProcessorSettings(processor, settings);
    const auto image = vorn::editor::renderEditorSnapshot(processor, options);
    // Thrown before writePng, so an invalid image is never handed on.
    if (!image.isValid())
        throw UsageError{"the editor could not be drawn"};
    writePng(output, image);
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight()
              << ")" << std::endl;
    return 0;
}
} // namespace vorn::eq
