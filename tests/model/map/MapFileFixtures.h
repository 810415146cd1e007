/*
 * Builds encrypted map files for tests with plain SQL. One helper opens or creates the file and
 * sets up the encryption, and the other uses that connection to write the tables, one path with
 * one sample, and the version marks.
 */
#pragma once

#include "model/map/MapFileKey.h"
#include "model/map/SqleetVfs.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

namespace quarn_test
{
/** An encrypted SQLite connection under the map-file key, for shaping map files the way
    older or foreign writers left them. */
inline std::unique_ptr<SQLite::Database> openRawMapFile (const juce::File& file)
{
    auto database = std::make_unique<SQLite::Database> (file.getFullPathName().toStdString(),
                                                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0,
                                                        model::sqleet::getVfsName());
    // The key must be in place before a statement reads or writes pages. A failure is recorded
    // with EXPECT_EQ, since the ASSERT macros cannot return from a function that has a result.
    EXPECT_EQ (model::sqleet::applyKey (database->getHandle(), model::MapFileKey::get()), SQLITE_OK);
    int reserve = model::sqleet::reservedBytes;
    // SQLite reads the wanted size through the pointer and writes the former one back, so this has
    // to be a variable. It comes before the first table, while a new file has no pages laid out
    // yet.
    sqlite3_file_control (database->getHandle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    database->exec ("PRAGMA temp_store = MEMORY");
    return database;
}

/** A map file of a given schema version with one sample row; without a version setting when none is given. */
inline void writeMapFileAtVersion (const juce::File& file, int userVersion, std::optional<std::string> versionSetting = "1000")
{
    auto database = openRawMapFile (file);
    const auto favorite = userVersion == 0 ? "" : ", favorite INTEGER NOT NULL DEFAULT( 0 )";
    database->exec ("CREATE TABLE Model (id INTEGER PRIMARY KEY AUTOINCREMENT, model BLOB NOT NULL)");
    database->exec ("CREATE TABLE Paths (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, path_type INTEGER NOT NULL, path TEXT NOT NULL)");
    database->exec (std::string ("CREATE TABLE Samples (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_name TEXT NOT NULL, "
                                 "category TEXT DEFAULT NONE, tsne_x REAL, tsne_y REAL, colour TEXT, dna BLOB, "
                                 "show_on_map INTEGER (1) NOT NULL DEFAULT( 1 )") + favorite + ", path_id INTEGER NOT NULL)");
    database->exec ("CREATE TABLE CategoryLabels (category TEXT UNIQUE PRIMARY KEY NOT NULL, sample_count INTEGER DEFAULT( 0 ) NOT NULL, "
                    "position_x DECIMAL NOT NULL, position_y DECIMAL NOT NULL)");
    database->exec ("CREATE TABLE Settings (name TEXT NOT NULL, value TEXT NOT NULL)");
    database->exec ("INSERT INTO Paths (id, path_type, path) VALUES (1, 1, '/samples')");
    // The path_id of 1 refers to the row inserted just above with that explicit id. Columns not
    // named here, such as show_on_map and favorite, take their defaults of 1 and 0.
    database->exec ("INSERT INTO Samples (file_name, category, tsne_x, tsne_y, path_id) VALUES ('kick.wav', 'kick', 0.5, 0.25, 1)");

    if (versionSetting)
    {
        // Without a version the Settings table still exists but has no rows.
        SQLite::Statement insert (*database, "INSERT INTO Settings (name, value) VALUES ('version', ?)");
        insert.bind (1, *versionSetting);
        insert.exec();
    }

    database->exec ("PRAGMA user_version = " + std::to_string (userVersion));
}
} // namespace quarn_test
