#include "PackFile.h"

#include "PackFileSettings.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

#include <sqlite3.h>

#include <cstring>
#include <optional>

namespace model
{
namespace
{
/** Names and texts come from the file: the framework's text functions over-read on bytes
    that are not UTF-8, so such bytes give no text at all. */
std::optional<juce::String> textOfBytes (const void* data, size_t numBytes)
{
    if (! data::InputGuard::isValidUtf8 (data, numBytes))
        return std::nullopt;
    const auto* start = static_cast<const char*> (data);
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));
}

/** SQLite counts every allocation of every connection under one process-wide lock unless told
    not to before its first use; the content scan opens thousands of pack files on every core
    at once, and with the count kept they spent their time waiting for that lock. Set as the
    program loads, before any thread opens a database; nothing here reads the count. */
const bool sqliteCountsNoMemory = []
{
    return sqlite3_config (SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}();

template <size_t maskSize>
void combine (juce::MemoryBlock& bytes, const std::array<uint8_t, maskSize>& mask, const juce::MemoryBlock& fileKey)
{
    auto* data = static_cast<uint8_t*> (bytes.getData());
    const auto* key = static_cast<const uint8_t*> (fileKey.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
        data[i] = (uint8_t) (data[i] ^ mask[i % maskSize] ^ key[i % fileKey.getSize()]);
}
} // namespace

//==============================================================================
/** The key/value store under a pack file: one SQLite connection and one table. A write
    opens a transaction that stays pending until committed or rolled back; closing commits
    it. Failures leave SQLite's message in the error log. */
class PackFile::Store
{
public:
    enum class Fetch
    {
        found,
        notFound,
        failed
    };

    enum class Mode
    {
        create,
        read,
        readWrite
    };

    static std::unique_ptr<Store> open (const juce::File& file, Mode mode)
    {
        sqlite3* connection = nullptr;
        const auto flags = mode == Mode::read   ? SQLITE_OPEN_READONLY
                           : mode == Mode::create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                  : SQLITE_OPEN_READWRITE;
        const auto opened = sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &connection, flags, nullptr);
        std::unique_ptr<Store> store (new Store (connection));

        if (opened != SQLITE_OK)
            return nullptr;

        // The file is outside input: nothing in its schema may run code or write behind our back.
        sqlite3_db_config (connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config (connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_progress_handler (connection, progressInterval, &Store::onProgress, store.get());

        if (mode == Mode::create && ! store->execute (tableDefinition))
            return nullptr;

        return store;
    }

    /** Whether the file holds our one table and nothing else: a view, trigger or other
        table in a damaged or hostile file could make every query run without end. */
    bool hasOwnSchema()
    {
        errorLog.clear();
        Statement select (*this, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        if (! select.prepared())
            return false;

        int numObjects = 0;
        for (;;)
        {
            const auto stepped = select.step();
            if (stepped == SQLITE_DONE)
                break;
            if (stepped != SQLITE_ROW)
            {
                recordFailure();
                return false;
            }

            const auto isOurs = ++numObjects == 1 && columnText (select, 0) == "table" && columnText (select, 1) == tableName
                                && columnText (select, 2) == tableName && columnText (select, 3) == tableDefinition;
            if (! isOurs)
            {
                errorLog = unknownLayout;
                return false;
            }
        }

        if (numObjects == 1)
            return true;

        errorLog = unknownLayout;
        return false;
    }

    ~Store()
    {
        sqlite3_finalize (fetchStatement);
        if (connection == nullptr)
            return;

        if (! sqlite3_get_autocommit (connection) && ! execute ("COMMIT"))
            execute ("ROLLBACK");

        sqlite3_close_v2 (connection);
    }

    Fetch fetch (const juce::MemoryBlock& key, juce::MemoryBlock& value)
    {
        errorLog.clear();
        // Prepared once a connection: opening a kit fetches four entries, and preparing the
        // query again each time cost as much as the reads.
        if (fetchStatement == nullptr)
        {
            progressCalls = 0;
            if (sqlite3_prepare_v2 (connection, "SELECT value FROM pack_entries WHERE key = ?1", -1, &fetchStatement, nullptr)
                != SQLITE_OK)
            {
                recordFailure();
                sqlite3_finalize (fetchStatement);
                fetchStatement = nullptr;
                return Fetch::failed;
            }
        }

        // Reset after every use, whatever the outcome: a statement left on its row would hold
        // the read open and keep a pending write from committing.
        const ScopedReset reset { fetchStatement };
        if (! bindKey (fetchStatement, key))
            return Fetch::failed;

        progressCalls = 0;
        switch (sqlite3_step (fetchStatement))
        {
            case SQLITE_ROW:
            {
                const auto size = (size_t) sqlite3_column_bytes (fetchStatement, 0);
                if (const auto problem = data::InputGuard::checkSize (size, data::inputLimits::packEntry); problem.isNotEmpty())
                {
                    errorLog = problem;
                    return Fetch::failed;
                }
                value.setSize (size);
                if (size > 0)
                    std::memcpy (value.getData(), sqlite3_column_blob (fetchStatement, 0), size);
                return Fetch::found;
            }
            case SQLITE_DONE:
                return Fetch::notFound;
            default:
                recordFailure();
                return Fetch::failed;
        }
    }

    bool store (const juce::MemoryBlock& key, const void* data, size_t numBytes)
    {
        errorLog.clear();
        if (sqlite3_get_autocommit (connection) && ! execute ("BEGIN"))
            return false;

        Statement insert (*this, "INSERT OR REPLACE INTO pack_entries (key, value) VALUES (?1, ?2)");
        if (! insert.prepared() || ! bindKey (insert.statement, key))
            return false;

        // A non-null pointer keeps an empty value an empty blob rather than NULL.
        if (sqlite3_bind_blob64 (insert.statement, 2, numBytes > 0 ? data : "", numBytes, SQLITE_STATIC) != SQLITE_OK
            || insert.step() != SQLITE_DONE)
        {
            recordFailure();
            return false;
        }

        return true;
    }

    /** Opens a read transaction, so that the reads that follow take the file's lock and
        look for a journal to roll back once, not each on its own. Never with a write pending.
        A transaction begun takes the lock only at its first read, and the first statement
        of a connection reads the schema before that under a lock of its own: reading the
        schema's version, which needs no schema, takes the transaction's lock first. A file
        that is no database fails that read; the checks after it refuse the file, with their
        own message. */
    bool beginRead()
    {
        errorLog.clear();
        if (! sqlite3_get_autocommit (connection))
            return true;
        if (! execute ("BEGIN"))
            return false;
        sqlite3_exec (connection, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        return true;
    }

    /** Ends the read transaction beginRead opened; nothing was written in it. */
    void endRead()
    {
        if (! sqlite3_get_autocommit (connection))
            sqlite3_exec (connection, "COMMIT", nullptr, nullptr, nullptr);
    }

    bool commit()
    {
        errorLog.clear();
        return sqlite3_get_autocommit (connection) || execute ("COMMIT");
    }

    void rollback()
    {
        if (! sqlite3_get_autocommit (connection))
            execute ("ROLLBACK");
    }

    /** Calls the visitor with every stored key in the table's order until it returns false;
        false when reading fails. */
    bool forEachKey (const std::function<bool (const void*, size_t)>& visit)
    {
        errorLog.clear();
        Statement select (*this, "SELECT key FROM pack_entries");
        if (! select.prepared())
            return false;

        for (;;)
        {
            const auto stepped = select.step();
            if (stepped == SQLITE_DONE)
                return true;

            if (stepped != SQLITE_ROW)
            {
                recordFailure();
                return false;
            }

            const auto size = (size_t) sqlite3_column_bytes (select.statement, 0);
            if (! visit (sqlite3_column_blob (select.statement, 0), size))
                return true;
        }
    }

    juce::String getErrorText() const
    {
        return errorLog.isNotEmpty() ? errorLog : juce::String ("Unknown error");
    }

private:
    struct Statement
    {
        Statement (Store& store, const char* sql) : owner (store)
        {
            owner.progressCalls = 0;
            if (sqlite3_prepare_v2 (owner.connection, sql, -1, &statement, nullptr) != SQLITE_OK)
                owner.recordFailure();
        }

        ~Statement() { sqlite3_finalize (statement); }

        bool prepared() const noexcept { return statement != nullptr; }

        /** One step, which the step limit counts afresh. */
        int step()
        {
            owner.progressCalls = 0;
            return sqlite3_step (statement);
        }

        Store& owner;
        sqlite3_stmt* statement = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Statement)
    };

    explicit Store (sqlite3* openedConnection) : connection (openedConnection) {}

    static constexpr const char* tableName = "pack_entries";
    static constexpr const char* tableDefinition =
        "CREATE TABLE pack_entries (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID";
    static constexpr const char* unknownLayout = "The file is not a pack file of a known layout.";

    /** The handler runs every progressInterval virtual-machine steps; a step of ours that
        needs more than progressLimit calls is refused. Our largest step, listing a file of
        the most entries allowed, stays far below it. */
    static constexpr int progressInterval = 1000;
    static constexpr int progressLimit = 100000;

    // A scan being stopped (its thread asked to exit) stops the query too.
    static int onProgress (void* context)
    {
        auto& store = *static_cast<Store*> (context);
        return ++store.progressCalls > progressLimit || juce::Thread::currentThreadShouldExit() ? 1 : 0;
    }

    static juce::String columnText (Statement& statement, int column)
    {
        const auto* text = sqlite3_column_text (statement.statement, column);
        const auto size = (size_t) sqlite3_column_bytes (statement.statement, column);
        return text != nullptr ? textOfBytes (text, size).value_or (juce::String()) : juce::String();
    }

    /** Ends a statement's step and lets go of its bound key, which the caller owns. */
    struct ScopedReset
    {
        ~ScopedReset()
        {
            sqlite3_reset (statement);
            sqlite3_clear_bindings (statement);
        }

        sqlite3_stmt* statement;
    };

    bool bindKey (sqlite3_stmt* statement, const juce::MemoryBlock& key)
    {
        if (sqlite3_bind_blob64 (statement, 1, key.getSize() > 0 ? key.getData() : "", key.getSize(), SQLITE_STATIC) == SQLITE_OK)
            return true;

        recordFailure();
        return false;
    }

    bool execute (const char* sql)
    {
        progressCalls = 0;
        if (sqlite3_exec (connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;

        recordFailure();
        return false;
    }

    // The database's messages may quote names from the damaged file itself.
    void recordFailure()
    {
        const auto* message = sqlite3_errmsg (connection);
        errorLog = textOfBytes (message, std::strlen (message)).value_or ("The pack file is damaged.");
    }

    sqlite3* connection = nullptr;
    sqlite3_stmt* fetchStatement = nullptr;
    juce::String errorLog;
    int progressCalls = 0;

    JUCE_DECLARE_NON_COPYABLE (Store)
};

//==============================================================================
PackFile::PackFile (const juce::File& filePath, std::unique_ptr<Store> openedStore)
    : path (filePath), store (std::move (openedStore))
{
}

PackFile::~PackFile() = default;

juce::Result PackFile::create (const juce::File& path, const juce::String& dataType, std::unique_ptr<PackFile>& pack)
{
    pack.reset();

    // An empty file holds nothing to lose: a safe save reserves its temporary file so.
    if (path.existsAsFile() && path.getSize() > 0)
        return juce::Result::fail ("Pack file already exists");

    auto store = Store::open (path, Store::Mode::create);
    if (store == nullptr)
        return juce::Result::fail ("Could not create pack file");

    std::unique_ptr<PackFile> created (new PackFile (path, std::move (store)));

    if (const auto stored = created->setData ("data_type", dataType.toRawUTF8(), dataType.getNumBytesAsUTF8() + 1, false); stored.failed())
        return stored;

    const auto versionBytes = juce::ByteOrder::swapIfBigEndian ((uint32_t) PackFileSettings::formatVersion);
    if (const auto stored = created->setData ("version", &versionBytes, sizeof (versionBytes), false); stored.failed())
        return stored;

    juce::Random random;
    juce::MemoryBlock fileKey ((size_t) PackFileSettings::fileKeyLength);
    for (size_t i = 0; i < fileKey.getSize(); ++i)
        fileKey[i] = (char) random.nextInt (PackFileSettings::fileKeyByteLimit);

    // Left pending: the next write commits it, or closing the file does.
    if (! created->store->store (fileKeyEntryName(), fileKey.getData(), fileKey.getSize()))
        return juce::Result::fail (created->store->getErrorText());

    created->fileKey = std::move (fileKey);
    created->version = PackFileSettings::formatVersion;
    created->dataType = dataType;
    pack = std::move (created);
    return juce::Result::ok();
}

juce::Result PackFile::open (const juce::File& path, std::unique_ptr<PackFile>& pack, Access access)
{
    pack.reset();

    if (! data::isRegularFile (path))
        return juce::Result::fail ("Could not open pack file");

    auto store = Store::open (path, access == Access::readWrite ? Store::Mode::readWrite : Store::Mode::read);
    if (store == nullptr)
        return juce::Result::fail ("Could not open pack file");

    // The checks read the file four times: in one read transaction.
    if (! store->beginRead())
        return juce::Result::fail ("Could not open pack file");

    std::unique_ptr<PackFile> opened (new PackFile (path, std::move (store)));
    const auto checked = [&opened]
    {
        if (! opened->store->hasOwnSchema())
            return juce::Result::fail ("Invalid version : " + opened->store->getErrorText());

        if (opened->getInt ("version", opened->version).failed())
            return juce::Result::fail ("Invalid version : " + opened->getLastError());

        if (opened->version > PackFileSettings::formatVersion)
            return juce::Result::fail (
                "PackFile was saved with a NEWER version of the app.  You will have to upgrade the app to open this.");

        if (opened->getString ("data_type", opened->dataType).failed())
            return juce::Result::fail ("Invalid data type : " + opened->getLastError());

        // Without its own key the file was written unscrambled and stays so.
        juce::MemoryBlock fileKey;
        switch (opened->store->fetch (fileKeyEntryName(), fileKey))
        {
            case Store::Fetch::found: opened->fileKey = std::move (fileKey); break;
            case Store::Fetch::notFound: break;
            case Store::Fetch::failed: return juce::Result::fail (opened->store->getErrorText());
        }
        return juce::Result::ok();
    }();

    // A refused file's transaction ends as its store closes.
    if (checked.failed())
        return checked;
    if (access != Access::readOnlyHeld)
        opened->store->endRead();

    pack = std::move (opened);
    return juce::Result::ok();
}

juce::Result PackFile::getData (const juce::String& key, juce::MemoryBlock& data, bool unscramble)
{
    if (store == nullptr)
        return juce::Result::fail ("No database open");

    if (key.isEmpty())
        return juce::Result::fail ("No key");

    if (store->fetch (scrambleKey (key), data) != Store::Fetch::found)
        return juce::Result::fail (store->getErrorText());

    if (unscramble)
        scrambleValue (data);

    return juce::Result::ok();
}

juce::Result PackFile::getString (const juce::String& key, juce::String& text)
{
    juce::MemoryBlock data;
    if (const auto fetched = getData (key, data, true); fetched.failed())
        return fetched;

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto read = textOfBytes (bytes, data.isEmpty() ? 0 : strnlen (bytes, data.getSize()));
    if (! read.has_value())
        return juce::Result::fail ("The entry \"" + key + "\" is not valid text.");
    text = *read;
    return juce::Result::ok();
}

juce::Result PackFile::getInt (const juce::String& key, int& value)
{
    juce::MemoryBlock data;
    if (const auto fetched = getData (key, data, true); fetched.failed())
        return fetched;

    if (data.getSize() != sizeof (int32_t))
        return juce::Result::fail (key + " is not an int");

    value = (int32_t) juce::ByteOrder::littleEndianInt (data.getData());
    return juce::Result::ok();
}

juce::Result PackFile::setData (const juce::String& key, const void* data, size_t numBytes, bool scramble)
{
    if (store == nullptr)
        return juce::Result::fail ("No database open");

    if (key.isEmpty())
        return juce::Result::fail ("No key");

    if (! scramble || fileKey.isEmpty() || numBytes == 0)
        return storeAndCommit (scrambleKey (key), data, numBytes);

    juce::MemoryBlock scrambled (data, numBytes);
    scrambleValue (scrambled);
    return storeAndCommit (scrambleKey (key), scrambled.getData(), scrambled.getSize());
}

juce::Result PackFile::setData (const juce::String& key, const juce::MemoryBlock& data)
{
    return setData (key, data.getData(), data.getSize(), true);
}

juce::Result PackFile::setInt (const juce::String& key, int value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian ((uint32_t) value);
    return setData (key, &bytes, sizeof (bytes), true);
}

juce::Result PackFile::setString (const juce::String& key, const juce::String& text)
{
    return setData (key, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, true);
}

juce::Result PackFile::setDataFromFile (const juce::String& key, const juce::File& source)
{
    if (store == nullptr)
        return juce::Result::fail ("No database open");

    if (key.isEmpty())
        return juce::Result::fail ("No key");

    if (source == juce::File() || ! source.existsAsFile())
        return juce::Result::fail ("File does not exist");

    // Sample audio goes in straight from the mapping, never scrambled; an empty file maps to nothing.
    const juce::MemoryMappedFile mapped (source, juce::MemoryMappedFile::readOnly);
    if (mapped.getData() == nullptr && source.getSize() > 0)
        return juce::Result::fail (getLastError());

    return storeAndCommit (scrambleKey (key), mapped.getData(), mapped.getSize());
}

juce::Result PackFile::copyDataTo (const juce::String& key, PackFile& target, const juce::String& targetKey, bool scrambled)
{
    juce::MemoryBlock data;
    if (getData (key, data, scrambled).failed())
        return juce::Result::fail ("Could not find data to copy");

    return target.setData (targetKey, data.getData(), data.getSize(), scrambled);
}

juce::Result PackFile::extractToFile (const juce::String& key, const juce::File& target)
{
    juce::MemoryBlock data;
    if (getData (key, data, false).failed())
        return juce::Result::fail ("Could not read from pack file");

    if (! target.getParentDirectory().isDirectory() && target.getParentDirectory().createDirectory().failed())
        return juce::Result::fail ("Could not create output file: " + target.getFullPathName());

    auto opened = false;
    const auto saved = platform::saveFileWhole (target, [&data, &opened] (juce::OutputStream& stream)
    {
        opened = true;
        stream.write (data.getData(), data.getSize());
        return juce::Result::ok();
    });

    if (saved.wasOk())
        return juce::Result::ok();

    // The writer is only called once its file is open.
    return juce::Result::fail ((opened ? "Could not write to file: " : "Could not create output file: ") + target.getFullPathName());
}

juce::Result PackFile::extractToFolder (const juce::String& entryName, const juce::File& folder)
{
    const auto target = platform::PathText::resolveInside (folder, entryName);
    if (! target.has_value())
        return juce::Result::fail ("Entry name leads outside the target folder: " + entryName);

    return extractToFile (entryName, *target);
}

juce::Result PackFile::getKeys (std::set<juce::String>& keys)
{
    keys.clear();

    if (store == nullptr)
        return juce::Result::fail ("No database open");

    const auto& limits = data::inputLimits::packEntry;
    int numKeys = 0;
    const auto read = store->forEachKey ([this, &keys, &numKeys] (const void* storedKey, size_t size)
    {
        // A name that is not text can never be asked for, so it is left out.
        if (++numKeys > limits.maxCount)
            return false;
        if (const auto key = unscrambleKey (juce::MemoryBlock (storedKey, size)))
            keys.insert (*key);
        return true;
    });

    if (! read)
        return juce::Result::fail (store->getErrorText());
    if (numKeys > limits.maxCount)
    {
        keys.clear();
        return juce::Result::fail ("The pack file holds more than " + juce::String (limits.maxCount) + " entries.");
    }
    return juce::Result::ok();
}

juce::String PackFile::getLastError() const
{
    return store != nullptr ? store->getErrorText() : juce::String ("No database open");
}

juce::MemoryBlock PackFile::fileKeyEntryName()
{
    juce::MemoryBlock name (PackFileSettings::fileKeyNameBase.size());
    for (size_t i = 0; i < name.getSize(); ++i)
        name[i] = (char) (PackFileSettings::fileKeyNameBase[i]
                          ^ PackFileSettings::fileKeyNamePattern[i % PackFileSettings::fileKeyNamePattern.size()]);
    return name;
}

juce::MemoryBlock PackFile::plainKey (const juce::String& key)
{
    return { key.toRawUTF8(), key.getNumBytesAsUTF8() };
}

juce::MemoryBlock PackFile::scrambleKey (const juce::String& key) const
{
    auto bytes = plainKey (key);
    if (! fileKey.isEmpty())
        combine (bytes, PackFileSettings::keyMask, fileKey);
    return bytes;
}

std::optional<juce::String> PackFile::unscrambleKey (const juce::MemoryBlock& storedKey) const
{
    auto bytes = storedKey;
    if (! fileKey.isEmpty())
        combine (bytes, PackFileSettings::keyMask, fileKey);
    return textOfBytes (bytes.getData(), bytes.getSize());
}

void PackFile::scrambleValue (juce::MemoryBlock& value) const
{
    if (! fileKey.isEmpty())
        combine (value, PackFileSettings::valueMask, fileKey);
}

juce::Result PackFile::storeAndCommit (const juce::MemoryBlock& storedKey, const void* data, size_t numBytes)
{
    if (! store->store (storedKey, data, numBytes))
        return juce::Result::fail (store->getErrorText());

    if (! store->commit())
    {
        const auto error = store->getErrorText();
        store->rollback();
        return juce::Result::fail (error);
    }

    return juce::Result::ok();
}
} // namespace model
