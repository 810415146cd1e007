/*
 * Exercises LibraryData with googletest: writing maps to disk, reading them back, rating samples
 * and turning path entries into sample references. The disk tests get a deterministic map from
 * makeMap, save it into the fixture's temporary folder and read it back through load. The failure
 * tests first store a good map, then provoke a failing save with different data and reload to show
 * that the first map survived. A successful save also changes the map in memory: records receive
 * their row ids and lose their modified flags, and later modified-only saves depend on both.
 */
#include "model/analysis/LibraryData.h"
#include "model/map/MapFileFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using analysis::LibraryData;
using analysis::LibrarySample;
using quarn_test::TemporaryFolder;

// The order matters: makeMap picks a record's category by index modulo 5 and derives the label
// positions from the same index, so "tom" at index 4 ends up with position_y -4.
const char* const categories[] { "kick", "snare", "clap", "hihat_closed", "tom" };

/** A laid-out map of a few hundred records over every kind of path entry, with labels and ratings. */
LibraryData makeMap (int numRecords)
{
    LibraryData data;
    // Stage 3 is high enough for the rating calls, which refuse stage 2, and a map stored at this
    // stage comes back with its feature vectors even when load is not asked for them.
    data.setAnalysisStage (3);
    data.pathEntries[1] = { LibraryData::absoluteFolder, "/samples/kits" };
    data.pathEntries[2] = { LibraryData::relativeFolder, "near" };
    data.pathEntries[3] = { LibraryData::otherFolder, "/other" };
    data.pathEntries[4] = { LibraryData::cloudFolder, "https://example.org/maps|cloud" };

    for (int i = 0; i < numRecords; ++i)
    {
        LibrarySample record;
        record.file_name = "folder/sample " + std::to_string (i) + ".wav";
        // Cycles through path ids 1 to 4, so the records refer evenly to the four kinds of entry
        // above.
        record.path_id = 1 + i % 4;
        record.category = categories[i % 5];
        record.tsne_x = float (i) * 0.5f;
        record.tsne_y = -float (i);
        record.colour_x = 0.25f;
        // Gives ratings 0, 1, 2, 0, 1, 2 and so on. Only 1 survives a save, so a third of the
        // records show what happens to a rating that is not stored.
        record.rating = i % 3;
        record.show_on_map = i % 7 != 0;

        // Steps of an eighth are exact in binary floating point, which lets the tests compare the
        // vectors with plain equality. Record 2 runs from 200.0 to 205.0.
        for (int d = 0; d < 41; ++d)
            record.dna.push_back (i * 100.0 + d / 8.0);

        data.records.push_back (record);
    }

    // The count is a whole-number division, exact only when numRecords is a multiple of 5: 300
    // records give 60 per category.
    for (int c = 0; c < 5; ++c)
        data.categoryLabels[categories[c]] = { numRecords / 5, float (c), float (-c) };

    return data;
}

// Uses EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
// value. A failed load is therefore reported here but execution goes on, and the returned pointer
// may be null; callers that want to stop cleanly assert on it.
std::unique_ptr<LibraryData> load (const juce::File& file, bool loadDna = false)
{
    std::unique_ptr<LibraryData> data;
    EXPECT_EQ (LibraryData::loadFromMapFile (file, data, loadDna).getErrorMessage(), "");
    return data;
}

class LibraryDataTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    // Must stay declared after folder, since members are initialised in declaration order and this
    // one is built from it. The base name "map" is also the name quoted in the expected save
    // errors.
    juce::File mapFile = folder.getChildFile ("map.qnmap2");

    // Edits a setting behind LibraryData's back, so that tests can present values a normal save
    // would not write. The setting must already exist: the update has to touch exactly one row. A
    // failed assertion leaves only this helper, and the calling test carries on.
    void setStoredSetting (const char* name, const char* value)
    {
        const auto database = quarn_test::openRawMapFile (mapFile);
        SQLite::Statement update (*database, "UPDATE Settings SET value = ? WHERE name = ?");
        update.bind (1, value);
        update.bind (2, name);
        ASSERT_EQ (update.exec(), 1);
    }
};

