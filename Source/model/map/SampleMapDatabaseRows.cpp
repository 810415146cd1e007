#include "SampleMapDatabase.h"

#include "data/InputGuard.h"
#include "model/map/MapFileReading.h"
#include "platform/PathText.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

// The map file's tables of sample folders, samples and category labels.

namespace model
{
namespace
{
    /** The feature vector of one sample a map file may hold before it counts as damaged. */
    constexpr data::InputLimits dnaLimits { size_t (8) << 12, 0, 0 };

    /** A row holding a text that cannot be read is left out of what the map shows; the rest of
        the map still opens. */
    void refuseRow (const char* table, juce::int64 id, const juce::String& reason)
    {
        juce::Logger::writeToLog (juce::String ("Map file row refused: ") + table + " " + juce::String (id) + ": " + reason);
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
            if (auto problem = map_file::readText (query.getColumn (column), *text); problem.isNotEmpty())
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
} // namespace

std::vector<SampleMapDatabase::DB_Path> SampleMapDatabase::getAllPaths()
{
    if (database == nullptr)
        throw SQLite::Exception (noMapOpen);

    std::vector<DB_Path> paths;
    SQLite::Statement query (*database, "SELECT id, path_type, path FROM Paths");

    while (query.executeStep())
    {
        map_file::checkRowCount (paths.size() + 1);
        const auto id = query.getColumn (0).getInt64();
        DB_Path path { int (id), query.getColumn (1).getInt(), {} };

        if (! isIntId (id))
            refuseRow ("Paths", id, "id out of range");
        else if (auto problem = map_file::readText (query.getColumn (2), path.path); problem.isNotEmpty())
            refuseRow ("Paths", id, problem);
        else
            paths.push_back (std::move (path));
    }

    return paths;
}

juce::Result SampleMapDatabase::insertPath (const DB_Path& path)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (path.path_type == 0)
        return juce::Result::fail ("No path type set");

    if (path.path_type == 1 && path.path.empty())
        return juce::Result::fail ("No absolute path set");

    if (path.id == -1)
        return juce::Result::fail ("Path ID has not been set");

    try
    {
        SQLite::Statement insert (*database, "INSERT INTO Paths (id, path, path_type) VALUES (:id, :path, :path_type)");
        insert.bind (":id", path.id);
        insert.bind (":path", path.path);
        insert.bind (":path_type", path.path_type);
        insert.exec();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::updatePath (const DB_Path& path)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (path.id == -1)
        return juce::Result::fail ("Path has invalid ID.");

    try
    {
        SQLite::Statement update (*database, "UPDATE Paths SET path = ?, path_type = ? WHERE id = ?");
        update.bind (1, path.path);
        update.bind (2, path.path_type);
        update.bind (3, path.id);

        if (update.exec() == 0)
            return juce::Result::fail ("Could not find Path with given ID");

        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::deletePath (int id)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    SQLite::Statement remove (*database, "DELETE FROM Paths WHERE id = ?");
    remove.bind (1, id);

    if (remove.exec() == 0)
        return juce::Result::fail ("Could not find Path with given path_id");

    return juce::Result::ok();
}

juce::Result SampleMapDatabase::deleteAllPaths()
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    database->exec ("DELETE FROM Paths");
    return juce::Result::ok();
}

//==============================================================================
juce::Result SampleMapDatabase::getSampleCount (int& count)
{
    count = 0;

    if (database == nullptr)
        return juce::Result::fail (noConnection);

    try
    {
        count = database->execAndGet ("SELECT COUNT(*) FROM Samples").getInt();
        return juce::Result::ok();
    }
    catch (...)
    {
        return juce::Result::fail ("Could not count samples.");
    }
}

juce::Result SampleMapDatabase::forEachSample (const std::function<void (const DB_Sample&)>& callback, int batchSize)
{
    if (callback == nullptr)
        return juce::Result::fail ("No callback supplied");

    if (batchSize <= 0)
        return juce::Result::fail ("Invalid batch size");

    if (database == nullptr)
        return juce::Result::fail (noConnection);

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
    if (database->execAndGet ("SELECT COUNT(*) FROM Samples").getInt64() > map_file::maxRowsPerTable)
        return juce::Result::fail (juce::String (corruptMessage) + ": too many rows");

    const auto outOfRange = database->execAndGet ("SELECT COUNT(*) FROM Samples WHERE id < 0 OR id > 2147483647").getInt64();

    if (outOfRange > 0)
        refuseRow ("Samples", outOfRange, "rows with ids out of range");

    const auto smallest = firstId ("SELECT MIN(id) FROM Samples WHERE id >= 0 AND id <= 2147483647");
    const auto largest = firstId ("SELECT MAX(id) FROM Samples WHERE id >= 0 AND id <= 2147483647");

    if (! smallest || ! largest)
        return juce::Result::ok();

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

    return juce::Result::ok();
}

juce::Result SampleMapDatabase::insertSample (DB_Sample& sample)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (sample.file_name.empty())
        return juce::Result::fail ("No file name set");

    if (sample.path_id == -1)
        return juce::Result::fail ("No path set");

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
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::updateSample (const DB_Sample& sample)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (sample.id == -1)
        return juce::Result::fail ("Sample has invalid ID.");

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
            return juce::Result::fail ("Could not find sample with given ID");

        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::deleteAllSamples()
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    database->exec ("DELETE FROM Samples");
    return juce::Result::ok();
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
        map_file::checkRowCount (labels.size() + 1);
        DB_CategoryLabel label { {}, query.getColumn (1).getInt(),
                                 readCoordinate (query.getColumn (2), 0.0f), readCoordinate (query.getColumn (3), 0.0f) };

        if (auto problem = map_file::readText (query.getColumn (0), label.category); problem.isNotEmpty())
            refuseRow ("CategoryLabels", juce::int64 (labels.size()), problem);
        else
            labels.push_back (std::move (label));
    }

    return labels;
}

juce::Result SampleMapDatabase::insertCategoryLabel (const DB_CategoryLabel& label)
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    if (label.category.empty())
        return juce::Result::fail ("No category name set");

    try
    {
        SQLite::Statement insert (*database, "INSERT INTO CategoryLabels (category, sample_count, position_x, position_y) VALUES (?, ?, ?, ?)");
        insert.bind (1, label.category);
        insert.bind (2, label.sample_count);
        insert.bind (3, double (label.position_x));
        insert.bind (4, double (label.position_y));
        insert.exec();
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

juce::Result SampleMapDatabase::deleteAllCategoryLabels()
{
    if (database == nullptr)
        return juce::Result::fail (noMapToWrite);

    database->exec ("DELETE FROM CategoryLabels");
    return juce::Result::ok();
}
} // namespace model
