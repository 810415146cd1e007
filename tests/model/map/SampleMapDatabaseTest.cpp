/*
 * Checks the encrypted SQLite store behind a map file: which files it opens, how it upgrades,
 * creates and backs them up, and what it reads from damaged rows. The class under test works
 * through create or open, then calls that return a result with an error text, then close. A
 * second, raw connection to the same file prepares states that the class wouldn't write and
 * inspects what it left. The expected texts are compared exactly, so changing a message means
 * changing it here. The last test lets several connections write to one file from different
 * threads.
 */
#include "MapFileFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <gmock/gmock.h>

#include <array>
#include <numeric>
#include <thread>

namespace
{
using model::SampleMapDatabase;
using quarn_test::TemporaryFolder;

// Each test gets its own temporary folder and map path. The folder has to be declared before the
// path, because the path is initialised from it.
class SampleMapDatabaseTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    juce::File mapFile = folder.getChildFile ("map.qnmap2");

    /** A created map file holding a "version" setting, left open. */
    void createReadableMap (SampleMapDatabase& database)
    {
        // A failed ASSERT in this helper leaves only the helper, and the test that called it goes
        // on.
        ASSERT_EQ (database.create (mapFile).getErrorMessage(), "");
        // Without this setting the file couldn't be opened again: a missing version is refused as
        // -1.
        ASSERT_EQ (database.setSetting ("version", "1000").getErrorMessage(), "");
    }

    int readUserVersion()
    {
        // Reads the schema number that SQLite keeps in the file header, which is separate from the
        // "version" row in Settings. The connection is a temporary and closes with the statement.
        return quarn_test::openRawMapFile (mapFile)->execAndGet ("PRAGMA user_version").getInt();
    }

    bool hasFavoriteColumn()
    {
        auto database = quarn_test::openRawMapFile (mapFile);
        // The table function gives one row for each column, so the count is 1 if the column exists
        // and 0 if not.
        return database->execAndGet ("SELECT COUNT(*) FROM pragma_table_info('Samples') WHERE name = 'favorite'").getInt() == 1;
    }
};

// A file is refused if it is unencrypted, written with another key, missing or without a path.
// None of these may leave a new file behind, even when opened for writing.
TEST_F (SampleMapDatabaseTest, RefusesPlainFilesWrongKeysAndMissingFiles)
{
    {
        // An ordinary database with fitting tables and a valid version, so only the lack of
        // encryption can be the reason for the refusal. The block closes it before the map code
        // opens the file.
        SQLite::Database plain (mapFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        plain.exec ("CREATE TABLE Model (id INTEGER PRIMARY KEY AUTOINCREMENT, model BLOB NOT NULL)");
        plain.exec ("CREATE TABLE Settings (name TEXT NOT NULL, value TEXT NOT NULL)");
        plain.exec ("INSERT INTO Settings VALUES ('version', '1000')");
    }

    SampleMapDatabase database;
    EXPECT_EQ (database.open (mapFile, false).getErrorMessage(), "Map file is corrupt");
    EXPECT_EQ (database.open (mapFile, true).getErrorMessage(), "Map file is corrupt");

    const auto keyed = folder.getChildFile ("keyed.qnmap2");
    {
        // The other key applies only inside this block. It is declared before the writer, so it is
        // still in force when the writer is destroyed.
        const model::MapFileKey::ScopedOverride otherKey ("0123456789012345678901234567890123456789");
        SampleMapDatabase writer;
        ASSERT_EQ (writer.create (keyed).getErrorMessage(), "");
        ASSERT_EQ (writer.setSetting ("version", "1000").getErrorMessage(), "");
        ASSERT_EQ (writer.close().getErrorMessage(), "");
    }
    // This is SQLite's own text. With the wrong key the decrypted header doesn't look like a
    // database.
    EXPECT_EQ (database.open (keyed, true).getErrorMessage(), "file is not a database");
    EXPECT_NE (database.open (folder.getChildFile ("missing.qnmap2"), true).getErrorMessage(), "");
    EXPECT_NE (database.open (juce::File(), true).getErrorMessage(), "");
    // The open above asked for write access, which must not create a missing file.
    EXPECT_FALSE (folder.getChildFile ("missing.qnmap2").exists());
}

// The upgrade to 1 adds the favorite column, and only a file at 0 that is opened for writing gets
// it. Files at 1 and 2 keep their number. A file at 3 is too new to be written but may still be
// read.
TEST_F (SampleMapDatabaseTest, UpgradesOnlyVersionZeroAndOnlyWhenWritable)
{
    struct Case
    {
        int storedVersion;
        bool writable;
        const char* result;
        int versionAfter;
        bool hasFavorite;
    };

    // The first two rows start from the same file. Writable, it goes from 0 to 1 and gains the
    // column. Read-only, it opens without an error but stays at 0 without the column.
    const Case cases[] {
        { 0, true, "", 1, true },
        { 0, false, "", 0, false },
        { 1, true, "", 1, true },
        { 2, true, "", 2, true },
        { 3, true, SampleMapDatabase::newerVersionMessage, 3, true },
        { 3, false, "", 3, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "user_version " << c.storedVersion << (c.writable ? " writable" : " read-only"));
        mapFile.deleteFile();
        quarn_test::writeMapFileAtVersion (mapFile, c.storedVersion);

        SampleMapDatabase database;
        EXPECT_EQ (database.open (mapFile, c.writable).getErrorMessage(), c.result);
        // After a refused open there may be nothing to close, so the result isn't checked. The
        // connection must be gone before the raw one looks at the file.
        database.close().getErrorMessage();

        EXPECT_EQ (readUserVersion(), c.versionAfter);
        EXPECT_EQ (hasFavoriteColumn(), c.hasFavorite);
    }

    // An upgraded file keeps its rows, with the new column at 0, and is not upgraded twice.
    mapFile.deleteFile();
    quarn_test::writeMapFileAtVersion (mapFile, 0);
    SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, true).getErrorMessage(), "");
    std::vector<SampleMapDatabase::DB_Sample> rows;
    ASSERT_EQ (database.forEachSample ([&] (const auto& row) { rows.push_back (row); }, 10).getErrorMessage(), "");
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].file_name, "kick.wav");
    EXPECT_FALSE (rows[0].favorite);
    database.close().getErrorMessage();
    // SQLite refuses to add a column that exists, so running the upgrade again would make this
    // open fail.
    ASSERT_EQ (database.open (mapFile, true).getErrorMessage(), "");
    database.close().getErrorMessage();
    EXPECT_EQ (readUserVersion(), 1);
}

