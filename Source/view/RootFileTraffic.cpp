/*
 * Carries files between the root view and other programs in both directions. A dropped file goes
 * from loadDroppedFiles to loadDroppedFile, which picks a reader by extension and shows the
 * reader's error text in the root's dialog. A drag out goes through collectDraggedOutFiles, which
 * reads the drag's description and turns the sample references in it into files that exist on this
 * disk. The root view's address serves as the sender of the model changes made by drum kits, loops
 * and sequences.
 */
#include "RootFileTraffic.h"

#include "data/BackgroundJob.h"
#include "data/RegularFile.h"
#include "model/analysis/LibraryData.h"
#include "model/Application.h"
#include "model/content/ContentLoading.h"
#include "model/content/DrumKitFile.h"
#include "model/DrumKit.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/ResourcePath.h"
#include "model/SequenceData.h"
#include "view/MainContentComponent.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
/** The local file of a sample reference: the path itself, or a downloaded rendition. */
juce::File resolveToLocalFile (const model::ResourcePath& resource, bool allowPreview)
{
    // An empty File stands for "no local file" throughout this function; addIfFile then drops it,
    // since an empty File does not exist.
    if (! resource.isValid())
        return {};

    if (resource.getKind() == model::ResourcePath::filePath)
    {
        const auto path = resource.getField (0);
        // The check comes first because juce::File expects an absolute path and would resolve a
        // relative one against the working directory.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    if (resource.getKind() != model::ResourcePath::downloadable)
        return {};

    // Local file 0 is the full rendition and 1 the preview. The full one wins whenever it is on
    // disk, even if previews are allowed.
    if (const auto full = resource.getUrlLocalFile (0); full.existsAsFile())
        return full;

    if (const auto preview = resource.getUrlLocalFile (1); allowPreview && preview.existsAsFile())
        return preview;

    return {};
}

void addIfFile (const juce::File& file, juce::StringArray& files)
{
    if (file.existsAsFile())
        files.add (file.getFullPathName());
}

juce::String embeddedSampleMessage (bool single)
{
    if (single)
        return "Cannot drag out sample file, Sample is embedded in a Loop or Drum Kit file.\n\n"
               "You can Extract the file on the Sample panel, then drag out.";

    return "Cannot drag out some sample files, 1 or more Samples are embedded in Loop or Drum Kit files.\n\n"
           "You can Extract the files on the Sample panel, then drag out.";
}

/** Runs a load inside one named undo step; a refused transaction leaves the load unrecorded
    rather than closing somebody else's. */
template <typename Load>
void inTransaction (data::UndoManager& undoManager, const juce::String& name, Load&& load)
{
    // The transaction needs a name: an unnamed temporary would end before load() ran, leaving the
    // load outside the step.
    const data::ScopedTransaction step (&undoManager, name);
    load();
}
} // namespace

RootFileTraffic::RootFileTraffic (MainContentComponent& rootView, model::Application& applicationToUse,
                                  model::Settings& settingsToUse)
    : root (rootView), application (applicationToUse), settings (settingsToUse)
{
    data::assertMessageThread();
}

bool RootFileTraffic::isLoadable (const juce::StringArray& files)
{
    if (files.isEmpty() || files[0].isEmpty())
        return false;

    // The extension includes its dot and is lowered first, so "Beat.QND" matches ".qnd". The list
    // names the same five kinds as the branches of loadDroppedFile, so a new kind has to be added
    // in both places.
    const juce::File file (files[0]);
    const auto extension = file.getFileExtension().toLowerCase();
    return data::isRegularFile (file)
           && juce::StringArray { ".qdkp", ".qkd", ".flx", ".qnd", ".qnmap2" }.contains (extension);
}

void RootFileTraffic::loadDroppedFiles (const juce::StringArray& files, model::DrumKit* drumKit)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;

    const juce::File file (files[0]);
    if (data::isRegularFile (file))
        loadDroppedFile (file, drumKit);
}

// Each branch leaves its message in error, and an empty string means there is nothing to show. An
// extension that matches no branch therefore ends quietly.
void RootFileTraffic::loadDroppedFile (const juce::File& file, model::DrumKit* drumKit)
{
    const auto extension = file.getFileExtension().toLowerCase();
    auto& undoManager = application.getInstanceUndoManager();
    const void* const sender = &root;
    juce::String error;

    if (extension == ".qdkp" || extension == ".qkd")
    {
        // The file is read into a separate kit before the undo step opens, so a failed read
        // changes neither the target kit nor the undo history.
        std::unique_ptr<model::DrumKit> loaded;
        const auto result = extension == ".qdkp" ? model::readDrumKitFile (file, loaded)
                                                 : model::readLegacyDrumKitFile (file, loaded);
        if (result.failed())
            error = result.getErrorMessage();
        else if (loaded != nullptr && drumKit != nullptr)
            inTransaction (undoManager, "Load Drum Kit", [&] { model::loadDrumKitIntoModel (*loaded, *drumKit, sender); });
    }
    else if (extension == ".flx")
    {
        // Unlike a drum kit, a loop or sequence is read and applied by one call on the
        // application, so the reading too happens inside the undo step.
        inTransaction (undoManager, "Load Loop", [&] { error = model::loadLoopFile (file, application, sender).getErrorMessage(); });
    }
    else if (extension == ".qnd")
    {
        inTransaction (undoManager, "Load Sequence file", [&] { error = model::loadSequenceFile (file, application, sender); });
    }
    else if (extension == ".qnmap2")
    {
        // A map is opened through the library by its resource path, and without an undo step of
        // its own.
        const model::ResourcePath resource (file.getFullPathName());
        if (resource.isValid() && resource.getKind() == model::ResourcePath::filePath)
            error = model::Library::openMapFile (resource, &application, &settings).getErrorMessage();
    }

    // A file that does not read says which it was and why, rather than the drop seeming to do
    // nothing.
    if (error.isNotEmpty())
        if (auto* dialog = ConfirmationDialogOwner::findDialog (&root))
            dialog->showError ("Could not open \"" + file.getFileName() + "\":\n" + error);
}

