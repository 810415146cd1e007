/*
 * Checks how the map embedded in the program, with the samples that go beside it, is put into a
 * content folder. Each test works in its own temporary folder, calls installEmbeddedMap and reads
 * back both its message, empty on success, and what is on disk. The samples go in before the map,
 * so a failure there leaves no map, and a map or samples folder already present is left as it is.
 * Unfinished work carries a ".partial" suffix and must be gone after a success or a failure.
 */
#include "model/content/EmbeddedContentInstaller.h"

#include "model/content/ContentObject.h"
#include "model/map/Map.h"

#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

class EmbeddedMapInstall : public ::testing::Test
{
protected:
    // Declared first: members initialise in declaration order, and the paths below are built from
    // this one.
    quarn_test::TemporaryFolder folder;
    juce::File content = folder.getChildFile ("content");
    juce::File maps = content.getChildFile (model::getMapsFolderName());
    juce::File target = maps.getChildFile (model::Map::builtInMapFileName);
    juce::File samples = maps.getChildFile (model::builtInMapSamplesFolderName);
};

TEST_F (EmbeddedMapInstall, WritesTheMapOnceAndNeverReplacesIt)
{
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_EQ (bytesOf (target), model::getEmbeddedMapData());
    // The comparison above would also hold for two empty blocks; the size bound rules that out.
    EXPECT_GT (model::getEmbeddedMapData().getSize(), 100000u);
    EXPECT_EQ (maps.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (maps.getNumberOfChildFiles (juce::File::findDirectories), 1) << "the samples beside it";

    ASSERT_TRUE (target.replaceWithText ("the user's own changes"));
    EXPECT_TRUE (model::installEmbeddedMapFile (content).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "the user's own changes");
}

TEST_F (EmbeddedMapInstall, ReportsWhatStandsInTheWay)
{
    // A folder under the map's own file name blocks the write, and must still be a folder
    // afterwards.
    ASSERT_TRUE (target.createDirectory());
    EXPECT_EQ (model::installEmbeddedMap (content), "Could not install map file");
    EXPECT_TRUE (target.isDirectory());

    ASSERT_TRUE (maps.deleteRecursively());
    // Now maps itself is a plain file, so nothing can be created inside it.
    ASSERT_TRUE (maps.create());
    const auto message = model::installEmbeddedMap (content);
    EXPECT_NE (message, "");
    EXPECT_TRUE (maps.existsAsFile());
}

TEST_F (EmbeddedMapInstall, AnUnfinishedEarlierWriteIsReplaced)
{
    ASSERT_TRUE (maps.createDirectory());
    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");
    ASSERT_TRUE (partial.replaceWithText ("cut short"));

    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_EQ (bytesOf (target), model::getEmbeddedMapData());
    EXPECT_FALSE (partial.exists());
}

TEST_F (EmbeddedMapInstall, AFullDiskLeavesNothingHalfWrittenAndSaysWhy)
{
    // Sorted, because findChildFiles promises no order and the lists are compared as a whole.
    const auto listMaps = [this]
    {
        juce::StringArray names;
        for (const auto& entry : maps.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    };

    {
        // A limit of 4096 bytes per file stands in for the full disk until the end of this block.
        const quarn_test::ScopedFileSizeLimit fullDisk (4096);
        const auto message = model::installEmbeddedMap (content);
        EXPECT_TRUE (message.startsWith ("Could not install the map's samples\n")) << message;
    }
    EXPECT_EQ (listMaps(), juce::StringArray()) << "no samples folder, whole or partial";

    // The samples in, the map itself meets the full disk.
    ASSERT_EQ (model::installEmbeddedMap (content), "");
    ASSERT_TRUE (target.deleteFile());
    const auto samples = listMaps();
    {
        const quarn_test::ScopedFileSizeLimit fullDisk (4096);
        // The samples are already in place, so only the map is written, and the message has no
        // samples line.
        EXPECT_EQ (model::installEmbeddedMap (content),
                   "Could not install map file\nCould not write " + target.getFullPathName() + ": disk full");
    }
    EXPECT_EQ (listMaps(), samples) << "no map and no side file";

    // The same call succeeds once the limit is lifted, so the failure left no obstacle behind.
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_EQ (bytesOf (target), model::getEmbeddedMapData());
}
TEST_F (EmbeddedMapInstall, TheSamplesGoBesideTheMapOnceAndNeverLookNewerThanIt)
{
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    ASSERT_TRUE (samples.isDirectory());
    const auto files = samples.findChildFiles (juce::File::findFiles, true);
    EXPECT_GT (files.size(), 300);
    EXPECT_FALSE (samples.getSiblingFile (samples.getFileName() + ".partial").exists());

    // Times from before the installation: a change check against the map's analysis sees none.
    const auto installed = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    auto folders = samples.findChildFiles (juce::File::findDirectories, true);
    // findChildFiles lists only what is inside the folder, so the folder itself is added by hand.
    folders.add (samples);
    for (const auto& item : folders)
        EXPECT_LT (item.getLastModificationTime(), installed) << item.getFullPathName();
    for (const auto& item : files)
        EXPECT_LT (item.getLastModificationTime(), installed) << item.getFullPathName();

    // The user's own changes stay, like those to the map.
    ASSERT_TRUE (files.getFirst().deleteFile());
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_FALSE (files.getFirst().exists());
}

TEST_F (EmbeddedMapInstall, SamplesThatCannotBeInstalledKeepTheMapOut)
{
    // An empty expected text also means that the map must be installed.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* expected;
    };

    const auto partial = samples.getSiblingFile (samples.getFileName() + ".partial");
    const Case cases[] {
        { "a file in the folder's place", [&] { EXPECT_TRUE (samples.create().wasOk()); }, "Could not install the map's samples" },
        { "an earlier unpacking cut short", [&] { EXPECT_TRUE (partial.getChildFile ("Kit/cut.ogg").create().wasOk()); }, "" },
    };

    for (const auto& c : cases)
    {
        // Removes what the previous case left; it also returns true when there is nothing to
        // delete, as in the first round.
        ASSERT_TRUE (content.deleteRecursively());
        ASSERT_TRUE (maps.createDirectory().wasOk());
        c.arrange();

        EXPECT_EQ (model::installEmbeddedMap (content), c.expected) << c.name;
        EXPECT_EQ (target.existsAsFile(), juce::String (c.expected).isEmpty()) << c.name;
        EXPECT_FALSE (partial.exists()) << c.name;
        if (juce::String (c.expected).isEmpty())
        {
            // The stale file must not be carried over from the partial folder into the finished
            // one.
            EXPECT_FALSE (samples.getChildFile ("Kit/cut.ogg").exists()) << c.name;
        }
    }
}
} // namespace
