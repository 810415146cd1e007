// Map-file throughput: 50,000 records with 41-value feature vectors written and read back in
// an encrypted map file and in a plain SQLite file, with the same statements in the same run.
// Aim: the encrypted file costs no more than 1.5 times the plain one, writing and reading.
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
/** The best of five writes: the best of three took 1.18 to 1.55 times the plain write from one
    run to the next on a shared machine. */
constexpr int repeats = 5;
constexpr int readsPerWrite = 4;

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

std::unique_ptr<SQLite::Database> openDatabase (const juce::File& file, bool encrypted)
{
    const auto flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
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
    }
}

double writeSeconds (const juce::File& file, bool encrypted)
{
    file.deleteFile();
    return secondsOf ([&] { writeRecords (*openDatabase (file, encrypted)); });
}

/** A read through a new connection, so that every page comes from the file. */
double readSeconds (const juce::File& file, bool encrypted)
{
    size_t bytes = 0;
    const auto seconds = secondsOf ([&] { bytes = readRecords (*openDatabase (file, encrypted)); });
    if (bytes == 0)
        std::printf ("nothing read back\n");
    return seconds;
}

/** The machine's load, for reading the figures: other processes share the processors. */
juce::String loadAverage()
{
    const juce::File file ("/proc/loadavg");
    return file.existsAsFile() ? file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false) : juce::String ("unknown");
}
} // namespace

int main()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_map_bench_", "");
    folder.createDirectory();

    // The two take turns, so that a change in the machine's load falls on both alike.
    // A read takes a fraction of a write: it is repeated more often, for a steadier best.
    const auto plainFile = folder.getChildFile ("plain.db"), encryptedFile = folder.getChildFile ("encrypted.qnmap2");
    Timing plain { 1.0e9, 1.0e9 }, encrypted { 1.0e9, 1.0e9 };
    for (int i = 0; i < repeats; ++i)
    {
        plain.write = std::min (plain.write, writeSeconds (plainFile, false));
        encrypted.write = std::min (encrypted.write, writeSeconds (encryptedFile, true));
        for (int j = 0; j < readsPerWrite; ++j)
        {
            plain.read = std::min (plain.read, readSeconds (plainFile, false));
            encrypted.read = std::min (encrypted.read, readSeconds (encryptedFile, true));
        }
    }

    constexpr double aim = 1.5;
    const auto met = [] (double ratio) { return ratio <= aim ? "met" : "missed"; };
    std::printf ("%d records, %d-value feature vectors, best of %d writes and %d reads each, taking turns; load average %s\n",
                 numRecords, dnaSize, repeats, repeats * readsPerWrite, loadAverage().toRawUTF8());
    std::printf ("plain SQLite   write %9.0f records/s   read %9.0f records/s\n", numRecords / plain.write, numRecords / plain.read);
    std::printf ("encrypted map  write %9.0f records/s   read %9.0f records/s\n", numRecords / encrypted.write, numRecords / encrypted.read);
    std::printf ("encrypted / plain time: write %.2fx (aim at most %.2fx: %s), read %.2fx (aim at most %.2fx: %s)\n",
                 encrypted.write / plain.write, aim, met (encrypted.write / plain.write), encrypted.read / plain.read, aim,
                 met (encrypted.read / plain.read));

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
    auto saved = juce::Result::ok(), read = juce::Result::ok();
    const auto saveSeconds = secondsOf ([&] { saved = analysis::LibraryData::saveToMapFile (mapFile, data, false); });
    std::unique_ptr<analysis::LibraryData> loaded;
    const auto loadSeconds = secondsOf ([&] { read = analysis::LibraryData::loadFromMapFile (mapFile, loaded, true); });

    for (const auto* failure : { &saved, &read })
        if (failure->failed())
            std::printf ("library data   %s\n", failure->getErrorMessage().toRawUTF8());

    std::printf ("library data   save  %9.0f records/s   load %9.0f records/s (%zu loaded)\n",
                 numRecords / saveSeconds, numRecords / loadSeconds, loaded != nullptr ? loaded->records.size() : size_t (0));

    folder.deleteRecursively();
    return 0;
}
