#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "MapFileHarness.h"

#include "data/FileNames.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentObject.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/PackFile.h"
#include "model/map/MapFileKey.h"
#include "model/map/SampleMapDatabase.h"
#include "model/map/SqleetVfs.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarn_fuzz
{
namespace
{
namespace fs = std::filesystem;

/** The input's lines, each a name given as bytes: at most maxLines of at most maxBytes. */
std::vector<std::string> splitNames (const std::uint8_t* data, std::size_t size, std::size_t maxLines, std::size_t maxBytes)
{
    std::vector<std::string> names;
    std::string line;
    for (std::size_t i = 0; i <= size && names.size() < maxLines; ++i)
    {
        if (i == size || data[i] == '\n')
        {
            if (! line.empty())
                names.push_back (line.substr (0, maxBytes));
            line.clear();
        }
        else
        {
            line += static_cast<char> (data[i]);
        }
    }
    return names;
}

/** Removes what a run made, by its bytes: the framework's walk would read names that are not
    UTF-8 past their end. */
void removeByBytes (const juce::File& folder)
{
    std::error_code error;
    fs::remove_all (folder.getFullPathName().toStdString(), error);
}

/** A relative path below the folder it is made in: no zero byte, no absolute path, no step up. */
bool staysBelow (const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find ('\0') != std::string::npos)
        return false;
    for (const auto& part : fs::path (path))
        if (part == "..")
            return false;
    return true;
}

const juce::MemoryBlock& kitFileBytes()
{
    static const juce::MemoryBlock bytes = []
    {
        const auto file = Environment::get().getScratchFolder().getChildFile ("names-kit.qdkp");
        file.deleteFile();
        std::unique_ptr<model::PackFile> pack;
        juce::MemoryOutputStream tree;
        juce::ValueTree ("drumkit_preset", { { "schema_version", 2021030200 } }).writeToStream (tree);
        if (model::PackFile::create (file, "DrumKit", pack).wasOk())
            pack->setData ("drumkit.model", tree.getData(), tree.getDataSize(), true);
        pack.reset();
        juce::MemoryBlock read;
        file.loadFileAsData (read);
        return read;
    }();
    return bytes;
}
} // namespace

// A content folder whose entries are named by the input, one name a line ("/" nests, a
// trailing "/" makes a folder; a kit's extension gets a kit's bytes), built as the browser
// builds it. Whatever the names, the stored database must read back.
int contentNames (const std::uint8_t* data, std::size_t size)
{
    static const auto registry = []
    {
        auto made = std::make_shared<model::ContentTypeRegistry>();
        made->registerStandardTypes();
        return made;
    }();

    const auto content = Environment::get().getScratchFolder().getChildFile ("names-content");
    removeByBytes (content);
    const auto user = content.getChildFile ("User");
    user.createDirectory();
    const auto userPath = user.getFullPathName().toStdString() + "/";

    for (const auto& name : splitNames (data, size, 24, 120))
    {
        if (! staysBelow (name))
            continue;
        std::error_code error;
        if (name.back() == '/')
        {
            fs::create_directories (userPath + name, error);
            continue;
        }
        fs::create_directories (fs::path (userPath + name).parent_path(), error);
        std::ofstream out (userPath + name, std::ios::binary);
        const auto isKit = name.size() > 5 && name.compare (name.size() - 5, 5, ".qdkp") == 0;
        if (isKit)
            out.write (static_cast<const char*> (kitFileBytes().getData()), static_cast<std::streamsize> (kitFileBytes().getSize()));
    }

    juce::ValueTree root (model::ids::content::rootType, { { model::ids::content::resourcePath, content.getFullPathName() },
                                                           { model::ids::content::modelVersion, model::contentModelVersion } });
    if (model::buildContentRoots (*registry, root, content, [] { return false; }, {}).isEmpty())
    {
        const auto database = content.getChildFile (model::getContentDatabaseName());
        juce::ValueTree read;
        if (model::writeContentDatabase (database, root).isEmpty() && model::readContentDatabase (database, read).isNotEmpty())
            std::abort();
    }

    data::FileNames::listFolder (content, juce::File::findFilesAndDirectories, true);
    removeByBytes (content);
    return 0;
}

