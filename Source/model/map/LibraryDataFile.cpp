/*
 * Moves an analysed library between memory and its map database. Loading checks the version, then
 * reads stage, paths, samples and category labels into a fresh LibraryData, which the caller
 * receives only if the whole load succeeds. Saving opens or creates the database, writes samples,
 * then paths, labels and settings in one transaction, and touches the in-memory records only after
 * the commit. The helpers report failure through juce::Result or an exception, and the two public
 * functions turn both into a result. An optional MapWrite, consulted at the opening and before
 * each sample, lets another party call the save off.
 */
#include "model/analysis/LibraryData.h"

#include "model/map/MapWrite.h"
#include "model/map/SampleMapDatabase.h"

#include <algorithm>
#include <stdexcept>

// How a map's analysed data is read from its map file and written back; what the data does in
// memory is in model/analysis/LibraryData.cpp.
namespace analysis
{
namespace
{
    using Database = model::SampleMapDatabase;

    constexpr const char* currentMapVersion = "1000";
    constexpr const char* newerMapMessage = "Map file was saved with a new version of Quarn. Please update your app to load this.";
    // 1 << 21 is 2,097,152 samples. Loading tests it against the reported count and again while
    // rows arrive; saving does not test it.
    constexpr int maxSamples = 1 << 21;

