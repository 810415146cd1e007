/*
 * Checks the pack file format from two sides, through PackFile and through direct SQLite access to
 * the table beneath it. RawPack builds databases of chosen shapes and reads back the stored bytes,
 * while the byte helpers rebuild the value encodings and the scrambling that PackFile is expected
 * to produce. A file with a key entry of its own has scrambled entry names and, on request,
 * scrambled values; a file without one is plain. The later tests cover entry names as paths,
 * schema checks, locks and read-only access, and there it matters which handles are still open at
 * each step.
 */
#include <gtest/gtest.h>

#include "model/content/PackFile.h"
#include "model/content/PackFileSettings.h"
#include "platform/PathText.h"
#include "data/InputGuard.h"
#include "support/TestHelpers.h"

#include <sqlite3.h>

#include <optional>
#include <vector>

using model::PackFile;
namespace Settings = model::PackFileSettings;

namespace
{
using Bytes = std::vector<uint8_t>;

// Gives the UTF-8 bytes without a terminating zero, which is how entry names are stored. Stored
// text carries the zero, which textValue adds.
Bytes bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() };
}

// Readers stop at the first zero, so a stored value of Kit, a zero and xy is read as Kit.
Bytes textValue (const juce::String& text)
{
    auto bytes = bytesOf (text);
    bytes.push_back (0);
    return bytes;
}

// Stores four bytes, lowest first: 1 becomes 01 00 00 00 and -7 becomes f9 ff ff ff. The cast to
// unsigned comes first so that the shifts bring in zero bits for negative numbers too.
Bytes intValue (int32_t value)
{
    const auto bits = (uint32_t) value;
    return { (uint8_t) bits, (uint8_t) (bits >> 8), (uint8_t) (bits >> 16), (uint8_t) (bits >> 24) };
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// The name of the key entry is derived rather than spelled out: byte i of the base is XORed with
// byte i % 3 of the pattern. The tests need it to look the entry up in the raw table.
Bytes fileKeyName()
{
    Bytes name;
    for (size_t i = 0; i < Settings::fileKeyNameBase.size(); ++i)
        name.push_back ((uint8_t) (Settings::fileKeyNameBase[i] ^ Settings::fileKeyNamePattern[i % 3]));
    return name;
}

// XORs byte i with mask[i % maskSize] and fileKey[i % fileKey.size()], so with an 11-byte key,
// byte 12 uses key byte 1. The length stays the same, and a second pass with the same mask and key
// gives the original back. The file key must not be empty, as the remainder would then divide by
// zero.
template <size_t maskSize>
Bytes scrambled (Bytes bytes, const std::array<uint8_t, maskSize>& mask, const Bytes& fileKey)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= (uint8_t) (mask[i % maskSize] ^ fileKey[i % fileKey.size()]);
    return bytes;
}

// A fixed seed makes a failure repeatable. The first byte is forced to zero so that code treating
// the data as text would lose all of it. The size must be at least 1.
Bytes makeSampleBytes (size_t size)
{
    juce::Random random (4242);
    Bytes bytes (size);
    for (auto& byte : bytes)
        byte = (uint8_t) random.nextInt (256);
    bytes[0] = 0;
    return bytes;
}

