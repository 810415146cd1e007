/*
 * Exercises the content handlers, the folder scan, the content index and the random channel
 * picker, partly on value trees built in memory and partly on small folders made on disk. Disk
 * locations are not stored in the nodes: a handler works them out from the root's resource_path
 * and the names of the nodes between, so a node has to hang under a root before its place on disk
 * can be asked for. Operations that can fail answer with a text, where the empty string means
 * success, and the tests compare these texts exactly. Each test builds its own registry or index,
 * so no state passes from one test to another.
 */
#include "ContentFixtures.h"

#include "model/content/BrowserModel.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentIndex.h"
#include "model/content/ContentItemHandlers.h"
#include "platform/Trash.h"
#include "support/TestHelpers.h"

#include <sys/stat.h>

namespace
{
using namespace content_fixtures;
using quarn_test::TemporaryFolder;

// Registers the standard types on construction, because the tests dereference the result of
// getContentObjectOfClass at once and so need the handlers to be there already.
struct Registry
{
    Registry() { registry.registerStandardTypes(); }

    // Gives a root whose resource_path is the absolute folder; the root adds no folder name of its
    // own to the paths below it.
    juce::ValueTree rootAt (const juce::File& folder) const
    {
        return juce::ValueTree ("BrowserContentModel", { { "resource_path", folder.getFullPathName() },
                                                         { "model_version", 20221004 } });
    }

    model::ContentTypeRegistry registry;
};

// Joins the names in child order, so that one comparison checks which children there are and also
// their order. A child without a name shows up as an empty entry between commas.
juce::String childNames (const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add (child["name"].toString());
    return names.joinIntoString (",");
}
} // namespace

TEST (ContentHandlers, SiblingsSortByTypeThenNaturalName)
{
    Registry types;
    juce::ValueTree parent ("Folder");
    // The children go in out of order, so the sort has to move them for the expected text to come
    // out.
    for (const auto& [type, name] : std::vector<std::pair<const char*, const char*>> {
             { "DrumKit", "Kit 10" }, { "Folder", "Beats" }, { "DrumKit", "Kit 2" }, { "Loop", "Groove" } })
        parent.appendChild (juce::ValueTree (type, { { "name", name } }), nullptr);

    model::sortContentChildren (types.registry, parent);
    // Digits in a name count as a number: 2 comes before 10, whereas a plain text comparison would
    // put "Kit 10" first because '1' is less than '2'.
    EXPECT_EQ (childNames (parent), "Beats,Groove,Kit 2,Kit 10");

    juce::ValueTree maps ("QuarnSampleMapRoot");
    maps.appendChild (juce::ValueTree ("QuarnSampleMap", { { "name", "10 Kicks" } }), nullptr);
    maps.appendChild (juce::ValueTree ("Folder", { { "name", "Z" } }), nullptr);
    maps.appendChild (juce::ValueTree ("QuarnSampleMap", { { "name", "9 Kicks" } }), nullptr);
    // Child 1 is the folder "Z" and child 0 the map "10 Kicks". The folder still comes first, so
    // the type decides before the name is looked at.
    EXPECT_LT (model::compareContentNodes (maps.getChild (1), maps.getChild (0)), 0);
    // Both are maps here, so the name decides, and 9 is less than 10 although '9' is the greater
    // character.
    EXPECT_LT (model::compareContentNodes (maps.getChild (2), maps.getChild (0)), 0);
}

