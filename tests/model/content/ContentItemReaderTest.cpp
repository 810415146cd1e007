/*
 * Checks that the reader which builds item nodes directly gives the same nodes as the handlers
 * that go through the model objects, and that the parallel build based on prepared nodes agrees
 * with a plain folder scan. One table of cases drives most of it: each case writes a file or
 * folder, good or damaged, and says whether a node should come out. The first tests compare the
 * two ways file by file, and the later ones write the whole table several times into a content
 * folder and build, cancel or store the result. The helpers at the top write trees in binary or
 * XML form, bare or inside a pack, so that a case can hold values the model objects would not
 * write themselves.
 */
#include "ContentFixtures.h"

#include "data/InputGuard.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentFolderHandlers.h"
#include "model/content/ContentItemHandlers.h"
#include "model/content/PreparedContentNodes.h"
#include "support/TestHelpers.h"

#include <filesystem>
#include <functional>

// The reader that builds kit, sequence and loop nodes without model objects must give the
// very node the handlers give through the model objects, for good files and bad ones alike.
namespace
{
using namespace content_fixtures;
using quarn_test::TemporaryFolder;

// A failed ASSERT leaves only the function it stands in, so a caller carries on after a failed
// write and the test fails as a whole later. ASSERT also requires these helpers to return void.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Stores the bytes as they are under the key, whether or not they form a model, which is how the
// noise cases come about. The pack is released on return, before the file is read by anyone else.
void writePackedModel (const juce::File& file, const juce::String& dataType, const juce::String& key, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (file, dataType, pack).wasOk());
    ASSERT_TRUE (pack->setData (key, bytes.getData(), bytes.getSize(), true).wasOk());
}

