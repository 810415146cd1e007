/*
 * Keeps one LibraryElement per readable map file listed in the browser's content tree, and opens,
 * adds and deletes maps. Nodes appearing and vanishing in that tree drive the elements;
 * nodeElements pairs the two, and keptElements holds those whose nodes vanished while the content
 * is being replaced, until a new node adopts them or a sweep removes them. Work that must wait for
 * the content subscribes to its state, with guards that turn outdated deferred calls into no-ops.
 * Opening reads the file into a separate element owned by the Map, not the one listed here.
 */
#include "Library.h"

#include "model/map/LibraryAnalysisController.h"
#include "audio/ControllerManager.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "data/ThreadShutdown.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentMapHandlers.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapIds.h"
#include "model/map/SampleMapDatabase.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "platform/AppDataFolders.h"

namespace model
{
namespace
{
/** How long the library's end waits for analyses of deleted maps before leaving them. */
constexpr int abandonedAnalysesPatienceMs = data::StopDeadline::instanceMilliseconds;

// ValueTree::sort wants an object with a compareElements method, so the free comparison function
// is wrapped in one.
struct MapsRootOrder
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) { return compareContentNodes (a, b); }
};

// Gives an empty file both for a reference without a local file and for one whose file is not on
// disk, so callers need a single test.
juce::File existingLocalFile (const ResourcePath& reference)
{
    const auto file = getLocalFileOfResource (reference);
    return file != juce::File() && file.existsAsFile() ? file : juce::File();
}

/** Two elements stand for the same map file: the same file, or both without one and the same uuid. */
bool isSameMap (const LibraryElement& a, const LibraryElement& b)
{
    const auto fileA = getLocalFileOfResource (a.getResourcePath());
    const auto fileB = getLocalFileOfResource (b.getResourcePath());

    // One side with a file and the other without counts as different, even if the uuids agree. Two
    // copies of a map in different folders therefore stay two maps.
    if (fileA != juce::File() || fileB != juce::File())
        return fileA == fileB;

    return a.uuid.getValue().toString() == b.uuid.getValue().toString();
}

/** With a file, the node of that file; without, the node of the uuid when no other node carries it. */
juce::ValueTree findNodeOfMap (const juce::ValueTree& root, const ContentTypeRegistry& types, const juce::File& file,
                               const juce::String& uuid)
{
    juce::ValueTree match;
    // Counts the nodes that carry the uuid, as copied map files can share one.
    int carriers = 0;

    for (const auto& child : root)
    {
        if (file != juce::File())
        {
            if (getLocalFileOfResource (types.getDiskPath (child)) == file)
                return child;
        }
        else if (child.getProperty (ids::libraryElement::uuid).toString() == uuid)
        {
            match = child;
            ++carriers;
        }
    }

    // With two carriers the uuid cannot tell which node is meant, so none is returned and the
    // caller removes nothing.
    return carriers == 1 ? match : juce::ValueTree();
}

juce::ValueTree getMapsRoot (BrowserModel* browser)
{
    if (browser == nullptr || ! browser->getContentTree().isValid())
        return {};

    return browser->getContentTree().getChildWithName (ids::content::mapsRootType);
}
} // namespace

//==============================================================================
juce::Result readMapModelFromDatabase (SampleMapDatabase& database, std::unique_ptr<LibraryElement>& element)
{
    // Checked before the reset below: a closed database leaves the caller's element untouched,
    // whereas any later failure leaves it null.
    if (! database.isOpen())
        return juce::Result::fail ("Map database is not open.");

    element.reset();
    juce::MemoryBlock bytes;

    if (database.loadModel (bytes).failed())
        return juce::Result::fail (SampleMapDatabase::corruptMessage);

    // The stored bytes are read under a size limit; whatever does not give a valid tree is
    // reported with the same message as a failed load.
    juce::String problem;
    const auto tree = data::InputGuard::readValueTree (bytes, data::inputLimits::smallFile, problem);

    if (! tree.isValid())
        return juce::Result::fail (SampleMapDatabase::corruptMessage);

    juce::String message;
    auto read = LibraryElement::createFromTree (tree, message);

    // The message is tested before the null check, so that a stated reason wins over the general
    // corrupt-file text.
    if (message.isNotEmpty())
        return juce::Result::fail ("Error loading map file: " + message);

    if (read == nullptr)
        return juce::Result::fail (SampleMapDatabase::corruptMessage);

    element = std::move (read);
    return juce::Result::ok();
}