// The highest version accepted is 1000, and 1001 is reported as newer. A missing row counts as -1.
// A number too long for an integer must count as newer too, and must not wrap round to a small or
// negative value that would pass or give the wrong message.
TEST_F (SampleMapDatabaseTest, ChecksTheVersionSetting)
{
    const std::pair<std::optional<std::string>, juce::String> cases[] {
        { std::nullopt, "Invalid sample map version: -1" },
        { "-1", "Invalid sample map version: -1" },
        { "1001", SampleMapDatabase::newerVersionMessage },
        { "abc", "" },
        { "1000", "" },
        { "999", "" },
        { "99999999999999999999999", SampleMapDatabase::newerVersionMessage },
    };

    for (const auto& [setting, result] : cases)
    {
        SCOPED_TRACE (setting.value_or ("(none)"));
        mapFile.deleteFile();
        quarn_test::writeMapFileAtVersion (mapFile, 2, setting);
        SampleMapDatabase database;
        EXPECT_EQ (database.open (mapFile, true).getErrorMessage(), result);
    }
}

// Creating over an existing map moves the old one aside under the extension .backup. The new file
// starts at schema version 2 with its tables present and empty.
TEST_F (SampleMapDatabaseTest, CreateKeepsTheOldFileAsBackupAndMakesAnEmptyEncryptedMap)
{
    quarn_test::writeMapFileAtVersion (mapFile, 2);

    SampleMapDatabase database;
    ASSERT_EQ (database.create (mapFile).getErrorMessage(), "");
    // Closed first, because the checks below read the file directly from disk.
    ASSERT_EQ (database.close().getErrorMessage(), "");

    const auto backup = folder.getChildFile ("map.backup");
    ASSERT_TRUE (backup.existsAsFile());
    SampleMapDatabase old;
    ASSERT_EQ (old.open (backup, false).getErrorMessage(), "");
    int count = 0;
    EXPECT_EQ (old.getSampleCount (count).getErrorMessage(), "");
    // The one sample of the file written at the start, so the backup is the old map and not the
    // new one.
    EXPECT_EQ (count, 1);

    // Looks at the first bytes of the file, where an unencrypted SQLite database carries a
    // readable signature.
    EXPECT_FALSE (SQLite::Database::isUnencrypted (mapFile.getFullPathName().toStdString()));
    EXPECT_EQ (readUserVersion(), 2);
    auto raw = quarn_test::openRawMapFile (mapFile);
    for (const auto* table : { "Model", "Paths", "Samples", "CategoryLabels", "Settings" })
    {
        EXPECT_TRUE (raw->tableExists (table)) << table;
        EXPECT_EQ (raw->execAndGet (std::string ("SELECT COUNT(*) FROM ") + table).getInt(), 0) << table;
    }
}

