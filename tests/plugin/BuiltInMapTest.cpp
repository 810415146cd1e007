#include "ProcessorFixture.h"

#include "analysis/LibraryData.h"
#include "model/content/EmbeddedContentInstaller.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "model/map/MapListModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace processor_fixture;

TEST (BuiltInMap, InstallsOpensAndPlaysAPad)
{
    if (! juce::File ("/usr/share/hydrogen/data/drumkits").isDirectory())
        GTEST_SKIP() << "hydrogen-drumkits is not installed";

    HeadlessProcessor host;
    host.prepare();
    auto& application = host.application();
    application.showBrowserPanel.setValue (true, nullptr);

    model::QuarnEmbeddedContentInstaller installer (&application, &host.settings());
    installer.openInstalledMap();
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), "");
    EXPECT_TRUE (static_cast<bool> (application.showBrowserPanel.getValue()));

    // A backslash is part of a name here, and must stay one for the map to reopen at the next start.
    const auto content = host.folder.getChildFile ("first\\run content");
    ASSERT_EQ (installer.install (content), "");
    installer.openInstalledMap();

    const auto mapFile = installer.getInstalledMapFile();
    EXPECT_EQ (host.settings().mapStartup.getValue().toString(), mapFile.getFullPathName());
    EXPECT_FALSE (static_cast<bool> (application.showBrowserPanel.getValue()));

    auto* map = application.getChildOfType<model::Map>();
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getLibraryElement(), nullptr);
    const auto* data = map->getLibraryElement()->getLibraryData();
    ASSERT_NE (data, nullptr);
    EXPECT_GT (data->records.size(), 300u);

    // Every sample is one of the package's files, where the package installs them.
    std::set<std::string> categories;
    for (const auto& record : data->records)
    {
        EXPECT_TRUE (juce::File (data->getSampleFilePath (record)).existsAsFile()) << data->getSampleFilePath (record);
        categories.insert (record.category);
    }
    EXPECT_GE (categories.size(), 10u);

    model::MapListModel list (*map, *map->getFilterModel());
    list.setDrumKit (&host.kit());
    ASSERT_EQ (list.getNumRows(), static_cast<int> (data->records.size()));
    host.kit().selectedDrums.setValue (juce::Array<juce::var> { 1 }, nullptr);
    list.hotSwapSample (0, nullptr);
    EXPECT_TRUE (juce::File (host.pad (1).samplePath.getValue().toString()).existsAsFile());

    const auto sounded = quarn_test::pumpUntil ([&] { return busPeak (host.render ({ { 36 + 1, 0 } }), 0) > 0.001f; }, 10000);
    EXPECT_TRUE (sounded);
    host.settle();

    // A second install keeps the map the user has, and the next start opens it again.
    const auto modified = mapFile.getLastModificationTime();
    EXPECT_EQ (installer.install (content), "");
    EXPECT_EQ (mapFile.getLastModificationTime(), modified);

    PluginAudioProcessor next;
    const auto* reopened = next.getApplication()->getChildOfType<model::Map>();
    ASSERT_NE (reopened, nullptr);
    ASSERT_NE (reopened->getLibraryElement(), nullptr);
    EXPECT_EQ (model::getLocalFileOfResource (reopened->getLibraryElement()->getResourcePath()), mapFile);
    EXPECT_TRUE (reopened->getLibraryElement()->hasLibraryData());
}
