/*
 * Turns first-generation maps into new map files on a background job and reports back on the
 * message thread. Conversion::run walks the settings files and convertOne takes each through
 * convertMap, which reads the old map, writes a new database under a partial name and gives it the
 * final name once complete. The job and SampleMapConvertor share only the Mailbox: the job posts
 * progress, texts, errors and finished paths there, and timerCallback empties it and calls the
 * lists. The database steps run in a fixed order, folders before samples and settings last, since
 * samples refer to folder ids and a map without its version setting is refused when opened.
 */
#include "SampleMapConvertor.h"

#include "model/analysis/LibraryAnalyzer.h"
#include "model/analysis/LibraryData.h"
#include "model/analysis/ResultsContainer.h"
#include "data/ThreadShutdown.h"
#include "model/map/LegacyMapFiles.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/MapIds.h"
#include "model/map/SampleMapDatabase.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

#include <optional>

namespace model
{
namespace
{
// Counted in records looked at, including those skipped for lack of a folder. Committing in
// batches spares SQLite a commit per row and keeps each transaction bounded.
constexpr int samplesPerTransaction = 500;
// Also serves as a marker: convertMap compares a failure's text with this one to tell a cancel
// from a write error.
const juce::String canceled ("Canceled");

using Progress = std::function<void (float)>;
using CancelCheck = std::function<bool()>;

// Both the stored folders and the sample paths go through here, so that matchFolder can compare
// them as plain text.
juce::String withForwardSlashes (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

/** A name below its folder that stays there: relative, and no step goes up. */
bool staysInsideFolder (const juce::String& fileName)
{
    return fileName.isNotEmpty() && ! platform::PathText::isAbsolute (fileName)
           && ! platform::PathText::hasDriveLetter (fileName) && ! platform::PathText::split (fileName).contains ("..");
}

struct FolderMatch
{
    int pathId = -1;
    juce::String fileName;
};

/** The first folder that holds the sample. A folder holds a path only up to a separator,
    so C:/Kits never claims C:/Kits2/snare.wav as "2/snare.wav". */
std::optional<FolderMatch> matchFolder (const std::vector<SampleMapDatabase::DB_Path>& folders, const juce::String& samplePath)
{
    for (const auto& row : folders)
    {
        const auto folder = juce::String::fromUTF8 (row.path.c_str());

        if (folder.isEmpty() || ! samplePath.startsWith (folder))
            continue;

        // A folder written with a trailing slash has already matched up to a separator; for one
        // without it, the next character of the sample path must be that separator.
        if (! folder.endsWithChar ('/') && samplePath[folder.length()] != '/')
            continue;

        // With folder C:/Kits, the path C:/Kits/808/kick.wav gives "808/kick.wav". Trimming
        // removes the separator, which would otherwise make the name look absolute.
        const auto fileName = samplePath.substring (folder.length()).trimCharactersAtStart ("\\/");

        // This ends the search instead of trying later folders, so the sample is left out of the
        // map.
        if (! staysInsideFolder (fileName))
            return std::nullopt;

        return FolderMatch { row.id, fileName };
    }

    return std::nullopt;
}

// The folder match supplies the relative name and path id; everything else is copied or derived
// from the analysed sample. The old rating survives only as a yes or no: any value other than
// likedRating becomes not favourite.
SampleMapDatabase::DB_Sample makeSampleRow (const analysis::LibrarySample& sample, const FolderMatch& folder)
{
    SampleMapDatabase::DB_Sample row;
    row.file_name = folder.fileName.toStdString();
    row.path_id = folder.pathId;
    row.show_on_map = true;
    row.favorite = sample.rating == analysis::LibrarySample::likedRating;
    row.category = sample.category;
    row.tsne_x = sample.tsne_x;
    row.tsne_y = sample.tsne_y;
    row.colour_x = sample.colour_x;
    row.colour_y = sample.colour_y;
    row.colour = analysis::LibraryData::getColourText (sample.colour_x, sample.colour_y);
    row.dna = sample.dna;
    return row;
}

// Gives the folders ids 0, 1, 2 and so on in the order splitRootFolders returns them. The rows
// must be committed before writeSamples runs, which reads them back and stores their ids in the
// samples' path_id.
[[nodiscard]] juce::Result writeFolders (SampleMapDatabase& database, const LibraryElement& element)
{
    if (auto result = database.beginTransaction(); result.failed())
        return result;

    const auto folders = analysis::LibraryAnalyzer::splitRootFolders (element.path.getValue().toString());

    for (int id = 0; id < folders.size(); ++id)
        if (auto result = database.insertPath ({ id, analysis::LibraryData::absoluteFolder, withForwardSlashes (folders[id]).toStdString() });
            result.failed())
            return juce::Result::fail ("folder " + folders[id] + ": " + result.getErrorMessage());

    return database.commitTransaction();
}

// Writes the samples in batches. On an early return the open transaction is left to the database
// object, whose destruction drops it without a commit; batches committed earlier stay in the
// partial file until convertMap deletes it.
[[nodiscard]] juce::Result writeSamples (SampleMapDatabase& database, const analysis::LibraryData& data, const Progress& progress,
                                         const CancelCheck& cancelled)
{
    if (auto result = database.beginTransaction(); result.failed())
        return result;

    const auto folders = database.getAllPaths();
    const auto count = data.records.size();

    for (size_t k = 0; k < count; ++k)
    {
        const auto& sample = data.records[k];

        // A sample in none of the map's folders has no place in the new map.
        if (const auto folder = matchFolder (folders, withForwardSlashes (juce::String::fromUTF8 (sample.file_name.c_str()))))
        {
            auto row = makeSampleRow (sample, *folder);
            if (auto result = database.insertSample (row); result.failed())
                return juce::Result::fail ("sample " + folder->fileName + ": " + result.getErrorMessage());
        }

        // After records 500, 1000 and so on the batch is committed and the next one opened at
        // once, so a transaction is open at every insert and at the final commit. With exactly 500
        // records that last commit is simply empty.
        if ((k + 1) % samplesPerTransaction == 0)
        {
            if (auto result = database.commitTransaction(); result.failed())
                return result;
            if (auto result = database.beginTransaction(); result.failed())
                return result;
        }

        // Samples fill the share from 0.1 to 0.95 of one map's progress: after record 500 of 1000
        // it is 0.5 * 0.85 + 0.1 = 0.525. The division is never reached with a count of zero.
        progress ((float) (k + 1) / (float) count * 0.85f + 0.1f);

        if (cancelled())
            return juce::Result::fail (canceled);
    }

    return database.commitTransaction();
}

[[nodiscard]] juce::Result writeLabels (SampleMapDatabase& database, const analysis::LibraryData& data)
{
    if (auto result = database.beginTransaction(); result.failed())
        return result;

    for (const auto& [category, label] : data.categoryLabels)
        if (auto result = database.insertCategoryLabel ({ category, label.sample_count, label.position_x, label.position_y });
            result.failed())
            return result;

    return database.commitTransaction();
}

// Written last on purpose: SampleMapDatabase::open fails when the "version" setting is absent, so
// a file that stopped short of this step does not open as a map. 1000 is also the highest version
// that check accepts.
[[nodiscard]] juce::Result writeSettings (SampleMapDatabase& database, const LibraryElement& element)
{
    const std::pair<const char*, juce::String> settings[] {
        { "version", "1000" },
        { "uuid", element.uuid.getValue().toString() },
        { "analysis_stage", "4" },
    };

    if (auto result = database.beginTransaction(); result.failed())
        return result;

    for (const auto& [name, value] : settings)
        if (auto result = database.setSetting (name, value); result.failed())
            return result;

    return database.commitTransaction();
}

/** Writes the whole map; the first failure ends it, and the caller removes the file. */
[[nodiscard]] juce::Result writeMapDatabase (const juce::File& file, const LibraryElement& element, const analysis::LibraryData& data,
                                             const Progress& progress, const CancelCheck& cancelled)
{
    // Local to this function, so the connection is closed on every return, before convertMap
    // renames or deletes the file.
    SampleMapDatabase database;

    if (auto result = database.create (file); result.failed())
        return result;

    if (cancelled())
        return juce::Result::fail (canceled);

    juce::MemoryOutputStream model;
    element.getValueTree().writeToStream (model);

    // No transaction is open yet, so saveModel makes and commits one of its own.
    if (auto result = database.saveModel (model.getMemoryBlock()); result.failed())
        return result;

    if (cancelled())
        return juce::Result::fail (canceled);

    if (auto result = writeFolders (database, element); result.failed())
        return result;

    if (cancelled())
        return juce::Result::fail (canceled);

    if (auto result = writeSamples (database, data, progress, cancelled); result.failed())
        return result;

    if (auto result = writeLabels (database, data); result.failed())
        return result;

    if (cancelled())
        return juce::Result::fail (canceled);

    if (auto result = writeSettings (database, element); result.failed())
        return result;

    // Closing explicitly hands any last failure to the caller, which the destructor could not do.
    return database.close();
}

/** The file written while converting; only a complete one takes the map file's name, so a
    conversion that died part-way never counts as done. */
juce::File getPartialFile (const juce::File& mapFile)
{
    // Drums.qnmap2 is written as Drums.qnmap2.partial in the same folder.
    return mapFile.getSiblingFile (mapFile.getFileName() + ".partial");
}

// Points at the function held by the live ScopedMapConversionHook and does not own it; null means
// no hook. Atomic because the job's thread reads it while another sets it.
std::atomic<const std::function<void (const juce::File&)>*> conversionHook { nullptr };

// SQLite names a database's journal by adding "-journal" to the full file name. Both must go,
// since a journal left behind would lie beside the next file of that name.
void deleteWithJournal (const juce::File& file)
{
    file.deleteFile();
    juce::File (file.getFullPathName() + "-journal").deleteFile();
}
} // namespace

//==============================================================================
/** What the conversion hands to the message thread. */
struct SampleMapConvertor::Mailbox
{
    // Atomic because convertOne's progress callback writes it without taking the lock.
    std::atomic<float> progress { 0.0f };
    // Holds just the latest status text: one not yet collected by the timer is overwritten,
    // whereas errors and convertedFiles queue up.
    juce::String message;
    juce::StringArray errors;
    std::deque<juce::String> convertedFiles;
    // Guards message, errors and convertedFiles. It is a spin lock, so hold it only for a swap or
    // an append and never while calling listeners.
    juce::SpinLock lock;
    /** Set once the conversion has posted all it will: the timer then hands over the rest. */
    std::atomic<bool> ended { false };
};

/** One run of the conversion, with copies of all it reads: it may be left to end on its own. */
class SampleMapConvertor::Conversion final
{
public:
    Conversion (const juce::File& destination, std::shared_ptr<Mailbox> mailboxToUse, const data::BackgroundJob::Control& jobControl)
        : destinationFolder (destination), mailbox (std::move (mailboxToUse)), control (jobControl)
    {
    }