// Returns void because ASSERT_TRUE requires it. A failure here leaves this helper but does not
// stop the calling test.
void writeFile (const juce::File& file, const Bytes& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

Bytes readFile (const juce::File& file)
{
    // The result of the load is not looked at, so a missing file gives empty bytes.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

/** Direct access to the database under a pack file, to build files of any shape and to see
    exactly what is stored. */
class RawPack
{
public:
    // With createTable the database gets the one table layout that PackFile accepts. Without it
    // the file is opened as it stands, or begun as an empty database if it does not exist.
    RawPack (const juce::File& file, bool createTable)
    {
        sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (createTable)
            sqlite3_exec (db, "CREATE TABLE pack_entries (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
    }

    ~RawPack() { sqlite3_close_v2 (db); }

    // The text may hold several statements separated by semicolons. SQLite's result code is
    // returned so that the caller can check it.
    int execute (const juce::String& sql) { return sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, nullptr); }

    void put (const Bytes& key, const Bytes& value)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (db, "INSERT OR REPLACE INTO pack_entries (key, value) VALUES (?1, ?2)", -1, &statement, nullptr);
        sqlite3_bind_blob (statement, 1, key.data(), (int) key.size(), SQLITE_TRANSIENT);
        // An empty vector may hand out a null pointer, which SQLite would bind as NULL and the NOT
        // NULL column would reject. The empty literal with length 0 stores an empty blob instead.
        // SQLITE_TRANSIENT has SQLite copy the bytes, so the vectors need not outlive the call.
        sqlite3_bind_blob (statement, 2, value.empty() ? "" : (const void*) value.data(), (int) value.size(), SQLITE_TRANSIENT);
        EXPECT_EQ (sqlite3_step (statement), SQLITE_DONE);
        sqlite3_finalize (statement);
    }

    // No result means there is no such entry, while an entry with an empty value gives an empty
    // vector.
    std::optional<Bytes> get (const Bytes& key)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (db, "SELECT value FROM pack_entries WHERE key = ?1", -1, &statement, nullptr);
        sqlite3_bind_blob (statement, 1, key.data(), (int) key.size(), SQLITE_TRANSIENT);
        std::optional<Bytes> value;
        if (sqlite3_step (statement) == SQLITE_ROW)
        {
            const auto* data = static_cast<const uint8_t*> (sqlite3_column_blob (statement, 0));
            // The bytes are copied here because SQLite's pointer is valid no longer than the
            // statement, which is finalized next.
            value = Bytes (data, data + sqlite3_column_bytes (statement, 0));
        }
        sqlite3_finalize (statement);
        return value;
    }

private:
    sqlite3* db = nullptr;
};

struct PackFileTest : ::testing::Test
{
    // Uses EXPECT because the function returns a value, so a failed create comes back as null and
    // callers have to check before they use the pack.
    std::unique_ptr<PackFile> createPack (const juce::String& name, const juce::String& dataType = "DrumKit")
    {
        std::unique_ptr<PackFile> pack;
        const auto result = PackFile::create (folder.getChildFile (name), dataType, pack);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return pack;
    }

    // Opens a second connection for the length of this statement, which also works while a
    // PackFile has the file open. A missing key entry gives an empty vector, so callers check the
    // size before passing it to scrambled.
    Bytes storedFileKey (const juce::File& file)
    {
        return RawPack (file, false).get (fileKeyName()).value_or (Bytes {});
    }

    quarn_test::TemporaryFolder folder;
};
} // namespace

