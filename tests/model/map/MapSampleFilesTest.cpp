/*
 * Fetches, counts and exports the sample files that belong to a map, using real files in a
 * temporary folder and a local HTTP server. Cloud samples are downloaded into a folder beside the
 * map file, named after it with "_Samples" added. A download runs on after the call that starts
 * it, so the tests wait for its progress value or for the server's requests. The export tests use
 * local samples whose content tells where each copy came from.
 */
#include "MapFixtures.h"

#include "network/FileDownload.h"

#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TestHttpServer;

/** A cloud map file inside the folder whose samples come from the base address, each given
    as "<stem>|<extensions>" below the cloud folder "kit". */
std::unique_ptr<model::Map> makeCloudMap (const juce::File& mapFile, const juce::String& remoteBase, const juce::StringArray& files)
{
    // The map file is set on the data because makeOpenMap derives the element's path from it, and
    // the samples folder is found from that path.
    auto data = std::make_unique<analysis::LibraryData>();
    data->setMapFile (mapFile);
    data->pathEntries[2] = { analysis::LibraryData::cloudFolder, remoteBase + "|kit" };

    for (const auto& file : files)
    {
        analysis::LibrarySample record;
        record.path_id = 2;
        record.category = "kick";
        record.file_name = file.toStdString();
        data->records.push_back (record);
    }

    return quarn_test::makeOpenMap (std::move (data));
}

// Gives 4 * n bytes, since the repeated text has four characters.
juce::String wavBytes (int n) { return juce::String::repeatedString ("RIFF", n); }

// Allows downloads from the local server's host during a test and resets the settings afterwards,
// as they are not held by any object of the test.
class MapSampleFiles : public ::testing::Test
{
protected:
    MapSampleFiles() { network::setDownloadSettings ({ { "127.0.0.1" }, {} }); }
    ~MapSampleFiles() override { network::setDownloadSettings ({}); }

    bool waitForProgress (model::Map& map, double value)
    {
        // The value is compared exactly, which works for 0.0 and 1.0 because these are set as such
        // and not summed up.
        return quarn_test::pumpUntil ([&] { return (double) map.cloudDownloadProgress.getValue() == value; }, 10000);
    }

    quarn_test::TemporaryFolder folder;
    juce::File mapFile = folder.getChildFile ("Maps/My Map.qnmap2");
    juce::File samples = folder.getChildFile ("Maps/My Map_Samples/kit");
};

TEST_F (MapSampleFiles, DownloadsOnlyMissingCloudFilesInsideTheSamplesFolder)
{
    // The server is declared before the map in these tests, so the map and its download are gone
    // before the server is.
    TestHttpServer server ([] (const TestHttpServer::Request& request) { return TestHttpServer::serveBytes (request, wavBytes (100), false); });
    auto map = makeCloudMap (mapFile, server.getBaseAddress() + "My Map",
                             { "Kick 1|wav,ogg", "Snare|wav,ogg", "Here|wav,ogg", "../../escape|wav,ogg", "bad?name|wav,ogg" });
    ASSERT_TRUE (samples.createDirectory());
    ASSERT_TRUE (samples.getChildFile ("Here.wav").replaceWithText ("kept"));

    // Of the five samples two are requested. "Here" already exists, "../../escape" would leave the
    // samples folder, and "bad?name" is no usable file name. The first extension, wav, is the one
    // asked for.
    map->downloadHighQualitySamples();
    ASSERT_TRUE (waitForProgress (*map, 1.0));

    juce::StringArray paths;
    for (const auto& request : server.getRequests())
        paths.add (request.path);
    // Sorted, because the order in which the files are requested is not part of what is tested.
    paths.sort (false);
    EXPECT_EQ (paths.joinIntoString (" "), "/My+Map_Samples/kit/Kick+1.wav /My+Map_Samples/kit/Snare.wav");
    EXPECT_EQ (samples.getChildFile ("Kick 1.wav").loadFileAsString(), wavBytes (100));
    EXPECT_EQ (samples.getChildFile ("Here.wav").loadFileAsString(), "kept");
    EXPECT_FALSE (folder.getChildFile ("escape.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("Maps/escape.wav").exists());

    // Everything that could be fetched is there: a second run asks for nothing.
    map->cloudDownloadProgress.setValue (0.5, nullptr);
    // The 0.5 set above would remain if the call simply returned. With nothing left to fetch, 1.0
    // is set at once and no waiting is needed.
    map->downloadHighQualitySamples();
    EXPECT_EQ ((double) map->cloudDownloadProgress.getValue(), 1.0);
    EXPECT_EQ (server.getRequests().size(), 2u);
}

TEST_F (MapSampleFiles, AMapWithoutCloudSamplesOrDataDownloadsNothing)
{
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (4));
    map->downloadHighQualitySamples();
    EXPECT_EQ ((double) map->cloudDownloadProgress.getValue(), 1.0);

    model::Map empty;
    // A map without an element must accept both calls, and its progress stays at 0.0.
    empty.downloadHighQualitySamples();
    empty.cancelHighQualityDownload();
    EXPECT_EQ ((double) empty.cloudDownloadProgress.getValue(), 0.0);
    EXPECT_FALSE (empty.areHighQualitySamplesDownloaded());
}

TEST_F (MapSampleFiles, FailedAndHalfFinishedDownloadsNeverCountAsComplete)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        if (request.path.contains ("Error"))
        {
            TestHttpServer::Reply reply;
            reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>NoSuchKey</Code></Error>";
            return reply;
        }
        auto reply = TestHttpServer::serveBytes (request, wavBytes (20000), false);
        // The body has 80000 bytes and breaks off after 30000, so the client sees a download that
        // ends too early.
        reply.truncateAfter = 30000;
        return reply;
    });
    auto map = makeCloudMap (mapFile, server.getBaseAddress() + "My Map", { "Error|wav,ogg", "Dies|wav,ogg" });

    map->downloadHighQualitySamples();
    // Progress 1.0 means that every file has been tried, not that every file arrived. Whether the
    // samples are complete is a separate question, answered from the files on disk.
    ASSERT_TRUE (waitForProgress (*map, 1.0));

    // One request for each sample: neither failure is tried again.
    EXPECT_EQ (server.getRequests().size(), 2u);
    EXPECT_FALSE (samples.getChildFile ("Error.wav").exists());
    EXPECT_FALSE (samples.getChildFile ("Dies.wav").exists());
    EXPECT_FALSE (map->areHighQualitySamplesDownloaded());
}

