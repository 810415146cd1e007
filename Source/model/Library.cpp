/*
 * Keeps a pointer to the followed browser and two subscription lists on it, one lasting for map
 * content and one for a waiting open request. connectToBrowser must come before
 * openMapWhenContentReady, which does nothing without a browser. Both ways of opening a map answer
 * with the same fixed text.
 */
#include "Library.h"

#include "model/BrowserModel.h"

namespace model
{
Library::Library() : DataGroup (typeName, firstSchemaVersion)
{
}

Library::~Library() = default;

juce::String Library::getDescription() const
{
    return "The map library.\n\nCHILDREN: LibraryElement";
}

void Library::connectToBrowser (BrowserModel* browserToFollow)
{
    // Also drops a waiting open request, even when the same browser is passed again. A null
    // browser therefore just disconnects.
    disconnect();
    browser = browserToFollow;

    if (browser == nullptr)
        return;

    // Elements for map nodes come with the map file reader; the subscription is in place for it.
    browser->addContentTypeListener (mapContentHandles, "QuarnSampleMap", [] (juce::ValueTree&) {}, [] (juce::ValueTree&) {});
}

void Library::disconnect()
{
    contentStateHandles.clear();
    mapContentHandles.clear();
    browser = nullptr;
}

juce::String Library::openMapFile (const ResourcePath&, Application*, Settings*)
{
    return notAvailableMessage;
}

juce::String Library::openMapByUuid (const juce::String&, Application*, Settings*)
{
    return notAvailableMessage;
}

void Library::openMapWhenContentReady (const juce::String& mapUuid, Application* application, Settings* settings)
{
    // Clearing the list cancels an earlier request, so at most one is waiting.
    contentStateHandles.clear();

    if (browser == nullptr)
        return;

    if (static_cast<int> (browser->contentState.getValue()) == BrowserModel::contentDatabaseLoaded)
    {
        openMapByUuid (mapUuid, application, settings);
        return;
    }

    // The subscription answers at once with the current state, which is not ready yet.
    browser->contentState.addCallback (contentStateHandles,
                                       [this, mapUuid, application, settings] (juce::var& state)
                                       {
                                           // Earlier states are ignored and the request keeps
                                           // waiting.
                                           if (static_cast<int> (state) != BrowserModel::contentDatabaseLoaded)
                                               return;

                                           contentStateHandles.clear();
                                           openMapByUuid (mapUuid, application, settings);
                                       },
                                       &ownerTag);
}
} // namespace model