TEST_F (PackFileTest, OpenChecksVersionAndDataType)
{
    using Entries = std::vector<std::pair<juce::String, Bytes>>;
    struct Case
    {
        const char* name;
        Entries entries;
        juce::String error;
        int version;
        juce::String dataType;
    };

    // Versions up to 1 open, negative ones included, and 2 is refused as newer. A version must be
    // stored in exactly four bytes. These files have no key entry, so their names and values can
    // be written plain.
    const Case cases[] = {
        { "version 1", { { "data_type", textValue ("Loop") }, { "version", intValue (1) } }, {}, 1, "Loop" },
        { "version 0", { { "data_type", textValue ("DrumKit") }, { "version", intValue (0) } }, {}, 0, "DrumKit" },
        { "negative version", { { "data_type", textValue ("DrumKit") }, { "version", intValue (-7) } }, {}, -7, "DrumKit" },
        { "bytes after the text's zero", { { "data_type", { 'K', 'i', 't', 0, 'x', 'y' } }, { "version", intValue (1) } }, {}, 1, "Kit" },
        { "newer version", { { "data_type", textValue ("DrumKit") }, { "version", intValue (2) } },
          "PackFile was saved with a NEWER version of the app.  You will have to upgrade the app to open this.", 0, {} },
        { "3-byte version", { { "data_type", textValue ("DrumKit") }, { "version", { 1, 0, 0 } } }, "Invalid version : Unknown error", 0, {} },
        { "no version", { { "data_type", textValue ("DrumKit") } }, "Invalid version : Unknown error", 0, {} },
        { "no data type", { { "version", intValue (1) } }, "Invalid data type : Unknown error", 0, {} },
    };

    int fileNumber = 0;
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case" + juce::String (++fileNumber) + ".qdkp");
        {
            // The inner scope closes the raw connection before PackFile opens the same file.
            RawPack raw (file, true);
            for (const auto& [key, value] : c.entries)
                raw.put (bytesOf (key), value);
        }

        // The pointer already holds another open pack, so finding it null after a failed open
        // shows that open cleared it.
        auto pack = createPack ("previous" + juce::String (fileNumber));
        const auto result = PackFile::open (file, pack);

        EXPECT_EQ (result.getErrorMessage(), c.error) << c.name;
        EXPECT_EQ (pack != nullptr, c.error.isEmpty()) << c.name << ": a failed open leaves the pointer empty";
        if (pack != nullptr)
        {
            EXPECT_EQ (pack->getVersion(), c.version) << c.name;
            EXPECT_EQ (pack->getDataType(), c.dataType) << c.name;
            EXPECT_EQ (pack->getPath(), file.getFullPathName()) << c.name;
        }
    }

    std::unique_ptr<PackFile> pack;
    EXPECT_EQ (PackFile::open (folder.getChildFile ("missing.qdkp"), pack).getErrorMessage(), "Could not open pack file");

    const auto textFile = folder.getChildFile ("notes.txt");
    // SQLite does not look into a file until the first query, so the text file passes the opening
    // step and is refused when the version is read; hence the prefix of the message.
    ASSERT_TRUE (textFile.replaceWithText ("this is no database, just some text that is long enough to be looked at"));
    EXPECT_EQ (PackFile::open (textFile, pack).getErrorMessage(), "Invalid version : file is not a database");
    EXPECT_EQ (pack, nullptr);
}

TEST_F (PackFileTest, FileWithoutItsOwnKeyIsReadAndWrittenPlain)
{
    const auto file = folder.getChildFile ("old.flx");
    {
        RawPack raw (file, true);
        raw.put (bytesOf ("data_type"), textValue ("Loop"));
        raw.put (bytesOf ("version"), intValue (1));
        raw.put (bytesOf ("loop.model"), { 7, 8, 9 });
    }

    // Write access has to be asked for, because open gives read-only access by default.
    std::unique_ptr<PackFile> pack;
    ASSERT_TRUE (PackFile::open (file, pack, PackFile::Access::readWrite).wasOk());

    juce::MemoryBlock value;
    // Unscrambling is requested, but without a file key there is nothing to undo and the bytes
    // come back as stored.
    ASSERT_TRUE (pack->getData ("loop.model", value, true).wasOk());
    EXPECT_EQ (bytesOf (value), (Bytes { 7, 8, 9 }));
    ASSERT_TRUE (pack->setData ("meta_data", juce::MemoryBlock ("abc", 3)).wasOk());

    std::set<juce::String> keys;
    ASSERT_TRUE (pack->getKeys (keys).wasOk());
    // The exact set shows that opening for writing and adding an entry did not give the old file a
    // key entry.
    EXPECT_EQ (keys, (std::set<juce::String> { "data_type", "loop.model", "meta_data", "version" }));

    pack.reset();
    EXPECT_EQ (RawPack (file, false).get (bytesOf ("meta_data")), (Bytes { 'a', 'b', 'c' }));
}

