/*
 * Checks the encrypted page format of map files from both sides: pages written through the code
 * under test are decrypted with the openssl command, and pages encrypted with that command are
 * read back through the code under test. The OpenSsl class supplies the primitives, and slice and
 * pageCounter take a page apart for them. The fixture gives each test its own folders, map file
 * and key. Later tests damage or truncate files, and use CutShortWrite to leave a rollback journal
 * beside a copied map, then check what opening it does. The last ones cover stale reads between
 * connections, a connection without a key and a refused journal mode.
 */
#include "MapFileFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <functional>
#include <numeric>

namespace
{
using model::SampleMapDatabase;
using quarn_test::TemporaryFolder;

// Used both as the key override of the fixture and as the password given to openssl, so the two
// sides derive their keys from the same string.
constexpr const char* testKey = "TestKeyForPageFormatChecks0123456789abcd";
constexpr size_t pageSize = 4096;
// The last 32 bytes of a page are not encrypted: bytes 4064 to 4075 hold the nonce, 4076 to 4079
// the masked counter and 4080 to 4095 the Poly1305 tag.
constexpr size_t encryptedBytes = pageSize - 32;

using Bytes = std::vector<uint8_t>;

/** OpenSSL's command-line tool, as a reference implementation of the primitives
    independent of the code under test. */
class OpenSsl
{
public:
    explicit OpenSsl (const TemporaryFolder& f) : folder (f) {}

    Bytes pbkdf2 (const std::string& password, const Bytes& salt)
    {
        // Digest, iteration count and key length must match those of the code under test. A
        // difference in one of them gives another master key, and then no tag or plaintext in
        // these tests matches.
        return parseHex (run ({ "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:" + juce::String (password),
                                "-kdfopt", "hexsalt:" + hex (salt), "-kdfopt", "iter:12345", "PBKDF2" }));
    }

    Bytes chacha20 (const Bytes& key, uint32_t counter, const Bytes& nonce12, const Bytes& data)
    {
        // openssl takes a 16-byte IV for ChaCha20: the block counter as four little-endian bytes,
        // then the 12-byte nonce. Counter 258, for example, becomes 02 01 00 00.
        const Bytes iv { uint8_t (counter), uint8_t (counter >> 8), uint8_t (counter >> 16), uint8_t (counter >> 24) };
        auto fullIv = iv;
        fullIv.insert (fullIv.end(), nonce12.begin(), nonce12.end());
        write ("in.bin", data);
        // Input and output go through files because the data is binary, while run returns text.
        // ChaCha20 is a stream cipher, so out.bin has the length of the input, with no padding.
        // The same call encrypts and decrypts.
        run ({ "enc", "-chacha20", "-K", hex (key), "-iv", hex (fullIv), "-in", path ("in.bin"), "-out", path ("out.bin") });
        juce::MemoryBlock out;
        folder.getChildFile ("out.bin").loadFileAsData (out);
        return Bytes (static_cast<const uint8_t*> (out.getData()), static_cast<const uint8_t*> (out.getData()) + out.getSize());
    }

    Bytes poly1305 (const Bytes& key, const Bytes& data)
    {
        write ("mac.bin", data);
        return parseHex (run ({ "mac", "-macopt", "hexkey:" + hex (key), "-in", path ("mac.bin"), "POLY1305" }));
    }

private:
    // Held by reference, so the folder must outlive this object.
    const TemporaryFolder& folder;

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    void write (const char* name, const Bytes& data) const
    {
        folder.getChildFile (name).replaceWithData (data.data(), data.size());
    }

    static juce::String hex (const Bytes& bytes)
    {
        // Group size 0 leaves out the spaces between bytes, which openssl would not accept in a
        // key or IV.
        return juce::String::toHexString (bytes.data(), int (bytes.size()), 0);
    }

