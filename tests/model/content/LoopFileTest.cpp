/*
 * Exercises the saving, reading, renaming, listing and deletion of loop files, and the loading of
 * kits and loops into an application model. LoopFolder builds a source kit and sequence in a
 * temporary folder and saves them as a pack, whose keys and metadata are inspected through
 * PackFile before the file is read back as a kit and a clip. LiveApplication is the receiving side
 * for the loading tests. Many checks compare exact error texts, where an empty text stands for
 * success. Where a rename or delete is expected to succeed, a trash override is set up first and
 * has to stay alive until the last file operation.
 */
#include "ContentFixtures.h"

#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/ContentLoading.h"
#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/content/PackFile.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "platform/Trash.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using content_fixtures::Sequence;

// Adds numPads empty samples, then gives the paths to the first pads in order, so makeKit (4, two
// paths) leaves pads 2 and 3 untouched. There must be no more paths than pads, because getPad (i)
// is dereferenced without a check. Passing nullptr as the undo manager keeps this set-up out of
// any undo history.
std::unique_ptr<model::DrumKit> makeKit (int numPads, const juce::StringArray& paths, const juce::String& name = {})
{
    auto kit = std::make_unique<model::DrumKit>();
    for (int i = 0; i < numPads; ++i)
        kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);

    for (int i = 0; i < paths.size(); ++i)
        kit->getPad (i)->samplePath.setValue (paths[i], nullptr);

    kit->name.setValue (name, nullptr);
    return kit;
}

// The content is plain text rather than audio, which is enough here because the tests need a
// readable file whose bytes can be packed. The parent folder is created first, since src does not
// exist when LoopFolder writes its first sample.
juce::File writeSample (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// The pack is closed again on return, so callers can go on to rename or rewrite the file. A failed
// open is reported as a test failure and gives an empty set instead of a null dereference.
std::set<juce::String> keysOf (const juce::File& file)
{
    std::unique_ptr<model::PackFile> pack;
    std::set<juce::String> keys;
    EXPECT_TRUE (model::PackFile::open (file, pack).wasOk());
    if (pack != nullptr)
    {
        EXPECT_TRUE (pack->getKeys (keys).wasOk());
    }
    return keys;
}

// The folder is declared first, so it exists before the constructor writes samples into it and is
// destroyed after the kit that refers to them. Two of the four pads get a sample, and kit and
// sequence stay unnamed unless a test names them.
struct LoopFolder
{
    LoopFolder()
    {
        kit = makeKit (4, { writeSample (folder.getChildFile ("src/kick.wav"), "kick").getFullPathName(),
                            writeSample (folder.getChildFile ("src/snare.wav"), "snare").getFullPathName() });
        // 98 differs from the 120 a player shows when no tempo was loaded, so the tempo test can
        // tell the two apart.
        sequence.live.clip->bpmOriginal.setValue (98.0, nullptr);
    }

    // Uses EXPECT because gtest's fatal assertions cannot be used in a function that returns a
    // value. After a failed save the returned file is the empty juce::File.
    juce::File save (const juce::String& name, const juce::var& metadata = model::makeLoopMetadata ("me"))
    {
        juce::File file;
        const auto saved = model::saveLoopFile (name, metadata, *kit, *sequence.live.clip, folder.get(), file);
        EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        return file;
    }

    quarn_test::TemporaryFolder folder;
    std::unique_ptr<model::DrumKit> kit;
    Sequence sequence { {} };
};

/** An application with a full kit and a clip player holding one clip, as the processor has. */
struct LiveApplication
{
    // The default wrapper type 1 obeys hostBpmSync in the tempo test, in contrast to
    // standaloneWrapperType.
    explicit LiveApplication (int wrapperType = 1)
    {
        application.setWrapperType (wrapperType);
        // The application takes ownership of the groups added to it; kit and player are borrowed
        // pointers that are valid as long as the application lives.
        kit = application.addChildGroup (makeKit (model::DrumKit::numPads, {}), nullptr);
        player = application.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
    }

    model::Application application;
    model::DrumKit* kit = nullptr;
    model::ClipPlayer* player = nullptr;
};
} // namespace