juce::Result readMapFileModel (const juce::File& mapFile, std::unique_ptr<LibraryElement>& element)
{
    element.reset();
    SampleMapDatabase database;

    if (database.open (mapFile, false).failed())
        return juce::Result::fail (SampleMapDatabase::corruptMessage);

    // The result is held rather than returned at once, because the database has to be abandoned on
    // success and failure alike.
    const auto result = readMapModelFromDatabase (database, element);
    // A reader has nothing to commit.
    database.abandon();

    if (result.failed())
        return result;

    // The element takes the path it was just read from, so that later comparisons by file refer to
    // the file's present place. On a failure above, element is null and must not be touched.
    element->setResourcePath (ResourcePath (ResourcePath::escapeField (mapFile.getFullPathName())));
    return juce::Result::ok();
}

namespace
{
// The content tree lists map files by their uuid, which only this code can read: the reader is
// handed over as the program starts, before any content is scanned.
[[maybe_unused]] const bool mapFileReaderHandedOver = []
{
    // Runs during static initialisation, through the initialiser of the constant. The reader
    // returns an empty string on success and the error text otherwise, and sets uuid only on
    // success.
    setMapLibraryFileReader (
        [] (const juce::File& mapFile, juce::String& uuid)
        {
            std::unique_ptr<LibraryElement> element;
            if (auto result = readMapFileModel (mapFile, element); result.failed())
                return result.getErrorMessage();

            uuid = element->uuid.getValue().toString();
            return juce::String();
        });
    return true;
}();
} // namespace

//==============================================================================
Library::Library()
    : DataGroup (typeName, firstSchemaVersion),
      libraryFocus (ids::library::libraryFocus, -1, data::notUndoable),
      libraryFocusScreenX (ids::library::libraryFocusScreenX, 0, data::notUndoable),
      libraryFocusScreenY (ids::library::libraryFocusScreenY, 0, data::notUndoable),
      abandonedAnalyses (std::make_unique<analysis::AbandonedAnalyses>())
{
    // The focus values belong to the data group, yet are marked as not undoable, so moving the
    // focus adds nothing to the undo history.
    for (auto* value : { &libraryFocus, &libraryFocusScreenX, &libraryFocusScreenY })
        addDataValue (value, true);
}

Library::~Library()
{
    // The subscriptions and the restore guard go before the wait for abandoned analyses, so that
    // their callbacks, which capture this, are cut off first.
    keptHandles.clear();
    restoreHandles.clear();
    nodeHandles.clear();
    restoreGuard.reset();
    analysis::AbandonedAnalyses::endOrLeave (std::move (abandonedAnalyses), abandonedAnalysesPatienceMs);
}

int Library::getNumAbandonedAnalyses() const noexcept
{
    return abandonedAnalyses->getNumPending();
}

juce::String Library::getDescription() const
{
    return "The users collection of Quarn Maps.\n\nCHILDREN: LibraryElement";
}

juce::File Library::getLibrariesFolder()
{
    return platform::getAppDataFolder().getChildFile ("Libraries");
}

LibraryElement* Library::findElementByUuid (const juce::String& uuid) const
{
    // With several elements of the same uuid the first child wins; callers that must not confuse
    // copies count the carriers themselves.
    for (auto* element : getChildrenOfType<LibraryElement>())
        if (element->uuid.getValue().toString() == uuid)
            return element;

    return nullptr;
}

LibraryElement* Library::getElementByUuid (const juce::String& uuid) const
{
    // Answers null until the content is fully loaded, even if a matching element already exists.
    // findElementByUuid is the variant without that condition.
    if (browser == nullptr || static_cast<int> (browser->contentState.getValue()) != BrowserModel::contentDatabaseLoaded)
        return nullptr;

    return findElementByUuid (uuid);
}

//==============================================================================
void Library::connectToBrowser (BrowserModel* browserToFollow)
{
    // Any earlier browser is let go first, so its nodes no longer reach this library. Passing null
    // therefore simply disconnects.
    disconnectFromBrowser();
    browser = browserToFollow;

    if (browser == nullptr)
        return;

    browser->addContentTypeListener (
        nodeHandles, ids::content::mapType.toString(), [this] (juce::ValueTree& node) { mapNodeAdded (node); },
        [this] (juce::ValueTree& node) { mapNodeRemoved (node); });
}

