/*
 * Tests presets from end to end: the factory table, the processor's program changes, the user
 * preset file with its loading, saving, sharing and failures, the record of the active preset, and
 * the look-ups by name or index. A typical file test puts bytes at folder.file(), opens a store or
 * processor on them, makes a change, and then reads the disk through a new instance. Tests that
 * lower the process's file-size limit or switch the file-system user restore the limit afterwards
 * or keep the switch to a thread that ends.
 */
#include "Presets.h"
#include "PresetTestHelpers.h"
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

using namespace vorn::test::presets;

namespace
{
// Keeps every processor of the run, whatever its suite, away from the real user's preset file.
class UserPresetSandbox : public testing::Environment
{
public:
    // The folder lives from SetUp to TearDown, so it covers the test run, while this object itself
    // is already created during static initialisation.
    void SetUp() override { folder = std::make_unique<PresetFolder>(); }
    void TearDown() override { folder.reset(); }

private:
    std::unique_ptr<PresetFolder> folder;
};
// googletest takes ownership of the environment and deletes it, so no delete belongs here. The
// constant exists for the side effect of its initialiser, which registers the environment before
// main runs the tests.
[[maybe_unused]] const auto* const sandbox = testing::AddGlobalTestEnvironment(new UserPresetSandbox);

// getChildFile just builds a path, so a misspelt name is not noticed here; the assertion around
// copyFileTo at the call is what fails. Tests work on a copy, because a save writes to the path
// the store was given.
juce::File fixture(const char* name)
{
    return juce::File(VORN_TEST_FIXTURES).getChildFile("user-presets").getChildFile(name);
}

// Reads the value in the parameter's own units, not in the 0 to 1 form a host sees. The id must
// name a parameter: getRawParameterValue returns null for an unknown one, and the result is
// dereferenced at once.
float realValue(VornSchematicPluginAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue(id)->load();
}

// Keeps order and repeated names, so comparing the result checks positions as well as which names
// there are.
std::vector<juce::String> namesOf(const std::vector<UserPreset>& presets)
{
    std::vector<juce::String> names;
    for (const auto& preset : presets)
        names.push_back(preset.name);
    return names;
}

//==============================================================================
TEST(PresetFactory, EveryProgramHasItsNameInOrderAndOutOfRangeIndicesHaveNone)
{
    // The position in this list is the program number: "LoFi Tube Tone" is 21 and "808 Low Bloom"
    // is 26, and other tests here rely on both. Inserting or moving an entry shifts the numbers
    // after it, and with them what a number kept by a host selects.
    const std::vector<juce::String> expected{"Default Hardware Flat",
                                             "Mix Bus Gentle Weight",
                                             "Mix Bus Open Top",
                                             "Mastering Subtle Polish",
                                             "Mastering Vinyl Warmth",
                                             "Mastering Air Lift",
                                             "Drum Bus Punch",
                                             "Drum Bus Fat Parallel",
                                             "Kick Sub Focus",
                                             "Kick Tight 30 Hz",
                                             "Snare Body And Crack",
                                             "Bass DI Round Low",
                                             "Bass Amp Tight Low",
                                             "Electric Guitar Presence",
                                             "Acoustic Guitar Gloss",
                                             "Piano Full Range",
                                             "Vocal Warm Forward",
                                             "Vocal Air Smooth",
                                             "Backing Vocals Silk",
                                             "Synth Pad Wide Shine",
                                             "Strings Warm Sheen",
                                             "LoFi Tube Tone",
                                             "Mastering Low Anchor",
                                             "Mastering Clear Mid",
                                             "Mix Bus Glue",
                                             "Mix Bus Big Pop",
                                             "808 Low Bloom",
                                             "Tom Weight",
                                             "Overheads Smooth Air",
                                             "Room Mics Thunder",
                                             "Lead Guitar Edge",
                                             "Keys Warm Lift",
                                             "Percussion Spark",
                                             "Mastering Gentle Smile",
                                             "Mastering Tight Bottom",
                                             "Mastering Dark Control",
                                             "Mastering Wide Air",
                                             "Mastering Club Low",
                                             "Mix Bus Rock Push",
                                             "Mix Bus Modern Clear",
                                             "Mix Bus Dark Glue",
                                             "Mix Bus Dance Lift",
                                             "Mix Bus Tape Top",
                                             "Kick Beater Click",
                                             "Kick Vintage Thump",
                                             "Snare Thick Shell",
                                             "Snare Bright Snap",
                                             "Drum Crush Tone",
                                             "Hi Hat Soft Shine",
                                             "Bass Synth Deep",
                                             "Bass Pick Definition",
                                             "Bass Motown Round",
                                             "Bass Slap Glass",
                                             "Vocal Intimate Warmth",
                                             "Vocal Bright Pop",
                                             "Vocal De Harsh Air",
                                             "Rap Vocal Weight",
                                             "Lead Vocal Vintage",
                                             "Acoustic Body",
                                             "Acoustic Strum Air",
                                             "Electric Guitar Warm Solo",
                                             "Electric Guitar Clean Chime",
                                             "Piano Soft Felt",
                                             "Piano Pop Bright",
                                             "Rhodes Velvet",
                                             "Organ Thick Top",
                                             "Synth Lead Cut"};

    VornSchematicPluginAudioProcessor processor;
    ASSERT_EQ(processor.getNumPrograms(), 67);
    for (int i = 0; i < 67; ++i)
        EXPECT_EQ(processor.getProgramName(i), expected[(size_t) i]) << "program " << i;

    // Tries both neighbours of the valid range 0 to 66, and the two ends of int, where arithmetic
    // on the index ahead of the range check could overflow.
    for (const int outside : {-1, 67, INT_MIN, INT_MAX})
        EXPECT_TRUE(processor.getProgramName(outside).isEmpty()) << outside;

    // 66 is a valid index, so the rename is not ignored merely for being out of range: factory
    // names are fixed.
    processor.changeProgramName(66, "Renamed");
    EXPECT_EQ(processor.getProgramName(66), "Synth Lead Cut");
}

struct TableValue
{
    int program;
    const char* id;
    float value;
};

class PresetFactoryValues : public testing::TestWithParam<TableValue>
{
};

TEST_P(PresetFactoryValues, SelectingTheProgramSetsTheTabledRealValue)
{
    const auto row = GetParam();
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(row.program);
    // Parameters are set through their normalised form, and the way there and back can shift a
    // real value by a rounding step, hence the small tolerance.
    EXPECT_NEAR(realValue(processor, row.id), row.value, 1.0e-5f);
}

// One or more samples from every column of the table.
INSTANTIATE_TEST_SUITE_P(
    PresetFactory, PresetFactoryValues,
    testing::Values(TableValue{47, "input", -2.8f}, TableValue{26, "low_boost", 6.5f},
                    TableValue{66, "low_atten", 0.8f}, TableValue{8, "low_freq", 0.0f},
                    TableValue{13, "low_freq", 3.0f}, TableValue{13, "high_boost", 3.4f},
                    TableValue{1, "bandwidth", 7.2f}, TableValue{36, "bandwidth", 9.0f},
                    TableValue{30, "high_q", 1.25f}, TableValue{18, "high_q", 0.78f},
                    TableValue{5, "high_freq", 6.0f}, TableValue{21, "high_atten", 3.0f},
                    TableValue{36, "high_atten_freq", 2.0f}, TableValue{21, "high_atten_slope", 1.0f},
                    TableValue{3, "output", 0.8f}, TableValue{26, "output", -2.0f},
                    TableValue{51, "lf_extension", 0.0f}, TableValue{11, "lf_extension", 1.0f}),
    [](const auto& row)
    { return vorn::test::caseName("program " + std::to_string(row.param.program) + " " + row.param.id); });

TEST(PresetFactory, ProgramZeroIsTheParameterDefaults)
{
    VornSchematicPluginAudioProcessor fresh, selected;
    // The table has a column for input but none for oversampling, and program 0 has to reset both.
    // With either one left as set here, the two maps would differ.
    setRealValue(selected, "input", 5.0f);
    setRealValue(selected, "oversampling", 4.0f);
    selected.setCurrentProgram(0);
    EXPECT_EQ(currentValues(selected), currentValues(fresh));
}

struct Clamping
{
    int requested, selected;
};

class PresetProgramClamping : public testing::TestWithParam<Clamping>
{
};

TEST_P(PresetProgramClamping, AnyIndexSelectsTheNearestProgram)
{
    const auto c = GetParam();
    // The reference selects the valid index directly, so whole parameter states are compared. For
    // a request of 100, reporting program 66 is not enough; the values of row 66 have to be in
    // force too.
    VornSchematicPluginAudioProcessor processor, reference;
    processor.setCurrentProgram(c.requested);
    reference.setCurrentProgram(c.selected);
    EXPECT_EQ(processor.getCurrentProgram(), c.selected);
    EXPECT_EQ(currentValues(processor), currentValues(reference));
}

INSTANTIATE_TEST_SUITE_P(PresetFactory, PresetProgramClamping,
                         testing::Values(Clamping{-5, 0}, Clamping{INT_MIN, 0}, Clamping{0, 0},
                                         Clamping{21, 21}, Clamping{66, 66}, Clamping{67, 66},
                                         Clamping{100, 66}, Clamping{INT_MAX, 66}),
                         [](const auto& row)
                         {
                             // googletest allows letters, digits and underscores in a test name,
                             // so the sign is spelled out. The widening to long long matters for
                             // INT_MIN: its absolute value, 2147483648, does not fit an int.
                             return vorn::test::caseName(
                                 "index " + std::string(row.param.requested < 0 ? "minus " : "") +
                                 std::to_string(std::abs((long long) row.param.requested)));
                         });

TEST(PresetFactory, ProgramChangeIsFifteenHostGesturesInRegistrationOrder)
{
    VornSchematicPluginAudioProcessor processor;
    // Both start at values the program change does not leave in place, so the last three checks
    // prove that oversampling and power were written.
    setRealValue(processor, "oversampling", 4.0f);
    setRealValue(processor, "power", 0.0f);

    // Attached after the two writes above, so the recording holds nothing but the program change.
    GestureRecorder recorder(processor);
    processor.setCurrentProgram(21);

    // Comparing the whole sequence checks the order, and also fails on a missing, repeated or
    // additional gesture.
    EXPECT_EQ(recorder.events, gestureTriples({presetParameterIds.begin(), presetParameterIds.end()}));

    const auto& table = factoryPresets[21];
    const auto& tableValues = table.values;
    // The expected values are lined up with presetParameterIds by position: the 13 table columns
    // come first, then oversampling and power, 15 in all. A new column has to take the same place
    // in both.
    std::vector<float> expected(tableValues.begin(), tableValues.end());
    expected.push_back(2.0f); // oversampling "4x"
    expected.push_back(1.0f); // power on
    // Asserted rather than expected, because the loop below indexes the recorded values up to
    // expected.size().
    ASSERT_EQ(recorder.normalisedValues.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* parameter = processor.getParameterTree().getParameter(presetParameterIds[i]);
        // The recorder holds normalised values, as a host gets them, so each table value is
        // converted with its parameter's own range before the two are compared.
        EXPECT_NEAR(recorder.normalisedValues[i], parameter->convertTo0to1(expected[i]), 1.0e-6f)
            << presetParameterIds[i];
    }
    EXPECT_EQ(realValue(processor, "high_atten_slope"), 1.0f);
    EXPECT_EQ(realValue(processor, "oversampling"), 2.0f);
    EXPECT_EQ(realValue(processor, "power"), 1.0f);
}

//==============================================================================
class PresetStore : public testing::Test
{
protected:
    // As a member of the fixture, the folder exists before the test body opens a store and is
    // removed after the body's local stores and processors are gone.
    PresetFolder folder;