TEST (ContentHandlers, MetadataAndStateTextsAreReadSafely)
{
    juce::ValueTree loop ("Loop");
    // An empty result means the text was applied. A JSON array becomes one property with its
    // entries joined by semicolons.
    EXPECT_EQ (model::applyContentMetadata (R"({"tags_genre":["techno","house"],"author":"me"})", loop), "");
    EXPECT_EQ (loop["tags_genre"].toString(), "techno;house");
    EXPECT_EQ (loop["author"].toString(), "me");
    // This is valid JSON, but its top level is an array and not an object with named values, so it
    // is refused.
    EXPECT_EQ (model::applyContentMetadata ("[1,2]", loop), "Corrupt or invalid meta data.");
    // Thousands of open brackets must end in the same error text and not in a parser that recurses
    // until the stack runs out.
    EXPECT_EQ (model::applyContentMetadata (juce::String::repeatedString ("[", 5000), loop), "Corrupt or invalid meta data.");
    // No text at all counts as no metadata, which is not an error.
    EXPECT_EQ (model::applyContentMetadata ("", loop), "");

    // Only an integer, or a text that is wholly an integer, within the accepted range is taken: 7
    // and "5" pass, while 8 is past the end. A double, a bool, a text too large for an int and a
    // void value all come back as 0, the value passed as second argument.
    const std::pair<juce::var, int> states[] = { { 7, 7 }, { "5", 5 }, { "", 0 }, { "x1", 0 }, { 2.0, 0 },
                                                 { true, 0 }, { 8, 0 }, { "99999999999", 0 }, { juce::var(), 0 } };
    for (const auto& [value, expected] : states)
        EXPECT_EQ (model::varToEnum (value, 0), expected) << value.toString();
}

TEST (ContentHandlers, LocationsFollowTheRootAndStayInsideTheirParents)
{
    Registry types;
    TemporaryFolder folder;
    auto root = types.rootAt (folder.get());
    juce::ValueTree user ("Folder", { { "name", "User" } });
    juce::ValueTree kit ("DrumKit", { { "name", "K" }, { "packed", false }, { "source_file", "K.qdkp" } });
    // A ValueTree is a handle to a shared node, so user and kit still refer to the nodes inside
    // the tree after this, and later property changes through them are seen by getDiskPath.
    user.appendChild (kit, nullptr);
    root.appendChild (user, nullptr);

    // The path is resource_path, then the folder's name, then the kit's source_file, which gives
    // User/K.qdkp below the temporary folder. The file need not exist for this.
    EXPECT_EQ (types.registry.getDiskPath (kit).getField (0), folder.getChildFile ("User/K.qdkp").getFullPathName());

    // Moving the root must move every location below it, so a path may not be remembered from the
    // call before.
    root.setProperty ("resource_path", folder.getChildFile ("Elsewhere").getFullPathName(), nullptr);
    EXPECT_EQ (types.registry.getDiskPath (kit).getField (0), folder.getChildFile ("Elsewhere/User/K.qdkp").getFullPathName());

    // Each of these would make the folder name mean something other than one level below its
    // parent: ".." climbs out, "." and the empty name stay where they are, "a/b" adds a level, and
    // "C:" holds a colon. The kit below then has no location at all.
    for (const auto* name : { "..", ".", "", "a/b", "C:" })
    {
        user.setProperty ("name", name, nullptr);
        EXPECT_EQ (types.registry.getDiskPath (kit).getKind(), model::ResourcePath::empty) << name;
    }

    // The folder gets its good name back first, so that the empty result below can only come from
    // source_file.
    user.setProperty ("name", "User", nullptr);
    kit.setProperty ("source_file", "../../etc/passwd", nullptr);
    EXPECT_EQ (types.registry.getDiskPath (kit).getKind(), model::ResourcePath::empty);
}

