/*
 * Carries out the map panel's commands: saving, renaming, building, loading and deleting the bound
 * map, revealing its file and making it the startup map. The methods share `element`, which may be
 * null, and several report by a string that is empty when nothing failed or the work was put off.
 * Building and rebuilding go through saveMap before the analysis starts. A rename runs from
 * renameMap, at times by way of a dialog or the end of pending writes, to applyRename, which
 * follows any file move. Callbacks that run later check a weak pointer from lifetimeGuard before
 * they touch the panel.
 */
#include "LibraryCreateEditLoad.h"

#include "model/map/LibraryAnalysisController.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/content/ContentObject.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapColourScheme.h"
#include "model/Settings.h"
#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
// Length of the tween that loadMap uses as a one-shot timer; nothing is animated during it.
constexpr float loadDeferral = 0.01f;

// The path is escaped before it becomes a ResourcePath, so that characters in a folder or file
// name are taken as part of the name.
model::ResourcePath plainPathTo (const juce::File& file)
{
    return model::ResourcePath (model::ResourcePath::escapeField (file.getFullPathName()));
}
} // namespace

// The state is worked out from the analysis progress on each call, not stored. The pause flag
// counts only strictly between the two ends: 0.4 with the flag set is Paused, 0.4 without it is
// Building, while 0 and 1 give Unbuilt and Built whatever the flag says.
LibraryCreateEditLoad::MapState LibraryCreateEditLoad::getMapState() const
{
    if (element == nullptr)
        return Unbuilt;
    // Narrowing to float rounds a value such as 0.99999999 to exactly 1, so it already counts as
    // Built below.
    const auto progress = static_cast<float> (static_cast<double> (element->analysisProgress.getValue()));
    if (progress == 0.0f)
        return Unbuilt;
    if (progress == 1.0f)
        return Built;
    return static_cast<bool> (element->analysisPause.getValue()) ? Paused : Building;
}

// Gives an empty file when no map is bound; callers compare with juce::File() to tell that case.
juce::File LibraryCreateEditLoad::getElementFile() const
{
    return element != nullptr ? model::getLocalFileOfResource (element->getResourcePath()) : juce::File();
}

// Each failure gives the same empty file: no browser settings, no usable content folder, or no
// maps folder inside it. The folder is not created here, so callers must treat the empty result as
// an error of their own.
juce::File LibraryCreateEditLoad::getMapsFolder() const
{
    auto* browserSettings = browserModel.getChildOfType<model::BrowserSettings>();
    if (browserSettings == nullptr)
        return {};
    const auto content = browserSettings->getContentFolder();
    if (content == juce::File() || ! content.isDirectory())
        return {};
    const auto folder = content.getChildFile (model::getMapsFolderName());
    return folder.isDirectory() ? folder : juce::File();
}

// An empty message means success, which lets callers pass the result of an operation straight in
// without testing it. Where no dialog is found the message is dropped.
void LibraryCreateEditLoad::showError (const juce::String& message)
{
    if (message.isEmpty())
        return;
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (message);
}

// Returns an empty string on success. A map that already has a path is written back to it; one
// without a path gets a new file in the maps folder, which must not exist yet.
juce::String LibraryCreateEditLoad::saveMap()
{
    if (element == nullptr)
        return "No map to save.";

    // An existing path settles where to write, so neither the maps folder nor the current name is
    // looked at here.
    if (element->getResourcePath().toString().isNotEmpty())
        return element->saveToMapFile().getErrorMessage();

    const auto folder = getMapsFolder();
    if (folder == juce::File())
        return "No map save folder set.";

    // Characters that a file name cannot hold are dropped, so different names can lead to one
    // file: "A:B" and "AB" both give AB.qnmap2, and the second of them to be saved is refused
    // below.
    const auto file = folder.getChildFile (juce::File::createLegalFileName (element->name.getValue().toString()) + ".qnmap2");
    if (file.existsAsFile())
        return "Map with same name already exists.";

    // The reference is kept only once the file exists, so a failed write leaves a map
    // without a file rather than one pointing at nothing.
    element->setResourcePath (plainPathTo (file));
    element->markModelChanged();
    if (const auto written = element->saveToMapFile(); written.failed())
    {
        // Undoes the first save. Deleting is limited to what this write left behind, because the
        // check above found no file of that name.
        element->setResourcePath ({});
        file.deleteFile();
        return written.getErrorMessage();
    }
    // Reached only after a first save that worked. From here the map keeps its file and path, even
    // if adding it to the browser returns an error.
    element->watchForModelChanges();
    return addSavedMapToBrowser();
}