juce::MemoryBlock binaryTree (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock xmlTree (const juce::ValueTree& tree)
{
    const auto text = tree.toXmlString();
    // The size is that of the UTF-8 bytes without the terminating zero, so the stored text ends
    // with the XML itself.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void writeKitTree (const juce::File& file, const juce::ValueTree& preset, bool asXml = false)
{
    writePackedModel (file, "DrumKit", "drumkit.model", asXml ? xmlTree (preset) : binaryTree (preset));
}

// A void start leaves the property out altogether, which is a different case from a start that
// holds an unusable value.
juce::ValueTree makeNote (const juce::var& start)
{
    juce::ValueTree note ("Note", { { "end", 100 }, { "note", 36 }, { "velocity", 1.0 } });
    if (! start.isVoid())
        note.setProperty ("start", start, nullptr);
    return note;
}

/** A "SequenceData" tree with one channel of notes at the starts, each property given as stored. */
juce::ValueTree makeSequenceData (const juce::NamedValueSet& clipProperties, const juce::NamedValueSet& channelProperties,
                                  const std::vector<juce::var>& starts, int dataVersion = 2021030200)
{
    // Properties are set one by one with the type they were given, so a number stored as text
    // stays text in the file.
    juce::ValueTree clip ("SequenceClip");
    for (const auto& property : clipProperties)
        clip.setProperty (property.name, property.value, nullptr);

    juce::ValueTree channel ("SequenceChannel");
    for (const auto& property : channelProperties)
        channel.setProperty (property.name, property.value, nullptr);
    for (const auto& start : starts)
        channel.appendChild (makeNote (start), nullptr);

    clip.appendChild (channel, nullptr);
    // A second channel that has a category but no notes and no length, so each sequence made here
    // also covers the missing values.
    clip.appendChild (juce::ValueTree ("SequenceChannel", { { "target_category", "snare" } }), nullptr);

    // The version of the surrounding data is separate from the one a clip may carry in its own
    // properties; the cases set them apart to test both.
    juce::ValueTree data ("SequenceData", { { "schema_version", dataVersion } });
    data.appendChild (clip, nullptr);
    return data;
}

// Hangs each new child below the last one, so levels = 70 gives a chain 70 deep under top. The
// node handle wanders down while top keeps the start, and the tree is changed in place.
juce::ValueTree nestedDeeply (juce::ValueTree top, const juce::Identifier& type, int levels)
{
    auto node = top;
    for (int i = 0; i < levels; ++i)
    {
        juce::ValueTree child (type);
        node.appendChild (child, nullptr);
        node = child;
    }
    return top;
}

// One item to write and what to expect of it. The write function gets the full path, which for
// first-generation kits is the kit's folder and not a file; readable says whether a valid node
// should come out.
struct ItemCase
{
    const char* name;
    const char* fileName;
    std::function<void (const juce::File&)> write;
    bool readable;
};

std::vector<ItemCase> makeItemCases()
{
    // Wraps a kit in a preset of a fixed version, so that the version of the kit itself, or its
    // absence, is what a case tests. The cases capture this by value because they run after this
    // function has returned, when a reference to it would dangle.
    const auto currentKit = [] (juce::ValueTree kit)
    {
        juce::ValueTree preset ("drumkit_preset", { { "schema_version", 2021030200 } });
        preset.appendChild (kit, nullptr);
        return preset;
    };

    return {
        { "packed kit", "Kit.qdkp", [] (const juce::File& f) { writeKitFile (f, "Kit", { "Kick.wav", "Sub/Snare.wav", "" }); }, true },
        { "kit stored as XML", "Xml.qdkp", [] (const juce::File& f) { writeKitTree (f, makeKitModel ("Xml", { "Hat.wav" }), true); }, true },
        { "kit of the first schema gets its pads and outputs", "Old.qdkp",
          [currentKit] (const juce::File& f)
          {
              // The kit carries no schema_version of its own and has only three pads, so the
              // upgrade has to add what is missing, and both ways of reading have to add the same.
              juce::ValueTree kit ("DrumKit", { { "name", "Old" }, { "multi_audio_output", true } });
              for (int pad = 0; pad < 3; ++pad)
                  kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", "Pad " + juce::String (pad) + ".wav" },
                                                                { "sample_catagory", "snare" } }),
                                   nullptr);
              writeKitTree (f, currentKit (kit));
          },
          true },
        { "kit with odd values, strangers and a pad too new", "Odd.qdkp",
          [currentKit] (const juce::File& f)
          {
              // The name is a number and not a text, and the kit's version differs from that of
              // the preset around it.
              juce::ValueTree kit ("DrumKit", { { "name", 42 }, { "schema_version", 2022011700 } });
              kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", "A.wav" }, { "sample_colour", juce::int64 (0xff336699) },
                                                            { "sample_catagory", 7 }, { "schema_version", 2024011200 } }),
                               nullptr);
              // A child of an unknown type between two pads, and further down a kit inside the
              // kit: both readers must agree on what they pass over, since a difference would
              // shift the pads that follow.
              kit.appendChild (juce::ValueTree ("Stranger", { { "sample_path", "B.wav" } }), nullptr);
              // Too new a version on a single pad still leaves the kit readable, while the same
              // version on the kit itself, in the next case, makes the whole file unreadable.
              kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", "C.wav" }, { "schema_version", 2099000000 } }), nullptr);
              kit.appendChild (juce::ValueTree ("DrumKit", { { "name", "Inner" } }), nullptr);
              kit.appendChild (juce::ValueTree ("Sample", { { "sample_path", "D.wav" }, { "shape", "not a number" } }), nullptr);
              writeKitTree (f, currentKit (kit));
          },
          true },
        { "kit newer than the program", "New.qdkp",
          [currentKit] (const juce::File& f) { writeKitTree (f, currentKit (juce::ValueTree ("DrumKit", { { "schema_version", 2099000000 } }))); },
          false },
        { "kit with more pads than a kit holds", "Many.qdkp",
          [] (const juce::File& f)
          {
              // With 80 pads the kit is refused as a whole; it is not cut down to the number that
              // fits.
              juce::StringArray paths;
              for (int i = 0; i < 80; ++i)
                  paths.add ("P" + juce::String (i) + ".wav");
              writeKitTree (f, makeKitModel ("Many", paths));
          },
          false },
        { "kit nested too deeply", "Deep.qdkp",
          [currentKit] (const juce::File& f)
          { writeKitTree (f, currentKit (nestedDeeply (juce::ValueTree ("DrumKit", { { "name", "Deep" } }), "Sample", 70))); },
          false },
        { "kit pack without a model", "Empty.qdkp",
          [] (const juce::File& f)
          {
              // The pack is sound and of the right data type, but nothing is stored under the
              // model's key, so opening succeeds and only the lookup fails.
              std::unique_ptr<model::PackFile> pack;
              ASSERT_TRUE (model::PackFile::create (f, "DrumKit", pack).wasOk());
          },
          false },
        { "kit model that is not a tree", "Noise.qdkp", [] (const juce::File& f) { writePackedModel (f, "DrumKit", "drumkit.model", { "\x01\x02garbage", 9 }); }, false },
        { "kit file of random bytes", "Random.qdkp", [] (const juce::File& f) { writeBytes (f, { "SQLite format 3\0\x10\x00", 19 }); }, false },
        { "truncated kit file", "Cut.qdkp",
          [] (const juce::File& f)
          {
              // Written as a good kit first and then cut to half its size, so the file starts as a
              // real pack does and the damage shows only further in.
              writeKitFile (f, "Cut");
              juce::MemoryBlock bytes;
              ASSERT_TRUE (f.loadFileAsData (bytes));
              bytes.setSize (bytes.getSize() / 2);
              writeBytes (f, bytes);
          },
          false },
        { "first-generation kit folder", "DrumKit_Legacy", [] (const juce::File& f) { writeLegacyKit (f.getChildFile ("Legacy.qkd"), "Legacy"); }, true },
        { "first-generation kit with a path leading out", "DrumKit_Escape",
          [] (const juce::File& f)
          {
              // The kit stays readable: one path that leads out does not spoil the rest, and both
              // ways of reading have to treat that path alike.
              f.createDirectory();
              ASSERT_TRUE (f.getChildFile ("Escape.qkd").replaceWithText (makeKitModel ("Escape", { "../../etc/passwd", "Ok.wav" }).toXmlString()));
          },
          true },
        { "sequence file", "Groove.qnd", [] (const juce::File& f) { writeSequenceFile (f, "Groove", { 0, 3, 8, 31 }); }, true },
        { "sequence without a name takes the file's", "Unnamed.qnd",
          [] (const juce::File& f) { writeBytes (f, binaryTree (makeSequenceData ({}, { { "target_category", "kick" } }, { 0, 960 }))); }, true },
        { "sequence stored as XML", "Xml.qnd",
          [] (const juce::File& f) { writeBytes (f, xmlTree (makeSequenceData ({ { "name", "X" } }, {}, { 0, 480 }))); }, true },
        { "sequence lengths and starts outside their limits", "Limits.qnd",
          [] (const juce::File& f)
          {
              // The starts cover a negative number, a number stored as text, one far too large, a
              // bool, a text that is no number and a note without any start. With the clip too
              // long, the channel of length zero and a number as category, the sequence is still
              // readable.
              writeBytes (f, binaryTree (makeSequenceData ({ { "name", "Limits" }, { "length_beats", 5000.0 } },
                                                           { { "length_beats", 0.0 }, { "target_category", 3 } },
                                                           { -5, "1920", 1.0e12, true, "junk", juce::var() })));
          },
          true },
        { "sequence lengths that are no numbers", "Text.qnd",
          [] (const juce::File& f)
          {
              // One length is a text without a number and the other the text "2.5", so the two
              // ways of reading must agree on what a text is worth where a number is expected.
              writeBytes (f, binaryTree (makeSequenceData ({ { "length_beats", "abc" } }, { { "length_beats", "2.5" } }, { 0, 240 })));
          },
          true },
        { "sequence of the first schema is upgraded", "Old.qnd",
          [] (const juce::File& f)
          {
              // The clip has an old version while the data around it has the current one, so the
              // upgrade depends on the clip's own property. The starts are unsorted and 960 comes
              // twice, so neither order nor uniqueness can be taken for granted.
              writeBytes (f, binaryTree (makeSequenceData ({ { "schema_version", 1100 }, { "step_resolution", 7 } }, {}, { 960, 0, 960, 480 })));
          },
          true },
        { "sequence data newer than the program", "New.qnd",
          [] (const juce::File& f) { writeBytes (f, binaryTree (makeSequenceData ({}, {}, { 0 }, 2099000000))); }, false },
        { "sequence clip newer than the program", "NewClip.qnd",
          [] (const juce::File& f) { writeBytes (f, binaryTree (makeSequenceData ({ { "schema_version", 2099000000 } }, {}, { 0 }))); }, false },
        { "sequence without a clip", "NoClip.qnd", [] (const juce::File& f) { writeBytes (f, binaryTree (juce::ValueTree ("SequenceData"))); }, false },
        { "sequence nested too deeply", "Deep.qnd",
          [] (const juce::File& f)
          {
              // As deep as the nested kit above, but in a bare binary tree, where no pack lies
              // between the file and the tree reader.
              juce::ValueTree data ("SequenceData");
              data.appendChild (nestedDeeply (juce::ValueTree ("SequenceClip"), "SequenceChannel", 70), nullptr);
              writeBytes (f, binaryTree (data));
          },
          false },
        { "truncated sequence file", "Cut.qnd",
          [] (const juce::File& f)
          {
              auto bytes = binaryTree (makeSequenceData ({ { "name", "Cut" } }, {}, { 0, 480, 960 }));
              // Only the last seven bytes are missing, so nearly all of the tree can be read
              // before the end is found too early. A node made from the part that was read would
              // be wrong here.
              bytes.setSize (bytes.getSize() - 7);
              writeBytes (f, bytes);
          },
          false },
        { "empty sequence file", "Empty.qnd", [] (const juce::File& f) { writeBytes (f, {}); }, false },
        { "loop file", "Groove.flx", [] (const juce::File& f) { writeLoopFile (f, "Groove Kit", { "Verse", "Chorus" }); }, true },
        { "loop file with damaged members", "Broken.flx",
          [] (const juce::File& f)
          {
              // Starts from a good loop file and then adds a kit and a sequence that cannot be
              // read. The item must stay readable, since damage in one member does not condemn the
              // others.
              writeLoopFile (f, "Good Kit", { "Good" });
              std::unique_ptr<model::PackFile> pack;
              ASSERT_TRUE (model::PackFile::open (f, pack, model::PackFile::Access::readWrite).wasOk());
              const char noise[] = "\x0b\x00\x00\x00not a tree";
              // The size is that of the whole array, including the zero that ends the literal.
              ASSERT_TRUE (pack->setData ("DrumKit_Bad/drumkit.model", noise, sizeof (noise), true).wasOk());
              ASSERT_TRUE (pack->setData ("Sequence_Bad/sequence.model", noise, sizeof (noise), true).wasOk());
          },
          true },
    };
}