TEST (ContentHandlers, FolderOperationsReportTheirFailures)
{
    Registry types;
    TemporaryFolder folder;
    // Declared before anything is deleted and kept to the end of the test, so that the deletion at
    // the end uses a trash folder inside the temporary folder.
    platform::Trash::ScopedOverride trash (folder.getChildFile ("Trash"));
    auto root = types.rootAt (folder.get());
    juce::ValueTree user ("Folder", { { "name", "User" } });
    root.appendChild (user, nullptr);
    juce::ValueTree a ("Folder", { { "name", "A" } });
    user.appendChild (a, nullptr);
    const auto userFolder = folder.getChildFile ("User");
    auto& folders = *types.registry.getContentObjectOfClass<model::ContentObject_Folder>();

    // The node is in the tree but no folder was made for it yet. The failure must leave the node
    // where it is, or the tree would lose an entry without anything having been deleted.
    EXPECT_EQ (folders.deleteFromDisk (a), "Folder doesn't exist on disk");
    EXPECT_TRUE (a.getParent().isValid());

    // From here on the folder exists, so the refusals that follow are about the new name and not
    // about a missing folder.
    ASSERT_TRUE (userFolder.getChildFile ("A").createDirectory().wasOk());
    // A plain file, not a folder: the name is taken all the same, since both would need the same
    // path.
    ASSERT_TRUE (userFolder.getChildFile ("Taken").replaceWithText ("x"));
    EXPECT_EQ (folders.rename (a, "B:C"), "New name is not a valid folder name");
    EXPECT_EQ (folders.rename (a, juce::String::repeatedString ("n", 129)), "New name is not a valid folder name");
    EXPECT_EQ (folders.rename (a, ""), "No new folder name");
    EXPECT_EQ (folders.rename (a, "Taken"), "A folder already exists with this name");
    EXPECT_EQ (folders.rename (root, "X"), "Can't rename the root folder");
    // None of the refused renames may have touched the node, or its name would no longer lead to
    // the folder on disk.
    EXPECT_EQ (a["name"].toString(), "A");

    // A root of the tree is the content folder's own place: neither renamed nor deleted.
    EXPECT_EQ (folders.rename (user, "Mine"), "Can't rename the root folder");
    EXPECT_EQ (folders.deleteFromDisk (user), "Can't delete root model.");
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_TRUE (user.getParent().isValid());

    auto& shortcuts = *types.registry.getContentObjectOfClass<model::ContentObject_ShortcutFolder>();
    auto& additional = *types.registry.getContentObjectOfClass<model::ContentObject_AdditionalContentRoot>();
    EXPECT_EQ (shortcuts.rename (a, "X"), "@todo");
    EXPECT_EQ (shortcuts.deleteFromDisk (a), "@todo");

    auto extra = additional.createNodeFromFile (userFolder.getChildFile ("A"));
    EXPECT_EQ (additional.rename (extra, ""), "Invalid name");
    // Renaming an additional root changes only the name the node shows. The folder on disk keeps
    // its name, as the check for "A" below confirms.
    EXPECT_EQ (additional.rename (extra, "Renamed"), "");
    EXPECT_EQ (extra["name"].toString(), "Renamed");
    EXPECT_TRUE (userFolder.getChildFile ("A").isDirectory());
    EXPECT_EQ (additional.deleteFromDisk (extra), "Unable to delete.");
    // A folder that is missing gives an invalid node, so callers have to test the result before
    // they append it.
    EXPECT_FALSE (additional.createNodeFromFile (folder.getChildFile ("Missing")).isValid());

    // Success has two halves that must go together: the folder leaves its place on disk and the
    // node leaves its parent.
    ASSERT_EQ (folders.deleteFromDisk (a), "");
    EXPECT_FALSE (a.getParent().isValid());
    EXPECT_FALSE (userFolder.getChildFile ("A").exists());
}

TEST (ContentHandlers, FolderScanSkipsHiddenAndExtractedEntriesAndStopsWhenCancelled)
{
    Registry types;
    TemporaryFolder folder;
    // X.qdpk is a file, so the folder X_qdpk beside it counts as its extracted copy and is
    // skipped, and the file itself gives no child either. Y.qdpk is a folder, so Y_qdpk belongs to
    // no file and both are listed as ordinary folders.
    writeKitFile (folder.getChildFile ("X.qdpk"), "X");
    folder.getChildFile ("X_qdpk").createDirectory();
    folder.getChildFile ("Y.qdpk").createDirectory();
    folder.getChildFile ("Y_qdpk").createDirectory();
    folder.getChildFile (".hidden").createDirectory();
    writeKitFile (folder.getChildFile ("Sub/One.qdkp"), "One");
    folder.getChildFile ("Sub/Deeper").createDirectory();

    // Special files are never content: a FIFO would hold the scan in its open for ever.
    for (const auto* name : { "Sub/Trap.qdkp", "Sub/Trap.flx", "Sub/Trap.qnd", "Sub/Trap.qnmap2", "Trap.qkd" })
        ASSERT_EQ (::mkfifo (folder.getChildFile (name).getFullPathName().toRawUTF8(), 0600), 0) << name;

    auto& folders = *types.registry.getContentObjectOfClass<model::ContentObject_Folder>();
    juce::ValueTree node ("Folder", { { "name", "Top" } });
    // The fourth argument is the question whether to cancel; an empty function is accepted and
    // means the scan runs to its end.
    ASSERT_EQ (folders.scanFolder (node, folder.get(), true, {}, {}), "");
    EXPECT_EQ (childNames (node), "Sub,Y.qdpk,Y_qdpk");
    EXPECT_EQ (childNames (node.getChildWithProperty ("name", "Sub")), "Deeper,One");

    // The file the method is called on is the target and the argument is the link, so
    // Sub/Deeper/Loop leads back to the top. Following it would go round through
    // Sub/Deeper/Loop/Sub without end.
    ASSERT_TRUE (folder.get().createSymbolicLink (folder.getChildFile ("Sub/Deeper/Loop"), true));
    juce::ValueTree looped ("Folder");
    ASSERT_EQ (folders.scanFolder (looped, folder.get(), true, {}, {}), "");
    EXPECT_EQ (childNames (looped.getChildWithProperty ("name", "Sub")), "Deeper,One") << "a link back up is not followed";

    int checks = 0;
    juce::ValueTree cancelled ("Folder");
    // The first question is answered with no and the second with yes, so the scan has already
    // started when it is stopped. This also shows that it asks more than once.
    EXPECT_EQ (folders.scanFolder (cancelled, folder.get(), true, [&checks] { return ++checks > 1; }, {}),
               "File scan was cancelled");
    EXPECT_EQ (folders.scanFolder (cancelled, folder.getChildFile ("Missing"), true, {}, {}),
               "Folder does not exist: " + folder.getChildFile ("Missing").getFullPathName());
}

