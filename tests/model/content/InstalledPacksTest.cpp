/*
 * Follows installed packs from their old stored form to expansion nodes. A pack tree is first
 * upgraded in place according to its version, then converted into an expansion with a metadata
 * child, and the later tests reach the same steps through folders on disk and through a full
 * database build followed by a load. Upgrade and conversion report through a string that is empty
 * on success. An upgraded pack carries a version that the upgrade itself refuses as input, so the
 * order and number of upgrades matter.
 */
#include "ContentFixtures.h"

#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentPackHandlers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Leaves out the terminating zero, so comparisons cover just the visible characters.
juce::MemoryBlock bytes (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// Gives an empty string unless genres has become an array, so a list still stored as
// comma-separated text fails the comparison. Joining with a bar keeps a leftover comma visible.
juce::String genresOf (const juce::ValueTree& pack)
{
    juce::StringArray names;
    if (const auto* list = pack["genres"].getArray())
        for (const auto& genre : *list)
            names.add (genre.toString());
    return names.joinIntoString ("|");
}

// Changes the caller's tree in place and returns the error text, empty on success. An empty
// registry is enough for this step.
juce::String upgrade (juce::ValueTree& pack)
{
    return model::ContentObject_Pack (model::ContentTypeRegistry()).upgradePackData (pack);
}
} // namespace

TEST (InstalledPacks, PackDataIsCheckedAndUpgradedByVersion)
{
    juce::ValueTree pack ("Pack", { { "name", "Old" }, { "uuid", "abc" }, { "version", 20210719 },
                                    { "genres", " House , techno,house,, " }, { "size", 3 * 1048576 - 1 },
                                    { "thumbnail", bytes ("jpeg") }, { "image_details", 1 } });
    ASSERT_EQ (upgrade (pack), "");
    // The text is split at commas, trimmed and stripped of empty entries; "house" is dropped as a
    // repeat of "House" because case is ignored and the first spelling stays.
    EXPECT_EQ (genresOf (pack), "House|techno");
    // 3 * 1048576 - 1 bytes is one short of three megabytes, and the division rounds down to 2.
    EXPECT_EQ (pack["size_mb"], juce::var (2));
    EXPECT_EQ (*pack["image_data"].getBinaryData(), bytes ("jpeg"));
    EXPECT_EQ (pack["image_id"].toString(), "abc");
    EXPECT_EQ (pack["version"], juce::var (20221004));
    EXPECT_EQ (pack["downloadable"], juce::var (false));
    for (const auto* gone : { "size", "thumbnail", "image_details" })
        EXPECT_FALSE (pack.hasProperty (gone)) << gone;

    // Upgraded data is newer than what the check accepts as input.
    EXPECT_EQ (upgrade (pack), "This Pack requires a newer version of Quarn to use it.");

    // Version 5 is accepted but gets no size conversion, although it is lower than 20210719: a low
    // version alone does not trigger that step.
    juce::ValueTree middle ("Pack", { { "version", 5 }, { "size", 9 } });
    EXPECT_EQ (upgrade (middle), "");
    EXPECT_EQ (middle["size"], juce::var (9));
    EXPECT_FALSE (middle.hasProperty ("size_mb"));

    juce::ValueTree invalid;
    EXPECT_EQ (upgrade (invalid), "Corrupt Pack data.");
    juce::ValueTree other ("Folder");
    EXPECT_EQ (upgrade (other), "Data is not a Pack.");
}

TEST (InstalledPacks, FirstVersionSampleNamesKeepOnlyTheirOwnName)
{
    juce::ValueTree pack ("Pack", { { "version", 0 } });
    // ValueTree handles share their data, so the renamed samples can be read through this handle
    // after the upgrade of the parent pack.
    juce::ValueTree folder ("Folder");
    // A plain path is cut to its file name. In the form with bars the third field is kept, and
    // &#124; turns into a bar only after the split, giving "Samples/a|b.wav"; with no third field
    // the name becomes empty.
    const char* names[] = { "C:\\Samples\\Drums\\kick.wav", "PACK|C:/k.qdkp|Samples/a&#124;b.wav", "PACK|C:/k.qdkp", "snare.wav" };
    for (const auto* name : names)
        folder.appendChild (juce::ValueTree ("Sample", { { "name", name } }), nullptr);
    pack.appendChild (folder, nullptr);

    ASSERT_EQ (upgrade (pack), "");
    EXPECT_EQ (folder.getChild (0)["name"].toString(), "kick.wav");
    EXPECT_EQ (folder.getChild (1)["name"].toString(), "Samples/a|b.wav");
    EXPECT_EQ (folder.getChild (2)["name"].toString(), "");
    EXPECT_EQ (folder.getChild (3)["name"].toString(), "snare.wav");
    EXPECT_EQ (pack["version"], juce::var (20221004));
}