void Library::disconnectFromBrowser()
{
    // Elements still waiting for a new node are treated as gone, since after this no node of the
    // browser could take them back.
    removeElementsNotKept();
    pendingFileHandles.clear();
    pendingFileGuard.reset();
    restoreHandles.clear();
    nodeHandles.clear();
    browser = nullptr;
}

void Library::mapNodeAdded (juce::ValueTree& node)
{
    const auto location = browser->getContentTypes().getDiskPath (node);
    const auto file = existingLocalFile (location);

    if (file == juce::File())
        return;

    // Adoption is tried before the file is read: a map that survived a content replacement keeps
    // its existing element, and pointers to it stay valid.
    if (adoptKeptElement (node, file))
        return;

    std::unique_ptr<LibraryElement> element;

    // A file that cannot be read leaves its node without an element; mapNodeRemoved allows for
    // such nodes.
    if (readMapFileModel (file, element).failed())
        return;

    // Refuses a second element for a uuid once the content is loaded. While it is still loading
    // the lookup gives null, so copies read then each get an element of their own.
    if (getElementByUuid (element->uuid.getValue().toString()) != nullptr)
        return;

    // The library owns the element as a child group; the list only pairs its plain pointer with
    // the node, and removeElement must clear both.
    nodeElements.emplace_back (node, addChildGroup (std::move (element), getSenderToken()));
}

void Library::mapNodeRemoved (juce::ValueTree& node)
{
    // ValueTree equality means the same underlying node, not equal properties, so two nodes with
    // identical content are told apart.
    const auto made = std::find_if (nodeElements.begin(), nodeElements.end(), [&] (auto& entry) { return entry.first == node; });

    if (made != nodeElements.end())
    {
        // deleteMap takes the node out itself and still uses the element afterwards; removing it
        // here would leave deleteMap with a dangling reference.
        if (made->second == elementBeingDeleted)
            return;

        // During a replacement every old node goes, which says nothing about the files, so the
        // element is set aside instead of being removed.
        if (browser != nullptr && browser->isReplacingContent())
            keepUntilContentReplaced (made->second);
        else
            elementGone (made->second);

        return;
    }

    // A node the library made no element for: only a uuid that one element alone carries names it.
    const auto uuid = node.getProperty (ids::libraryElement::uuid).toString();

    if (uuid.isEmpty())
        return;

    const auto elements = getChildrenOfType<LibraryElement>();
    // Where two maps share the uuid, the removed node could mean either of them, so neither
    // element is dropped.
    const auto carriers = std::count_if (elements.begin(), elements.end(), [&] (auto* e) { return e->uuid.getValue().toString() == uuid; });

    if (auto* element = findElementByUuid (uuid); carriers == 1 && element != elementBeingDeleted)
    {
        if (browser != nullptr && browser->isReplacingContent())
            keepUntilContentReplaced (element);
        else
            elementGone (element);
    }
}

void Library::keepUntilContentReplaced (LibraryElement* element)
{
    // The pair with the vanishing node is dropped; adoptKeptElement makes a new one with the node
    // that replaces it.
    nodeElements.erase (std::remove_if (nodeElements.begin(), nodeElements.end(), [element] (auto& entry) { return entry.second == element; }),
                        nodeElements.end());
    // Each element is listed once, so the final sweep cannot remove the same pointer twice.
    if (std::find (keptElements.begin(), keptElements.end(), element) == keptElements.end())
        keptElements.push_back (element);

    // A guard that is already there means the subscription exists: the first kept element sets it
    // up and the others share it.
    if (keptGuard != nullptr || browser == nullptr)
        return;

    // The content's state changes once the replacement is over; whatever no node of the new tree
    // took back by then went with its file. Swept after the notification, which cannot end its own
    // subscription.
    keptGuard = data::LifetimeGuard::create();
    browser->contentState.addCallback (
        keptHandles,
        [this, weak = keptGuard->getWeakPtr()] (juce::var&)
        {
            // A state change during the replacement is ignored, as nodes that could still adopt an
            // element may be yet to come.
            if (weak.expired() || browser == nullptr || browser->isReplacingContent())
                return;

            // Two state changes may post two sweeps. The first resets the guard, which makes the
            // second do nothing, and the same check covers a library that has gone in the
            // meantime.
            juce::MessageManager::callAsync ([this, weak]
                                             {
                                                 if (! weak.expired())
                                                     removeElementsNotKept();
                                             });
        },
        this);
}

