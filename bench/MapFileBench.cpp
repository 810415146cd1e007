// Map-file throughput: 50,000 records with 41-value feature vectors written and read back in
// an encrypted map file and in a plain SQLite file, with the same statements in the same run.
// Goal: the encrypted file costs no more than 1.5 times the plain one.
#include "model/analysis/LibraryData.h"
#include "model/map/MapFileKey.h"
#include "model/map/SqleetVfs.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr int numRecords = 50000;
constexpr int dnaSize = 41;
constexpr int batchSize = 1000;
constexpr int repeats = 3;

using Clock = std::chrono::steady_clock;

double secondsOf (const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Timing
{
    double write = 0.0, read = 0.0;
};

void writeRecords (SQLite::Database& database)
{
    database.exec ("CREATE TABLE Samples (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_name TEXT NOT NULL, "
                   "category TEXT DEFAULT NONE, tsne_x REAL, tsne_y REAL, colour TEXT, dna BLOB, "
                   "show_on_map INTEGER (1) NOT NULL DEFAULT( 1 ), favorite INTEGER NOT NULL DEFAULT( 0 ), path_id INTEGER NOT NULL)");
    SQLite::Transaction transaction (database);
    SQLite::Statement insert (database, "INSERT INTO Samples (file_name, path_id, show_on_map, favorite, category, "
                                        "tsne_x, tsne_y, colour, dna) VALUES (?, ?, 1, 0, 'kick', ?, ?, 'ffff0000', ?)");
    std::vector<double> dna (dnaSize);

    for (int i = 0; i < numRecords; ++i)
    {
        std::generate (dna.begin(), dna.end(), [i, d = 0] () mutable { return i * 0.001 + d++ * 0.5; });
        insert.reset();
        insert.bind (1, "kit/sample_" + std::to_string (i) + ".wav");
        insert.bind (2, 1 + i % 8);
        insert.bind (3, i * 0.25);
        insert.bind (4, -i * 0.25);
        insert.bind (5, dna.data(), int (dna.size() * sizeof (double)));
        insert.exec();
    }

    transaction.commit();
}

size_t readRecords (SQLite::Database& database)
{
    SQLite::Statement range (database, "SELECT * FROM Samples WHERE id >= ? AND id <= ? ORDER BY id ASC");
    size_t bytes = 0;

    for (int start = 1; start <= numRecords; start += batchSize)
    {
        range.reset();
        range.bind (1, start);
        range.bind (2, start + batchSize - 1);

        while (range.executeStep())
            bytes += size_t (range.getColumn ("dna").getBytes()) + range.getColumn ("file_name").getString().size();
    }

    return bytes;
}

Timing measure (const juce::File& file, bool encrypted)
{
    file.deleteFile();
    const auto flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    auto open = [&]
    {
        auto database = std::make_unique<SQLite::Database> (file.getFullPathName().toStdString(), flags, 0,
                                                            encrypted ? model::sqleet::getVfsName() : "");
        if (encrypted)
        {
            model::sqleet::applyKey (database->getHandle(), model::MapFileKey::get());
            int reserve = model::sqleet::reservedBytes;
            sqlite3_file_control (database->getHandle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
            database->exec ("PRAGMA temp_store = MEMORY");
        }
        return database;
    };

    Timing timing;
    timing.write = secondsOf ([&] { writeRecords (*open()); });
    size_t bytes = 0;
    timing.read = secondsOf ([&] { bytes = readRecords (*open()); });

    if (bytes == 0)
        std::printf ("nothing read back\n");

    return timing;
}

Timing bestOf (const juce::File& file, bool encrypted)
{
    Timing best { 1.0e9, 1.0e9 };

    for (int i = 0; i < repeats; ++i)
    {
        const auto timing = measure (file, encrypted);
        best.write = std::min (best.write, timing.write);
        best.read = std::min (best.read, timing.read);
    }

    return best;
}
} // namespace

int main()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_map_bench_", "");
    folder.createDirectory();

    const auto plain = bestOf (folder.getChildFile ("plain.db"), false);
    const auto encrypted = bestOf (folder.getChildFile ("encrypted.qnmap2"), true);

    std::printf ("%d records, %d-value feature vectors, best of %d runs\n", numRecords, dnaSize, repeats);
    std::printf ("plain SQLite   write %9.0f records/s   read %9.0f records/s\n", numRecords / plain.write, numRecords / plain.read);
    std::printf ("encrypted map  write %9.0f records/s   read %9.0f records/s\n", numRecords / encrypted.write, numRecords / encrypted.read);
    std::printf ("encrypted / plain time: write %.2fx, read %.2fx (goal <= 1.50x)\n",
                 encrypted.write / plain.write, encrypted.read / plain.read);

    // The whole analysed-map path for reference: records built, saved in one transaction and loaded.
    analysis::LibraryData data;
    data.setAnalysisStage (3);
    data.pathEntries[1] = { analysis::LibraryData::absoluteFolder, "/samples" };
    data.records.resize (numRecords);
    for (int i = 0; i < numRecords; ++i)
    {
        auto& record = data.records[size_t (i)];
        record.file_name = "kit/sample_" + std::to_string (i) + ".wav";
        record.path_id = 1;
        record.category = "kick";
        record.dna.assign (dnaSize, i * 0.001);
    }

    const auto mapFile = folder.getChildFile ("library.qnmap2");
    const auto saveSeconds = secondsOf ([&] { analysis::LibraryData::saveToMapFile (mapFile, data, false); });
    std::unique_ptr<analysis::LibraryData> loaded;
    const auto loadSeconds = secondsOf ([&] { analysis::LibraryData::loadFromMapFile (mapFile, loaded, true); });
    std::printf ("library data   save  %9.0f records/s   load %9.0f records/s (%zu loaded)\n",
                 numRecords / saveSeconds, numRecords / loadSeconds, loaded != nullptr ? loaded->records.size() : size_t (0));

    folder.deleteRecursively();
    return 0;
}