TEST_F (PackFileTest, CreateWritesTheIdentityEntriesAndAFileKey)
{
    const auto file = folder.getChildFile ("kit.qdkp");
    auto pack = createPack ("kit.qdkp");
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ (pack->getVersion(), 1);
    EXPECT_EQ (pack->getDataType(), "DrumKit");

    std::unique_ptr<PackFile> second;
    EXPECT_EQ (PackFile::create (file, "Loop", second).getErrorMessage(), "Pack file already exists");
    EXPECT_EQ (second, nullptr);

    // The key entry stays pending until closing commits it.
    pack.reset();
    // Taken after the pack is closed, when nothing of it is left to be written, so the bytes can
    // be compared across the refused create.
    const auto before = readFile (file);
    EXPECT_EQ (PackFile::create (file, "Loop", second).getErrorMessage(), "Pack file already exists");
    EXPECT_EQ (readFile (file), before) << "a refused create leaves the file alone";

    // Even in a file with its own key, data_type and version are stored plain, both name and
    // value.
    RawPack raw (file, false);
    EXPECT_EQ (raw.get (bytesOf ("data_type")), textValue ("DrumKit"));
    EXPECT_EQ (raw.get (bytesOf ("version")), intValue (1));
    const auto fileKey = raw.get (fileKeyName());
    ASSERT_TRUE (fileKey.has_value());
    ASSERT_EQ (fileKey->size(), 11u);
    for (const auto byte : *fileKey)
        EXPECT_LT (byte, 128);

    ASSERT_TRUE (PackFile::open (file, pack).wasOk());
    EXPECT_EQ (pack->getVersion(), 1);
    EXPECT_EQ (pack->getDataType(), "DrumKit");

    // Missing parent folders are not created for a new pack, unlike the target folders of
    // extractToFile.
    EXPECT_EQ (PackFile::create (folder.getChildFile ("no/such/folder/kit.qdkp"), "DrumKit", second).getErrorMessage(),
               "Could not create pack file");
}