TEST (LoopFile, SavedLoopHoldsKitSequenceAndMetadataUnderNamedPrefixes)
{
    LoopFolder loop;
    const auto file = loop.save ("Groove");
    EXPECT_EQ (file, loop.folder.getChildFile ("Groove.flx"));
    EXPECT_TRUE (model::loopExists ("Groove", loop.folder.get()));
    EXPECT_FALSE (model::loopExists ("Other", loop.folder.get()));

    // Unnamed kit and sequence take the loop's name.
    const auto keys = keysOf (file);
    // The lambda runs when the check fails and lists the keys that were found, so the message
    // shows what the save produced instead.
    EXPECT_TRUE (keys.count ("DrumKit_Groove/drumkit.model")) << juce::StringArray ([&] {
        juce::StringArray all;
        for (auto& k : keys) all.add (k);
        return all; }()).joinIntoString (",");
    EXPECT_TRUE (keys.count ("Sequence_Groove/sequence.model"));
    EXPECT_TRUE (keys.count ("meta_data"));

    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::open (file, pack).wasOk());
    EXPECT_EQ (pack->getDataType(), "Loop");
    juce::String metadata;
    ASSERT_TRUE (pack->getString ("meta_data", metadata).wasOk());
    const auto parsed = juce::JSON::parse (metadata);
    EXPECT_EQ (parsed["author"].toString(), "me");
    // Given just an author, makeLoopMetadata also fills in the genre list. It is compared as one
    // line of JSON text, so the order and spelling of the entries count.
    EXPECT_EQ (juce::JSON::toString (parsed["tags_genre"], true), R"(["techno", "house", "deep house", "tech house"])");
    pack.reset();

    // The source samples go; the loop still holds them.
    loop.folder.getChildFile ("src").deleteRecursively();
    std::unique_ptr<model::DrumKit> kit;
    std::unique_ptr<model::SequenceClip> clip;
    ASSERT_TRUE (model::readLoopFile (file, kit, clip).wasOk());
    ASSERT_NE (kit, nullptr);
    ASSERT_NE (clip, nullptr);
    // Sample paths of a loaded loop are pack locations of the form PACK|file|entry. Field 1 is the
    // loop file and field 2 the entry in it, such as DrumKit_Groove/Samples/kick.wav.
    const model::ResourcePath first (kit->getPad (0)->samplePath.getValue().toString());
    ASSERT_EQ (first.getKind(), model::ResourcePath::packEntry);
    EXPECT_EQ (first.getField (1), file.getFullPathName());
    EXPECT_TRUE (first.getField (2).startsWith ("DrumKit_Groove/Samples/")) << first.getField (2);
    EXPECT_NEAR (static_cast<double> (clip->bpmOriginal.getValue()), 98.0, 1e-4);
}