    void run();

private:
    // Either source ends the run: a cancel of the job, or a request to the thread it runs on.
    bool threadShouldExit() const { return control.isCancelled() || juce::Thread::currentThreadShouldExit(); }
    void convertOne (const juce::File& settingsFile, int index, int count);
    void postError (const juce::String& line);
    void postMessage (const juce::String& text);
    void setProgressLocked (float value);

    const juce::File destinationFolder;
    const std::shared_ptr<Mailbox> mailbox;
    // A reference, not a copy: a Conversion must not outlive the job function that was given the
    // control.
    const data::BackgroundJob::Control& control;
};

SampleMapConvertor::SampleMapConvertor (const juce::File& destination, BrowserModel* browser)
    : DataGroup (typeName, schemaVersion),
      state (ids::mapConvertor::state, (int) idle, data::notUndoable),
      browserModel (browser),
      destinationFolder (destination),
      mailbox (std::make_shared<Mailbox>())
{
    addDataValue (&state, true);
}

SampleMapConvertor::~SampleMapConvertor()
{
    // Ends the hand-over, so whatever still lies in the mailbox is not delivered. The job's
    // function keeps its own share of the mailbox and its own folder copy, and so can go on after
    // this object is gone.
    stopTimer();
}

void SampleMapConvertor::start()
{
    // The state never returns to idle after a run, so a second start does nothing even once
    // running is false again.
    if (running || static_cast<int> (state.getValue()) != idle)
        return;

    mailbox->progress = 0.0f;
    {
        const juce::SpinLock::ScopedLockType scope (mailbox->lock);
        mailbox->message.clear();
    }
    // Must be reset before the job starts: done afterwards, it could wipe out the end of a very
    // short run and the timer would never finish.
    mailbox->ended = false;
    running = true;
    state.setValue ((int) converting, &ownerToken);
    // Captures copies and no pointer to this object, which may be destroyed while the job still
    // runs.
    conversion.start<bool> ([destination = destinationFolder, box = mailbox] (data::BackgroundJob::Control& control)
                            {
                                Conversion (destination, box, control).run();
                                // Set only after run() has returned, so everything the run posted
                                // is in the mailbox by the time the timer sees the flag.
                                box->ended = true;
                                return true;
                            },
                            [] (bool) {});
    // The empty completion callback above leaves the finish to this timer, which looks into the
    // mailbox four times a second.
    startTimer (250);
}

void SampleMapConvertor::cancel()
{
    // Once the job has ended, a cancel is ignored, so a run that is over but not yet handed over
    // still counts as complete. Repeated calls announce the cancel just once.
    if (! running || mailbox->ended || cancelRequested)
        return;

    cancelRequested = true;
    // The work sees the flag; the mailbox still tells when it has ended.
    conversion.cancel();
    // A named variable because the list passes its text by non-const reference.
    juce::String text ("Canceling conversion...");
    onMessage.call (text, &ownerToken);
}

void SampleMapConvertor::addCallbacks (data::CallbackHandles& handles, const void* owner, std::function<void (float)> onProgressFn,
                                       std::function<void (juce::String&)> onMessageFn, std::function<void (juce::String&)> onErrorFn)
{
    if (onProgressFn)
        onProgress.addToHandleList (handles, std::move (onProgressFn), owner);
    if (onMessageFn)
        onMessage.addToHandleList (handles, std::move (onMessageFn), owner);
    if (onErrorFn)
        onError.addToHandleList (handles, std::move (onErrorFn), owner);
}

void SampleMapConvertor::addOnFinished (data::CallbackHandles& handles, std::function<void()> callback, const void* owner)
{
    onFinished.addToHandleList (handles, std::move (callback), owner);
}

juce::Array<juce::File> SampleMapConvertor::findLegacyMaps()
{
    return legacy_maps::findSettingsFiles (Library::getLibrariesFolder());
}

// Reads both old files into memory before anything is written, then writes the partial file and
// commits it under mapFile's name. Progress goes 0.05 after the settings, 0.1 after the layout, up
// to 0.95 over the samples and 1.0 at the end. A cancel returns a failure whose text is exactly
// "Canceled".
juce::Result SampleMapConvertor::convertMap (const juce::File& settingsFile, const juce::File& dataFile, const juce::File& mapFile,
                                             const std::function<void (float)>& progress, const std::function<bool()>& shouldCancel)
{
    // Both callbacks may be empty; these wrappers let the rest of the code call them without
    // checking.
    const Progress report = [&progress] (float value) { if (progress) progress (value); };
    const CancelCheck cancelled = [&shouldCancel] { return shouldCancel != nullptr && shouldCancel(); };

    std::unique_ptr<LibraryElement> element;

    if (auto result = legacy_maps::readSettings (settingsFile, element); result.isNotEmpty())
        return juce::Result::fail (result);

    report (0.05f);
    std::unique_ptr<analysis::LibraryData> data;

    if (auto result = analysis::loadResultsContainer (dataFile, data); result.isNotEmpty())
        return juce::Result::fail (result);

    if (cancelled())
        return juce::Result::fail (canceled);

    if (data->getAnalysisStage() != 3)
        return juce::Result::fail ("This Map was not finished being analyzed. Partially analyzed Maps can not be imported.");

    // Changes the loaded data before it is written. Its own progress is dropped, so the reported
    // value rests at 0.05 until it is done.
    analysis::LibraryData::tidyUpLayout (*data, true, [] (float, const juce::String&) {});

    if (cancelled())
        return juce::Result::fail (canceled);

    report (0.1f);

    const auto partial = getPartialFile (mapFile);
    // Clears what an interrupted run left. Otherwise SampleMapDatabase::create would move the old
    // partial file aside as a ".backup" in the destination folder.
    deleteWithJournal (partial);
    // Empty stands for success from here on; juce::Result puts in a text of its own when a failure
    // has none, so a failure cannot pass for success.
    juce::String result;

    // A cancel keeps its bare text, while other failures gain the map's name.
    if (const auto written = writeMapDatabase (partial, *element, *data, report, cancelled); written.failed())
        result = written.getErrorMessage() == canceled
                     ? canceled
                     : "Could not write the map \"" + element->name.getValue().toString() + "\": " + written.getErrorMessage();

    if (result.isEmpty())
        // A map made at that name since the caller looked (a new map of the same name) is
        // someone else's file, perhaps being written: it is never replaced.
        if (const auto committed = platform::commitNewWholeFile (partial, mapFile); committed.failed())
            result = committed.getErrorMessage();

    // Single exit for all failures once writing has begun, so the partial file and its journal are
    // removed in one place.
    if (result.isNotEmpty())
    {
        deleteWithJournal (partial);
        return juce::Result::fail (result);
    }

    report (1.0f);
    return juce::Result::ok();
}

//==============================================================================
void SampleMapConvertor::Conversion::run()
{
    const auto files = findLegacyMaps();
    const auto count = files.size();
    setProgressLocked (0.0f);

    for (int i = 0; i < count; ++i)
    {
        if (threadShouldExit())
            break;

        convertOne (files.getReference (i), i, count);
        // Also reached when a map was skipped or failed, so progress moves on regardless. With
        // four maps the first gives 0.25; the fourth would give 1.0 and is held at 0.99 until the
        // closing step below.
        setProgressLocked (std::min (0.99f, (float) (i + 1) / (float) count));
    }

    // Asked once and kept, so that the closing message and the final progress agree even if a
    // cancel arrives in between. With no maps at all the run completes straight away.
    const auto wasCancelled = threadShouldExit();
    postMessage (wasCancelled ? "Conversion cancelled" : "Conversion complete");

    if (! wasCancelled)
        setProgressLocked (1.0f);
}

// Handles one map from start to finish. Problems are posted as error lines and end only this map,
// so the loop in run() carries on with the next one.
void SampleMapConvertor::Conversion::convertOne (const juce::File& settingsFile, int index, int count)
{
    if (const auto* hook = conversionHook.load())
        (*hook) (settingsFile);

    const auto dataFile = legacy_maps::getDataFile (settingsFile);
    std::unique_ptr<LibraryElement> element;

    // This first reading is for the name alone, which the messages and the target file need.
    // convertMap reads the settings again for itself, hence the reset below.
    if (auto result = legacy_maps::readSettings (settingsFile, element); result.isNotEmpty())
    {
        postError (result);
        return;
    }

    const auto name = element->name.getValue().toString();
    element.reset();

    if (! threadShouldExit())
        postMessage ("Attempting conversion: " + name);

    if (! destinationFolder.isDirectory())
        if (const auto created = destinationFolder.createDirectory(); created.failed())
            postError ("Could not create Quarn 2 map folder: " + created.getErrorMessage());

    if (threadShouldExit())
        return;

    const auto quotedName = "\"" + name + "\"";
    // Drops characters that file names cannot hold: "Kick/Snare" becomes "KickSnare" and the
    // target KickSnare.qnmap2.
    const auto legalName = juce::File::createLegalFileName (name);

    // The name comes from the file: one that leaves no file name would write a hidden ".qnmap2".
    if (legalName.isEmpty())
    {
        postError ("Error converting map: " + quotedName + "\n" + settingsFile.getFullPathName() + "\nInvalid file name");
        return;
    }

    const auto mapFile = destinationFolder.getChildFile (legalName + ".qnmap2");

    // A map file already at that name is left alone without an error line, so running the
    // conversion again in a later session does not redo finished maps.
    if (mapFile.existsAsFile())
        return;

    if (! settingsFile.existsAsFile())
    {
        postError ("Quarn 1 map " + quotedName + " has missing settings file: \n" + settingsFile.getFullPathName());
        return;
    }

    if (! dataFile.existsAsFile())
    {
        postError ("Quarn 1 map " + quotedName + " has missing data file: \n" + dataFile.getFullPathName());
        return;
    }

    // The callback scales one map's share into the whole run: halfway through the second of four
    // maps it is (1 + 0.5) / 4 = 0.375.
    const auto result = convertMap (
        settingsFile, dataFile, mapFile,
        [this, index, count] (float share) { mailbox->progress = ((float) index + share) / (float) count; },
        [this] { return threadShouldExit(); });

    // A cancel in the middle of a map comes through here too, with "Canceled" as the last line of
    // the error.
    if (result.failed())
    {
        postError ("Error converting map: " + quotedName + "\n" + settingsFile.getFullPathName() + "\n" + result.getErrorMessage());
        return;
    }

    // Only a map converted in this run gets this far, so skipped and failed ones are not added to
    // the browser.
    const juce::SpinLock::ScopedLockType scope (mailbox->lock);
    mailbox->convertedFiles.push_back (mapFile.getFullPathName());
}

void SampleMapConvertor::Conversion::postError (const juce::String& line)
{
    const juce::SpinLock::ScopedLockType scope (mailbox->lock);
    mailbox->errors.add (line);
}

void SampleMapConvertor::Conversion::postMessage (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType scope (mailbox->lock);
    mailbox->message = text;
}

void SampleMapConvertor::Conversion::setProgressLocked (float value)
{
    const juce::SpinLock::ScopedLockType scope (mailbox->lock);
    mailbox->progress = value;
}

//==============================================================================
void SampleMapConvertor::timerCallback()
{
    // Must be read before the mailbox is emptied. If the job ends just after this line, the value
    // stays false and another tick collects what was posted last; read afterwards, those last
    // posts could be lost.
    const auto threadEnded = ! running || mailbox->ended.load();

    if (threadEnded)
        stopTimer();

    float latestProgress;
    juce::String latestMessage;
    juce::StringArray latestErrors;
    {
        // Swapping with empty locals takes each item exactly once and keeps the lock short. The
        // lists are called after the scope closes, so a slow listener cannot keep the job
        // spinning, nor can one that calls back in deadlock.
        const juce::SpinLock::ScopedLockType scope (mailbox->lock);
        latestProgress = mailbox->progress;
        std::swap (latestMessage, mailbox->message);
        std::swap (latestErrors, mailbox->errors);
    }

    onProgress.call (latestProgress, &ownerToken);

    if (latestMessage.isNotEmpty())
        onMessage.call (latestMessage, &ownerToken);

    for (auto& line : latestErrors)
        onError.call (line, &ownerToken);

    // Comes before onFinished, so its listeners run after every converted file has been offered to
    // the browser.
    addConvertedFilesToBrowser();

    // The thread had ended before the mailbox was emptied: nothing more can arrive.
    if (! threadEnded)
        return;

    // Cleared first so that isRunning() is already false for onFinished listeners. The state still
    // reads converting at that moment and changes only after they have run.
    running = false;
    onFinished.call (&ownerToken);
    state.setValue ((int) (cancelRequested ? cancelled : complete), &ownerToken);
}

void SampleMapConvertor::addConvertedFilesToBrowser()
{
    std::deque<juce::String> files;
    {
        const juce::SpinLock::ScopedLockType scope (mailbox->lock);
        // Taken under the lock and added outside it, as adding to the browser is no work to do
        // while holding a spin lock.
        std::swap (files, mailbox->convertedFiles);
    }

    for (const auto& path : files)
    {
        [[maybe_unused]] const auto added = Library::addMapFileToBrowser (juce::File (path), browserModel);
    }
}

ScopedMapConversionHook::ScopedMapConversionHook (std::function<void (const juce::File&)> hookToUse)
    : hook (std::move (hookToUse))
{
    jassert (conversionHook.load() == nullptr);
    // Stores the address of a member, which stays valid because the class cannot be copied. The
    // object must outlive any conversion that may still be calling the hook.
    conversionHook = &hook;
}

ScopedMapConversionHook::~ScopedMapConversionHook()
{
    conversionHook = nullptr;
}
} // namespace model