TEST_F (PackFileTest, ScrambledKeysAndValuesRoundTrip)
{
    const auto file = folder.getChildFile ("scrambled.qdkp");
    auto pack = createPack ("scrambled.qdkp");
    ASSERT_NE (pack, nullptr);

    // 37 bytes is longer than the 11-byte file key, so the key has to start over at bytes 11, 22
    // and 33.
    const auto payload = makeSampleBytes (37);
    // The last argument decides whether the value is scrambled; the entry name is scrambled in
    // both cases. Nothing in the file records the choice for the reader, who has to pass the
    // matching flag to getData.
    ASSERT_TRUE (pack->setData ("drumkit.model", payload.data(), payload.size(), true).wasOk());
    ASSERT_TRUE (pack->setData ("Samples/kick.wav", payload.data(), payload.size(), false).wasOk());
    ASSERT_TRUE (pack->setInt ("count", -123456).wasOk());
    ASSERT_TRUE (pack->setString ("meta_data", juce::String::fromUTF8 ("caf\xc3\xa9")).wasOk());
    ASSERT_TRUE (pack->setData ("mixed", Bytes { 'a', 'b', 0, 'c' }.data(), 4, true).wasOk());

    // The writes above have already committed the pending key entry, so a second connection can
    // read it while the pack is still open.
    const auto fileKey = storedFileKey (file);
    ASSERT_EQ (fileKey.size(), 11u);
    RawPack raw (file, false);
    // Names and values use different masks with the same file key, and each starts at index 0 of
    // both.
    EXPECT_EQ (raw.get (scrambled (bytesOf ("drumkit.model"), Settings::keyMask, fileKey)),
               scrambled (payload, Settings::valueMask, fileKey));
    EXPECT_EQ (raw.get (scrambled (bytesOf ("Samples/kick.wav"), Settings::keyMask, fileKey)), payload)
        << "values stored without scrambling keep their bytes";
    EXPECT_FALSE (raw.get (bytesOf ("drumkit.model")).has_value());

    juce::MemoryBlock value;
    ASSERT_TRUE (pack->getData ("drumkit.model", value, true).wasOk());
    EXPECT_EQ (bytesOf (value), payload);
    ASSERT_TRUE (pack->getData ("drumkit.model", value, false).wasOk());
    EXPECT_EQ (bytesOf (value), scrambled (payload, Settings::valueMask, fileKey));

    // A reopened file finds its key again.
    pack.reset();
    ASSERT_TRUE (PackFile::open (file, pack).wasOk());
    ASSERT_TRUE (pack->getData ("drumkit.model", value, true).wasOk());
    EXPECT_EQ (bytesOf (value), payload);

    int count = 0;
    ASSERT_TRUE (pack->getInt ("count", count).wasOk());
    EXPECT_EQ (count, -123456);
    juce::String text;
    ASSERT_TRUE (pack->getString ("meta_data", text).wasOk());
    EXPECT_EQ (text, juce::String::fromUTF8 ("caf\xc3\xa9"));
    ASSERT_TRUE (pack->getString ("mixed", text).wasOk());
    EXPECT_EQ (text, "ab");

    // The stored text takes at least five bytes and an int exactly four, so it is refused by its
    // size. The next check shows that count keeps its earlier value.
    EXPECT_EQ (pack->getInt ("meta_data", count).getErrorMessage(), "meta_data is not an int");
    EXPECT_EQ (count, -123456);
    EXPECT_EQ (pack->getData ("", value, true).getErrorMessage(), "No key");
    EXPECT_EQ (pack->setData ("", "x", 1, true).getErrorMessage(), "No key");
    // A failed read must leave the caller's string as it was.
    text = "unchanged";
    EXPECT_TRUE (pack->getString ("absent", text).failed());
    EXPECT_EQ (text, "unchanged");

    // Listing unscrambles the stored names, so names that were stored plain are XORed into
    // something else.
    std::set<juce::String> keys;
    ASSERT_TRUE (pack->getKeys (keys).wasOk());
    for (const auto* key : { "drumkit.model", "Samples/kick.wav", "count", "meta_data", "mixed" })
        EXPECT_EQ (keys.count (key), 1u) << key;
    EXPECT_EQ (keys.count ("data_type"), 0u) << "plain entries come out altered";
    EXPECT_EQ (keys.count ("version"), 0u);
    // The three plain entries come out altered; those that are then no text are left out.
    EXPECT_GE (keys.size(), 5u);
    // Five entries were set above, and up to three plain ones join them: data_type, version and
    // the file key's own entry. How many of those still come out as valid text depends on the key.
    EXPECT_LE (keys.size(), 8u);
    for (const auto& key : keys)
        EXPECT_TRUE (data::InputGuard::isValidUtf8 (key));
}