// Takes the file from the element's path, so it has to run after saveMap has set that path.
juce::String LibraryCreateEditLoad::addSavedMapToBrowser()
{
    return model::Library::addMapFileToBrowser (getElementFile(), &browserModel).getErrorMessage();
}

//==============================================================================
juce::String LibraryCreateEditLoad::renameMap (const juce::String& newName)
{
    // An empty result means that the rename is done or has been put off, to a dialog answer or to
    // the end of the writes. Any other result is an error, and the caller puts the old name back
    // in the label.
    if (element == nullptr)
        return "Invalid map data.";
    // The comparison is exact, so a change of letter case alone goes on to the steps below.
    if (newName == element->name.getValue().toString())
        return {};

    // A cancelled analysis, or a finished one's save, may still be writing the file about to
    // move: their writes by its old name would make a second map there. One that does not end
    // within the deadline is not waited for: the rename follows it once it has ended.
    if (! element->getAnalysisController().waitForWrites())
    {
        // The whole rename is run again from the start, since the files and the folder may have
        // changed while waiting. It is given up if the panel has gone or shows another map by
        // then.
        element->getAnalysisController().whenWritesEnd ([weak = lifetimeGuard.getWeakPtr(), this, renamed = element, newName]
                                                        {
                                                            if (weak.expired() || element != renamed)
                                                                return;
                                                            // As onNameEdited: a rename that fails shows the name kept.
                                                            if (const auto message = renameMap (newName); message.isNotEmpty())
                                                            {
                                                                nameLabel.setText (element->name.getValue().toString(), juce::dontSendNotification);
                                                                showError (message);
                                                            }
                                                        });
        return {};
    }

    // Read only once the writes have ended, so that the checks and the move below work on a file
    // no longer being written.
    const auto currentFile = getElementFile();
    const auto folder = getMapsFolder();
    if (folder == juce::File())
        return "No map save folder set.";

    juce::File newFile;
    if (const auto made = model::Library::createMapFilePath (newName, currentFile, folder, newFile); made.failed())
        return made.getErrorMessage();

    // Only letter case or characters a file name cannot hold changed: the file stays, the name is stored.
    if (currentFile != juce::File() && newFile.getFullPathName().equalsIgnoreCase (currentFile.getFullPathName()))
    {
        // Without this case, renaming "Kit" to "kit" on a disk that ignores letter case would find
        // the map's own file as the target and ask to overwrite it. The empty file tells
        // applyRename to leave the path alone.
        applyRename (newName, {});
        return {};
    }

    if (newFile.existsAsFile())
    {
        auto* dialog = ConfirmationDialogOwner::findDialog (this);
        if (dialog == nullptr)
            return "Internal error";
        // Kept by value, so that a refusal or a failure can restore the label to the name held
        // when the question was asked.
        const auto oldName = element->name.getValue().toString();
        ConfirmationDialog::Options options { "Overwrite existing file?", platform::PathText::getFileName (newFile.getFullPathName()),
                                              ConfirmationDialog::yesNoButtons(), 0 };
        // The dialog answers later, so this call ends with nothing renamed; onOverwriteAnswer
        // takes over with the names and files captured here.
        dialog->show (options,
                      [weak = lifetimeGuard.getWeakPtr(), this, oldName, newName, currentFile, newFile] (int answer)
                      {
                          if (! weak.expired())
                              onOverwriteAnswer (answer, oldName, newName, currentFile, newFile);
                      });
        return {};
    }

    // There is nothing to move, because the map was never saved or its file is gone from the disk.
    // Only the name and what follows from it are stored.
    if (currentFile == juce::File() || ! currentFile.existsAsFile())
    {
        applyRename (newName, {});
        return {};
    }

    // The file moves before the element changes, so a failed move leaves both the name and the
    // path as they were.
    if (const auto moved = moveMapFile (currentFile, newFile); moved.isNotEmpty())
        return moved;
    applyRename (newName, newFile);
    return {};
}