// An object that isn't a plain file at the journal's name must lead to a clear refusal, whether
// the map is opened for reading or for writing. Once it is moved away, the map opens as before.
TEST_F (SampleMapDatabaseTest, WhatStandsAtTheJournalsNameIsCheckedBeforeAnyOpen)
{
    {
        SampleMapDatabase database;
        createReadableMap (database);
    }
    // SQLite looks for the rollback journal under the name of the database file with this ending.
    const juce::File journal (mapFile.getFullPathName() + "-journal");
    const auto target = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (target.replaceWithText ("x"));

    const struct
    {
        const char* kind;
        std::function<bool()> make;
        // Says whether a raw SQLite read is expected to fail as well. The link is left out of that
        // check.
        bool stopsSqlite;
    } cases[] {
        { "a FIFO, socket or device", [&] { return quarn_test::makeFifo (journal); }, true },
        { "a folder", [&] { return journal.createDirectory().wasOk(); }, true },
        { "a link", [&] { return target.createSymbolicLink (journal, true); }, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.kind;
        const auto expected = "Map file \"" + mapFile.getFullPathName() + "\" cannot be opened: \"map.qnmap2-journal\" beside it is "
                              + c.kind + ", where the map's journal belongs. Move it away to open the map.";
        for (const auto writable : { false, true })
            EXPECT_EQ (quarn_test::returnsInTime ("open", [&] { return SampleMapDatabase().open (mapFile, writable).getErrorMessage(); }), expected)
                << c.kind << (writable ? ", writable" : "");

        // Below the check, no open of SQLite's waits on what is there either.
        if (c.stopsSqlite)
        {
            EXPECT_ANY_THROW (quarn_test::returnsInTime ("raw read", [&]
                                                         {
                                                             auto raw = quarn_test::openRawMapFile (mapFile);
                                                             return raw->execAndGet ("SELECT COUNT(*) FROM Settings").getInt();
                                                         }))
                << c.kind;
        }

        // A folder needs the recursive call. For the link only the link itself is removed, not the
        // file it points to.
        ASSERT_TRUE (journal.isDirectory() ? journal.deleteRecursively() : journal.deleteFile()) << c.kind;
        EXPECT_EQ (SampleMapDatabase().open (mapFile, false).getErrorMessage(), "") << c.kind;
    }
}

// The message names the map file and the folder that is to blame, with a different reason for a
// read-only folder and for one that doesn't exist.
TEST_F (SampleMapDatabaseTest, AMapThatCannotBeCreatedNamesItsFileAndWhy)
{
    const auto readOnly = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto file = readOnly.getChildFile ("new.qnmap2");
    {
        const quarn_test::ScopedFilePermissionsApply permissionsApply;
        EXPECT_EQ (SampleMapDatabase().create (file).getErrorMessage(),
                   "Could not create map file \"" + file.getFullPathName() + "\": the folder \"" + readOnly.getFullPathName()
                       + "\" is read-only");
    }
    ASSERT_TRUE (readOnly.setReadOnly (false));

    const auto missing = folder.getChildFile ("missing/new.qnmap2");
    EXPECT_EQ (SampleMapDatabase().create (missing).getErrorMessage(), "Could not create map file \"" + missing.getFullPathName() + "\": the folder \""
                                                         + missing.getParentDirectory().getFullPathName() + "\" does not exist");
}

// A default juce::File has no path. The refusal must also leave the object closed.
TEST_F (SampleMapDatabaseTest, RefusesAnEmptyFileName)
{
    SampleMapDatabase database;
    EXPECT_NE (database.create (juce::File()).getErrorMessage(), "");
    EXPECT_FALSE (database.isOpen());
}

// Samples are read in batches by id. The result must not depend on the batch size, and gaps
// between ids may cost neither rows nor time.
TEST_F (SampleMapDatabaseTest, ReadsSamplesInIdRangesOverHoles)
{
    SampleMapDatabase database;
    createReadableMap (database);
    // Returns the ids in the order in which they were delivered, so the comparisons below check
    // order and duplicates too.
    auto collect = [&] (int batchSize)
    {
        std::vector<int> ids;
        EXPECT_EQ (database.forEachSample ([&] (const auto& row) { ids.push_back (row.id); }, batchSize).getErrorMessage(), "");
        return ids;
    };

    EXPECT_TRUE (collect (1000).empty());

    // One transaction for all inserts. Without it SQLite would commit each of the 2500 rows
    // separately.
    ASSERT_EQ (database.beginTransaction().getErrorMessage(), "");
    for (int i = 0; i < 2500; ++i)
    {
        SampleMapDatabase::DB_Sample sample;
        sample.file_name = "x.wav";
        sample.path_id = 1;
        ASSERT_EQ (database.insertSample (sample).getErrorMessage(), "");
    }
    ASSERT_EQ (database.commitTransaction().getErrorMessage(), "");

    std::vector<int> expected (2500);
    std::iota (expected.begin(), expected.end(), 1);
    // With 1000 the last batch is only half full. With 7 there are 357 full batches, 2499 rows,
    // and a last one with a single row, so both ends of a range are tested.
    EXPECT_EQ (collect (1000), expected);
    EXPECT_EQ (collect (7), expected);

    // Ids 5, 7 and 3000, and one far beyond: each once, without walking the empty ranges.
    auto handle = quarn_test::openRawMapFile (mapFile);
    handle->exec ("DELETE FROM Samples WHERE id NOT IN (5, 7)");
    handle->exec ("INSERT INTO Samples (id, file_name, path_id) VALUES (3000, 'late.wav', 1)");
    handle->exec ("INSERT INTO Samples (id, file_name, path_id) VALUES (2000000000, 'far.wav', 1)");
    // Closes the raw connection before the map code reads its changes.
    handle.reset();
    EXPECT_EQ (collect (1000), (std::vector<int> { 5, 7, 3000, 2000000000 }));
    // With batches of 1, stepping through each possible id would mean two billion queries. The
    // reader has to jump to the next id that exists.
    EXPECT_EQ (collect (1), (std::vector<int> { 5, 7, 3000, 2000000000 }));

    // Arguments are checked before reading. A size of 0 could never move forward through the ids.
    EXPECT_EQ (database.forEachSample (nullptr, 10).getErrorMessage(), "No callback supplied");
    EXPECT_EQ (database.forEachSample ([] (const auto&) {}, 0).getErrorMessage(), "Invalid batch size");
    SampleMapDatabase closed;
    EXPECT_EQ (closed.forEachSample ([] (const auto&) {}, 10).getErrorMessage(), "No connection to database.");
}

// Writes each kind of row and reads it back, along with the refusals for incomplete, unknown and
// duplicate entries.
TEST_F (SampleMapDatabaseTest, StoresSamplesPathsLabelsSettingsAndTheModel)
{
    SampleMapDatabase database;
    createReadableMap (database);

    SampleMapDatabase::DB_Sample sample;
    sample.file_name = "snare.wav";
    sample.path_id = 2;
    sample.category = "snare";
    // Both positions can be held exactly in binary, so they can be compared without a tolerance.
    sample.tsne_x = 1.5f;
    sample.tsne_y = -2.25f;
    sample.dna = { 0.5, -1.0, 3.25 };
    sample.colour = "ff008000";
    sample.favorite = true;
    sample.show_on_map = false;
    ASSERT_EQ (database.insertSample (sample).getErrorMessage(), "");
    // The insert writes the new row's id back into the sample it was given.
    EXPECT_EQ (sample.id, 1);

    std::vector<SampleMapDatabase::DB_Sample> rows;
    ASSERT_EQ (database.forEachSample ([&] (const auto& row) { rows.push_back (row); }, 10).getErrorMessage(), "");
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].file_name, "snare.wav");
    EXPECT_EQ (rows[0].category, "snare");
    EXPECT_EQ (rows[0].dna, sample.dna);
    EXPECT_EQ (rows[0].tsne_y, -2.25f);
    EXPECT_TRUE (rows[0].favorite);
    EXPECT_FALSE (rows[0].show_on_map);
    EXPECT_EQ (rows[0].colour, "") << "the colour is written, never read";

    // Two different failures: 99 is a possible id without a row, while -1 is refused as no id at
    // all.
    sample.id = 99;
    EXPECT_EQ (database.updateSample (sample).getErrorMessage(), "Could not find sample with given ID");
    sample.id = -1;
    EXPECT_EQ (database.updateSample (sample).getErrorMessage(), "Sample has invalid ID.");
    sample.file_name.clear();
    EXPECT_EQ (database.insertSample (sample).getErrorMessage(), "No file name set");

    // Type 1 needs a path text. Type 2 may have an empty one, which the file lookup resolves to
    // the map's own folder.
    EXPECT_EQ (database.insertPath ({ 1, 1, "" }).getErrorMessage(), "No absolute path set");
    EXPECT_EQ (database.insertPath ({ 1, 0, "/x" }).getErrorMessage(), "No path type set");
    EXPECT_EQ (database.insertPath ({ -1, 1, "/x" }).getErrorMessage(), "Path ID has not been set");
    EXPECT_EQ (database.insertPath ({ 2, 2, "" }).getErrorMessage(), "");
    // Id 2 is taken by the line above. The refused inserts leave nothing, so one path remains in
    // the end.
    EXPECT_NE (database.insertPath ({ 2, 1, "/dup" }).getErrorMessage(), "");
    EXPECT_EQ (database.updatePath ({ 7, 1, "/x" }).getErrorMessage(), "Could not find Path with given ID");
    EXPECT_EQ (database.getAllPaths().size(), 1u);

    EXPECT_EQ (database.insertCategoryLabel ({ "", 1, 0.0f, 0.0f }).getErrorMessage(), "No category name set");
    EXPECT_EQ (database.insertCategoryLabel ({ "kick", 4, 0.5f, -0.5f }).getErrorMessage(), "");
    // A category can have only one label, so the second insert fails and the count of 4 from the
    // first one stays.
    EXPECT_NE (database.insertCategoryLabel ({ "kick", 1, 0.0f, 0.0f }).getErrorMessage(), "");
    ASSERT_EQ (database.getAllCategoryLabels().size(), 1u);
    EXPECT_EQ (database.getAllCategoryLabels()[0].sample_count, 4);

    // Filled beforehand to show that a failed read clears the value, so a caller can't go on with
    // an old one.
    juce::String value ("stale");
    EXPECT_EQ (database.getSetting ("uuid", value).getErrorMessage(), "Could not find given setting");
    EXPECT_EQ (value, "");
    // A missing setting is no error here: the caller gets the fallback and an empty message.
    EXPECT_EQ (database.getSettingOrDefault ("uuid", value, "fallback").getErrorMessage(), "");
    EXPECT_EQ (value, "fallback");
    ASSERT_EQ (database.setSetting ("uuid", "a").getErrorMessage(), "");
    // Setting a name again replaces its value and adds no second entry that a later read could
    // find.
    ASSERT_EQ (database.setSetting ("uuid", "b").getErrorMessage(), "");
    EXPECT_EQ (database.getSetting ("uuid", value).getErrorMessage(), "");
    EXPECT_EQ (value, "b");
    EXPECT_EQ (database.getVersion(), 1000);

    juce::MemoryBlock model;
    // With no model stored, the message comes from the SQLite wrapper, which has no row to read
    // from.
    EXPECT_EQ (database.loadModel (model).getErrorMessage(), "No row to get a column from. executeStep() was not called, or returned false.");
    const juce::MemoryBlock bytes ("model bytes", 11);
    ASSERT_EQ (database.saveModel (bytes).getErrorMessage(), "");
    // Saving again must work on a file that already holds a model.
    ASSERT_EQ (database.saveModel (bytes).getErrorMessage(), "");
    EXPECT_EQ (database.loadModel (model).getErrorMessage(), "");
    EXPECT_EQ (model, bytes);
}

