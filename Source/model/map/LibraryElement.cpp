/*
 * Holds one map's settings, analysed samples and analysis controller together and moves them to
 * and from the map's file. Two change flags work separately: modelChanged follows the watched
 * values and is cleared after a completed model save, while libraryDataChanged goes up when the
 * samples are handed out for editing. Both save paths first wait for a stopping analysis, because
 * that writes to the same file. Loading prefers a result the controller has just finished over
 * reading the file. The resource path must name a local file before samples or model can be loaded
 * or saved.
 */
#include "LibraryElement.h"

#include "model/map/LibraryAnalysisController.h"
#include "model/analysis/LibraryData.h"
#include "model/map/MapWrite.h"
#include "model/map/MapIds.h"
#include "data/DataGroupFactory.h"
#include "data/FileNames.h"
#include "model/map/SampleMapDatabase.h"

namespace model
{
namespace
{
juce::String colourText (juce::uint32 argb)
{
    // The cast picks one toHexString overload without altering the digits: 0xFFFFA500 becomes
    // "ffffa500", the form the map later parses back into a colour.
    return juce::String::toHexString (static_cast<juce::int64> (argb));
}

bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::int64 latestChange (const juce::File& folder)
{
    // The later time counts, since a folder copied into place can carry an old modification time
    // but a recent creation time.
    return std::max (folder.getLastModificationTime().toMilliseconds(), folder.getCreationTime().toMilliseconds());
}
} // namespace

juce::String createUuidText()
{
    for (;;)
    {
        juce::Random random;
        random.setSeedRandomly();
        juce::uint8 bytes[16];

        for (auto& byte : bytes)
            byte = static_cast<juce::uint8> (random.nextInt (256));

        // The high half of byte 6 holds the uuid version, so 0xAB becomes 0x4B.
        bytes[6] = static_cast<juce::uint8> ((bytes[6] & 0x0f) | 0x40);
        // The top two bits of byte 8 hold the variant and must be 10, so 0xFF becomes 0xBF and
        // 0x00 becomes 0x80.
        bytes[8] = static_cast<juce::uint8> ((bytes[8] & 0x3f) | 0x80);

        // A group size of 0 leaves out the spaces, so 16 bytes give 32 digits in a row.
        const auto text = juce::String::toHexString (bytes, 16, 0);

        if (! text.substring (0, 30).containsOnly ("0"))
            return text;
    }
}

juce::File getLocalFileOfResource (const ResourcePath& reference)
{
    if (reference.getKind() != ResourcePath::filePath)
        return {};

    const auto text = reference.getField (0);

    // juce::File would resolve a relative path against the current working directory, so such text
    // is refused before a file is made from it.
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return {};

    return juce::File (text);
}

//==============================================================================
LibraryElement::LibraryElement()
    : DataGroup (typeName, firstSchemaVersion),
      colour1 (ids::libraryElement::colour1, colourText (0xFFFFA500), data::notUndoable),
      colour2 (ids::libraryElement::colour2, colourText (0xFFFF00FF), data::notUndoable),
      colour3 (ids::libraryElement::colour3, colourText (0xFF008080), data::notUndoable),
      name (ids::libraryElement::name, juce::String(), data::notUndoable),
      acronym (ids::libraryElement::acronym, juce::String(), data::notUndoable),
      path (ids::libraryElement::path, juce::String(), data::notUndoable),
      analysisProgress (ids::libraryElement::analysisProgress, 0.0, data::notUndoable),
      analysisRunning (ids::libraryElement::analysisRunning, false, data::notUndoable),
      analysisPause (ids::libraryElement::analysisPause, false, data::notUndoable),
      analysisProgressMessage (ids::libraryElement::analysisProgressMessage, juce::String(), data::notUndoable),
      shouldReanalyze (ids::libraryElement::shouldReanalyze, false, data::notUndoable),
      forceFullReanalyze (ids::libraryElement::forceFullReanalyze, false, data::notUndoable),
      uuid (ids::libraryElement::uuid, juce::String(), data::notUndoable),
      isLoaded (ids::libraryElement::isLoaded, false, data::notUndoable),
      onlyDrums (ids::libraryElement::onlyDrums, false, data::notUndoable),
      analyzeWithFileHinting (ids::libraryElement::analyzeWithFileHinting, true, data::notUndoable),
      analyzeAllowAll (ids::libraryElement::analyzeAllowAll, false, data::notUndoable),
      analysisDate (ids::libraryElement::analysisDate, juce::String(), data::notUndoable),
      fileFormats (ids::libraryElement::fileFormats, "wav,aif,aiff", data::notUndoable),
      readOnly (ids::libraryElement::readOnly, false, data::notUndoable)
{
    // The second argument tells whether the value is stored with the model. The progress message
    // and forceFullReanalyze are registered as not stored, and isLoaded is not registered at all.
    for (auto* value : { &colour1, &colour2, &colour3, &name, &acronym, &path, &analysisProgress, &analysisRunning,
                         &analysisPause })
        addDataValue (value, true);

    addDataValue (&analysisProgressMessage, false);
    addDataValue (&shouldReanalyze, true);
    addDataValue (&forceFullReanalyze, false);
    addDataValue (&uuid, true);

    for (auto* value : { &onlyDrums, &analyzeWithFileHinting, &analyzeAllowAll, &analysisDate, &fileFormats, &readOnly })
        addDataValue (value, true);

    analysisController = std::make_unique<analysis::LibraryAnalysisController> (*this);
    // Comes last so that the default values become the baseline; a new element counts as
    // unchanged, and saveToMapFile writes nothing until a watched value changes or
    // markModelChanged is called.
    watchForModelChanges();
}

LibraryElement::~LibraryElement()
{
    // The order matters: unloadLibraryData may still write changed samples, so the controller has
    // to be finished with the file first. From here on the pointer is null, which is why
    // saveLibraryData and saveToMapFile test it before waiting.
    analysisController.reset();
    unloadLibraryData();
    watchHandles.clear();
}

juce::String LibraryElement::getDescription() const
{
    return "Metadata for an individual Quarn Map.\n\nCHILDREN: NONE";
}

juce::String LibraryElement::getFileWildcards() const
{
    const auto formats = fileFormats.getValue().toString();

    if (formats.isEmpty())
        return {};

    // "wav,aif,aiff" becomes "*.wav;*.aif;*.aiff". The parts are not trimmed, so the stored list
    // must not have spaces after its commas.
    juce::StringArray patterns;
    patterns.addTokens (formats, ",", {});

    for (auto& pattern : patterns)
        pattern = "*." + pattern;

    return patterns.joinIntoString (";");
}

//==============================================================================
analysis::LibraryData* LibraryElement::getLibraryDataForEditing()
{
    // The flag goes up on handing out the pointer, not on a real edit. Code that just reads should
    // call getLibraryData, or the samples are written again at unload.
    if (libraryData != nullptr)
        libraryDataChanged = true;

    return libraryData.get();
}

juce::Result LibraryElement::loadLibraryData()
{
    const auto file = getLocalFileOfResource (resourcePath);

    if (file == juce::File())
        return juce::Result::fail ("Invalid map file: " + resourcePath.toString());

    if (! file.existsAsFile())
        return juce::Result::fail ("Map file does not exist");

    // Samples already in memory win over the file, so unsaved edits survive a repeated load. The
    // file tests come first, so a missing file is reported even when data is held.
    if (libraryData != nullptr)
        return juce::Result::ok();

    // Ownership of a finished analysis moves here from the controller. This is tried before the
    // busy test below, so a completed result can be used without waiting for its save to end.
    if (auto completed = analysisController->takeCompletedData())
    {
        libraryData = std::move (completed);
        return juce::Result::ok();
    }

    // A stop or save left to end on its own still writes the file: what it holds now is neither
    // the analysis that is being saved nor safe to edit and save over it.
    if (analysisController->isStopping() || analysisController->isSaving())
        return juce::Result::fail (analysis::LibraryAnalysisController::stillSavingMessage);

    // Reading goes into a local pointer, so a failed load leaves the element without data instead
    // of with a half-read set.
    std::unique_ptr<analysis::LibraryData> loaded;

    if (auto result = analysis::LibraryData::loadFromMapFile (file, loaded, true); result.failed())
        return result;

    // The layout is tidied before the data becomes visible through the element. This does not set
    // libraryDataChanged, so tidying alone does not cause a write at unload.
    if (loaded->getAnalysisStage() >= 3)
        analysis::LibraryData::tidyUpLayout (*loaded, false, nullptr);

    libraryData = std::move (loaded);
    return juce::Result::ok();
}

void LibraryElement::setLibraryData (std::unique_ptr<analysis::LibraryData> data)
{
    // Data held before is freed here without being saved, even when it was changed; a caller that
    // wants to keep those edits saves them first.
    libraryData = std::move (data);
    libraryDataChanged = false;
}

juce::Result LibraryElement::saveLibraryData()
{
    // Samples go into an existing map file only. Unlike saveToMapFile, this path does not create
    // one.
    if (! isExistingFile (getLocalFileOfResource (resourcePath)))
        return juce::Result::fail ("Map file has not been specified");

    if (libraryData == nullptr)
        return juce::Result::fail ("Library data is not loaded");

    // The records of a stop under way would land after these: the data stays marked as changed.
    if (analysisController != nullptr && ! analysisController->waitForStop())
        return juce::Result::fail (analysis::LibraryAnalysisController::stillSavingMessage);

    auto result = analysis::LibraryData::saveToMapFile (getLocalFileOfResource (resourcePath), *libraryData, true);

    // After a failure the flag stays up, so a later save or the unload tries again.
    if (result.wasOk())
        libraryDataChanged = false;

    return result;
}

void LibraryElement::unloadLibraryData()
{
    // A failed save does not keep the data: the caller frees it, and the file keeps what it held.
    if (libraryData != nullptr && libraryDataChanged)
    {
        [[maybe_unused]] const auto saved = saveLibraryData();
    }

    libraryData.reset();
    libraryDataChanged = false;
}

//==============================================================================
void LibraryElement::beginAnalysis()
{
    // A call made while the controller still has an analyzer is ignored, so a running analysis is
    // not restarted.
    if (! analysisController->hasAnalyzer())
        analysisController->beginAnalysis (path.getValue().toString());
}

void LibraryElement::stopAnalysis()
{
    analysisController->stopAnalysis();
}

void LibraryElement::clearAnalysis()
{
    analysisController->clearAnalysis();
}

void LibraryElement::setAnalysisPaused (bool pause)
{
    analysisController->setPaused (pause);
}

//==============================================================================
void LibraryElement::watchForModelChanges()
{
    // Earlier registrations are dropped first, or each repeated call would add another set of
    // callbacks that compare with outdated values.
    watchHandles.clear();

    // Only changes to these values mark the model as changed. After altering another one, such as
    // uuid or readOnly, call markModelChanged or saveToMapFile will skip the write.
    for (auto* value : { &colour1, &colour2, &colour3, &name, &acronym, &path, &analysisDate, &fileFormats,
                         &analyzeAllowAll, &onlyDrums })
    {
        // Each callback keeps a copy of the value as it was at registration. The type is compared
        // too, because juce::var treats the text "1" and the number 1 as equal. Setting a value
        // back to its saved state does not lower the flag again.
        value->addCallback (watchHandles,
                            [this, saved = value->getValue()] (juce::var& now)
                            {
                                if (! now.hasSameTypeAs (saved) || now != saved)
                                    modelChanged = true;
                            },
                            this);
    }

    modelChanged = false;
}

// An ok result does not prove that the file was written: it is also returned when nothing changed
// or when another write is still under way. isModelChanged tells whether the model still has to go
// in.
juce::Result LibraryElement::saveToMapFile (MapWrite* write)
{
    // A stopping analysis still writes its records to the file; the model goes in after them:
    // a stop that does not end within the deadline writes it itself once it has ended, the model
    // staying marked as changed meanwhile. The controller is gone only from the element's
    // destruction on, and has joined or handed over its threads.
    if (analysisController != nullptr && ! analysisController->waitForStop())
        return juce::Result::ok();

    if (! modelChanged)
        return juce::Result::ok();

    // A finished analysis's save thread writes the file now, and one writer at a time keeps
    // it whole: the model stays marked as changed and goes in once that save has ended.
    if (analysisController != nullptr && analysisController->isSaving())
        return juce::Result::ok();

    // Tested after modelChanged, so saving an unchanged model succeeds even during an analysis.
    if (static_cast<bool> (analysisRunning.getValue()))
        return juce::Result::fail ("Can't save while analysis is running.");

    const auto file = getLocalFileOfResource (resourcePath);

    if (file == juce::File())
        return juce::Result::fail ("Invalid resource path to save to: " + resourcePath.toString());

    SampleMapDatabase database;
    auto opened = juce::Result::ok();
    // The outcome of opening leaves through the captured variable, because the return value of
    // openUnlessWithdrawn is needed to tell whether the write was withdrawn.
    const auto open = [&] { opened = file.existsAsFile() ? database.open (file, true) : database.create (file); };

    if (write == nullptr)
        open();
    else if (! write->openUnlessWithdrawn ("model", open))
        return juce::Result::fail (MapWrite::withdrawnMessage);

    if (opened.failed())
        return opened;

    juce::MemoryOutputStream bytes;
    getValueTree().writeToStream (bytes);

    // The first failure is the one reported; an abandoned transaction leaves the settings as they were.
    auto result = database.saveModel (bytes.getMemoryBlock());

    // The model is written before the transaction starts, so the transaction covers just the two
    // settings. Each step runs only if the one before it worked, which keeps the first error in
    // result.
    if (result.wasOk())
        result = database.beginTransaction();

    if (result.wasOk())
        result = database.setSetting ("version", "1000");

    if (result.wasOk())
        result = database.setSetting ("uuid", uuid.getValue().toString());

    if (result.wasOk())
        result = database.commitTransaction();

    if (result.failed())
    {
        // Returning here leaves modelChanged set, so the next save tries again.
        database.abandon();
        return result;
    }

    // Closing can fail as well, so the model is not counted as saved until it has succeeded.
    if (auto closed = database.close(); closed.failed())
        return closed;

    // Makes the values just written the new baseline for the callbacks and clears modelChanged.
    watchForModelChanges();
    return juce::Result::ok();
}

//==============================================================================
std::unique_ptr<LibraryElement> LibraryElement::createFromTree (const juce::ValueTree& tree, juce::String& message)
{
    // The factory knows a single type, so LibraryElement is the one group type it can build from
    // the tree.
    data::DataGroupFactory factory;
    factory.registerType<LibraryElement>();

    message = {};
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, tree, nullptr, created);
    if (message.isNotEmpty() || dynamic_cast<LibraryElement*> (created.get()) == nullptr)
        return nullptr;
    // The dynamic_cast above has proved the type. Ownership passes straight from the base pointer
    // to the returned one.
    return std::unique_ptr<LibraryElement> (static_cast<LibraryElement*> (created.release()));
}