TEST_F (PackFileTest, StoredFilesExtractByteIdentical)
{
    auto pack = createPack ("kit.qdkp");
    ASSERT_NE (pack, nullptr);

    // An odd size above 64 KiB does not end on a round buffer boundary, so a last partial piece
    // would be noticed if lost.
    const auto sample = makeSampleBytes (70001);
    const auto source = folder.getChildFile ("kick.wav");
    writeFile (source, sample);
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create().wasOk());

    ASSERT_TRUE (pack->setDataFromFile ("Samples/kick.wav", source).wasOk());
    ASSERT_TRUE (pack->setDataFromFile ("Samples/empty.wav", empty).wasOk());
    EXPECT_EQ (pack->setDataFromFile ("Samples/none.wav", folder.getChildFile ("none.wav")).getErrorMessage(), "File does not exist");
    EXPECT_EQ (pack->setDataFromFile ("Samples/none.wav", juce::File()).getErrorMessage(), "File does not exist");
    EXPECT_EQ (pack->setDataFromFile ("", source).getErrorMessage(), "No key");

    // Read without unscrambling, so equality with the sample shows that the stored bytes
    // themselves are plain.
    juce::MemoryBlock stored;
    ASSERT_TRUE (pack->getData ("Samples/kick.wav", stored, false).wasOk());
    EXPECT_EQ (bytesOf (stored), sample) << "sample audio is never scrambled";

    // The folders out and deep do not exist yet, and extraction has to create them.
    const auto target = folder.getChildFile ("out/deep/kick.wav");
    ASSERT_TRUE (pack->extractToFile ("Samples/kick.wav", target).wasOk());
    EXPECT_EQ (readFile (target), sample);

    // The old target is longer than the sample, 100000 bytes against 70001, so overwriting without
    // cutting the file off would leave a tail of 0xee.
    writeFile (target, Bytes (100000, 0xee));
    ASSERT_TRUE (pack->extractToFile ("Samples/kick.wav", target).wasOk());
    EXPECT_EQ (readFile (target), sample) << "an existing target is replaced";

    ASSERT_TRUE (pack->extractToFile ("Samples/empty.wav", folder.getChildFile ("out/empty.wav")).wasOk());
    EXPECT_TRUE (folder.getChildFile ("out/empty.wav").existsAsFile());
    EXPECT_EQ (folder.getChildFile ("out/empty.wav").getSize(), 0);

    EXPECT_EQ (pack->extractToFile ("Samples/none.wav", folder.getChildFile ("out/none.wav")).getErrorMessage(),
               "Could not read from pack file");

    // The second pack is created with a key entry of its own, and the copy also changes the entry
    // name. The bytes must still come out unaltered.
    auto other = createPack ("loop.flx", "Loop");
    ASSERT_TRUE (pack->copyDataTo ("Samples/kick.wav", *other, "kick.wav", false).wasOk());
    ASSERT_TRUE (other->extractToFile ("kick.wav", folder.getChildFile ("copied.wav")).wasOk());
    EXPECT_EQ (readFile (folder.getChildFile ("copied.wav")), sample);
    EXPECT_EQ (pack->copyDataTo ("Samples/none.wav", *other, "x", false).getErrorMessage(), "Could not find data to copy");
}

TEST_F (PackFileTest, ExtractionRefusesEntryNamesLeavingTheTargetFolder)
{
    auto pack = createPack ("kit.qdkp");
    ASSERT_NE (pack, nullptr);
    const auto target = folder.getChildFile ("target");
    ASSERT_TRUE (target.createDirectory().wasOk());

    const auto payload = makeSampleBytes (64);
    // Covers parent steps, absolute paths and drive letters, with both kinds of slash.
    // Samples/../../escape.wav goes down one level and up two, which ends beside the target
    // folder. The backslash and drive forms must be refused on every platform, even where they
    // would be ordinary file names.
    const char* escaping[] = { "../escape.wav", "Samples/../../escape.wav", "..\\escape.wav", "Samples\\..\\..\\escape.wav",
                               "/tmp/quarn_escape.wav", "C:\\escape.wav", "C:escape.wav", "..", "" };

    for (const auto* name : escaping)
    {
        // Storing the entry first makes sure that extraction fails because of the name and not
        // because the entry is missing. An empty name cannot be stored, so it goes straight to
        // extraction.
        if (*name != 0)
        {
            ASSERT_TRUE (pack->setData (name, payload.data(), payload.size(), false).wasOk()) << name;
        }

        EXPECT_TRUE (pack->extractToFolder (name, target).failed()) << name;
    }

    // This is where the relative names would land, since folder is the parent of target.
    EXPECT_FALSE (folder.getChildFile ("escape.wav").exists());
    EXPECT_FALSE (juce::File ("/tmp/quarn_escape.wav").exists());
    // Directories are counted as well, so a refused name may not leave an empty Samples folder
    // behind either.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE (pack->setData ("Samples/Kicks/kick.wav", payload.data(), payload.size(), false).wasOk());
    ASSERT_TRUE (pack->extractToFolder ("Samples/Kicks/kick.wav", target).wasOk());
    EXPECT_EQ (readFile (target.getChildFile ("Samples/Kicks/kick.wav")), payload);
}

