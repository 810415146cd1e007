/*
 * Turns fuzz input into map files and reads them through the product's loaders. mapRows() treats
 * the input as a plain database image and encrypts it first, so changed bytes reach the rows
 * instead of failing at decryption; mapPages() writes the input unchanged. Both remove an old
 * journal before reading and ignore the message that comes back, since a refusal is a valid
 * outcome. The encrypting and decrypting helpers share one cached cipher.
 */
#include "MapFileHarness.h"

#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/analysis/LibraryData.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapFileKey.h"
#include "model/map/SampleMapDatabase.h"
#include "model/map/SqleetVfs.h"

#include <algorithm>
#include <cstring>

namespace quarn_fuzz
{
namespace
{
constexpr std::size_t maxPages = 64;
constexpr int maxSamplesResolved = 256;

const model::sqleet::PageCipher& cipherForSalt (const model::sqleet::Salt& salt)
{
    // The key derivation is slow on purpose; one salt for every input keeps the runs fast.
    static std::unique_ptr<model::sqleet::PageCipher> cipher;
    // A new salt replaces the cached cipher and ends the life of references handed out earlier, so
    // a caller must not keep one across calls.
    if (cipher == nullptr || cipher->getSalt() != salt)
        cipher = std::make_unique<model::sqleet::PageCipher> (model::MapFileKey::get(), salt);
    return *cipher;
}

const model::sqleet::Salt fixedSalt { 0x51, 0x75, 0x61, 0x72, 0x6e, 0x20, 0x66, 0x75,
                                      0x7a, 0x7a, 0x20, 0x73, 0x61, 0x6c, 0x74, 0x21 };
} // namespace

bool writeEncryptedMapImage (const juce::File& file, const std::uint8_t* image, std::size_t size)
{
    const auto pageSize = std::size_t (model::sqleet::pageSize);
    // Rounds up to whole pages and caps the count: one byte more than two pages makes three, and
    // anything past 64 pages is cut off.
    const auto numPages = std::min (maxPages, (size + pageSize - 1) / pageSize);
    if (numPages == 0)
        return false;

    std::vector<std::uint8_t> bytes (numPages * pageSize, 0);
    std::memcpy (bytes.data(), image, std::min (size, bytes.size()));

    const auto& cipher = cipherForSalt (fixedSalt);
    // Pages are numbered from 1, as SQLite counts them, while the offset into the buffer counts
    // from 0.
    for (std::size_t page = 0; page < numPages; ++page)
        if (! cipher.encrypt (std::uint32_t (page + 1), bytes.data() + page * pageSize))
            return false;

    return file.replaceWithData (bytes.data(), bytes.size());
}

juce::MemoryBlock readDecryptedMapImage (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto pageSize = std::size_t (model::sqleet::pageSize);
    if (! file.loadFileAsData (bytes) || bytes.getSize() == 0 || bytes.getSize() % pageSize != 0)
        return {};

    auto* data = static_cast<std::uint8_t*> (bytes.getData());
    model::sqleet::Salt salt;
    // Copied out before the loop because decrypt() works in place on the page that holds the salt.
    std::memcpy (salt.data(), data, salt.size());
    const auto& cipher = cipherForSalt (salt);

    for (std::size_t page = 0; page < bytes.getSize() / pageSize; ++page)
        if (! cipher.decrypt (std::uint32_t (page + 1), data + page * pageSize))
            return {};

    return bytes;
}

juce::String readMapFileAsTheProductDoes (const juce::File& file)
{
    std::unique_ptr<model::LibraryElement> element;
    // Held back so that the library data is read even when the model is refused. If both fail, the
    // message about the data is the one returned.
    const auto modelResult = model::readMapFileModel (file, element).getErrorMessage();

    std::unique_ptr<analysis::LibraryData> data;
    if (auto result = analysis::LibraryData::loadFromMapFile (file, data, true); result.failed())
        return result.getErrorMessage();

    int resolved = 0;
    // Counts every record but resolves only the first 256, which bounds the path lookups for a
    // large input.
    for (const auto& record : data->records)
        if (++resolved <= maxSamplesResolved)
            data->getSampleFilePath (record);

    if (data->getAnalysisStage() >= 3)
        analysis::LibraryData::tidyUpLayout (*data, false, nullptr);

    model::SampleMapDatabase database;
    if (database.open (file, false).getErrorMessage().isEmpty())
    {
        // Damaged rows can make the database calls throw. That counts as a refusal here, while an
        // exception from the loaders above still leaves the function.
        try
        {
            const auto paths = database.getAllPaths();
            resolved = 0;
            database.forEachSample ([&] (const model::SampleMapDatabase::DB_Sample& sample)
                                    {
                                        if (++resolved <= maxSamplesResolved)
                                            database.getSampleFilePath (sample, paths);
                                    }, 100).getErrorMessage();
            database.getAllCategoryLabels();
        }
        catch (const std::exception&)
        {
        }
    }

    return modelResult;
}

// A map file's database as SQLite sees it once decrypted: the rows, blobs and settings are
// what varies; the pages are encrypted again so that the product opens them through its own
// file system.
int mapRows (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().getScratchFolder().getChildFile ("rows.qnmap2");
    file.deleteFile();
    // SQLite could take a journal left by an earlier input for an interrupted write and roll it
    // back into the new file.
    juce::File (file.getFullPathName() + "-journal").deleteFile();
    if (writeEncryptedMapImage (file, data, size))
        readMapFileAsTheProductDoes (file);
    return 0;
}

// A map file's bytes as they arrive: salt, nonces, tags and encrypted pages.
int mapPages (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().writeScratchFile ("pages.qnmap2", data, size);
    juce::File (file.getFullPathName() + "-journal").deleteFile();
    readMapFileAsTheProductDoes (file);
    return 0;
}
} // namespace quarn_fuzz
