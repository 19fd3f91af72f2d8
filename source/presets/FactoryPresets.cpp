/*
 * Builds the table of 67 built-in programs at compile time and, beside it, a table that gives a
 * category for each program number. Every program row goes through program(), which checks the
 * number of values and copies them in order into a FactoryPreset, whose valueOf() reads them back
 * by parameter index. The category table is filled in by hand and matched to the programs by
 * position alone, so adding, removing or moving a program means the same edit at the same index in
 * both. numFactoryPresets in the header sizes both arrays and has to change with them.
 */
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// A row with more or fewer values than the parameters programs hold does not compile.
consteval FactoryPreset program(const char* name, std::initializer_list<float> values)
{
    // The throw is never run: program() is consteval, so reaching it during constant evaluation
    // makes the call invalid and the compiler stops at that row. The rows have 13 values, input
    // first and lf_extension last; one with 12 or 14 would end here. When factoryPresetValueCount
    // changes, every row is refused until it has been brought to the new length, so no old program
    // can slip through with a value missing.
    if (values.size() != factoryPresetValueCount)
        throw "a factory preset needs one value per parameter marked as held by factory presets";
    // The braces give every member a definite starting value, the floats 0.0f. name keeps the
    // pointer it is given and copies no characters; the rows pass string literals, which live as
    // long as the program runs, so the pointer stays good.
    FactoryPreset preset{name, {}};
    // Values land by position: for "Mix Bus Gentle Weight" -1.0f goes to index 0, 1.6f to 1, 0.4f
    // to 2 and 1.0f to 3. Nothing in a row names its parameter, so two swapped numbers still
    // compile and give a different sound; check a changed row against the registration order. The
    // size check has to come first, since std::copy does not look at how much room the target has.
    std::copy(values.begin(), values.end(), preset.values.begin());
    // The result is a compile-time constant, so the table needs no code at start-up and other
    // static initialisers can read it without depending on the order in which source files are
    // initialised.
    return preset;
}
} // namespace