    // Anything but a plain number from 0 to 4 counts as stage 0: "3" gives 3, while "7", "-1", an
    // empty text or a failed read give 0.
    int readStage (Database& database)
    {
        juce::String text;

        // At most nine digits are let through, so the largest value, 999999999, still fits an int
        // when it is converted below.
        if (database.getSettingOrDefault ("analysis_stage", text, "0").failed()
            || text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
            return 0;

        const auto stage = text.getIntValue();
        return stage <= 4 ? stage : 0;
    }

    // The rating survives storage only as liked or not. The colour coordinates are not taken from
    // the row, so they keep the defaults of a new LibrarySample.
    LibrarySample toRecord (const Database::DB_Sample& row, bool withDna)
    {
        LibrarySample record;
        record.id = row.id;
        record.file_name = row.file_name;
        record.path_id = row.path_id;
        record.category = row.category;
        record.tsne_x = row.tsne_x;
        record.tsne_y = row.tsne_y;
        record.show_on_map = row.show_on_map;
        record.rating = row.favorite ? LibrarySample::likedRating : LibrarySample::noRating;

        // Without DNA the record's field stays at its default; a full save of such a record would
        // write that default over the stored DNA.
        if (withDna)
            record.dna = row.dna;

        return record;
    }

    // Any rating other than likedRating is stored as not favorite. The colour text is derived here
    // from the two coordinates, so it cannot disagree with them.
    Database::DB_Sample toRow (const LibrarySample& record)
    {
        Database::DB_Sample row;
        row.id = record.id;
        row.file_name = record.file_name;
        row.path_id = record.path_id;
        row.category = record.category;
        row.tsne_x = record.tsne_x;
        row.tsne_y = record.tsne_y;
        row.colour_x = record.colour_x;
        row.colour_y = record.colour_y;
        row.dna = record.dna;
        row.show_on_map = record.show_on_map;
        row.favorite = record.rating == LibrarySample::likedRating;
        row.colour = LibraryData::getColourText (record.colour_x, record.colour_y);
        return row;
    }

    // May throw as well as return a failure, and may leave data half filled in either case, so the
    // caller must discard it unless the result is ok.
    [[nodiscard]] juce::Result readInto (Database& database, LibraryData& data, bool loadDna)
    {
        juce::String version;

        if (database.getSettingOrDefault ("version", version, {}).failed() || version.isEmpty())
            return juce::Result::fail (Database::corruptMessage);

        // The texts must be equal: only a map stamped exactly "1000" is read any further.
        if (version != currentMapVersion)
            return juce::Result::fail (newerMapMessage);

        data.setAnalysisStage (readStage (database));

        data.pathEntries.clear();

        for (const auto& row : database.getAllPaths())
            data.pathEntries[row.id] = { LibraryData::translatePathType (row.path_type), juce::String::fromUTF8 (row.path.c_str()) };

        int count = 0;

        if (auto result = database.getSampleCount (count); result.failed())
            return result;

        // Checked before the reserve below, so that a damaged count cannot ask for a huge
        // allocation.
        if (count > maxSamples)
            return juce::Result::fail (Database::corruptMessage);

        data.records.reserve (size_t (count));
        // Needs the stage set above. A map at stage 2 gets its DNA even if loadDna is false; one
        // at stage 4 gets it only on request.
        const auto withDna = data.getAnalysisStage() < 4 || loadDna;

        const auto result = database.forEachSample ([&] (const Database::DB_Sample& row)
        {
            // The count was read separately from the rows, so the limit is enforced here too. The
            // callback returns nothing, which leaves throwing as its way to stop.
            if (data.records.size() >= size_t (maxSamples))
                throw std::runtime_error (Database::corruptMessage);

            data.records.push_back (toRecord (row, withDna));
        }, count < 100000 ? 1000 : 10000);

        if (result.failed())
            return result;

        for (const auto& label : database.getAllCategoryLabels())
            data.categoryLabels[label.category] = { label.sample_count, label.position_x, label.position_y };

        return juce::Result::ok();
    }

    /** What a save changes in the records, applied only once its transaction is committed. */
    struct SavedRecords
    {
        // Both lists hold indices into data.records, so the records must not be reordered, added
        // or removed until the save ends; inserted pairs the index with the row's new id.
        std::vector<size_t> updated;
        std::vector<std::pair<size_t, int>> inserted;
    };

    /** The first failure of a save, kept as it came: the caller names the map. */
    juce::Result failedWith (const juce::String& problem)
    {
        return juce::Result::fail (problem.isEmpty() ? juce::String ("unknown error") : problem);
    }

    // With modifiedOnly, rows are updated in place and keep their ids; otherwise the table is
    // emptied and refilled. data stays const: what must change in it is only noted in saved.
    [[nodiscard]] juce::Result writeSamples (Database& database, const LibraryData& data, bool modifiedOnly, SavedRecords& saved,
                                             const model::MapWrite* write)
    {
        const auto checkHeld = [write]
        {
            // Thrown rather than returned so that it leaves either loop at once; saveToMapFile
            // recognises it by its message.
            if (write != nullptr && write->isWithdrawn())
                throw std::runtime_error (model::MapWrite::withdrawnMessage);
        };

        if (modifiedOnly)
        {
            for (size_t i = 0; i < data.records.size(); ++i)
            {
                checkHeld();
                // A record never stored has no row to update: it stays flagged for the next full save.
                if (! data.records[i].modified || data.records[i].id == -1)
                    continue;

                if (auto result = database.updateSample (toRow (data.records[i])); result.failed())
                    return failedWith ("sample " + juce::String::fromUTF8 (data.records[i].file_name.c_str()) + ": " + result.getErrorMessage());

                saved.updated.push_back (i);
            }

            return juce::Result::ok();
        }

        if (auto result = database.deleteAllSamples(); result.failed())
            return result;

        for (size_t i = 0; i < data.records.size(); ++i)
        {
            checkHeld();
            auto row = toRow (data.records[i]);

            if (auto result = database.insertSample (row); result.failed())
                return failedWith ("sample " + juce::String::fromUTF8 (row.file_name.c_str()) + ": " + result.getErrorMessage());

            // The id is read from the row after the insert, not from the record, whose own id
            // stays unchanged until the commit.
            saved.inserted.emplace_back (i, row.id);
        }

        return juce::Result::ok();
    }

    // Paths and labels are rewritten whole even when only modified samples are saved. The stage
    // goes into the same transaction, so it cannot be stored without the records it describes.
    [[nodiscard]] juce::Result writeMapTables (Database& database, const LibraryData& data)
    {
        if (auto result = database.deleteAllPaths(); result.failed())
            return result;

        for (const auto& [id, entry] : data.pathEntries)
            if (auto result = database.insertPath ({ id, LibraryData::translatePathType (entry.type), entry.path.toStdString() });
                result.failed())
                return failedWith ("folder " + entry.path + ": " + result.getErrorMessage());

        if (auto result = database.deleteAllCategoryLabels(); result.failed())
            return result;

        for (const auto& [category, label] : data.categoryLabels)
            if (auto result = database.insertCategoryLabel ({ category, label.sample_count, label.position_x, label.position_y }); result.failed())
                return result;

        if (auto result = database.setSetting ("version", currentMapVersion); result.failed())
            return result;

        if (auto result = database.setSetting ("analysis_stage", juce::String (data.getAnalysisStage())); result.failed())
            return result;

        return juce::Result::ok();
    }

    /** A failed write says which map it was and why. */
    [[nodiscard]] juce::Result describeFailedSave (const juce::File& file, const juce::String& problem)
    {
        return juce::Result::fail ("Could not save the map \"" + file.getFileNameWithoutExtension() + "\": " + problem);
    }

    [[nodiscard]] juce::Result openForSaving (Database& database, const juce::File& file)
    {
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
            return database.create (file);

        return database.open (file, true);
    }
} // namespace

//==============================================================================
juce::Result LibraryData::loadFromMapFile (const juce::File& file, std::unique_ptr<LibraryData>& data, bool loadDna)
{
    // Cleared first, so the caller holds null after any failure, including a failed close.
    data.reset();

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return juce::Result::fail ("Could not find library file.");

    Database database;

    if (auto result = database.open (file, true); result.failed())
        return result;

    auto loaded = std::make_unique<LibraryData>();
    loaded->setMapFile (file);

    try
    {
        if (auto result = readInto (database, *loaded, loadDna); result.failed())
            return result;
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }

    if (auto closed = database.close(); closed.failed())
        return closed;

    data = std::move (loaded);
    return juce::Result::ok();
}

// On failure before or during the commit, the records keep their ids and modified flags, so the
// save can be tried again.
juce::Result LibraryData::saveToMapFile (const juce::File& file, LibraryData& data, bool modifiedOnly, model::MapWrite* write)
{
    Database database;
    auto opened = juce::Result::ok();
    // Wrapped in a lambda so that MapWrite can decide whether the file is opened at all. Its
    // return value only tells whether the opening was allowed; how it went arrives in opened.
    const auto open = [&] { opened = openForSaving (database, file); };

    if (write == nullptr)
        open();
    else if (! write->openUnlessWithdrawn ("records", open))
        return juce::Result::fail (model::MapWrite::withdrawnMessage);

    if (opened.failed())
        return opened;

    if (auto result = database.beginTransaction(); result.failed())
        return describeFailedSave (file, result.getErrorMessage());

    SavedRecords saved;

    // The first failure rolls the whole save back: a map is written with all its samples or not at all.
    try
    {
        auto result = writeSamples (database, data, modifiedOnly, saved, write);

        if (result.wasOk())
            result = writeMapTables (database, data);

        if (result.failed())
        {
            database.abandon();
            return describeFailedSave (file, result.getErrorMessage());
        }
    }
    catch (const std::exception& e)
    {
        database.abandon();
        const juce::String problem (e.what());
        // A withdrawal is passed on word for word, without the map's name, so callers can still
        // tell it from a real failure.
        return problem == model::MapWrite::withdrawnMessage ? juce::Result::fail (problem) : describeFailedSave (file, problem);
    }

    if (auto result = database.commitTransaction(); result.failed())
        return describeFailedSave (file, result.getErrorMessage());

    // Only now are the rows surely stored. Clearing the flags earlier would make a rolled back
    // change look saved, and the next modifiedOnly save would skip it.
    for (const auto index : saved.updated)
        data.records[index].modified = false;

    for (const auto& [index, id] : saved.inserted)
        data.records[index].id = id;

    // A failure here is still returned, although the transaction is committed and the records are
    // already updated.
    return database.close();
}
} // namespace analysis