TEST_F (LibraryDataTest, RoundTripsRecordsPathsLabelsAndRatings)
{
    // Not const, because the save writes the new row ids into these records; the id comparison
    // below relies on that.
    auto saved = makeMap (300);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");

    const auto loaded = load (mapFile);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getAnalysisStage(), 3);
    EXPECT_EQ (loaded->getMapFile(), mapFile);
    ASSERT_EQ (loaded->records.size(), 300u);

    for (size_t i = 0; i < 300; ++i)
    {
        const auto& a = saved.records[i];
        const auto& b = loaded->records[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (b.id, a.id);
        EXPECT_EQ (b.file_name, a.file_name);
        EXPECT_EQ (b.path_id, a.path_id);
        EXPECT_EQ (b.category, a.category);
        EXPECT_EQ (b.dna, a.dna);
        EXPECT_EQ (b.tsne_x, a.tsne_x);
        EXPECT_EQ (b.tsne_y, a.tsne_y);
        EXPECT_EQ (b.show_on_map, a.show_on_map);
        EXPECT_EQ (b.rating, a.rating == 1 ? 1 : 0) << "only liked is stored";
        EXPECT_FALSE (b.modified);
    }

    ASSERT_EQ (loaded->pathEntries.size(), 4u);
    for (const auto& [id, entry] : saved.pathEntries)
    {
        EXPECT_EQ (loaded->pathEntries.at (id).type, entry.type);
        EXPECT_EQ (loaded->pathEntries.at (id).path, entry.path);
    }

    ASSERT_EQ (loaded->categoryLabels.size(), 5u);
    EXPECT_EQ (loaded->categoryLabels.at ("tom").sample_count, 60);
    EXPECT_EQ (loaded->categoryLabels.at ("tom").position_y, -4.0f);

    // Cloud folders and "other" folders swap their numbers on disk.
    model::SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, false).getErrorMessage(), "");
    // Ids 1 and 2 are stored with types 1 and 2. Entry 3, the "other" folder, is stored as 4, and
    // entry 4, the cloud folder, as 3.
    for (const auto& row : database.getAllPaths())
        EXPECT_EQ (row.path_type, row.id == 3 ? 4 : row.id == 4 ? 3 : row.id);
}

// Contrasts flagged, unflagged and rowless records in one modified-only save. A flagged record
// without an id is passed over and stays flagged while the save still succeeds; an id that matches
// no row fails the whole save, as a later test shows.
TEST_F (LibraryDataTest, ModifiedOnlySaveWritesFlaggedRecordsAndKeepsFailuresFlagged)
{
    auto saved = makeMap (20);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");
    auto data = load (mapFile);

    bool changed = false;
    // Record 8 starts with rating 2, which the first save did not keep, so it was loaded as 0 and
    // the like counts as a change.
    ASSERT_EQ (data->setSampleRating (8, true, changed), "");
    EXPECT_TRUE (changed);
    data->records[5].category = "cowbell";
    data->records[5].modified = true;
    data->records[5].file_name = "renamed.wav";
    // Changed without setting the flag, so the file must keep the old name.
    data->records[6].file_name = "unflagged change.wav";
    data->records.push_back (data->records[0]);
    data->records.back().id = -1;
    data->records.back().modified = true;

    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, *data, true).getErrorMessage(), "");
    EXPECT_FALSE (data->records[8].modified);
    EXPECT_FALSE (data->records[5].modified);
    EXPECT_TRUE (data->records.back().modified) << "a record without a row cannot be updated";

    const auto reloaded = load (mapFile);
    ASSERT_EQ (reloaded->records.size(), 20u);
    EXPECT_EQ (reloaded->records[8].rating, 1);
    EXPECT_EQ (reloaded->records[5].category, "cowbell");
    EXPECT_EQ (reloaded->records[5].file_name, "renamed.wav");
    EXPECT_EQ (reloaded->records[6].file_name, saved.records[6].file_name);
}