TEST (InstalledPacks, PacksConvertIntoExpansionsWithTheirMetadata)
{
    juce::ValueTree pack ("Pack", { { "name", "Old" }, { "uuid", "3f2a9c1e8b7d4e6fa0c5b2d19e8f7a61" }, { "version", 20210719 },
                                    { "author", "Ann" }, { "genres", "a,b" }, { "thumbnail", bytes ("jpeg") } });
    pack.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" } }), nullptr);
    // A deep copy, needed to show that the conversion leaves its source alone even though the
    // upgrade edits trees in place.
    const auto before = pack.createCopy();

    juce::ValueTree expansion;
    ASSERT_EQ (model::convertPackToExpansion (pack, expansion), "");
    EXPECT_TRUE (pack.isEquivalentTo (before));
    EXPECT_EQ (expansion["id"].toString(), model::lookUpBuiltInPackId ("3f2a9c1e8b7d4e6fa0c5b2d19e8f7a61"));
    // Without this check, a failed lookup would give an empty string on both sides of the
    // comparison above and still pass.
    EXPECT_NE (expansion["id"].toString(), "");
    EXPECT_EQ (expansion["name"].toString(), "Old");
    // The single child is the metadata; the conversion does not carry the DrumKit over, so whoever
    // wants the content must add it separately.
    ASSERT_EQ (expansion.getNumChildren(), 1);
    const auto metadata = expansion.getChild (0);
    EXPECT_EQ (model::getExpansionMetadataVersion (metadata), 10000);
    EXPECT_EQ (metadata.getChildWithName ("author").getChild (0)["name"].toString(), "Ann");
    EXPECT_EQ (metadata.getChildWithName ("genres").getNumChildren(), 2);
    EXPECT_EQ (metadata.getChildWithName ("images").getChild (0)["key"].toString(), "thumbnail");
    EXPECT_EQ (metadata.getChildWithName ("version_history").getChild (0)["description"].toString(), "Initial version.");

    // A uuid without a built-in match is used as the id unchanged, and a pack without an author
    // gets no author child instead of an empty one.
    juce::ValueTree plain ("Pack", { { "uuid", "ffff" }, { "version", 1 } });
    ASSERT_EQ (model::convertPackToExpansion (plain, expansion), "");
    EXPECT_EQ (expansion["id"].toString(), "ffff");
    EXPECT_FALSE (expansion.getChild (0).getChildWithName ("author").isValid());

    EXPECT_EQ (model::convertPackToExpansion (juce::ValueTree ("Pack", { { "version", 20221004 } }), expansion),
               "Pack failed schema update: This Pack requires a newer version of Quarn to use it.");
    EXPECT_EQ (model::getExpansionMetadataVersion (juce::ValueTree ("other", { { "version", 3 } })), 0);
    EXPECT_EQ (model::getExpansionMetadataVersion (juce::ValueTree ("metadata")), 0);

    // A failed identity check must leave the id already on the node untouched.
    juce::ValueTree node ("Expansion", { { "id", "kept" } });
    EXPECT_EQ (model::applyExpansionIdentity (juce::ValueTree ("metadata"), node), "Expansion metadata is missing the ID property.");
    EXPECT_EQ (node["id"].toString(), "kept");
}

