/*
 * Writes the input out as a preset file, loads it through the store and checks what was read, then
 * saves one more preset and compares the results with a list worked out here. The comparison is
 * made twice: with the store's own list, and with what a second store reads back from the file.
 */
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "presets/UserPresetStore.h"

#include <cmath>

namespace vorn::fuzz
{
namespace
{
// Describes the first bad preset, or returns empty text. The name is cut to 40 characters to keep
// the report short.
std::string badPreset(const std::vector<UserPreset>& presets)
{
    for (const auto& preset : presets)
    {
        const auto name = "preset '" + preset.name.substring(0, 40).toStdString() + "'";
        if (preset.name.isEmpty() || preset.name != preset.name.trim())
            return name + " has a blank or untrimmed name";
        if (preset.values.empty())
            return name + " holds no values";
        for (const auto& [id, value] : preset.values)
            if (id.isEmpty() || !std::isfinite(value))
                return name + " holds '" + id.toStdString() + "' = " + std::to_string(value);
    }
    return {};
}

// Order, spelling and exact values all count, and lists of different length are unequal. A NaN
// would never equal itself, but badPreset has already refused those.
bool samePresets(const std::vector<UserPreset>& a, const std::vector<UserPreset>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const UserPreset& x, const UserPreset& y)
                      { return x.name == y.name && x.values == y.values; });
}

std::string check(const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    if (!file.replaceWithData(data, size))
        return {}; // the scratch folder is gone: nothing to test
    UserPresetStore store(file);
    store.load();
    // A copy, so the save below cannot change the list it is measured against.
    const auto read = store.getPresets();
    if (auto fault = badPreset(read); !fault.empty())
        return "read from the file: " + fault;

    // Saving a preset on top of whatever the file holds keeps every preset read, and the file then
    // holds exactly what the store shows.
    const UserPreset added{"Fuzz Check", {{"input", 1.5f}, {"power", 1.0f}}};
    // Must succeed even when the input was no readable preset file.
    if (!store.addOrReplace(added))
        return "saving a preset failed: " + store.getLastWriteProblem().toStdString();
    auto expected = read;
    // Follows the store's rule: the first name that matches regardless of case is replaced in
    // place, otherwise the preset goes last. A, "fuzz check", B becomes A, "Fuzz Check", B; plain
    // A, B becomes A, B, "Fuzz Check".
    const auto replaced =
        std::find_if(expected.begin(), expected.end(),
                     [&](const UserPreset& preset) { return preset.name.equalsIgnoreCase(added.name); });
    if (replaced != expected.end())
        *replaced = added;
    else
        expected.push_back(added);
    if (!samePresets(store.getPresets(), expected))
        return "saving a preset changed the other presets in the list";

    UserPresetStore reread(file);
    reread.load();
    if (!samePresets(reread.getPresets(), expected))
        return "the file written holds other presets than the store shows (" +
               std::to_string(reread.getPresets().size()) + " read back, " + std::to_string(expected.size()) +
               " expected)";

    // A file the store could not take as it was is kept, byte for byte, before it is written over.
    if (const auto& backup = store.getLastBackup(); backup != juce::File())
    {
        // Compared with the input bytes, because the file itself has been written over by now. A
        // default File means no backup was made.
        juce::MemoryBlock kept;
        if (!backup.loadFileAsData(kept) || kept != juce::MemoryBlock(data, size))
            return "the backup of the unreadable file differs from it";
    }
    return {};
}
} // namespace

std::string checkPresetFile(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch("vorn-fuzz-presets");
    auto fault = check(scratch.get().getChildFile("User Presets.xml"), data, size);
    // Emptied once the check is over, with its result already held as text.
    scratch.empty();
    return fault;
}
} // namespace vorn::fuzz