// An installer archive whose entries are named by the input, one name a line, as stored bytes.
int installerNames (const std::uint8_t* data, std::size_t size)
{
    const auto names = splitNames (data, size, 16, 300);
    if (names.empty())
        return 0;

    std::vector<std::uint8_t> zip;
    const auto put = [&zip] (std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            zip.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    };
    constexpr std::uint32_t payloadCrc = 0x8cdc1683; // of the single byte "x"
    const auto header = [&] (std::uint32_t signature, const std::string& name, bool central, std::uint32_t localOffset)
    {
        put (signature, 4);
        if (central)
            put (20, 2);
        put (10, 2);
        put (0, 2);
        put (0, 2); // stored
        put (0, 4);
        put (payloadCrc, 4);
        put (1, 4);
        put (1, 4);
        put (static_cast<std::uint32_t> (name.size()), 2);
        put (0, 2);
        if (central)
        {
            put (0, 2);
            put (0, 2);
            put (0, 2);
            put (0, 4);
            put (localOffset, 4);
        }
        zip.insert (zip.end(), name.begin(), name.end());
    };

    std::vector<std::uint32_t> offsets;
    for (const auto& name : names)
    {
        offsets.push_back (static_cast<std::uint32_t> (zip.size()));
        header (0x04034b50, name, false, 0);
        zip.push_back ('x');
    }
    const auto directoryOffset = static_cast<std::uint32_t> (zip.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        header (0x02014b50, names[i], true, offsets[i]);
    const auto directorySize = static_cast<std::uint32_t> (zip.size()) - directoryOffset;
    put (0x06054b50, 4);
    put (0, 4);
    put (static_cast<std::uint32_t> (names.size()), 2);
    put (static_cast<std::uint32_t> (names.size()), 2);
    put (directorySize, 4);
    put (directoryOffset, 4);
    put (0, 2);

    auto& environment = Environment::get();
    const auto archive = environment.writeScratchFile ("names.zip", zip.data(), zip.size());
    const auto target = environment.getScratchFolder().getChildFile ("names-installed");
    removeByBytes (target);
    model::extractInstallerArchive (archive, target);
    removeByBytes (target);
    return 0;
}

namespace
{
/** A genuine map file and the journal of a write to it that was cut short: without syncs,
    before any page of the file changed, or after some pages spilled from the cache into it. */
struct CutShortWrite
{
    juce::MemoryBlock map, journal;
};

CutShortWrite makeCutShortWrite (bool spilled)
{
    const auto folder = Environment::get().getScratchFolder().getChildFile (spilled ? "journal-spilled" : "journal-unsynced");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("map.qnmap2");
    {
        // The fixture is the harness's own: a write of it that fails leaves nothing to fuzz.
        const auto must = [] (const juce::String& error)
        {
            if (error.isNotEmpty())
            {
                std::fprintf (stderr, "The journal fixture could not be written: %s\n", error.toRawUTF8());
                std::abort();
            }
        };
        model::SampleMapDatabase database;
        must (database.create (file).getErrorMessage());
        must (database.setSetting ("version", "1000").getErrorMessage());
        must (database.insertPath ({ 1, 1, "/samples" }).getErrorMessage());
        must (database.beginTransaction().getErrorMessage());
        for (int i = 0; i < 120; ++i)
        {
            model::SampleMapDatabase::DB_Sample sample;
            sample.file_name = "sample" + std::to_string (i) + ".wav";
            sample.path_id = 1;
            sample.dna.assign (41, double (i));
            must (database.insertSample (sample).getErrorMessage());
        }
        must (database.commitTransaction().getErrorMessage());
        database.close().getErrorMessage();
    }

    CutShortWrite write;
    SQLite::Database raw (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE, 0, model::sqleet::getVfsName());
    model::sqleet::applyKey (raw.getHandle(), model::MapFileKey::get());
    raw.exec ("PRAGMA temp_store = MEMORY");
    raw.exec (spilled ? "PRAGMA cache_size = 3" : "PRAGMA synchronous = OFF");
    SQLite::Transaction change (raw);
    raw.exec ("UPDATE Samples SET file_name = 'changed' || id, dna = NULL");
    file.loadFileAsData (write.map);
    juce::File (file.getFullPathName() + "-journal").loadFileAsData (write.journal);
    return write;
}
} // namespace

// A map file beside the journal of a write cut short, the journal changed as the input says:
// its first byte picks the write, the next four (little-endian) cut the journal to a length,
// then each four flip a byte (three bytes of offset, the bits to flip). The map is then read
// every way the product reads one.
int mapJournal (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const CutShortWrite writes[] { makeCutShortWrite (false), makeCutShortWrite (true) };
    const auto& write = writes[data[0] & 1];
    std::vector<std::uint8_t> journal (static_cast<const std::uint8_t*> (write.journal.getData()),
                                       static_cast<const std::uint8_t*> (write.journal.getData()) + write.journal.getSize());

    std::size_t at = 1;
    if (size >= at + 4)
    {
        const auto length = std::uint32_t (data[at]) | (std::uint32_t (data[at + 1]) << 8) | (std::uint32_t (data[at + 2]) << 16)
                            | (std::uint32_t (data[at + 3]) << 24);
        if (length != 0xffffffffu)
            journal.resize (length % (journal.size() + 1));
        at += 4;
    }
    for (; at + 4 <= size && ! journal.empty(); at += 4)
    {
        const auto offset = std::size_t (data[at]) | (std::size_t (data[at + 1]) << 8) | (std::size_t (data[at + 2]) << 16);
        journal[offset % journal.size()] ^= data[at + 3];
    }

    auto& environment = Environment::get();
    const auto file = environment.writeScratchFile ("journal.qnmap2", static_cast<const std::uint8_t*> (write.map.getData()),
                                                    write.map.getSize());
    const juce::File journalFile (file.getFullPathName() + "-journal");
    journalFile.replaceWithData (journal.data(), journal.size());
    readMapFileAsTheProductDoes (file);
    journalFile.deleteFile();
    return 0;
}
} // namespace quarn_fuzz
