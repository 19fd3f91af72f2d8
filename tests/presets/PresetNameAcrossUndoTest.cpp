// The preset name the faceplate shows after undo, redo and A/B names the settings in force, also across a
// save: settings saved as a user preset show that name when an undo, a redo or a switch brings them back.

#include "PresetTestHelpers.h"
#include "editor/PresetBrowser.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
using Slot = VornSchematicPluginAudioProcessor::ComparisonSlot;

enum class Act
{
    recallLeadVocal,
    turnHighBoost,
    turnLowBoost,
    saveAlpha,
    undo,
    redo,
    selectA,
    selectB,
    copyAToB,
};

struct Move
{
    Act act;
    const char* shows; // the display's text after it
};

struct SequenceRow
{
    const char* name;
    std::vector<Move> moves;
};

void PrintTo(const SequenceRow& row, std::ostream* out)
{
    *out << row.name;
}

int programNamed(const char* name)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        if (juce::String(factoryPresets[(size_t) i].name) == name)
            return i;
    return -1;
}

// A knob turned by the user: one gesture.
void turn(VornSchematicPluginAudioProcessor& processor, const char* id, float by)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(std::clamp(parameter->getValue() + by, 0.0f, 1.0f));
    parameter->endChangeGesture();
}

void perform(VornSchematicPluginAudioProcessor& processor, Act act)
{
    auto& history = processor.getEditHistory();
    switch (act)
    {
    case Act::recallLeadVocal:
        processor.chooseProgram(programNamed("Lead Vocal Vintage"));
        break;
    case Act::turnHighBoost:
        turn(processor, "high_boost", 0.1f);
        break;
    case Act::turnLowBoost:
        turn(processor, "low_boost", 0.15f);
        break;
    case Act::saveAlpha:
        processor.addOrReplaceUserPreset(processor.captureUserPreset("Alpha"));
        break;
    case Act::undo:
        history.undo();
        break;
    case Act::redo:
        history.redo();
        break;
    case Act::selectA:
        processor.selectComparisonSlot(Slot::a);
        break;
    case Act::selectB:
        processor.selectComparisonSlot(Slot::b);
        break;
    case Act::copyAToB:
        processor.copyComparisonSlot(Slot::a, Slot::b);
        break;
    }
    // A user preset's values are looked up on the message thread after it is named.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

class PresetNameAcrossUndo : public testing::TestWithParam<SequenceRow>
{
};

TEST_P(PresetNameAcrossUndo, ShowsTheNameOfTheSettingsInForce)
{
    vorn::test::presets::PresetFolder folder;
    VornSchematicPluginAudioProcessor processor;
    int step = 0;
    for (const auto& move : GetParam().moves)
    {
        perform(processor, move.act);
        EXPECT_EQ(vorn::editor::presetDisplayText(processor), move.shows) << "after move " << ++step;
    }
}

constexpr auto lead = "LEAD VOCAL VINTAGE";
constexpr auto leadModified = "LEAD VOCAL VINTAGE *";

INSTANTIATE_TEST_SUITE_P(
    Sequences, PresetNameAcrossUndo,
    testing::Values(
        // The reported sequence: undo, redo, undo and redo after a save, then B.
        SequenceRow{"UndoRedoAcrossASaveThenB",
                    {{Act::recallLeadVocal, lead},
                     {Act::turnHighBoost, leadModified},
                     {Act::saveAlpha, "ALPHA"},
                     {Act::undo, lead},
                     {Act::redo, "ALPHA"},
                     {Act::undo, lead},
                     {Act::redo, "ALPHA"},
                     {Act::selectB, "ALPHA"},
                     {Act::selectA, "ALPHA"}}},
        // B copied from A before A was saved holds the saved settings: it shows their name.
        SequenceRow{"CopyToBThenSaveA",
                    {{Act::recallLeadVocal, lead},
                     {Act::turnHighBoost, leadModified},
                     {Act::copyAToB, leadModified},
                     {Act::saveAlpha, "ALPHA"},
                     {Act::selectB, "ALPHA"},
                     {Act::undo, "ALPHA"},
                     {Act::redo, "ALPHA"}}},
        // B changed after the copy is its own setting and keeps its own name.
        SequenceRow{"BChangedAfterTheCopyKeepsItsName",
                    {{Act::recallLeadVocal, lead},
                     {Act::selectB, lead},
                     {Act::turnLowBoost, leadModified},
                     {Act::selectA, lead},
                     {Act::turnHighBoost, leadModified},
                     {Act::saveAlpha, "ALPHA"},
                     {Act::selectB, leadModified},
                     {Act::selectA, "ALPHA"}}},
        // Edits after the save: undo walks back to the saved settings, then before them.
        SequenceRow{"EditsAfterASave",
                    {{Act::recallLeadVocal, lead},
                     {Act::turnHighBoost, leadModified},
                     {Act::saveAlpha, "ALPHA"},
                     {Act::turnLowBoost, "ALPHA *"},
                     {Act::undo, "ALPHA"},
                     {Act::undo, lead},
                     {Act::redo, "ALPHA"},
                     {Act::redo, "ALPHA *"}}},
        // A switch and its undo across a recall and a save.
        SequenceRow{"SwitchUndoneAcrossASave",
                    {{Act::turnHighBoost, "DEFAULT HARDWARE FLAT *"},
                     {Act::selectB, "DEFAULT HARDWARE FLAT *"},
                     {Act::recallLeadVocal, lead},
                     {Act::turnLowBoost, leadModified},
                     {Act::saveAlpha, "ALPHA"},
                     {Act::selectA, "DEFAULT HARDWARE FLAT *"},
                     {Act::undo, "ALPHA"},
                     {Act::undo, lead},
                     {Act::redo, "ALPHA"},
                     {Act::redo, "DEFAULT HARDWARE FLAT *"},
                     {Act::selectB, "ALPHA"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
} // namespace