    static UserPreset preset(const juce::String& name, Values values) { return {name, std::move(values)}; }

    // A failed ASSERT_TRUE returns from this helper alone; the test body goes on, already marked
    // as failed.
    void writeFile(const juce::String& text) const { ASSERT_TRUE(folder.file().replaceWithText(text)); }

    // Reads the file with a fresh processor, so the result shows what was saved and not what the
    // instance under test has in memory.
    std::vector<juce::String> namesOnDisk() const
    {
        VornSchematicPluginAudioProcessor reader;
        return namesOf(reader.getUserPresetStore().getPresets());
    }
};

TEST_F(PresetStore, TheRealFileLivesInTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Vorn Plugins/Vorn Passive Tube EQ/User Presets.xml");
    // Compares paths only; nothing is opened or created at the user's real location.
    EXPECT_EQ(VornSchematicPluginAudioProcessor::defaultUserPresetsFile(), expected);

    VornSchematicPluginAudioProcessor processor;
    EXPECT_EQ(processor.getUserPresetStore().getFile(), folder.file())
        << "tests must never reach the real file";
}

// A fixture and the presets that should come out of it, in file order. An empty list means that
// the file yields no preset at all.
struct LoadCase
{
    const char* fixtureName;
    std::vector<std::pair<const char*, Values>> expected;
};

// Takes the parameter from WithParamInterface, because TestWithParam would bring in a second
// testing::Test next to the one PresetStore already has.
class PresetStoreLoading : public PresetStore, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(PresetStoreLoading, KeepsWhatIsUsableAndSkipsTheRest)
{
    const auto& c = GetParam();
    ASSERT_TRUE(fixture(c.fixtureName).copyFileTo(folder.file()));

    VornSchematicPluginAudioProcessor processor;
    // Asserted first, since the loop indexes the store's list up to the expected count.
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        EXPECT_EQ(processor.getUserPresetStore().getPresets()[i].name, c.expected[i].first);
        // Whole maps are compared, so a dropped or additional id fails just as a wrong number
        // does.
        EXPECT_EQ(processor.getUserPresetStore().getPresets()[i].values, c.expected[i].second)
            << c.expected[i].first;
    }
}

// The expected lists spell out the loader's rules. Two presets named "Twice" both stay, and the
// unknown id tape_speed keeps its 15. Ids are taken literally, so " input" with its leading space
// is not the parameter input. A non-finite number costs a preset that one entry and not the rest:
// "Poisoned" still has bandwidth and high_q.
INSTANTIATE_TEST_SUITE_P(
    PresetStore, PresetStoreLoading,
    testing::Values(
        LoadCase{"tag-case.xml", {{"Lower Case Tags", {{"input", -2.5f}}}}},
        LoadCase{"blank-names-and-ids.xml",
                 {{"Padded Name", {{"output", 2.0f}}}, {"Ids Are Not Trimmed", {{" input", 4.0f}}}}},
        LoadCase{"missing-values.xml",
                 {{"Missing And Wordy", {{"input", 0.0f}, {"output", 0.0f}, {"low_boost", 3.5f}}}}},
        LoadCase{"unknown-and-duplicate-ids.xml",
                 {{"Twice", {{"input", -3.0f}, {"tape_speed", 15.0f}}}, {"Twice", {{"output", 1.0f}}}}},
        LoadCase{"non-finite-values.xml", {{"Poisoned", {{"bandwidth", 7.0f}, {"high_q", 1.5f}}}}},
        LoadCase{"utf16-with-bom.xml", {{"Saved As UTF-16", {{"input", -6.0f}}}}},
        // Bytes that are not UTF-8 are read as U+FFFD, so that no preset is lost to a stray byte; a file cut
        // off before its root closes is refused, whatever its bytes.
        LoadCase{"invalid-utf8.xml", {}},
        LoadCase{"latin1-name.xml",
                 {{"Fine", {{"input", 1.0f}}},
                  {"Caf\xef\xbf\xbd Vocal", {{"high_boost", 4.5f}}},
                  {"Last", {{"output", -2.0f}}}}},
        LoadCase{"malformed.xml", {}}, LoadCase{"wrong-root.xml", {}}, LoadCase{"empty.xml", {}},
        LoadCase{"bare-ampersand.xml", {}}),
    [](const auto& testInfo)
    {
        // Makes a legal test name out of the fixture's name: "tag-case.xml" loses its extension
        // and becomes tag_case.
        return juce::String(testInfo.param.fixtureName)
            .upToFirstOccurrenceOf(".", false, false)
            .replaceCharacter('-', '_')
            .toStdString();
    });