TEST_F (LibraryDataTest, AFailedSaveLeavesThePreviousFileWhole)
{
    auto saved = makeMap (120);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");
    const auto before = load (mapFile);

    auto replacement = makeMap (40);
    // Stage, record count and ids all differ from the stored map, so any part of the failed save
    // that reached the file would show.
    replacement.setAnalysisStage (2);
    // The save is refused over this label, although the records themselves are valid.
    replacement.categoryLabels[""] = {};
    for (auto& record : replacement.records)
        record.id = 12345;

    EXPECT_EQ (LibraryData::saveToMapFile (mapFile, replacement, false).getErrorMessage(), "Could not save the map \"map\": No category name set");
    EXPECT_EQ (replacement.records[0].id, 12345) << "ids of a rolled-back rewrite are not handed out";

    const auto after = load (mapFile);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getAnalysisStage(), 3);
    ASSERT_EQ (after->records.size(), 120u);
    for (size_t i = 0; i < after->records.size(); ++i)
    {
        EXPECT_EQ (after->records[i].id, before->records[i].id);
        EXPECT_EQ (after->records[i].file_name, before->records[i].file_name);
    }
    EXPECT_EQ (after->categoryLabels.size(), 5u);
    EXPECT_EQ (after->pathEntries.size(), 4u);
}

TEST_F (LibraryDataTest, ARecordThatCannotBeWrittenFailsTheWholeSaveAndSaysWhichMapAndWhy)
{
    auto saved = makeMap (120);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");
    const auto before = load (mapFile);

    // One way to make a save fail: damage alters a fresh copy of the stored map, modifiedOnly
    // selects the kind of save, and why is text the error must contain.
    struct Case
    {
        const char* name;
        std::function<void (LibraryData&)> damage;
        bool modifiedOnly;
        const char* why;
    };
    const Case cases[] {
        { "a sample without a file name", [] (LibraryData& d) { d.records[70].file_name.clear(); }, false, "No file name set" },
        { "a sample in no folder", [] (LibraryData& d) { d.records[3].path_id = -1; }, false, "No path set" },
        { "a folder of no type", [] (LibraryData& d) { d.pathEntries[9] = { LibraryData::noPath, "/nowhere" }; }, false, "No path type set" },
        { "an update of a row gone meanwhile",
          [] (LibraryData& d)
          {
              // Record 10 is a valid update placed ahead of the failing one. After the rollback
              // its flag must still be set, or the change would be missed by the next
              // modified-only save.
              d.records[10].modified = true;
              // The stored map has 120 rows, and none of them has this id.
              d.records[11].id = 99999;
              d.records[11].modified = true;
          },
          true, "Could not find sample with given ID" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy per case keeps the damage from piling up and leaves before intact as the
        // reference. The file is shared by all cases, so each one also starts from what the
        // previous failure left behind.
        auto replacement = *before;
        replacement.setAnalysisStage (2);
        c.damage (replacement);

        const auto result = LibraryData::saveToMapFile (mapFile, replacement, c.modifiedOnly).getErrorMessage();
        EXPECT_TRUE (result.startsWith ("Could not save the map \"map\": ")) << result;
        EXPECT_TRUE (result.contains (c.why)) << result;
        // Only the modified-only case is really tested here; for full saves the second half makes
        // the condition true.
        EXPECT_TRUE (replacement.records[10].modified || ! c.modifiedOnly) << "a rolled-back update stays to be written";

        const auto after = load (mapFile);
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->getAnalysisStage(), 3);
        ASSERT_EQ (after->records.size(), 120u);
        for (size_t i = 0; i < after->records.size(); ++i)
        {
            EXPECT_EQ (after->records[i].id, before->records[i].id);
            EXPECT_EQ (after->records[i].file_name, before->records[i].file_name);
        }
        EXPECT_EQ (after->pathEntries.size(), 4u);
    }
}

