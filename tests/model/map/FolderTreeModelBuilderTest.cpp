/*
 * Checks how a map's samples become a tree of folders and how ticks in that tree become a folder
 * filter. A small map is built in memory, the builder turns it into a ValueTree with names, counts
 * and hashes, and the hashes of the ticked folders then go to the map's filter model. The last
 * test covers maps that have nothing to build from.
 */
#include "MapFixtures.h"

#include "model/map/FolderTreeModelBuilder.h"
#include "model/map/MapFilterModel.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<model::Map> makeFolderMap()
{
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[7] = { analysis::LibraryData::absoluteFolder, "/Samples/Drums" };
    data->pathEntries[2] = { analysis::LibraryData::absoluteFolder, "/Loops" };
    data->pathEntries[3] = { analysis::LibraryData::absoluteFolder, "relative/folder" };
    data->pathEntries[4] = { analysis::LibraryData::otherFolder, "/Other" };

    // Ids 7 and 2 are absolute folders and give the tree its two roots. Id 3 is a relative path
    // and id 9 has no entry, so their samples do not appear in the tree; id 4 has no samples.
    const std::pair<int, const char*> samples[] = { { 7, "Kicks/kick1.wav" }, { 7, "Kicks/kick2.wav" }, { 7, "Snares/Dry/snare.wav" },
                                                    { 7, "loose.wav" }, { 2, "Kit 2/a.wav" }, { 2, "kit 10/b.wav" }, { 2, "Kit 1/c.wav" },
                                                    { 3, "x/y.wav" }, { 9, "nowhere/z.wav" } };
    for (const auto& [pathId, name] : samples)
    {
        analysis::LibrarySample sample;
        sample.path_id = pathId;
        sample.file_name = name;
        sample.category = "kick";
        data->records.push_back (sample);
    }

    data->setAnalysisStage (4);
    return quarn_test::makeOpenMap (std::move (data));
}

// Lists the direct children only, in tree order, so a comparison checks sorting and counts at
// once.
juce::String names (const juce::ValueTree& tree)
{
    juce::StringArray result;
    for (const auto& child : tree)
        result.add (child["sub_folder"].toString() + ":" + child["sample_count"].toString());
    return result.joinIntoString (",");
}
} // namespace

TEST (FolderTreeModelBuilder, BuildsSortedFoldersWithCounts)
{
    auto map = makeFolderMap();
    model::FolderTreeModelBuilder builder;

    // Starts with text in it to show that a successful build clears the error.
    juce::String error = "stale";
    juce::ValueTree tree;
    builder.buildFromMap (error, *map, tree);
    EXPECT_EQ (error, "");
    ASSERT_TRUE (tree.hasType ("FolderTreeRoot"));

    // Counts include the folders below: Drums has 2 kicks, 1 snare and loose.wav, which makes 4.
    // loose.wav lies directly in the root, so it adds to no sub-folder.
    EXPECT_EQ (names (tree), "Drums:4,Loops:3");
    const auto drums = tree.getChild (0);
    EXPECT_EQ (drums["root_folder"].toString(), "/Samples/Drums");
    EXPECT_EQ (drums.getPropertyName (0).toString(), "root_folder");
    EXPECT_EQ (names (drums), "Kicks:2,Snares:1");
    EXPECT_EQ (names (drums.getChild (1)), "Dry:1");
    // "kit 10" comes after "Kit 2"; comparing letter by letter without regard to case would put it
    // between the other two.
    EXPECT_EQ (names (tree.getChild (1)), "Kit 1:1,Kit 2:1,kit 10:1");

    const auto kicks = drums.getChild (0);
    const auto& records = map->getFilterModel()->getRecords();
    // A var holds signed 64-bit integers, so the hash is cast back to unsigned before it is
    // compared with the record's.
    EXPECT_EQ (static_cast<juce::uint64> (static_cast<juce::int64> (kicks["folder_hash"])), records[0].folderHash);
    EXPECT_EQ (model::FolderTreeModelBuilder::getFolderOfItem (kicks).getFullPathName(), "/Samples/Drums/Kicks");
    EXPECT_EQ (model::FolderTreeModelBuilder::getFolderOfItem (juce::ValueTree ("FolderItem")), juce::File());
}

TEST (FolderTreeModelBuilder, CheckedFoldersFeedTheFolderFilter)
{
    auto map = makeFolderMap();
    model::FolderTreeModelBuilder builder;
    juce::String error;
    juce::ValueTree tree;
    builder.buildFromMap (error, *map, tree);

    auto checked = model::FolderTreeModelBuilder::getCheckedFolderHashes (tree);
    EXPECT_TRUE (checked.allChecked);
    // Eight folders: Drums, Kicks, Snares, Dry, Loops and the three kits.
    EXPECT_EQ (checked.hashes.size(), 8u);

    // Only Drums itself is changed, yet its three sub-folders drop out too, leaving Loops and its
    // kits: 8 - 4 = 4.
    tree.getChild (0).setProperty ("is_checked", false, nullptr);
    checked = model::FolderTreeModelBuilder::getCheckedFolderHashes (tree);
    EXPECT_FALSE (checked.allChecked);
    EXPECT_EQ (checked.hashes.size(), 4u);

    auto& filters = *map->getFilterModel();
    // The hashes are moved into the filter, so checked.hashes must not be read after this. The 3
    // samples that pass are the ones under Loops.
    filters.addFilter (std::make_unique<model::filter::Filter_Folder> (std::move (checked.hashes)), nullptr);
    EXPECT_EQ (static_cast<int> (filters.filteredSampleCount.getValue()), 3);
}

TEST (FolderTreeModelBuilder, ReportsAMissingMapOrData)
{
    model::FolderTreeModelBuilder builder;
    // The type name serves as a marker: a failed build must leave the caller's tree as it was.
    juce::ValueTree tree ("Kept");
    juce::String error;

    model::Map map;
    builder.buildFromMap (error, map, tree);
    EXPECT_EQ (error, "No map is open.");

    // A default element gets past the "no map" check but has no usable data, which gives the
    // second error.
    map.setLibraryElement (std::make_unique<model::LibraryElement>());
    builder.buildFromMap (error, map, tree);
    EXPECT_EQ (error, "Invalid or corrupt Map.");
    EXPECT_TRUE (tree.hasType ("Kept"));
}