    static Bytes parseHex (const juce::String& text)
    {
        // Separators and line ends in the tool's output are dropped before pairing digits, so
        // "0A:1B" gives the bytes 10 and 27. Letters a to f in other text would count as digits
        // too, so the output must hold nothing but the value.
        const auto digits = text.retainCharacters ("0123456789abcdefABCDEF");
        Bytes bytes;
        for (int i = 0; i + 1 < digits.length(); i += 2)
            bytes.push_back (uint8_t (digits.substring (i, i + 2).getHexValue32()));
        return bytes;
    }

    static juce::String run (juce::StringArray arguments)
    {
        arguments.insert (0, "openssl");
        juce::ChildProcess process;
        // Only standard output is captured, which keeps error messages out of the text that
        // parseHex reads. A failed start or a non-zero exit code is recorded as a test failure,
        // but the caller still goes on with whatever output there is.
        EXPECT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut));
        const auto output = process.readAllProcessOutput();
        EXPECT_EQ (process.getExitCode(), 0u) << arguments.joinIntoString (" ");
        return output;
    }
};

// Does no bounds check: start + size must not exceed the size of bytes. Callers assert the file
// size first or pass whole pages.
Bytes slice (const Bytes& bytes, size_t start, size_t size)
{
    return Bytes (bytes.begin() + long (start), bytes.begin() + long (start + size));
}

// Reads the four bytes after the nonce as a little-endian number and XORs it with the page number,
// which counts from 1. Stored bytes 05 00 00 00 on page 2 give 5 ^ 2 = 7. A page moved to another
// position therefore gets a different counter, and so different keys.
uint32_t pageCounter (const Bytes& page, uint32_t pageNumber)
{
    return (uint32_t (page[encryptedBytes + 12]) | (uint32_t (page[encryptedBytes + 13]) << 8)
            | (uint32_t (page[encryptedBytes + 14]) << 16) | (uint32_t (page[encryptedBytes + 15]) << 24)) ^ pageNumber;
}

Bytes readFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes (static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize());
}

