/*
 * Takes one kit all the way from its maker to a player: it is saved with its sample, packaged,
 * offered in a fixture store, installed, read back from the installed folder and played. One host
 * plays both roles, so its pad is cleared and the maker's folder deleted before the installation.
 * The sound at the end therefore has to come from the installed copy.
 */
#include "ProcessorFixture.h"

#include "model/online/ExpansionStoreFixtures.h"

#include "model/content/DrumKitFile.h"

#include <gtest/gtest.h>

using namespace processor_fixture;

TEST (ExpansionStorePlayback, AKitFromAnExpansionInstalledFromTheStorePlaysThroughTheProcessor)
{
    HeadlessProcessor host;
    host.prepare();

    // The maker builds an expansion holding one kit whose pad sounds at a known level.
    const auto source = host.folder.getChildFile ("maker/Source");
    const auto sample = host.folder.getChildFile ("maker/hit.wav");
    ASSERT_TRUE (sample.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (source.getChildFile ("Kits").createDirectory().wasOk());
    writeLevelWav (sample, 0.4f);
    host.pad (0).samplePath.setValue (sample.getFullPathName(), nullptr);
    juce::File kitFile;
    ASSERT_TRUE (model::saveDrumKitFile (host.kit(), "Store Kit", source.getChildFile ("Kits"), kitFile).wasOk());
    host.pad (0).samplePath.setValue ("", nullptr);
    host.settle();

    store_fixtures::StoreEnvironment env;
    env.store.addExpansion ("STORE_KIT", 10100, store_fixtures::packageFolder (source, "Store Kit", host.folder.get()), "StoreKit.exw");
    // The parent of source is the maker folder, which also holds hit.wav. One call removes the
    // sample, the saved kit and the folder that was packaged.
    source.getParentDirectory().deleteRecursively();

    ASSERT_TRUE (env.refresh());
    ASSERT_EQ (env.install ("STORE_KIT"), store_fixtures::Item::Finished) << env.notifications.joinIntoString ("\n");

    const auto installed = env.packs().getChildFile ("StoreKit/Kits").getChildFile (kitFile.getFileName());
    ASSERT_TRUE (installed.existsAsFile()) << store_fixtures::listFiles (env.packs());
    std::unique_ptr<model::DrumKit> loaded;
    ASSERT_TRUE (model::readDrumKitFile (installed, loaded).wasOk());
    const auto location = loaded->getPad (0)->samplePath.getValue().toString();
    EXPECT_TRUE (location.startsWith ("PACK|")) << location;

    host.pad (0).samplePath.setValue (location, nullptr);
    float peak = 0.0f;
    EXPECT_TRUE (quarn_test::pumpUntil ([&]
                                        {
                                            peak = busPeak (host.render ({ { 36, 0 } }), 0);
                                            return peak > 0.01f;
                                        },
                                        10000));
    host.settle();

    // Uninstalling has to wait until the playback check is done, because the pad's location refers
    // to the installed kit. The whole StoreKit folder must go with it.
    env.manager.uninstall (*env.manager.getItem ("STORE_KIT"));
    EXPECT_FALSE (env.packs().getChildFile ("StoreKit").exists());
}