TEST_F (MapSampleFiles, CancelStopsTheDownloadAndASecondStartIsIgnored)
{
    TestHttpServer server ([] (const TestHttpServer::Request& request)
    {
        auto reply = TestHttpServer::serveBytes (request, wavBytes (100), false);
        // The delay keeps the first download unfinished while the second start and the cancel take
        // place.
        reply.delayMilliseconds = 2000;
        return reply;
    });
    auto map = makeCloudMap (mapFile, server.getBaseAddress() + "My Map", { "Slow|wav,ogg" });

    map->downloadHighQualitySamples();
    EXPECT_EQ ((double) map->cloudDownloadProgress.getValue(), 0.0);
    // The request has to reach the server first. Otherwise the count below could not show that the
    // second start was ignored.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return server.getRequests().size() == 1; }));
    map->downloadHighQualitySamples();
    map->cancelHighQualityDownload();

    EXPECT_EQ ((double) map->cloudDownloadProgress.getValue(), 0.0);
    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_FALSE (samples.getChildFile ("Slow.wav").exists());
}

TEST_F (MapSampleFiles, CompletenessCountsFilesOfTheSamplesFolder)
{
    const auto check = [&] (const juce::String& mapName, int samplesInMap, int filesOnDisk)
    {
        // The counts in the folder name keep the cases apart. Cases with equal counts differ in
        // the map name, and so in their samples folder.
        const auto file = folder.getChildFile (juce::String (samplesInMap) + "_" + juce::String (filesOnDisk) + "/" + mapName);
        auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (samplesInMap));
        map->getLibraryElement()->setResourcePath (model::ResourcePath (file.getFullPathName()));
        const auto samplesFolder = file.getSiblingFile (file.getFileNameWithoutExtension() + "_Samples");
        for (int i = 0; i < filesOnDisk; ++i)
            samplesFolder.getChildFile ("sub/" + juce::String (i) + ".wav").create();
        // An unfinished download must not count. With 99 files and this one there are 100 entries,
        // yet the map is not complete.
        samplesFolder.getChildFile ("sub/unfinished.wav.partial").create();
        return map->areHighQualitySamplesDownloaded();
    };

    EXPECT_TRUE (check ("Drums.qnmap2", 100, 100));
    EXPECT_FALSE (check ("Drums.qnmap2", 100, 99));
    // The built-in map is accepted with one file missing. Other map names get no such allowance,
    // as the next line shows.
    EXPECT_TRUE (check (model::Map::builtInMapFileName, 100, 99));
    EXPECT_FALSE (check ("tessarin_quarn_map_001.qnmap2", 100, 99));
    EXPECT_FALSE (check ("None.qnmap2", 1, 0));

    // A map of no samples cannot fail for lack of files, so these refusals come from the
    // reference: a pack, a URL and a relative path have no samples folder beside them.
    auto map = quarn_test::makeOpenMap (quarn_test::makeLibraryData (0));
    for (const auto& reference : { model::ResourcePath::createPackPath ("/packs/a.qdkp", "m.qnmap2"),
                                   model::ResourcePath::createUrlPath ("https://x", "/m", "m", "qnmap2"), juce::String ("relative/m.qnmap2") })
    {
        map->getLibraryElement()->setResourcePath (model::ResourcePath (reference));
        EXPECT_FALSE (map->areHighQualitySamplesDownloaded()) << reference;
    }
}

