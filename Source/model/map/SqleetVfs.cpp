#include "SqleetVfs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace model::sqleet
{
namespace
{
    // Private file-control operation through which applyKey reaches the main database file.
    constexpr int keyFileControl = 0x51534b59;

    uint32_t readBigEndian32 (const uint8_t* bytes)
    {
        return (uint32_t (bytes[0]) << 24) | (uint32_t (bytes[1]) << 16) | (uint32_t (bytes[2]) << 8) | uint32_t (bytes[3]);
    }

    enum class FileKind
    {
        database,
        journal
    };

    /** What an open file of ours keeps beside SQLite's own file object. */
    struct FileState
    {
        FileKind kind = FileKind::database;
        const char* databaseName = nullptr;
        std::string password;
        std::shared_ptr<const PageCipher> cipher;
        std::vector<uint8_t> page = std::vector<uint8_t> (pageSize);

        // A journal's page record is written as its page number, the page, then a checksum.
        sqlite3_int64 expectedPageOffset = -1;
        uint32_t expectedPageNumber = 0;
        sqlite3_int64 expectedChecksumOffset = -1;

        // The page the last checksum written or read belongs to, sampled as SQLite samples it.
        uint32_t plainSample = 0, storedSample = 0;
        sqlite3_int64 lastPageEnd = -1;

        // A journal read back: the seed of its checksums, from the header SQLite read last,
        // and whether the page just read did not decrypt. A journal this connection wrote
        // is never read past a page that does not decrypt.
        bool written = false;
        sqlite3_int64 headerOffset = -1;
        bool knowsChecksumSeed = false, pageUndecryptable = false;
        uint32_t checksumSeed = 0;

        // A scan asks for its pages one by one: reading them a run at a time spares the system
        // a call per page. The run is kept as stored and each page decrypted, its tag checked,
        // when SQLite asks for it. It lasts no longer than a lock, so another connection's
        // writes are never read stale, and goes with any write of our own.
        std::vector<uint8_t> run;
        sqlite3_int64 runFirstPage = -1;
        int runPages = 0, nextRunPages = 1;
        sqlite3_int64 lastPageRead = -1;

        ~FileState() { OPENSSL_cleanse (password.data(), password.size()); }
    };

    struct CipherFile
    {
        sqlite3_file base;
        FileState* state;
        sqlite3_file* real;
    };

    sqlite3_vfs* underlyingVfs = nullptr;

    std::mutex& databasesLock()
    {
        static std::mutex lock;
        return lock;
    }

    /** Open databases by SQLite's name pointer, through which their journals find the key. */
    std::map<const char*, FileState*>& openDatabases()
    {
        static std::map<const char*, FileState*> databases;
        return databases;
    }

    CipherFile& cipherFile (sqlite3_file* file) { return *reinterpret_cast<CipherFile*> (file); }

    /** The cipher of a password and salt. Deriving its key is slow on purpose, a few
        milliseconds, and every connection to a map file would derive the same one again: the
        last few are kept, found by a digest of the password and the salt. */
    std::shared_ptr<const PageCipher> cipherFor (const std::string& password, const Salt& salt)
    {
        using Digest = std::array<uint8_t, 32>;
        Digest digest {};
        unsigned int digestSize = 0;

        if (EVP_Digest (password.data(), password.size(), digest.data(), &digestSize, EVP_sha256(), nullptr) != 1
            || digestSize != digest.size())
            return std::make_shared<const PageCipher> (password, salt);

        struct Kept
        {
            Digest digest;
            std::shared_ptr<const PageCipher> cipher;
        };
        constexpr size_t mostKept = 8;
        static std::mutex lock;
        static std::vector<Kept> kept;
        const std::scoped_lock scoped (lock);

        for (auto entry = kept.begin(); entry != kept.end(); ++entry)
        {
            if (entry->digest == digest && entry->cipher->getSalt() == salt)
            {
                // The latest used goes last, so that the oldest is the one let go.
                std::rotate (entry, entry + 1, kept.end());
                return kept.back().cipher;
            }
        }

        if (kept.size() >= mostKept)
            kept.erase (kept.begin());

        kept.push_back ({ digest, std::make_shared<const PageCipher> (password, salt) });
        OPENSSL_cleanse (digest.data(), digest.size());
        return kept.back().cipher;
    }

    bool isAllZero (const uint8_t* bytes, size_t size)
    {
        return std::all_of (bytes, bytes + size, [] (uint8_t b) { return b == 0; });
    }

    bool readSalt (sqlite3_file* real, Salt& salt)
    {
        sqlite3_int64 size = 0;

        if (real->pMethods->xFileSize (real, &size) != SQLITE_OK || size < saltSize)
            return false;

        return real->pMethods->xRead (real, salt.data(), saltSize, 0) == SQLITE_OK;
    }

    /** A database page read from disk and decrypted in place; page 1 may carry another
        connection's new salt, for which the key is derived again. */
    int decryptDatabasePage (FileState& state, uint32_t pageNumber, uint8_t* page)
    {
        if (pageNumber == 1 && ! std::equal (state.cipher->getSalt().begin(), state.cipher->getSalt().end(), page))
        {
            Salt salt;
            std::copy_n (page, saltSize, salt.begin());
            state.cipher = cipherFor (state.password, salt);
        }

        if (! state.cipher->decrypt (pageNumber, page))
            return SQLITE_NOTADB;

        // Pages of another size or without room for the nonce and tag cannot be ours.
        if (pageNumber == 1 && (readBigEndian32 (page + 16) >> 16 != pageSize || page[20] != reservedBytes))
            return SQLITE_NOTADB;

        return SQLITE_OK;
    }

    constexpr int longestRun = 32;

    void forgetRun (FileState& state)
    {
        state.runFirstPage = -1;
        state.runPages = 0;
        state.nextRunPages = 1;
        state.lastPageRead = -1;
    }

    /** A whole page past the first, read from the run when it holds the page, else with the
        pages after it once the reads go in order. Returns SQLITE_NOTFOUND when the page is
        best read on its own. */
    int readPageFromRun (FileState& state, sqlite3_file* real, uint8_t* out, sqlite3_int64 pageIndex)
    {
        const auto inOrder = pageIndex == state.lastPageRead + 1;
        state.lastPageRead = pageIndex;

        if (state.runFirstPage < 0 || pageIndex < state.runFirstPage || pageIndex >= state.runFirstPage + state.runPages)
        {
            // Reads out of order (a lookup down the tree) take one page at a time.
            state.nextRunPages = inOrder ? std::min (longestRun, std::max (4, state.nextRunPages * 2)) : 1;
            state.runFirstPage = -1;
            state.runPages = 0;

            if (state.nextRunPages < 2)
                return SQLITE_NOTFOUND;

            sqlite3_int64 fileSize = 0;

            if (const auto rc = real->pMethods->xFileSize (real, &fileSize); rc != SQLITE_OK)
                return rc;

            // The file's last pages, and a file ending within a page, are left to the page path.
            const auto pages = int (std::min<sqlite3_int64> (state.nextRunPages, fileSize / pageSize - pageIndex));

            if (pages < 2)
                return SQLITE_NOTFOUND;

            state.run.resize (size_t (longestRun) * pageSize);

            if (const auto rc = real->pMethods->xRead (real, state.run.data(), pages * pageSize, pageIndex * pageSize); rc != SQLITE_OK)
                return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_NOTFOUND : rc;

            state.runFirstPage = pageIndex;
            state.runPages = pages;
        }

        std::memcpy (out, state.run.data() + size_t (pageIndex - state.runFirstPage) * pageSize, pageSize);
        return decryptDatabasePage (state, uint32_t (pageIndex + 1), out);
    }

    int readDatabase (CipherFile& file, uint8_t* out, int amount, sqlite3_int64 offset)
    {
        auto& state = *file.state;

        if (state.cipher == nullptr)
        {
            // Before the key, SQLite only peeks at the header for the page size; zeros make it
            // take the default until the first real read.
            if (offset + amount > 100)
                return SQLITE_NOTADB;

            std::memset (out, 0, size_t (amount));
            return SQLITE_OK;
        }

        if (amount == pageSize && offset % pageSize == 0 && offset > 0)
            if (const auto rc = readPageFromRun (state, file.real, out, offset / pageSize); rc != SQLITE_NOTFOUND)
                return rc;

        int result = SQLITE_OK;

        while (amount > 0)
        {
            const auto pageIndex = offset / pageSize;
            const auto inPage = int (offset % pageSize);
            const auto count = std::min (amount, pageSize - inPage);
            const auto rc = file.real->pMethods->xRead (file.real, state.page.data(), pageSize, pageIndex * pageSize);

            if (rc == SQLITE_IOERR_SHORT_READ && isAllZero (state.page.data(), state.page.size()))
            {
                std::memset (out, 0, size_t (count));
                result = SQLITE_IOERR_SHORT_READ;
            }
            else if (rc == SQLITE_IOERR_SHORT_READ)
            {
                return SQLITE_NOTADB;
            }
            else if (rc != SQLITE_OK)
            {
                return rc;
            }
            else
            {
                if (const auto decrypted = decryptDatabasePage (state, uint32_t (pageIndex + 1), state.page.data()); decrypted != SQLITE_OK)
                    return decrypted;

                std::memcpy (out, state.page.data() + inPage, size_t (count));
            }

            out += count;
            offset += count;
            amount -= count;
        }

        return result;
    }

    bool isStorablePageOne (const uint8_t* page)
    {
        return std::memcmp (page, sqliteHeader, saltSize) == 0
            && readBigEndian32 (page + 16) >> 16 == pageSize
            && page[20] == reservedBytes;
    }

    int writeEncryptedPage (CipherFile& file, const void* data, uint32_t pageNumber, sqlite3_int64 offset)
    {
        auto& state = *file.state;

        if (state.cipher == nullptr)
            return SQLITE_IOERR_WRITE;

        std::memcpy (state.page.data(), data, pageSize);

        // Nothing is stored in a layout without room for the nonce and tag.
        if (pageNumber == 1 && state.kind == FileKind::database && ! isStorablePageOne (state.page.data()))
            return SQLITE_IOERR_WRITE;

        if (! state.cipher->encrypt (pageNumber, state.page.data()))
            return SQLITE_IOERR_WRITE;

        return file.real->pMethods->xWrite (file.real, state.page.data(), pageSize, offset);
    }

    int writeDatabase (CipherFile& file, const void* data, int amount, sqlite3_int64 offset)
    {
        forgetRun (*file.state);

        if (amount != pageSize || offset % pageSize != 0)
            return SQLITE_IOERR_WRITE;

        return writeEncryptedPage (file, data, uint32_t (offset / pageSize + 1), offset);
    }

    /** The sum SQLite's journal checksum adds to its random seed: every 200th byte from the end. */
    uint32_t checksumSample (const uint8_t* page)
    {
        uint32_t sum = 0;

        for (int i = pageSize - 200; i > 0; i -= 200)
            sum += page[i];

        return sum;
    }

    void writeBigEndian32 (uint32_t value, uint8_t* bytes)
    {
        bytes[0] = uint8_t (value >> 24);
        bytes[1] = uint8_t (value >> 16);
        bytes[2] = uint8_t (value >> 8);
        bytes[3] = uint8_t (value);
    }

    int writeJournal (CipherFile& file, const void* data, int amount, sqlite3_int64 offset)
    {
        auto& state = *file.state;
        const auto* bytes = static_cast<const uint8_t*> (data);
        state.written = true;

        if (amount == pageSize && offset == state.expectedPageOffset)
        {
            state.expectedPageOffset = -1;
            state.expectedChecksumOffset = offset + pageSize;
            state.plainSample = checksumSample (bytes);
            const auto rc = writeEncryptedPage (file, data, state.expectedPageNumber, offset);
            state.storedSample = checksumSample (state.page.data());
            return rc;
        }

        if (amount == 4 && offset == state.expectedChecksumOffset)
        {
            // Like sqleet, the stored checksum covers the encrypted page, so it reveals
            // nothing of the content and hot journals move between the two.
            state.expectedChecksumOffset = -1;
            uint8_t checksum[4];
            writeBigEndian32 (readBigEndian32 (bytes) - state.plainSample + state.storedSample, checksum);
            return file.real->pMethods->xWrite (file.real, checksum, 4, offset);
        }
        else if (amount == 4)
        {
            state.expectedPageOffset = offset + 4;
            state.expectedPageNumber = readBigEndian32 (bytes);
        }
        else
        {
            state.expectedPageOffset = -1;
        }

        return file.real->pMethods->xWrite (file.real, data, amount, offset);
    }

    /** The eight bytes each journal header starts with. */
    constexpr uint8_t journalMagic[8] { 0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7 };
    /** Where in a journal header its checksum seed lies. */
    constexpr int checksumSeedOffset = 12;

    int readJournal (CipherFile& file, uint8_t* out, int amount, sqlite3_int64 offset)
    {
        auto& state = *file.state;
        const auto rc = file.real->pMethods->xRead (file.real, out, amount, offset);

        if (rc != SQLITE_OK)
            return rc;

        if (amount == 4 && offset == state.lastPageEnd)
        {
            state.lastPageEnd = -1;
            const auto checksum = state.pageUndecryptable ? state.checksumSeed + state.plainSample + 1
                                                          : readBigEndian32 (out) - state.storedSample + state.plainSample;
            state.pageUndecryptable = false;
            writeBigEndian32 (checksum, out);
            return SQLITE_OK;
        }

        // A hot journal's playback reads each header's magic, then its record count and seed.
        if (amount == int (sizeof (journalMagic)) && std::memcmp (out, journalMagic, sizeof (journalMagic)) == 0)
        {
            state.headerOffset = offset;
            state.knowsChecksumSeed = false;
        }
        else if (amount == 4 && state.headerOffset >= 0 && offset == state.headerOffset + checksumSeedOffset)
        {
            state.checksumSeed = readBigEndian32 (out);
            state.knowsChecksumSeed = true;
        }

        if (amount != pageSize || offset < 4)
            return SQLITE_OK;

        uint8_t pageNumber[4];

        if (const auto numberRead = file.real->pMethods->xRead (file.real, pageNumber, 4, offset - 4); numberRead != SQLITE_OK)
            return numberRead;

        state.storedSample = checksumSample (out);
        state.pageUndecryptable = false;

        if (! state.cipher->decrypt (readBigEndian32 (pageNumber), out))
        {
            // SQLite syncs a journal before it overwrites a page the journal keeps, so a
            // record of a journal left behind that is not whole was never synced and its page
            // never overwritten: the playback must end at it, which SQLite's own rule does once
            // the record's checksum, read next, fails. The page's bytes are then never used.
            if (state.written || ! state.knowsChecksumSeed)
                return SQLITE_NOTADB;

            std::memset (out, 0, size_t (amount));
            state.pageUndecryptable = true;
        }

        state.plainSample = checksumSample (out);
        state.lastPageEnd = offset + pageSize;
        return SQLITE_OK;
    }

    int applyKeyToFile (FileState& state, sqlite3_file* real, const char* password)
    {
        if (state.kind != FileKind::database)
            return SQLITE_MISUSE;

        state.password = password;
        Salt salt;

        if (! readSalt (real, salt) && RAND_bytes (salt.data(), saltSize) != 1)
            return SQLITE_ERROR;

        state.cipher = cipherFor (state.password, salt);
        return SQLITE_OK;
    }

    //==============================================================================
    int fileClose (sqlite3_file* f)
    {
        auto& file = cipherFile (f);
        const auto rc = file.real->pMethods != nullptr ? file.real->pMethods->xClose (file.real) : SQLITE_OK;

        if (file.state->kind == FileKind::database)
        {
            const std::scoped_lock lock (databasesLock());
            openDatabases().erase (file.state->databaseName);
        }

        delete file.state;
        file.state = nullptr;
        return rc;
    }

    int fileRead (sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
    {
        auto& file = cipherFile (f);
        auto* bytes = static_cast<uint8_t*> (out);
        return file.state->kind == FileKind::database ? readDatabase (file, bytes, amount, offset)
                                                      : readJournal (file, bytes, amount, offset);
    }

    int fileWrite (sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
    {
        auto& file = cipherFile (f);
        return file.state->kind == FileKind::database ? writeDatabase (file, data, amount, offset)
                                                      : writeJournal (file, data, amount, offset);
    }

    int fileTruncate (sqlite3_file* f, sqlite3_int64 size)
    {
        auto& file = cipherFile (f);
        forgetRun (*file.state);
        return file.real->pMethods->xTruncate (file.real, size);
    }

    int fileSync (sqlite3_file* f, int flags)
    {
        auto& file = cipherFile (f);
        return file.real->pMethods->xSync (file.real, flags);
    }

    int fileSize (sqlite3_file* f, sqlite3_int64* size)
    {
        auto& file = cipherFile (f);
        return file.real->pMethods->xFileSize (file.real, size);
    }

    int fileLock (sqlite3_file* f, int level)
    {
        auto& file = cipherFile (f);
        forgetRun (*file.state);
        return file.real->pMethods->xLock (file.real, level);
    }

    int fileUnlock (sqlite3_file* f, int level)
    {
        auto& file = cipherFile (f);
        forgetRun (*file.state);
        return file.real->pMethods->xUnlock (file.real, level);
    }

    int fileCheckReservedLock (sqlite3_file* f, int* result)
    {
        auto& file = cipherFile (f);
        return file.real->pMethods->xCheckReservedLock (file.real, result);
    }

    int fileControl (sqlite3_file* f, int operation, void* argument)
    {
        auto& file = cipherFile (f);

        forgetRun (*file.state);

        if (operation == keyFileControl)
            return applyKeyToFile (*file.state, file.real, static_cast<const char*> (argument));

        return file.real->pMethods->xFileControl (file.real, operation, argument);
    }

    int fileSectorSize (sqlite3_file* f)
    {
        auto& file = cipherFile (f);
        return file.real->pMethods->xSectorSize (file.real);
    }

    int fileDeviceCharacteristics (sqlite3_file* f)
    {
        auto& file = cipherFile (f);

        // Atomic-write devices let SQLite buffer or skip the journal, which would hide the
        // page records that are encrypted one by one.
        const int atomicWrites = SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_ATOMIC512 | SQLITE_IOCAP_ATOMIC1K
                               | SQLITE_IOCAP_ATOMIC2K | SQLITE_IOCAP_ATOMIC4K | SQLITE_IOCAP_ATOMIC8K
                               | SQLITE_IOCAP_ATOMIC16K | SQLITE_IOCAP_ATOMIC32K | SQLITE_IOCAP_ATOMIC64K
                               | SQLITE_IOCAP_BATCH_ATOMIC;
        return file.real->pMethods->xDeviceCharacteristics (file.real) & ~atomicWrites;
    }

    // Version 1: no shared memory (so no WAL) and no memory mapping, which would bypass decryption.
    const sqlite3_io_methods cipherMethods {
        1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
        fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };

    //==============================================================================
    std::shared_ptr<const PageCipher> findDatabaseCipher (const char* journalName)
    {
        const auto* databaseName = sqlite3_filename_database (journalName);
        const std::scoped_lock lock (databasesLock());
        const auto found = openDatabases().find (databaseName);
        return found != openDatabases().end() ? found->second->cipher : nullptr;
    }

    int vfsOpen (sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto& file = cipherFile (f);
        file.base.pMethods = nullptr;
        file.state = nullptr;
        file.real = reinterpret_cast<sqlite3_file*> (&file + 1);

        // Temporary files, sub-journals and WAL files would hold pages in the clear: map files
        // keep temporary data in memory and use a rollback journal.
        const bool isDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const bool isJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;

        if (name == nullptr || ! (isDatabase || isJournal))
            return SQLITE_CANTOPEN;

        std::unique_ptr<FileState> state (new (std::nothrow) FileState());

        if (state == nullptr)
            return SQLITE_NOMEM;

        state->kind = isDatabase ? FileKind::database : FileKind::journal;
        state->databaseName = name;

        if (isJournal && (state->cipher = findDatabaseCipher (name)) == nullptr)
            return SQLITE_CANTOPEN;

        const auto rc = underlyingVfs->xOpen (underlyingVfs, name, file.real, flags, outFlags);

        if (rc != SQLITE_OK)
        {
            if (file.real->pMethods != nullptr)
                file.real->pMethods->xClose (file.real);

            return rc;
        }

        if (isDatabase)
        {
            const std::scoped_lock lock (databasesLock());
            openDatabases()[name] = state.get();
        }

        file.state = state.release();
        file.base.pMethods = &cipherMethods;
        return SQLITE_OK;
    }

    int vfsDelete (sqlite3_vfs*, const char* name, int syncDirectory)
    {
        return underlyingVfs->xDelete (underlyingVfs, name, syncDirectory);
    }

    int vfsAccess (sqlite3_vfs*, const char* name, int flags, int* result)
    {
        return underlyingVfs->xAccess (underlyingVfs, name, flags, result);
    }

    int vfsFullPathname (sqlite3_vfs*, const char* name, int size, char* out)
    {
        return underlyingVfs->xFullPathname (underlyingVfs, name, size, out);
    }

    void* vfsDlOpen (sqlite3_vfs*, const char* name)
    {
        return underlyingVfs->xDlOpen (underlyingVfs, name);
    }

    void vfsDlError (sqlite3_vfs*, int size, char* message)
    {
        underlyingVfs->xDlError (underlyingVfs, size, message);
    }

    void (*vfsDlSym (sqlite3_vfs*, void* handle, const char* symbol)) (void)
    {
        return underlyingVfs->xDlSym (underlyingVfs, handle, symbol);
    }

    void vfsDlClose (sqlite3_vfs*, void* handle)
    {
        underlyingVfs->xDlClose (underlyingVfs, handle);
    }

    int vfsRandomness (sqlite3_vfs*, int size, char* out)
    {
        return underlyingVfs->xRandomness (underlyingVfs, size, out);
    }

    int vfsSleep (sqlite3_vfs*, int microseconds)
    {
        return underlyingVfs->xSleep (underlyingVfs, microseconds);
    }

    int vfsCurrentTime (sqlite3_vfs*, double* time)
    {
        return underlyingVfs->xCurrentTime (underlyingVfs, time);
    }

    int vfsGetLastError (sqlite3_vfs*, int size, char* message)
    {
        return underlyingVfs->xGetLastError (underlyingVfs, size, message);
    }

    int vfsCurrentTimeInt64 (sqlite3_vfs*, sqlite3_int64* time)
    {
        return underlyingVfs->xCurrentTimeInt64 (underlyingVfs, time);
    }

    constexpr const char* vfsName = "quarn-sqleet";

    using OpenCall = int (*) (const char*, int, int);
    OpenCall systemOpen = nullptr;

    /** Every open of the system's file layer that SQLite makes: a FIFO at the name of a
        database or journal would hold open(2) for ever (and a device would never end), so
        the open does not wait, and what it opened must be a regular file or a folder (which
        SQLite opens to sync), or one of the two devices SQLite itself opens: its randomness
        source and the null device it fills closed standard descriptors with. The check is of
        the opened file itself, so nothing can be put in its place between a check and the open. */
    bool isSqlitesDevice (const char* path)
    {
        return std::strcmp (path, "/dev/urandom") == 0 || std::strcmp (path, "/dev/null") == 0;
    }

    int openRegularFilesOnly (const char* path, int flags, int mode)
    {
        const auto descriptor = systemOpen (path, flags | O_NONBLOCK, mode);

        if (descriptor < 0)
            return descriptor;

        struct stat status {};
        const auto isKind = [&status] (mode_t kind) { return (status.st_mode & S_IFMT) == kind; };

        if (::fstat (descriptor, &status) != 0
            || ! (isKind (S_IFREG) || isKind (S_IFDIR) || (isKind (S_IFCHR) && isSqlitesDevice (path))))
        {
            ::close (descriptor);
            errno = ENXIO;
            return -1;
        }

        if ((flags & O_NONBLOCK) == 0)
            ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

        return descriptor;
    }

    bool guardSystemOpen (sqlite3_vfs& vfs)
    {
        if (vfs.iVersion < 3 || vfs.xGetSystemCall == nullptr || vfs.xSetSystemCall == nullptr)
            return false;

        systemOpen = reinterpret_cast<OpenCall> (vfs.xGetSystemCall (&vfs, "open"));
        return systemOpen != nullptr
            && vfs.xSetSystemCall (&vfs, "open", reinterpret_cast<sqlite3_syscall_ptr> (openRegularFilesOnly)) == SQLITE_OK;
    }

    bool registerVfs()
    {
        underlyingVfs = sqlite3_vfs_find (nullptr);

        if (underlyingVfs == nullptr || ! guardSystemOpen (*underlyingVfs))
            return false;

        static sqlite3_vfs vfs {};
        vfs.iVersion = 2;
        vfs.szOsFile = int (sizeof (CipherFile)) + underlyingVfs->szOsFile;
        vfs.mxPathname = underlyingVfs->mxPathname;
        vfs.zName = vfsName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        return sqlite3_vfs_register (&vfs, 0) == SQLITE_OK;
    }
    } // namespace

const char* getVfsName()
{
    static const bool registered = registerVfs();
    return registered ? vfsName : "unregistered-quarn-sqleet";
}

int applyKey (sqlite3* connection, const std::string& password)
{
    if (connection == nullptr || password.empty())
        return SQLITE_MISUSE;

    return sqlite3_file_control (connection, "main", keyFileControl, const_cast<char*> (password.c_str()));
}
} // namespace model::sqleet