// GoogleTest makes a new fixture for each test, so every test starts with a fresh registry and an
// empty temporary folder, and file names may be used again.
struct ContentItemReading : ::testing::Test
{
    ContentItemReading() { registry.registerStandardTypes(); }

    model::ContentTypeRegistry registry;
    TemporaryFolder folder;
};

TEST_F (ContentItemReading, GivesTheNodesOfTheModelObjectsForEveryKindOfItemAndDamage)
{
    // One reader serves all cases in turn, so anything a damaged file leaves behind in it would
    // show up as a difference in a later case.
    model::ContentItemReader reader;

    for (const auto& item : makeItemCases())
    {
        SCOPED_TRACE (item.name);
        const auto file = folder.get().getChildFile (item.fileName);
        item.write (file);

        // The handler is looked up after the item was written, because kits of the first
        // generation are folders and have to exist before they can be told from plain ones.
        const auto* handler = registry.findContentObjectForFile (file);
        ASSERT_NE (handler, nullptr);
        // Had the folder handler claimed the item, the comparison below would hold without any
        // kit, sequence or loop having been read.
        ASSERT_NE (handler->getContentType().toString(), "Folder");

        const auto expected = handler->createNodeFromFile (file);
        const auto plain = reader.createNodeFromFile (*handler, file);

        // Two invalid nodes count as equivalent, so without this check a case would pass when both
        // ways fail on a file that should be readable.
        EXPECT_EQ (expected.isValid(), item.readable);
        // Compares type, properties and children all the way down, not the identity of the nodes,
        // as the two are built separately.
        EXPECT_TRUE (plain.isEquivalentTo (expected)) << "model objects:\n"
                                                      << expected.toXmlString() << "\nplain reader:\n"
                                                      << plain.toXmlString();
    }
}