TEST_F (PackFileTest, KeysThatAreNotTextAreLeftOutAndNeverBecomePaths)
{
    const auto file = folder.getChildFile ("damaged.flx");
    // Ends with the first two bytes of a four-byte UTF-8 sequence, so the name is cut off in the
    // middle of a character.
    const Bytes notText { 'S', 'a', 'm', 'p', 'l', 'e', 's', '/', 0xf0, 0x9f };
    {
        RawPack raw (file, true);
        raw.put (bytesOf ("data_type"), textValue ("Loop"));
        raw.put (bytesOf ("version"), intValue (1));
        raw.put (bytesOf ("loop.model"), { 7 });
        raw.put (notText, { 1, 2, 3 });
        // The entry name is valid and is listed, but its value holds c0 80, an overlong form of
        // zero that UTF-8 forbids, so reading it as a string has to fail.
        raw.put (bytesOf ("name"), { 'a', 0xc0, 0x80, 0 });
    }

    std::unique_ptr<PackFile> pack;
    ASSERT_TRUE (PackFile::open (file, pack).wasOk());
    std::set<juce::String> keys;
    ASSERT_TRUE (pack->getKeys (keys).wasOk());
    EXPECT_EQ (keys, (std::set<juce::String> { "data_type", "loop.model", "name", "version" }));

    juce::String text;
    EXPECT_TRUE (pack->getString ("name", text).failed());

    // Builds the key directly from the raw bytes, as if it had not come through getKeys, to show
    // that the path code refuses it by itself.
    const auto* raw = reinterpret_cast<const char*> (notText.data());
    const juce::String key (juce::CharPointer_UTF8 (raw), juce::CharPointer_UTF8 (raw + notText.size()));
    EXPECT_FALSE (platform::PathText::resolveInside (folder.get(), key).has_value());
    EXPECT_TRUE (pack->extractToFolder (key, folder.getChildFile ("target")).failed());
}

TEST_F (PackFileTest, FilesWhoseSchemaIsNotOursAreRefusedBeforeAnyQuery)
{
    const juce::String ours ("CREATE TABLE pack_entries (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;");
    // Counts upwards from 1 without an end. A query that had to run through these rows would not
    // return, so the refusal must come from looking at the schema alone.
    const juce::String endless ("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ");
    struct Case
    {
        const char* name;
        juce::String schema;
    };
    // Each case departs from the accepted layout in one way, and some contain a correct
    // pack_entries table beside something extra. In the first, the condition n < 0 is not met by a
    // count that starts at 1, so reading the view would go on searching. In the generated case,
    // value would be computed at 1000000 bytes for a row that stores none of them.
    const Case cases[] = {
        { "endless view", "CREATE VIEW pack_entries (key, value) AS " + endless + "SELECT CAST('version' AS BLOB), x'01000000' FROM r WHERE n < 0;" },
        { "view beside the table", ours + "CREATE VIEW v AS " + endless + "SELECT n FROM r;" },
        { "trigger", ours + "CREATE TABLE log (x); CREATE TRIGGER t AFTER INSERT ON pack_entries BEGIN INSERT INTO log VALUES (1); END;" },
        { "second table", ours + "CREATE TABLE other (x);" },
        { "index", ours + "CREATE INDEX values_index ON pack_entries (value);" },
        { "rowid table", "CREATE TABLE pack_entries (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);" },
        { "generated value", "CREATE TABLE pack_entries (key BLOB PRIMARY KEY NOT NULL, stored BLOB, value BLOB AS (zeroblob (1000000))) WITHOUT ROWID;" },
        { "other columns", "CREATE TABLE pack_entries (k BLOB PRIMARY KEY NOT NULL, v BLOB NOT NULL) WITHOUT ROWID;" },
        { "no table", "CREATE TABLE entries (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;" },
    };

    int fileNumber = 0;
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("schema" + juce::String (++fileNumber) + ".qdkp");
        {
            // No table is made here because the case's schema text supplies it.
            RawPack raw (file, false);
            ASSERT_EQ (raw.execute (c.schema), SQLITE_OK) << c.name;
        }
        const auto before = readFile (file);

        std::unique_ptr<PackFile> pack;
        EXPECT_EQ (PackFile::open (file, pack).getErrorMessage(), "Invalid version : The file is not a pack file of a known layout.")
            << c.name;
        EXPECT_EQ (pack, nullptr) << c.name;
        // Write access is refused as well, and the byte comparison that follows covers both
        // attempts.
        EXPECT_EQ (PackFile::open (file, pack, PackFile::Access::readWrite).failed(), true) << c.name;
        EXPECT_EQ (readFile (file), before) << c.name << ": reading never changes the file";
    }
}