// After an overwrite has been agreed the target may still exist; juce::File::moveFileTo removes an
// existing target before it moves the source there.
juce::String LibraryCreateEditLoad::moveMapFile (const juce::File& from, const juce::File& to) const
{
    if (! from.moveFileTo (to))
        return "Could not rename map file to: " + to.getFullPathName();
    return {};
}

// Runs once with the dialog's answer and, if a save is still writing then, again when that has
// ended. Answer 0 is the consent; any other leaves the files alone and restores the label.
void LibraryCreateEditLoad::onOverwriteAnswer (int answer, const juce::String& oldName, const juce::String& newName,
                                               const juce::File& currentFile, const juce::File& newFile)
{
    if (answer != 0 || element == nullptr)
    {
        nameLabel.setText (oldName, juce::dontSendNotification);
        return;
    }

    // The map to give way is the one whose file is the target, found by element: never this
    // panel's own map, never another map that merely shares a uuid written in that file.
    juce::String message;
    // Finding no match is normal: the target may be a stray file that belongs to no map in the
    // library, and then the message stays empty and the rename goes on.
    for (auto* other : library.getChildrenOfType<model::LibraryElement>())
    {
        if (other == element || model::getLocalFileOfResource (other->getResourcePath()) != newFile)
            continue;
        // The loop is left straight after this, so `other` is not used once it has been deleted. A
        // failure here stops the rename before this map's own file is touched.
        message = model::Library::deleteMap (library, *other, application.getChildOfType<model::Map>(), &browserModel).getErrorMessage();
        break;
    }

    if (message.isEmpty())
    {
        // The answer may come after this map's analysis has finished and begun its save: a save
        // that does not end within the deadline is followed once it has ended.
        if (! element->getAnalysisController().waitForWrites())
        {
            element->getAnalysisController().whenWritesEnd (
                [weak = lifetimeGuard.getWeakPtr(), this, renamed = element, answer, oldName, newName, currentFile, newFile]
                {
                    if (! weak.expired() && element == renamed)
                        onOverwriteAnswer (answer, oldName, newName, currentFile, newFile);
                });
            return;
        }

        // A map with a file moves it over the target. A map without one only needs the target out
        // of the way, as it has nothing to put there yet.
        if (currentFile != juce::File() && currentFile.existsAsFile())
            message = moveMapFile (currentFile, newFile);
        else if (newFile.existsAsFile() && ! newFile.deleteFile())
            message = "Could not delete " + newFile.getFullPathName();
    }

    if (message.isEmpty())
    {
        // After a move the target exists and becomes the map's path. A map never saved has no
        // current file, and one whose file was missing has just had the target deleted, so both
        // pass an empty file and change in name only.
        const auto fileToUse = currentFile != juce::File() && newFile.existsAsFile() ? newFile : juce::File();
        applyRename (newName, fileToUse);
        return;
    }

    nameLabel.setText (oldName, juce::dontSendNotification);
    // The error is shown from a later timer call, once this callback has returned, because the
    // answer itself came from a dialog.
    juce::Timer::callAfterDelay (1, [weak = lifetimeGuard.getWeakPtr(), this, newFile]
                                 {
                                     if (! weak.expired())
                                         showError ("Could not overwrite map file: " + newFile.getFullPathName());
                                 });
}