TEST_F (ContentItemReading, OneReaderReadsFileAfterFileWithoutCarryingValuesOver)
{
    // The reader asks the same kept objects for every file: a value one file sets must not
    // stand in for a value the next file leaves out.
    const auto first = folder.get().getChildFile ("First.qnd");
    const auto second = folder.get().getChildFile ("Second.qnd");
    // The first file sets the name, both lengths and the category; the second leaves all of them
    // out. A length of 16 or the name "First" in the second node would be a value carried over.
    writeBytes (first, binaryTree (makeSequenceData ({ { "name", "First" }, { "length_beats", 16.0 } },
                                                     { { "length_beats", 16.0 }, { "target_category", "kick" } }, { 0 })));
    writeBytes (second, binaryTree (makeSequenceData ({}, {}, { 0 })));

    const auto* handler = registry.findContentObjectForFile (second);
    ASSERT_NE (handler, nullptr);

    model::ContentItemReader reader;
    // The node is not needed; the call is made for what it leaves behind in the reader.
    reader.createNodeFromFile (*handler, first);
    EXPECT_TRUE (reader.createNodeFromFile (*handler, second).isEquivalentTo (handler->createNodeFromFile (second)));
}

/** A content folder of every kind of item, good and damaged, in enough folders that the build
    reads it on several threads. */
