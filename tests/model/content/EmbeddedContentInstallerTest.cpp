#include "model/content/EmbeddedContentInstaller.h"

#include "model/content/ContentObject.h"
#include "model/map/Map.h"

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
    quarn_test::TemporaryFolder folder;
    juce::File content = folder.getChildFile ("content");
    juce::File maps = content.getChildFile (model::getMapsFolderName());
    juce::File target = maps.getChildFile (model::Map::builtInMapFileName);
};

TEST_F (EmbeddedMapInstall, WritesTheMapOnceAndNeverReplacesIt)
{
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_EQ (bytesOf (target), model::getEmbeddedMapData());
    EXPECT_GT (model::getEmbeddedMapData().getSize(), 100000u);
    EXPECT_EQ (maps.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    ASSERT_TRUE (target.replaceWithText ("the user's own changes"));
    EXPECT_TRUE (model::installEmbeddedMapFile (content).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "the user's own changes");
}

TEST_F (EmbeddedMapInstall, ReportsWhatStandsInTheWay)
{
    ASSERT_TRUE (target.createDirectory());
    EXPECT_EQ (model::installEmbeddedMap (content), "Could not install map file");
    EXPECT_TRUE (target.isDirectory());

    ASSERT_TRUE (maps.deleteRecursively());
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

TEST_F (EmbeddedMapInstall, AFailedWriteLeavesNoMapBehind)
{
    ASSERT_TRUE (maps.createDirectory());
    // A folder in place of the side file makes the write fail before the map is complete.
    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");
    ASSERT_TRUE (partial.getChildFile ("blocker").create());

    EXPECT_EQ (model::installEmbeddedMap (content), "Could not install map file");
    EXPECT_FALSE (target.exists());

    ASSERT_TRUE (partial.deleteRecursively());
    EXPECT_EQ (model::installEmbeddedMap (content), "");
    EXPECT_EQ (bytesOf (target), model::getEmbeddedMapData());
}
} // namespace