/** Samples on disk: records 0 and 1 are liked, 0 and 2 share a file name and category. */
std::unique_ptr<model::Map> makeLocalMap (const juce::File& sampleFolder)
{
    auto data = std::make_unique<analysis::LibraryData>();
    data->pathEntries[1] = { analysis::LibraryData::absoluteFolder, sampleFolder.getFullPathName() };
    const char* const files[][2] = { { "a/kick.wav", "kick" }, { "b/snare.wav", "snare" }, { "c/kick.wav", "kick" }, { "missing.wav", "tom" } };

    for (const auto& [file, category] : files)
    {
        analysis::LibrarySample record;
        record.path_id = 1;
        record.file_name = file;
        record.category = category;
        // The size is read before the record is added, so it is the record's own index.
        record.rating = data->records.size() < 2 ? 1 : 0;
        if (juce::String (file) != "missing.wav")
        {
            sampleFolder.getChildFile (file).create();
            // Each file contains its own relative path, which shows later which of the two
            // kick.wav files was copied. "missing.wav" gets a record but no file.
            sampleFolder.getChildFile (file).replaceWithText (file);
        }
        data->records.push_back (record);
    }

    auto map = quarn_test::makeOpenMap (std::move (data));
    map->getLibraryElement()->name.setValue ("Drums", nullptr);
    return map;
}

TEST_F (MapSampleFiles, ExportsLikedSamplesReplacingFilesOfTheSameName)
{
    auto map = makeLocalMap (folder.getChildFile ("samples"));
    const auto destination = folder.getChildFile ("liked");

    // The destination has to exist already. This export does not create it.
    map->exportSampleFiles (destination);
    EXPECT_FALSE (destination.exists());

    ASSERT_TRUE (destination.createDirectory());
    ASSERT_TRUE (destination.getChildFile ("kick.wav").replaceWithText ("old"));
    map->exportSampleFiles (destination);
    EXPECT_EQ (destination.getChildFile ("kick.wav").loadFileAsString(), "a/kick.wav");
    EXPECT_EQ (destination.getChildFile ("snare.wav").loadFileAsString(), "b/snare.wav");
    // Two entries, for the two liked records. The kick.wav from folder "c" is not liked, so it
    // does not compete for the name.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (MapSampleFiles, ExportsByCategoryKeepingWhatIsThere)
{
    auto map = makeLocalMap (folder.getChildFile ("samples"));
    const auto destination = folder.getChildFile ("by category");

    // This export creates its destination and takes all samples, liked or not. Records 0 and 2
    // both want "Drums_kick/kick.wav", and the first one keeps it.
    map->exportSamplesByCategory (destination);
    EXPECT_EQ (destination.getChildFile ("Drums_kick/kick.wav").loadFileAsString(), "a/kick.wav");
    EXPECT_EQ (destination.getChildFile ("Drums_snare/snare.wav").loadFileAsString(), "b/snare.wav");
    // The category's folder is made even though its one sample has no file to copy.
    EXPECT_TRUE (destination.getChildFile ("Drums_tom").isDirectory());

    destination.getChildFile ("Drums_snare/snare.wav").replaceWithText ("mine");
    map->exportSamplesByCategory (destination);
    EXPECT_EQ (destination.getChildFile ("Drums_snare/snare.wav").loadFileAsString(), "mine");

    // Names from the map file never lead outside the destination.
    map->getLibraryElement()->name.setValue ("../../out", nullptr);
    map->exportSamplesByCategory (destination);
    EXPECT_FALSE (folder.getChildFile ("out_kick").exists());
    // Three folders from the first name and three from the changed one: the new ones were created
    // inside the destination too.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findDirectories), 6);
}
} // namespace
