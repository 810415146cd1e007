#include "Scenario.h"

#include "model/content/DrumKitFile.h"
#include "model/SettingsFile.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** A kit file whose pads hold the first WAV files of a Hydrogen kit. */
void writeRealKit (const juce::File& folder, const juce::String& name, const juce::String& hydrogenKit, int pads)
{
    auto files = juce::File ("/usr/share/hydrogen/data/drumkits").getChildFile (hydrogenKit).findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();
    model::DrumKit kit;
    kit.name.setValue (name, nullptr);
    for (int i = 0; i < pads && i < files.size(); ++i)
    {
        auto sample = std::make_unique<model::Sample>();
        sample->samplePath.setValue (files[i].getFullPathName(), nullptr);
        kit.addChildGroup (std::move (sample), nullptr);
    }
    folder.createDirectory();
    juce::File written;
    ASSERT_TRUE (model::saveDrumKitFile (kit, name, folder, written).wasOk());
}

/** The pad sample paths of the plug-in state the standalone saved at its last quit. */
juce::StringArray readSavedSamplePaths (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return {};

    juce::StringArray paths;
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
    {
        if (node.hasType ("Sample") && node["sample_path"].toString().isNotEmpty())
            paths.add (node["sample_path"].toString());
        for (const auto& child : node)
            collect (child);
    };
    collect (juce::ValueTree::readFromData (state.getData(), state.getSize()));
    return paths;
}

bool openRow (Scenario& scenario, const juce::String& name)
{
    return scenario.waitForControl (name).isValid() && scenario.doubleClick (name);
}

/** Opens the folders down to the row. A scan that ends after they were opened rebuilds the
    tree with them closed, so each is opened again while its child is not showing; a double
    click on an open folder would close it. */
bool openFoldersTo (Scenario& scenario, const juce::StringArray& folders, const juce::String& row)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (scenario.findControl (row).isValid())
            return true;

        for (int depth = 0; depth < folders.size(); ++depth)
        {
            const auto child = depth + 1 < folders.size() ? folders[depth + 1] : row;
            if (! scenario.findControl (child).isValid())
            {
                openRow (scenario, folders[depth]);
                quarn_e2e::waitFor ([&] { return scenario.findControl (child).isValid(); }, 5000);
                break;
            }
        }
    }
    return scenario.waitForControl (row).isValid();
}
} // namespace

