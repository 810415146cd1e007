/*
 * Changes one folder path in a map file's database. relocateMapFolder makes its refusals first,
 * while nothing has been touched, then copies what it needs from the element, closes the open map
 * if it shows the same uuid, and lets rewriteFolder open the file, change one row and close it. A
 * refusal or failure returns its message at once; an empty string means success.
 */
#include "MapFolderRelocation.h"

#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/SampleMapDatabase.h"

namespace model
{
namespace
{
/** Closes the application's open map when it shows the map of this uuid. */
void closeOpenMapOf (Application* application, const juce::String& uuid)
{
    if (application == nullptr)
        return;

    auto* map = application->getChildOfType<Map>();

    if (map == nullptr || map->getLibraryElement() == nullptr || map->getLibraryElement()->uuid.getValue().toString() != uuid)
        return;

    // Keeps both the close and the removal below out of the undo history.
    const data::ScopedUndoSuspend noUndo (&application->getInstanceUndoManager());
    map->closeLibrary();
    application->removeGivenChildGroup (map, application->getSenderToken());
}

juce::String rewriteFolder (const juce::File& mapFile, const juce::String& oldFolder, const juce::String& newFolder)
{
    SampleMapDatabase database;

    if (mapFile == juce::File() || database.open (mapFile, true).failed())
        return "Could not open map file";

    auto paths = database.getAllPaths();
    // Compared byte for byte with the stored text: "/a/Kicks" finds neither "/a/kicks" nor
    // "/a/Kicks/". Only the first matching row is changed.
    const auto match = std::find_if (paths.begin(), paths.end(),
                                     [target = oldFolder.toStdString()] (const auto& row) { return row.path == target; });

    if (match == paths.end())
        return "Map does not contain a folder: " + oldFolder;

    match->path = newFolder.toStdString();

    if (auto result = database.updatePath (*match); result.failed())
        return result.getErrorMessage();

    // Closed explicitly, so that an error on closing reaches the caller as a message.
    const auto closed = database.close();
    return closed.failed() ? closed.getErrorMessage() : juce::String();
}
} // namespace

juce::String relocateMapFolder (Application* application, LibraryElement* element, const juce::String& oldFolder,
                                const juce::String& newFolder)
{
    if (element == nullptr)
        return "No library open";

    if (static_cast<bool> (element->analysisRunning.getValue()))
        return "Can't relocate a folder while analysis is running.";

    // An exact comparison: a progress of 0.99 is still refused.
    if (static_cast<double> (element->analysisProgress.getValue()) != 1.0)
        return "Map has to be fully analyzed before we can relocate.";

    // Both are copies taken before closeOpenMapOf, which may destroy the element they come from.
    const auto uuid = element->uuid.getValue().toString();
    const auto mapFile = getLocalFileOfResource (element->getResourcePath());

    // The open map may own element: nothing of it is read after this.
    closeOpenMapOf (application, uuid);
    return rewriteFolder (mapFile, oldFolder, newFolder);
}
} // namespace model
