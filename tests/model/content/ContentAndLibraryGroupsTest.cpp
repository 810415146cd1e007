/*
 * Checks how the model groups behave on their own and when joined to each other, with no real
 * content behind them. The first test covers creation by name through a factory; the later ones
 * attach elements, browsers and accounts, then check the pointers and flags that result. Objects
 * that follow another are declared after it, so they are destroyed first. The last test saves
 * settings to disk and loads them again.
 */
#include "data/DataGroupFactory.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/online/ExpansionManagerModel.h"
#include "model/map/Library.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/online/NotificationsModel.h"
#include "model/Settings.h"
#include "model/SettingsFile.h"
#include "online/UserAccount.h"

#include <gtest/gtest.h>

#include "support/TestHelpers.h"

namespace
{
// Returns the type name on success and a bracketed marker otherwise, so a failed comparison shows
// which step went wrong. The name is read from a default-constructed T, so T must be default
// constructible.
template <typename T>
juce::String registeredName (data::DataGroupFactory& factory)
{
    factory.registerType<T>();
    const auto name = T().getTypeName();
    const auto* creator = factory.getCreator (name);
    if (creator == nullptr)
        return "(no creator)";
    // The cast catches a creator that is found under the right name but builds another class. The
    // created object is a temporary that lasts until the end of this statement.
    return dynamic_cast<T*> (creator->create().get()) != nullptr ? name : "(wrong class)";
}

TEST (ProcessorModelGroups, RegisterUnderTheirStoredTypeNames)
{
    // The expected names are spelled out because some differ from the class name: BrowserModel
    // answers to "Browser" and UserAccount to "User".
    data::DataGroupFactory factory;
    EXPECT_EQ (registeredName<model::Library> (factory), "Library");
    EXPECT_EQ (registeredName<model::LibraryElement> (factory), "LibraryElement");
    EXPECT_EQ (registeredName<model::Map> (factory), "Map");
    EXPECT_EQ (registeredName<model::BrowserModel> (factory), "Browser");
    EXPECT_EQ (registeredName<model::BrowserSettings> (factory), "BrowserSettings");
    EXPECT_EQ (registeredName<online::UserAccount> (factory), "User");
    EXPECT_EQ (registeredName<model::NotificationsModel> (factory), "NotificationsModel");
    EXPECT_EQ (registeredName<model::NotificationModel> (factory), "NotificationModel");
    EXPECT_EQ (registeredName<model::ExpansionManagerModel> (factory), "ExpansionManager");
}

TEST (ProcessorModelGroups, MapStoresItsLibraryAndFindsItsElement)
{
    model::Map map;
    EXPECT_EQ (map.getLibraryElement(), nullptr);
    map.library.setValue ("lib-uuid", nullptr);
    EXPECT_EQ (map.getValueTree().getProperty ("library").toString(), "lib-uuid");

    auto owned = std::make_unique<model::LibraryElement>();
    // The raw pointer has to be taken before the move, which leaves owned null. The checks below
    // rely on the map keeping the element alive.
    auto* element = owned.get();
    map.setLibraryElement (std::move (owned));
    EXPECT_EQ (map.getLibraryElement(), element);
    EXPECT_FALSE (static_cast<bool> (element->isLoaded.getValue()));
    // Unloading an element that was not loaded must be accepted and must not leave it marked as
    // having unsaved data.
    element->unloadLibraryData();
    EXPECT_FALSE (element->hasUnsavedLibraryData());
}

TEST (ProcessorModelGroups, BrowserWithNothingLoadedAnswersSafely)
{
    model::BrowserModel browser;
    EXPECT_EQ (static_cast<int> (browser.contentState.getValue()), 0);
    // Asking for a load with nothing set up must leave the state at 0 and not move it forward.
    browser.loadContentDatabase();
    EXPECT_EQ (static_cast<int> (browser.contentState.getValue()), 0);
    EXPECT_EQ (browser.getRandomSequence().getKind(), model::ResourcePath::empty);
    EXPECT_FALSE (browser.isContentReady());
}

TEST (ProcessorModelGroups, LibraryFollowsTheBrowserAndWaitsForItsContent)
{
    model::BrowserModel browser;
    model::Library library;
    EXPECT_EQ (library.openMapFile (model::ResourcePath ("/maps/a.qmap"), nullptr, nullptr).getErrorMessage(), "Map file does not exist");

    library.connectToBrowser (&browser);
    EXPECT_EQ (library.getBrowser(), &browser);
    EXPECT_TRUE (library.isFollowingMapContent());

    // The browser's content is not loaded yet, so the request is kept. State 3 must not release
    // it; only contentDatabaseLoaded does, which shows that the library looks at the value and not
    // just at the change.
    library.openMapWhenContentReady ("uuid", nullptr, nullptr);
    EXPECT_TRUE (library.isWaitingForContent());
    browser.contentState.setValue (3, nullptr);
    EXPECT_TRUE (library.isWaitingForContent());
    browser.contentState.setValue (model::BrowserModel::contentDatabaseLoaded, nullptr);
    // The request need not be cleared by the time setValue returns, so the test pumps until the
    // flag drops.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return ! library.isWaitingForContent(); })) << "dropped after its own call";

    // contentState is still contentDatabaseLoaded from above, so this second request must not be
    // left waiting.
    library.openMapWhenContentReady ("uuid", nullptr, nullptr);
    EXPECT_FALSE (library.isWaitingForContent()) << "ready content opens at once";

    library.disconnectFromBrowser();
    EXPECT_EQ (library.getBrowser(), nullptr);
    EXPECT_FALSE (library.isFollowingMapContent());
}

TEST (ProcessorModelGroups, ExpansionManagerFollowsAccountAndBrowserUntilDisconnected)
{
    online::UserAccount account;
    model::BrowserModel browser;
    model::ExpansionManagerModel expansions;

    expansions.setUserAccount (&account);
    expansions.setBrowserModel (&browser);
    // Setting the same browser twice must do no harm, and the single disconnect below must still
    // clear it.
    expansions.setBrowserModel (&browser);
    EXPECT_EQ (expansions.getUserAccount(), &account);
    EXPECT_EQ (expansions.getBrowserModel(), &browser);

    expansions.disconnect();
    EXPECT_EQ (expansions.getUserAccount(), nullptr);
    EXPECT_EQ (expansions.getBrowserModel(), nullptr);
}

TEST (ProcessorModelGroups, BrowserSettingsLoadThroughTheSettingsFile)
{
    quarn_test::TemporaryFolder folder;
    model::BrowserSettings settings;
    EXPECT_EQ (settings.getUpdateList().size(), 0);

    juce::String error;
    settings.loadFromFile (error, folder.get());
    EXPECT_EQ (error, "Settings file does not exist");

    // error still holds the message of the failed load when it is passed in, yet the returned text
    // must be empty. The save has to succeed before the checks below mean anything, hence the
    // ASSERT.
    ASSERT_TRUE (model::saveGroupToSettingsFile (error, settings, model::BrowserSettings::getSettingsFile (folder.get()),
                                                 model::BrowserSettings::fileVersion).isEmpty());
    EXPECT_TRUE (folder.getChildFile ("browser_settings.dat").existsAsFile());
    EXPECT_TRUE (settings.loadFromFile (error, folder.get()).isEmpty()) << error;
}
} // namespace