bool Library::adoptKeptElement (juce::ValueTree& node, const juce::File& file)
{
    // Matches by file rather than uuid, so that of two copies with one uuid each finds its own
    // element.
    const auto kept = std::find_if (keptElements.begin(), keptElements.end(),
                                    [&] (auto* element) { return getLocalFileOfResource (element->getResourcePath()) == file; });
    if (kept == keptElements.end())
        return false;

    // The iterator is read before the erase, which invalidates it.
    nodeElements.emplace_back (node, *kept);
    keptElements.erase (kept);
    return true;
}

void Library::removeElementsNotKept()
{
    // Expires the weak pointers of sweeps already posted, then ends the subscription, so that a
    // later replacement starts afresh.
    keptGuard.reset();
    keptHandles.clear();
    // The list is emptied before the loop, so anything that happens while an element is removed
    // sees no kept elements and cannot disturb the iteration.
    const auto gone = std::exchange (keptElements, {});
    for (auto* element : gone)
        elementGone (element);
}

void Library::elementGone (LibraryElement* element)
{
    // The open map is dealt with first, because that step reads the element's path, uuid and name,
    // and removeElement may destroy the element.
    closeOpenMapOfDeletedFile (*element);
    removeElement (element);
}

void Library::closeOpenMapOfDeletedFile (const LibraryElement& element)
{
    // The node went because the file did (another instance deleted the map, or another program):
    // a map still shown from memory would take edits that can never be saved.
    auto* core = getParentGroup();
    // The Application is looked up as a sibling under the same parent group, and the open Map as
    // its child; a missing link at any level ends the method quietly.
    auto* application = core != nullptr ? core->getChildOfType<Application>() : nullptr;
    auto* openMap = application != nullptr ? application->getChildOfType<Map>() : nullptr;
    if (openMap == nullptr || openMap->getLibraryElement() == nullptr || ! isSameMap (*openMap->getLibraryElement(), element))
        return;

    // A node can also vanish while its file is still there, for example when the browser is
    // disconnected from its folder; the open map then stays, as it can still be saved.
    const auto file = getLocalFileOfResource (element.getResourcePath());
    if (file == juce::File() || file.existsAsFile())
        return;

    setMapAreaProblem ("The map \"" + element.name.getValue().toString() + "\" was closed: its file " + file.getFullPathName()
                       + " was deleted outside this window.");
    openMap->closeLibrary();
    // Taking the map away follows from the lost file and is no edit, so it is kept out of the undo
    // history.
    const data::ScopedUndoSuspend noUndo (&application->getInstanceUndoManager());
    application->removeGivenChildGroup (openMap, application->getSenderToken());
}

void Library::removeElement (LibraryElement* element)
{
    // The pairs go before the element does, so that nodeElements never holds a pointer to a
    // removed child.
    nodeElements.erase (std::remove_if (nodeElements.begin(), nodeElements.end(), [element] (auto& entry) { return entry.second == element; }),
                        nodeElements.end());

    // The element may already have left the group, in which case only the pairs needed clearing.
    if (indexOfChildGroup (element) >= 0)
        removeGivenChildGroup (element, getSenderToken());
}

//==============================================================================
void Library::openMapByUuid (const juce::String& mapUuid, Application* application, Settings* settings)
{
    if (auto* element = findElementByUuid (mapUuid))
    {
        // A restored map that no longer opens leaves the map area as it is; nothing asked for it now.
        [[maybe_unused]] const auto opened = openMapFile (element->getResourcePath(), application, settings);
    }
}