TEST (LoopFile, SaveRefusesIllegalNamesAndMissingFoldersAndKeepsTheOldLoop)
{
    LoopFolder loop;
    juce::File file;
    auto result = model::saveLoopFile ("a:b?", {}, *loop.kit, *loop.sequence.live.clip, loop.folder.get(), file);
    // The message ends with the offending characters in the order they occur, so a:b? gives :? at
    // the end.
    EXPECT_EQ (result.getErrorMessage(), "Loop name contains illegal filesystem characters: :?");
    result = model::saveLoopFile ("x", {}, *loop.kit, *loop.sequence.live.clip, loop.folder.getChildFile ("none"), file);
    EXPECT_EQ (result.getErrorMessage(), "Target folder does not exist");
    // Both refused saves left the output file as it was passed in, which is empty.
    EXPECT_EQ (file, juce::File());

    // A sample that exists but cannot be read fails the save; the earlier loop stays whole.
    const auto saved = loop.save ("Groove");
    const auto before = saved.getSize();
    const auto locked = loop.folder.getChildFile ("src/kick.wav");
    // Taking away the permissions leaves the file in place, so the save gets past a check for
    // existence and fails when it reads the bytes.
    ASSERT_TRUE (locked.setReadOnly (true));
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    result = model::saveLoopFile ("Groove", model::makeLoopMetadata ("me"), *loop.kit, *loop.sequence.live.clip,
                                  loop.folder.get(), file);
    chmod (locked.getFullPathName().toRawUTF8(), 0644);
    // Root can read a file whose mode is 0, so the save is expected to fail just for other users.
    // The two checks after this block hold either way.
    if (geteuid() != 0)
    {
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (file, juce::File());
    }
    EXPECT_EQ (saved.getSize(), before);
    // Counts the files directly in the folder: Groove.flx is one, while src is a directory and
    // does not count. A half-written file left by the failed save would make it two.
    EXPECT_EQ (loop.folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (LoopFile, KeysAreFoundByTheirEndings)
{
    struct Case { std::set<juce::String> keys; juce::String error, kit, sequence; };
    // Endings are matched with regard to case, so a/DRUMKIT.MODEL is no kit. Among several
    // candidates the first in the set's sorted order wins: a/drumkit.model before b/,
    // c/sequence.model before z/. When the lookup fails both outputs stay empty, even if one of
    // the two keys was there, as in the second and third cases.
    const Case cases[] = {
        { { "meta_data" }, "Invalid pack keys", {}, {} },
        { { "a/sequence.model", "meta_data" }, "Could not find Drum Kit", {}, {} },
        { { "a/drumkit.model", "meta_data" }, "Could not find Sequence", {}, {} },
        { { "b/drumkit.model", "a/drumkit.model", "z/sequence.model", "c/sequence.model" }, {}, "a/drumkit.model", "c/sequence.model" },
        { { "a/DRUMKIT.MODEL", "a/sequence.model" }, "Could not find Drum Kit", {}, {} },
    };

    for (const auto& c : cases)
    {
        juce::String kit, sequence;
        const auto result = model::findLoopKeys (c.keys, kit, sequence);
        EXPECT_EQ (result.getErrorMessage(), c.error);
        EXPECT_EQ (kit, c.kit);
        EXPECT_EQ (sequence, c.sequence);
    }
}

TEST (LoopFile, RenameWritesTheLoopAnewAndRefusesWhatItCannotRead)
{
    LoopFolder loop;
    // Renaming moves the old file to the trash. The override sends it into the temporary folder,
    // where it can be counted and the user's own trash stays untouched.
    platform::Trash::ScopedOverride trash (loop.folder.getChildFile ("Trash"));
    const auto file = loop.save ("Groove");
    // Reads the creation stamp inside a lambda so that the pack is closed before the renames below
    // work on the file.
    const auto created = juce::JSON::parse ([&] {
        std::unique_ptr<model::PackFile> pack;
        model::PackFile::open (file, pack);
        juce::String text;
        pack->getString ("meta_data", text);
        return text; }())["created"].toString();

    // The loop's present name is refused as well, since the target path is then the loop file
    // itself.
    EXPECT_EQ (model::renameLoopFile (file, "Groove").getErrorMessage(), "A file with the new name already exists.");
    EXPECT_EQ (model::renameLoopFile (file, "a/b").getErrorMessage(), "Invalid new file name");
    EXPECT_EQ (model::renameLoopFile (loop.folder.getChildFile ("none.flx"), "x").getErrorMessage(), "Not a valid Loop file");

    // The typed ending is recognised in capitals too, so the file becomes Beat.flx and not
    // Beat.FLX.flx. The kit, the clip and the key prefix nevertheless take the text as typed,
    // Beat.FLX, as the checks further down show.
    ASSERT_TRUE (model::renameLoopFile (file, "Beat.FLX").wasOk());
    EXPECT_FALSE (loop.folder.getChildFile ("Beat.FLX.flx").exists());
    EXPECT_FALSE (file.exists());
    const auto renamed = loop.folder.getChildFile ("Beat.flx");
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (loop.folder.getChildFile ("Trash").findChildFiles (juce::File::findFiles, true, "Groove.flx").size(), 1);

    loop.folder.getChildFile ("src").deleteRecursively();
    std::unique_ptr<model::DrumKit> kit;
    std::unique_ptr<model::SequenceClip> clip;
    ASSERT_TRUE (model::readLoopFile (renamed, kit, clip).wasOk());
    EXPECT_EQ (kit->name.getValue().toString(), "Beat.FLX");
    EXPECT_EQ (clip->name.getValue().toString(), "Beat.FLX");
    EXPECT_TRUE (keysOf (renamed).count ("DrumKit_Beat.FLX/Samples/kick.wav"));

    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::open (renamed, pack).wasOk());
    juce::String text;
    ASSERT_TRUE (pack->getString ("meta_data", text).wasOk());
    // The entries are written anew under the new name, but the creation stamp has to be carried
    // over from the old metadata.
    EXPECT_EQ (juce::JSON::parse (text)["created"].toString(), created);
}

TEST (LoopFile, LoopsWithoutMetadataOrSequenceAreHandledAsTheirDataAllows)
{
    quarn_test::TemporaryFolder folder;
    const auto noMetadata = folder.getChildFile ("NoMeta.flx");
    // The empty last argument leaves the metadata out. Reading needs a kit and a sequence and gets
    // by without it; renaming does not.
    content_fixtures::writeLoopFile (noMetadata, "Kit", { "Verse" }, {});
    std::unique_ptr<model::DrumKit> kit;
    std::unique_ptr<model::SequenceClip> clip;
    EXPECT_TRUE (model::readLoopFile (noMetadata, kit, clip).wasOk());
    EXPECT_EQ (model::renameLoopFile (noMetadata, "Other").getErrorMessage(), "Invalid Loop file: No metadata");

    const auto noSequence = folder.getChildFile ("NoSeq.flx");
    content_fixtures::writeLoopFile (noSequence, "Kit", {});
    EXPECT_EQ (model::readLoopFile (noSequence, kit, clip).getErrorMessage(), "Invalid Loop file");
    // The first read in this test filled kit, so finding it null here shows that a failed read
    // clears the pointer it was given.
    EXPECT_EQ (kit, nullptr);

    const auto corrupt = folder.getChildFile ("Corrupt.flx");
    // This text is valid JSON but an array, and rename wants an object with named properties.
    content_fixtures::writeLoopFile (corrupt, "Kit", { "Verse" }, "[1,2]");
    EXPECT_EQ (model::renameLoopFile (corrupt, "Other").getErrorMessage(), "Invalid Loop file: Corrupt metadata");
    EXPECT_TRUE (corrupt.existsAsFile());
}

//==============================================================================
TEST (SequenceAndLoopHandlers, ListRenameAndDelete)
{
    quarn_test::TemporaryFolder folder;
    platform::Trash::ScopedOverride trash (folder.getChildFile ("Trash"));
    model::ContentTypeRegistry registry;
    registry.registerStandardTypes();
    auto& sequences = *registry.getContentObjectOfClass<model::ContentObject_Sequence>();
    auto& loops = *registry.getContentObjectOfClass<model::ContentObject_Loop>();

    const auto content = folder.getChildFile ("Content");
    content_fixtures::writeSequenceFile (content.getChildFile ("Verse.QND"), "Verse");
    content_fixtures::writeLoopFile (content.getChildFile ("Groove.flx"), "Kit", { "Verse", "Chorus" });
    EXPECT_TRUE (sequences.canHandleFile (content.getChildFile ("Verse.QND")));
    // A folder whose name has the right ending is still not a sequence file, whereas the capital
    // ending of Verse.QND is accepted.
    content.getChildFile ("Dir.qnd").createDirectory();
    EXPECT_FALSE (sequences.canHandleFile (content.getChildFile ("Dir.qnd")));

    auto loop = loops.createNodeFromFile (content.getChildFile ("Groove.flx"));
    ASSERT_TRUE (loop.isValid());
    // One child for the kit and one for each of the two sequences. The sequences come in key
    // order, so Chorus precedes Verse although it was written second.
    ASSERT_EQ (loop.getNumChildren(), 3);
    EXPECT_EQ (loop.getChild (0).getType().toString(), "DrumKit");
    EXPECT_EQ (loop.getChild (1)["name"].toString(), "Chorus");
    EXPECT_EQ (loop.getChild (2)["pack_key"].toString(), "Sequence_Verse/sequence.model");
    EXPECT_EQ (loop["author"].toString(), "me");

    content_fixtures::writeLoopFile (content.getChildFile ("Bare.flx"), "Kit", { "Verse" }, {});
    // Without metadata no browser node is made, even though readLoopFile accepts a loop of that
    // kind.
    EXPECT_FALSE (loops.createNodeFromFile (content.getChildFile ("Bare.flx")).isValid());

    // The root holds the content folder in resource_path, while its nodes keep a bare file name
    // such as Intro.qnd in source_file.
    juce::ValueTree tree ("BrowserContentModel", { { "resource_path", content.getFullPathName() }, { "model_version", 20221004 } });
    auto sequence = sequences.createNodeFromFile (content.getChildFile ("Verse.QND"));
    ASSERT_TRUE (sequence.isValid());
    tree.appendChild (sequence, nullptr);
    tree.appendChild (loop, nullptr);

    // The handlers return an error text, so an empty string means success. The new file gets the
    // ending in small letters, whatever the old one had.
    EXPECT_EQ (sequences.rename (sequence, "Intro"), "");
    EXPECT_TRUE (content.getChildFile ("Intro.qnd").existsAsFile());
    EXPECT_EQ (sequence["source_file"].toString(), "Intro.qnd");

    EXPECT_EQ (loops.rename (loop, "Beat"), "");
    EXPECT_EQ (loop["name"].toString(), "Beat");
    // The renamed file is written anew with the loop's kit and its first sequence.
    ASSERT_EQ (loop.getNumChildren(), 2);
    EXPECT_EQ (loop.getChild (0)["pack_key"].toString(), "DrumKit_Beat/drumkit.model");
    EXPECT_EQ (loop.getChild (1)["name"].toString(), "Beat");
    // ValueTree is a handle to shared data, so loop shows the changes the handler made. The node
    // has to stay in its tree while its properties and children are replaced.
    EXPECT_EQ (loop.getParent(), tree);
    EXPECT_TRUE (content.getChildFile ("Beat.flx").existsAsFile());
    EXPECT_FALSE (content.getChildFile ("Groove.flx").exists());

    EXPECT_EQ (loops.deleteFromDisk (loop), "");
    EXPECT_FALSE (content.getChildFile ("Beat.flx").exists());
    EXPECT_FALSE (tree.getChildWithProperty ("name", "Beat").isValid());

    // A node marked as not self-contained stands for a folder-based loop, which both handlers turn
    // down with a message of their own.
    juce::ValueTree legacy ("Loop", { { "name", "Old" }, { "self_contained", false } });
    EXPECT_EQ (loops.deleteFromDisk (legacy), "Not implemented for old folder-based Loops");
    EXPECT_EQ (loops.rename (legacy, "New"), "Only renaming FLX loops is supported.");

    EXPECT_EQ (sequences.deleteFromDisk (sequence), "");
    EXPECT_FALSE (tree.getChildWithProperty ("name", "Verse").isValid());
}

//==============================================================================
TEST (ContentLoading, AKitFillsThePadsKeepsEachBusAndLeavesTheMapSelectPad)
{
    LiveApplication live;
    // Gives each pad a path with its own number and the bus pad % 16, so pad 20 holds /old/20.wav
    // on bus 4 and leftovers can be traced to their pad.
    for (int pad = 0; pad < model::DrumKit::numPads; ++pad)
    {
        live.kit->getPad (pad)->samplePath.setValue ("/old/" + juce::String (pad) + ".wav", nullptr);
        live.kit->getPad (pad)->audioOutputChannel.setValue (pad % 16, nullptr);
    }

    auto loaded = makeKit (16, { "/new/a.wav", "/new/b.wav" }, "New Kit");
    // Pad 1 of the live kit is on bus 1, so a load that took over this 9 would show up in the bus
    // check below.
    loaded->getPad (1)->audioOutputChannel.setValue (9, nullptr);
    loaded->getPad (1)->featureVector = { 1.0, 2.0 };

    // Attached after the old pads were set up without an undo manager, so undoing the one
    // transaction brings back the old kit and not an empty one.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    live.application.registerIDs (registry);
    live.application.setUndoManager (&undo);
    undo.beginTransaction ("Load kit", false);
    ASSERT_TRUE (model::loadDrumKitIntoApplication (*loaded, live.application, nullptr).wasOk());

    EXPECT_EQ (live.kit->name.getValue().toString(), "New Kit");
    EXPECT_EQ (live.kit->getPad (1)->samplePath.getValue().toString(), "/new/b.wav");
    EXPECT_EQ (live.kit->getPad (1)->featureVector, (std::vector<double> { 1.0, 2.0 }));
    // Pad 2 exists in the loaded kit but has no sample, and pad 63 lies beyond its 16 pads; both
    // must end up empty. Pad 64, the map select pad, keeps its old sample.
    EXPECT_EQ (live.kit->getPad (2)->samplePath.getValue().toString(), "");
    EXPECT_EQ (live.kit->getPad (63)->samplePath.getValue().toString(), "");
    EXPECT_EQ (live.kit->getPad (model::DrumKit::mapSelectPad)->samplePath.getValue().toString(), "/old/64.wav");
    for (int pad = 0; pad < model::DrumKit::numPlayablePads; ++pad)
        EXPECT_EQ (static_cast<int> (live.kit->getPad (pad)->audioOutputChannel.getValue()), pad % 16) << pad;

    undo.undo();
    // Pad 20 is one the load had cleared because the new kit has no such pad, so undo must restore
    // cleared pads as well as replaced ones.
    EXPECT_EQ (live.kit->getPad (20)->samplePath.getValue().toString(), "/old/20.wav");

    model::Application empty;
    EXPECT_EQ (model::loadDrumKitIntoApplication (*loaded, empty, nullptr).getErrorMessage(),
               "Internal error: No existing drum kit to load into");
}

TEST (ContentLoading, LocationsPickTheirReader)
{
    quarn_test::TemporaryFolder folder;
    LiveApplication live;
    content_fixtures::writeKitFile (folder.getChildFile ("Kit.QDKP"), "Packed Kit");

    struct Case { juce::String location, error, kitName; };
    // An error of * accepts a failure with whatever text, and an empty kitName means the live kit
    // must still be called "before".
    const Case cases[] = {
        { "", "No resource to load", "" },
        { "URL|https://x.org|/tmp|k|wav", "Can't handle this resource type", "" },
        { folder.getChildFile ("Kit.QDKP").getFullPathName(), "", "Packed Kit" },
        { "PACK|" + folder.getChildFile ("Kit.QDKP").getFullPathName() + "|drumkit.model", "", "Packed Kit" },
        { "PACK|" + folder.getChildFile ("none.qdkp").getFullPathName() + "|drumkit.model", "*", "" },
        { folder.get().getFullPathName(), "*", "" },
    };

    for (const auto& c : cases)
    {
        // The application is shared by the cases, so the name is reset to keep an earlier load
        // from passing for a later one.
        live.kit->name.setValue ("before", nullptr);
        const auto result = model::loadDrumKitResource (c.location, live.application, nullptr);
        if (c.error == "*")
            EXPECT_TRUE (result.failed()) << c.location;
        else
            EXPECT_EQ (result.getErrorMessage(), c.error) << c.location;
        EXPECT_EQ (live.kit->name.getValue().toString(), c.kitName.isEmpty() ? "before" : c.kitName) << c.location;
    }
}

TEST (ContentLoading, ALoopReplacesTheClipsAndSetsTheTempoOnlyWhenNotSynced)
{
    LoopFolder loop;
    loop.kit->name.setValue ("Loop Kit", nullptr);
    const auto file = loop.save ("Groove");

    struct Case { int wrapperType; bool hostSync; double expectedBpm; juce::String location; };
    // 120 is the tempo the player has when the loop's tempo is not applied. That happens in the
    // first case alone, with type 1 and host sync on; with sync off, or in the standalone
    // application, the loop's 98 is taken.
    const Case cases[] = {
        { 1, true, 120.0, file.getFullPathName() },
        { 1, false, 98.0, file.getFullPathName() },
        { model::Application::standaloneWrapperType, true, 98.0, file.getFullPathName() },
        // A pack location of a loop loads the whole loop, whatever its entry says.
        { 1, false, 98.0, "PACK|" + file.getFullPathName() + "|anything" },
    };

    for (const auto& c : cases)
    {
        LiveApplication live (c.wrapperType);
        // Makes two clips in the player, so the count of one after loading proves that the old
        // clips were replaced rather than added to.
        live.player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);
        live.player->hostBpmSync.setValue (c.hostSync, nullptr);

        const auto result = model::loadLoopResource (model::ResourcePath (c.location), live.application, nullptr);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (live.kit->name.getValue().toString(), "Loop Kit");
        EXPECT_EQ (live.player->getChildrenOfType<model::SequenceClip>().size(), 1u);
        EXPECT_NEAR (static_cast<double> (live.player->bpm.getValue()), c.expectedBpm, 1e-4) << c.location;
    }

    LiveApplication live;
    EXPECT_EQ (model::loadLoopResource (model::ResourcePath ("URL|a|b|c|d"), live.application, nullptr).getErrorMessage(),
               "Can't handle this resource type");
    // No such folder exists, yet the message names the missing kit and not the missing folder.
    EXPECT_EQ (model::loadLoopFromPath (loop.folder.getChildFile ("Loop_None"), live.application, nullptr).getErrorMessage(),
               "Could not find Drum Kit inside Loop");
}