// One program per line: the name, then the values of input ... lf_extension in registration order.
// clang-format off
const std::array<FactoryPreset, numFactoryPresets> factoryPresets{{
    program("Default Hardware Flat", {0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 5.0f, 1.0f, 3.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}),
    program("Mix Bus Gentle Weight", {-1.0f, 1.6f, 0.4f, 1.0f, 1.2f, 7.2f, 0.92f, 4.0f, 0.6f, 1.0f, 0.0f, 0.2f, 1.0f}),
    program("Mix Bus Open Top", {-1.0f, 0.8f, 0.2f, 2.0f, 2.4f, 8.0f, 0.82f, 5.0f, 0.8f, 2.0f, 0.0f, 0.0f, 1.0f}),
    program("Mastering Subtle Polish", {-1.5f, 0.7f, 0.3f, 1.0f, 1.0f, 8.2f, 0.88f, 5.0f, 0.7f, 2.0f, 0.0f, 0.8f, 0.0f}),
    program("Mastering Vinyl Warmth", {-1.2f, 1.4f, 0.8f, 2.0f, 0.9f, 7.8f, 0.94f, 4.0f, 1.1f, 1.0f, 0.0f, 0.5f, 0.0f}),
    program("Mastering Air Lift", {-1.8f, 0.3f, 0.1f, 2.0f, 1.8f, 8.8f, 0.8f, 6.0f, 0.4f, 2.0f, 0.0f, 0.6f, 1.0f}),
    program("Drum Bus Punch", {-1.0f, 3.2f, 1.2f, 2.0f, 2.0f, 5.8f, 1.04f, 4.0f, 0.5f, 1.0f, 0.0f, -0.5f, 1.0f}),
    program("Drum Bus Fat Parallel", {-2.5f, 5.0f, 2.6f, 1.0f, 1.4f, 4.8f, 1.1f, 3.0f, 0.2f, 1.0f, 0.0f, -1.2f, 1.0f}),
    program("Kick Sub Focus", {-2.0f, 5.8f, 1.8f, 0.0f, 0.3f, 5.0f, 1.0f, 2.0f, 0.0f, 1.0f, 0.0f, -1.5f, 1.0f}),
    program("Kick Tight 30 Hz", {-1.5f, 4.2f, 2.4f, 1.0f, 0.5f, 5.0f, 1.05f, 2.0f, 0.0f, 1.0f, 0.0f, -0.8f, 0.0f}),
    program("Snare Body And Crack", {-0.8f, 1.2f, 0.4f, 3.0f, 3.0f, 4.6f, 1.18f, 2.0f, 0.5f, 1.0f, 0.0f, -0.2f, 0.0f}),
    program("Bass DI Round Low", {-1.5f, 4.5f, 1.0f, 0.0f, 0.4f, 6.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f, -1.0f, 1.0f}),
    program("Bass Amp Tight Low", {-1.0f, 3.6f, 2.0f, 1.0f, 0.7f, 5.5f, 1.06f, 2.0f, 0.8f, 1.0f, 0.0f, -0.7f, 0.0f}),
    program("Electric Guitar Presence", {-0.8f, 0.6f, 0.8f, 3.0f, 3.4f, 4.0f, 1.18f, 1.0f, 1.0f, 1.0f, 0.0f, -0.4f, 0.0f}),
    program("Acoustic Guitar Gloss", {-1.0f, 0.4f, 0.7f, 3.0f, 2.8f, 7.0f, 0.9f, 4.0f, 0.4f, 2.0f, 0.0f, -0.3f, 0.0f}),
    program("Piano Full Range", {-1.0f, 1.8f, 0.6f, 2.0f, 2.2f, 6.8f, 0.95f, 4.0f, 0.6f, 1.0f, 0.0f, -0.5f, 1.0f}),
    program("Vocal Warm Forward", {-1.2f, 1.0f, 0.4f, 3.0f, 2.6f, 5.2f, 1.08f, 3.0f, 0.5f, 1.0f, 0.0f, -0.2f, 0.0f}),
    program("Vocal Air Smooth", {-1.5f, 0.5f, 0.4f, 3.0f, 3.2f, 8.5f, 0.8f, 6.0f, 0.9f, 2.0f, 0.0f, -0.4f, 0.0f}),
    program("Backing Vocals Silk", {-1.4f, 0.4f, 0.5f, 3.0f, 2.4f, 8.8f, 0.78f, 5.0f, 1.2f, 2.0f, 0.0f, -0.4f, 0.0f}),
    program("Synth Pad Wide Shine", {-1.2f, 1.2f, 0.5f, 2.0f, 3.0f, 8.2f, 0.86f, 5.0f, 0.3f, 2.0f, 0.0f, -0.5f, 1.0f}),
    program("Strings Warm Sheen", {-1.2f, 1.0f, 0.6f, 2.0f, 2.0f, 8.0f, 0.9f, 4.0f, 0.8f, 2.0f, 0.0f, -0.3f, 0.0f}),
    program("LoFi Tube Tone", {-2.0f, 2.8f, 1.8f, 2.0f, 1.0f, 5.0f, 1.1f, 2.0f, 3.0f, 1.0f, 1.0f, -0.8f, 0.0f}),
    program("Mastering Low Anchor", {-1.6f, 0.9f, 0.4f, 0.0f, 0.8f, 8.0f, 0.88f, 5.0f, 0.5f, 2.0f, 0.0f, 0.7f, 1.0f}),
    program("Mastering Clear Mid", {-1.5f, 0.4f, 0.5f, 3.0f, 1.4f, 7.5f, 0.92f, 4.0f, 0.6f, 1.0f, 0.0f, 0.5f, 0.0f}),
    program("Mix Bus Glue", {-1.2f, 1.0f, 0.8f, 2.0f, 1.0f, 6.8f, 0.96f, 4.0f, 0.8f, 1.0f, 0.0f, 0.1f, 0.0f}),
    program("Mix Bus Big Pop", {-1.5f, 2.0f, 0.7f, 1.0f, 2.2f, 7.6f, 0.86f, 5.0f, 0.4f, 2.0f, 0.0f, -0.3f, 1.0f}),
    program("808 Low Bloom", {-2.5f, 6.5f, 1.2f, 0.0f, 0.2f, 6.2f, 0.95f, 1.0f, 0.0f, 1.0f, 0.0f, -2.0f, 1.0f}),
    program("Tom Weight", {-1.2f, 3.5f, 1.0f, 2.0f, 1.2f, 5.2f, 1.02f, 3.0f, 0.4f, 1.0f, 0.0f, -0.8f, 1.0f}),
    program("Overheads Smooth Air", {-1.4f, 0.3f, 0.8f, 3.0f, 2.6f, 8.6f, 0.82f, 5.0f, 1.4f, 2.0f, 0.0f, -0.5f, 0.0f}),
    program("Room Mics Thunder", {-2.0f, 4.0f, 1.5f, 1.0f, 1.6f, 5.0f, 1.12f, 3.0f, 0.6f, 1.0f, 0.0f, -1.2f, 1.0f}),
    program("Lead Guitar Edge", {-1.0f, 0.4f, 1.0f, 3.0f, 4.0f, 3.8f, 1.25f, 2.0f, 0.8f, 1.0f, 0.0f, -0.6f, 0.0f}),
    program("Keys Warm Lift", {-1.0f, 1.5f, 0.6f, 2.0f, 1.8f, 7.4f, 0.94f, 4.0f, 0.5f, 1.0f, 0.0f, -0.4f, 0.0f}),
    program("Percussion Spark", {-1.2f, 0.2f, 0.5f, 3.0f, 3.6f, 4.8f, 1.15f, 4.0f, 0.7f, 2.0f, 0.0f, -0.6f, 0.0f}),
    program("Mastering Gentle Smile", {-1.6f, 0.8f, 0.2f, 1.0f, 1.6f, 8.4f, 0.82f, 5.0f, 0.5f, 2.0f, 0.0f, 0.6f, 0.0f}),
    program("Mastering Tight Bottom", {-1.8f, 0.6f, 0.9f, 1.0f, 0.8f, 7.8f, 0.92f, 4.0f, 0.4f, 1.0f, 0.0f, 0.8f, 0.0f}),
    program("Mastering Dark Control", {-1.4f, 0.8f, 0.6f, 2.0f, 0.4f, 7.0f, 1.02f, 3.0f, 1.6f, 1.0f, 0.0f, 0.7f, 0.0f}),
    program("Mastering Wide Air", {-2.0f, 0.2f, 0.1f, 2.0f, 2.2f, 9.0f, 0.76f, 6.0f, 0.2f, 2.0f, 0.0f, 0.4f, 1.0f}),
    program("Mastering Club Low", {-2.0f, 1.8f, 0.6f, 0.0f, 0.6f, 7.0f, 0.96f, 4.0f, 0.3f, 1.0f, 0.0f, -0.2f, 1.0f}),
    program("Mix Bus Rock Push", {-1.5f, 2.2f, 1.2f, 2.0f, 1.8f, 5.8f, 1.04f, 4.0f, 0.6f, 1.0f, 0.0f, -0.6f, 0.0f}),
    program("Mix Bus Modern Clear", {-1.4f, 0.8f, 0.4f, 2.0f, 2.0f, 8.6f, 0.82f, 5.0f, 0.3f, 2.0f, 0.0f, 0.0f, 1.0f}),
    program("Mix Bus Dark Glue", {-1.0f, 1.4f, 0.8f, 2.0f, 0.6f, 6.2f, 1.0f, 3.0f, 1.4f, 1.0f, 0.0f, 0.2f, 0.0f}),
    program("Mix Bus Dance Lift", {-1.8f, 2.8f, 0.8f, 1.0f, 2.4f, 7.4f, 0.86f, 5.0f, 0.2f, 2.0f, 0.0f, -0.9f, 1.0f}),
    program("Mix Bus Tape Top", {-1.2f, 1.0f, 0.5f, 2.0f, 1.6f, 7.0f, 0.9f, 4.0f, 1.4f, 2.0f, 0.0f, 0.1f, 0.0f}),
    program("Kick Beater Click", {-1.4f, 2.0f, 2.0f, 1.0f, 3.0f, 4.2f, 1.2f, 2.0f, 0.2f, 1.0f, 0.0f, -0.9f, 0.0f}),
    program("Kick Vintage Thump", {-1.8f, 5.2f, 1.0f, 1.0f, 0.6f, 5.8f, 1.0f, 2.0f, 0.3f, 1.0f, 0.0f, -1.5f, 1.0f}),
    program("Snare Thick Shell", {-1.0f, 2.0f, 0.5f, 3.0f, 2.2f, 4.8f, 1.1f, 2.0f, 0.4f, 1.0f, 0.0f, -0.5f, 0.0f}),
    program("Snare Bright Snap", {-1.2f, 0.5f, 0.4f, 3.0f, 4.2f, 3.8f, 1.25f, 3.0f, 0.2f, 2.0f, 0.0f, -0.8f, 0.0f}),
    program("Drum Crush Tone", {-2.8f, 4.8f, 2.2f, 2.0f, 3.0f, 4.0f, 1.18f, 3.0f, 1.0f, 1.0f, 0.0f, -1.8f, 1.0f}),
    program("Hi Hat Soft Shine", {-1.0f, 0.0f, 0.4f, 3.0f, 2.6f, 8.6f, 0.82f, 5.0f, 1.0f, 2.0f, 0.0f, -0.4f, 0.0f}),
    program("Bass Synth Deep", {-2.2f, 5.5f, 0.9f, 0.0f, 0.2f, 6.5f, 0.95f, 1.0f, 0.2f, 1.0f, 0.0f, -1.8f, 1.0f}),
    program("Bass Pick Definition", {-1.2f, 2.2f, 1.4f, 1.0f, 2.0f, 4.8f, 1.14f, 2.0f, 0.5f, 1.0f, 0.0f, -0.8f, 0.0f}),
    program("Bass Motown Round", {-1.5f, 4.0f, 0.6f, 2.0f, 0.2f, 6.8f, 0.96f, 1.0f, 1.2f, 1.0f, 0.0f, -0.8f, 0.0f}),
    program("Bass Slap Glass", {-1.4f, 2.0f, 1.0f, 1.0f, 3.2f, 5.8f, 1.02f, 4.0f, 0.5f, 2.0f, 0.0f, -1.0f, 1.0f}),
    program("Vocal Intimate Warmth", {-1.3f, 1.4f, 0.3f, 3.0f, 1.8f, 5.6f, 1.04f, 3.0f, 0.7f, 1.0f, 0.0f, -0.2f, 0.0f}),
    program("Vocal Bright Pop", {-1.6f, 0.4f, 0.3f, 3.0f, 4.0f, 7.6f, 0.86f, 5.0f, 0.5f, 2.0f, 0.0f, -0.7f, 0.0f}),
    program("Vocal De Harsh Air", {-1.4f, 0.5f, 0.4f, 3.0f, 2.0f, 8.2f, 0.8f, 4.0f, 1.8f, 2.0f, 0.0f, -0.2f, 0.0f}),
    program("Rap Vocal Weight", {-1.4f, 1.8f, 0.5f, 2.0f, 2.6f, 5.4f, 1.08f, 3.0f, 0.4f, 1.0f, 0.0f, -0.7f, 1.0f}),
    program("Lead Vocal Vintage", {-1.2f, 1.0f, 0.6f, 3.0f, 1.6f, 6.0f, 1.0f, 3.0f, 1.3f, 1.0f, 0.0f, 0.0f, 0.0f}),
    program("Acoustic Body", {-1.0f, 1.8f, 0.6f, 3.0f, 1.2f, 6.5f, 0.98f, 3.0f, 0.4f, 1.0f, 0.0f, -0.5f, 0.0f}),
    program("Acoustic Strum Air", {-1.2f, 0.4f, 0.6f, 3.0f, 3.8f, 8.4f, 0.78f, 5.0f, 0.4f, 2.0f, 0.0f, -0.7f, 0.0f}),
    program("Electric Guitar Warm Solo", {-1.2f, 1.0f, 0.5f, 3.0f, 2.4f, 4.6f, 1.16f, 2.0f, 0.6f, 1.0f, 0.0f, -0.5f, 0.0f}),
    program("Electric Guitar Clean Chime", {-1.2f, 0.4f, 0.4f, 3.0f, 3.6f, 7.8f, 0.86f, 4.0f, 0.4f, 2.0f, 0.0f, -0.6f, 0.0f}),
    program("Piano Soft Felt", {-1.2f, 1.6f, 0.8f, 2.0f, 0.8f, 7.0f, 0.96f, 3.0f, 1.2f, 1.0f, 0.0f, 0.1f, 0.0f}),
    program("Piano Pop Bright", {-1.4f, 1.0f, 0.4f, 2.0f, 3.0f, 6.8f, 0.92f, 4.0f, 0.3f, 2.0f, 0.0f, -0.6f, 1.0f}),
    program("Rhodes Velvet", {-1.2f, 2.0f, 0.6f, 2.0f, 1.2f, 7.2f, 0.92f, 3.0f, 1.0f, 1.0f, 0.0f, -0.4f, 0.0f}),
    program("Organ Thick Top", {-1.2f, 1.0f, 0.8f, 2.0f, 2.8f, 5.2f, 1.06f, 3.0f, 0.8f, 1.0f, 0.0f, -0.5f, 0.0f}),
    program("Synth Lead Cut", {-1.3f, 0.5f, 0.8f, 3.0f, 4.2f, 3.6f, 1.25f, 3.0f, 0.4f, 2.0f, 0.0f, -0.9f, 0.0f}),
}};

