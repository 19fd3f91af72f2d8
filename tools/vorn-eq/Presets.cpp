/*
 * Finds presets by what a user types and lists both kinds on the console. Lookup settles on an
 * index first and only then touches the processor, so an unknown name changes nothing and comes
 * back as false with a message. A user preset has two spellings, the trimmed name and the one
 * written in the file, paired by position; lookup and listing both rely on that pairing. The
 * listing goes to standard output and remarks about the file to standard error, so a pipe receives
 * the list alone.
 */
#include "Presets.h"

#include "LookAlike.h"
#include "Options.h"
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
juce::String userPresetCount(size_t count)
{
    return juce::String((int) count) + (count == 1 ? " user preset" : " user presets");
}

// Why two names that look alike are not the same, for the warning.
juce::String lookAlikeReason(const juce::String& a, const juce::String& b)
{
    // The tests run from the plainest difference to the least visible, and the last answer is
    // simply what remains. Pass only two names already known to look alike.
    if (a.trim() == b.trim())
        return "only by spaces around them";
    if (a.trim().equalsIgnoreCase(b.trim()))
        return "only in letter case";
    return "only by invisible characters or Unicode normalisation, so they look the same";
}

int factoryIndexFor(const juce::String& nameOrIndex)
{
    const auto text = nameOrIndex.trim();
    // Digits alone are taken as an index and not tried as a name.
    if (text.isNotEmpty() && text.containsOnly("0123456789"))
    {
        // Ten digits may overflow an int, so longer text becomes -1. 999999999 still fits and is
        // then turned away by the count.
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
    // The name exactly as given or as the file spells it first, so that a hand-edited " Lead " cannot
    // shadow "Lead"; then letter case and surrounding spaces ignored.
    // The store holds the file's list in its order, names trimmed; the file's own spellings come from
    // reading it.
    const auto wanted = name.trim();
    // The index handed to applyUserPreset counts in this list, so the passes below run over the
    // store and use the file only for its spellings.
    const auto& presets = processor.getUserPresetStore().getPresets();
    const auto written = readUserPresetFile(processor.getUserPresetStore().getFile()).writtenNames;
    const auto writtenName = [&](size_t i)
    { return (int) i < written.size() ? written[(int) i] : presets[i].name; };
    // The list's size stands for "not found", and each later pass runs only while that holds, so a
    // looser match cannot replace a stricter one. With " Lead " at 0 and "Lead" at 1, asking for
    // "Lead" skips 0 in this first pass and settles on 1.
    auto found = presets.size();
    for (size_t i = 0; i < presets.size() && found == presets.size(); ++i)
        if (writtenName(i) == name)
            found = i;
    // Reached when no written spelling fits: if the file holds only " Lead ", the store's trimmed
    // "Lead" matches here.
    for (size_t i = 0; i < presets.size() && found == presets.size(); ++i)
        if (presets[i].name == name)
            found = i;
    for (size_t i = 0; i < presets.size() && found == presets.size(); ++i)
        if (presets[i].name.equalsIgnoreCase(wanted))
            found = i;
    // Blank text is refused even when a pass above matched it.
    if (wanted.isEmpty() || found == presets.size())
    {
        const auto file = processor.getUserPresetStore().getFile();
        // If the file cannot be used, that explains the miss better than a count of presets would.
        const auto problem = readUserPresetFile(file).problem;
        error = "unknown user preset '" + name + "' in " + file.getFullPathName() +
                (problem.isNotEmpty() ? ", which cannot be used: " + problem
                                      : " (" + userPresetCount(presets.size()) + ")");
        return false;
    }
    processor.applyUserPreset((int) found);
    return true;
}

void printFactoryPresets(std::ostream& out)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        out << std::setw(2) << i << "  " << factoryPresets[(size_t) i].name << '\n';
}

int runPresets()
{
    printFactoryPresets(std::cout);

    // The processor is built only to learn where its store keeps the file, and is gone after this
    // statement; file is a copy.
    const auto file = VornSchematicPluginAudioProcessor().getUserPresetStore().getFile();
    const auto path = file.getFullPathName();
    const auto reading = readUserPresetFile(file);
    if (reading.problem.isNotEmpty())
        printWarning("the user preset file " + path + " cannot be used: " + reading.problem);
    if (reading.repair.isNotEmpty())
        printWarning("the user preset file " + path + " was read with " + reading.repair);
    if (reading.keepBeforeWriting && vorn::platform::statusOf(file).writeProtected)
        printErrorLine("the plug-in leaves it as it is: it is write-protected, so no user preset can be "
                       "saved until it is writable");
    else if (reading.keepBeforeWriting)
        printErrorLine("the plug-in keeps it as it is, renamed to " +
                       userPresetBackupFileFor(file, juce::Time::getCurrentTime()).getFileName() +
                       " beside it (date and time of the save), before it next saves a user preset");
    for (const auto& dropped : reading.droppedValues)
        printWarning(path + ": " + dropped);

    // One pass: names a reader cannot tell apart are warned about once, naming the one --user-preset
    // picks for the looser spelling (the first).
    const auto presets = reading.presets.value_or(std::vector<UserPreset>{});
    // The pointers lead into presets, which must therefore stay unchanged while this map is in
    // use.
    std::unordered_map<juce::String, const UserPreset*> firstByLook;
    std::unordered_set<juce::String> warned;
    const auto writtenNameOf = [&](const UserPreset& preset)
    {
        // The position comes from the element's address, so the argument must be an element of
        // presets itself. The loops bind by reference for this reason; a copy would give a
        // meaningless index.
        const auto index = (int) (&preset - presets.data());
        return index < reading.writtenNames.size() ? reading.writtenNames[index] : preset.name;
    };
    for (const auto& preset : presets)
    {
        const auto written = writtenNameOf(preset);
        // try_emplace leaves an existing entry alone, so first refers to the earliest preset with
        // this key, or to this very one when it was just inserted.
        const auto [first, inserted] = firstByLook.try_emplace(lookAlikeKey(written), &preset);
        const auto firstWritten = writtenNameOf(*first->second);
        // Exact repeats of the first spelling are skipped, and insert is tested last so that a
        // spelling is marked only when it is warned about. For "Lead", "LEAD", "LEAD" under one
        // key, the second warns and the third is silent.
        if (!inserted && firstWritten != written && warned.insert(written).second)
            printWarning("user presets '" + visibleName(firstWritten) + "' and '" + visibleName(written) +
                         "' differ " + lookAlikeReason(firstWritten, written) +
                         "; --user-preset takes the exact "
                         "name first, and otherwise picks '" +
                         visibleName(firstWritten) + "', the first");
    }

    std::cout << "\nUser presets in " << path << ":\n";
    for (const auto& preset : presets)
    {
        // A name whose spelling the screen hides is listed as written, so look-alikes differ.
        const auto written = writtenNameOf(preset);
        const auto shown = visibleName(written);
        std::cout << "    " << preset.name;
        if (shown != preset.name)
            std::cout << "  (written '" << shown << "')";
        std::cout << '\n';
    }
    std::cout << "(" << userPresetCount(presets.size()) << ")\n";
    // Trouble with the user preset file is only warned about; the command still succeeds.
    return 0;
}
} // namespace vorn::eq