// Stores a rename whose file work is already done. An empty newFile means that the file stays
// where it is: the path and the browser entry are then left unchanged.
void LibraryCreateEditLoad::applyRename (const juce::String& newName, const juce::File& newFile)
{
    if (newFile != juce::File())
        element->setResourcePath (plainPathTo (newFile));
    element->name.setValue (newName, &ownerToken);
    bigNameLabel.setText (newName, juce::dontSendNotification);
    progressView.setTitle (newName);
    // The acronym is made anew from the name, replacing the one the map had.
    element->acronym.setValue (model::makeMapAcronym (newName), &ownerToken);
    if (newFile != juce::File())
        element->markModelChanged();

    if (newFile == juce::File())
        return;

    // The entry is looked up by uuid because the name and file name it holds are the ones about to
    // be replaced. A map with no entry in the browser is left at that.
    auto node = browserModel.getContentIndex().findItemByProperty ("QuarnSampleMap", "uuid", element->uuid.getValue());
    if (! node.isValid())
        return;
    if (node.getProperty ("name").toString() != newName)
        node.setProperty ("name", newName, nullptr);
    const auto fileName = platform::PathText::getFileName (newFile.getFullPathName());
    if (node.getProperty ("file_name").toString() != fileName)
        node.setProperty ("file_name", fileName, nullptr);
}

// The label already shows the typed text, so it needs changing only on failure. A rename that was
// put off also returns empty here and reports its own outcome later.
void LibraryCreateEditLoad::onNameEdited()
{
    if (element == nullptr)
        return;
    const auto message = renameMap (nameLabel.getText());
    if (message.isEmpty())
        return;
    nameLabel.setText (element->name.getValue().toString(), juce::dontSendNotification);
    showError (message);
}

//==============================================================================
void LibraryCreateEditLoad::buildMap()
{
    if (element == nullptr)
        return;

    // The folders are copied to the element before the save, and a save that fails ends the build
    // before any analysis begins.
    element->path.setValue (folderList.getFilesAsString(), &ownerToken);
    if (const auto message = saveMap(); message.isNotEmpty())
    {
        showError (message);
        return;
    }

    element->analysisRunning.setValue (true, &ownerToken);
    element->beginAnalysis();
}

void LibraryCreateEditLoad::rebuildMap (bool fullRescan)
{
    if (element == nullptr)
        return;

    // The loaded data is let go before the settings it was built with are replaced.
    element->unloadLibraryData();
    element->path.setValue (folderList.getFilesAsString(), &ownerToken);
    folderList.setHighlighted (false);
    // Edits wait in the pending values until a rebuild; once each is copied to the element, its
    // highlight is cleared.
    element->fileFormats.setValue (fileFormatsPending.getValue(), &ownerToken);
    formatList.setHighlighted (false);
    element->onlyDrums.setValue (onlyDrums.pending.getValue(), &ownerToken);
    onlyDrums.marker.setHighlighted (false);
    element->analyzeWithFileHinting.setValue (hinting.pending.getValue(), &ownerToken);
    hinting.marker.setHighlighted (false);
    element->analyzeAllowAll.setValue (false, &ownerToken);

    // Unlike in buildMap, a failed save is shown but does not stop the analysis.
    if (const auto message = saveMap(); message.isNotEmpty())
        showError (message);

    // The flags and the reset progress must be in place before beginAnalysis, as the run is
    // started from the element and takes no arguments here.
    element->shouldReanalyze.setValue (true, &ownerToken);
    element->forceFullReanalyze.setValue (fullRescan, &ownerToken);
    element->analysisProgress.setValue (0.0, &ownerToken);
    element->analysisRunning.setValue (true, &ownerToken);
    element->beginAnalysis();
    // The pending edits are now part of the map, so the panel is refreshed with no changes
    // outstanding.
    changesDetected = false;
    updateState();
}