// Damaged blobs are put in through a raw connection. The sample rows stay and only their feature
// vectors come back empty, while a model that isn't a blob counts as missing.
TEST_F (SampleMapDatabaseTest, ReadsOnlyWholeFeatureVectorsAndModelBlobs)
{
    SampleMapDatabase database;
    createReadableMap (database);
    auto raw = quarn_test::openRawMapFile (mapFile);
    // A feature is a double of 8 bytes, so 12 bytes would be one and a half.
    raw->exec ("INSERT INTO Samples (file_name, path_id, dna) VALUES ('twelve.wav', 1, zeroblob(12))");
    raw->exec ("INSERT INTO Samples (file_name, path_id, dna) VALUES ('null.wav', 1, NULL)");
    // This length is a whole number of doubles, 1048576 / 8 = 131072, and is still refused, so the
    // size has an upper limit too.
    raw->exec ("INSERT INTO Samples (file_name, path_id, dna) VALUES ('huge.wav', 1, zeroblob(1048576))");
    raw->exec ("INSERT INTO Model (model) VALUES ('text')");
    raw.reset();

    std::vector<SampleMapDatabase::DB_Sample> rows;
    ASSERT_EQ (database.forEachSample ([&] (const auto& row) { rows.push_back (row); }, 10).getErrorMessage(), "");
    ASSERT_EQ (rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_TRUE (row.dna.empty()) << row.file_name;

    juce::MemoryBlock model;
    EXPECT_EQ (database.loadModel (model).getErrorMessage(), "Could not find model data");
}

// Three connections each write the same setting inside a transaction and end in different ways:
// closed, destroyed and abandoned. Only the first may reach the file, which the read at the end
// confirms.
TEST_F (SampleMapDatabaseTest, TransactionsCommitOnCloseAndRollBackOnFailureOrDestruction)
{
    {
        SampleMapDatabase database;
        createReadableMap (database);
        EXPECT_EQ (database.commitTransaction().getErrorMessage(), "No open Transaction to end.");
        ASSERT_EQ (database.beginTransaction().getErrorMessage(), "");
        // Transactions don't nest. The failed second begin leaves the first one open, and the
        // write below still belongs to it.
        EXPECT_EQ (database.beginTransaction().getErrorMessage(), "Transaction already open.");
        ASSERT_EQ (database.setSetting ("uuid", "closed").getErrorMessage(), "");
        // Closing commits the open transaction, with no separate commit needed.
        EXPECT_EQ (database.close().getErrorMessage(), "");
        EXPECT_EQ (database.close().getErrorMessage(), "No map is open");
    }
    {
        SampleMapDatabase database;
        ASSERT_EQ (database.open (mapFile, true).getErrorMessage(), "");
        ASSERT_EQ (database.beginTransaction().getErrorMessage(), "");
        // The block ends without a close, so the destructor has to roll this back.
        ASSERT_EQ (database.setSetting ("uuid", "destroyed").getErrorMessage(), "");
    }
    {
        SampleMapDatabase database;
        ASSERT_EQ (database.open (mapFile, true).getErrorMessage(), "");
        ASSERT_EQ (database.beginTransaction().getErrorMessage(), "");
        ASSERT_EQ (database.setSetting ("uuid", "abandoned").getErrorMessage(), "");
        // Drops the transaction and closes the connection in one step.
        database.abandon();
        EXPECT_FALSE (database.isOpen());
    }

    SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, false).getErrorMessage(), "");
    juce::String value;
    EXPECT_EQ (database.getSetting ("uuid", value).getErrorMessage(), "");
    EXPECT_EQ (value, "closed");
    EXPECT_EQ (database.beginTransaction().getErrorMessage(), "");
    // Beginning a transaction is allowed on a read-only connection, but the write itself raises an
    // exception and doesn't return an error result.
    EXPECT_ANY_THROW (database.setSetting ("uuid", "read-only").getErrorMessage());
}

