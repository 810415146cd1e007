#include "SampleMapDatabase.h"

#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "model/map/MapFileKey.h"
#include "model/map/MapFileReading.h"
#include "model/map/SqleetVfs.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace model
{
namespace
{
    /** The model blob a map file may hold before it counts as damaged. */
    constexpr data::InputLimits modelLimits { size_t (256) << 20, 0, 0 };

    /** The number a version text starts with, as the framework reads it but saturating: the
        framework's own reading overflows on a long run of digits. */
    juce::int64 readVersionNumber (const juce::String& text)
    {
        constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 1;
        auto p = text.trimStart().getCharPointer();
        const auto negative = *p == '-';

        if (negative || *p == '+')
            ++p;

        juce::int64 value = 0;

        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            value = std::min (limit, value * 10 + (*p - '0'));

        return negative ? -value : value;
    }

    /** Where SQLite keeps the map's journal: beside the file its name leads to. */
    std::string journalPathOf (const juce::File& file)
    {
        std::error_code error;
        const auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
        return (error ? file.getFullPathName().toStdString() : real.native()) + "-journal";
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    /** Empty when nothing is at the journal's name or a regular file is, else what is there.
        Asked of the name itself, without opening it: a FIFO would hold the open for ever. */
    juce::String describeJournalPlace (const juce::File& file)
    {
        struct stat status {};
        if (::lstat (journalPathOf (file).c_str(), &status) != 0 || S_ISREG (status.st_mode))
            return {};

        const auto kind = S_ISLNK (status.st_mode) ? "a link" : S_ISDIR (status.st_mode) ? "a folder" : "a FIFO, socket or device";
        return "Map file " + quoted (file.getFullPathName()) + " cannot be opened: " + quoted (file.getFileName() + "-journal")
               + " beside it is " + kind + ", where the map's journal belongs. Move it away to open the map.";
    }

    bool hasJournal (const juce::File& file)
    {
        struct stat status {};
        return ::lstat (journalPathOf (file).c_str(), &status) == 0 && S_ISREG (status.st_mode);
    }

    /** Asked with the effective rights, which a process running as another user (or without
        the rights to pass over permissions) writes with. */
    bool isWritable (const juce::File& fileOrFolder)
    {
        return ::faccessat (AT_FDCWD, fileOrFolder.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) == 0;
    }

    /** Why a map file or its journal could not be written, when the file system tells. */
    juce::String findWhyNotWritable (const juce::File& file, bool fileMustBeWritable)
    {
        const auto folder = file.getParentDirectory();
        if (! folder.isDirectory())
            return "the folder " + quoted (folder.getFullPathName()) + " does not exist";
        if (! isWritable (folder))
            return "the folder " + quoted (folder.getFullPathName()) + " is read-only";
        if (fileMustBeWritable && file.existsAsFile() && ! isWritable (file))
            return "the file is read-only";
        return {};
    }

    /** A failed open or create in words that name the file and, where the file system tells,
        why; other failures of an open keep SQLite's text. */
    juce::String describeOpenFailure (const juce::File& file, const juce::String& reason, bool creating)
    {
        const auto why = findWhyNotWritable (file, ! creating);

        if (creating)
            return "Could not create map file " + quoted (file.getFullPathName()) + ": " + (why.isNotEmpty() ? why : reason);

        // A journal SQLite could not play back stays where it is: it holds what the write cut
        // short had not yet changed back, and only a write of the map removes it.
        if (hasJournal (file))
            return "Map file " + quoted (file.getFullPathName()) + " cannot be opened: the journal of a write cut short beside it, "
                   + quoted (file.getFileName() + "-journal") + ", could not be played back (" + (why.isNotEmpty() ? why : reason)
                   + "). The journal is kept.";

        return reason;
    }

    const char* const createStatements[] {
        "CREATE TABLE Model (id INTEGER PRIMARY KEY AUTOINCREMENT, model BLOB NOT NULL)",
        "CREATE TABLE Paths (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, path_type INTEGER NOT NULL, path TEXT NOT NULL)",
        "CREATE TABLE Samples (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_name TEXT NOT NULL, category TEXT DEFAULT NONE, "
        "tsne_x REAL, tsne_y REAL, colour TEXT, dna BLOB, show_on_map INTEGER (1) NOT NULL DEFAULT( 1 ), "
        "favorite INTEGER NOT NULL DEFAULT( 0 ), path_id INTEGER NOT NULL, FOREIGN KEY( path_id ) REFERENCES Paths( id ))",
        "CREATE TABLE CategoryLabels (category TEXT UNIQUE PRIMARY KEY NOT NULL, sample_count INTEGER DEFAULT( 0 ) NOT NULL, "
        "position_x DECIMAL NOT NULL, position_y DECIMAL NOT NULL)",
        "CREATE TABLE Settings (name TEXT NOT NULL, value TEXT NOT NULL)"
    };
} // namespace

SampleMapDatabase::SampleMapDatabase() = default;

SampleMapDatabase::~SampleMapDatabase()
{
    closeConnection();
}

//==============================================================================
void SampleMapDatabase::openConnection (const juce::File& file, int flags)
{
    closeConnection();
    database = std::make_unique<SQLite::Database> (file.getFullPathName().toStdString(), flags, 0, sqleet::getVfsName());

    if (sqleet::applyKey (database->getHandle(), MapFileKey::get()) != SQLITE_OK)
        throw SQLite::Exception ("Could not apply the map file key");

    // The library and an open map hold connections of their own to one file: a writer waits
    // for the other's transaction rather than failing at once.
    database->setBusyTimeout (busyTimeoutMilliseconds);

    // Temporary data stays in memory: on disk it would hold pages in the clear.
    database->exec ("PRAGMA temp_store = MEMORY");
}

std::unique_ptr<SQLite::Transaction> SampleMapDatabase::beginWriteTransaction()
{
    // Taking the write lock up front lets the busy timeout wait for it; a transaction that
    // only asks for it at its first write meets a second writer as a deadlock and fails.
    if (sqlite3_db_readonly (database->getHandle(), "main") == 1)
        return std::make_unique<SQLite::Transaction> (*database);

    return std::make_unique<SQLite::Transaction> (*database, SQLite::TransactionBehavior::IMMEDIATE);
}

void SampleMapDatabase::closeConnection()
{
    transaction.reset();
    database.reset();
}

juce::Result SampleMapDatabase::open (const juce::File& file, bool writable)
{
    if (const auto notAFile = data::checkRegularFile (file); notAFile.isNotEmpty())
        return juce::Result::fail (notAFile);

    if (const auto notAJournal = describeJournalPlace (file); notAJournal.isNotEmpty())
        return juce::Result::fail (notAJournal);

    try
    {
        if (! writable)
            rollBackWriteCutShort (file);

        openConnection (file, writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY);

        if (SQLite::Database::isUnencrypted (file.getFullPathName().toStdString()))
            return juce::Result::fail (corruptMessage);

        if (! database->tableExists ("Model"))
            return juce::Result::fail (corruptMessage);

        if (writable)
            if (auto result = checkSchemaVersion(); result.failed())
                return result;

        return checkVersionSetting();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (describeOpenFailure (file, e.what(), false));
    }
}

void SampleMapDatabase::rollBackWriteCutShort (const juce::File& file)
{
    if (! hasJournal (file))
        return;

    // A write the process's end cut short leaves its journal, which only a connection that may
    // write can play back; a reader alone would refuse the file until something wrote it. The
    // first read plays it back, unless it belongs to a write still under way.
    try
    {
        openConnection (file, SQLite::OPEN_READWRITE);
        database->tableExists ("Model");
    }
    catch (const std::exception&)
    {
        // A file this program may not write stays as it is, for the read to judge.
    }

    closeConnection();
}

juce::Result SampleMapDatabase::checkSchemaVersion()
{
    auto version = database->execAndGet ("PRAGMA user_version").getInt();

    if (version > schemaVersion)
        return juce::Result::fail (newerVersionMessage);

    if (version < schemaVersion)
    {
        const auto upgrade = beginWriteTransaction();

        if (version == 0)
        {
            database->exec ("ALTER TABLE Samples ADD COLUMN favorite INTEGER DEFAULT(0)");
            version = 1;
        }

        database->exec ("PRAGMA user_version = " + std::to_string (version));
        upgrade->commit();
    }

    return juce::Result::ok();
}

juce::Result SampleMapDatabase::checkVersionSetting()
{
    // A map whose settings cannot be read is refused whole: they say how to read the rest.
    SQLite::Statement settings (*database, "SELECT name, value FROM Settings");
    size_t numSettings = 0;

    while (settings.executeStep())
    {
        map_file::checkRowCount (++numSettings);
        std::string text;

        for (int column = 0; column < 2; ++column)
            if (auto problem = map_file::readText (settings.getColumn (column), text); problem.isNotEmpty())
                return juce::Result::fail (juce::String (corruptMessage) + ": a setting: " + problem);
    }

    juce::String text;
    const auto readable = getSetting ("version", text).wasOk();
    const auto version = readable ? readVersionNumber (text) : -1;

    if (version == -1)
        return juce::Result::fail ("Invalid sample map version: -1");

    if (version > 1000)
        return juce::Result::fail (newerVersionMessage);

    return juce::Result::ok();
}

juce::Result SampleMapDatabase::create (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return juce::Result::fail ("No map file name given");

    if (file.existsAsFile())
    {
        const auto backup = file.withFileExtension ("backup");
        const juce::File journal (file.getFullPathName() + "-journal");

        // A journal left beside the old file belongs to it, never to the new one.
        if ((backup.exists() && ! backup.deleteFile()) || ! file.moveFileTo (backup)
            || (journal.existsAsFile() && ! journal.moveFileTo (juce::File (backup.getFullPathName() + "-journal"))))
            return juce::Result::fail ("Could not create backup of existing map database");
    }

    try
    {
        openConnection (file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createSchema();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        closeConnection();
        return juce::Result::fail (describeOpenFailure (file, e.what(), true));
    }
}

void SampleMapDatabase::createSchema()
{
    // Every page keeps room for its nonce and tag.
    int reserve = sqleet::reservedBytes;

    if (sqlite3_file_control (database->getHandle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK)
        throw SQLite::Exception ("Could not reserve page space for encryption");

    database->exec ("PRAGMA page_size = " + std::to_string (sqleet::pageSize));

    SQLite::Transaction schema (*database);

    for (const auto* statement : createStatements)
        database->exec (statement);

    database->exec ("PRAGMA user_version = " + std::to_string (schemaVersion));
    schema.commit();
}

juce::Result SampleMapDatabase::close()
{
    if (database == nullptr)
        return juce::Result::fail ("No map is open");

    auto result = transaction != nullptr ? commitTransaction() : juce::Result::ok();
    closeConnection();
    return result;
}

bool SampleMapDatabase::isOpen() const noexcept
{
    return database != nullptr;
}

juce::Result SampleMapDatabase::beginTransaction()
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (transaction != nullptr)
        return juce::Result::fail ("Transaction already open.");

    try
    {
        transaction = beginWriteTransaction();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::commitTransaction()
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (transaction == nullptr)
        return juce::Result::fail ("No open Transaction to end.");

    try
    {
        transaction->commit();
        transaction.reset();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        transaction.reset();
        return juce::Result::fail (e.what());
    }
}

void SampleMapDatabase::abandon()
{
    closeConnection();
}

//==============================================================================
juce::Result SampleMapDatabase::getSetting (const juce::String& name, juce::String& value)
{
    if (database == nullptr)
        return juce::Result::fail (noMapOpen);

    SQLite::Statement query (*database, "SELECT value FROM Settings WHERE name = ? LIMIT 1");
    query.bind (1, name.toStdString());

    if (! query.executeStep())
    {
        value.clear();
        return juce::Result::fail ("Could not find given setting");
    }

    std::string text;

    if (auto problem = map_file::readText (query.getColumn (0), text); problem.isNotEmpty())
    {
        value.clear();
        return juce::Result::fail (juce::String (corruptMessage) + ": the setting \"" + name + "\": " + problem);
    }

    value = juce::String::fromUTF8 (text.data(), int (text.size()));
    return juce::Result::ok();
}

juce::Result SampleMapDatabase::getSettingOrDefault (const juce::String& name, juce::String& value, const juce::String& defaultValue)
{
    if (database == nullptr)
        return juce::Result::fail (noMapOpen);

    if (getSetting (name, value).failed())
        value = defaultValue;

    return juce::Result::ok();
}

juce::Result SampleMapDatabase::setSetting (const juce::String& name, const juce::String& value)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    SQLite::Statement remove (*database, "DELETE FROM Settings WHERE name = ?");
    remove.bind (1, name.toStdString());
    remove.exec();

    try
    {
        SQLite::Statement insert (*database, "INSERT OR REPLACE INTO Settings (name, value) VALUES (?, ?)");
        insert.bind (1, name.toStdString());
        insert.bind (2, value.toStdString());
        insert.exec();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

int SampleMapDatabase::getVersion()
{
    juce::String text;

    if (database == nullptr || getSetting ("version", text).failed())
        return -1;

    return int (std::clamp (readVersionNumber (text), juce::int64 (std::numeric_limits<int>::min()), juce::int64 (std::numeric_limits<int>::max())));
}

//==============================================================================
juce::Result SampleMapDatabase::saveModel (const juce::MemoryBlock& bytes)
{
    if (database == nullptr)
        return juce::Result::fail (noMapOpen);

    try
    {
        // The old model is only gone once the new one is in.
        std::unique_ptr<SQLite::Transaction> ownTransaction;

        if (transaction == nullptr)
            ownTransaction = beginWriteTransaction();

        database->exec ("DELETE FROM Model");
        SQLite::Statement insert (*database, "INSERT INTO Model (model) VALUES (?)");
        insert.bind (1, bytes.getData(), int (bytes.getSize()));

        if (insert.exec() != 1)
            return juce::Result::fail ("Could not save model");

        if (ownTransaction != nullptr)
            ownTransaction->commit();

        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::loadModel (juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (database == nullptr)
        return juce::Result::fail (noMapOpen);

    try
    {
        SQLite::Statement query (*database, "SELECT model FROM Model LIMIT 1");
        query.executeStep();
        const auto column = query.getColumn (0);

        if (! column.isBlob())
            return juce::Result::fail ("Could not find model data");

        if (const auto error = data::InputGuard::checkSize (size_t (column.getBytes()), modelLimits); error.isNotEmpty())
            return juce::Result::fail (juce::String (corruptMessage) + ": " + error);

        bytes.append (column.getBlob(), size_t (column.getBytes()));
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}
} // namespace model