void populateMixedFolder (const juce::File& content)
{
    const auto cases = makeItemCases();
    for (int copy = 0; copy < 6; ++copy)
        for (size_t i = 0; i < cases.size(); ++i)
            cases[i].write (content.getChildFile ("User/Set " + juce::String (copy) + "/" + juce::String (static_cast<int> (i)) + " "
                                                  + cases[i].fileName));
}

TEST_F (ContentItemReading, ParallelBuildMakesTheTreeOfTheFolderScanAndCountsEveryFile)
{
    const auto content = folder.get().getChildFile ("Content");
    populateMixedFolder (content);

    // The vector has no lock, so the test relies on progress being reported by one thread at a
    // time, even though the files are read on several.
    std::vector<std::pair<int, int>> calls;
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.getFullPathName() } });
    // An empty text means the build finished. The question whether to cancel is always answered
    // with no here.
    ASSERT_EQ (model::buildContentRoots (registry, root, content, [] { return false; },
                                         [&calls] (int done, int total) { calls.emplace_back (done, total); }),
               "");

    // Scanned after the build, which adds the standard folders the scan should find too.
    const auto user = content.getChildFile ("User");
    // A folder handler of its own that uses the same registry, and so the same item handlers as
    // the build.
    const model::ContentObject_Folder folders (registry);
    // The folder's own node is made first, as scanFolder only fills the node it is given with
    // children.
    auto scanned = folders.createNodeFromFile (user);
    ASSERT_EQ (folders.scanFolder (scanned, user, true, [] { return false; }, {}), "");

    // getChildWithName looks for the type and not for the name property, so this is the root's
    // first child of type Folder, the one for User.
    EXPECT_TRUE (root.getChildWithName ("Folder").isEquivalentTo (scanned));
    // An ASSERT, because calling back() on an empty vector in the next check would be undefined.
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back().first, calls.back().second);
    // Pairs are compared by the files done and then by the total, so a count that falls, or a
    // total that shrinks while the count stands still, breaks the order.
    EXPECT_TRUE (std::is_sorted (calls.begin(), calls.end())) << "progress never goes back";
}

TEST_F (ContentItemReading, CancellingStopsTheParallelReadingPromptly)
{
    const auto content = folder.get().getChildFile ("Content");
    populateMixedFolder (content);

    // The progress callback writes these and the cancel question reads filesRead. They are plain
    // ints, so the test counts on the two callbacks not running at the same time.
    int filesRead = 0, total = 0;
    model::PreparedContentNodes prepared;
    // Cancels as soon as progress reports three files or more, so the reading is under way by then
    // and has to stop in the middle. The result is false for a run that was cancelled.
    const auto finished = prepared.prepare (registry, { content.getChildFile ("User") }, [&filesRead] { return filesRead >= 3; },
                                            [&] (int done, int all)
                                            {
                                                filesRead = done;
                                                total = all;
                                            });

    EXPECT_FALSE (finished);
    // Also fails if progress was never reported, as both would still be 0. Some files past the
    // third may be finished, but not all of them.
    EXPECT_LT (filesRead, total);
}
/** Entries named by bytes that are not UTF-8, among the mixed folder's, each made as a good
    item or folder first and then renamed, as another program or an old archive leaves them. */