TEST_F (LibraryDataTest, ASaveOnADiskThatFillsMidSaveSaysSoAndLeavesThePreviousMapWhole)
{
    auto saved = makeMap (60);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");
    // Asks for the feature vectors explicitly, since they are compared after the failed save as
    // well.
    const auto before = load (mapFile, true);

    auto bigger = makeMap (4000);
    // Declared outside the block so that the message outlives the size limit, which covers nothing
    // but the save.
    juce::String result;
    {
        // Room for a few hundred more records: the disk fills part-way through the samples.
        const quarn_test::ScopedFileSizeLimit fullDisk (static_cast<rlim_t> (mapFile.getSize() + 64 * 1024));
        result = LibraryData::saveToMapFile (mapFile, bigger, false).getErrorMessage();
    }
    EXPECT_TRUE (result.startsWith ("Could not save the map \"map\": ")) << result;
    EXPECT_EQ (bigger.records[0].id, -1) << "ids of a rolled-back save are not handed out";

    const auto after = load (mapFile, true);
    ASSERT_NE (after, nullptr);
    ASSERT_EQ (after->records.size(), 60u);
    for (size_t i = 0; i < after->records.size(); ++i)
    {
        EXPECT_EQ (after->records[i].file_name, before->records[i].file_name);
        EXPECT_EQ (after->records[i].dna, before->records[i].dna);
    }
    EXPECT_EQ (after->categoryLabels.size(), 5u);
}

// Here the data is valid and the failure comes from a competing connection, so the save must undo
// work that was already written within its transaction.
TEST_F (LibraryDataTest, ACommitThatFailsRollsTheSaveBack)
{
    auto saved = makeMap (50);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");

    {
        // A reader in the middle of its transaction keeps the writer from committing.
        const auto reader = quarn_test::openRawMapFile (mapFile);
        // BEGIN alone takes no lock in SQLite; the SELECT after it acquires the shared lock, and
        // the open transaction holds it until COMMIT. Without either statement the writer would be
        // free to commit.
        reader->exec ("BEGIN");
        EXPECT_EQ (reader->execAndGet ("SELECT COUNT(*) FROM Samples").getInt(), 50);

        auto replacement = makeMap (10);
        replacement.records[0].modified = true;
        EXPECT_EQ (LibraryData::saveToMapFile (mapFile, replacement, false).getErrorMessage(), "Could not save the map \"map\": database is locked");
        EXPECT_EQ (replacement.records[0].id, -1);
        reader->exec ("COMMIT");
    }

    const auto after = load (mapFile);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->records.size(), 50u);
}

// A full save replaces the rows and numbers them anew: the first gives ids 1 to 650, the second
// 651 to 1300. The new ids must reach the records in memory, otherwise the modified-only save at
// the end would look for row 601 instead of 1251 when updating record 600.
TEST_F (LibraryDataTest, FullRewriteGivesEveryRecordItsNewRow)
{
    auto data = makeMap (650);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, data, false).getErrorMessage(), "");
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, data, false).getErrorMessage(), "");
    EXPECT_EQ (data.records.front().id, 651);
    EXPECT_EQ (data.records.back().id, 1300);

    data.records[600].rating = 1;
    data.records[600].modified = true;
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, data, true).getErrorMessage(), "");
    EXPECT_EQ (load (mapFile)->records[600].rating, 1);
}

TEST_F (LibraryDataTest, LoadChecksVersionAndStage)
{
    // The save takes a modifiable reference, to which a plain temporary would not bind.
    // Dereferencing the unique_ptr gives an lvalue that lives until the end of the statement.
    EXPECT_EQ (LibraryData::saveToMapFile (juce::File(), *std::make_unique<LibraryData>(), false).getErrorMessage(), "No map file name given");

    std::unique_ptr<LibraryData> data;
    EXPECT_EQ (LibraryData::loadFromMapFile (folder.getChildFile ("none.qnmap2"), data, false).getErrorMessage(), "Could not find library file.");
    EXPECT_EQ (LibraryData::loadFromMapFile (folder.get(), data, false).getErrorMessage(), "Could not find library file.");

    auto saved = makeMap (3);
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, saved, false).getErrorMessage(), "");

    const std::pair<const char*, const char*> versions[] {
        { "999", "Map file was saved with a new version of Quarn. Please update your app to load this." },
        { "1001", model::SampleMapDatabase::newerVersionMessage },
        { "", "Map file is corrupt" },
    };
    for (const auto& [version, message] : versions)
    {
        setStoredSetting ("version", version);
        EXPECT_EQ (LibraryData::loadFromMapFile (mapFile, data, false).getErrorMessage(), message);
        EXPECT_EQ (data, nullptr);
    }

    // The loop above left a version that load rejects, so an accepted one has to be put back
    // before the stages can be tried.
    setStoredSetting ("version", "1000");
    // A stage that is out of range or not a number is read as 0 and the load still succeeds. "4"
    // must remain the last entry, because the checks after the loop need a file at stage 4.
    const std::pair<const char*, int> stages[] { { "7", 0 }, { "-1", 0 }, { "x", 0 }, { "3", 3 }, { "4", 4 } };
    for (const auto& [text, stage] : stages)
    {
        setStoredSetting ("analysis_stage", text);
        EXPECT_EQ (load (mapFile)->getAnalysisStage(), stage) << text;
    }

    EXPECT_TRUE (load (mapFile, false)->records[0].dna.empty()) << "stage 4 loads without feature vectors";
    EXPECT_EQ (load (mapFile, true)->records[0].dna.size(), 41u);
}