// Chosen by hand from what each program was voiced for; ten programs a line.
namespace category
{
// Short names for the enumerators, so that ten fit on a line of the table below. master stands for
// mixBusAndMastering and keys for keysAndSynths; the others match their enumerator. They sit in a
// namespace of their own because names as plain as bass, keys and other would otherwise be visible
// in the rest of the file.
constexpr auto master = PresetCategory::mixBusAndMastering, drums = PresetCategory::drums,
               bass = PresetCategory::bass, vocals = PresetCategory::vocals, keys = PresetCategory::keysAndSynths,
               guitars = PresetCategory::guitars, other = PresetCategory::other;
}
// A lambda called on the spot, so that the using-directive which brings in the short names stays
// inside its body while the array can still be const.
const std::array<PresetCategory, numFactoryPresets> factoryPresetCategories = [] {
    using namespace category;
    // Entry i belongs to the program at factoryPresets[i], counted from 0: the entry at 26 is
    // bass, for "808 Low Bloom", and the one at 32 is drums, for "Percussion Spark". The compiler
    // refuses a 68th entry but accepts too few: the elements left over at the end would become
    // value 0, mixBusAndMastering. After an insertion in the middle, break the lines at ten again
    // so that the index ranges on the right stay true.
    return std::array<PresetCategory, numFactoryPresets>{
        other,   master,  master,  master,  master,  master,  drums,   drums,   drums,   drums,   //  0-9
        drums,   bass,    bass,    guitars, guitars, keys,    vocals,  vocals,  vocals,  keys,    // 10-19
        keys,    other,   master,  master,  master,  master,  bass,    drums,   drums,   drums,   // 20-29
        guitars, keys,    drums,   master,  master,  master,  master,  master,  master,  master,  // 30-39
        master,  master,  master,  drums,   drums,   drums,   drums,   drums,   drums,   bass,    // 40-49
        bass,    bass,    bass,    vocals,  vocals,  vocals,  vocals,  vocals,  guitars, guitars, // 50-59
        guitars, guitars, keys,    keys,    keys,    keys,    keys};                             // 60-66
}();
// clang-format on
