/*
 * Drives a store of named parameter sets kept in one XML file, mostly through the plug-in
 * processor and in places through the store itself. The usual path is to put a file into the
 * fixture's folder, construct a processor or store so that it loads that file, change the list,
 * and compare the list in memory with what is on disk. The file has to be in place before
 * construction, because the tests look at the list without asking for a reload. Parameterised
 * suites cover loading, paths that cannot hold a file and write-protected files; the single tests
 * cover applying, capturing, saving, deleting and sharing.
 */
#include "PresetStoreTest.h"

// The user preset store: reading the file, unusable paths, protected files, the document format, sharing
// the file between instances.
namespace
{
// Keeps every processor of the run, whatever its suite, away from the real user's preset file.
class UserPresetSandbox : public testing::Environment
{
public:
    // GoogleTest calls this once before the first test, so the folder is created when the run
    // starts and not during static initialisation, when this object is constructed.
    void SetUp() override { folder = std::make_unique<PresetFolder>(); }
    // Releases the folder while the run is still ending in an orderly way, and does not leave it
    // to the destruction of GoogleTest's own static objects.
    void TearDown() override { folder.reset(); }

private:
    std::unique_ptr<PresetFolder> folder;
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// only so that its initialiser registers the environment before the tests are run.
[[maybe_unused]] const auto* const sandbox = testing::AddGlobalTestEnvironment(new UserPresetSandbox);

TEST_F(PresetStore, TheRealFileLivesInTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Vorn Plugins/Vorn Passive Tube EQ/User Presets.xml");
    EXPECT_EQ(VornSchematicPluginAudioProcessor::defaultUserPresetsFile(), expected);

    // The static function above still reports the real location while the fixture's folder is in
    // force; a constructed processor must use the folder instead.
    VornSchematicPluginAudioProcessor processor;
    EXPECT_EQ(processor.getUserPresetStore().getFile(), folder.file())
        << "tests must never reach the real file";
}

struct LoadCase
{
    const char* fixtureName;
    // Order counts, since the test compares by index, and a name may occur twice, which a map
    // could not hold. An empty list means that nothing may be loaded from the file.
    std::vector<std::pair<const char*, Values>> expected;
};

class PresetStoreLoading : public PresetStore, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(PresetStoreLoading, KeepsWhatIsUsableAndSkipsTheRest)
{
    const auto& c = GetParam();
    // Copied before the processor exists, because the list is checked straight after construction.
    ASSERT_TRUE(fixture(c.fixtureName).copyFileTo(folder.file()));

    VornSchematicPluginAudioProcessor processor;
    // Fatal on purpose: the loop below indexes the store's list by the expected count, so a
    // shorter list would be read past its end.
    ASSERT_EQ(processor.getUserPresetStore().getPresets().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        EXPECT_EQ(processor.getUserPresetStore().getPresets()[i].name, c.expected[i].first);
        EXPECT_EQ(processor.getUserPresetStore().getPresets()[i].values, c.expected[i].second)
            << c.expected[i].first;
    }
}

// Several cases pin down rules that are easy to break. Preset names lose their padding but ids do
// not: " input" with its leading space stays an id of its own. Two presets called "Twice" both
// survive loading, although saving replaces by name. An id such as tape_speed, which names no
// parameter, is kept with its value. A non-finite value costs only that value, not the preset
// around it.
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
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // "utf16-with-bom.xml" becomes "utf16_with_bom". Fixture names must stay distinct after
        // this change.
        return juce::String(testInfo.param.fixtureName)
            .upToFirstOccurrenceOf(".", false, false)
            .replaceCharacter('-', '_')
            .toStdString();
    });

// Neither can be read or written over: reported like a damaged file, and the change stays in memory.
struct UnusablePathCase
{
    const char* name;
    // Puts the obstacle at the exact path where the store expects its file; it runs before
    // anything reads that path.
    std::function<void(const juce::File&)> make;
    // The full reason, compared word for word with what both the reader and the store report.
    const char* problem;
};

class PresetStoreUnusablePath : public PresetStore, public testing::WithParamInterface<UnusablePathCase>
{
};

