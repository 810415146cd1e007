#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SQLite
{
class Database;
class Transaction;
} // namespace SQLite

namespace model
{
/** The only access to map files: encrypted SQLite databases holding one analysed map.
    One instance per task, one connection, at most one open transaction. Operations that can
    fail return a juce::Result, whose message is the user's; those documented as passing the
    database wrapper's exceptions on let SQLite::Exception reach the caller. */
class SampleMapDatabase
{
public:
    /** The schema version written to user_version. */
    static constexpr int schemaVersion = 2;

    struct DB_Sample
    {
        int id = -1;
        int path_id = -1;
        std::string file_name;
        std::vector<double> dna;
        std::string category;
        float tsne_x = 0.0f, tsne_y = 0.0f;
        bool show_on_map = true;
        float colour_x = 0.0f, colour_y = 0.0f;
        std::string colour;
        bool favorite = false;
    };

    struct DB_Path
    {
        int id = -1;
        int path_type = 0;
        std::string path;
    };

    struct DB_CategoryLabel
    {
        std::string category;
        int sample_count = 0;
        float position_x = 0.0f, position_y = 0.0f;
    };

    SampleMapDatabase();
    /** Closes an open map; a transaction still open is rolled back. */
    ~SampleMapDatabase();

    SampleMapDatabase (const SampleMapDatabase&) = delete;
    SampleMapDatabase& operator= (const SampleMapDatabase&) = delete;

    [[nodiscard]] juce::Result open (const juce::File& file, bool writable);
    [[nodiscard]] juce::Result create (const juce::File& file);
    /** Commits an open transaction, then closes; a failed commit rolls back and is the result. */
    [[nodiscard]] juce::Result close();
    bool isOpen() const noexcept;

    [[nodiscard]] juce::Result beginTransaction();
    [[nodiscard]] juce::Result commitTransaction();
    /** Rolls an open transaction back and closes the connection. */
    void abandon();

    [[nodiscard]] juce::Result getSetting (const juce::String& name, juce::String& value);
    [[nodiscard]] juce::Result getSettingOrDefault (const juce::String& name, juce::String& value, const juce::String& defaultValue);
    [[nodiscard]] juce::Result setSetting (const juce::String& name, const juce::String& value);
    /** The "version" setting as a number; -1 with no map open or no setting. */
    int getVersion();

    [[nodiscard]] juce::Result saveModel (const juce::MemoryBlock& bytes);
    [[nodiscard]] juce::Result loadModel (juce::MemoryBlock& bytes);

    std::vector<DB_Path> getAllPaths();
    [[nodiscard]] juce::Result insertPath (const DB_Path&);
    [[nodiscard]] juce::Result updatePath (const DB_Path&);
    [[nodiscard]] juce::Result deletePath (int id);
    [[nodiscard]] juce::Result deleteAllPaths();

    [[nodiscard]] juce::Result getSampleCount (int& count);
    /** Every Samples row once, in ascending id order, read in id ranges of batchSize ids. */
    [[nodiscard]] juce::Result forEachSample (const std::function<void (const DB_Sample&)>& callback, int batchSize);
    /** Inserts the row and writes its new id into the record. */
    [[nodiscard]] juce::Result insertSample (DB_Sample&);
    /** Updates every column of the row but dna. */
    [[nodiscard]] juce::Result updateSample (const DB_Sample&);
    [[nodiscard]] juce::Result deleteAllSamples();
    /** The sample's file from its path row; empty when it cannot be resolved. */
    juce::String getSampleFilePath (const DB_Sample&, const std::vector<DB_Path>& paths) const;

    std::vector<DB_CategoryLabel> getAllCategoryLabels();
    [[nodiscard]] juce::Result insertCategoryLabel (const DB_CategoryLabel&);
    [[nodiscard]] juce::Result deleteAllCategoryLabels();

    static constexpr const char* corruptMessage = "Map file is corrupt";
    static constexpr const char* newerVersionMessage = "This map was created with a newer version of Quarn, please upgrade Quarn to open it.";
    /** How long a connection waits for another's transaction on the same file. */
    static constexpr int busyTimeoutMilliseconds = 30000;

private:
    static constexpr const char* noMapOpen = "No map open.";
    static constexpr const char* noMapToWrite = "No map open to write to.";
    static constexpr const char* noConnection = "No connection to database.";

    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<SQLite::Transaction> transaction;

    void openConnection (const juce::File&, int flags);
    void rollBackWriteCutShort (const juce::File&);
    void closeConnection();
    std::unique_ptr<SQLite::Transaction> beginWriteTransaction();
    [[nodiscard]] juce::Result checkSchemaVersion();
    [[nodiscard]] juce::Result checkVersionSetting();
    void createSchema();
};
} // namespace model