bool contains (const Bytes& bytes, const std::string& text)
{
    return std::search (bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class SqleetVfsTest : public ::testing::Test
{
protected:
    // Declared before mapFile and openssl, whose initialisers use them. Members are destroyed in
    // reverse order, so both folders outlive the OpenSsl object that refers to scratch.
    TemporaryFolder folder, scratch;
    juce::File mapFile = folder.getChildFile ("map.qnmap2");
    OpenSsl openssl { scratch };
    model::MapFileKey::ScopedOverride key { testKey };

    /** A map file of many pages: tables, overflow pages, a model blob. */
    void writeMapOfManyPages()
    {
        SampleMapDatabase database;
        ASSERT_EQ (database.create (mapFile).getErrorMessage(), "");
        ASSERT_EQ (database.setSetting ("version", "1000").getErrorMessage(), "");
        ASSERT_EQ (database.insertPath ({ 1, 1, "/samples" }).getErrorMessage(), "");
        // 6000 bytes do not fit in one page of 4096, so the blob spills into overflow pages.
        ASSERT_EQ (database.saveModel (juce::MemoryBlock (6000, true)).getErrorMessage(), "");
        ASSERT_EQ (database.beginTransaction().getErrorMessage(), "");
        for (int i = 0; i < 150; ++i)
        {
            SampleMapDatabase::DB_Sample sample;
            sample.file_name = "sample" + std::to_string (i) + ".wav";
            sample.path_id = 1;
            sample.dna.assign (41, double (i));
            ASSERT_EQ (database.insertSample (sample).getErrorMessage(), "");
        }
        ASSERT_EQ (database.commitTransaction().getErrorMessage(), "");
    }

    /** Whether every page of the file reads back as a sound database. */
    bool isReadable()
    {
        try
        {
            // A refused page can show up as an exception, on opening or during the check, or as a
            // result other than "ok". Both count as unreadable.
            auto raw = quarn_test::openRawMapFile (mapFile);
            return raw->execAndGet ("PRAGMA integrity_check").getString() == "ok";
        }
        catch (const SQLite::Exception&)
        {
            return false;
        }
    }
};

TEST_F (SqleetVfsTest, PagesWeWriteDecryptWithTheReferencePrimitives)
{
    {
        SampleMapDatabase database;
        ASSERT_EQ (database.create (mapFile).getErrorMessage(), "");
        ASSERT_EQ (database.setSetting ("version", "1000").getErrorMessage(), "");
    }

    const auto file = readFile (mapFile);
    ASSERT_GE (file.size(), 2 * pageSize);
    ASSERT_EQ (file.size() % pageSize, 0u);
    // The first 16 bytes of the file are the key derivation salt, stored in the clear.
    const auto salt = slice (file, 0, 16);
    const auto masterKey = openssl.pbkdf2 (testKey, salt);
    ASSERT_EQ (masterKey.size(), 32u);

    for (uint32_t pageNumber : { 1u, 2u })
    {
        SCOPED_TRACE (pageNumber);
        const auto page = slice (file, (pageNumber - 1) * pageSize, pageSize);
        const auto nonce = slice (page, encryptedBytes, 12);
        const auto counter = pageCounter (page, pageNumber);
        // Encrypting 64 zero bytes yields the bare keystream block. Its first 32 bytes are the
        // Poly1305 key for this page and the other 32 the key that encrypts its content.
        const auto keys = openssl.chacha20 (masterKey, counter, nonce, Bytes (64, 0));

        // The tag covers the stored bytes, not the plaintext: the 4064 encrypted bytes plus the 16
        // bytes of nonce and counter. On page 1 that includes the salt.
        auto authenticated = slice (page, 0, encryptedBytes + 16);
        EXPECT_EQ (openssl.poly1305 (slice (keys, 0, 32), authenticated), slice (page, encryptedBytes + 16, 16));

        // The content starts one block after the counter used for the key block: with a counter of
        // 7, the keys come from block 7 and the content from block 8 on.
        const auto plain = openssl.chacha20 (slice (keys, 32, 32), counter + 1, nonce, slice (page, 0, encryptedBytes));

        if (pageNumber == 1)
        {
            // Checks start at byte 16 because the salt replaced the first 16 bytes of page 1, so
            // they do not decrypt to anything meaningful. Bytes 16 and 17 are SQLite's big-endian
            // page size, 0x1000 = 4096.
            EXPECT_EQ (plain[16], 0x10);
            EXPECT_EQ (plain[17], 0x00);
            EXPECT_EQ (plain[20], 32) << "reserved bytes per page";
            EXPECT_TRUE (contains (plain, "CREATE TABLE Model"));
            EXPECT_FALSE (contains (page, "CREATE TABLE Model"));
        }
        else
        {
            EXPECT_TRUE (plain[0] == 0x0d || plain[0] == 0x05) << "a table b-tree page";
        }
    }
}

TEST_F (SqleetVfsTest, OpensAFileEncryptedByTheReferencePrimitives)
{
    const auto plainFile = scratch.getChildFile ("plain.db");
    {
        SQLite::Database plain (plainFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        int reserve = 32;
        // Must come before the first table is created, while the database is still empty. It keeps
        // the last 32 bytes of each page free of content, which is where nonce, counter and tag go
        // below.
        sqlite3_file_control (plain.getHandle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        plain.exec ("CREATE TABLE Model (id INTEGER PRIMARY KEY AUTOINCREMENT, model BLOB NOT NULL)");
        plain.exec ("CREATE TABLE Settings (name TEXT NOT NULL, value TEXT NOT NULL)");
        plain.exec ("CREATE TABLE Samples (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_name TEXT NOT NULL, category TEXT, "
                    "tsne_x REAL, tsne_y REAL, dna BLOB, show_on_map INTEGER, favorite INTEGER, path_id INTEGER NOT NULL)");
        plain.exec ("INSERT INTO Settings VALUES ('version', '1000')");
        plain.exec ("INSERT INTO Samples (file_name, category, tsne_x, tsne_y, show_on_map, favorite, path_id) "
                    "VALUES ('foreign.wav', 'clap', 0.25, 0.75, 1, 1, 3)");
        plain.exec ("PRAGMA user_version = 2");
    }

    const auto plain = readFile (plainFile);
    ASSERT_EQ (plain.size() % pageSize, 0u);
    Bytes salt (16);
    std::iota (salt.begin(), salt.end(), uint8_t (0xa0));
    const auto masterKey = openssl.pbkdf2 (testKey, salt);
    Bytes encrypted;

    for (uint32_t pageNumber = 1; pageNumber <= plain.size() / pageSize; ++pageNumber)
    {
        Bytes nonce (16);
        // Gives each page its own repeatable nonce and counter bytes. On page 1 they run 31, 38,
        // 45 and so on to 136. The last four, 0x73 0x7a 0x81 0x88, read as 0x88817a73, and XOR
        // with page number 1 makes the counter 0x88817a72.
        for (size_t i = 0; i < nonce.size(); ++i)
            nonce[i] = uint8_t (pageNumber * 31 + i * 7);

        auto page = slice (plain, (pageNumber - 1) * pageSize, pageSize);
        // pageCounter reads from the page's tail, so the nonce has to be in place before it is
        // called.
        std::copy (nonce.begin(), nonce.end(), page.begin() + long (encryptedBytes));
        const auto counter = pageCounter (page, pageNumber);
        const auto keys = openssl.chacha20 (masterKey, counter, slice (nonce, 0, 12), Bytes (64, 0));
        auto stored = openssl.chacha20 (slice (keys, 32, 32), counter + 1, slice (nonce, 0, 12), slice (page, 0, encryptedBytes));

        // The salt overwrites the first 16 encrypted bytes before the tag is computed, so that the
        // tag covers it. What it replaces is SQLite's fixed header string, which is the same in
        // each database and need not be stored.
        if (pageNumber == 1)
            std::copy (salt.begin(), salt.end(), stored.begin());

        // The order matters: nonce and counter are appended first because the tag covers them,
        // then the tag. The sizes add up to 4064 + 16 + 16 = 4096.
        stored.insert (stored.end(), nonce.begin(), nonce.end());
        const auto tag = openssl.poly1305 (slice (keys, 0, 32), stored);
        stored.insert (stored.end(), tag.begin(), tag.end());
        ASSERT_EQ (stored.size(), pageSize);
        encrypted.insert (encrypted.end(), stored.begin(), stored.end());
    }

    ASSERT_TRUE (mapFile.replaceWithData (encrypted.data(), encrypted.size()));

    for (bool writable : { false, true })
    {
        SampleMapDatabase database;
        ASSERT_EQ (database.open (mapFile, writable).getErrorMessage(), "");
        std::vector<SampleMapDatabase::DB_Sample> rows;
        ASSERT_EQ (database.forEachSample ([&] (const auto& row) { rows.push_back (row); }, 100).getErrorMessage(), "");
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].file_name, "foreign.wav");
        EXPECT_EQ (rows[0].category, "clap");
        EXPECT_TRUE (rows[0].favorite);
    }
}

TEST_F (SqleetVfsTest, AFlippedByteInAnyPageIsRefused)
{
    writeMapOfManyPages();
    const auto original = readFile (mapFile);
    const auto numPages = original.size() / pageSize;
    ASSERT_GE (numPages, 8u);
    ASSERT_TRUE (isReadable());

    for (size_t page = 0; page < numPages; ++page)
    {
        // One offset each in the encrypted content, in the nonce and counter, and in the tag,
        // shifting from page to page. The first page gets 7, 4064 and 4080, the second 138, 4065
        // and 4081. Offset 7 of the first page lies in the salt, so that flip changes the derived
        // key.
        for (const size_t offset : { (page * 131 + 7) % encryptedBytes, encryptedBytes + page % 16, encryptedBytes + 16 + page % 16 })
        {
            auto damaged = original;
            damaged[page * pageSize + offset] ^= 0x01;
            ASSERT_TRUE (mapFile.replaceWithData (damaged.data(), damaged.size()));
            EXPECT_FALSE (isReadable()) << "page " << page + 1 << " offset " << offset;
        }
    }
}

TEST_F (SqleetVfsTest, TruncatedFilesAreRefused)
{
    writeMapOfManyPages();
    const auto original = readFile (mapFile);
    ASSERT_TRUE (isReadable());

    // The sizes cut inside the salt, inside the second page, exactly at a page boundary and one
    // byte short. In the third case each remaining page still has a valid tag, so the loss shows
    // only because the database refers to more pages than the file holds.
    for (const size_t size : { size_t (10), pageSize + 100, original.size() - pageSize, original.size() - 1 })
    {
        ASSERT_TRUE (mapFile.replaceWithData (original.data(), size));
        EXPECT_FALSE (isReadable()) << size << " bytes";
    }

    ASSERT_TRUE (mapFile.replaceWithData (original.data(), 10));
    SampleMapDatabase database;
    EXPECT_EQ (database.open (mapFile, false).getErrorMessage(), "file is not a database");
}

TEST_F (SqleetVfsTest, JournalsHoldEncryptedPagesAndRollBackAfterACrash)
{
    const std::string marker = "MARKER-OLD-CONTENT-";
    {
        auto raw = quarn_test::openRawMapFile (mapFile);
        raw->exec ("CREATE TABLE t (x TEXT)");
        SQLite::Transaction fill (*raw);
        for (int i = 0; i < 300; ++i)
            raw->exec ("INSERT INTO t VALUES ('" + marker + std::string (200, char ('a' + i % 26)) + "')");
        fill.commit();
    }

    const auto crashed = scratch.getChildFile ("crashed.qnmap2");
    const juce::File journal (mapFile.getFullPathName() + "-journal");
    {
        auto raw = quarn_test::openRawMapFile (mapFile);
        // With room for about five pages, SQLite has to write changed pages to the file before the
        // commit. The journal must then already hold their old content.
        raw->exec ("PRAGMA cache_size = 5");
        SQLite::Transaction change (*raw);
        raw->exec ("UPDATE t SET x = 'NEW-CONTENT'");

        // A crash now leaves the changed file and its journal behind.
        ASSERT_TRUE (journal.existsAsFile());
        const auto journalBytes = readFile (journal);
        EXPECT_GT (journalBytes.size(), 10 * pageSize);
        EXPECT_FALSE (contains (journalBytes, marker));

        // As in sqleet, a record's checksum is the header's seed plus samples of the encrypted page.
        auto bigEndian = [&] (size_t at) { return (uint32_t (journalBytes[at]) << 24) | (uint32_t (journalBytes[at + 1]) << 16)
                                                  | (uint32_t (journalBytes[at + 2]) << 8) | uint32_t (journalBytes[at + 3]); };
        // In SQLite's journal header, bytes 12 to 15 hold the checksum seed and bytes 20 to 23 the
        // sector size. The header is padded to that size, so it is also the offset of the first
        // record.
        const auto headerSize = bigEndian (20);
        uint32_t expected = bigEndian (12);
        // Samples the bytes at 3896, 3696 and so on down to 96, twenty in all. The 4 skips the
        // page number that precedes the page in a record.
        for (int i = int (pageSize) - 200; i > 0; i -= 200)
            expected += journalBytes[headerSize + 4 + size_t (i)];
        EXPECT_EQ (bigEndian (headerSize + 4 + pageSize), expected);
        EXPECT_FALSE (contains (readFile (mapFile), marker));
        // Copied while the transaction is still open, since leaving the block rolls it back.
        // SQLite finds a journal by its name, so the copy needs the same "-journal" suffix beside
        // the copied map.
        ASSERT_TRUE (mapFile.copyFileTo (crashed));
        ASSERT_TRUE (journal.copyFileTo (juce::File (crashed.getFullPathName() + "-journal")));
    }

    // The transaction rolled back in the process that wrote it, through the same journal.
    auto rolledBack = quarn_test::openRawMapFile (mapFile);
    EXPECT_EQ (rolledBack->execAndGet ("SELECT COUNT(*) FROM t WHERE x LIKE 'MARKER-OLD-CONTENT-%'").getInt(), 300);
    EXPECT_EQ (rolledBack->execAndGet ("PRAGMA integrity_check").getString(), "ok");

    // Nothing holds a lock on the copy, so SQLite takes its journal for one left by a crash and
    // plays it back before the first read.
    auto recovered = quarn_test::openRawMapFile (crashed);
    EXPECT_EQ (recovered->execAndGet ("SELECT COUNT(*) FROM t WHERE x LIKE 'MARKER-OLD-CONTENT-%'").getInt(), 300);
    EXPECT_EQ (recovered->execAndGet ("PRAGMA integrity_check").getString(), "ok");
}

/** A map file of 300 marked rows and the journal of a write cut short before any page of the
    file changed: a change of every row under way, its journal records written but the file's
    pages not yet, as a write without syncs leaves them (each record then counts until one
    fails its checksum). */
struct CutShortWrite
{
    static constexpr const char* marker = "MARKER-OLD-CONTENT-";
    juce::File map, journal;

    CutShortWrite (const juce::File& mapFile, const juce::File& copy) : map (copy), journal (copy.getFullPathName() + "-journal")
    {
        {
            auto raw = quarn_test::openRawMapFile (mapFile);
            raw->exec ("CREATE TABLE Settings (name TEXT NOT NULL, value TEXT NOT NULL)");
            raw->exec ("CREATE TABLE Model (id INTEGER PRIMARY KEY AUTOINCREMENT, model BLOB NOT NULL)");
            raw->exec ("INSERT INTO Settings VALUES ('version', '1000')");
            raw->exec ("CREATE TABLE t (x TEXT)");
            SQLite::Transaction fill (*raw);
            for (int i = 0; i < 300; ++i)
                raw->exec ("INSERT INTO t VALUES ('" + std::string (marker) + std::string (200, char ('a' + i % 26)) + "')");
            fill.commit();
        }

        auto raw = quarn_test::openRawMapFile (mapFile);
        raw->exec ("PRAGMA synchronous = OFF");
        SQLite::Transaction change (*raw);
        raw->exec ("UPDATE t SET x = 'NEW-CONTENT'");
        // Both copies are taken before the constructor ends. After that the uncommitted change
        // rolls back and the original's journal is finished with, so only the copies keep the
        // state of the interrupted write.
        EXPECT_TRUE (mapFile.copyFileTo (map));
        EXPECT_TRUE (juce::File (mapFile.getFullPathName() + "-journal").copyFileTo (journal));
    }

    // A record is a 4-byte page number, the page and a 4-byte checksum, 4104 bytes together. With
    // a 512-byte header, record 2 starts at 512 + 2 * 4104 = 8720. The journal is read from disk
    // on each call, so its header must still be intact.
    size_t recordOffset (size_t index) const
    {
        const auto bytes = readFile (journal);
        const auto headerSize = (size_t (bytes[20]) << 24) | (size_t (bytes[21]) << 16) | (size_t (bytes[22]) << 8) | size_t (bytes[23]);
        return headerSize + index * (4 + pageSize + 4);
    }

    size_t numRecords() const
    {
        // Integer division leaves out an incomplete record at the end.
        return (readFile (journal).size() - recordOffset (0)) / (4 + pageSize + 4);
    }

    void change (const std::function<void (Bytes&)>& damage) const
    {
        auto bytes = readFile (journal);
        damage (bytes);
        ASSERT_TRUE (journal.replaceWithData (bytes.data(), bytes.size()));
    }

    // Opening the map plays back a journal that is still beside it, so checks on the journal
    // itself have to come before this call.
    int countOldRows() const
    {
        auto raw = quarn_test::openRawMapFile (map);
        return raw->execAndGet ("SELECT COUNT(*) FROM t WHERE x LIKE 'MARKER-OLD-CONTENT-%'").getInt();
    }
};

TEST_F (SqleetVfsTest, ADamagedRecordOfAJournalLeftBehindEndsItsPlaybackAsItsChecksumWould)
{
    // The flips at page bytes 1000 and 4095 and in the page number miss the bytes that SQLite's
    // checksum samples, so that checksum would still match. Only the page's tag can reveal them,
    // the page number because it is part of the counter. A record of size_t (-1) stands for the
    // last one, whose index is known only once the journal exists.
    const struct
    {
        const char* damage;
        size_t record;
        std::function<void (Bytes&, size_t at)> apply;
    } cases[] {
        { "one bit flipped in the first page", 0, [] (Bytes& b, size_t at) { b[at + 4 + 1000] ^= 0x10; } },
        { "one bit flipped in a page's tag", 2, [] (Bytes& b, size_t at) { b[at + 4 + pageSize - 1] ^= 0x01; } },
        { "one bit flipped in a page number", 3, [] (Bytes& b, size_t at) { b[at + 3] ^= 0x04; } },
        { "a record zeroed", 1, [] (Bytes& b, size_t at) { std::fill_n (b.begin() + long (at), 4 + pageSize + 4, 0); } },
        { "the last record cut in half", size_t (-1), [] (Bytes& b, size_t at) { b.resize (at + pageSize / 2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.damage);
        // Each case needs a fresh map and journal, because a playback uses up the journal.
        TemporaryFolder original, copies;
        const CutShortWrite write (original.getChildFile ("map.qnmap2"), copies.getChildFile ("map.qnmap2"));
        ASSERT_GT (write.numRecords(), size_t (5));
        const auto record = c.record == size_t (-1) ? write.numRecords() - 1 : c.record;
        const auto journalBefore = readFile (write.journal);
        write.change ([&] (Bytes& bytes) { c.apply (bytes, write.recordOffset (record)); });
        // Makes sure the damage really reached the file, as the checks below would also pass with
        // an intact journal.
        ASSERT_NE (readFile (write.journal), journalBefore);

        // The records before the damaged one are played back, the rest were never written to
        // the file: the map is as it was before the write.
        SampleMapDatabase database;
        // The map is opened with writable false, yet the journal must still be played back and
        // removed.
        EXPECT_EQ (database.open (write.map, false).getErrorMessage(), "");
        EXPECT_FALSE (write.journal.exists()) << "played back and done with, as SQLite ends a playback";
        EXPECT_EQ (write.countOldRows(), 300);
        EXPECT_EQ (quarn_test::openRawMapFile (write.map)->execAndGet ("PRAGMA integrity_check").getString(), "ok");
    }
}

TEST_F (SqleetVfsTest, AJournalThatCannotBePlayedBackIsKeptAndTheMessageSaysWhy)
{
    TemporaryFolder original, copies;
    const CutShortWrite write (original.getChildFile ("map.qnmap2"), copies.getChildFile ("map.qnmap2"));
    const auto journalBefore = readFile (write.journal);

    // Playback has to write to the map, so a read-only file prevents it.
    ASSERT_TRUE (write.map.setReadOnly (true));
    {
        const quarn_test::ScopedFilePermissionsApply permissionsApply;
        for (const auto writable : { false, true })
            EXPECT_EQ (SampleMapDatabase().open (write.map, writable).getErrorMessage(),
                       "Map file \"" + write.map.getFullPathName() + "\" cannot be opened: the journal of a write cut short beside it, "
                       "\"map.qnmap2-journal\", could not be played back (the file is read-only). The journal is kept.")
                << (writable ? "writable" : "read only");
    }
    // Two failed attempts must leave the journal byte for byte as it was, since it is needed for
    // the playback below.
    EXPECT_EQ (readFile (write.journal), journalBefore);

    ASSERT_TRUE (write.map.setReadOnly (false));
    EXPECT_EQ (SampleMapDatabase().open (write.map, false).getErrorMessage(), "");
    EXPECT_EQ (write.countOldRows(), 300);
}

TEST_F (SqleetVfsTest, PagesReadInRunsNeverOutliveAWrite)
{
    const auto fill = [] (SQLite::Database& database, const std::string& text)
    {
        SQLite::Transaction transaction (database);
        database.exec ("DELETE FROM t");
        SQLite::Statement insert (database, "INSERT INTO t VALUES (?)");
        for (int i = 0; i < 400; ++i)
        {
            // SQLite refuses to bind values to a statement that has been stepped and not reset. On
            // the first pass the reset has no effect.
            insert.reset();
            insert.bind (1, text + std::to_string (i) + std::string (300, char ('a' + i % 26)));
            insert.exec();
        }
        transaction.commit();
    };
    const auto count = [] (SQLite::Database& database, const std::string& text)
    {
        return database.execAndGet ("SELECT COUNT(*) FROM t WHERE x LIKE '" + text + "%'").getInt();
    };

    auto reader = quarn_test::openRawMapFile (mapFile);
    reader->exec ("CREATE TABLE t (x TEXT)");
    fill (*reader, "FIRST-");
    // A cache of a few pages makes every scan read the file again.
    reader->exec ("PRAGMA cache_size = 2");
    ASSERT_EQ (count (*reader, "FIRST-"), 400);

    // Another connection rewrites the pages the reader has just read in runs.
    {
        auto writer = quarn_test::openRawMapFile (mapFile);
        fill (*writer, "SECOND-");
    }
    // The reader must notice the other connection's commit and drop what it had read ahead. Old
    // pages kept from the first scan would give FIRST- rows or a failed read here.
    EXPECT_EQ (count (*reader, "SECOND-"), 400);
    EXPECT_EQ (count (*reader, "FIRST-"), 0);

    // And the reader's own writes, within one transaction, spilling its small cache.
    {
        SQLite::Transaction transaction (*reader);
        // Reads the pages first, so that older copies of them could still be around when the
        // update changes them.
        ASSERT_EQ (count (*reader, "SECOND-"), 400);
        // "SECOND-" has 7 characters, so substr from 8 keeps the rest of the text: "SECOND-0aaa"
        // becomes "THIRD-0aaa".
        reader->exec ("UPDATE t SET x = 'THIRD-' || substr (x, 8)");
        EXPECT_EQ (count (*reader, "THIRD-"), 400);
        transaction.commit();
    }
    EXPECT_EQ (count (*reader, "THIRD-"), 400);
    EXPECT_EQ (reader->execAndGet ("PRAGMA integrity_check").getString(), "ok");
}

TEST_F (SqleetVfsTest, RefusesConnectionsWithoutKeyAndFilesThatWouldLeakPages)
{
    quarn_test::writeMapFileAtVersion (mapFile, 2);
    // Goes through the same VFS but without a key. The constructor is expected to succeed, as
    // SQLite reads no page until the first query.
    SQLite::Database keyless (mapFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE, 0, model::sqleet::getVfsName());
    EXPECT_ANY_THROW (keyless.execAndGet ("SELECT COUNT(*) FROM Samples"));

    auto raw = quarn_test::openRawMapFile (mapFile);
    EXPECT_EQ (raw->execAndGet ("PRAGMA journal_mode = WAL").getString(), "delete");
}
} // namespace