// Declared ahead of its definition further down, because the tests in between compare files byte
// for byte.
juce::MemoryBlock bytesOf(const juce::File& file);

// Neither can be read or written over: reported like a damaged file, and the change stays in memory.
struct UnusablePathCase
{
    const char* name;
    // Puts the obstacle at the preset file's path; it runs before anything opens that path.
    std::function<void(const juce::File&)> make;
    // Compared for equality with the reader's and the store's problem, so the exact wording is
    // under test.
    const char* problem;
};

class PresetStoreUnusablePath : public PresetStore, public testing::WithParamInterface<UnusablePathCase>
{
};

TEST_P(PresetStoreUnusablePath, IsReportedAndLeftAsItIs)
{
    const auto& c = GetParam();
    c.make(folder.file());

    const auto reading = readUserPresetFile(folder.file());
    EXPECT_FALSE(reading.presets.has_value());
    EXPECT_EQ(reading.problem, c.problem);
    // False means that a save is not to set anything aside here; it has to stop instead, which the
    // store below shows.
    EXPECT_FALSE(reading.keepBeforeWriting);

    UserPresetStore store(folder.file());
    EXPECT_TRUE(store.getPresets().empty());
    // The result says that the list took the preset, not that it reached the disk. Here it is true
    // although nothing could be written, so a caller has to ask hasUnsavedChanges as well.
    ASSERT_TRUE(store.addOrReplace({"Kept In Memory", {{"input", 1.0f}}}));
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_EQ(store.getLastWriteProblem(), c.problem);
    EXPECT_TRUE(store.takeNotice().contains(c.problem));
    EXPECT_EQ(namesOf(store.getPresets()), std::vector<juce::String>{"Kept In Memory"});
    EXPECT_EQ(readUserPresetFile(folder.file()).problem, c.problem) << "the path is left as it was";
    // The obstacle is the one entry. A leftover temporary file or a backup would raise the count,
    // while the occupant inside the folder case lies a level deeper and is not counted.
    EXPECT_EQ(folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// The order of checks matters for the last two cases. Reading /dev/null gives no bytes, which
// could pass for an empty file, and opening a FIFO for reading normally blocks until something
// opens it for writing, so a store that opened it before looking at its type could hang instead of
// failing.
INSTANTIATE_TEST_SUITE_P(
    PresetStore, PresetStoreUnusablePath,
    testing::Values(UnusablePathCase{"Folder",
                                     [](const juce::File& file)
                                     {
                                         // create() makes missing parent folders first, so this
                                         // one call turns the preset file's path into a folder
                                         // with something in it.
                                         file.getChildFile("occupant").create();
                                         ASSERT_TRUE(file.isDirectory());
                                     },
                                     "it is a folder, not a file"},
                    UnusablePathCase{"SymbolicLinkLoop",
                                     [](const juce::File& file)
                                     { ASSERT_TRUE(file.createSymbolicLink(file, true)); },
                                     "it is a symbolic link that loops back on itself"},
                    // Only regular files are moved aside or replaced: a device or a
                    // FIFO in the file's place is reported and left alone.
                    UnusablePathCase{"LinkToADevice",
                                     [](const juce::File& file)
                                     { ASSERT_TRUE(juce::File("/dev/null").createSymbolicLink(file, true)); },
                                     "it is not a regular file"},
                    UnusablePathCase{"Fifo",
                                     [](const juce::File& file)
                                     { ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0644), 0); },
                                     "it is not a regular file"}),
    [](const auto& row) { return std::string(row.param.name); });

// A write-protected file is the user's word: a save fails naming the reason, and the file keeps its bytes
// and its permissions, whether or not it could be read.
struct ProtectedFileCase
{
    const char* name;
    const char* text; // the file's bytes
    mode_t mode;      // its permissions
    bool asOtherUser; // saved by a user who does not own it (root's files, as "nobody")
};

class PresetStoreProtectedFile : public PresetStore, public testing::WithParamInterface<ProtectedFileCase>
{
};

TEST_P(PresetStoreProtectedFile, IsNeverReplacedAndTheSaveSaysWhy)
{
    const auto& c = GetParam();
    if (c.asOtherUser && geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file that another user owns";
    writeFile(c.text);
    const auto path = folder.file().getFullPathName();
    // Renaming a new file over this one takes write permission on the folder, not on the file. The
    // system alone would therefore not stop a save done that way, and the file's mode has to be
    // looked at.
    ASSERT_EQ(chmod(path.toRawUTF8(), c.mode), 0);
    if (c.asOtherUser)
    {
        // Opens the folder to the other user, so that it is the file's own mode that stops the
        // save and not a folder closed to that user.
        ASSERT_EQ(chmod(folder.directory().getFullPathName().toRawUTF8(), 0777), 0);
    }
    const auto before = bytesOf(folder.file());

    // Starts as true, so a save that never ran fails the check below.
    bool saved = true;
    juce::String problem, alert;
    // The store is opened inside the lambda, so that reading, saving and reporting all happen as
    // the user of the calling thread. The results are copied out because the store ends with the
    // lambda.
    const auto save = [&]
    {
        UserPresetStore store(folder.file());
        saved = store.addOrReplace({"New One", {{"input", 1.0f}}}) && !store.hasUnsavedChanges();
        problem = store.getLastWriteProblem();
        alert = store.describeWriteFailure();
    };
    if (c.asOtherUser)
    {
        std::thread unprivileged(
            [&save]
            {
                // Both calls change the calling thread alone, and that thread ends with this
                // lambda, so the checks after join still run as root.
                setfsgid(65534);
                setfsuid(65534);
                save();
            });
        unprivileged.join();
    }
    else
        save();

    EXPECT_FALSE(saved);
    EXPECT_EQ(problem, "it is write-protected");
    EXPECT_TRUE(alert.contains("Reason: it is write-protected")) << alert;
    EXPECT_EQ(bytesOf(folder.file()), before);
    // The keyword struct is needed, because stat is also the name of a function, which hides the
    // type. The empty braces zero the fields.
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.toRawUTF8(), &info), 0);
    // The mask drops the file type and keeps the permission bits. For a regular file of mode 0444,
    // st_mode is 0100444 and the masked value 0444, which compares directly with what chmod was
    // given.
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "nothing moved aside, nothing left behind";
}

// A well-formed list, so in the cases that use it the permissions are the one obstacle to saving.
constexpr const char* onePresetText =
    "<USER_PRESETS><PRESET name=\"Mine\"><PARAM id=\"input\" value=\"2\"/></PRESET></USER_PRESETS>";

