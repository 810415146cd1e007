/*
 * Takes stored kits of older versions through the upgrade to the current one. The single steps are
 * tested first, on trees that mark each stored pad with its position, so that added and moved pads
 * can be told apart. Then the whole chain runs through updateSchema, including versions it does
 * not know and steps that fail. At the end complete kits are loaded through the factory, which has
 * to upgrade them, build them or refuse them. Tests that expect anchored sample paths redirect the
 * common data folder first.
 */
#include <gtest/gtest.h>

#include "data/DataGroupFactory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"

using model::DrumKit;

namespace
{
const juce::Identifier markKey ("mark");
const juce::String builtInUuid (juce::String::repeatedString ("0", 34));

/** A stored kit whose pads carry their stored position in "mark". */
juce::ValueTree makeStoredKit (int numPads, juce::var version = {})
{
    juce::ValueTree kit ("DrumKit");
    // Without a version the property is left out altogether, as in a kit that was stored before
    // versions existed; the chain treats such a kit as version 1000.
    if (! version.isVoid())
        kit.setProperty ("schema_version", version, nullptr);

    for (int i = 0; i < numPads; ++i)
        kit.appendChild (juce::ValueTree ("Sample", { { markKey, i } }), nullptr);

    return kit;
}

std::vector<int> marksOf (const juce::ValueTree& kit)
{
    std::vector<int> marks;
    // Pads added by an upgrade have no mark and show up as -1.
    for (const auto& child : kit)
        marks.push_back (child.getProperty (markKey, -1));
    return marks;
}

/** Marks of the expected child order: the stored pads at their places, -1 for added pads. */
std::vector<int> expectedMarks (int numStored, int numAdded, int insertAt)
{
    std::vector<int> marks;
    for (int i = 0; i < numStored; ++i)
        marks.push_back (i);
    // insertAt must not exceed numStored. For 17 stored and 48 added pads at 16 the result is 0 to
    // 15, then 48 times -1, then 16.
    marks.insert (marks.begin() + insertAt, static_cast<size_t> (numAdded), -1);
    return marks;
}

juce::ValueTree makeSample (const juce::String& uuid, const juce::String& path)
{
    return juce::ValueTree ("Sample", { { "library_uuid", uuid }, { "sample_path", path } });
}
} // namespace

TEST (DrumKitUpgrade, From1000PadsTheKitTo65Pads)
{
    struct Case
    {
        int storedPads, added, insertAt;
    };

    // The kit is filled up to 65 pads. Apart from the 16 pads of the first format, the last stored
    // pad moves to the end: three stored pads give 0, 1, then 62 new ones, then 2. Kits with 65 or
    // more pads keep their children, so 70 stay 70.
    const Case cases[] = {
        { 16, 49, 16 }, // the first format: new pads at the end
        { 0, 65, 0 },
        { 17, 48, 16 }, // the last pad is the map select pad and stays last
        { 3, 62, 2 },
        { 65, 0, 65 },
        { 70, 0, 70 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedPads);
        auto kit = makeStoredKit (c.storedPads, 1000);

        ASSERT_TRUE (DrumKit::upgradeFrom1000 (kit));

        EXPECT_EQ (marksOf (kit), expectedMarks (c.storedPads, c.added, c.insertAt));
        EXPECT_EQ (static_cast<int> (kit["schema_version"]), 1100);

        for (const auto& child : kit)
        {
            EXPECT_TRUE (child.hasType ("Sample"));
            if (! child.hasProperty (markKey))
            {
                EXPECT_EQ (child.getNumProperties(), 0); // new pads take every default when built
            }
        }
    }
}