std::vector<std::string> addNamesThatAreNotUtf8 (const juce::File& content)
{
    const auto user = content.getChildFile ("User");
    // The final name is a std::string because it has to hold raw bytes, which a juce::String would
    // take for UTF-8 text.
    const struct
    {
        const char* madeAs;
        std::string name;
    } entries[] {
        { "Set 0/Latin.qdkp", "Caf\xe9.qdkp" },          // Latin-1
        { "Set 1/Over.qdkp", "a\xc1\xbf.qdkp" },          // overlong: fewer bytes as text than as a name
        { "Set 2/Lead.qnd", "Kits\xd4" },                // a lead byte at the end
        { "Old Archive", "Caf\xe9" },                     // a folder, with an item inside
        { "Set 3/Ext.qdkp", "kit.qdk\xf0" },             // in the extension
    };

    writeKitFile (user.getChildFile ("Set 0/Latin.qdkp"), "Latin", { "Kick.wav" });
    writeKitFile (user.getChildFile ("Set 1/Over.qdkp"), "Over", { "Kick.wav" });
    writeKitFile (user.getChildFile ("Set 3/Ext.qdkp"), "Ext", { "Kick.wav" });
    writeKitFile (user.getChildFile ("Old Archive/Inside.qdkp"), "Inside", { "Kick.wav" });
    writeBytes (user.getChildFile ("Set 2/Lead.qnd"), juce::MemoryBlock ("x", 1));

    std::vector<std::string> made;
    // Each entry has its own path and none lies inside another, so one rename cannot make the path
    // of the next one wrong. The new paths are handed back because the test needs them for
    // removing the entries again.
    for (const auto& entry : entries)
        made.push_back (quarn_test::renameToBytes (user.getChildFile (entry.madeAs), entry.name));
    return made;
}

// Looks at the string values of a node and then at its children, and stops at the first one that
// is not valid UTF-8. Values of other types are passed over, since they hold no text.
bool holdsOnlyText (const juce::ValueTree& node)
{
    for (int i = 0; i < node.getNumProperties(); ++i)
        if (const auto& value = node[node.getPropertyName (i)]; value.isString() && ! data::InputGuard::isValidUtf8 (value.toString()))
            return false;
    for (const auto& child : node)
        if (! holdsOnlyText (child))
            return false;
    return true;
}

TEST_F (ContentItemReading, NamesThatAreNotUtf8AreLeftOutOfTheBuildSoItsStoredDatabaseReadsBack)
{
    const auto content = folder.get().getChildFile ("Content");
    populateMixedFolder (content);
    const auto made = addNamesThatAreNotUtf8 (content);
    // Checked before anything else, because with an entry that was not renamed the test would pass
    // without a bad name in the folder.
    for (const auto& path : made)
        ASSERT_FALSE (path.empty());

    // This root carries the model version because it is written to a database and read back; the
    // one built for comparison further down never leaves memory and does without.
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.getFullPathName() },
                                                   { model::ids::content::modelVersion, model::contentModelVersion } });
    ASSERT_EQ (model::buildContentRoots (registry, root, content, [] { return false; }, {}), "");
    // One bad name anywhere in the tree is enough to fail here, before the database is written.
    EXPECT_TRUE (holdsOnlyText (root));

    // The database goes into the content folder itself, but beside User and not in it, so it
    // cannot disturb the comparison of the User folders at the end.
    const auto database = content.getChildFile (model::getContentDatabaseName());
    ASSERT_EQ (model::writeContentDatabase (database, root), "");
    juce::ValueTree read;
    EXPECT_EQ (model::readContentDatabase (database, read), "") << "else the folder is scanned again at every start";


    // The rest is as it would be without them.
    for (const auto& path : made)
        std::filesystem::remove_all (path);
    // Builds the same folder a second time, now without the badly named entries, as the measure
    // for the first build.
    juce::ValueTree without ("BrowserContentModel", { { "resource_path", content.getFullPathName() } });
    ASSERT_EQ (model::buildContentRoots (registry, without, content, [] { return false; }, {}), "");
    // Equal trees show that leaving out a bad entry costs nothing else: its neighbours in the same
    // folder are still there, in the same order, and no empty node stands in its place.
    EXPECT_TRUE (root.getChildWithName ("Folder").isEquivalentTo (without.getChildWithName ("Folder")));
}
} // namespace