// In OwnerMayNotWrite, mode 0464 lets the group write but not the owner; for the owner the owner's
// bits decide, so the group's bit must not make the file count as writable. ReadOnlyAndDamaged
// shows that protection comes before the backup a damaged file would otherwise get.
// AnotherUsersFile has mode 0644, which lets its owner write but not the user the save runs as.
INSTANTIATE_TEST_SUITE_P(PresetStore, PresetStoreProtectedFile,
                         testing::Values(ProtectedFileCase{"ReadOnly", onePresetText, 0444, false},
                                         ProtectedFileCase{"ReadOnlyAndDamaged", "<USER_PRESETS><PRESET",
                                                           0444, false},
                                         ProtectedFileCase{"OwnerMayNotWrite", onePresetText, 0464, false},
                                         ProtectedFileCase{"NoPermissionsAtAll", onePresetText, 0000, false},
                                         ProtectedFileCase{"AnotherUsersFile", onePresetText, 0644, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetStore, NonFiniteValuesLeaveTheirParametersAloneAndTheAudioFinite)
{
    ASSERT_TRUE(fixture("non-finite-values.xml").copyFileTo(folder.file()));
    VornSchematicPluginAudioProcessor processor;
    setRealValue(processor, "input", -4.0f);
    const auto before = currentValues(processor);

    processor.applyUserPreset(0);

    // Starts from the values before the preset and changes the two that the fixture can supply, so
    // the comparison also covers the thirteen parameters that must not move.
    auto expected = before;
    expected["bandwidth"] = 7.0f;
    expected["high_q"] = 1.5f;
    EXPECT_EQ(currentValues(processor), expected);
    // A NaN that gets into a filter's state feeds back on itself and stays, so the processor is
    // also run and its output checked.
    EXPECT_TRUE(producesFiniteAudio(processor));
}

TEST_F(PresetStore, ApplyingWritesOnlyTheKnownStoredParametersAsGestures)
{
    ASSERT_TRUE(fixture("unknown-and-duplicate-ids.xml").copyFileTo(folder.file()));
    VornSchematicPluginAudioProcessor processor;
    // Program 9 and the power switch are state that the preset says nothing about. Both have to
    // come through unchanged, so that applying a preset does not act as a reset.
    processor.setCurrentProgram(9);
    setRealValue(processor, "power", 0.0f);
    auto expected = currentValues(processor);

    GestureRecorder recorder(processor);
    processor.applyUserPreset(0);

    EXPECT_EQ(recorder.events, gestureTriples({"input"})) << "tape_speed names no parameter";
    expected["input"] = -3.0f;
    EXPECT_EQ(currentValues(processor), expected) << "power is not in the preset, so it stays off";
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Twice");
    // A user preset leaves the program number alone: the name and the number are kept side by
    // side, and a host that asks still gets 9.
    EXPECT_EQ(processor.getCurrentProgram(), 9);

    recorder.events.clear();
    // The fixture yields two presets, so the valid indices are 0 and 1. The neighbours -1 and 2
    // must not even begin a gesture, which is why the recording was cleared first.
    for (const int outside : {-1, 2})
        processor.applyUserPreset(outside);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PresetStore, CaptureHoldsAllFifteenCurrentValues)
{
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(41);
    // Switched off on top of program 41, so the capture cannot match by copying what the program
    // sets; it has to take the live values.
    setRealValue(processor, "power", 0.0f);
    const auto captured = processor.captureUserPreset("Snapshot");
    EXPECT_EQ(captured.name, "Snapshot");
    EXPECT_EQ(captured.values, currentValues(processor));
    EXPECT_TRUE(processor.getUserPresetStore().getPresets().empty()) << "capturing stores nothing";
    EXPECT_FALSE(folder.file().exists());
}

TEST_F(PresetStore, WritesTheDocumentFormatExactly)
{
    VornSchematicPluginAudioProcessor processor;
    // The ids are given as power, low_atten, input but written as input, low_atten, power, so the
    // order in the file does not depend on how a preset was filled. The presets themselves stay in
    // the order they were added.
    processor.addOrReplaceUserPreset(
        preset("Warm & Round", {{"power", 1.0f}, {"low_atten", 0.4f}, {"input", -1.5f}}));
    processor.addOrReplaceUserPreset(preset("Bright", {{"high_q", 0.92f}}));

    // The long decimals are the floats widened to double: 0.4f is about 0.4000000059604645, and
    // those digits lead back to the same float. Fewer digits, other line ends than CR LF or
    // another indentation count as a change of format and fail here.
    EXPECT_EQ(folder.file().loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "\r\n"
              "<USER_PRESETS>\r\n"
              "  <PRESET name=\"Warm &amp; Round\">\r\n"
              "    <PARAM id=\"input\" value=\"-1.5\"/>\r\n"
              "    <PARAM id=\"low_atten\" value=\"0.4000000059604645\"/>\r\n"
              "    <PARAM id=\"power\" value=\"1.0\"/>\r\n"
              "  </PRESET>\r\n"
              "  <PRESET name=\"Bright\">\r\n"
              "    <PARAM id=\"high_q\" value=\"0.9200000166893005\"/>\r\n"
              "  </PRESET>\r\n"
              "</USER_PRESETS>\r\n");

    // The later index goes first. Deleting 0 first would move "Bright" down to 0 and leave nothing
    // at 1.
    processor.deleteUserPreset(1);
    processor.deleteUserPreset(0);
    EXPECT_EQ(folder.file().loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<USER_PRESETS/>\r\n");
}

TEST_F(PresetStore, EveryValueReadsBackAsTheSameFloat)
{
    // Values that a trip through decimal text easily spoils: a third has no finite decimal form,
    // and 1.0e-44f lies below the smallest normal float, which is the next entry. None of the ids
    // names a parameter, so no parameter range comes into play.
    const Values awkward{{"a_tenth", 0.1f},        {"a_third", 1.0f / 3.0f},      {"tiny", 1.0e-6f},
                         {"denormal", 1.0e-44f},   {"smallest", 1.17549435e-38f}, {"huge", 3.0e38f},
                         {"near_top", 13.99f},     {"negative", -17.99f},         {"zero", 0.0f},
                         {"negative_zero", -0.0f}, {"million", 1234567.0f}};
    VornSchematicPluginAudioProcessor writer;
    writer.setCurrentProgram(17);
    writer.addOrReplaceUserPreset(writer.captureUserPreset("Captured"));
    writer.addOrReplaceUserPreset(preset("Awkward", awkward));

    VornSchematicPluginAudioProcessor reader;
    ASSERT_EQ(reader.getUserPresetStore().getPresets().size(), 2u);
    // The writer's parameters have not moved since the capture, so they serve as the expected
    // values. No tolerance is allowed, or repeated saving could let values drift.
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[0].values, currentValues(writer));
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[1].values, awkward);
}

TEST_F(PresetStore, SavingReplacesByNameIgnoringCaseInPlaceAndRefusesBlankOnes)
{
    VornSchematicPluginAudioProcessor processor;
    for (const auto* name : {"Alpha", "Warm Vocal", "Omega"})
        processor.addOrReplaceUserPreset(preset(name, {{"input", 1.0f}}));

    // Trimmed and compared without case, this is "Warm Vocal" at index 1. The entry keeps its
    // place, takes the new spelling, and has its values exchanged as a whole, so the old input
    // value is gone.
    processor.addOrReplaceUserPreset(preset("  WARM vocal ", {{"output", -2.0f}}));
    // This save and the next are refused: one name is blank once trimmed, the other preset holds
    // no value to recall. Neither may reach the list, the file or the active name, which stays
    // "WARM vocal".
    processor.addOrReplaceUserPreset(preset("   ", {{"output", 1.0f}}));
    processor.addOrReplaceUserPreset(preset("Nothing In It", {}));

    const std::vector<juce::String> expectedNames{"Alpha", "WARM vocal", "Omega"};
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()), expectedNames);
    EXPECT_EQ(processor.getUserPresetStore().getPresets()[1].values, (Values{{"output", -2.0f}}));
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "WARM vocal");
    EXPECT_EQ(namesOnDisk(), expectedNames);
}