// Type 1 is an absolute folder and type 2 is relative to the folder of the map file, so path 3
// gives sub/dir/a.wav beside the map. An entry of type 1 that isn't absolute, type 3 and an
// unknown path id all give an empty text.
TEST_F (SampleMapDatabaseTest, ResolvesStoredSampleFiles)
{
    SampleMapDatabase database;
    createReadableMap (database);
    const std::vector<SampleMapDatabase::DB_Path> paths { { 1, 1, "/abs/kit" }, { 2, 2, "" }, { 3, 2, "sub/dir" }, { 4, 1, "relative" }, { 5, 3, "x|y" } };

    auto resolve = [&] (int pathId) {
        SampleMapDatabase::DB_Sample sample;
        sample.file_name = "a.wav";
        sample.path_id = pathId;
        return database.getSampleFilePath (sample, paths);
    };

    EXPECT_EQ (resolve (1), "/abs/kit/a.wav");
    EXPECT_EQ (resolve (2), folder.getChildFile ("a.wav").getFullPathName());
    EXPECT_EQ (resolve (3), folder.getChildFile ("sub/dir/a.wav").getFullPathName());
    EXPECT_EQ (resolve (4), "");
    EXPECT_EQ (resolve (5), "");
    EXPECT_EQ (resolve (9), "");
}