void Library::addMapFileWhenContentReady (const juce::File& mapFile)
{
    if (browser == nullptr)
        return;

    // A newer file replaces one still waiting: its guard expires, so even a call already posted
    // for the older file does nothing.
    pendingFileGuard.reset();
    pendingFileHandles.clear();

    pendingFileGuard = data::LifetimeGuard::create();
    // With the content already loaded no state change need follow, so waiting for one could leave
    // the file unadded.
    if (static_cast<int> (browser->contentState.getValue()) == BrowserModel::contentDatabaseLoaded)
    {
        addMapFileNowOrRescan (mapFile);
        return;
    }

    // Subscribed before the load below is started, so that the change to the loaded state cannot
    // be missed.
    browser->contentState.addCallback (
        pendingFileHandles,
        [this, mapFile, weak = pendingFileGuard->getWeakPtr()] (juce::var& state)
        {
            // Other states on the way are passed over. The guard is reset once the file has been
            // handled, so later reloads do not add it again.
            if (static_cast<int> (state) != BrowserModel::contentDatabaseLoaded || weak.expired())
                return;

            // Not inside the state's own notification: a rescan changes that state again.
            juce::MessageManager::callAsync ([this, mapFile, weak]
                                             {
                                                 if (! weak.expired())
                                                     addMapFileNowOrRescan (mapFile);
                                             });
        },
        this);

    // Content never read (there was no content folder when the program started) is read now,
    // from the folder the map was installed in.
    if (static_cast<int> (browser->contentState.getValue()) == BrowserModel::contentNotLoadedYet)
        browser->loadContentDatabase();
}

// Consumes the pending request, then tries the quick way of adding one node; if that fails, the
// whole content is read again.
void Library::addMapFileNowOrRescan (const juce::File& mapFile)
{
    // The subscription cannot end inside its own call; with its guard gone it does nothing more.
    pendingFileGuard.reset();

    // Content read before its folder existed has no maps node to add to: reading the folder
    // afresh finds the file instead.
    if (browser != nullptr && addMapFileToBrowser (mapFile, browser).failed())
        browser->rebuildContentDatabase();
}

void Library::openMapWhenContentReady (const juce::String& mapUuid, Application* application, Settings* settings)
{
    if (browser == nullptr)
        return;

    // Content that is ready allows opening at once, without a subscription.
    if (static_cast<int> (browser->contentState.getValue()) == BrowserModel::contentDatabaseLoaded)
    {
        openMapByUuid (mapUuid, application, settings);
        return;
    }

    // Only the newest request survives; a map still waiting to be opened is forgotten when another
    // is asked for.
    restoreGuard.reset();
    restoreHandles.clear();

    // The application and settings pointers are captured as they are, so both must stay alive
    // until the content has loaded or the subscription is dropped.
    browser->contentState.addCallback (
        restoreHandles,
        [this, mapUuid, application, settings] (juce::var& state)
        {
            if (static_cast<int> (state) != BrowserModel::contentDatabaseLoaded)
                return;

            openMapByUuid (mapUuid, application, settings);

            // The subscription cannot end inside its own call; a later step drops it, unless
            // the library or a newer request is gone or came first.
            restoreGuard = data::LifetimeGuard::create();
            // Runs after the notification has returned. If another request has come meanwhile, it
            // has reset the guard, and its new subscription is not cleared by this older timer.
            juce::Timer::callAfterDelay (1, [this, guard = restoreGuard->getWeakPtr()]
                                         {
                                             if (! guard.expired())
                                                 restoreHandles.clear();
                                         });
        },
        this);
}

//==============================================================================
juce::Result Library::createMapFilePath (const juce::String& name, const juce::File& existingMapFile,
                                         const juce::File& defaultFolder, juce::File& mapFile)
{
    // Emptied first, so that a failure never leaves the caller with a path from an earlier call.
    mapFile = juce::File();

    if (name.isEmpty())
        return juce::Result::fail ("Invalid file name");

    const auto legalName = juce::File::createLegalFileName (name);

    if (legalName.isEmpty())
        return juce::Result::fail ("Invalid file name");

    juce::File folder;

    // An existing map file decides the folder, so a map saved under a new name stays beside its
    // old file; the default folder serves only maps without one.
    if (existingMapFile.getFullPathName().isNotEmpty())
        folder = existingMapFile.getParentDirectory();
    else if (defaultFolder.getFullPathName().isNotEmpty())
        folder = defaultFolder;
    else
        return juce::Result::fail ("Invalid default folder.");

    // Appended, not swapped: "Drums.v2" is a map of its own, not a new "Drums".
    mapFile = folder.getChildFile (legalName + ".qnmap2");
    return juce::Result::ok();
}