TEST_F(PresetStore, DeletingClearsTheActiveNameOnlyForTheActivePreset)
{
    VornSchematicPluginAudioProcessor processor;
    for (const auto* name : {"One", "Two", "Three"})
        processor.addOrReplaceUserPreset(preset(name, {{"input", 1.0f}}));
    // Saving makes a preset the active one, so at this point "Three" is active and "Two" has to be
    // applied explicitly.
    processor.applyUserPreset(1);

    processor.deleteUserPreset(2);
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Two");
    processor.deleteUserPreset(1);
    EXPECT_TRUE(processor.getActivePreset().getUserPresetName().isEmpty());

    // One preset is left, so 5 and -1 are both out of range and must change neither the list nor
    // the file.
    processor.deleteUserPreset(5);
    processor.deleteUserPreset(-1);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()), std::vector<juce::String>{"One"});
    EXPECT_EQ(namesOnDisk(), std::vector<juce::String>{"One"});
}

TEST_F(PresetStore, UnknownIdsFromTheFileAreWrittenBack)
{
    ASSERT_TRUE(fixture("unknown-and-duplicate-ids.xml").copyFileTo(folder.file()));
    VornSchematicPluginAudioProcessor processor;
    // A save writes the whole list again, including presets this instance never touched, so
    // anything dropped on the way in or out would be lost for good. Replacing by name concerns the
    // name being saved, which is why both "Twice" entries stay.
    processor.addOrReplaceUserPreset(preset("New", {{"input", 1.0f}}));

    VornSchematicPluginAudioProcessor reader;
    ASSERT_EQ(namesOf(reader.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Twice", "Twice", "New"}));
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[0].values.at("tape_speed"), 15.0f);
}

// Two open instances share the file: neither may lose what the other saved.
TEST_F(PresetStore, ChangesFromTwoInstancesSharingTheFileAreAllKept)
{
    // Both start while there is no file yet, so each has an empty list and learns of the other's
    // presets only by reading the file again.
    VornSchematicPluginAudioProcessor first, second;

    first.addOrReplaceUserPreset(preset("One", {{"input", 1.0f}}));
    // second has not seen "One" so far. Were it to write its own list without reading the file
    // first, "Two" alone would remain.
    second.addOrReplaceUserPreset(preset("Two", {{"input", 2.0f}}));
    first.addOrReplaceUserPreset(preset("Three", {{"input", 3.0f}}));
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"One", "Two", "Three"}));
    EXPECT_EQ(namesOf(first.getUserPresetStore().getPresets()), namesOnDisk())
        << "a change refreshes the instance's list";

    // second still lists One, Two; it renames Three by saving over it in other case.
    second.addOrReplaceUserPreset(preset("THREE", {{"input", 33.0f}}));
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"One", "Two", "THREE"}));

    first.deleteUserPreset(0); // One
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"Two", "THREE"}));

    // second's list is stale again: its index 0 is One, which is gone already, so nothing else goes.
    ASSERT_EQ(second.getUserPresetStore().getPresets()[0].name, "One");
    // The delete goes by the name that the index has in this instance's own list. Going by
    // position on disk would remove "Two", which is first there by now.
    second.deleteUserPreset(0);
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"Two", "THREE"}));
    EXPECT_EQ(namesOf(second.getUserPresetStore().getPresets()), namesOnDisk());
}

TEST_F(PresetStore, ASelectedProgramClearsTheActiveUserPreset)
{
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(preset("Mine", {{"input", 1.0f}}));
    processor.applyUserPreset(0);
    ASSERT_EQ(processor.getActivePreset().getUserPresetName(), "Mine");
    processor.setCurrentProgram(4);
    EXPECT_TRUE(processor.getActivePreset().getUserPresetName().isEmpty());
    EXPECT_EQ(processor.getCurrentProgram(), 4);
}

// Hosts may change programs on their own threads while the editor reads the name on the message thread.
TEST_F(PresetStore, AProgramChangeFromAnotherThreadNamesTheProgramAtOnce)
{
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(preset("Mine", {{"input", 1.0f}}));
    processor.applyUserPreset(0);

    // The join keeps the calls from overlapping. What matters is the calling thread: values and
    // name have to be right without waiting for the message thread.
    std::thread host([&processor] { processor.setCurrentProgram(26); });
    host.join();
    EXPECT_EQ(processor.getCurrentProgram(), 26);
    EXPECT_EQ(realValue(processor, "low_boost"), 6.5f) << "the program is in force when the call returns";
    EXPECT_TRUE(processor.getActivePreset().getUserPresetName().isEmpty());

    processor.applyUserPreset(0);
    // Runs whatever the host thread's program change may have posted. Such a late message must not
    // clear a preset chosen after it.
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Mine") << "the later choice stays";
}

//==============================================================================
// The active preset on its own: a store of one preset, and live values the test sets by hand.
class ActivePresetAlone : public testing::Test
{
protected:
    ActivePreset::Values stored{{"input", 1.0f}, {"high_boost", 7.0f}};
    // The look-up takes the place of a store: it ignores case and returns nullopt for a name it
    // does not know. It reads stored when called, so stored has to outlive active, which the order
    // of declaration ensures.
    ActivePreset active{[this](const juce::String& name) -> std::optional<ActivePreset::Values>
                        {
                            if (name.equalsIgnoreCase("Mine"))
                                return stored;
                            return std::nullopt;
                        }};
    std::map<juce::String, float> live;

    // Passes isModified a test of whether a parameter holds a given value. The comparison is
    // exact, and an id that live does not contain counts as not holding it, so an empty live map
    // looks modified.
    bool modified() const
    {
        return active.isModified([this](const juce::String& id, float value)
                                 { return live.contains(id) && live.at(id) == value; });
    }
    // Copies a table row into live. A row has values just for the parameters marked
    // heldByFactoryPresets, in the order of parameterTable, so next moves on for those alone;
    // advancing it for the others too would shift the values that follow.
    void holdProgram(int program)
    {
        size_t next = 0;
        for (const auto& info : parameterTable)
            if (info.heldByFactoryPresets)
                live[info.id] = factoryPresets[(size_t) program].values[next++];
    }
};

TEST_F(ActivePresetAlone, AProgramIsComparedWithItsTableValues)
{
    // Nothing has been chosen yet. A new ActivePreset stands at program 0 with no user preset, so
    // with row 0 in live it has to count as unmodified.
    holdProgram(0);
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{0, {}}));
    EXPECT_FALSE(modified());
    // live still holds row 0 here, so the new choice counts as modified until the values of row 66
    // are in place.
    active.programChosen(100);
    EXPECT_EQ(active.getProgram(), 66) << "clamped to the table";
    EXPECT_TRUE(modified());
    holdProgram(66);
    EXPECT_FALSE(modified());
    live["high_boost"] += 0.5f;
    EXPECT_TRUE(modified());
}