bool LibraryElement::areFoldersUnchangedSince (juce::int64 referenceMilliseconds, const juce::StringArray& folders,
                                               const juce::StringArray&, const std::function<bool()>& shouldStop)
{
    // An empty function means that the walk cannot be stopped.
    const auto stopRequested = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    for (const auto& folderPath : folders)
    {
        if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath))
            return false;

        const juce::File folder (folderPath);

        // A time equal to the reference still counts as unchanged: with a reference of 1000, a
        // folder dated 1000 passes and one dated 1001 does not.
        if (! folder.exists() || latestChange (folder) > referenceMilliseconds)
            return false;

        // Files are walked too, though only folder times count: a folder of a few hundred
        // thousand files must still answer a stop at once.
        auto stopped = false, changed = false;
        // Returning false from the callback ends the walk, so it finishes at the first stop
        // request or the first folder that is too new.
        data::FileNames::forEachEntry (folder, juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::noCycles,
                                       [&] (const juce::File& entry, bool isFolder)
                                       {
                                           if ((stopped = stopRequested()))
                                               return false;
                                           changed = isFolder && latestChange (entry) > referenceMilliseconds;
                                           return ! changed;
                                       });

        // True here means "stopped", not "unchanged". The caller has to check its own stop request
        // before relying on the answer.
        if (stopped)
            return true;

        if (changed)
            return false;

        // Asked again between folders, since the callback does not run for a folder without
        // entries.
        if (stopRequested())
            return true;
    }

    return true;
}
} // namespace model
