/*
 * Checks the reader of a text container of sample rows: version and stage header lines,
 * comma-separated rows, then a closing EOF marker. The first tests pass strings through read() and
 * compare the returned text, where an empty string means success, along with the LibraryData it
 * filled. Later tests put files on disk and load them by map path, plain or enciphered with
 * Blowfish. The key is shared state, so the test that changes it has to put it back.
 */
#include "model/analysis/ResultsContainer.h"
#include "support/TestHelpers.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
using analysis::LibraryData;
using quarn_test::TemporaryFolder;

const juce::String corrupt ("Corrupt File");
const juce::String paused ("Analysis was paused/exited at the file build stage and we can't resume from that.");
const juce::String later ("You are trying to load a map made in a later version of Quarn.  You need to upgrade Quarn.");

juce::String read (const juce::String& text, std::unique_ptr<LibraryData>& data)
{
    // The stream refers to the UTF-8 bytes of text without copying them, which holds because text
    // outlives this call.
    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return analysis::readResultsContainer (stream, data);
}

juce::MemoryBlock encipher (const juce::String& text, const juce::String& key)
{
    // Works on a copy, which encrypt() pads to the next multiple of eight bytes and enciphers in
    // place.
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()).encrypt (block);
    return block;
}

// Nine fields; the third can be free text because version 1 takes no dna from it. The version 3
// row has ten: a quoted path with a comma in it, dna as hex in third place and show_on_map at the
// end.
const juce::String versionOneRow ("/kits/kick.wav,kick,ignored,0.25,-0.5,0.1,0.2,1,1012.5\n");
const juce::String versionThreeRow ("\"/kits/a, b.wav\",snare,0000803f00000040,1.5,2.5,0.3,0.4,0,1000,0\n");

// An empty error marks a case that must load. Stage and records are compared in those cases alone,
// so the zeros in the failing rows carry no meaning.
struct TableCase
{
    const char* name;
    juce::String text;
    juce::String error;
    int stage;
    size_t records;
};

TEST (ResultsContainer, ReadsEveryVersionAndRefusesWhatEndsEarlyOrLies)
{
    // One bad row refuses the whole container, even after a good one, as in "row cut short". No
    // rows at all is valid as long as the header line is complete: a header, a line break and EOF
    // load zero records, while "stage:3EOF" is corrupt.
    const TableCase cases[] {
        { "version 1, stage 4 read as 3", "stage:4\n" + versionOneRow + "EOF", {}, 3, 1 },
        { "version 2", "version:2\nstage:2\n" + versionOneRow + versionOneRow + "EOF", {}, 2, 2 },
        { "version 3 keeps stage 4", "version:3\nstage:4\n" + versionThreeRow + "EOF", {}, 4, 1 },
        { "CRLF lines", "stage:3\r\n" + versionOneRow.replace ("\n", "\r\n") + "EOF", {}, 3, 1 },
        { "last row without line break", "stage:3\n" + versionOneRow.trimEnd() + "EOF", {}, 3, 1 },
        { "header then EOF", "version:3\nstage:1\nEOF", {}, 1, 0 },
        { "later version", "version:4\nstage:3\n" + versionThreeRow + "EOF", later, 0, 0 },
        { "stage 0", "stage:0\n" + versionOneRow + "EOF", paused, 0, 0 },
        { "unknown header", "level:3\n" + versionOneRow + "EOF", paused, 0, 0 },
        { "missing EOF", "stage:3\n" + versionOneRow, corrupt, 0, 0 },
        { "cut inside the marker", "stage:3\n" + versionOneRow + "EO", corrupt, 0, 0 },
        { "shorter than the marker", "EO", corrupt, 0, 0 },
        { "only the marker", "EOF", corrupt, 0, 0 },
        { "header without line break", "stage:3EOF", corrupt, 0, 0 },
        { "version 3 row in a version 2 container", "version:2\nstage:3\n" + versionThreeRow + "EOF", corrupt, 0, 0 },
        { "row cut short", "stage:3\n" + versionOneRow + "/kits/snare.wav,snare,x,0.1\nEOF", corrupt, 0, 0 },
        { "text where a number belongs", "stage:3\n/k.wav,kick,x,zero,0,0,0,0,1000\nEOF", corrupt, 0, 0 },
        { "non-finite position", "stage:3\n/k.wav,kick,x,1e99,0,0,0,0,1000\nEOF", corrupt, 0, 0 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        std::unique_ptr<LibraryData> data;
        EXPECT_EQ (read (test.text, data), test.error);

        if (test.error.isNotEmpty())
        {
            // data was null before the read, so this shows that a refused container hands out no
            // half-filled object.
            EXPECT_EQ (data, nullptr);
            continue;
        }

        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->getAnalysisStage(), test.stage);
        EXPECT_EQ (data->records.size(), test.records);
    }
}