void LibraryCreateEditLoad::loadMap (bool saveFirst)
{
    // A load that is already waiting makes further requests do nothing, so a double click opens
    // the map once.
    if (element == nullptr || loadTween.isRunning())
        return;

    load.label->setText ("Loading...", juce::dontSendNotification);
    // Opening is put off so that control returns to the message loop first; otherwise the
    // "Loading..." text would have no chance to be painted before the work starts.
    loadTween.start (0.0f, 1.0f, loadDeferral, [] (float&) {},
                     [weak = lifetimeGuard.getWeakPtr(), this, saveFirst] (float&)
                     {
                         if (! weak.expired())
                             finishLoadMap (saveFirst);
                     });
}

void LibraryCreateEditLoad::finishLoadMap (bool saveFirst)
{
    // Restored before anything can return early, so the button does not stay on "Loading...".
    load.label->setText ("Load", juce::dontSendNotification);
    if (element == nullptr)
        return;

    // A save that fails is reported, yet the map is still opened.
    if (saveFirst)
        showError (saveMap());

    // A map that does not open keeps the panel, so the user sees why and can act on it.
    if (const auto opened = model::Library::openMapFile (element->getResourcePath(), &application, &settings); opened.failed())
    {
        showError (opened.getErrorMessage());
        return;
    }

    // Reached only when the map has opened: the library focus is cleared and both the panel and
    // the map browser give way to it.
    library.libraryFocus.setValue (-1, &ownerToken);
    showForLibraryFocus (false);
    application.showMapBrowserPanel.setValue (false, &ownerToken);
}

void LibraryCreateEditLoad::askDeleteMap()
{
    // Without a dialog to ask in, nothing is deleted.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    dialog->show ({ "Delete this map?", "(No sample files will be deleted)", ConfirmationDialog::yesNoButtons(), 0 },
                  [weak = lifetimeGuard.getWeakPtr(), this] (int answer)
                  {
                      if (! weak.expired() && answer == 0)
                          deleteMap();
                  });
}

juce::String LibraryCreateEditLoad::deleteMap()
{
    if (element == nullptr)
        return "Could not delete result.";

    // The pointer is kept because setElement clears the member. The panel must let go of the map
    // before the library deletes it, or it would stay bound to an object that no longer exists.
    auto* toDelete = element;
    setElement (nullptr);
    library.libraryFocus.setValue (-1, &ownerToken);
    showForLibraryFocus (true);

    // The bound element itself goes, never another map that happens to share its uuid.
    showError (model::Library::deleteMap (library, *toDelete, application.getChildOfType<model::Map>(), &browserModel).getErrorMessage());
    // A failed deletion has been shown above and is not returned; the one message returned is for
    // having no map bound.
    return {};
}

//==============================================================================
void LibraryCreateEditLoad::showOnDisk (bool clicked)
{
    // Paths of any kind other than 1 are ignored, the same test that setStartupMap makes.
    if (! clicked || element == nullptr || element->getResourcePath().getKind() != 1)
        return;
    const auto file = getElementFile();
    if (file.existsAsFile())
        platform::Launcher::revealInFileManager (file);
}

void LibraryCreateEditLoad::setStartupMap (bool on)
{
    if (element == nullptr)
        return;

    // Turning it on replaces whichever map was set before. Turning it off stores an empty string
    // without checking that this map was the one set.
    if (on)
    {
        if (element->getResourcePath().getKind() != 1)
            return;
        settings.mapStartup.setValue (element->getResourcePath().toString(), &ownerToken);
    }
    else
    {
        settings.mapStartup.setValue (juce::String(), &ownerToken);
    }
    // Written to disk at once. A map refused above for its kind returns earlier and leaves the
    // settings as they were.
    settings.saveToDisk();
}
} // namespace view