juce::Result Library::addMapFileToBrowser (const juce::File& mapFile, BrowserModel* browser)
{
    if (mapFile.getFullPathName().isEmpty() || ! mapFile.existsAsFile())
        return juce::Result::fail ("Map file does not exist: " + mapFile.getFullPathName());

    auto root = getMapsRoot (browser);
    const auto* handler = browser != nullptr ? browser->getContentTypes().getContentObjectOfClass<ContentObject_QuarnSampleMap>() : nullptr;
    // Without a maps root or a handler the node stays invalid, and both cases end in the one
    // failure below.
    const auto node = root.isValid() && handler != nullptr ? handler->createNodeFromFile (mapFile) : juce::ValueTree();

    if (! node.isValid())
        return juce::Result::fail ("Could not save to Browser");

    const auto name = node.getProperty (ids::libraryElement::name).toString();

    // A map of the same name already listed counts as success, and the new node is dropped.
    // Repeated calls for one file therefore do not add it twice.
    for (const auto& child : root)
        if (child.getProperty (ids::libraryElement::name).toString() == name)
            return juce::Result::ok();

    // Appending notifies the tree's listeners at once, which is how a connected library learns of
    // the map. The node is sorted into place afterwards, and neither step is recorded for undo.
    root.appendChild (node, nullptr);
    MapsRootOrder order;
    root.sort (order, nullptr, false);
    return juce::Result::ok();
}

namespace
{
/** The Map Select pad auditions the open map: a sample of another map left on it would stay in
    the map sample panel, where it can be neither liked nor removed. No edit of the kit. */
void forgetAuditionOfAnotherMap (Application& application, const juce::String& openingLibrary)
{
    auto* kit = application.getChildOfType<DrumKit>();
    auto* audition = kit != nullptr ? kit->getPad (DrumKit::mapSelectPad) : nullptr;
    // An empty pad and one that already plays from the library being opened are left as they are.
    if (audition == nullptr || ! PadAssignment::holdsSample (*audition)
        || audition->libraryUuid.getValue().toString() == openingLibrary)
        return;

    // Lives until the method returns, so that the clear below is not recorded in the pad's undo
    // manager.
    const data::ScopedUndoSuspend unrecorded (audition->getUndoManager());
    audition->clear();
}
} // namespace

juce::Result Library::openMapFile (const ResourcePath& reference, Application* application, Settings* settings)
{
    const auto file = getLocalFileOfResource (reference);

    if (file == juce::File())
        return juce::Result::fail ("Invalid map file: " + reference.toString());

    if (! data::isRegularFile (file))
        return juce::Result::fail ("Map file does not exist");

    std::unique_ptr<LibraryElement> element;

    // All reading and checking is done before the previous map is touched, so any failure leaves
    // the map now open in place.
    if (auto result = readMapFileModel (file, element); result.failed())
        return result;

    // Narrowing to float lets a value a rounding error short of 1 pass: 0.99999999 becomes 1.0f,
    // while 0.9999 is still refused.
    if (static_cast<float> (static_cast<double> (element->analysisProgress.getValue())) < 1.0f)
        return juce::Result::fail ("Map is not fully analyzed yet.");

    if (application == nullptr)
        return juce::Result::fail ("No application to open the map in");

    // Covers both the removal of the previous map and the adding of the new one, so that undo
    // cannot bring back a closed map.
    const data::ScopedUndoSuspend noUndo (&application->getInstanceUndoManager());

    juce::var mapMode = settings != nullptr ? settings->mapModeDefault.getValue() : juce::var (Map::earthMode);
    juce::var triggerOnHover = false, filtersShown = false;

    // View mode, hover trigger and filter visibility carry over from map to map. They are read
    // before the removal, after which previous must not be used; only without a previous map does
    // the settings default apply.
    if (auto* previous = application->getChildOfType<Map>())
    {
        if (auto* previousElement = previous->getLibraryElement(); previousElement != nullptr && previousElement->hasLibraryData())
            previous->closeLibrary();

        mapMode = previous->mapMode.getValue();
        triggerOnHover = previous->triggerOnHover.getValue();
        filtersShown = previous->mapFiltersShowHide.getValue();
        application->removeGivenChildGroup (previous, application->getSenderToken());
    }

    auto map = std::make_unique<Map>();
    // Set while the map is still outside the application, so that it arrives there with its view
    // complete.
    map->mapMode.setValue (mapMode, nullptr);
    map->triggerOnHover.setValue (triggerOnHover, nullptr);
    map->mapFiltersShowHide.setValue (filtersShown, nullptr);

    // A map whose records cannot be read still opens, with its model and no samples.
    [[maybe_unused]] const auto loaded = element->loadLibraryData();
    element->watchForModelChanges();
    // Resets the change mark after loading, so that a map just opened does not count as edited.
    element->clearLibraryDataChanged();

    // Copied now, because element is null once it has been moved into the map on the next line.
    const auto uuid = element->uuid.getValue();
    map->setLibraryElement (std::move (element));
    map->library.setValue (uuid, nullptr);
    // Done before the new map joins the application, so that the foreign sample is gone by the
    // time the map is in place.
    forgetAuditionOfAnotherMap (*application, uuid.toString());
    application->addChildGroup (std::move (map), application->getSenderToken());
    return juce::Result::ok();
}