TEST (DrumKitUpgrade, From1000InsertsBeforeTheLastPadWhenOtherChildrenFollow)
{
    auto kit = makeStoredKit (5, 1000);
    kit.appendChild (juce::ValueTree ("Other"), nullptr);

    ASSERT_TRUE (DrumKit::upgradeFrom1000 (kit));

    // Only Sample children count as pads: 5 stored and 60 added ones make 65, and the other child
    // makes 66.
    ASSERT_EQ (kit.getNumChildren(), 66);
    EXPECT_EQ (static_cast<int> (kit.getChild (3).getProperty (markKey, -1)), 3);
    EXPECT_EQ (static_cast<int> (kit.getChild (63).getProperty (markKey, -1)), -1);
    // The last stored pad moved from 4 to 64, behind the new pads and still before the other
    // child.
    EXPECT_EQ (static_cast<int> (kit.getChild (64).getProperty (markKey, -1)), 4);
    EXPECT_TRUE (kit.getChild (65).hasType ("Other"));
}

TEST (DrumKitUpgrade, From1000SpreadsTheMultiOutputSwitchOverThePads)
{
    {
        auto kit = makeStoredKit (16, 1000);
        kit.setProperty ("multi_audio_output", true, nullptr);

        ASSERT_TRUE (DrumKit::upgradeFrom1000 (kit));

        // The old switch must be gone afterwards, since the channels of the pads replace it.
        EXPECT_FALSE (kit.hasProperty ("multi_audio_output"));
        // The channels count from 1, so pad 0 gets 1 and pad 7 gets 8.
        for (int pad = 0; pad < 8; ++pad)
            EXPECT_EQ (static_cast<int> (kit.getChild (pad)["audio_output_channel"]), pad + 1) << pad;
        // These pads get no property and take the default channel when the kit is built.
        for (int pad = 8; pad < 64; ++pad)
            EXPECT_FALSE (kit.getChild (pad).hasProperty ("audio_output_channel")) << pad;
        // The map select pad gets an explicit 0, so the property has to exist and not just read as
        // 0.
        EXPECT_TRUE (kit.getChild (64).hasProperty ("audio_output_channel"));
        EXPECT_EQ (static_cast<int> (kit.getChild (64)["audio_output_channel"]), 0);
    }
    {
        auto kit = makeStoredKit (16, 1000);
        kit.setProperty ("multi_audio_output", false, nullptr);

        ASSERT_TRUE (DrumKit::upgradeFrom1000 (kit));

        // A switch that is off is removed as well, but no pad gets a channel.
        EXPECT_FALSE (kit.hasProperty ("multi_audio_output"));
        for (const auto& child : kit)
            EXPECT_FALSE (child.hasProperty ("audio_output_channel"));
    }
    {
        // Fewer than eight stored pads: only those get a bus.
        auto kit = makeStoredKit (3, 1000);
        // Text instead of a bool: "1" must count as on.
        kit.setProperty ("multi_audio_output", "1", nullptr);

        ASSERT_TRUE (DrumKit::upgradeFrom1000 (kit));

        EXPECT_EQ (static_cast<int> (kit.getChild (0)["audio_output_channel"]), 1);
        EXPECT_EQ (static_cast<int> (kit.getChild (1)["audio_output_channel"]), 2);
        // The channel goes by the place after the filling up. The third stored pad has moved to 64
        // and gets 0, while place 2 now holds an added pad and gets 3.
        EXPECT_EQ (static_cast<int> (kit.getChild (2)["audio_output_channel"]), 3);
        EXPECT_FALSE (kit.getChild (3).hasProperty ("audio_output_channel"));
        EXPECT_EQ (static_cast<int> (kit.getChild (64).getProperty ("audio_output_channel", -1)), 0);
    }
}

TEST (DrumKitUpgrade, StepsRefuseTreesThatAreNotKits)
{
    // An invalid tree, a type name that differs only in case, and a pad instead of a kit.
    for (auto tree : { juce::ValueTree(), juce::ValueTree ("Drumkit"), juce::ValueTree ("Sample") })
    {
        // A real copy is needed, because a ValueTree that is merely assigned shares its data and
        // would show the same changes.
        const auto before = tree.createCopy();
        EXPECT_FALSE (DrumKit::upgradeFrom1000 (tree));
        EXPECT_FALSE (DrumKit::upgradeFrom1100 (tree));
        EXPECT_TRUE (tree.isEquivalentTo (before));
    }
}