TEST_F(ActivePresetAlone, AUserPresetIsComparedWithWhatTheFileHolds)
{
    live = stored;
    active.userPresetChosen("Mine", stored);
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{0, "Mine"}));
    EXPECT_FALSE(modified());
    // The name is kept but comes without values, so there is nothing to compare live with, and
    // that counts as modified even though live has not changed.
    active.userPresetChosen("Mine", std::nullopt);
    EXPECT_TRUE(modified()) << "a preset the file could not take is not recallable as it stands";

    // restore is given a name and no values, so it has to ask the look-up, which answers "mine"
    // with the values of "Mine".
    active.restore(-1, "mine");
    EXPECT_FALSE(modified()) << "found in the store ignoring case";
    active.restore(3, "Gone");
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{3, "Gone"}));
    EXPECT_TRUE(modified()) << "a name no longer in the file";

    active.userPresetChosen("Mine", stored);
    // The active name is "Mine" and the rename says "MINE", so names are matched without regard to
    // case; an exact match would leave the old name behind.
    active.userPresetRenamed("MINE", "Yours");
    EXPECT_EQ(active.getUserPresetName(), "Yours");
    // Removing a preset that is not active changes nothing. Removing the active one drops the
    // name, and the program shows again: it is 3, set by the last restore and left alone by
    // choosing and renaming a user preset.
    active.userPresetRemoved("Other");
    EXPECT_EQ(active.getUserPresetName(), "Yours");
    active.userPresetRemoved("Yours");
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{3, {}}));
}

TEST_F(ActivePresetAlone, ARestoreOnAHostThreadLooksTheValuesUpOnTheMessageThread)
{
    live = stored;
    // Away from the message thread, restore records the program and the name but leaves the
    // look-up for later. Until the posted messages are delivered the values are unknown, which
    // counts as modified.
    std::thread host([this] { active.restore(5, "Mine"); });
    host.join();
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{5, "Mine"})) << "named at once";
    EXPECT_TRUE(modified()) << "values not known until the message thread looks";
    vorn::test::deliverPostedMessages();
    EXPECT_FALSE(modified());

    // A program chosen before the message thread gets to the look-up wins.
    std::thread again([this] { active.restore(5, "Mine"); });
    again.join();
    // Delivery is held back until after this call, so the pending look-up finds another choice in
    // place. It must bring back neither the name "Mine" nor its values.
    active.programChosen(7);
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(active.get(), (std::pair<int, juce::String>{7, {}}));
}

TEST_F(ActivePresetAlone, OnlyTheFirstHostProgramChangeAfterARestoreIsCheckedForARepeat)
{
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "no restore: applies";
    active.restoreState(11, {});
    // The result says whether a host's program change is to be applied. Applying 11 here would put
    // the table's values over the restored ones, so the first repeat is swallowed; the same
    // request made again goes through.
    EXPECT_FALSE(active.takeHostProgramChange(11)) << "repeats the restored program";
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "a later change of the same program";
    active.restoreState(11, {});
    // A change to another program uses up the check as well, so the 11 that follows is applied
    // although it equals the restored program.
    EXPECT_TRUE(active.takeHostProgramChange(12)) << "a different program";
    EXPECT_TRUE(active.takeHostProgramChange(11));
    // The restored state has -1 for its program, so a host's change to 0 is a real change and not
    // a repeat.
    active.restoreState(-1, "Mine");
    EXPECT_TRUE(active.takeHostProgramChange(0)) << "a state naming no program";
    active.restore(11, {});
    EXPECT_TRUE(active.takeHostProgramChange(11)) << "an undo step or A/B switch is not a restored state";
}

TEST(PresetNames, AreCutAndCleanedLikeTypedNames)
{
    // The line break and the tab turn into spaces, so the words stay apart, and nothing remains of
    // the control character 0x7f at the end.
    EXPECT_EQ(cleanPresetName("  Two\nLines\tand\x7f "), "Two Lines and");
    EXPECT_EQ(cleanPresetName(juce::String::repeatedString("x", 3000)).length(), maxPresetNameLength);
    // Cleaning has to work on characters, not bytes. The dash is the bytes e2 80 93 in UTF-8, and
    // 0x80 and 0x93 taken on their own would look like control codes.
    EXPECT_EQ(cleanPresetName(juce::CharPointer_UTF8("Caf\xc3\xa9 \xe2\x80\x93 B")),
              juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 \xe2\x80\x93 B")));
    // A name made of line breaks alone comes out empty, and a save with a blank name is refused.
    EXPECT_TRUE(cleanPresetName("\n\r").isEmpty());
}

//==============================================================================
// When the file cannot be written the old file stays as it was and the instance keeps the change.
class PresetStoreUnwritable : public PresetStore
{
protected:
    // Looks at the processor alone; each test checks the disk for itself. The assertion comes
    // first because back() on an empty vector is undefined.
    void expectChangeKeptInMemory(VornSchematicPluginAudioProcessor& processor)
    {
        ASSERT_FALSE(processor.getUserPresetStore().getPresets().empty());
        EXPECT_EQ(processor.getUserPresetStore().getPresets().back().name, "Kept In Memory");
        EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Kept In Memory");
    }

    int entriesInFolder() const
    {
        return folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    }
};

TEST_F(PresetStoreUnwritable, TargetIsADirectory)
{
    ASSERT_TRUE(folder.file().createDirectory());
    // An empty folder would simply be replaced by the file.
    ASSERT_TRUE(folder.file().getChildFile("occupant").replaceWithText("x"));
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(preset("Earlier", {{"input", 1.0f}}));
    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 2.0f}}));

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Earlier", "Kept In Memory"}))
        << "with nothing readable on disk, changes build on the instance's own list";
    EXPECT_TRUE(folder.file().isDirectory());
    EXPECT_EQ(entriesInFolder(), 1) << "no temporary file is left behind";
}

TEST_F(PresetStoreUnwritable, ParentFolderIsARegularFile)
{
    const auto blocker = folder.directory().getChildFile("Vorn Passive Tube EQ");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    // The new path lies below a regular file, so neither its folder nor a temporary file next to
    // it can be created. The path has to change before the processor is built.
    folder.redirectTo(blocker.getChildFile("User Presets.xml"));

    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 1.0f}}));

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");
}

// Lowering the file-size limit makes the write stop part-way, as a full disk does; a truncated temporary
// file must not replace the good one.
TEST_F(PresetStoreUnwritable, WriteStopsPartWay)
{
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(processor.captureUserPreset("Old"));
    const auto oldText = folder.file().loadFileAsString();
    ASSERT_TRUE(oldText.contains("Old"));

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and the store gets to handle it.
    auto* const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Lowers just the soft limit, so the process may raise it again without special rights. The
    // XML declaration with its blank line takes 42 bytes and the root tag with its line end 16, so
    // a limit of 64 cuts the file off inside the first PRESET tag.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    processor.addOrReplaceUserPreset(preset("Kept In Memory", {{"input", 1.0f}}));

    // The limit and the signal handler belong to the whole process. They are put back before the
    // checks, so that a failed assertion cannot leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    expectChangeKeptInMemory(processor);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Old", "Kept In Memory"}));
    EXPECT_EQ(folder.file().loadFileAsString(), oldText);
    EXPECT_EQ(entriesInFolder(), 1) << "no temporary file is left behind";
}

//==============================================================================
// A file that exists but cannot be used is never written over: before the first save its bytes are moved
// aside to a dated backup, and the user is told where.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Root reads every file whatever its permissions, so then the store runs on a thread whose file-system
// user is "nobody"; Linux checks permissions against that ID, per thread, and drops root's override.
void runAsAUserWhoCannotReadIt(const juce::File& folder, const std::function<void()>& run)
{
    // Anyone but root is already held back by the permission bits, so run can be called on this
    // thread.
    if (geteuid() != 0)
    {
        run();
        return;
    }
    // The other user has to create files in this folder, such as the backup and the new list, so
    // the folder is opened to everyone. The preset file keeps the mode its test gave it.
    ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), 0777), 0);
    std::thread unprivileged(
        [&run]
        {
            setfsgid(65534);
            setfsuid(65534);
            run();
        });
    // run is captured by reference and fills variables of the calling test, so the thread has to
    // be finished before this function returns.
    unprivileged.join();
}

