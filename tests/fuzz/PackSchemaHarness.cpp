#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/DrumKit.h"
#include "model/SequenceClip.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/content/PackFile.h"

#include <sqlite3.h>

namespace quarn_fuzz
{
namespace
{
/** Builds the database the input describes. The input is SQL, so building it is bounded too:
    the fault sought is in the readers, not in the builder. */
bool buildDatabase (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        sqlite3_close_v2 (db);
        return false;
    }

    int calls = 0;
    // Small enough that a single input never stalls the fuzzer: one step may build a long string.
    sqlite3_progress_handler (db, 1000, [] (void* counter) { return ++*static_cast<int*> (counter) > 200 ? 1 : 0; }, &calls);
    sqlite3_limit (db, SQLITE_LIMIT_LENGTH, 256 << 10);
    sqlite3_limit (db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config (db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);

    const std::string sql (reinterpret_cast<const char*> (data), size);
    sqlite3_exec (db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close_v2 (db);
    return true;
}
} // namespace

// SQL that builds a pack file of any schema (views, triggers, other tables and columns) and
// entries, then the file read as a kit, a loop and a plain pack, as the content scan reads it.
int packSchema (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto file = environment.getScratchFolder().getChildFile ("schema.qdkp");
    file.deleteFile();
    if (! buildDatabase (file, data, size))
        return 0;

    std::unique_ptr<model::DrumKit> kit;
    model::readDrumKitFile (file, kit);

    std::unique_ptr<model::SequenceClip> clip;
    model::readLoopFile (file, kit, clip);

    std::unique_ptr<model::PackFile> pack;
    if (model::PackFile::open (file, pack).wasOk() && pack != nullptr)
    {
        std::set<juce::String> keys;
        pack->getKeys (keys);
    }
    return 0;
}
} // namespace quarn_fuzz