TEST_F (LibraryDataTest, RatingsNeedACompleteMap)
{
    LibraryData data;
    // Starts as true to prove that a refused call resets it.
    bool changed = true;
    EXPECT_EQ (data.setSampleRating (0, true, changed), "No sample data in library.");
    EXPECT_FALSE (changed);
    EXPECT_EQ (data.clearRatings (nullptr), "No sample data in library.");

    data = makeMap (6);
    data.setAnalysisStage (2);
    EXPECT_EQ (data.setSampleRating (0, true, changed), "Analysis hasn't completed yet.");
    EXPECT_EQ (data.clearRatings (nullptr), "Analysis hasn't completed yet.");
    data.setAnalysisStage (3);
    // Six records make 0 to 5 the valid indexes. The next call converts -1 to the largest size_t,
    // which must be rejected the same way.
    EXPECT_EQ (data.setSampleRating (6, true, changed), "Invalid sample ID");
    EXPECT_EQ (data.setSampleRating (size_t (-1), true, changed), "Invalid sample ID");

    EXPECT_EQ (data.setSampleRating (0, true, changed), "");
    EXPECT_TRUE (changed);
    // Clears the flag by hand so that the repeated like can show it leaves both changed and
    // modified untouched.
    data.records[0].modified = false;
    EXPECT_EQ (data.setSampleRating (0, true, changed), "");
    EXPECT_FALSE (changed);
    EXPECT_FALSE (data.records[0].modified);

    // Taking a like back leaves no rating: the map stores only likes, so "disliked" would be lost on save.
    EXPECT_EQ (data.setSampleRating (0, false, changed), "");
    EXPECT_TRUE (changed);
    EXPECT_EQ (data.records[0].rating, 0);
    // Likes record 0 again so that clearRatings has something to clear there.
    EXPECT_EQ (data.setSampleRating (0, true, changed), "");

    std::vector<int> cleared { 99 };
    EXPECT_EQ (data.clearRatings (&cleared), "");
    // Holds record indexes, not row ids, and the earlier 99 is gone because the list is replaced.
    // The ratings were 1, 1, 2, 0, 1, 2, so only index 3 had nothing to clear.
    EXPECT_EQ (cleared, (std::vector<int> { 0, 1, 2, 4, 5 }));
    EXPECT_EQ (data.clearRatings (&cleared), "");
    EXPECT_TRUE (cleared.empty());
}