TEST (Standalone, TheBrowserLoadsAKitAndSavesTheKitIntoAFolder)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    const auto content = scenario.getContentFolder();
    writeRealKit (content.getChildFile ("User/Acoustic"), "GM Rock", "GMRockKit", 8);
    content.getChildFile ("User/Mine").createDirectory();

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    // The content folder has no database yet; the browser scans it when asked to.
    ASSERT_TRUE (scenario.waitForControl ("Refresh Browser to File System").isValid());
    ASSERT_TRUE (scenario.click ("Refresh Browser to File System"));
    ASSERT_TRUE (openFoldersTo (scenario, { "User", "Acoustic" }, "GM Rock"));
    scenario.picture ("browser-open");

    // Double-clicking the kit loads it onto the pads, and pad 1 plays.
    const auto firstPad = scenario.waitForControl ("Drum pad 1");
    ASSERT_TRUE (firstPad.isValid());
    scenario.parkPointer();
    const auto beforeLoad = scenario.picture ("before-kit-load");
    ASSERT_TRUE (scenario.doubleClick ("GM Rock"));
    scenario.parkPointer();
    EXPECT_TRUE (scenario.waitForChange (beforeLoad, firstPad.bounds.reduced (6))) << "pad 1 did not take the kit's sample";
    EXPECT_TRUE (scenario.waitForStill (firstPad.bounds));
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Drum pad 1"));
    EXPECT_TRUE (scenario.waitForSound()) << "pad 1 did not play";

    // Right-click a folder, "Save Drum Kit", a name, Return: the kit appears there.
    ASSERT_TRUE (openRow (scenario, "Mine"));
    ASSERT_TRUE (scenario.rightClick ("Mine"));
    juce::Thread::sleep (400);
    for (int i = 0; i < 3; ++i)
        scenario.getX().pressKey ("Down");
    scenario.getX().pressKey ("Return");
    ASSERT_TRUE (scenario.waitForControl ("Save name").isValid());
    scenario.picture ("save-mode");
    ASSERT_TRUE (scenario.click ("Save name"));
    scenario.getX().pressKey ("a", juce::ModifierKeys::ctrlModifier);
    scenario.getX().typeText ("Rock Copy");
    scenario.getX().pressKey ("Return");
    EXPECT_TRUE (scenario.waitForControlGone ("Save name"));
    EXPECT_TRUE (scenario.waitForControl ("Rock Copy").isValid());
    EXPECT_TRUE (content.getChildFile ("User/Mine/Rock Copy.qdkp").existsAsFile());
    scenario.picture ("saved");

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";

    // The pads hold the kit's samples, now from the file just saved.
    const auto paths = readSavedSamplePaths (scenario.getRun().getWrapperSettingsFile());
    int fromSavedKit = 0;
    for (const auto& path : paths)
        fromSavedKit += path.contains ("Rock Copy.qdkp") ? 1 : 0;
    EXPECT_EQ (fromSavedKit, 8) << paths.joinIntoString ("\n");

    // The next start reads the content database the first one saved, with no scan; opening a
    // kit's row shows its eight samples, made only now from what the database holds.
    ASSERT_TRUE (content.getChildFile ("tessarin_content.db").existsAsFile());
    ASSERT_TRUE (scenario.startProgram()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.waitForControl ("Map").isValid());
    if (! scenario.findControl ("Refresh Browser to File System").isValid())
    {
        ASSERT_TRUE (scenario.click ("Browser"));
    }
    ASSERT_TRUE (openFoldersTo (scenario, { "User", "Acoustic" }, "GM Rock"));
    const auto kitRow = scenario.waitForControl ("GM Rock");
    const auto rowBelow = scenario.waitForControl ("Mine");
    ASSERT_TRUE (kitRow.isValid() && rowBelow.isValid());
    scenario.parkPointer();

    // The row's open button lies in the tree's indent, just left of the row.
    const auto samplesShown = [&] { return scenario.findControl ("Mine").bounds.getY() >= rowBelow.bounds.getY() + 8 * (kitRow.bounds.getHeight() - 2); };
    for (const auto offset : { 10, 16, 6 })
    {
        scenario.getX().click (kitRow.bounds.getPosition().translated (-offset, kitRow.bounds.getHeight() / 2));
        if (quarn_e2e::waitFor (samplesShown, 5000))
            break;
    }
    scenario.parkPointer();
    scenario.picture ("reloaded-kit-open");
    EXPECT_TRUE (samplesShown()) << "the reloaded kit's row showed no samples when opened";
    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
}

// "User" is the content folder's own place: its menu offers neither Rename nor Delete, which
// renamed it on disk (an empty one was made again) or sent every kit to the trash.
TEST (Standalone, TheContentRootsMenuOffersNeitherRenameNorDelete)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";

    const auto content = scenario.getContentFolder();
    content.getChildFile ("User/Mine").createDirectory();

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("Refresh Browser to File System").isValid());
    ASSERT_TRUE (scenario.click ("Refresh Browser to File System"));
    ASSERT_TRUE (openFoldersTo (scenario, { "User" }, "Mine"));

    // A folder's menu names both; the root's names neither.
    ASSERT_TRUE (scenario.rightClick ("Mine"));
    ASSERT_TRUE (scenario.waitForControl ("New Folder").isValid()) << "the folder's menu did not open";
    EXPECT_TRUE (scenario.findControl ("Rename").isValid());
    EXPECT_TRUE (scenario.findControl ("Delete").isValid());
    scenario.getX().pressKey ("Escape");
    ASSERT_TRUE (scenario.waitForControlGone ("New Folder"));

    ASSERT_TRUE (scenario.rightClick ("User"));
    ASSERT_TRUE (scenario.waitForControl ("New Folder").isValid()) << "the root's menu did not open";
    quarn_test::writePicture (scenario.picture ("root-menu"), "e2e-browser-root-menu");
    EXPECT_FALSE (scenario.findControl ("Rename").isValid()) << "the content root offers Rename";
    EXPECT_FALSE (scenario.findControl ("Delete").isValid()) << "the content root offers Delete";
    scenario.getX().pressKey ("Escape");
    ASSERT_TRUE (scenario.waitForControlGone ("New Folder"));

    ASSERT_TRUE (scenario.quitByCloseButton()) << "the program did not quit";
    EXPECT_TRUE (content.getChildFile ("User/Mine").isDirectory());
}
