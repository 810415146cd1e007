#pragma once

#include "data/DataGroup.h"
#include "model/ResourcePath.h"

namespace model
{
class Application;
class BrowserModel;
class Settings;

/** The map library, a child of the Core: opens map files as the application's open map
    and follows the map content of the browser. */
class Library : public data::DataGroup
{
public:
    static constexpr const char* typeName = "Library";

    /** What opening a map answers until map files can be read. */
    static constexpr const char* notAvailableMessage = "Map library not available";

    Library();
    ~Library() override;

    juce::String getDescription() const override;

    /** Follows the browser's map content; replaces any browser followed before. */
    void connectToBrowser (BrowserModel* browserToFollow);

    /** Stops following the browser: its pointer and both subscription lists are cleared. */
    void disconnect();

    /** Opens the referenced map file as the application's open map; the error text is
        empty on success. */
    juce::String openMapFile (const ResourcePath& reference, Application* application, Settings* settings);

    /** Opens the map with this uuid as soon as the browser's content database is loaded
        (at once when it already is). A later request replaces a waiting one. */
    void openMapWhenContentReady (const juce::String& mapUuid, Application* application, Settings* settings);

    BrowserModel* getBrowser() const noexcept { return browser; }
    bool isWaitingForContent() const noexcept { return ! contentStateHandles.empty(); }
    bool isFollowingMapContent() const noexcept { return ! mapContentHandles.empty(); }

private:
    juce::String openMapByUuid (const juce::String& mapUuid, Application* application, Settings* settings);

    BrowserModel* browser = nullptr;
    data::CallbackHandles mapContentHandles;
    data::CallbackHandles contentStateHandles;
    const char ownerTag = 0;
};
} // namespace model