TEST_P(PresetStoreUnusablePath, IsReportedAndLeftAsItIs)
{
    const auto& c = GetParam();
    c.make(folder.file());

    // The reader is checked by itself first. It gives no list at all, which differs from an empty
    // list, and asks for nothing to be set aside before a write.
    const auto reading = readUserPresetFile(folder.file());
    EXPECT_FALSE(reading.presets.has_value());
    EXPECT_EQ(reading.problem, c.problem);
    EXPECT_FALSE(reading.keepBeforeWriting);

    UserPresetStore store(folder.file());
    EXPECT_TRUE(store.getPresets().empty());
    // The result is true even though nothing reaches the disk: it says that the list took the
    // change. Whether the write succeeded has to be asked separately, through hasUnsavedChanges
    // and getLastWriteProblem.
    ASSERT_TRUE(store.addOrReplace({"Kept In Memory", {{"input", 1.0f}}}));
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_EQ(store.getLastWriteProblem(), c.problem);
    EXPECT_TRUE(store.takeNotice().contains(c.problem));
    EXPECT_EQ(namesOf(store.getPresets()), std::vector<juce::String>{"Kept In Memory"});
    EXPECT_EQ(readUserPresetFile(folder.file()).problem, c.problem) << "the path is left as it was";
    // The obstacle itself is the one entry, so a leftover temporary file or a backup copy would
    // raise the count.
    EXPECT_EQ(folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// createSymbolicLink is called on the target and is given the link to create. Calling it on the
// file with the same file as argument therefore makes a link that points to its own path, while
// the device case makes the preset path a link to /dev/null.
INSTANTIATE_TEST_SUITE_P(
    PresetStore, PresetStoreUnusablePath,
    testing::Values(UnusablePathCase{"Folder",
                                     [](const juce::File& file)
                                     {
                                         // Creating a child also creates its parent folders, so
                                         // the preset path itself becomes a folder, and one that
                                         // is not empty.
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
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ between the rows.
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
    // The file is created by the process running the tests, so only when that is root can the save
    // below come from a user who does not own it.
    if (c.asOtherUser && geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file that another user owns";
    writeFile(c.text);
    const auto path = folder.file().getFullPathName();
    // Set after the text is written, since modes such as 0444 would keep an ordinary user from
    // writing it.
    ASSERT_EQ(chmod(path.toRawUTF8(), c.mode), 0);
    if (c.asOtherUser)
    {
        // Lets the other user create and rename entries in the folder. The refusal must then come
        // from the file's own protection and not from a folder that happens to be closed.
        ASSERT_EQ(chmod(folder.directory().getFullPathName().toRawUTF8(), 0777), 0);
    }
    const auto before = bytesOf(folder.file());

    // Starts as true so that a save which never ran would fail the check below.
    bool saved = true;
    juce::String problem, alert;
    // The store is constructed inside, so that loading as well as writing happens under the
    // identity of the calling thread. The results are copied out because the store is gone when
    // the lambda returns.
    const auto save = [&]
    {
        UserPresetStore store(folder.file());
        // Both halves are needed: addOrReplace alone can return true for a change that stayed in
        // memory.
        saved = store.addOrReplace({"New One", {{"input", 1.0f}}}) && !store.hasUnsavedChanges();
        problem = store.getLastWriteProblem();
        alert = store.describeWriteFailure();
    };
    if (c.asOtherUser)
    {
        // On Linux the filesystem user and group set here belong to the thread alone. Root's power
        // to override file permissions is lost for this thread's file access, while the main
        // thread keeps it for the checks and the clean-up.
        std::thread unprivileged(
            [&save]
            {
                setfsgid(65534);
                setfsuid(65534);
                save();
            });
        // The captured results are written by the other thread, so they may be read only after
        // this.
        unprivileged.join();
    }
    else
        save();

    EXPECT_FALSE(saved);
    EXPECT_EQ(problem, "it is write-protected");
    EXPECT_TRUE(alert.contains("Reason: it is write-protected")) << alert;
    EXPECT_EQ(bytesOf(folder.file()), before);
    // The struct keyword is required, because stat is also the name of the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.toRawUTF8(), &info), 0);
    // The mask drops the file type and keeps the permission bits: a regular file's 0100444 becomes
    // 0444.
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(folder.directory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "nothing moved aside, nothing left behind";
}

constexpr const char* onePresetText =
    "<USER_PRESETS><PRESET name=\"Mine\"><PARAM id=\"input\" value=\"2\"/></PRESET></USER_PRESETS>";

// The modes separate rules that look alike. In 0464 the group may write but the owner may not, so
// a write bit found just anywhere is not enough. In 0644 the owner may write, yet the save comes
// from somebody else. The damaged text shows that protection is the reason given even when the
// content could not be used either.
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
    // Moves a parameter that the preset does not hold away from its default, so that a reset of
    // unlisted parameters would show up.
    setRealValue(processor, "input", -4.0f);
    const auto before = currentValues(processor);

    processor.applyUserPreset(0);

    auto expected = before;
    expected["bandwidth"] = 7.0f;
    expected["high_q"] = 1.5f;
    EXPECT_EQ(currentValues(processor), expected);
    EXPECT_TRUE(producesFiniteAudio(processor));
}

TEST_F(PresetStore, ApplyingWritesOnlyTheKnownStoredParametersAsGestures)
{
    ASSERT_TRUE(fixture("unknown-and-duplicate-ids.xml").copyFileTo(folder.file()));
    VornSchematicPluginAudioProcessor processor;
    // The program and the power switch are set before the recorder exists, so its events come from
    // applying the preset alone.
    processor.setCurrentProgram(9);
    setRealValue(processor, "power", 0.0f);
    auto expected = currentValues(processor);

    GestureRecorder recorder(processor);
    processor.applyUserPreset(0);

    EXPECT_EQ(recorder.events, gestureTriples({"input"})) << "tape_speed names no parameter";
    expected["input"] = -3.0f;
    EXPECT_EQ(currentValues(processor), expected) << "power is not in the preset, so it stays off";
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Twice");
    // Applying a user preset changes the active name but leaves the program number where it was.
    EXPECT_EQ(processor.getCurrentProgram(), 9);

    recorder.events.clear();
    // The file holds two presets, at 0 and 1, so these are the nearest indices outside either end.
    for (const int outside : {-1, 2})
        processor.applyUserPreset(outside);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PresetStore, CaptureHoldsAllFifteenCurrentValues)
{
    VornSchematicPluginAudioProcessor processor;
    processor.setCurrentProgram(41);
    // Power is turned off so that the capture must take the current value and not the program's or
    // a default.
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
    // Ids are given out of order on purpose: within a preset they are written sorted, input,
    // low_atten, power, while the presets keep the order in which they were added.
    processor.addOrReplaceUserPreset(
        preset("Warm & Round", {{"power", 1.0f}, {"low_atten", 0.4f}, {"input", -1.5f}}));
    processor.addOrReplaceUserPreset(preset("Bright", {{"high_q", 0.92f}}));

    // Values are floats widened to double before they are printed, which is why 0.4f appears as
    // 0.4000000059604645. The ampersand in the name has to be escaped, and lines end in CR LF.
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

    // The higher index goes first: deleting 0 first would leave a single preset at 0, and 1 would
    // then name nothing.
    processor.deleteUserPreset(1);
    processor.deleteUserPreset(0);
    // Deleting the last preset writes a document with an empty root; the file is not removed.
    EXPECT_EQ(folder.file().loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<USER_PRESETS/>\r\n");
}

TEST_F(PresetStore, EveryValueReadsBackAsTheSameFloat)
{
    // These ids name no parameters, so the values pass through the store untouched by parameter
    // ranges. They span a denormal (1.0e-44f), the smallest normal float and a value close to the
    // largest.
    const Values awkward{{"a_tenth", 0.1f},        {"a_third", 1.0f / 3.0f},      {"tiny", 1.0e-6f},
                         {"denormal", 1.0e-44f},   {"smallest", 1.17549435e-38f}, {"huge", 3.0e38f},
                         {"near_top", 13.99f},     {"negative", -17.99f},         {"zero", 0.0f},
                         {"negative_zero", -0.0f}, {"million", 1234567.0f}};
    VornSchematicPluginAudioProcessor writer;
    writer.setCurrentProgram(17);
    writer.addOrReplaceUserPreset(writer.captureUserPreset("Captured"));
    writer.addOrReplaceUserPreset(preset("Awkward", awkward));

    // Constructed after both saves, so its list can come only from the text in the file.
    VornSchematicPluginAudioProcessor reader;
    ASSERT_EQ(reader.getUserPresetStore().getPresets().size(), 2u);
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[0].values, currentValues(writer));
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[1].values, awkward);
}

TEST_F(PresetStore, SavingReplacesByNameIgnoringCaseInPlaceAndRefusesBlankOnes)
{
    VornSchematicPluginAudioProcessor processor;
    for (const auto* name : {"Alpha", "Warm Vocal", "Omega"})
        processor.addOrReplaceUserPreset(preset(name, {{"input", 1.0f}}));

    // Trimmed to "WARM vocal", this matches "Warm Vocal" ignoring case. It takes over index 1 with
    // the new spelling, and its values replace the old set completely, so input is gone.
    processor.addOrReplaceUserPreset(preset("  WARM vocal ", {{"output", -2.0f}}));
    // Blank once trimmed, so it is refused; the next one is refused because it holds no values.
    // Neither changes the list, the file or the active name.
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
    // Makes the middle preset active, so that one can be deleted after it before the active one
    // goes.
    processor.applyUserPreset(1);

    processor.deleteUserPreset(2);
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Two");
    processor.deleteUserPreset(1);
    EXPECT_TRUE(processor.getActivePreset().getUserPresetName().isEmpty());

    // Indices past the end or below zero are ignored, in memory and on disk.
    processor.deleteUserPreset(5);
    processor.deleteUserPreset(-1);
    EXPECT_EQ(namesOf(processor.getUserPresetStore().getPresets()), std::vector<juce::String>{"One"});
    EXPECT_EQ(namesOnDisk(), std::vector<juce::String>{"One"});
}

TEST_F(PresetStore, UnknownIdsFromTheFileAreWrittenBack)
{
    ASSERT_TRUE(fixture("unknown-and-duplicate-ids.xml").copyFileTo(folder.file()));
    VornSchematicPluginAudioProcessor processor;
    // Saving one preset writes the whole document again, so whatever loading had dropped would be
    // lost from the file here.
    processor.addOrReplaceUserPreset(preset("New", {{"input", 1.0f}}));

    VornSchematicPluginAudioProcessor reader;
    ASSERT_EQ(namesOf(reader.getUserPresetStore().getPresets()),
              (std::vector<juce::String>{"Twice", "Twice", "New"}));
    EXPECT_EQ(reader.getUserPresetStore().getPresets()[0].values.at("tape_speed"), 15.0f);
}

// Two open instances share the file: neither may lose what the other saved.
TEST_F(PresetStore, ChangesFromTwoInstancesSharingTheFileAreAllKept)
{
    VornSchematicPluginAudioProcessor first, second;

    first.addOrReplaceUserPreset(preset("One", {{"input", 1.0f}}));
    // This instance was constructed while there was no file and has not seen One. Its save must
    // start from what is on disk now, or One would be overwritten.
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
    // The index is looked up in this instance's own list and the deletion then goes by name. Used
    // directly on the file's current list, index 0 would remove Two.
    second.deleteUserPreset(0);
    EXPECT_EQ(namesOnDisk(), (std::vector<juce::String>{"Two", "THREE"}));
    // The stale list is refreshed even though there was nothing to delete.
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

    std::thread host([&processor] { processor.setCurrentProgram(26); });
    host.join();
    EXPECT_EQ(processor.getCurrentProgram(), 26);
    // Read straight after the join, with no messages delivered in between, so the parameters
    // cannot depend on a posted update.
    EXPECT_EQ(realValue(processor, "low_boost"), 6.5f) << "the program is in force when the call returns";
    EXPECT_TRUE(processor.getActivePreset().getUserPresetName().isEmpty());

    // Chosen before the messages are delivered: anything the program change left in the queue
    // arrives after this choice and must not clear its name.
    processor.applyUserPreset(0);
    vorn::test::deliverPostedMessages();
    EXPECT_EQ(processor.getActivePreset().getUserPresetName(), "Mine") << "the later choice stays";
}
} // namespace