//==============================================================================
juce::Result Library::deleteMap (Library& library, const juce::String& uuid, Map* openMap, BrowserModel* browser)
{
    // This lookup needs loaded content; the overload taking an element works without it.
    auto* element = library.getElementByUuid (uuid);

    if (element == nullptr)
        return juce::Result::fail ("Could not find library to delete");

    return deleteMap (library, *element, openMap, browser);
}

juce::Result Library::deleteMap (Library& library, LibraryElement& element, Map* openMap, BrowserModel* browser)
{
    // Everything below assumes that the library owns the element, so one that is not its child is
    // turned away before anything changes.
    if (library.indexOfChildGroup (&element) < 0)
        return juce::Result::fail ("Could not find library to delete");

    if (static_cast<bool> (element.analysisRunning.getValue()))
    {
        // The pause is lifted before the running flag is cleared, so the analysis is not left
        // marked as paused once it has stopped.
        if (static_cast<bool> (element.analysisPause.getValue()))
            element.analysisPause.setValue (false, nullptr);

        element.analysisRunning.setValue (false, nullptr);
    }

    // Path and file are needed until the node has been found, which is one reason why the element
    // itself is removed last.
    const auto& reference = element.getResourcePath();
    const auto file = getLocalFileOfResource (reference);

    // The map's analysis needs no final save, and waiting for its samples in flight, or for a
    // save of a large map under way, would hold the message thread: they run down in the
    // background, their writes cancelled before the file goes, so that nothing of them reaches
    // its path again.
    element.getAnalysisController().abandonAnalysis (*library.abandonedAnalyses);

    // The map on screen holds its own element for this file, so it is matched by file or uuid and
    // not by pointer. It is closed before the file is deleted, and openMap must not be used
    // afterwards.
    if (openMap != nullptr && openMap->getLibraryElement() != nullptr && isSameMap (*openMap->getLibraryElement(), element))
    {
        openMap->closeLibrary();

        if (auto* parent = openMap->getParentGroup())
        {
            const data::ScopedUndoSuspend noUndo (parent->getUndoManager());
            parent->removeGivenChildGroup (openMap, parent->getSenderToken());
        }
    }

    // A file reference must lead to a deleted file, an empty one belongs to a map never saved and
    // needs no deletion, and any other kind is refused. Each failure returns with node and element
    // still in place, so the map stays listed.
    if (reference.getKind() == ResourcePath::filePath && file != juce::File())
    {
        if (! file.existsAsFile())
            return juce::Result::fail ("Map file does not exist");

        if (! file.deleteFile())
            return juce::Result::fail ("Could not find library to delete");
    }
    else if (reference.getKind() != ResourcePath::empty)
    {
        return juce::Result::fail ("Invalid map file: " + reference.toString());
    }

    // Tells mapNodeRemoved, which runs inside removeChild, to leave this element alone.
    library.elementBeingDeleted = &element;

    // The comparison uses the path alone, so the node is still found although its file has just
    // been deleted.
    if (auto root = getMapsRoot (browser); root.isValid())
        if (const auto node = findNodeOfMap (root, browser->getContentTypes(), file, element.uuid.getValue().toString()); node.isValid())
            root.removeChild (node, nullptr);

    library.elementBeingDeleted = nullptr;
    // Last step: this ends the element's life in the library, so the reference passed in is not to
    // be used after the call.
    library.removeElement (&element);
    return juce::Result::ok();
}
} // namespace model