// Map files are shared between users: a text that is not UTF-8 must never become a string, and
// ids must never step or size anything beyond what the file holds. A bad setting refuses the
// map; a bad row is left out and the rest is read.
TEST_F (SampleMapDatabaseTest, RefusesTextsThatAreNotUtf8AndIdsOutOfRange)
{
    // One statement that damages or extends a good file, then whether the map still opens and
    // which rows are expected from it.
    struct Case
    {
        const char* sql;
        bool opens;
        std::vector<int> pathIds;
        std::vector<std::string> fileNames;
        std::vector<std::string> labels;
    };

    // The ids sit at the limits. 4294967297 is 2^32 + 1 and would turn into path 1 if it were cut
    // to 32 bits. 2147483647, the largest 32-bit int, is valid and must be delivered, so the
    // reader may not overflow when it steps past it. The smallest and largest 64-bit ids are left
    // out.
    const Case cases[] {
        { "UPDATE Settings SET value = CAST(X'C041' AS TEXT) WHERE name = 'version'", false, {}, {}, {} },
        { "INSERT INTO Settings (name, value) VALUES ('uuid', CAST(X'F0' AS TEXT))", false, {}, {}, {} },
        { "INSERT INTO Settings (name, value) VALUES (CAST(X'80' AS TEXT), 'x')", false, {}, {}, {} },
        { "INSERT INTO Paths (id, path_type, path) VALUES (2, 1, CAST(X'2FC0AF' AS TEXT))", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Paths (id, path_type, path) VALUES (4294967297, 1, '/far')", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Samples (file_name, path_id) VALUES (CAST(X'6BED' AS TEXT), 1)", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Samples (file_name, category, path_id) VALUES ('b.wav', CAST(X'E0808F' AS TEXT), 1)", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Samples (id, file_name, path_id) VALUES (9223372036854775807, 'max.wav', 1)", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Samples (id, file_name, path_id) VALUES (-9223372036854775808, 'min.wav', 1)", true, { 1 }, { "kick.wav" }, { "kick" } },
        { "INSERT INTO Samples (id, file_name, path_id) VALUES (2147483647, 'last.wav', 1)", true, { 1 }, { "kick.wav", "last.wav" }, { "kick" } },
        { "INSERT INTO CategoryLabels (category, position_x, position_y) VALUES (CAST(X'C3' AS TEXT), 0, 0)", true, { 1 }, { "kick.wav" }, { "kick" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sql);
        mapFile.deleteFile();
        quarn_test::writeMapFileAtVersion (mapFile, 2);
        {
            auto raw = quarn_test::openRawMapFile (mapFile);
            // Gives the file a good label, so that a bad one has something beside it that must
            // survive.
            raw->exec ("INSERT INTO CategoryLabels (category, position_x, position_y) VALUES ('kick', 0.5, 0.5)");
            raw->exec (c.sql);
        }

        SampleMapDatabase database;
        const auto opened = database.open (mapFile, false).getErrorMessage();

        if (! c.opens)
        {
            // Only the start is compared, since the message may go on with details.
            EXPECT_TRUE (opened.startsWith (SampleMapDatabase::corruptMessage)) << opened;
            continue;
        }

        ASSERT_EQ (opened, "");
        std::vector<int> pathIds;
        for (const auto& path : database.getAllPaths())
            pathIds.push_back (path.id);

        std::vector<std::string> fileNames;
        EXPECT_EQ (database.forEachSample ([&] (const auto& row) { fileNames.push_back (row.file_name); }, 1000).getErrorMessage(), "");

        std::vector<std::string> labels;
        for (const auto& label : database.getAllCategoryLabels())
            labels.push_back (label.category);

        EXPECT_EQ (pathIds, c.pathIds);
        EXPECT_EQ (fileNames, c.fileNames);
        EXPECT_EQ (labels, c.labels);
    }
}

// Numbers that aren't finite must not reach the layout. A sample position falls back to -1 and a
// label position to 0, each coordinate on its own, so the label keeps its good 0.5.
TEST_F (SampleMapDatabaseTest, ReadsOnlyFiniteLayoutPositionsAndFeatures)
{
    quarn_test::writeMapFileAtVersion (mapFile, 2);
    {
        auto raw = quarn_test::openRawMapFile (mapFile);
        // 9e999 is too large for a double and becomes infinite. 1e300 fits a double but not the
        // float it is read into. The dna has the length of one whole double, so it can be refused
        // only for its value.
        raw->exec ("UPDATE Samples SET tsne_x = 9e999, tsne_y = 1e300, dna = X'000000000000F87F'");
        raw->exec ("INSERT INTO CategoryLabels (category, position_x, position_y) VALUES ('kick', -9e999, 0.5)");
    }

    SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, false).getErrorMessage(), "");
    std::vector<SampleMapDatabase::DB_Sample> rows;
    EXPECT_EQ (database.forEachSample ([&] (const auto& row) { rows.push_back (row); }, 10).getErrorMessage(), "");
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].tsne_x, -1.0f);
    EXPECT_EQ (rows[0].tsne_y, -1.0f);
    EXPECT_TRUE (rows[0].dna.empty());

    const auto labels = database.getAllCategoryLabels();
    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (labels[0].position_x, 0.0f);
    EXPECT_EQ (labels[0].position_y, 0.5f);
}
} // namespace