TEST (ContentHandlers, SequencePreviewShowsTheStepsOfEachChannel)
{
    Sequence sequence ("Groove", { 0, 8 });
    auto node = model::makeSequenceContentNode (*sequence.live.clip, false);
    const auto preview = node.getChild (0)["preview"].toString();
    // The preview has 32 characters and reads from right to left: step 0 is the last character, at
    // index 31, and step 8 is at index 31 - 8 = 23. Hence 23 zeros, a one, 7 zeros and a one.
    EXPECT_EQ (preview, juce::String::repeatedString ("0", 23) + "1" + juce::String::repeatedString ("0", 7) + "1");
    // A channel without notes still gives the full row of zeros, not an empty text.
    EXPECT_EQ (node.getChild (1)["preview"].toString(), juce::String::repeatedString ("0", 32));
    EXPECT_EQ (node.getChild (0)["category"].toString(), "kick");
    EXPECT_EQ (static_cast<int> (node.getChild (3)["index"]), 3);

    // The channel is shortened to two beats and the node made again. Only a lower bound of 16
    // characters is required of the preview, not an exact length.
    sequence.live.channel (0)->lengthBeats.setValue (2.0, nullptr);
    node = model::makeSequenceContentNode (*sequence.live.clip, false);
    EXPECT_GE (node.getChild (0)["preview"].toString().length(), 16);

    // This sequence node stands alone, without a parent or a root, so there is nothing to drag and
    // the description is void. The temporary Registry lives until the call has returned.
    EXPECT_TRUE (model::ContentObject_Sequence::makeDragDescription (juce::ValueTree ("Sequence"), Registry().registry).isVoid());
}