struct DamagedFileCase
{
    const char* name;
    std::function<void(const juce::File&)> write;
    bool unreadable; // no read permission
    // Matched as a part of the notice, because the notice also carries the backup's path, which
    // differs from run to run.
    const char* noticeSays;
    // What a new reader finds after the first save. The Latin-1 file could be read, so its three
    // presets come before "New"; a file refused as a whole leaves "New" alone, and its old presets
    // are found in the backup.
    std::vector<juce::String> namesAfterSaving;
};

void copyFixture(const char* name, const juce::File& to)
{
    ASSERT_TRUE(fixture(name).copyFileTo(to));
}

class PresetStoreDamagedFile : public PresetStore, public testing::WithParamInterface<DamagedFileCase>
{
};

TEST_P(PresetStoreDamagedFile, IsKeptAsADatedBackupBeforeTheFirstSave)
{
    const auto& c = GetParam();
    c.write(folder.file());
    const auto original = bytesOf(folder.file());
    // loadFileAsData leaves the block empty if the file cannot be opened. Comparing the backup
    // with an empty block would prove nothing, so the test stops here in that case.
    ASSERT_GT(original.getSize(), 0u);
    if (c.unreadable)
    {
        // Writable, so only the reading fails; a file nobody may write is left alone (ProtectedFile).
        ASSERT_EQ(chmod(folder.file().getFullPathName().toRawUTF8(), 0222), 0);
    }

    juce::File backup;
    juce::String notice;
    std::vector<juce::String> namesBeforeSaving;
    const auto save = [&]
    {
        UserPresetStore store(folder.file());
        // Taken before the save, so the later comparison shows that saving added "New" to whatever
        // could be read and neither dropped nor revived anything else.
        namesBeforeSaving = namesOf(store.getPresets());
        ASSERT_TRUE(store.addOrReplace({"New", {{"input", 2.0f}}}));
        EXPECT_FALSE(store.hasUnsavedChanges()) << store.getLastWriteProblem();
        backup = store.getLastBackup();
        notice = store.takeNotice();
    };
    if (c.unreadable)
        runAsAUserWhoCannotReadIt(folder.directory(), save);
    else
        save();

    EXPECT_EQ(backup.getParentDirectory(), folder.directory());
    // The question marks leave the date and time open, with 8 and 6 characters, so the test does
    // not depend on the clock. The pattern covers the whole name, so anything more between the
    // time and .xml would fail.
    EXPECT_TRUE(backup.getFileName().matchesWildcard("User Presets.unreadable-" +
                                                         juce::String::repeatedString("?", 8) + "-" +
                                                         juce::String::repeatedString("?", 6) + ".xml",
                                                     false))
        << backup.getFileName();
    EXPECT_TRUE(bytesOf(backup) == original) << "the backup holds the file's bytes as they were";
    EXPECT_TRUE(notice.contains(backup.getFullPathName()) && notice.contains(c.noticeSays)) << notice;

    auto expectedNames = namesBeforeSaving;
    expectedNames.push_back("New");
    // The first comparison ties the file to what the store had listed, the second to names written
    // out in the table. With the first alone, a loader that read nothing would pass by agreeing
    // with itself.
    EXPECT_EQ(namesOnDisk(), expectedNames);
    EXPECT_EQ(namesOnDisk(), c.namesAfterSaving);

    // The next save finds a readable file and keeps no further backup.
    UserPresetStore store(folder.file());
    store.addOrReplace({"Newer", {{"input", 3.0f}}});
    // This store is new and has made no backup of its own, so an empty File shows that its save
    // did not make one either.
    EXPECT_EQ(store.getLastBackup(), juce::File());
    EXPECT_TRUE(store.takeNotice().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    PresetStore, PresetStoreDamagedFile,
    testing::Values(
        // Read with the byte replaced; the backup keeps the original name's byte.
        DamagedFileCase{"LatinOneByteInAName",
                        [](const juce::File& f) { copyFixture("latin1-name.xml", f); },
                        false,
                        "was read with 1 byte that is not UTF-8",
                        {"Fine", juce::CharPointer_UTF8("Caf\xef\xbf\xbd Vocal"), "Last", "New"}},
        DamagedFileCase{"BareAmpersandInAName",
                        [](const juce::File& f) { copyFixture("bare-ampersand.xml", f); },
                        false,
                        "it is not well-formed XML",
                        {"New"}},
        DamagedFileCase{"AttributeNamedWithADigitFirst",
                        [](const juce::File& f)
                        {
                            // XML does not allow a name to begin with a digit. The file is refused
                            // as a whole, although the entry for preset A could be understood on
                            // its own.
                            f.replaceWithText("<USER_PRESETS><PRESET name=\"A\" 1x=\"2\">"
                                              "<PARAM id=\"input\" value=\"1\"/></PRESET></USER_PRESETS>");
                        },
                        false,
                        "it names an element or attribute with a digit",
                        {"New"}},
        DamagedFileCase{"WrongRoot",
                        [](const juce::File& f) { copyFixture("wrong-root.xml", f); },
                        false,
                        "its root element is <PRESETS>",
                        {"New"}},
        DamagedFileCase{"NoReadPermission",
                        [](const juce::File& f) { copyFixture("tag-case.xml", f); },
                        true,
                        "it cannot be read (permission denied)",
                        {"New"}},
        DamagedFileCase{"LargerThanTheCap",
                        [](const juce::File& f)
                        {
                            // A valid list, made too large by a comment.
                            juce::FileOutputStream out(f);
                            // The filler alone is maxFileBytes long, so the tags around it take
                            // the file over the limit whether or not a file of exactly that size
                            // is allowed.
                            out << "<USER_PRESETS><!--"
                                << juce::String::repeatedString("x", (int) UserPresetStore::maxFileBytes)
                                << "--><PRESET name=\"Big\"><PARAM id=\"input\" value=\"1\"/></PRESET>"
                                   "</USER_PRESETS>";
                        },
                        false,
                        "it is larger than 8 MB",
                        {"New"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetStore, ALaterBackupNeverReplacesAnEarlierOne)
{
    std::vector<juce::File> backups;
    // The three rounds usually fall within the same second, so a backup name made from the date
    // and the time in seconds alone would come out the same each time.
    for (const auto* damaged : {"bare-ampersand.xml", "wrong-root.xml", "malformed.xml"})
    {
        copyFixture(damaged, folder.file());
        UserPresetStore store(folder.file());
        store.addOrReplace({"New", {{"input", 2.0f}}});
        ASSERT_TRUE(store.getLastBackup().existsAsFile()) << damaged;
        EXPECT_TRUE(bytesOf(store.getLastBackup()) == bytesOf(fixture(damaged))) << damaged;
        backups.push_back(store.getLastBackup());
    }
    // Each path must occur exactly once in the list, which means that no two rounds used the same
    // backup name.
    for (const auto& backup : backups)
        EXPECT_EQ(std::count(backups.begin(), backups.end(), backup), 1) << backup.getFileName();
    // Reads the first backup again after two more saves, when an overwrite would show.
    EXPECT_TRUE(bytesOf(backups.front()) == bytesOf(fixture("bare-ampersand.xml")));
}

// The editor shows the notice after a save; it names the backup, and is handed over once.
TEST_F(PresetStore, TheProcessorHandsOverTheNoticeOnce)
{
    copyFixture("bare-ampersand.xml", folder.file());
    VornSchematicPluginAudioProcessor processor;
    processor.addOrReplaceUserPreset(processor.captureUserPreset("New"));
    const auto backup = processor.getUserPresetStore().getLastBackup();
    ASSERT_TRUE(backup.existsAsFile());
    EXPECT_TRUE(processor.getUserPresetStore().takeNotice().contains(backup.getFullPathName()));
    EXPECT_TRUE(processor.getUserPresetStore().takeNotice().isEmpty());
}

// Another process holding the lock makes a save fail after a while, with a reason; it never hangs.
TEST_F(PresetStore, ALockHeldElsewhereMakesTheSaveFailWithAReason)
{
    UserPresetStore store(folder.file());
    store.addOrReplace({"Saved", {{"input", 1.0f}}});
    const auto before = bytesOf(folder.file());

    // A lock taken with flock belongs to the opened descriptor, so this second one conflicts with
    // the store's own even within one process and can act as another process. The folder is locked
    // rather than the preset file, since a lock on that file would stay with the old one once a
    // save puts a new file in its place.
    const auto otherHolder = open(folder.directory().getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE(otherHolder, 0);
    // This call would wait if the store still held the lock from its first save, so getting past
    // it also shows that a finished save lets go.
    ASSERT_EQ(flock(otherHolder, LOCK_EX), 0);
    store.addOrReplace({"Kept In Memory", {{"input", 2.0f}}});
    // Closing the descriptor releases the lock, so the refresh further down can take it.
    close(otherHolder);

    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_TRUE(store.getLastWriteProblem().contains("locked")) << store.getLastWriteProblem();
    EXPECT_EQ(namesOf(store.getPresets()), (std::vector<juce::String>{"Saved", "Kept In Memory"}));
    EXPECT_TRUE(bytesOf(folder.file()) == before);

    store.refresh(); // the lock is free again: the change is written
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"Saved", "Kept In Memory"}));
}

//==============================================================================
// Two processes (vorn-preset-writer, tests/presets/PresetWriterProcess.cpp) each add 100 presets to a
// file holding 3, at once.
TEST_F(PresetStore, TwoProcessesSavingAtOnceLoseNothing)
{
    // These three are in the file before a writer starts. If a writer put its own list over the
    // file instead of adding to it, they would be missing at the end.
    UserPresetStore seed(folder.file());
    for (const auto* name : {"One", "Two", "Three"})
        seed.addOrReplace({name, {{"input", 1.0f}}});
    const auto start = folder.directory().getChildFile("start");

    std::vector<std::unique_ptr<juce::ChildProcess>> writers;
    for (const auto* prefix : {"First", "Second"})
    {
        writers.push_back(std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE(writers.back()->start(juce::StringArray{
            VORN_PRESET_WRITER_PATH, folder.file().getFullPathName(), prefix, start.getFullPathName()}));
    }
    // The signal to begin, given once both processes have been launched. Each of them polls for
    // this file and gives up after 30 seconds.
    ASSERT_TRUE(start.create());

    for (auto& writer : writers)
    {
        // Blocks until the writer closes its output, so the output is complete and the wait that
        // follows is short. A writer prints no more than a line or so, which fits the pipe while
        // the other one is being read.
        const auto output = writer->readAllProcessOutput();
        EXPECT_TRUE(writer->waitForProcessToFinish(60000));
        EXPECT_EQ(writer->getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("added 100 presets")) << output;
    }

    const auto names = namesOnDisk();
    // 3 presets from the seed and 100 from each of the two writers make 203.
    EXPECT_EQ(names.size(), 203u);
    // The total alone could hide a lost preset behind a doubled one, so each name has to occur
    // exactly once.
    for (const auto* prefix : {"First", "Second"})
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(std::count(names.begin(), names.end(), juce::String(prefix) + " " + juce::String(i)), 1)
                << prefix << " " << i;
}
} // namespace

//==============================================================================
namespace
{
struct ToolLookup
{
    const char* argument;
    int program; // -1: refused
};

class PresetTool : public testing::TestWithParam<ToolLookup>
{
};

TEST_P(PresetTool, FactoryPresetByIndexOrNameIgnoringCase)
{
    const auto c = GetParam();
    VornSchematicPluginAudioProcessor processor;
    // Starts from program 1, so that a refused argument which fell back to program 0 would be
    // noticed.
    processor.setCurrentProgram(1);
    juce::String error;
    EXPECT_EQ(vorn::eq::applyFactoryPresetByNameOrIndex(processor, c.argument, error), c.program >= 0);
    EXPECT_EQ(processor.getCurrentProgram(), c.program >= 0 ? c.program : 1);
    EXPECT_EQ(error.isEmpty(), c.program >= 0) << error;
    if (c.program < 0)
    {
        EXPECT_TRUE(error.contains(c.argument)) << error;
    }
}

// The refusals show the rules. "067" is not accepted as another way to write an index, "67" is one
// past the last, and "99999999999999" does not fit an int. "808 Low Bloom" begins with digits but
// is still found as a name, and "LoFi Tube" is refused because the beginning of a name is not
// enough.
INSTANTIATE_TEST_SUITE_P(
    PresetTool, PresetTool,
    testing::Values(ToolLookup{"0", 0}, ToolLookup{"66", 66}, ToolLookup{"067", -1}, ToolLookup{"67", -1},
                    ToolLookup{"-1", -1}, ToolLookup{"99999999999999", -1}, ToolLookup{"LoFi Tube Tone", 21},
                    ToolLookup{"lofi tube TONE", 21}, ToolLookup{"808 Low Bloom", 26},
                    ToolLookup{"LoFi Tube", -1}, ToolLookup{"", -1}),
    [](const auto& row)
    { return vorn::test::caseName(std::to_string(row.index) + " " + row.param.argument); });

TEST(PresetToolUser, UserPresetByNameIgnoringCaseOrAClearError)
{
    PresetFolder folder;
    {
        // Ends with this block, before the look-up's processor is made, so the preset can reach
        // that one through the file alone.
        VornSchematicPluginAudioProcessor saver;
        saver.addOrReplaceUserPreset({"Bright Vocal", {{"high_boost", 4.5f}}});
    }
    VornSchematicPluginAudioProcessor processor;
    juce::String error;
    EXPECT_TRUE(vorn::eq::applyUserPresetByName(processor, "bright VOCAL", error)) << error;
    EXPECT_EQ(processor.getParameterTree().getRawParameterValue("high_boost")->load(), 4.5f);

    EXPECT_FALSE(vorn::eq::applyUserPresetByName(processor, "Dark Vocal", error));
    // The message has to name the preset asked for and the file that was searched, so that a user
    // can see where the look-up went.
    EXPECT_TRUE(error.contains("Dark Vocal") && error.contains(folder.file().getFullPathName())) << error;
}

TEST(PresetToolList, ListsEveryFactoryPresetWithItsIndex)
{
    std::ostringstream out;
    vorn::eq::printFactoryPresets(out);
    // trimEnd takes off a line break at the end, which fromLines would turn into an empty 68th
    // line.
    const auto lines = juce::StringArray::fromLines(juce::String(out.str()).trimEnd());
    ASSERT_EQ(lines.size(), 67);
    // The trim leaves open how far the index is indented, while the two spaces between index and
    // name are fixed.
    EXPECT_EQ(lines[0].trim(), "0  Default Hardware Flat");
    EXPECT_EQ(lines[66].trim(), "66  Synth Lead Cut");
}
} // namespace