// A connection that meets another one's open write must wait for it and not report that the file
// is locked. It is tried first with one long transaction and then with two threads saving in turn.
TEST_F (SampleMapDatabaseTest, ConnectionsToOneFileWaitForEachOthersWrites)
{
    {
        SampleMapDatabase database;
        createReadableMap (database);
        ASSERT_EQ (database.close().getErrorMessage(), "");
    }

    // One connection holds its write open while another, on another thread, saves.
    {
        SampleMapDatabase holder;
        ASSERT_EQ (holder.open (mapFile, true).getErrorMessage(), "");
        ASSERT_EQ (holder.beginTransaction().getErrorMessage(), "");
        // Writing before the saver starts makes sure that the lock is already held when the two
        // meet.
        ASSERT_EQ (holder.setSetting ("held", "1").getErrorMessage(), "");

        // Neither empty nor an error text, so a saver that never ran can't pass as a success.
        juce::String saved = "not run";
        std::thread saver ([&] {
            SampleMapDatabase database;
            saved = database.open (mapFile, true).getErrorMessage();
            // Each step runs only if the one before it succeeded, so the text kept is that of the
            // first failure.
            if (saved.isEmpty())
                saved = database.beginTransaction().getErrorMessage();
            if (saved.isEmpty())
                saved = database.setSetting ("other", "2").getErrorMessage();
            if (saved.isEmpty())
                saved = database.close().getErrorMessage();
        });

        juce::Thread::sleep (200); // the saver meets the open transaction
        // Closing commits and gives up the lock, which lets the saver go on.
        EXPECT_EQ (holder.close().getErrorMessage(), "");
        // The text is written by the other thread and may be read only after the join.
        saver.join();
        EXPECT_EQ (saved, "");
    }

    // Two threads saving the same file over and over: every save lands.
    std::array<std::vector<juce::String>, 2> results;
    std::vector<std::thread> savers;

    // Each thread adds only to its own vector, so the results need no lock. The index is captured
    // by value because the loop goes on changing it.
    for (size_t t = 0; t < results.size(); ++t)
        savers.emplace_back ([&, t] {
            for (int i = 0; i < 15; ++i)
            {
                // A new connection for each of the 15 rounds, so opening and closing compete for
                // the file as well as writing.
                SampleMapDatabase database;
                auto result = database.open (mapFile, true).getErrorMessage();
                if (result.isEmpty())
                    result = database.beginTransaction().getErrorMessage();
                // Each thread has its own setting, while the model below is written by both.
                if (result.isEmpty())
                    result = database.setSetting ("thread" + juce::String ((int) t), juce::String (i)).getErrorMessage();
                if (result.isEmpty())
                    result = database.saveModel (juce::MemoryBlock (64, true)).getErrorMessage();
                if (result.isEmpty())
                    result = database.close().getErrorMessage();
                results[t].push_back (result);
            }
        });

    for (auto& saver : savers)
        saver.join();

    // The matcher checks all results and prints the ones that aren't empty, so a failure shows
    // SQLite's reason.
    for (const auto& threadResults : results)
        EXPECT_THAT (threadResults, ::testing::Each (juce::String()));

    SampleMapDatabase database;
    ASSERT_EQ (database.open (mapFile, false).getErrorMessage(), "");
    // One setting from each writer, read through a fresh connection, shows that none of them
    // overwrote another's work.
    for (const auto* key : { "held", "other", "thread0", "thread1" })
    {
        juce::String value;
        EXPECT_EQ (database.getSetting (key, value).getErrorMessage(), "") << key;
        EXPECT_TRUE (value.isNotEmpty()) << key;
    }
}
