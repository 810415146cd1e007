/*
 * Decides which file of a map sample may be deleted, and keeps the list of folders chosen on this
 * computer that this decision depends on. The folder named in the map is not enough: the file must
 * really lie in a chosen folder, and it must be an audio file of the given formats. The first test
 * builds a folder tree with links leading out of it and tries one condition after another. The
 * second checks the stored text of chosen folders on its own.
 */
#include "model/analysis/LibraryData.h"
#include "model/map/MapSampleDeletion.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A map whose one folder is the whole temporary home, as a map received from someone else
    may name: samples chosen on this computer lie in "Samples", everything else is the user's. */
struct ReceivedMap
{
    ReceivedMap()
    {
        data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, home.get().getFullPathName() };
        samples.getChildFile ("Kicks").createDirectory();
        samples.getChildFile ("Kicks/kick.wav").create();
        samples.getChildFile ("Kicks/kit.qdkp").create();
        samples.getChildFile ("Kicks/kick.flac").create();
        home.get().getChildFile ("Documents/letter.wav").create();
        elsewhere.get().getChildFile ("precious.wav").create();
        // The link is made at the path in the argument and points to the folder it is called on.
        // "escape" leads out of the map's folder altogether, while the linked "Documents" below
        // stays in it but leaves "Samples".
        elsewhere.get().createSymbolicLink (samples.getChildFile ("Kicks/escape"), true);
        home.get().getChildFile ("Documents").createSymbolicLink (samples.getChildFile ("Documents"), true);
    }

    /** The record of a file named relative to the map's folder, and the pad's path of it. */
    int addRecord (const juce::String& relativePath)
    {
        analysis::LibrarySample record;
        record.id = (int) data.records.size() + 1;
        record.path_id = 1;
        record.file_name = relativePath.toStdString();
        data.records.push_back (record);
        // Records are only appended, so the returned index stays valid while further cases add
        // theirs.
        return (int) data.records.size() - 1;
    }

    // The two folders come before "samples", whose initial value is taken from "home".
    quarn_test::TemporaryFolder home, elsewhere;
    juce::File samples = home.get().getChildFile ("Samples");
    analysis::LibraryData data;
};
} // namespace

TEST (MapSampleDeletion, OnlyAudioFilesInsideAFolderChosenOnThisComputerAreDeleted)
{
    ReceivedMap map;
    const juce::StringArray chosen { map.samples.getFullPathName() };

    struct Case
    {
        const char* what;
        juce::String relativePath;
        juce::StringArray chosenFolders;
        juce::String formats;
        bool deletable;
    };
    // Most cases differ from an accepted one in a single point. "Samples/Documents/letter.wav",
    // for example, begins with the chosen folder as text, but the link takes it to the user's own
    // documents.
    const Case cases[] {
        { "a sample in a chosen folder", "Samples/Kicks/kick.wav", chosen, "wav,aif,aiff", true },
        { "a file of the map's folder outside every chosen one", "Documents/letter.wav", chosen, "wav", false },
        { "any file while nothing was chosen here", "Samples/Kicks/kick.wav", {}, "wav", false },
        { "a file reached through a link out of the chosen folder", "Samples/Kicks/escape/precious.wav", chosen, "wav", false },
        { "a file reached through a linked folder inside it", "Samples/Documents/letter.wav", chosen, "wav", false },
        { "a kit file the map's formats name", "Samples/Kicks/kit.qdkp", chosen, "wav,qdkp", false },
        { "an audio file of another format than the map's", "Samples/Kicks/kick.flac", chosen, "wav", false },
        { "an audio file of the map's formats in upper case", "Samples/Kicks/kick.flac", chosen, "WAV,FLAC", true },
        { "a chosen folder given as a relative path", "Samples/Kicks/kick.wav", { "Samples" }, "wav", false },
    };

    for (const auto& c : cases)
    {
        const auto index = map.addRecord (c.relativePath);
        // The pad's path is worked out from the record itself, so the two agree and cannot be the
        // cause of a refusal.
        const auto padPath = map.data.getSampleFilePath (map.data.records[(size_t) index]);
        juce::String reason;
        const auto file = model::findDeletableMapSampleFile (map.data, index, padPath, c.chosenFolders, c.formats, reason);
        // The answer is either a file and no reason, or no file and a reason.
        EXPECT_EQ (file != juce::File(), c.deletable) << c.what << ": " << reason;
        EXPECT_EQ (reason.isEmpty(), c.deletable) << c.what;
        if (c.deletable)
        {
            EXPECT_TRUE (file.existsAsFile()) << c.what;
            // Just the names are compared, so the result may spell the folder part differently
            // from the pad's path.
            EXPECT_EQ (file.getFileName(), juce::File (padPath).getFileName()) << c.what;
        }
    }
}

TEST (MapSampleDeletion, ChosenFoldersAreKeptOncePerLine)
{
    // The relative path is dropped, and so is the one with a line break, which would be read back
    // as two folders. The second call adds just "/c", because "/a/Samples" is already stored.
    auto stored = model::addChosenMapFolders ({}, { "/a/Samples", "relative", "/b/One\nTwo" });
    stored = model::addChosenMapFolders (stored, { "/a/Samples", "/c" });
    EXPECT_EQ (model::readChosenMapFolders (stored), (juce::StringArray { "/a/Samples", "/c" }));
}