TEST (ContentIndex, FollowsNodesByTypeAndTellsItsListeners)
{
    model::ContentIndex index;
    juce::ValueTree folder ("Folder");
    for (int i = 0; i < 3; ++i)
        folder.appendChild (juce::ValueTree ("DrumKit", { { "name", juce::String (i) } }), nullptr);
    folder.appendChild (juce::ValueTree ("Sequence", { { "name", "S" } }), nullptr);
    folder.appendChild (juce::ValueTree ("Loop", { { "name", "L" } }), nullptr);
    // The tree is indexed before any listener exists, so the listeners below can learn of these
    // items only through their registration.
    index.addTree (folder);

    data::CallbackHandles handles;
    int kitsAdded = 0, kitsRemoved = 0, sequencesRemoved = 0, loops = 0;
    index.addTypeListener (handles, "DrumKit", [&] (juce::ValueTree&) { ++kitsAdded; }, [&] (juce::ValueTree&) { ++kitsRemoved; });
    index.addTypeListener (handles, "Sequence", [] (juce::ValueTree&) {}, [&] (juce::ValueTree&) { ++sequencesRemoved; });
    index.addTypeListener (handles, "Loop", [&] (juce::ValueTree&) { ++loops; }, [&] (juce::ValueTree&) { ++loops; });
    // Adding a listener reports the items already in the index, once for each of the three kits.
    EXPECT_EQ (kitsAdded, 3);

    // Only the index forgets this kit; it remains a child of the folder. The lookups below show
    // that its neighbour can still be found.
    index.removeTree (folder.getChild (1));
    EXPECT_EQ (index.findItemByProperty ("DrumKit", "name", "2")["name"].toString(), "2");
    EXPECT_FALSE (index.findItemByProperty ("DrumKit", "name", "1").isValid());

    index.removeTree (folder);
    // Kit "1" was reported when it was removed alone, so removing the whole folder reports only
    // "0" and "2". The total is 3 and not 4, although the folder still holds all three kits.
    EXPECT_EQ (kitsRemoved, 3);
    EXPECT_EQ (sequencesRemoved, 1);
    // Loops are not followed by the index, so neither callback runs, neither at registration nor
    // at removal.
    EXPECT_EQ (loops, 0);
    EXPECT_EQ (index.getNumItems ("DrumKit"), 0u);
    EXPECT_FALSE (index.getRandomItem ("DrumKit").isValid());
}

TEST (ContentIndex, RandomChannelPicksSkipEmptyChannelsAndAlternate)
{
    model::BrowserModel browser;
    // A reference, so the assignment below replaces the browser's own tree and not a copy.
    auto& tree = browser.getContentTree();
    tree = juce::ValueTree ("BrowserContentModel");
    juce::ValueTree sequence ("Sequence", { { "name", "S" } });
    // Only channels 0 and 3 can be picked for "kick": channel 1 has no step set, channel 2 is
    // spelt "Kick" and the category is compared with its case, and channel 4 is a snare.
    for (const auto& [category, preview] : std::vector<std::pair<const char*, const char*>> {
             { "kick", "0001" }, { "kick", "0000" }, { "Kick", "1" }, { "kick", "1000" }, { "snare", "" } })
        sequence.appendChild (juce::ValueTree ("SequenceChannel", { { "category", category }, { "preview", preview } }), nullptr);
    tree.appendChild (sequence, nullptr);

    std::vector<int> picks;
    for (int i = 0; i < 6; ++i)
        picks.push_back (browser.getRandomSequenceChannel ("kick").channelIndex);

    for (size_t i = 0; i < picks.size(); ++i)
        EXPECT_TRUE (picks[i] == 0 || picks[i] == 3);

    // A pick never repeats the one before it as long as there is another candidate. With two
    // candidates that means strict alternation, 0, 3, 0, 3 or the other way round.
    for (size_t i = 1; i < picks.size(); ++i)
        EXPECT_NE (picks[i], picks[i - 1]);

    // The only snare channel has an empty preview, so nothing can be picked and the index is -1.
    EXPECT_EQ (browser.getRandomSequenceChannel ("snare").channelIndex, -1);
}