TEST_F (PackFileTest, AnOpenPackHoldsNoLockBetweenItsReads)
{
    // A kit open in the browser must not keep the same kit from being saved.
    auto writer = createPack ("kit.qdkp");
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->setData ("drumkit.model", juce::MemoryBlock ("one", 3)).wasOk());

    std::unique_ptr<PackFile> reader;
    ASSERT_TRUE (PackFile::open (folder.getChildFile ("kit.qdkp"), reader).wasOk());
    juce::MemoryBlock value;
    ASSERT_TRUE (reader->getData ("drumkit.model", value, true).wasOk());
    // A read that finds nothing has to end its statement too, or the lock it took would make the
    // next write fail.
    EXPECT_TRUE (reader->getData ("no such entry", value, true).failed());

    ASSERT_TRUE (writer->setData ("drumkit.model", juce::MemoryBlock ("two", 3)).wasOk());
    ASSERT_TRUE (reader->getData ("drumkit.model", value, true).wasOk());
    // The reader returns the new value, so it holds neither a cached copy nor an old state of the
    // file.
    EXPECT_EQ (bytesOf (value), bytesOf ("two"));
}

TEST_F (PackFileTest, APackHeldForReadingKeepsItsLockUntilClosed)
{
    auto writer = createPack ("kit.qdkp");
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->setData ("drumkit.model", juce::MemoryBlock ("one", 3)).wasOk());

    std::unique_ptr<PackFile> reader;
    // With readOnlyHeld the pack keeps its read lock between calls, which the default access does
    // not.
    ASSERT_TRUE (PackFile::open (folder.getChildFile ("kit.qdkp"), reader, PackFile::Access::readOnlyHeld).wasOk());
    EXPECT_EQ (reader->getDataType(), "DrumKit");
    juce::MemoryBlock value;
    ASSERT_TRUE (reader->getData ("drumkit.model", value, true).wasOk());
    EXPECT_EQ (bytesOf (value), bytesOf ("one"));
    EXPECT_TRUE (reader->setInt ("count", 1).failed()) << "a held pack takes no writes";

    // SQLite cannot commit a write while another connection holds a read lock, so the save fails
    // instead of changing the file under the reader.
    EXPECT_TRUE (writer->setData ("drumkit.model", juce::MemoryBlock ("two", 3)).failed()) << "the reader's lock is held";
    ASSERT_TRUE (reader->getData ("drumkit.model", value, true).wasOk());
    EXPECT_EQ (bytesOf (value), bytesOf ("one")) << "a held pack reads one state of the file";

    // Closing is what gives the lock up, so the same write that failed above succeeds next.
    reader.reset();
    ASSERT_TRUE (writer->setData ("drumkit.model", juce::MemoryBlock ("two", 3)).wasOk()) << "closing lets the lock go";
}

TEST_F (PackFileTest, ReadingOpensTheFileReadOnly)
{
    const auto file = folder.getChildFile ("kit.qdkp");
    // Closing the new pack at once gets its pending key entry written before the file is made
    // read-only.
    createPack ("kit.qdkp").reset();
    ASSERT_TRUE (file.setReadOnly (true));

    std::unique_ptr<PackFile> pack;
    ASSERT_TRUE (PackFile::open (file, pack).wasOk());
    EXPECT_EQ (pack->getDataType(), "DrumKit");
    EXPECT_TRUE (pack->setInt ("count", 1).failed()) << "a file opened for reading takes no writes";
    pack.reset();
    // Made writable again so that the fixture can delete its folder on platforms that protect
    // read-only files from deletion.
    file.setReadOnly (false);
}
