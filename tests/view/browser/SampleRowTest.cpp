/*
 * Checks how a sample row turns the path stored in a kit into a place to load from, and how it
 * auditions that sample. The path is resolved against the kit node that holds the sample, so the
 * same text can give a path in a pack, a path in a folder or nothing. A sample that resolves to
 * nothing also gives no drag description. Auditioning goes through the shared preview sample,
 * whose path and callback the second test watches.
 */
#include "ExplorerFixture.h"

#include "view/browser/TreeItem_Sample.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

TEST_F (ExplorerFixture, SampleLocationsResolveOnlyInsideTheirKit)
{
    auto root = models.browser->getContentTree();
    const auto base = models.content.getFullPathName();
    auto user = node ("Folder", "User");

    // The two kits differ in their source file: one is a single pack, the other a file inside its
    // own folder. That decides whether a sample resolves to a pack path or to a plain file path.
    juce::ValueTree packKit ("DrumKit", { { "name", "Packed" }, { "source_file", "Packed.qdkp" } });
    juce::ValueTree folderKit ("DrumKit", { { "name", "Old" }, { "source_file", "DrumKit_Old/Old.qkd" } });
    user.appendChild (packKit, nullptr);
    user.appendChild (folderKit, nullptr);
    const auto loopKit = node ("DrumKit", "Groove Kit");

    const auto userFolder = base + "/User";
    const auto oldFolder = userFolder + "/DrumKit_Old";
    struct Case
    {
        juce::ValueTree kit;
        const char* stored;
        juce::String expected;
    };
    // A stored pack path keeps only its inner part and is placed in the kit's own pack, so the "x"
    // in "PACK|x|..." is ignored. An absolute path written on another machine is cut at the kit's
    // folder: what follows DrumKit_Old is joined to the folder here, for Windows and Unix
    // separators alike. Absolute paths without that folder, paths that climb out with ".." and an
    // empty path give an empty result.
    const Case cases[] = {
        { packKit, "Samples/Kick.wav", model::ResourcePath::createPackPath (userFolder + "/Packed.qdkp", "Samples/Kick.wav") },
        { packKit, "PACK|x|Samples/Snare.wav", model::ResourcePath::createPackPath (userFolder + "/Packed.qdkp", "Samples/Snare.wav") },
        { packKit, "../Other.qdkp", {} },
        { loopKit, "Samples/Snare.wav", model::ResourcePath::createPackPath (userFolder + "/Beats/Groove.flx", "Samples/Snare.wav") },
        { folderKit, "Samples/Snare 1.wav", oldFolder + "/Samples/Snare 1.wav" },
        { folderKit, "C:\\Users\\Someone\\Kits\\DrumKit_Old\\Samples\\Snare 1.wav", oldFolder + "/Samples/Snare 1.wav" },
        { folderKit, "/home/else/DrumKit_Old/Samples/Hat.wav", oldFolder + "/Samples/Hat.wav" },
        { folderKit, "C:\\Windows\\win.ini", {} },
        { folderKit, "/etc/passwd", {} },
        { folderKit, "../../../secret.wav", {} },
        { folderKit, "Samples/../../x.wav", {} },
        { folderKit, "", {} },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree sample ("Sample", { { "name", c.stored }, { "category", "kick" } });
        // The case is const, so a second handle is taken. It refers to the same node, and the
        // sample really lands in the kit that sits in the content tree.
        auto kit = c.kit;
        kit.appendChild (sample, nullptr);
        EXPECT_EQ (view::TreeItem_Sample::resolveSampleResource (sample, models.browser->getContentTypes()), c.expected) << c.stored;
        const auto description = view::TreeItem_Sample::makeDragDescription (sample, models.browser->getContentTypes());
        EXPECT_EQ (description.isObject(), c.expected.isNotEmpty()) << c.stored;
        // Removed again, because several cases share a kit and each should resolve with only its
        // own sample added.
        kit.removeChild (sample, nullptr);
    }
    // Without a kit around it a sample has nothing to resolve against.
    EXPECT_EQ (view::TreeItem_Sample::resolveSampleResource (juce::ValueTree ("Sample", { { "name", "a.wav" } }),
                                                             models.browser->getContentTypes()),
               "");
}

TEST_F (ExplorerFixture, DoubleClickingASampleAuditionsItThroughThePreviewSample)
{
    auto* shown = item ("Sample", "Samples/Kick.wav");
    auto* sampleRow = dynamic_cast<view::TreeItem_Sample*> (row (shown));
    ASSERT_NE (sampleRow, nullptr);
    EXPECT_EQ (sampleRow->getLabel().getText(), node ("Sample", "Samples/Kick.wav")["category"].toString());

    int auditions = 0;
    // Declared after the counter that the callback writes to, so it is destroyed before the
    // counter.
    data::CallbackHandles handles;
    models.preview().onAuditionRequested.addToHandleList (handles, [&auditions] { ++auditions; }, &auditions);

    // The first double-click changes the preview path with playSelectedSoundOnChange set, so the
    // change itself is the trigger and no separate audition is requested.
    sampleRow->mouseDoubleClick (rowEvent (*sampleRow, false, 2));
    const auto first = models.preview().samplePath.getValue().toString();
    EXPECT_TRUE (first.startsWith ("PACK|"));
    EXPECT_TRUE (static_cast<bool> (models.preview().playSelectedSoundOnChange.getValue()));
    EXPECT_EQ (auditions, 0);
    ASSERT_NE (sampleRow->getFlash(), nullptr);

    // The path is the same now and nothing would change, so the row has to ask for the audition
    // explicitly.
    sampleRow->mouseDoubleClick (rowEvent (*sampleRow, false, 2));
    EXPECT_EQ (auditions, 1);
    EXPECT_EQ (models.preview().samplePath.getValue().toString(), first);

    // A right double-click does not audition.
    sampleRow->mouseDoubleClick (rowEvent (*sampleRow, true, 2));
    EXPECT_EQ (auditions, 1);

    sampleRow->mouseUp (rowEvent (*sampleRow, true));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"), "0 Sample|-|1 Show in Explorer");
    // Answers the recorded menu as if the entry had been chosen.
    menus[0].onResult (view::TreeItem_Sample::reveal);
    ASSERT_EQ (models.launched.size(), 1);
    EXPECT_TRUE (models.launched[0].contains ("Drums"));
}