TEST (ContentIndex, AListingSharedAmongThreadsKeepsTheOrderOfOneWalk)
{
    using namespace model::ids::content;
    // Mixes the three listed types by number: 6 and 21 are sequences because the test for 3 comes
    // first, 7 is a map and 8 is a kit. The name keeps the number for reading failures.
    const auto item = [] (int i) {
        return juce::ValueTree (i % 3 == 0 ? sequenceType : (i % 7 == 0 ? mapType : drumKitType), { { "name", i } });
    };

    // Wide folders, short runs at the top to be opened, items directly in a long run, and a chain of
    // folders deeper than the walk's split looks.
    juce::ValueTree wide ("BrowserContentModel"), flat ("BrowserContentModel"), deep ("BrowserContentModel");
    juce::ValueTree user ("Folder"), packs ("Folder");
    // The number runs on through all folders, three items to each: folder 0 holds 0, 1 and 2, with
    // 1 inside its inner folder, and folder 1 holds 3, 4 and 5. The inner folder lies between two
    // items, so a walk that left it for later would give a different order.
    for (int f = 0, i = 0; f < 1500; ++f)
    {
        juce::ValueTree folder ("Folder"), inner ("Folder");
        folder.appendChild (item (i++), nullptr);
        inner.appendChild (item (i++), nullptr);
        folder.appendChild (inner, nullptr);
        folder.appendChild (juce::ValueTree ("Folder"), nullptr);
        folder.appendChild (item (i++), nullptr);
        user.appendChild (folder, nullptr);
    }
    for (int p = 0; p < 3; ++p)
    {
        juce::ValueTree pack ("Folder");
        for (int i = 0; i < 5; ++i)
            pack.appendChild (item (p * 5 + i), nullptr);
        packs.appendChild (pack, nullptr);
    }
    wide.appendChild (item (1), nullptr);
    wide.appendChild (user, nullptr);
    wide.appendChild (packs, nullptr);
    wide.appendChild (item (3), nullptr);

    for (int i = 0; i < 3000; ++i)
        flat.appendChild (item (i), nullptr);

    // The handle moves down one level in each round while deep keeps the top, so the wide run of
    // folders ends up below seven nested ones.
    auto chain = deep;
    for (int level = 0; level < 7; ++level)
    {
        juce::ValueTree folder ("Folder");
        chain.appendChild (folder, nullptr);
        chain = folder;
    }
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree folder ("Folder");
        folder.appendChild (item (i), nullptr);
        chain.appendChild (folder, nullptr);
    }

    std::function<void (const juce::ValueTree&, std::map<juce::String, std::vector<juce::ValueTree>>&)> walk;
    // The plain walk in one thread that sets the expected order: depth first, children in their
    // order. A listed node is not entered, so nothing inside a kit or a sequence is listed.
    walk = [&] (const juce::ValueTree& node, std::map<juce::String, std::vector<juce::ValueTree>>& into)
    {
        if (node.hasType (sequenceType) || node.hasType (drumKitType) || node.hasType (mapType))
            return into[node.getType().toString()].push_back (node);
        for (const auto& child : node)
            walk (child, into);
    };

    for (const auto& [name, tree] :
         std::vector<std::pair<const char*, juce::ValueTree>> { { "wide", wide }, { "flat", flat }, { "deep", deep } })
    {
        // The listing already holds a kit before the walk begins. New items must go behind it, and
        // a listing that replaced its content would fail at the count and at index 0.
        const juce::ValueTree listedBefore ("DrumKit");
        std::map<juce::String, std::vector<juce::ValueTree>> expected { { "DrumKit", { listedBefore } } };
        walk (tree, expected);

        std::unordered_map<juce::String, std::vector<juce::ValueTree>> listed { { "DrumKit", { listedBefore } } };
        model::ContentIndex::listTree (tree, listed);
        for (const auto& [type, nodes] : expected)
        {
            ASSERT_EQ (listed[type].size(), nodes.size()) << name << " " << type;
            // Comparing two ValueTrees asks whether they are the same node, not whether they look
            // alike. This matters because item numbers, and so names, occur more than once in the
            // wide tree.
            for (size_t i = 0; i < nodes.size(); ++i)
                ASSERT_EQ (listed[type][i], nodes[i]) << name << " " << type << " at " << i;
        }
    }
}