bool RootFileTraffic::collectDraggedOutFiles (const juce::DragAndDropTarget::SourceDetails& details,
                                              juce::StringArray& files, bool& canMoveFiles, const model::Map* map,
                                              const juce::Component* mapPanel)
{
    // The source is held by a weak reference, so this is null if the component was deleted during
    // the drag.
    const auto* source = details.sourceComponent.get();
    // The map's own drags name one sample; the list's drags describe theirs as an object, below.
    if (map != nullptr && mapPanel != nullptr && source != nullptr && mapPanel->isParentOf (source)
        && details.description.getDynamicObject() == nullptr)
    {
        // The receiver may copy the sample but not move it, so the file stays where the map refers
        // to it.
        canMoveFiles = false;
        addDraggedMapSample (*map, details.description, files);
        files.removeEmptyStrings();
        return ! files.isEmpty();
    }

    // A plain string or number from outside the map panel has no object, so such a drag hands out
    // nothing.
    const auto* object = details.description.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto contentType = object->getProperty ("content_type").toString();
    if (contentType == "Sequence")
    {
        const auto path = object->getProperty ("sequence_file_path").toString();
        if (! juce::File::isAbsolutePath (path))
            return false;

        // The description names the sequence file, but what leaves is the MIDI file of the same
        // name beside it: "/loops/beat.qnd" gives "/loops/beat.mid". If that file has not been
        // written, nothing is handed out.
        const auto midi = juce::File (path).withFileExtension ("mid");
        if (! midi.existsAsFile())
            return false;

        files.add (midi.getFullPathName());
        return true;
    }

    if (contentType == "SAMPLE_FILE_DRAG" && object->hasProperty ("sample_resources"))
        return addDraggedSampleResources (object->getProperty ("sample_resources"), files);

    if (contentType == "MAP_SAMPLE_DRAG" && map != nullptr)
    {
        // getArray() returns null when the property is missing or is not an array. The entry goes
        // on as a var, so it is read by the same rules as the description of a drag from the map
        // panel.
        const auto* indices = object->getProperty ("map_indices").getArray();
        if (indices == nullptr || indices->isEmpty())
            return false;

        addDraggedMapSample (*map, indices->getFirst(), files);
        files.removeEmptyStrings();
        return ! files.isEmpty();
    }

    return false;
}

// Accepts two forms of description: an integer is an index into the map's library records, and a
// string is a list of resource paths. Any other type adds nothing, as does a map without library
// data. Samples without a local file are skipped silently.
void RootFileTraffic::addDraggedMapSample (const model::Map& map, const juce::var& description,
                                           juce::StringArray& files)
{
    const auto* element = map.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;
    if (data == nullptr)
        return;

    const auto addResource = [&files] (const juce::String& text)
    { addIfFile (resolveToLocalFile (model::ResourcePath (text), true), files); };

    if (description.isInt() || description.isInt64())
    {
        const auto index = static_cast<juce::int64> (description);
        // The sign is tested before the cast to an unsigned type. With 3 records, indices 0 to 2
        // pass, while -1 and 3 add nothing.
        if (index >= 0 && static_cast<size_t> (index) < data->records.size())
            addResource (data->getSampleFilePath (data->records[static_cast<size_t> (index)]));
        return;
    }

    if (description.isString())
    {
        juce::StringArray tokens;
        // Semicolons separate the paths, except inside double quotes. The text "a;b.wav";c.wav
        // gives two tokens, and unquoted() then strips the quotes that the split keeps, leaving
        // a;b.wav and c.wav.
        tokens.addTokens (description.toString(), ";", "\"");
        for (const auto& token : tokens)
            addResource (token.unquoted());
    }
}

bool RootFileTraffic::addDraggedSampleResources (const juce::var& resources, juce::StringArray& files)
{
    const auto* entries = resources.getArray();
    if (entries == nullptr)
        return false;

    auto anyEmbedded = false;
    for (const auto& entry : *entries)
    {
        const model::ResourcePath resource (entry.toString());
        // Pack entries are handled here because resolveToLocalFile returns an empty file for their
        // kind, which would drop them without the message below. Only a copy already extracted to
        // disk can be handed out.
        if (resource.getKind() == model::ResourcePath::packEntry)
        {
            const auto extracted = resource.getPackExtractFile();
            if (extracted.existsAsFile())
                files.add (extracted.getFullPathName());
            else
                anyEmbedded = true;
            continue;
        }

        addIfFile (resolveToLocalFile (resource, true), files);
    }

    // One sample that is not extracted cancels the whole drag: with three samples, two of them on
    // disk, the list is emptied, the message appears and the result is false. The wording depends
    // on how many samples were dragged, not on how many are embedded.
    if (anyEmbedded)
    {
        files.clear();
        if (auto* dialog = ConfirmationDialogOwner::findDialog (&root))
            dialog->showError (embeddedSampleMessage (entries->size() == 1));
    }

    files.removeEmptyStrings();
    return ! files.isEmpty();
}
} // namespace view