TEST (InstalledPacks, ExpansionFoldersAreReadInTheirCurrentOrOlderForm)
{
    quarn_test::TemporaryFolder folder;
    const model::ContentTypeRegistry registry;
    const model::ContentObject_Expansion expansions (registry);

    // The current form wins over a stray older description.
    const auto current = folder.getChildFile ("Current");
    content_fixtures::writeExpansion (current, "CUR", "Current One");
    content_fixtures::writeTreeFile (current.getChildFile ("tes_pack.meta"), juce::ValueTree ("Pack", { { "uuid", "x" } }));
    auto node = expansions.createNodeFromFile (current);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node["id"].toString(), "CUR");
    EXPECT_EQ (node["folder"].toString(), "Current");
    // Metadata is the last child in the current form, but the first one in a node made from an
    // older pack, as checked below.
    EXPECT_TRUE (node.getChild (node.getNumChildren() - 1).hasType ("metadata"));

    const auto older = folder.getChildFile ("Older");
    older.createDirectory();
    // Version 0 takes the upgrade path on reading, and the kit has to survive it and follow the
    // metadata.
    juce::ValueTree pack ("Pack", { { "name", "Legacy" }, { "uuid", "abcd" }, { "version", 0 } });
    pack.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" } }), nullptr);
    content_fixtures::writeTreeFile (older.getChildFile ("tes_pack.meta"), pack);
    EXPECT_TRUE (expansions.canHandleFile (older));
    node = expansions.createNodeFromFile (older);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node["id"].toString(), "abcd");
    EXPECT_EQ (node["folder"].toString(), "Older");
    ASSERT_EQ (node.getNumChildren(), 2);
    EXPECT_TRUE (node.getChild (0).hasType ("metadata"));
    EXPECT_EQ (node.getChild (1)["name"].toString(), "Kit");

    // An index file with no metadata beside it does not make a valid expansion.
    const auto half = folder.getChildFile ("Half");
    half.createDirectory();
    content_fixtures::writeTreeFile (half.getChildFile ("tes_index.dat"), juce::ValueTree ("Expansion"));
    EXPECT_FALSE (expansions.createNodeFromFile (half).isValid());

    const auto damaged = folder.getChildFile ("Damaged");
    damaged.createDirectory();
    damaged.getChildFile ("tes_pack.meta").replaceWithText ("not a tree");
    EXPECT_FALSE (expansions.createNodeFromFile (damaged).isValid());
    // The pack handler has to refuse the unreadable description too, not only the expansion
    // handler that falls back to it.
    EXPECT_FALSE (model::ContentObject_Pack (registry).createNodeFromFile (damaged).isValid());
}

TEST (InstalledPacks, OlderPacksReadIntoALoadedTreeBecomeExpansionsAfterTheOthers)
{
    quarn_test::TemporaryFolder folder;
    // Points the lookup at a folder the test never creates, so no kits from the machine running it
    // can enter the result.
    const model::ScopedLegacyDrumKitsFolder noLegacyKits (folder.getChildFile ("No Legacy Kits"));
    const auto content = folder.getChildFile ("Content");
    const auto packs = content.getChildFile ("Packs Installed");
    content_fixtures::writeExpansion (packs.getChildFile ("Current"), "CUR", "Current One");

    struct OlderPack
    {
        const char* folder;
        int version;
    };
    // A pack of the first version is upgraded as it is read, and a second upgrade refuses it.
    for (const auto& older : { OlderPack { "Old A", 5 }, OlderPack { "Old B", 7 }, OlderPack { "Old C", 0 } })
    {
        const auto packFolder = packs.getChildFile (older.folder);
        ASSERT_TRUE (packFolder.createDirectory().wasOk());
        content_fixtures::writeTreeFile (packFolder.getChildFile ("tes_pack.meta"),
                                         juce::ValueTree ("Pack", { { "name", older.folder },
                                                                    { "uuid", juce::String (older.folder).removeCharacters (" ") },
                                                                    { "version", older.version } }));
    }

    // With the pack handler ahead of the expansion handler, the scan of the installed packs gives "Pack" nodes.
    auto registry = std::make_shared<model::ContentTypeRegistry>();
    registry->registerType<model::ContentObject_Pack>();
    registry->registerStandardTypes();
    model::ContentDatabaseBuilder builder (registry);

    // The build reports back through callbacks, so the test pumps until the flag is set. On an
    // error the flag stays false and the wait runs out, which ends the test before the load.
    bool built = false;
    builder.queueBuildFullDatabase (
        content.getFullPathName(), {}, [&built] (juce::ValueTree&, model::ContentListing&) { built = true; },
        [] (juce::Result& result) { ADD_FAILURE() << result.getErrorMessage(); });
    ASSERT_TRUE (quarn_test::pumpUntil ([&built] { return built; }, 30000));

    // The tree stays invalid until the load callback assigns it, so its validity doubles as the
    // signal that loading is done. The load reads the database from the content folder, hence the
    // finished build before it.
    juce::ValueTree loaded;
    builder.queueLoadDatabase (
        content.getChildFile (model::getContentDatabaseName()).getFullPathName(),
        [&loaded] (juce::ValueTree& tree, model::ContentListing&) { loaded = tree; },
        [] (juce::Result& result, bool) { ADD_FAILURE() << result.getErrorMessage(); });
    ASSERT_TRUE (quarn_test::pumpUntil ([&loaded] { return loaded.isValid(); }, 30000));

    juce::StringArray children;
    for (const auto& child : loaded.getChildWithName ("PacksInstalledRoot"))
        children.add (child.getType().toString() + " " + child["id"].toString());
    // Old C is absent: reading raised it from version 0 to 20221004, which the upgrade inside the
    // conversion refuses. Old A and Old B keep their low versions and convert. The manager node
    // has no id, which leaves the space before the first comma.
    EXPECT_EQ (children.joinIntoString (", "), "ExpansionManager , Expansion CUR, Expansion OldA, Expansion OldB");
}
