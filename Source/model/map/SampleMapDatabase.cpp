#include "SampleMapDatabase.h"

#include "data/InputGuard.h"
#include "data/InputText.h"
#include "model/map/MapFileKey.h"
#include "model/map/SqleetVfs.h"
#include "platform/PathText.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace model
{
namespace
{
    /** What a map file may hold before it counts as damaged: the model blob, the texts of
        one row, the feature vector of one sample and the rows of one table. */
    constexpr data::InputLimits modelLimits { size_t (256) << 20, 0, 0 };
    constexpr data::InputLimits textLimits { size_t (64) << 10, 0, 0 };
    constexpr data::InputLimits dnaLimits { size_t (8) << 12, 0, 0 };
    constexpr int maxRowsPerTable = 1 << 21;

    constexpr const char* noMapOpen = "No map open.";
    constexpr const char* noMapToWrite = "No map open to write to.";
    constexpr const char* noConnection = "No connection to database.";

    [[noreturn]] void throwCorrupt (const juce::String& reason)
    {
        throw SQLite::Exception ((juce::String (SampleMapDatabase::corruptMessage) + ": " + reason).toStdString());
    }

    /** The one way a text leaves the map file: its bytes are checked against the size limit
        and for well-formed UTF-8 before anything makes a string of them, since the framework's
        text functions write past their buffers on malformed UTF-8. Returns the reason when the
        text is refused. */
    juce::String readText (const SQLite::Column& column, std::string& text)
    {
        text.clear();

        if (column.isNull())
            return {};

        // The text pointer first, then its length: SQLite may convert the value on the first call.
        const auto* bytes = column.getText (nullptr);
        const auto numBytes = size_t (std::max (0, column.getBytes()));

        if (auto problem = data::InputText::check (bytes, numBytes, textLimits); problem.isNotEmpty())
            return problem;

        text.assign (bytes != nullptr ? bytes : "", numBytes);
        return {};
    }

    /** A row holding a text that cannot be read is left out of what the map shows; the rest of
        the map still opens. */
    void refuseRow (const char* table, juce::int64 id, const juce::String& reason)
    {
        juce::Logger::writeToLog (juce::String ("Map file row refused: ") + table + " " + juce::String (id) + ": " + reason);
    }

    void checkRowCount (size_t rows)
    {
        if (rows > size_t (maxRowsPerTable))
            throwCorrupt ("too many rows");
    }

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

    bool isIntId (juce::int64 id)
    {
        return id >= 0 && id <= std::numeric_limits<int>::max();
    }

    /** A stored coordinate as the views may use it: finite and inside float's range. */
    float readCoordinate (const SQLite::Column& column, float fallback)
    {
        const auto value = column.getDouble();
        return std::isfinite (value) && std::abs (value) <= double (std::numeric_limits<float>::max()) ? float (value) : fallback;
    }

    /** Column positions of a Samples query, looked up by name once per statement; a file not
        yet upgraded has no favorite column. */
    struct SampleColumns
    {
        explicit SampleColumns (const SQLite::Statement& query)
        {
            for (int i = 0; i < query.getColumnCount(); ++i)
            {
                const std::string name = query.getColumnName (i);

                if (name == "id") id = i;
                else if (name == "file_name") fileName = i;
                else if (name == "path_id") pathId = i;
                else if (name == "category") category = i;
                else if (name == "tsne_x") tsneX = i;
                else if (name == "tsne_y") tsneY = i;
                else if (name == "dna") dna = i;
                else if (name == "show_on_map") showOnMap = i;
                else if (name == "favorite") favorite = i;
            }
        }

        int id = -1, fileName = -1, pathId = -1, category = -1, tsneX = -1, tsneY = -1, dna = -1, showOnMap = -1, favorite = -1;
    };

    std::vector<double> readDna (const SQLite::Column& column)
    {
        const auto numBytes = size_t (column.getBytes());

        if (! column.isBlob() || numBytes == 0 || numBytes % sizeof (double) != 0
            || data::InputGuard::checkSize (numBytes, dnaLimits).isNotEmpty())
            return {};

        std::vector<double> values (numBytes / sizeof (double));
        std::memcpy (values.data(), column.getBlob(), numBytes);

        if (! std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); }))
            return {};

        return values;
    }

    std::optional<SampleMapDatabase::DB_Sample> readSample (SQLite::Statement& query, const SampleColumns& columns)
    {
        SampleMapDatabase::DB_Sample sample;
        sample.id = int (query.getColumn (columns.id).getInt64());

        for (auto [column, text] : { std::pair { columns.fileName, &sample.file_name }, std::pair { columns.category, &sample.category } })
        {
            if (auto problem = readText (query.getColumn (column), *text); problem.isNotEmpty())
            {
                refuseRow ("Samples", sample.id, problem);
                return std::nullopt;
            }
        }

        sample.path_id = query.getColumn (columns.pathId).getInt();
        sample.tsne_x = readCoordinate (query.getColumn (columns.tsneX), -1.0f);
        sample.tsne_y = readCoordinate (query.getColumn (columns.tsneY), -1.0f);
        sample.dna = readDna (query.getColumn (columns.dna));
        sample.show_on_map = query.getColumn (columns.showOnMap).getInt() == 1;
        sample.favorite = columns.favorite >= 0 && query.getColumn (columns.favorite).getInt() == 1;
        return sample;
    }

    void bindDna (SQLite::Statement& statement, int index, const std::vector<double>& dna)
    {
        if (dna.empty())
            statement.bind (index, "", 0);
        else
            statement.bind (index, dna.data(), int (dna.size() * sizeof (double)));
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

juce::String SampleMapDatabase::open (const juce::File& file, bool writable)
{
    try
    {
        openConnection (file, writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY);

        if (SQLite::Database::isUnencrypted (file.getFullPathName().toStdString()))
            return corruptMessage;

        if (! database->tableExists ("Model"))
            return corruptMessage;

        if (writable)
            if (auto result = checkSchemaVersion(); result.isNotEmpty())
                return result;

        return checkVersionSetting();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::checkSchemaVersion()
{
    auto version = database->execAndGet ("PRAGMA user_version").getInt();

    if (version > schemaVersion)
        return newerVersionMessage;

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

    return {};
}

juce::String SampleMapDatabase::checkVersionSetting()
{
    // A map whose settings cannot be read is refused whole: they say how to read the rest.
    SQLite::Statement settings (*database, "SELECT name, value FROM Settings");
    size_t numSettings = 0;

    while (settings.executeStep())
    {
        checkRowCount (++numSettings);
        std::string text;

        for (int column = 0; column < 2; ++column)
            if (auto problem = readText (settings.getColumn (column), text); problem.isNotEmpty())
                return juce::String (corruptMessage) + ": a setting: " + problem;
    }

    juce::String text;
    const auto readable = getSetting ("version", text).isEmpty();
    const auto version = readable ? readVersionNumber (text) : -1;

    if (version == -1)
        return "Invalid sample map version: -1";

    if (version > 1000)
        return newerVersionMessage;

    return {};
}

juce::String SampleMapDatabase::create (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return "No map file name given";

    if (file.existsAsFile())
    {
        const auto backup = file.withFileExtension ("backup");
        const juce::File journal (file.getFullPathName() + "-journal");

        // A journal left beside the old file belongs to it, never to the new one.
        if ((backup.exists() && ! backup.deleteFile()) || ! file.moveFileTo (backup)
            || (journal.existsAsFile() && ! journal.moveFileTo (juce::File (backup.getFullPathName() + "-journal"))))
            return "Could not create backup of existing map database";
    }

    try
    {
        openConnection (file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createSchema();
        return {};
    }
    catch (const std::exception& e)
    {
        closeConnection();
        return e.what();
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

juce::String SampleMapDatabase::close()
{
    if (database == nullptr)
        return "No map is open";

    auto result = transaction != nullptr ? commitTransaction() : juce::String();
    closeConnection();
    return result;
}

bool SampleMapDatabase::isOpen() const noexcept
{
    return database != nullptr;
}

juce::String SampleMapDatabase::beginTransaction()
{
    if (database == nullptr)
        return noMapToWrite;

    if (transaction != nullptr)
        return "Transaction already open.";

    try
    {
        transaction = beginWriteTransaction();
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::commitTransaction()
{
    if (database == nullptr)
        return noMapToWrite;

    if (transaction == nullptr)
        return "No open Transaction to end.";

    try
    {
        transaction->commit();
        transaction.reset();
        return {};
    }
    catch (const std::exception& e)
    {
        transaction.reset();
        return e.what();
    }
}

void SampleMapDatabase::abandon()
{
    closeConnection();
}

//==============================================================================
juce::String SampleMapDatabase::getSetting (const juce::String& name, juce::String& value)
{
    if (database == nullptr)
        return noMapOpen;

    SQLite::Statement query (*database, "SELECT value FROM Settings WHERE name = ? LIMIT 1");
    query.bind (1, name.toStdString());

    if (! query.executeStep())
    {
        value.clear();
        return "Could not find given setting";
    }

    std::string text;

    if (auto problem = readText (query.getColumn (0), text); problem.isNotEmpty())
    {
        value.clear();
        return juce::String (corruptMessage) + ": the setting \"" + name + "\": " + problem;
    }

    value = juce::String::fromUTF8 (text.data(), int (text.size()));
    return {};
}

juce::String SampleMapDatabase::getSettingOrDefault (const juce::String& name, juce::String& value, const juce::String& defaultValue)
{
    if (database == nullptr)
        return noMapOpen;

    if (getSetting (name, value).isNotEmpty())
        value = defaultValue;

    return {};
}

juce::String SampleMapDatabase::setSetting (const juce::String& name, const juce::String& value)
{
    if (database == nullptr)
        return noMapToWrite;

    SQLite::Statement remove (*database, "DELETE FROM Settings WHERE name = ?");
    remove.bind (1, name.toStdString());
    remove.exec();

    try
    {
        SQLite::Statement insert (*database, "INSERT OR REPLACE INTO Settings (name, value) VALUES (?, ?)");
        insert.bind (1, name.toStdString());
        insert.bind (2, value.toStdString());
        insert.exec();
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

int SampleMapDatabase::getVersion()
{
    juce::String text;

    if (database == nullptr || getSetting ("version", text).isNotEmpty())
        return -1;

    return int (std::clamp (readVersionNumber (text), juce::int64 (std::numeric_limits<int>::min()), juce::int64 (std::numeric_limits<int>::max())));
}

//==============================================================================
juce::String SampleMapDatabase::saveModel (const juce::MemoryBlock& bytes)
{
    if (database == nullptr)
        return noMapOpen;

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
            return "Could not save model";

        if (ownTransaction != nullptr)
            ownTransaction->commit();

        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::loadModel (juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (database == nullptr)
        return noMapOpen;

    try
    {
        SQLite::Statement query (*database, "SELECT model FROM Model LIMIT 1");
        query.executeStep();
        const auto column = query.getColumn (0);

        if (! column.isBlob())
            return "Could not find model data";

        if (const auto error = data::InputGuard::checkSize (size_t (column.getBytes()), modelLimits); error.isNotEmpty())
            return juce::String (corruptMessage) + ": " + error;

        bytes.append (column.getBlob(), size_t (column.getBytes()));
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

//==============================================================================
std::vector<SampleMapDatabase::DB_Path> SampleMapDatabase::getAllPaths()
{
    if (database == nullptr)
        throw SQLite::Exception (noMapOpen);

    std::vector<DB_Path> paths;
    SQLite::Statement query (*database, "SELECT id, path_type, path FROM Paths");

    while (query.executeStep())
    {
        checkRowCount (paths.size() + 1);
        const auto id = query.getColumn (0).getInt64();
        DB_Path path { int (id), query.getColumn (1).getInt(), {} };

        if (! isIntId (id))
            refuseRow ("Paths", id, "id out of range");
        else if (auto problem = readText (query.getColumn (2), path.path); problem.isNotEmpty())
            refuseRow ("Paths", id, problem);
        else
            paths.push_back (std::move (path));
    }

    return paths;
}

juce::String SampleMapDatabase::insertPath (const DB_Path& path)
{
    if (database == nullptr)
        return noMapToWrite;

    if (path.path_type == 0)
        return "No path type set";

    if (path.path_type == 1 && path.path.empty())
        return "No absolute path set";

    if (path.id == -1)
        return "Path ID has not been set";

    try
    {
        SQLite::Statement insert (*database, "INSERT INTO Paths (id, path, path_type) VALUES (:id, :path, :path_type)");
        insert.bind (":id", path.id);
        insert.bind (":path", path.path);
        insert.bind (":path_type", path.path_type);
        insert.exec();
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::updatePath (const DB_Path& path)
{
    if (database == nullptr)
        return noMapToWrite;

    if (path.id == -1)
        return "Path has invalid ID.";

    try
    {
        SQLite::Statement update (*database, "UPDATE Paths SET path = ?, path_type = ? WHERE id = ?");
        update.bind (1, path.path);
        update.bind (2, path.path_type);
        update.bind (3, path.id);

        if (update.exec() == 0)
            return "Could not find Path with given ID";

        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::deletePath (int id)
{
    if (database == nullptr)
        return noMapToWrite;

    SQLite::Statement remove (*database, "DELETE FROM Paths WHERE id = ?");
    remove.bind (1, id);

    if (remove.exec() == 0)
        return "Could not find Path with given path_id";

    return {};
}

juce::String SampleMapDatabase::deleteAllPaths()
{
    if (database == nullptr)
        return noMapToWrite;

    database->exec ("DELETE FROM Paths");
    return {};
}

//==============================================================================
juce::String SampleMapDatabase::getSampleCount (int& count)
{
    count = 0;

    if (database == nullptr)
        return noConnection;

    try
    {
        count = database->execAndGet ("SELECT COUNT(*) FROM Samples").getInt();
        return {};
    }
    catch (...)
    {
        return "Could not count samples.";
    }
}

juce::String SampleMapDatabase::forEachSample (const std::function<void (const DB_Sample&)>& callback, int batchSize)
{
    if (callback == nullptr)
        return "No callback supplied";

    if (batchSize <= 0)
        return "Invalid batch size";

    if (database == nullptr)
        return noConnection;

    const auto firstId = [this] (const char* sql, int64_t after = 0) -> std::optional<int64_t>
    {
        SQLite::Statement query (*database, sql);

        if (query.getBindParameterCount() > 0)
            query.bind (1, after);

        if (query.executeStep() && ! query.getColumn (0).isNull())
            return query.getColumn (0).getInt64();

        return std::nullopt;
    };

    // Ids come from the file: only those a record can hold are read, so stepping through
    // them in batches can neither overflow nor run past the rows there are.
    if (database->execAndGet ("SELECT COUNT(*) FROM Samples").getInt64() > maxRowsPerTable)
        return juce::String (corruptMessage) + ": too many rows";

    const auto outOfRange = database->execAndGet ("SELECT COUNT(*) FROM Samples WHERE id < 0 OR id > 2147483647").getInt64();

    if (outOfRange > 0)
        refuseRow ("Samples", outOfRange, "rows with ids out of range");

    const auto smallest = firstId ("SELECT MIN(id) FROM Samples WHERE id >= 0 AND id <= 2147483647");
    const auto largest = firstId ("SELECT MAX(id) FROM Samples WHERE id >= 0 AND id <= 2147483647");

    if (! smallest || ! largest)
        return {};

    SQLite::Statement range (*database, "SELECT * FROM Samples WHERE id >= ? AND id <= ? ORDER BY id ASC");
    const SampleColumns columns (range);
    auto start = *smallest;

    for (;;)
    {
        const auto end = std::min (*largest, start + (batchSize - 1));
        range.reset();
        range.bind (1, start);
        range.bind (2, end);

        while (range.executeStep())
            if (const auto sample = readSample (range, columns))
                callback (*sample);

        if (end >= *largest)
            break;

        // Ranges without rows are stepped over, so sparse ids cannot make the reading crawl.
        const auto next = firstId ("SELECT MIN(id) FROM Samples WHERE id > ?", end);

        if (! next)
            break;

        start = std::max (end + 1, *next);
    }

    return {};
}

juce::String SampleMapDatabase::insertSample (DB_Sample& sample)
{
    if (database == nullptr)
        return noMapToWrite;

    if (sample.file_name.empty())
        return "No file name set";

    if (sample.path_id == -1)
        return "No path set";

    try
    {
        SQLite::Statement insert (*database, "INSERT INTO Samples (file_name, path_id, show_on_map, favorite, category, "
                                             "tsne_x, tsne_y, colour, dna) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind (1, sample.file_name);
        insert.bind (2, sample.path_id);
        insert.bind (3, sample.show_on_map ? 1 : 0);
        insert.bind (4, sample.favorite ? 1 : 0);
        insert.bind (5, sample.category);
        insert.bind (6, double (sample.tsne_x));
        insert.bind (7, double (sample.tsne_y));
        insert.bind (8, sample.colour);
        bindDna (insert, 9, sample.dna);
        insert.exec();
        sample.id = int (database->getLastInsertRowid());
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::updateSample (const DB_Sample& sample)
{
    if (database == nullptr)
        return noMapToWrite;

    if (sample.id == -1)
        return "Sample has invalid ID.";

    try
    {
        SQLite::Statement update (*database, "UPDATE Samples SET file_name = ?, path_id = ?, category = ?, tsne_x = ?, "
                                             "tsne_y = ?, colour = ?, show_on_map = ?, favorite = ? WHERE id = ?");
        update.bind (1, sample.file_name);
        update.bind (2, sample.path_id);
        update.bind (3, sample.category);
        update.bind (4, double (sample.tsne_x));
        update.bind (5, double (sample.tsne_y));
        update.bind (6, sample.colour);
        update.bind (7, sample.show_on_map ? 1 : 0);
        update.bind (8, sample.favorite ? 1 : 0);
        update.bind (9, sample.id);

        if (update.exec() == 0)
            return "Could not find sample with given ID";

        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::deleteAllSamples()
{
    if (database == nullptr)
        return noMapToWrite;

    database->exec ("DELETE FROM Samples");
    return {};
}

juce::String SampleMapDatabase::getSampleFilePath (const DB_Sample& sample, const std::vector<DB_Path>& paths) const
{
    if (database == nullptr)
        return {};

    const juce::String databasePath (database->getFilename());

    if (! juce::File::isAbsolutePath (databasePath))
        return {};

    const auto found = std::find_if (paths.begin(), paths.end(), [&] (const DB_Path& p) { return p.id == sample.path_id; });

    if (found == paths.end())
        return {};

    const auto folderText = juce::String::fromUTF8 (found->path.c_str());
    const auto fileName = juce::String::fromUTF8 (sample.file_name.c_str());

    if (found->path_type == 1)
    {
        const auto folder = platform::PathText::toAbsoluteFile (folderText);
        return folder ? folder->getChildFile (fileName).getFullPathName() : juce::String();
    }

    if (found->path_type == 2)
    {
        const auto mapFolder = juce::File (databasePath).getParentDirectory();
        const auto folder = folderText.isEmpty() ? mapFolder : mapFolder.getChildFile (folderText);
        return folder.getChildFile (fileName).getFullPathName();
    }

    return {};
}

//==============================================================================
std::vector<SampleMapDatabase::DB_CategoryLabel> SampleMapDatabase::getAllCategoryLabels()
{
    if (database == nullptr)
        throw SQLite::Exception (noMapOpen);

    std::vector<DB_CategoryLabel> labels;
    SQLite::Statement query (*database, "SELECT category, sample_count, position_x, position_y FROM CategoryLabels");

    while (query.executeStep())
    {
        checkRowCount (labels.size() + 1);
        DB_CategoryLabel label { {}, query.getColumn (1).getInt(),
                                 readCoordinate (query.getColumn (2), 0.0f), readCoordinate (query.getColumn (3), 0.0f) };

        if (auto problem = readText (query.getColumn (0), label.category); problem.isNotEmpty())
            refuseRow ("CategoryLabels", juce::int64 (labels.size()), problem);
        else
            labels.push_back (std::move (label));
    }

    return labels;
}

juce::String SampleMapDatabase::insertCategoryLabel (const DB_CategoryLabel& label)
{
    if (database == nullptr)
        return noMapToWrite;

    if (label.category.empty())
        return "No category name set";

    try
    {
        SQLite::Statement insert (*database, "INSERT INTO CategoryLabels (category, sample_count, position_x, position_y) VALUES (?, ?, ?, ?)");
        insert.bind (1, label.category);
        insert.bind (2, label.sample_count);
        insert.bind (3, double (label.position_x));
        insert.bind (4, double (label.position_y));
        insert.exec();
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

juce::String SampleMapDatabase::deleteAllCategoryLabels()
{
    if (database == nullptr)
        return noMapToWrite;

    database->exec ("DELETE FROM CategoryLabels");
    return {};
}
} // namespace model