TEST (ResultsContainer, FillsRecordsFromTheirFields)
{
    std::unique_ptr<LibraryData> data;
    ASSERT_EQ (read ("version:3\nstage:3\n" + versionThreeRow
                         + "'/kits/hat.wav',\"hihat_closed\",0000803f,-1,-2,0.5,0.6,2,990.5,1\nEOF",
                     data),
               juce::String());
    ASSERT_EQ (data->records.size(), 2u);

    const auto& quoted = data->records[0];
    EXPECT_EQ (quoted.file_name, "/kits/a, b.wav");
    EXPECT_EQ (quoted.category, "snare");
    // The 16 hex digits hold two little-endian 32-bit floats: 0000803f gives 1.0 and 00000040
    // gives 2.0.
    EXPECT_EQ (quoted.dna, (std::vector<double> { 1.0, 2.0 }));
    EXPECT_FLOAT_EQ (quoted.tsne_x, 1.5f);
    EXPECT_FLOAT_EQ (quoted.tsne_y, 2.5f);
    EXPECT_FLOAT_EQ (quoted.colour_x, 0.3f);
    EXPECT_FLOAT_EQ (quoted.colour_y, 0.4f);
    EXPECT_EQ (quoted.rating, 0);
    EXPECT_FLOAT_EQ (quoted.preference, 1000.0f);
    EXPECT_FALSE (quoted.show_on_map);
    EXPECT_EQ (quoted.id, -1);
    EXPECT_EQ (quoted.path_id, -1);
    EXPECT_FALSE (quoted.modified);

    const auto& hat = data->records[1];
    EXPECT_EQ (hat.file_name, "/kits/hat.wav");
    EXPECT_EQ (hat.category, "hihat_closed");
    EXPECT_EQ (hat.rating, 2);
    EXPECT_FLOAT_EQ (hat.preference, 990.5f);
    EXPECT_TRUE (hat.show_on_map);

    // Reading into data again can replace the object that quoted and hat refer to, so neither may
    // be used from here on. A row without the tenth column counts as shown on the map.
    ASSERT_EQ (read ("stage:3\n" + versionOneRow + "EOF", data), juce::String());
    EXPECT_TRUE (data->records[0].dna.empty());
    EXPECT_TRUE (data->records[0].show_on_map);
    EXPECT_EQ (data->records[0].rating, 1);
}

TEST (ResultsContainer, EndCheckRestoresThePosition)
{
    juce::MemoryInputStream stream ("stage:3\nEOF", 11, false);
    // Position 4 is neither start nor end, so a check that left the stream at either would be
    // noticed.
    stream.setPosition (4);
    EXPECT_EQ (analysis::checkResultsContainerEnd (stream), juce::String());
    EXPECT_EQ (stream.getPosition(), 4);

    juce::MemoryInputStream damaged ("stage:3\nEOX", 11, false);
    EXPECT_EQ (analysis::checkResultsContainerEnd (damaged), corrupt);
}

TEST (ResultsContainer, LoadsTheEncipheredFileBeforeThePlainOne)
{
    TemporaryFolder folder;
    const auto map = folder.getChildFile ("Old Map.qmap");
    const auto enciphered = map.withFileExtension ("qrz");
    const auto plain = map.withFileExtension ("txt");
    std::unique_ptr<LibraryData> data;

    EXPECT_EQ (analysis::loadResultsContainer (map, data), "File does not exist.");
    // This path doesn't exist either, yet the answer differs, so the extension is judged before
    // existence.
    EXPECT_EQ (analysis::loadResultsContainer (map.withFileExtension ("qnmap2"), data), "Deprecated");

    ASSERT_TRUE (plain.replaceWithText ("stage:3\n" + versionOneRow + "EOF"));
    ASSERT_EQ (analysis::loadResultsContainer (map, data), juce::String());
    EXPECT_EQ (data->records.size(), 1u);
    EXPECT_EQ (data->getMapFile(), map);

    // Both files now exist. Two rows and stage 4, against one row and stage 3 in the plain file,
    // tell which one was read.
    const auto bytes = encipher ("version:3\nstage:4\n" + versionThreeRow + versionThreeRow + "EOF",
                                 analysis::getResultsContainerKey());
    ASSERT_TRUE (enciphered.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (analysis::loadResultsContainer (map, data), juce::String());
    EXPECT_EQ (data->getAnalysisStage(), 4);
    EXPECT_EQ (data->records.size(), 2u);
}

TEST (ResultsContainer, RefusesEncipheredFilesThatDoNotDecipher)
{
    TemporaryFolder folder;
    const auto map = folder.getChildFile ("Old Map.qmap");
    const auto enciphered = map.withFileExtension ("qrz");
    const juce::String text ("stage:3\n" + versionOneRow + "EOF");
    std::unique_ptr<LibraryData> data;

    const auto otherKey = encipher (text, "111111111");
    ASSERT_TRUE (enciphered.replaceWithData (otherKey.getData(), otherKey.getSize()));
    EXPECT_EQ (analysis::loadResultsContainer (map, data), corrupt);
    EXPECT_EQ (data, nullptr);

    auto truncated = encipher (text, analysis::getResultsContainerKey());
    // The 66 bytes of text were padded to 72. Dropping one block leaves 64, still a multiple of
    // eight, but takes the padding and the last two letters of the marker with it.
    truncated.setSize (truncated.getSize() - 8);
    ASSERT_TRUE (enciphered.replaceWithData (truncated.getData(), truncated.getSize()));
    EXPECT_EQ (analysis::loadResultsContainer (map, data), corrupt);

    // 61 bytes are not a whole number of blocks, so this cut already shows in the size.
    ASSERT_TRUE (enciphered.replaceWithData (truncated.getData(), truncated.getSize() - 3));
    EXPECT_EQ (analysis::loadResultsContainer (map, data), corrupt);
    EXPECT_EQ (data, nullptr);
}

TEST (ResultsContainer, KeyIsASettingOfNineDigits)
{
    const auto original = analysis::getResultsContainerKey();
    EXPECT_EQ (original.length(), 9);
    EXPECT_TRUE (original.containsOnly ("0123456789"));

    analysis::setResultsContainerKeyNumber (42);
    EXPECT_EQ (analysis::getResultsContainerKey(), "000000042");
    // Puts the key back for the other tests in the process. Nine digits reach at most 999999999,
    // which fits a uint32.
    analysis::setResultsContainerKeyNumber ((juce::uint32) original.getLargeIntValue());
    EXPECT_EQ (analysis::getResultsContainerKey(), original);
}
} // namespace