TEST (DrumKitUpgrade, BuiltInSamplePathsAreAnchoredInTheCommonDataFolder)
{
    const quarn_test::TemporaryFolder allUsers;
    // Declared after the temporary folder, so the override ends before the folder goes away.
    const platform::Folders::ScopedOverride folders (juce::File(), allUsers.get());
    const auto quarnFolder = allUsers.get().getFullPathName() + "/Tessarin/Quarn";

    EXPECT_EQ (model::getCommonDataFolder().getFullPathName(), quarnFolder);

    struct Case
    {
        juce::String uuid, path, expected;
    };

    // A relative path of a built-in sample is put below the data folder, with its backslashes
    // turned into slashes. Absolute paths, empty paths and paths with ".." keep their text,
    // backslashes included.
    const Case cases[] = {
        { builtInUuid, "Drums\\kick.wav", quarnFolder + "/Drums/kick.wav" },
        { builtInUuid, "Drums/Sub\\snare 1.wav", quarnFolder + "/Drums/Sub/snare 1.wav" },
        { builtInUuid, "kick.wav", quarnFolder + "/kick.wav" },
        // Absolute paths of either system stay as stored.
        { builtInUuid, "C:\\Samples\\kick.wav", "C:\\Samples\\kick.wav" },
        { builtInUuid, "\\Samples\\kick.wav", "\\Samples\\kick.wav" },
        { builtInUuid, "\\\\server\\share\\kick.wav", "\\\\server\\share\\kick.wav" },
        { builtInUuid, "/home/user/kick.wav", "/home/user/kick.wav" },
        { builtInUuid, "", "" },
        // A stored path may not leave the folder.
        { builtInUuid, "..\\..\\etc\\passwd", "..\\..\\etc\\passwd" },
        { builtInUuid, "Drums\\..\\..\\kick.wav", "Drums\\..\\..\\kick.wav" },
        // Samples of other maps are not touched.
        { "1234", "Drums\\kick.wav", "Drums\\kick.wav" },
        { juce::String::repeatedString ("0", 33), "Drums\\kick.wav", "Drums\\kick.wav" },
        { "", "Drums\\kick.wav", "Drums\\kick.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto sample = makeSample (c.uuid, c.path);
        // True for paths that were left alone, too: a path that is not anchored is no failure of
        // the upgrade.
        EXPECT_TRUE (DrumKit::anchorBuiltInSamplePath (sample));
        EXPECT_EQ (sample["sample_path"].toString(), c.expected);
        EXPECT_EQ (sample["library_uuid"].toString(), c.uuid);
    }
}

TEST (DrumKitUpgrade, From1100AnchorsEverySampleBelowTheKit)
{
    const quarn_test::TemporaryFolder allUsers;
    const platform::Folders::ScopedOverride folders (juce::File(), allUsers.get());
    const auto quarnFolder = allUsers.get().getFullPathName() + "/Tessarin/Quarn";

    juce::ValueTree kit ("DrumKit", { { "schema_version", 1100 } });
    kit.appendChild (makeSample (builtInUuid, "A\\a.wav"), nullptr);
    // Placed between other samples so that stopping at it would leave the last one without its
    // anchor.
    kit.appendChild (makeSample (builtInUuid, "..\\b.wav"), nullptr); // refused: the walk goes on
    kit.appendChild (makeSample ("other", "C\\c.wav"), nullptr);
    kit.appendChild (makeSample (builtInUuid, "D\\d.wav"), nullptr);

    ASSERT_TRUE (DrumKit::upgradeFrom1100 (kit));

    // The step still succeeds and raises the version although one path was not anchored.
    EXPECT_EQ (static_cast<int> (kit["schema_version"]), 1200);
    EXPECT_EQ (kit.getChild (0)["sample_path"].toString(), quarnFolder + "/A/a.wav");
    EXPECT_EQ (kit.getChild (1)["sample_path"].toString(), "..\\b.wav");
    EXPECT_EQ (kit.getChild (2)["sample_path"].toString(), "C\\c.wav");
    EXPECT_EQ (kit.getChild (3)["sample_path"].toString(), quarnFolder + "/D/d.wav");
}

TEST (DrumKitUpgrade, ChainBringsEveryStoredVersionUpToDate)
{
    struct Case
    {
        juce::var version;
        int storedPads;
        int expectedPads;
    };
    // The kits enter the chain at different versions, and each has to run through all later steps.
    // Only those that start at 1000 or without a version get new pads.
    const Case cases[] = {
        { {}, 16, 65 }, { 1000, 16, 65 }, { 1000, 17, 65 }, { 1100, 65, 65 },
        { 1200, 65, 65 }, { 2021030200, 65, 65 }, { 1000, 65, 65 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString() + " " + juce::String (c.storedPads));
        auto stored = makeStoredKit (c.storedPads, c.version);

        DrumKit kit;
        // Starts with a text, so the check below also proves that a successful update empties the
        // message.
        juce::String message = "not run";
        kit.updateSchema (message, stored);

        EXPECT_EQ (message, "");
        EXPECT_EQ (static_cast<int> (stored["schema_version"]), 2022011700);
        EXPECT_EQ (stored.getNumChildren(), c.expectedPads);
        for (const auto& pad : stored)
            EXPECT_FALSE (pad.hasProperty ("solo_state"));
    }
}

TEST (DrumKitUpgrade, SoloIndexBecomesOneSoloStatePerPad)
{
    struct Case
    {
        juce::var soloIndex;
        int soloedPad; // -1: no pad gets a solo state
    };
    // Only an index that names one of the five pads has an effect. An index of 5 points at the
    // child that is not a pad, and negative or absent ones mean no solo.
    const Case cases[] = { { 2, 2 }, { 0, 0 }, { 4, 4 }, { -1, -1 }, { {}, -1 }, { 5, -1 }, { -3, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.soloIndex.toString());
        auto stored = makeStoredKit (5, 2021030200);
        stored.appendChild (juce::ValueTree ("Other"), nullptr);
        if (! c.soloIndex.isVoid())
            stored.setProperty ("solo_drum_index", c.soloIndex, nullptr);

        DrumKit kit;
        juce::String message;
        kit.updateSchema (message, stored);

        // An index out of range is no error; the upgrade goes through and the version is raised.
        EXPECT_EQ (message, "");
        EXPECT_EQ (static_cast<int> (stored["schema_version"]), 2022011700);
        EXPECT_EQ (stored.hasProperty ("solo_drum_index"), ! c.soloIndex.isVoid()); // kept as stored
        EXPECT_FALSE (stored.getChild (5).hasProperty ("solo_state"));

        for (int pad = 0; pad < 5; ++pad)
        {
            const auto child = stored.getChild (pad);
            if (c.soloedPad == -1)
                EXPECT_FALSE (child.hasProperty ("solo_state")) << pad;
            else
                EXPECT_EQ (static_cast<int> (child.getProperty ("solo_state", 0)), pad == c.soloedPad ? 1 : 2) << pad;
        }
    }
}

TEST (DrumKitUpgrade, OtherVersionsPassUnchanged)
{
    // Versions next to known ones, and some from between. The chain compares for equality, so 1001
    // does not enter at the step from 1000 or 1100.
    for (const auto version : { 999, 1001, 2020000000, 2022011600 })
    {
        auto stored = makeStoredKit (16, version);
        // The step from 1000 would remove this switch and add pads, so it would show if that step
        // ran by mistake.
        stored.setProperty ("multi_audio_output", true, nullptr);
        const auto before = stored.createCopy();

        DrumKit kit;
        juce::String message = "not run";
        kit.updateSchema (message, stored);

        // An unknown version is not reported as an error; the message is emptied and the version
        // stays as stored.
        EXPECT_EQ (message, "") << version;
        EXPECT_TRUE (stored.isEquivalentTo (before)) << version;
    }
}

TEST (DrumKitUpgrade, FailedStepReportsAndLeavesTheTreeAlone)
{
    struct Case
    {
        juce::var version;
        const char* message;
    };
    // A kit without a version fails with the same message as 1000, since it enters at the same
    // step.
    const Case cases[] = {
        { {}, "Could not upgrade Drumkit from 1000 -> 1100" },
        { 1000, "Could not upgrade Drumkit from 1000 -> 1100" },
        { 1100, "Could not upgrade Drumkit from 1100 -> 1200" },
    };

    for (const auto& c : cases)
    {
        // The type name differs from "DrumKit" in one letter's case, which makes the first step
        // refuse the tree.
        juce::ValueTree stored ("Drumkit");
        if (! c.version.isVoid())
            stored.setProperty ("schema_version", c.version, nullptr);
        stored.setProperty ("multi_audio_output", true, nullptr);
        stored.appendChild (juce::ValueTree ("Sample"), nullptr);
        const auto before = stored.createCopy();

        DrumKit kit;
        juce::String message;
        kit.updateSchema (message, stored);

        EXPECT_EQ (message, c.message);
        // The tree keeps its old version too, so no later step runs after the failed one.
        EXPECT_TRUE (stored.isEquivalentTo (before));
    }
}

TEST (DrumKitUpgrade, StoredFirstFormatKitLoadsAsAFullKit)
{
    const quarn_test::TemporaryFolder allUsers;
    const platform::Folders::ScopedOverride folders (juce::File(), allUsers.get());

    // No version and 16 pads, so loading has to run the whole chain before it builds the kit.
    auto stored = makeStoredKit (16);
    stored.setProperty ("name", "Old Kit", nullptr);
    stored.setProperty ("multi_audio_output", true, nullptr);
    stored.getChild (3).setProperty ("library_uuid", builtInUuid, nullptr);
    stored.getChild (3).setProperty ("sample_path", "Kicks\\k.wav", nullptr);

    data::DataGroupFactory factory;
    factory.registerType<DrumKit>();
    factory.registerType<model::Sample>();
    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, nullptr, created);

    ASSERT_EQ (message, "");
    auto* kit = dynamic_cast<DrumKit*> (created.get());
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->name.getValue(), juce::var ("Old Kit"));
    ASSERT_EQ (kit->getChildrenOfType<model::Sample>().size(), 65u);
    // Pad 7 is the last one to get a channel from the old switch; pad 8 falls back to the default
    // 0.
    EXPECT_EQ (static_cast<int> (kit->getPad (7)->getDataValue ("audio_output_channel")->getValue()), 8);
    EXPECT_EQ (static_cast<int> (kit->getPad (8)->getDataValue ("audio_output_channel")->getValue()), 0);
    EXPECT_EQ (kit->getPad (3)->getDataValue ("sample_path")->getValue().toString(),
               allUsers.get().getFullPathName() + "/Tessarin/Quarn/Kicks/k.wav");
    // Pad 64 was added by the upgrade and still has to take the role of the map select pad.
    EXPECT_TRUE (kit->getPad (64)->getDataValue ("gain")->isNotUndoable());
    EXPECT_EQ (kit->getValueTree().getProperty ("schema_version"), juce::var (2022011700));
    EXPECT_FALSE (kit->getValueTree().hasProperty ("multi_audio_output"));
}

TEST (DrumKitUpgrade, NewerKitIsRefused)
{
    // One above the current version 2022011700, the smallest number that counts as newer.
    auto stored = makeStoredKit (65, 2022011701);

    data::DataGroupFactory factory;
    factory.registerType<DrumKit>();
    factory.registerType<model::Sample>();
    juce::String message;
    std::unique_ptr<data::DataGroup> created;
    data::createFromValueTree (message, factory, stored, nullptr, created);

    EXPECT_EQ (message, "Schema update error: Data is newer than this app code.");
    // A refused kit gives no object at all, rather than one that is partly filled.
    EXPECT_EQ (created, nullptr);
}
