/*
 * Checks how a sample from a cloud map finds its local high-quality file and how it is switched
 * over to it. A small data tree with an undo manager holds one sample, whose path is built from
 * the map folder and the sample's stem. The tests then ask for the local file or run the upgrade,
 * and watch the quality value, the path notices and the undo step.
 */
#include "data/UndoManager.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"
#include "view/toolkit/CloudSampleQuality.h"

#include <gtest/gtest.h>

namespace
{
struct CloudRoot : data::DataGroup
{
    CloudRoot() : DataGroup ("Core", 0)
    {
        registerIDs (registry);
        setUndoManager (&undo);
        sample = static_cast<model::Sample*> (addChildGroup (std::make_unique<model::Sample>(), nullptr));
    }

    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Sample* sample = nullptr;
};

// Joins the parts into a cloud reference. With the folder "Map" and the stem "kick_01" the
// high-quality file is expected at "Map_Samples/kick_01.wav", using the first of the two
// extensions.
juce::String cloudPath (const juce::File& folder, const juce::String& stem)
{
    return model::ResourcePath::createUrlPath ("https://example.com/map", folder.getFullPathName(), stem, "wav,ogg");
}
} // namespace

TEST (CloudSampleQuality, TheHighQualityFileLivesInTheSamplesFolderWhateverTheQuality)
{
    quarn_test::TemporaryFolder folder;
    CloudRoot root;
    root.sample->samplePath.setValue (cloudPath (folder.getChildFile ("Map"), "kick_01"), nullptr);

    for (int quality : { 0, 1 })
    {
        root.sample->quality.setValue (quality, nullptr);
        EXPECT_EQ (view::getLocalHighQualityFile (*root.sample), folder.getChildFile ("Map_Samples").getChildFile ("kick_01.wav"));
    }
}

TEST (CloudSampleQuality, NoFileForOtherSamplesOrNamesLeavingTheFolder)
{
    quarn_test::TemporaryFolder folder;
    CloudRoot root;

    // Paths that are not cloud references or cannot be read as one give no file, nor does a
    // relative map folder. A stem with a slash is refused too: "../../escape" would lead out of
    // the samples folder and "sub/kick" below it.
    const std::vector<juce::String> paths {
        "",
        folder.getChildFile ("kick.wav").getFullPathName(),
        "PACK|" + folder.getChildFile ("kit.qdkp").getFullPathName() + "|kick.wav",
        cloudPath (folder.getChildFile ("Map"), "../../escape"),
        cloudPath (folder.getChildFile ("Map"), "sub/kick"),
        model::ResourcePath::createUrlPath ("https://example.com", "relative/Map", "kick", "wav"),
        "URL|broken",
    };

    for (const auto& path : paths)
    {
        root.sample->samplePath.setValue (path, nullptr);
        EXPECT_EQ (view::getLocalHighQualityFile (*root.sample), juce::File()) << path;
    }
}

TEST (CloudSampleQuality, UpgradeSwitchesOnceAndNotifiesTheEngineAsOneStep)
{
    quarn_test::TemporaryFolder folder;
    CloudRoot root;
    const auto path = cloudPath (folder.getChildFile ("Map"), "snare");
    root.sample->samplePath.setValue (path, nullptr);
    root.sample->quality.setValue (1, nullptr);

    int reloads = 0;
    data::CallbackHandles handles;
    const char listener = 0;
    root.sample->samplePath.addCallback (handles, [&] (juce::var&) { ++reloads; }, &listener);
    // Cleared after registering, so that only notices caused by the upgrade are counted.
    reloads = 0;

    // The caller opens the transaction and the upgrade records into it, which is why the single
    // undo below brings the quality back to 1.
    ASSERT_TRUE (root.undo.beginTransaction ("Download", false));
    EXPECT_TRUE (view::upgradeToHighQuality (*root.sample, nullptr));
    root.undo.endTransaction();

    EXPECT_EQ (static_cast<int> (root.sample->quality.getValue()), 0);
    // The path keeps its value, yet its listeners are told once; that notice is what makes a
    // listener load the sound again. A second upgrade finds quality 0 and returns false.
    EXPECT_EQ (root.sample->samplePath.getValue().toString(), path);
    EXPECT_EQ (reloads, 1);
    EXPECT_FALSE (view::upgradeToHighQuality (*root.sample, nullptr));

    root.undo.undo();
    EXPECT_EQ (static_cast<int> (root.sample->quality.getValue()), 1);

    // A plain file path has no other quality to switch to.
    root.sample->samplePath.setValue (folder.getChildFile ("plain.wav").getFullPathName(), nullptr);
    EXPECT_FALSE (view::upgradeToHighQuality (*root.sample, nullptr));
}