TEST (ContentIndex, AWalkInStepsListsTheChannelsAsOneWalkDoes)
{
    // Folders within folders, kits (never walked into), sequences with and without steps.
    juce::ValueTree root ("BrowserContentModel");
    for (int f = 0; f < 6; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "F" + juce::String (f) } });
        juce::ValueTree inner ("Folder", { { "name", "Inner" } });
        for (int i = 0; i < 30; ++i)
        {
            juce::ValueTree kit ("DrumKit");
            kit.appendChild (juce::ValueTree ("SequenceChannel", { { "category", "kick" }, { "preview", "1" } }), nullptr);
            juce::ValueTree sequence ("Sequence", { { "name", "S" + juce::String (i) } });
            // A channel is left without steps when c + i is a multiple of 3. In sequence 0 that
            // empties channels 0, 3 and 6, which leaves 2 and 4 for "kick" and 1, 5 and 7 for
            // "snare".
            for (int c = 0; c < 8; ++c)
                sequence.appendChild (juce::ValueTree ("SequenceChannel", { { "category", c % 2 == 0 ? "kick" : "snare" },
                                                                            { "preview", (c + i) % 3 == 0 ? "0000" : "0100" } }),
                                      nullptr);
            (i % 2 == 0 ? folder : inner).appendChild (kit, nullptr);
            (i % 2 == 0 ? folder : inner).appendChild (sequence, nullptr);
        }
        // The inner folder is appended after the items of its parent, so in one walk its sequences
        // come after all of those that lie directly in the folder.
        folder.appendChild (inner, nullptr);
        root.appendChild (folder, nullptr);
    }

    model::PickableChannels whole;
    model::collectPickableChannels (root, whole);
    // The sequences alone give 480: four kick channels in each of 180 sequences make 720, and a
    // third of them have no steps. The bound only makes sure there is enough work to be split.
    ASSERT_GT (whole.byCategory["kick"].size(), 100u);

    // An end already passed: every call takes one short slice.
    model::PickableChannelsWalk walk;
    walk.start (root);
    // Starts at 1 because the call that finishes the walk returns true and is not counted in the
    // loop.
    int slices = 1;
    while (! walk.walkUntil (0.0))
        ++slices;
    EXPECT_GT (slices, 2);
    EXPECT_FALSE (walk.isWalking());
    const auto stepped = walk.takeChannels();

    EXPECT_EQ (stepped.sequences, whole.sequences);
    // Equal numbers of categories make the loop over whole complete: a category found only by the
    // walk in steps would otherwise go unnoticed.
    ASSERT_EQ (stepped.byCategory.size(), whole.byCategory.size());
    for (const auto& [category, channels] : whole.byCategory)
    {
        const auto& found = stepped.byCategory.at (category);
        ASSERT_EQ (found.size(), channels.size()) << category;
        for (size_t i = 0; i < channels.size(); ++i)
        {
            EXPECT_EQ (found[i].sequence, channels[i].sequence);
            EXPECT_EQ (found[i].index, channels[i].index);
        }
    }
}

TEST (ContentHandlers, KitNodesComeFromTheKitReadersAndDeletingStaysInsideTheKit)
{
    Registry types;
    TemporaryFolder folder;
    platform::Trash::ScopedOverride trash (folder.getChildFile ("Trash"));
    auto root = types.rootAt (folder.get());
    auto& kits = *types.registry.getContentObjectOfClass<model::ContentObject_DrumKit>();

    const auto content = folder.getChildFile ("Content");
    const auto kitFolder = content.getChildFile ("DrumKit_Old");
    // Lies beside the kit folder and not in it. The kit names it twice, once by climbing and once
    // by its absolute path.
    const auto precious = content.getChildFile ("precious.wav");
    ASSERT_TRUE (kitFolder.getChildFile ("Samples").createDirectory().wasOk());
    ASSERT_TRUE (kitFolder.getChildFile ("Samples/kick.wav").replaceWithText ("kick"));
    ASSERT_TRUE (precious.replaceWithText ("keep me"));
    ASSERT_TRUE (kitFolder.getChildFile ("Old.qkd").replaceWithText (
        "<drumkit_preset><DrumKit name=\"Old\"><Sample sample_path=\"kick.wav\"/>"
        "<Sample sample_path=\"../precious.wav\"/><Sample sample_path=\"" + precious.getFullPathName() + "\"/>"
        "</DrumKit></drumkit_preset>"));

    // The content folder becomes the root's place, so that the node's source_file, which starts
    // with the kit's own folder, leads to the kit.
    root.setProperty ("resource_path", content.getFullPathName(), nullptr);
    auto node = kits.createNodeFromFile (kitFolder);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node["source_file"].toString(), "DrumKit_Old/Old.qkd");
    // Stored paths keep their file name only: the kit can name nothing outside its own samples.
    EXPECT_EQ (childNames (node), "Samples/kick.wav,Samples/precious.wav,Samples/precious.wav");
    root.appendChild (node, nullptr);

    // Run only after the node was appended, since its location comes from its root. The kit's
    // folder goes as a whole, while the file that its samples named outside must survive.
    EXPECT_EQ (kits.deleteFromDisk (node), "");
    EXPECT_FALSE (kitFolder.exists());
    EXPECT_EQ (precious.loadFileAsString(), "keep me");
}