TEST (LibraryDataText, ColoursAndSampleReferences)
{
    // Text is alpha first, then red, green and blue. At y = 1 both x values give the same blue.
    const std::tuple<float, float, const char*> colours[] {
        { 0.0f, 0.0f, "ffff0000" }, { 1.0f, 0.0f, "ff008000" }, { -1.0f, 1.0f, "ff0000ff" }, { 1.0f, 1.0f, "ff0000ff" }
    };
    for (const auto& [x, y, text] : colours)
        EXPECT_EQ (LibraryData::getColourText (x, y), text);

    LibraryData data;
    data.setMapFile (juce::File ("/maps/My Map.qnmap2"));
    data.pathEntries[1] = { LibraryData::absoluteFolder, "C:\\Samples" };
    data.pathEntries[2] = { LibraryData::relativeFolder, "near/" };
    data.pathEntries[3] = { LibraryData::cloudFolder, "https://x.org/base|drums" };
    data.pathEntries[4] = { LibraryData::cloudFolder, "no separator" };
    data.pathEntries[5] = { LibraryData::absoluteFolder, "/odd|dir" };
    data.pathEntries[6] = { LibraryData::absoluteFolder, "" };
    data.pathEntries[7] = { LibraryData::cloudFolder, "https://x.org/base|../.." };

    // Sets only the path id and file name, so the references below follow from these two, the path
    // entries and the location of the map file.
    auto reference = [&] (int pathId, const char* fileName)
    {
        LibrarySample record;
        record.path_id = pathId;
        record.file_name = fileName;
        return data.getSampleFilePath (record);
    };

    // Without a matching path entry, the file name is returned as it is.
    EXPECT_EQ (reference (-1, "loose.wav"), "loose.wav");
    EXPECT_EQ (reference (9, "loose.wav"), "loose.wav");
    // Backslashes in the folder become forward slashes.
    EXPECT_EQ (reference (1, "kick.wav"), "C:/Samples/kick.wav");
    // Relative entries start from the folder holding the map, here /maps, and the trailing slash
    // in "near/" is not doubled.
    EXPECT_EQ (reference (2, "kick.wav"), "/maps/near/kick.wav");
    // In a PACK reference the folder goes in front of the second field, the pack file, and not in
    // front of the whole text.
    EXPECT_EQ (reference (1, "PACK|kits/a.qdkp|Samples/x.wav"), "PACK|C:/Samples/kits/a.qdkp|Samples/x.wav");
    // A "|" inside the folder name is escaped, since that character separates the fields of the
    // reference.
    EXPECT_EQ (reference (5, "PACK|a.qdkp|x.wav"), "PACK|/odd&#124;dir/a.qdkp|x.wav");
    // The entry splits at "|" into base address and sub-path, the file name into stem and
    // extensions. The result lists the base address, the map path without its extension, the
    // sub-path joined to the stem, and the extensions. If either separator is absent, the result
    // is empty.
    EXPECT_EQ (reference (3, "kick|wav,ogg"), "URL|https://x.org/base|/maps/My Map|drums/kick|wav,ogg");
    EXPECT_EQ (reference (3, "kick.wav"), "");
    EXPECT_EQ (reference (4, "kick|wav"), "");
    // A leading slash is dropped, so the name stays below its folder instead of becoming an
    // absolute path.
    EXPECT_EQ (reference (1, "/lead.wav"), "C:/Samples/lead.wav");
    EXPECT_EQ (reference (6, "\\sub\\k.wav"), "sub/k.wav");
    // Stems and sub-paths of remote samples never lead out of the map's "_Samples" folder.
    EXPECT_EQ (reference (3, "../../../evil|wav"), "");
    EXPECT_EQ (reference (7, "kick|wav"), "");

    EXPECT_EQ (data.getFolderPathOfRelativeEntry (data.pathEntries[2]), juce::File ("/maps/near"));
    // An entry of another type yields an empty File.
    EXPECT_EQ (data.getFolderPathOfRelativeEntry (data.pathEntries[1]), juce::File());
    EXPECT_EQ (data.getFolderPathOfPackEntry (data.pathEntries[3]), juce::File ("/maps/My Map_Samples/drums"));
    // Without a separator there is no sub-path, leaving the "_Samples" folder itself.
    EXPECT_EQ (data.getFolderPathOfPackEntry (data.pathEntries[4]), juce::File ("/maps/My Map_Samples"));
    EXPECT_TRUE (data.hasCloudPathEntries());
    EXPECT_EQ (analysis::getMapFileExtension(), "qnmap2");

    data.categoryMembers["kick"] = { 1, 4, 7 };
    data.removeSampleFromCategory ("kick", 4);
    // Neither a sample that is not in the category nor a category that has no members may disturb
    // the "kick" list, which loses only 4.
    data.removeSampleFromCategory ("kick", 5);
    data.removeSampleFromCategory ("snare", 1);
    EXPECT_EQ (data.categoryMembers["kick"], (std::vector<int> { 1, 7 }));
}
} // namespace
