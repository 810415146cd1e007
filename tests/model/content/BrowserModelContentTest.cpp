/*
 * Runs the content browser's model against generated folders on disk and checks its tree, index,
 * channel picks and saved database. The fixture builds the content and redirects the trash, so
 * edits act on test files. Loads, builds and folder reads finish on the message loop, so tests
 * pump until contentState or a read count shows the end. The recorded states tell which way a load
 * went: 0, 5, 7 takes the saved tree as it is, and 0, 5, 1, 3, 4, 7 reads it and then builds anew.
 * Destroying a Browser waits for its closing save, which the next model reads.
 */
#include "ContentFixtures.h"

#include "data/BackgroundJob.h"
#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "data/TreeRelease.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/BrowserSettings.h"
#include "platform/FolderWatch.h"
#include "platform/Launcher.h"
#include "platform/Trash.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <filesystem>
#include <future>

namespace
{
using namespace content_fixtures;
using quarn_test::TemporaryFolder;

// Searches depth first, starting with the node itself, and returns the first node whose type and
// name both match exactly. Where two nodes share type and name, the one earlier in tree order
// wins. An invalid tree means there was no match, so callers test isValid().
juce::ValueTree findNode (const juce::ValueTree& node, const juce::String& type, const juce::String& name)
{
    if (node.getType().toString() == type && node["name"].toString() == name)
        return node;

    for (const auto& child : node)
        if (auto found = findNode (child, type, name); found.isValid())
            return found;

    return {};
}

/** A read of one file that never returns until the test lets it go, as a file on a stalled
    network volume would; it knows of no exit request. */
struct StuckRead
{
    // The promise comes before the future because the future is taken from it during construction.
    // A shared future can be waited on more than once, so further calls after the release pass
    // straight through.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started { false };
};
// A test sets this before it registers StuckReader, whose constructor copies the pointer.
std::shared_ptr<StuckRead> stuckRead;

// A content type that claims no file at all, but blocks inside canHandleFile when it is asked
// about "stuck.x". That is enough to hold a scanning thread in the middle of its work, because the
// question is put to the type during the scan.
class StuckReader final : public model::ContentObject_Base
{
public:
    explicit StuckReader (const model::ContentTypeRegistry& registry) : ContentObject_Base (registry, "Stuck"), read (stuckRead) {}

    bool canHandleFile (const juce::File& file) const override
    {
        if (file.getFileName() == "stuck.x")
        {
            // The flag goes up before the wait, so a test that sees it knows the thread is at the
            // read or about to block in it.
            read->started = true;
            read->released.wait();
        }
        return false;
    }

    model::ResourcePath getResourcePath (const juce::File&, const juce::ValueTree&) const override { return {}; }
    juce::String rename (juce::ValueTree&, const juce::String&) override { return "no"; }
    juce::String deleteFromDisk (juce::ValueTree&) override { return "no"; }
    juce::ValueTree createNodeFromFile (const juce::File&) const override { return {}; }

private:
    // The reader shares ownership of the read, so the promise and future outlive the test's own
    // pointers for as long as a stuck thread still uses the reader.
    const std::shared_ptr<StuckRead> read;
};

/** A model whose destruction waits for its save at closing, which runs on the job threads, so
    that the database a test reads next is the one it saved. */
struct DestroyAndWaitForTheSave
{
    // The model is deleted first, since its destructor is what starts the save, and only then are
    // the job threads awaited. A unique_ptr does not call its deleter for null, so resetting an
    // empty Browser waits for nothing.
    void operator() (model::BrowserModel* browser) const
    {
        delete browser;
        EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 60000));
    }
};
using Browser = std::unique_ptr<model::BrowserModel, DestroyAndWaitForTheSave>;

class BrowserModelContent : public ::testing::Test
{
protected:
    // Builds a model that has its folders and settings but has not begun to load, so a test can
    // add callbacks or change settings first. The state callback is told the current value when it
    // is added, which is why the recorded lists start with 0. Tests that make a second model clear
    // states and stateHandles beforehand, to record only the new one.
    Browser makeModel (std::vector<juce::String> additionalFolders = {})
    {
        Browser browser (new model::BrowserModel());
        browser->setAdditionalContentFolders (std::move (additionalFolders));
        auto settings = std::make_unique<model::BrowserSettings>();
        settings->mainContentFolder.setValue (content.getFullPathName(), nullptr);
        browser->addChildGroup (std::move (settings), nullptr);
        browser->contentState.addCallback (stateHandles, [this] (juce::var& state) { states.push_back (static_cast<int> (state)); },
                                           &stateOwner);
        return browser;
    }

    static int stateOf (const model::BrowserModel& browser)
    {
        return static_cast<int> (browser.contentState.getValue());
    }

    // Stops at 7 or at 1. A build passes through 1 on its way to 7, so a caller that needs the
    // finished tree must still check for 7, as loadedModel does, or wait for the full list of
    // states.
    static bool settle (const model::BrowserModel& browser)
    {
        return quarn_test::pumpUntil ([&browser] { return stateOf (browser) == 7 || stateOf (browser) == 1; });
    }

    // Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed load the caller therefore still gets a browser, and its own checks go
    // on.
    Browser loadedModel (std::vector<juce::String> additionalFolders = {})
    {
        auto browser = makeModel (std::move (additionalFolders));
        browser->loadContentDatabase();
        EXPECT_TRUE (settle (*browser));
        EXPECT_EQ (stateOf (*browser), 7);
        return browser;
    }

    juce::String expectedTree() const
    {
        return expectedContentTree;
    }

    // The temporary folder comes first because the paths below are derived from it. Members are
    // destroyed in reverse order, so the trash and legacy overrides and the map reader are undone
    // while the folder still exists.
    TemporaryFolder temp;
    juce::File content = temp.getChildFile ("TessarinContent");
    juce::File legacy = temp.getChildFile ("Music/Drum Kits");
    juce::File trash = temp.getChildFile ("Trash");
    model::ScopedLegacyDrumKitsFolder legacyOverride { legacy };
    platform::Trash::ScopedOverride trashOverride { trash };
    model::ScopedMapFileReader mapReader = makeMapReader();
    std::vector<int> states;
    data::CallbackHandles stateHandles;
    // Only the address is used, to identify the owner of the state callbacks; the value does not
    // matter.
    const char stateOwner = 0;

    void SetUp() override
    {
        ASSERT_TRUE (content.createDirectory().wasOk());
        populateContentFolder (content);
        writeLegacyKits (legacy);
    }
};

// Builds once without a database and loads once with the one saved at closing, then compares both
// trees with the same expected text.
TEST_F (BrowserModelContent, BuildsTheTreeOfAGeneratedContentFolderAndReloadsItFromTheDatabase)
{
    auto browser = loadedModel();
    // No database exists yet, so 5, the state of reading one, is missing from the list.
    EXPECT_EQ (states, (std::vector<int> { 0, 1, 3, 4, 7 }));
    EXPECT_EQ (describe (browser->getContentTree()), expectedTree());

    auto& index = browser->getContentIndex();
    EXPECT_EQ (index.getNumItems ("DrumKit"), 4u);
    EXPECT_EQ (index.getNumItems ("Sequence"), 3u);
    EXPECT_EQ (index.getNumItems ("QuarnSampleMap"), 2u);
    EXPECT_EQ (index.findItemByProperty ("QuarnSampleMap", "uuid", "uuid-10")["name"].toString(), "10 Kicks");

    juce::ValueTree saved ("BrowserContentModel");
    ASSERT_EQ (model::readContentDatabase (content.getChildFile (model::getContentDatabaseName()), saved), "");
    EXPECT_EQ (saved.getChildWithName ("PacksInstalledRoot").getNumChildren(), 0) << "installed packs are read at every load";

    // A kit inside a pack has a pack entry for its path, whose field 1 is the file on disk that
    // holds it. The kit's own children have no path of their own, so theirs is of the empty kind.
    const auto kit = findNode (browser->getContentTree(), "DrumKit", "Groove Kit");
    const auto location = browser->getContentTypes().getDiskPath (kit);
    EXPECT_EQ (location.getKind(), model::ResourcePath::packEntry);
    EXPECT_EQ (location.getField (1), content.getChildFile ("User/Beats/Groove.flx").getFullPathName());
    EXPECT_EQ (browser->getContentTypes().getDiskPath (kit.getChild (0)).getKind(), model::ResourcePath::empty);
    EXPECT_TRUE (browser->isEmbeddedContent (kit));

    // The reset waits for the closing save, so the reload reads a finished database. The kit from
    // the first tree is still held by this test and keeps its children, which lets it serve for
    // comparison with the reloaded one further down.
    browser.reset();
    states.clear();
    stateHandles.clear();

    auto reloaded = loadedModel();
    EXPECT_EQ (states, (std::vector<int> { 0, 5, 7 }));
    EXPECT_EQ (reloaded->getRandomSequence().getKind() != model::ResourcePath::empty, true);

    // The items' samples and channels are made as a view asks for them, which is no edit.
    auto reloadedKit = findNode (reloaded->getContentTree(), "DrumKit", "Groove Kit");
    EXPECT_EQ (reloadedKit.getNumChildren(), 0);
    EXPECT_TRUE (data::compact_tree::hasDeferredChildren (reloadedKit));
    // Each node's deferred children are read before the loop goes over them; the other way round,
    // the loop would find none and the walk would end at the first deferred node. The node is
    // passed by value because a ValueTree is a reference to shared data.
    std::function<void (juce::ValueTree)> readAll = [&] (juce::ValueTree node)
    {
        reloaded->readDeferredContent (node);
        for (auto child : node)
            readAll (child);
    };
    readAll (reloaded->getContentTree());
    EXPECT_EQ (reloadedKit.getNumChildren(), kit.getNumChildren());
    EXPECT_EQ (describe (reloaded->getContentTree()), expectedTree());
    EXPECT_FALSE (reloaded->hasContentChanged());
}

TEST_F (BrowserModelContent, ABuildReportsItsProgressByTheFilesItReads)
{
    auto browser = makeModel();
    std::vector<double> shares;
    data::CallbackHandles handles;
    const char owner = 0;
    // The callback records each share in the order it arrives, so the list shows both that
    // progress never falls and that it ends at exactly 1.0.
    browser->fileScanProgress.addCallback (handles, [&shares] (juce::var& share) { shares.push_back (static_cast<double> (share)); }, &owner);

    browser->loadContentDatabase();
    ASSERT_TRUE (settle (*browser));
    ASSERT_FALSE (shares.empty());
    EXPECT_EQ (shares.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (shares.begin(), shares.end())) << "progress never goes back";

    // The builder's own count: every item file below the folders, and the last call at the total.
    model::ContentTypeRegistry registry;
    registry.registerStandardTypes();
    std::vector<std::pair<int, int>> calls;
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.getFullPathName() } });
    // Here the builder is called directly, so the raw pairs of done and total can be seen. An
    // empty string means success. The last pair has to be equal, and its total above zero, because
    // a build that counted nothing would also end with equal numbers.
    ASSERT_EQ (model::buildContentRoots (registry, root, content, {}, [&calls] (int done, int total) { calls.emplace_back (done, total); }), "");
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back().first, calls.back().second);
    EXPECT_GT (calls.back().second, 0);
    EXPECT_EQ (describe (root.getChildWithName ("Folder")), describe (browser->getContentTree().getChildWithName ("Folder")));
}

TEST_F (BrowserModelContent, RescanFollowsAddedRenamedAndDeletedFiles)
{
    auto browser = loadedModel();
    auto user = browser->getContentTree().getChildWithName ("Folder");

    // Three changes on disk: a kit added, a kit's file renamed while the kit inside stays as it
    // was, and a sequence deleted. The tree learns of them only through the rescan below, which
    // updates the user node that is already held.
    writeKitFile (content.getChildFile ("User/Drums/Kit 3.qdkp"), "Kit 3");
    ASSERT_TRUE (content.getChildFile ("User/Drums/Kit 10.qdkp").moveFileTo (content.getChildFile ("User/Drums/Kit 11.qdkp")));
    ASSERT_TRUE (content.getChildFile ("User/Beats/Deep/Fill.qnd").deleteFile());

    ASSERT_EQ (browser->getContentTypes().rescanFolder (user, {}), "");

    const auto drums = findNode (user, "Folder", "Drums");
    juce::StringArray kitFiles;
    for (const auto& kit : drums)
        kitFiles.add (kit["source_file"].toString());

    // Kits are ordered by the names inside them, with numbers compared as numbers. The moved file
    // still holds "Kit 10", so it comes after Kit 2 and Kit 3; compared letter by letter, "Kit 10"
    // would come first.
    EXPECT_EQ (kitFiles.joinIntoString (","), "Kit 2.QDKP,Kit 3.qdkp,Kit 11.qdkp") << "named by the kits inside, files follow";
    EXPECT_FALSE (findNode (user, "Sequence", "Fill").isValid());
    EXPECT_EQ (findNode (user, "Folder", "Deep").getNumChildren(), 0);
    // The index follows the rescan: 4 kits plus the added one make 5, the renamed file counting as
    // before, and 3 sequences less Fill leave 2.
    EXPECT_EQ (browser->getContentIndex().getNumItems ("DrumKit"), 5u);
    EXPECT_EQ (browser->getContentIndex().getNumItems ("Sequence"), 2u);

    juce::ValueTree sample ("Sample", { { "name", "x" } });
    EXPECT_EQ (browser->getContentTypes().rescanFolder (sample, {}), "Unknown content type");
}

TEST_F (BrowserModelContent, ContentStateFollowsLoadsRebuildsAndFailures)
{
    const auto database = content.getChildFile (model::getContentDatabaseName());
    const struct
    {
        juce::var version;
        std::vector<int> states;
    } cases[] = {
        { 1, { 0, 5, 1, 3, 4, 7 } },        // a database asking for a rescan is rebuilt
        { 20221003, { 0, 5, 1, 3, 4, 7 } }, // and so is a corrupt one: it only saves a scan of the folder
    };

    for (const auto& testCase : cases)
    {
        // The database written here is a bare root with a version and no children, so a full tree
        // afterwards can only come from a build.
        ASSERT_EQ (model::writeContentDatabase (database, juce::ValueTree ("BrowserContentModel", { { "model_version", testCase.version } })), "");
        states.clear();
        stateHandles.clear();

        auto browser = makeModel();
        browser->loadContentDatabase();
        // The rebuild is asked for directly after the load has begun, with the loop not yet
        // pumped, so the read is surely unfinished. The state staying at 5 shows the call was
        // turned down and did not start a second run beside the first.
        browser->rebuildContentDatabase();
        EXPECT_EQ (stateOf (*browser), 5) << "a rebuild is refused while the database is read";
        ASSERT_TRUE (settle (*browser));
        // settle may have returned at state 1, which these loads pass through, so this waits for
        // the whole list to arrive and for 4 to be left behind. The result is not checked here;
        // the comparison of the states below reports a load that stopped early.
        quarn_test::pumpUntil ([&] { return states.size() >= testCase.states.size() && stateOf (*browser) != 4; }, 3000);
        EXPECT_EQ (states, testCase.states);
        // A random kit can be had exactly when the load reached 7, since only then is there a tree
        // to pick from.
        EXPECT_EQ (browser->getRandomDrumKit().getKind() != model::ResourcePath::empty, stateOf (*browser) == 7);
    }

    states.clear();
    stateHandles.clear();
    auto relative = makeModel();
    // A relative path is not accepted as a content folder: the load leaves the state at 0 and the
    // model reports an empty folder, so nothing is read relative to the working directory.
    relative->getChildOfType<model::BrowserSettings>()->mainContentFolder.setValue ("relative/folder", nullptr);
    relative->loadContentDatabase();
    EXPECT_EQ (stateOf (*relative), 0);
    EXPECT_TRUE (relative->getContentFolder().isEmpty());
}

TEST_F (BrowserModelContent, DamagedTruncatedAndOversizedDatabasesAreRebuiltFromTheFolder)
{
    const auto database = content.getChildFile (model::getContentDatabaseName());
    loadedModel().reset();
    juce::MemoryBlock good;
    ASSERT_TRUE (database.loadFileAsData (good));

    juce::MemoryBlock damaged (good);
    // Changes every seventh byte from offset 16 on, that is 16, 23, 30 and so forth. XOR with a
    // value other than zero always alters the byte, so none of the touched ones stays as it was by
    // chance.
    for (size_t i = 16; i < damaged.getSize(); i += 7)
        damaged[i] = static_cast<char> (damaged[i] ^ 0x5a);

    // Written through a stream, which leaves an empty file where replacing the data would delete it.
    const auto write = [&database] (const juce::MemoryBlock& bytes)
    {
        // The returned function holds its own copy of the bytes, because two of the callers pass
        // temporaries that are gone before the case runs. It deletes the file first, since a JUCE
        // FileOutputStream on an existing file continues at its end and the old content would stay
        // in front.
        return [&database, bytes]
        {
            ASSERT_TRUE (database.deleteFile());
            juce::FileOutputStream stream (database);
            ASSERT_TRUE (stream.openedOk() && stream.write (bytes.getData(), bytes.getSize()));
        };
    };

    const struct
    {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        { "damaged", write (damaged) },
        { "truncated", write (juce::MemoryBlock (good.getData(), good.getSize() / 2)) },
        { "empty", write ({}) },
        // A sparse file: past the reader's size limit without writing that much.
        { "oversized",
          [&database]
          {
              // Resizing needs a file that exists. It is the sound database left by the case
              // before, now one byte over the limit, so the size is what the reader has to object
              // to.
              std::filesystem::resize_file (database.getFullPathName().toStdString(), data::inputLimits::contentDatabase.maxBytes + 1);
          } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        testCase.spoil();
        juce::ValueTree read ("BrowserContentModel");
        EXPECT_EQ (model::readContentDatabase (database, read), "Content Database is corrupt.");

        states.clear();
        stateHandles.clear();
        auto browser = makeModel();
        browser->loadContentDatabase();
        // Waits for six states as well as for 7, so that the whole path through the failed read
        // and the rebuild is recorded before it is compared.
        quarn_test::pumpUntil ([&] { return states.size() >= 6 && stateOf (*browser) == 7; }, 10000);
        EXPECT_EQ (states, (std::vector<int> { 0, 5, 1, 3, 4, 7 }));
        EXPECT_EQ (describe (browser->getContentTree()), expectedTree());
        // The browser is still open here, so the readable database was written by the rebuild
        // itself and not by the save at closing.
        EXPECT_EQ (model::readContentDatabase (database, read), "") << "the rebuild saved a sound database";
    }
}

TEST_F (BrowserModelContent, AContentFolderChangedWhileClosedIsScannedAgainAtTheNextStart)
{
    // One complete load and close leaves a saved database that matches the folder, which is the
    // starting point for the changes below.
    loadedModel().reset();

    // Each case pairs a change made while no model is open with a check on the rebuilt tree. The
    // changes add up over the cases, but every model saves as it closes, so the next start finds
    // only the newest change to be different.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::function<bool (const juce::ValueTree&)> shows;
    } cases[] = {
        { "a kit added", [this] { writeKitFile (content.getChildFile ("User/Drums/Kit 3.qdkp"), "Kit 3"); },
          [] (const juce::ValueTree& tree) { return findNode (tree, "DrumKit", "Kit 3").isValid(); } },
        { "a sequence removed", [this] { ASSERT_TRUE (content.getChildFile ("User/Beats/Deep/Fill.qnd").deleteFile()); },
          [] (const juce::ValueTree& tree) { return ! findNode (tree, "Sequence", "Fill").isValid(); } },
        { "a kit rewritten in place",
          [this]
          {
              // The file keeps its name, so only its content and time can give the change away.
              // Setting the time two seconds past the old one makes it differ even where the
              // rewrite falls into the same tick of the file system's clock.
              const auto kit = content.getChildFile ("User/Drums/Kit 10.qdkp");
              const auto time = kit.getLastModificationTime();
              ASSERT_TRUE (kit.deleteFile());
              writeKitFile (kit, "Kit Ten");
              kit.setLastModificationTime (time + juce::RelativeTime::seconds (2));
          },
          [] (const juce::ValueTree& tree) { return findNode (tree, "DrumKit", "Kit Ten").isValid(); } },
        { "a folder added", [this] { content.getChildFile ("User/New Folder").createDirectory(); },
          [] (const juce::ValueTree& tree) { return findNode (tree, "Folder", "New Folder").isValid(); } },
        { "a map added", [this] { writeMapFile (content.getChildFile (model::getMapsFolderName()).getChildFile ("11 Snares.qnmap2"), "uuid-11"); },
          [] (const juce::ValueTree& tree) { return findNode (tree, "QuarnSampleMap", "11 Snares").isValid(); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        testCase.change();

        states.clear();
        stateHandles.clear();
        auto browser = makeModel();
        browser->loadContentDatabase();
        quarn_test::pumpUntil ([&] { return states.size() >= 6 && stateOf (*browser) == 7; }, 10000);
        EXPECT_EQ (states, (std::vector<int> { 0, 5, 1, 3, 4, 7 }));
        EXPECT_TRUE (testCase.shows (browser->getContentTree()));
    }

    // Nothing changed since the last build: the saved tree is taken as it is.
    states.clear();
    stateHandles.clear();
    auto browser = loadedModel();
    EXPECT_EQ (states, (std::vector<int> { 0, 5, 7 }));

    // This program's own changes are in the tree it saves as it closes: no reason to scan again.
    ASSERT_TRUE (browser->addNewFolder (browser->getContentTree().getChildWithName ("Folder"), "Made Here").isValid());
    // The old model must be gone before the next is made. Assigning directly would run
    // loadedModel() first and destroy the old browser afterwards, so the new one would read the
    // database before the closing save had put the new folder into it.
    browser.reset();
    states.clear();
    stateHandles.clear();
    browser = loadedModel();
    EXPECT_EQ (states, (std::vector<int> { 0, 5, 7 }));
    EXPECT_TRUE (findNode (browser->getContentTree(), "Folder", "Made Here").isValid());
}

// Saves killed midway left their hidden temporary files, and a kit's its journal too, beside the
// files they were to replace: the next start's look at the folder clears them, and they were
// never content, so the saved tree is still taken as it is.
TEST_F (BrowserModelContent, WhatKilledSavesLeftInTheFolderIsGoneAfterTheNextStart)
{
    loadedModel().reset();

    // The names are hidden by a leading dot and carry the original's name, a hexadecimal part,
    // "partial" and the extension, with one journal among them. Three lie beside a real kit and
    // one beside a real sequence, which must survive the clearing.
    const juce::File left[] = { content.getChildFile ("User/Drums/.Kit 10.5e0c1f2a9b3d4e67.partial.qdkp"),
                                content.getChildFile ("User/Drums/.Kit 10.5e0c1f2a9b3d4e67.partial.qdkp-journal"),
                                content.getChildFile ("User/Drums/.Kit 10.a1.partial.qdkp"),
                                content.getChildFile ("User/Beats/Deep/.Fill.7f.partial.qnd") };
    for (const auto& file : left)
    {
        ASSERT_TRUE (file.replaceWithText ("cut short"));
        // The time is set ten minutes back, so the files look left behind and not like part of a
        // save that is still being written.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10)));
    }

    states.clear();
    stateHandles.clear();
    auto browser = loadedModel();
    // No build took place: neither the leftovers nor their removal made the saved tree count as
    // out of date.
    EXPECT_EQ (states, (std::vector<int> { 0, 5, 7 }));
    for (const auto& file : left)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    EXPECT_TRUE (content.getChildFile ("User/Drums/Kit 10.qdkp").existsAsFile());
    EXPECT_TRUE (content.getChildFile ("User/Beats/Deep/Fill.qnd").existsAsFile());
}

TEST_F (BrowserModelContent, TwoProgramsOnOneFolderSeeEachOthersChangesWhileTheyRun)
{
    // A short interval between the checks of the folder lets each program notice the other's
    // changes within the time the test waits. It is set before the models are made.
    const model::ScopedContentWatchInterval quickChecks (20);
    auto first = loadedModel();
    auto second = loadedModel();

    // A list of its own, since both models already write to the fixture's states. It starts with
    // 7, the state when the callback is added. Two changes by others then bring 3, 4, 7 each,
    // which makes the seven entries expected at the end; a scan for its own new folder would add
    // three more.
    std::vector<int> firstStates;
    data::CallbackHandles firstHandles;
    first->contentState.addCallback (firstHandles, [&firstStates] (juce::var& state) { firstStates.push_back (static_cast<int> (state)); },
                                     &stateOwner);

    // A node counts as listed only while the state is 7, because during a scan the tree may be in
    // the middle of being replaced.
    const auto lists = [] (model::BrowserModel& browser, const char* type, const char* name)
    {
        return stateOf (browser) == 7 && findNode (browser.getContentTree(), type, name).isValid();
    };
    const auto listedByBoth = [&] (const char* type, const char* name)
    {
        return quarn_test::pumpUntil ([&] { return lists (*first, type, name) && lists (*second, type, name); }, 10000);
    };

    ASSERT_TRUE (first->addNewFolder (first->getContentTree().getChildWithName ("Folder"), "Made By First").isValid());
    EXPECT_TRUE (listedByBoth ("Folder", "Made By First"));

    writeKitFile (content.getChildFile ("User/Drums/By Hand.qdkp"), "By Hand");
    EXPECT_TRUE (listedByBoth ("DrumKit", "By Hand"));

    // The deletion comes from the second program, so the first can learn of it only from the
    // folder. The wait is for the kit to vanish there while the state is back at 7.
    ASSERT_TRUE (second->deleteContent (findNode (second->getContentTree(), "DrumKit", "Kit 2")).wasOk());
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return stateOf (*first) == 7 && ! findNode (first->getContentTree(), "DrumKit", "Kit 2").isValid(); },
                                        10000));

    // Its own folder made the first program scan nothing again; each change by others, once.
    EXPECT_EQ (firstStates, (std::vector<int> { 7, 3, 4, 7, 3, 4, 7 }));
}

// Our own edit and someone else's save land in the same folder at the same moment: what tells
// them apart is what our edit left on disk, not where or when it went.
TEST_F (BrowserModelContent, AnotherProgramsSaveBesideOneOfOursIsNotTakenForOurs)
{
    const model::ScopedContentWatchInterval quickChecks (20);
    const auto drums = content.getChildFile ("User/Drums");
    // Each case names our edit and the kit another program saves right after it, in the folder the
    // edit touched. The last one goes further and writes into the very folder that we have just
    // made.
    const struct
    {
        const char* what;
        std::function<bool (model::BrowserModel&)> ourEdit;
        juce::File theirKit;
    } cases[] = {
        { "we rename a kit, they save one beside it",
          [] (model::BrowserModel& browser) { return browser.renameContent (findNode (browser.getContentTree(), "DrumKit", "Kit 10"), "Kit Eleven").wasOk(); },
          drums.getChildFile ("Beside Renamed.qdkp") },
        { "we delete a kit, they save one beside it",
          [] (model::BrowserModel& browser) { return browser.deleteContent (findNode (browser.getContentTree(), "DrumKit", "Kit 2")).wasOk(); },
          drums.getChildFile ("Beside Deleted.qdkp") },
        { "we make a folder, they save a kit into it",
          [] (model::BrowserModel& browser) { return browser.addNewFolder (findNode (browser.getContentTree(), "Folder", "Drums"), "Ours").isValid(); },
          drums.getChildFile ("Ours/Theirs.qdkp") },
    };

    // One browser serves all three cases, so their edits add up; the kits they need, Kit 10 and
    // Kit 2, are each used by one case only.
    auto browser = loadedModel();
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        ASSERT_TRUE (testCase.ourEdit (*browser));
        // The foreign file is written directly after our edit, without pumping in between, so the
        // two are close enough to be seen as one change. If the whole folder were put down to our
        // edit, the kit would not show and the wait below would run out.
        writeKitFile (testCase.theirKit, testCase.theirKit.getFileNameWithoutExtension());
        EXPECT_TRUE (quarn_test::pumpUntil ([&]
                                            {
                                                return stateOf (*browser) == 7
                                                       && findNode (browser->getContentTree(), "DrumKit", testCase.theirKit.getFileNameWithoutExtension()).isValid();
                                            },
                                            10000));
    }
}

// Our own trash moves and renames are no change by another program: the folder is not scanned
// again for them, and the log does not say it was changed by someone else.
TEST_F (BrowserModelContent, OurOwnRenamesAndTrashMovesAreNotTakenForAnotherProgramsChanges)
{
    const model::ScopedContentWatchInterval quickChecks (20);
    // Keeps every logged line, so the test can look for the message about another program.
    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } logger;
    juce::Logger::setCurrentLogger (&logger);
    // Takes the logger out again when the test ends, also when an ASSERT returns early. It is
    // declared after the logger and so destroyed before it, which keeps the current logger from
    // pointing at a dead object.
    struct LoggerReset
    {
        ~LoggerReset() { juce::Logger::setCurrentLogger (nullptr); }
    } loggerReset;

    // The order counts, as all edits act on one browser. The loop renamed to Swing is deleted
    // under that name by the next case, and the folder Beats becomes Grooves before it is deleted.
    const struct
    {
        const char* what;
        std::function<bool (model::BrowserModel&)> edit;
    } cases[] = {
        { "a sequence deleted", [] (model::BrowserModel& b) { return b.deleteContent (findNode (b.getContentTree(), "Sequence", "Fill")).wasOk(); } },
        { "a kit renamed", [] (model::BrowserModel& b) { return b.renameContent (findNode (b.getContentTree(), "DrumKit", "Kit 10"), "Kit Eleven").wasOk(); } },
        { "a kit deleted", [] (model::BrowserModel& b) { return b.deleteContent (findNode (b.getContentTree(), "DrumKit", "Kit 2")).wasOk(); } },
        { "a first-generation kit deleted", [] (model::BrowserModel& b) { return b.deleteContent (findNode (b.getContentTree(), "DrumKit", "Old")).wasOk(); } },
        { "a loop renamed", [] (model::BrowserModel& b) { return b.renameContent (findNode (b.getContentTree(), "Loop", "Groove"), "Swing").wasOk(); } },
        { "a loop deleted", [] (model::BrowserModel& b) { return b.deleteContent (findNode (b.getContentTree(), "Loop", "Swing")).wasOk(); } },
        { "a folder renamed", [] (model::BrowserModel& b) { return b.renameContent (findNode (b.getContentTree(), "Folder", "Beats"), "Grooves").wasOk(); } },
        { "a folder deleted", [] (model::BrowserModel& b) { return b.deleteContent (findNode (b.getContentTree(), "Folder", "Grooves")).wasOk(); } },
    };

    auto browser = loadedModel();
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        // Only the list is emptied and the callback stays, so a state that changes after this edit
        // is recorded. The wait for state 3 below is expected to run out: 800 is forty times the
        // check interval of 20, room enough for an unwanted scan to show itself.
        states.clear();
        logger.messages.clear();
        ASSERT_TRUE (testCase.edit (*browser));
        // Nothing is to come: a scan of ours would have begun within a few of the checks' rests.
        EXPECT_FALSE (quarn_test::pumpUntil ([this] { return std::find (states.begin(), states.end(), 3) != states.end(); }, 800));
        // Stricter than the wait before it: no state at all may have been recorded, not just no 3.
        EXPECT_EQ (states, std::vector<int>());
        EXPECT_FALSE (logger.messages.joinIntoString ("\n").contains ("another program")) << logger.messages.joinIntoString ("\n");
    }
}

// Folders made after the watch began are watched as well, and a system that runs out of
// watches falls back to looking now and then: either way a kit saved by hand deep in such a
// folder shows.
TEST_F (BrowserModelContent, AKitSavedInAFolderMadeAfterTheWatchBeganShows)
{
    const model::ScopedContentWatchInterval quickChecks (20);
    for (const auto folderLimit : { -1, 1 })
    {
        SCOPED_TRACE (folderLimit < 0 ? "every folder watched" : "out of watches after one folder");
        // The limit is set before the model is loaded, so it already holds when the model begins
        // to watch its folders.
        const platform::FolderWatch::ScopedFolderLimit limit (folderLimit);
        auto browser = loadedModel();
        // The limit is part of the name, giving "Later -1" and "Later 1", so each pass makes a
        // folder that did not exist when its model was loaded.
        const auto later = content.getChildFile ("User/Drums/Later " + juce::String (folderLimit));
        const auto lists = [&] (const char* type, const juce::String& name)
        {
            return quarn_test::pumpUntil ([&] { return stateOf (*browser) == 7 && findNode (browser->getContentTree(), type, name).isValid(); },
                                          10000);
        };

        // Creates both levels at once. The test then waits until the tree lists the inner folder
        // before it saves a kit there, so the kit is a later change and not part of what the first
        // scan found.
        ASSERT_TRUE (later.getChildFile ("Deeper").createDirectory().wasOk());
        EXPECT_TRUE (lists ("Folder", "Deeper"));

        writeKitFile (later.getChildFile ("Deeper/Inside.qdkp"), "Inside");
        EXPECT_TRUE (lists ("DrumKit", "Inside"));
    }
}

TEST_F (BrowserModelContent, AChangeByAnotherProgramJustBeforeTheQuitIsScannedAtTheNextStart)
{
    // With checks this far apart, none falls between the edits below and the end of the block, so
    // the running model does not notice the foreign kit.
    const model::ScopedContentWatchInterval noCheckBeforeTheQuit (3600 * 1000);
    {
        // Our own folder and the foreign kit are both on disk when the model closes, but its tree
        // knows only the folder. Saving that tree must not make it pass for up to date: the next
        // start has to find the difference and build again.
        auto browser = loadedModel();
        ASSERT_TRUE (browser->addNewFolder (browser->getContentTree().getChildWithName ("Folder"), "Made Here").isValid());
        writeKitFile (content.getChildFile ("User/Drums/Meanwhile.qdkp"), "Meanwhile");
    }

    states.clear();
    stateHandles.clear();
    auto browser = makeModel();
    browser->loadContentDatabase();
    quarn_test::pumpUntil ([&] { return states.size() >= 6 && stateOf (*browser) == 7; }, 10000);
    EXPECT_EQ (states, (std::vector<int> { 0, 5, 1, 3, 4, 7 }));
    EXPECT_TRUE (findNode (browser->getContentTree(), "DrumKit", "Meanwhile").isValid());
    EXPECT_TRUE (findNode (browser->getContentTree(), "Folder", "Made Here").isValid());
}

TEST_F (BrowserModelContent, ABuilderStuckInAReadIsLeftToEndOnItsOwnAndTheStopReturns)
{
    stuckRead = std::make_shared<StuckRead>();
    // A pointer of the test's own, used to see when the read has started and later to let it go.
    const auto read = stuckRead;
    auto registry = std::make_shared<model::ContentTypeRegistry>();
    registry->registerType<StuckReader>();
    registry->registerStandardTypes();
    // The registry is moved into the builder below, so the test keeps only this weak pointer.
    // Whether it has expired then tells if the builder or one of its threads still holds the
    // content types.
    const std::weak_ptr<model::ContentTypeRegistry> registryInUse (registry);

    const auto folder = temp.getChildFile ("Stalled");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("stuck.x").replaceWithText ("x"));
    // Declared outside the builder's block because the stuck task sets it by reference long after
    // the builder has been destroyed. Success and failure both set it, since what counts is that
    // the task reports at all.
    bool delivered = false;
    {
        model::ContentDatabaseBuilder builder (std::move (registry));
        builder.queueScanFolder (folder.getFullPathName(), [&delivered] (juce::ValueTree&, model::ContentListing&) { delivered = true; },
                                 [&delivered] (juce::Result&) { delivered = true; });
        // Stopping before the thread has reached the read would end it in the ordinary way and
        // show nothing, so the test first waits for the flag.
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return read->started.load(); }));

        // The read is still held at this point, so a stop that waited for the thread to finish
        // could not return.
        quarn_test::returnsInTime ("stopping a builder stuck in a read", [&builder] { builder.stop(); return true; });

        // A builder that gave up a stuck thread takes new work on a thread of its own.
        bool scanned = false;
        builder.queueScanFolder (content.getChildFile ("User").getFullPathName(), [&scanned] (juce::ValueTree&, model::ContentListing&) { scanned = true; },
                                 [] (juce::Result&) {});
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return scanned; }));
    }
    // The builder is gone by now, so the only thing that can keep the registry alive is the thread
    // it left behind. Were the registry freed with the builder, that thread would go on with a
    // dead object.
    EXPECT_FALSE (registryInUse.expired()) << "the stuck thread still reads with its content types";

    // From here the thread can run to its end. First the registry must be let go, then the task's
    // report must come through the message loop, although nobody waits on the builder any more.
    read->release.set_value();
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return registryInUse.expired(); }, 60000)) << "the thread is deleted once it has ended";
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return delivered; })) << "what a task left running reports is still posted";
    stuckRead.reset();
}

TEST_F (BrowserModelContent, ACraftedDatabaseNeverMakesADestructiveStepLeaveTheContent)
{
    // The victims lie beside the content folder, not in it, so every path that reaches them has
    // left the content.
    const auto victims = temp.getChildFile ("Victims");
    writeKitFile (victims.getChildFile ("victim.qdkp"), "Victim");
    writeSequenceFile (victims.getChildFile ("Deep/victim.qnd"), "Victim");

    // The crafted tree tries several ways out of the content folder: parent names, absolute paths,
    // shortcut targets and an additional folder. Its root even claims "/" as its own path.
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/" }, { "model_version", 20221004 } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    root.appendChild (user, nullptr);

    auto kitAt = [] (const juce::String& source)
    { return juce::ValueTree ("DrumKit", { { "name", "K" }, { "packed", false }, { "source_file", source } }); };

    // Two nested folders named ".." lead from User to the content folder and then to its parent,
    // where a child named Victims completes the path. The kit in the outer one goes one level up
    // by its name and one by its source file.
    juce::ValueTree upwards ("Folder", { { "name", ".." } });
    juce::ValueTree upTwice ("Folder", { { "name", ".." } });
    upTwice.appendChild (juce::ValueTree ("Folder", { { "name", "Victims" } }), nullptr);
    upwards.appendChild (upTwice, nullptr);
    upwards.appendChild (kitAt ("../Victims/victim.qdkp"), nullptr);
    user.appendChild (upwards, nullptr);
    // These nodes sit directly in User and carry the whole escape in one value: a relative path
    // with two steps up, an absolute source file, an absolute path as a folder name, and a
    // sequence whose source is a directory.
    user.appendChild (kitAt ("../../Victims/victim.qdkp"), nullptr);
    user.appendChild (kitAt (victims.getChildFile ("victim.qdkp").getFullPathName()), nullptr);
    user.appendChild (juce::ValueTree ("Folder", { { "name", victims.getFullPathName() } }), nullptr);
    user.appendChild (juce::ValueTree ("Sequence", { { "name", "S" }, { "packed", false }, { "source_file", "../../Victims/Deep" } }), nullptr);

    juce::ValueTree shortcut ("ShortcutFolder", { { "name", "Elsewhere" }, { "target", victims.getFullPathName() } });
    shortcut.appendChild (kitAt ("victim.qdkp"), nullptr);
    shortcut.appendChild (juce::ValueTree ("Folder", { { "name", "Deep" } }), nullptr);
    root.appendChild (shortcut, nullptr);

    // The target begins with the content folder's own path and leaves it by "..", so a plain
    // comparison of the beginnings of the paths would take it for a folder inside the content.
    juce::ValueTree sneaky ("ShortcutFolder", { { "name", "Sneaky" }, { "target", content.getFullPathName() + "/../Victims" } });
    sneaky.appendChild (kitAt ("victim.qdkp"), nullptr);
    root.appendChild (sneaky, nullptr);

    juce::ValueTree additional ("FolderAdditional", { { "name", "Ext" }, { "resource_path", victims.getFullPathName() } });
    additional.appendChild (juce::ValueTree ("Folder", { { "name", "Deep" } }), nullptr);
    root.appendChild (additional, nullptr);

    ASSERT_EQ (model::writeContentDatabase (content.getChildFile (model::getContentDatabaseName()), root), "");

    auto browser = loadedModel();
    // Takes the place of the real launcher and counts the calls, so nothing is opened by the test
    // and any attempt to show one of the victims is noticed.
    int launches = 0;
    platform::Launcher::ScopedOverride launcher ([&launches] (const juce::StringArray&) { ++launches; return true; });

    std::vector<juce::ValueTree> crafted;
    // The nodes are gathered before any of them is used, because the renames and deletions below
    // change the tree that would otherwise be walked. User itself is left out but its children are
    // still visited.
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
    {
        for (const auto& child : node)
        {
            if (child["name"].toString() != "User")
                crafted.push_back (child);
            collect (child);
        }
    };
    collect (browser->getContentTree());
    // The lower bound keeps the loop below from passing merely because there were hardly any nodes
    // to try.
    ASSERT_GE (crafted.size(), 12u);

    const auto target = browser->getContentTree().getChildWithName ("Folder");
    for (auto& node : crafted)
    {
        // Every node goes through paste, reveal, rename and delete. The results are not looked at,
        // since some of the steps may succeed on the node alone; what decides is the state of the
        // disk afterwards.
        browser->setClipboard (node);
        browser->pasteContent (target);
        browser->revealContentFile (node);
        browser->renameContent (node, "Renamed");
        browser->deleteContent (node);
    }

    EXPECT_TRUE (victims.getChildFile ("victim.qdkp").existsAsFile());
    EXPECT_TRUE (victims.getChildFile ("Deep/victim.qnd").existsAsFile());
    // The count does not go into subfolders: it is the kit file and the folder Deep, so 2 means
    // that nothing was added, renamed or removed at that level.
    EXPECT_EQ (victims.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    // The trash may never have been created, so its existence is checked before its files are
    // counted.
    EXPECT_FALSE (trash.getChildFile ("files").exists() && trash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
    EXPECT_EQ (launches, 0);
    EXPECT_FALSE (content.getChildFile ("User/victim.qdkp").exists());
    EXPECT_FALSE (content.getChildFile ("User/Deep").exists());
}

TEST_F (BrowserModelContent, DeletingAndRenamingReportWhatHappenedOnDisk)
{
    auto browser = loadedModel();
    auto tree = browser->getContentTree();

    auto fill = findNode (tree, "Sequence", "Fill");
    // A deleted file goes to the redirected trash and its node leaves the tree, while the folder
    // that held it stays even though it has no other sequence.
    ASSERT_TRUE (browser->deleteContent (fill).wasOk());
    EXPECT_FALSE (content.getChildFile ("User/Beats/Deep/Fill.qnd").exists()) << "a plain sequence file is deleted";
    EXPECT_TRUE (content.getChildFile ("User/Beats/Deep").isDirectory()) << "its folder stays";
    EXPECT_TRUE (trash.getChildFile ("files/Fill.qnd").existsAsFile());
    EXPECT_FALSE (findNode (tree, "Sequence", "Fill").isValid());

    int renames = 0;
    data::CallbackHandles handles;
    browser->contentNameChanged.addToHandleList (handles, [&renames] (juce::ValueTree&) { ++renames; }, &renames);

    auto kit = findNode (tree, "DrumKit", "Kit 10");
    // The colon makes the name illegal, so neither the file nor the node changes. The listeners
    // are told nevertheless, which is why the count further down is 2 after one failed and one
    // successful rename.
    EXPECT_EQ (browser->renameContent (kit, "Kit:11").getErrorMessage(), "New name isn't a legal file name");
    EXPECT_TRUE (content.getChildFile ("User/Drums/Kit 10.qdkp").existsAsFile());
    EXPECT_EQ (kit["name"].toString(), "Kit 10");
    ASSERT_TRUE (browser->renameContent (kit, "Kit 11").wasOk());
    EXPECT_TRUE (content.getChildFile ("User/Drums/Kit 11.qdkp").existsAsFile());
    EXPECT_EQ (kit["source_file"].toString(), "Kit 11.qdkp");
    EXPECT_EQ (renames, 2) << "told also of the failed rename";

    juce::StringArray revealed;
    {
        // The override lasts for this block and collects the arguments of both launches, the plain
        // kit's and the pack entry's. The node without a place in the tree has an empty path and
        // is refused with an error.
        platform::Launcher::ScopedOverride launcher ([&revealed] (const juce::StringArray& arguments)
                                                     { revealed.addArray (arguments); return true; });
        ASSERT_TRUE (browser->revealContentFile (kit).wasOk());
        EXPECT_EQ (browser->revealContentFile (findNode (tree, "Sequence", "Verse")).wasOk(), true) << "a pack entry shows its file";
        EXPECT_EQ (browser->revealContentFile (juce::ValueTree ("DrumKit")).getErrorMessage(), "Path does not exist: ''");
    }
    EXPECT_TRUE (revealed.joinIntoString (" ").contains ("Drums")) << revealed.joinIntoString (" ");
    EXPECT_TRUE (revealed.joinIntoString (" ").contains ("Beats")) << revealed.joinIntoString (" ");

    auto beats = findNode (tree, "Folder", "Beats");
    // Renaming a folder changes the path of what lies below it as well: the loop's path is worked
    // out from its place in the tree and now runs through Grooves.
    ASSERT_TRUE (browser->renameContent (beats, "Grooves").wasOk());
    EXPECT_EQ (browser->getContentTypes().getDiskPath (findNode (tree, "Loop", "Groove")).getField (0),
               content.getChildFile ("User/Grooves/Groove.flx").getFullPathName());

    // A trash that cannot be reached: nothing is deleted, and the nodes stay.
    const auto blocked = temp.getChildFile ("blocked");
    // A path below a plain file can never be created as a folder, so every move to this trash
    // fails. The override replaces the fixture's trash until the test ends.
    ASSERT_TRUE (blocked.replaceWithText ("a file where the trash folder would be"));
    platform::Trash::ScopedOverride unreachable (blocked.getChildFile ("Trash"));

    auto kit2 = findNode (tree, "DrumKit", "Kit 2");
    // For a kit, a folder and a loop alike, the delete reports failure and the node keeps its
    // parent. Taking the node out first would hide content that is still on disk.
    EXPECT_TRUE (browser->deleteContent (kit2).failed());
    EXPECT_TRUE (kit2.getParent().isValid());
    EXPECT_TRUE (content.getChildFile ("User/Drums/Kit 2.QDKP").existsAsFile());

    auto empty = findNode (tree, "Folder", "Empty");
    EXPECT_EQ (browser->deleteContent (empty).getErrorMessage(), "Could not delete folder from disk");
    EXPECT_TRUE (empty.getParent().isValid());

    auto loop = findNode (tree, "Loop", "Groove");
    EXPECT_EQ (browser->deleteContent (loop).getErrorMessage(), "Could not delete Loop file");
    EXPECT_TRUE (loop.getParent().isValid());
}

// "User" is the content folder's own place, chosen in the content settings: renamed, an empty
// one was made again and what it held left the browser; deleted, it took every kit along.
TEST_F (BrowserModelContent, TheContentRootIsNeitherRenamedNorDeleted)
{
    auto browser = loadedModel();
    auto user = browser->getContentTree().getChildWithName ("Folder");
    ASSERT_EQ (user["name"].toString(), "User");
    // Being a Folder is not enough to be the root: Drums is one too and may be edited.
    EXPECT_TRUE (model::isContentRoot (user));
    EXPECT_FALSE (model::isContentRoot (findNode (browser->getContentTree(), "Folder", "Drums")));

    // Both refusals have to leave disk, trash and tree as they were. The checks after them look at
    // each, as an edit could fail in its result and still have moved something.
    EXPECT_TRUE (browser->renameContent (user, "Mine").failed());
    EXPECT_TRUE (browser->deleteContent (user).failed());
    EXPECT_TRUE (content.getChildFile ("User/Drums/Kit 10.qdkp").existsAsFile());
    EXPECT_FALSE (content.getChildFile ("Mine").exists());
    EXPECT_FALSE (trash.exists() && trash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
    EXPECT_EQ (user["name"].toString(), "User");
    EXPECT_TRUE (user.getParent().isValid());
}

TEST_F (BrowserModelContent, PasteCopiesOnDiskAndAFailedCopyLeavesNothing)
{
    auto browser = loadedModel();
    auto tree = browser->getContentTree();
    auto empty = findNode (tree, "Folder", "Empty");

    EXPECT_EQ (browser->getPasteMenuText(), "Paste");
    EXPECT_EQ (browser->pasteContent (empty).getErrorMessage(), "Nothing to paste");

    browser->setClipboard (findNode (tree, "DrumKit", "Kit 2"));
    EXPECT_EQ (browser->getPasteMenuText(), "Paste (DrumKit)");
    ASSERT_TRUE (browser->pasteContent (empty).wasOk());
    // The copy keeps the file's name as it is on disk, with the extension in capitals. A second
    // paste into the same folder is refused by type and name and does not overwrite the first.
    EXPECT_TRUE (content.getChildFile ("User/Empty/Kit 2.QDKP").existsAsFile());
    EXPECT_EQ (browser->pasteContent (empty).getErrorMessage(), "A 'DrumKit' with this name already exists.");
    EXPECT_FALSE (browser->canPasteInto (findNode (tree, "Sequence", "Fill")));

    browser->setClipboard (findNode (tree, "DrumKit", "Groove Kit"));
    EXPECT_EQ (browser->pasteContent (empty).getErrorMessage(), "Embedded objects are not copyable.");

    // A folder holding an entry whose copy comes out a different size: the copy fails part-way.
    const auto broken = content.getChildFile ("User/Broken");
    writeKitFile (broken.getChildFile ("A.qdkp"), "A");
    // On Linux a file in /proc gives its size as zero although reading it yields text, so the copy
    // cannot match the size of its source. The kit A beside it is sound, which is what makes this
    // a copy that fails part-way.
    ASSERT_TRUE (juce::File ("/proc/self/status").createSymbolicLink (broken.getChildFile ("Z.qdkp"), true));
    auto user = tree.getChildWithName ("Folder");
    ASSERT_EQ (browser->getContentTypes().rescanFolder (user, {}), "");
    browser->setClipboard (findNode (tree, "Folder", "Broken"));
    // The node is looked up again because the rescan may have put new nodes in the place of those
    // held from before.
    empty = findNode (tree, "Folder", "Empty");
    EXPECT_EQ (browser->pasteContent (empty).getErrorMessage(), "Could not copy 'Folder' file system objects.");
    // The copied folder is gone as a whole, including whatever of it had been copied before the
    // failure.
    EXPECT_FALSE (content.getChildFile ("User/Empty/Broken").exists());

    browser->setClipboard (findNode (tree, "DrumKit", "Kit 10"));
    auto folder = browser->addNewFolder (empty, "New Folder");
    // A name already taken gets a number and is no error, while an illegal name or a parent that
    // is not in the tree gives an invalid node.
    EXPECT_EQ (browser->addNewFolder (empty, "New Folder")["name"].toString(), "New Folder (2)");
    EXPECT_FALSE (browser->addNewFolder (empty, "Bad:Name").isValid());
    EXPECT_FALSE (browser->addNewFolder (juce::ValueTree ("Folder", { { "name", "Detached" } }), "X").isValid());
    ASSERT_TRUE (browser->pasteContent (folder).wasOk());
    EXPECT_TRUE (content.getChildFile ("User/Empty/New Folder/Kit 10.qdkp").existsAsFile());

    // A disk that fills up during the copy: a cut-off copy is no pasted kit.
    {
        // No file may grow beyond 100 bytes within this block, so writing the kit is cut short.
        // The limit is lifted again before the checks that follow.
        const quarn_test::ScopedFileSizeLimit nearlyFull (100);
        EXPECT_EQ (browser->pasteContent (findNode (tree, "Folder", "Empty")).getErrorMessage(), "Could not copy 'DrumKit' file system objects.");
    }
    EXPECT_FALSE (content.getChildFile ("User/Empty/Kit 10.qdkp").exists());
    EXPECT_FALSE (findNode (tree, "Folder", "Empty").getChildWithProperty ("name", "Kit 10").isValid());
}

TEST_F (BrowserModelContent, ShutdownNeverSavesAnUnfinishedTreeOverAGoodDatabase)
{
    const auto database = content.getChildFile (model::getContentDatabaseName());
    loadedModel().reset();
    // The sound database is read into memory before the models below can overwrite it, to be
    // compared with what they leave behind.
    juce::ValueTree good ("BrowserContentModel");
    ASSERT_EQ (model::readContentDatabase (database, good), "");

    {
        auto browser = loadedModel();
        // The change makes the tree worth saving, and the rebuild then begins before the model
        // closes. At state 4 the new tree is not finished, so closing must leave the old database
        // as it is.
        browser->getContentTree().getChildWithName ("Folder").setProperty ("touched", true, nullptr);
        browser->rebuildContentDatabase();
        EXPECT_EQ (stateOf (*browser), 4);
    }

    juce::ValueTree after ("BrowserContentModel");
    ASSERT_EQ (model::readContentDatabase (database, after), "");
    EXPECT_EQ (describe (after), describe (good));

    ASSERT_TRUE (database.deleteFile());
    {
        // The model closes directly after its load has begun, this time with no database to fall
        // back on. How far the build gets depends on timing, so having no file is accepted, but a
        // file that exists has to be readable.
        auto browser = makeModel();
        browser->loadContentDatabase();
    }

    juce::ValueTree partial ("BrowserContentModel");
    if (database.exists())
    {
        EXPECT_EQ (model::readContentDatabase (database, partial), "") << "whatever is saved is a complete tree";
    }
}

TEST_F (BrowserModelContent, AnAdditionalFolderFollowsItsVolume)
{
    const auto volume = temp.getChildFile ("Volume");
    const auto samples = volume.getChildFile ("Samples");
    writeKitFile (samples.getChildFile ("Ext.qdkp"), "Ext");

    // The first load scans the additional folder and leaves a portable database in it; the second
    // model finds the folder with that file already there.
    loadedModel ({ samples.getFullPathName() }).reset();
    EXPECT_TRUE (samples.getChildFile (model::getPortableContentDatabaseName()).existsAsFile());

    auto browser = loadedModel ({ samples.getFullPathName() });
    auto tree = browser->getContentTree();
    // loadedModel returns when the main content is ready, but additional folders are read
    // separately. So the test waits for the kit to appear and for the count of reads under way to
    // fall to zero.
    ASSERT_TRUE (quarn_test::pumpUntil ([&]
    {
        return tree.getChildWithName ("FolderAdditional").getNumChildren() == 1 && static_cast<int> (browser->additionalFolderReads.getValue()) == 0;
    }));
    auto node = tree.getChildWithName ("FolderAdditional");
    EXPECT_EQ (node["name"].toString(), "Samples");
    EXPECT_EQ (browser->getContentIndex().findItemByProperty ("DrumKit", "name", "Ext").getParent(), node);

    const auto away = temp.getChildFile ("Unmounted");
    // Moving the parent folder away stands for unmounting the volume, and the mount detector is
    // called by hand as the system would do it. The node remains, marked as not existing, and
    // loses its children and their entries in the index within that call.
    ASSERT_TRUE (volume.moveFileTo (away));
    browser->getMountDetector().mountedVolumeListChanged();
    EXPECT_FALSE (static_cast<bool> (node["exists"]));
    EXPECT_EQ (node.getNumChildren(), 0);
    EXPECT_FALSE (browser->getContentIndex().findItemByProperty ("DrumKit", "name", "Ext").isValid());

    ASSERT_TRUE (away.moveFileTo (volume));
    browser->getMountDetector().mountedVolumeListChanged();
    EXPECT_TRUE (static_cast<bool> (node["exists"]));
    // The node is marked as existing at once, but its children come only when the queued read is
    // done, so they have to be waited for. The same node is filled again, so references to it stay
    // good.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return node.getNumChildren() == 1; }));
    EXPECT_EQ (node.getChild (0)["name"].toString(), "Ext");
    EXPECT_EQ (tree.getChildWithName ("FolderAdditional"), node) << "the node keeps its place";

    browser->getMountDetector().mountedVolumeListChanged();
    EXPECT_EQ (node.getNumChildren(), 1) << "an unchanged volume queues nothing";

    // Renaming an additional folder changes only what the browser shows, as the folder belongs to
    // the user's disk and not to the content. Deleting it from the browser is refused for any
    // state of the folder shown here.
    EXPECT_TRUE (browser->renameContent (node, "Samples Drive").wasOk());
    EXPECT_EQ (node["name"].toString(), "Samples Drive");
    EXPECT_TRUE (samples.isDirectory()) << "only the node's name changes";
    EXPECT_EQ (browser->deleteContent (node).getErrorMessage(), "Unable to delete.");

    browser.reset();
    juce::ValueTree saved ("BrowserContentModel");
    ASSERT_EQ (model::readContentDatabase (content.getChildFile (model::getContentDatabaseName()), saved), "");
    EXPECT_FALSE (saved.getChildWithName ("FolderAdditional").isValid());
}
} // namespace

TEST_F (BrowserModelContent, ChannelPicksTakeChannelsOfTheCategoryWithStepsAndFollowTheTree)
{
    auto browser = loadedModel();
    std::set<juce::String> picked;
    // Sixty picks over three sequences make it very unlikely that one is missed: if the picks are
    // even, a given sequence is left out with a chance of (2/3)^60, about 3 in 100 billion.
    for (int i = 0; i < 60; ++i)
    {
        const auto pick = browser->getRandomSequenceChannel ("kick");
        ASSERT_TRUE (pick.sequence.isValid());
        EXPECT_EQ (pick.channelIndex, 0);
        picked.insert (pick.sequence.toString());
    }
    EXPECT_EQ (picked.size(), 3u) << "Fill, Verse and Chorus each have a kick channel with steps";
    // A category without any channel gives the index -1 and no invented pick.
    EXPECT_EQ (browser->getRandomSequenceChannel ("snare").channelIndex, -1);

    const auto channelNode = [] (const char* category, const char* preview, int index)
    {
        return juce::ValueTree ("SequenceChannel", { { "name", category }, { "category", category }, { "index", index }, { "preview", preview } });
    };
    // Of the two new channels only the snare has a step: "0100" holds one and "0000" none. The
    // first picks have already been made, so a listing that did not follow the tree would miss the
    // new sequence.
    juce::ValueTree added ("Sequence", { { "name", "Added" }, { "source_file", "Added.qnd" } });
    added.appendChild (channelNode ("tom", "0000", 0), nullptr);
    added.appendChild (channelNode ("snare", "0100", 1), nullptr);
    findNode (browser->getContentTree(), "Folder", "Deep").appendChild (added, nullptr);

    const auto snare = browser->getRandomSequenceChannel ("snare");
    EXPECT_EQ (snare.channelIndex, 1) << "a sequence added after a pick is found";
    EXPECT_TRUE (snare.sequence.toString().endsWith ("Added.qnd"));
    EXPECT_EQ (browser->getRandomSequenceChannel ("tom").channelIndex, -1) << "a channel without a step is never picked";

    // The first channel of Fill, a kick until now, becomes a clap, and as the only clap in the
    // tree it must be the one picked.
    findNode (browser->getContentTree(), "Sequence", "Fill").getChild (0).setProperty ("category", "clap", nullptr);
    const auto clap = browser->getRandomSequenceChannel ("clap");
    EXPECT_EQ (clap.channelIndex, 0) << "a changed category is followed";
    EXPECT_TRUE (clap.sequence.toString().endsWith ("Fill.qnd"));
}

TEST_F (BrowserModelContent, AnEditedSequenceIsListedAgainAloneAndItsPicksFollowTheEdit)
{
    // Channels 0 kick, 1 snare, 2 hihat; each case edits them after a first pick has listed them.
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> edit;
        std::map<juce::String, int> expected; // category -> the edited sequence's channel picked, -1 for none
    };
    // The expected number is the channel's position among the children after the edit, not its
    // "index" property. Moving child 2 to the front gives hihat 0, kick 1, snare 2, although the
    // hihat still carries index 2. Taking out the first channel likewise moves snare from 1 to 0
    // and hihat from 2 to 1.
    const Case cases[] {
        { "a category changed", [] (juce::ValueTree& s) { s.getChild (1).setProperty ("category", "clap", nullptr); },
          { { "kick", 0 }, { "snare", -1 }, { "clap", 1 }, { "hihat", 2 } } },
        { "a channel taken out", [] (juce::ValueTree& s) { s.removeChild (0, nullptr); },
          { { "kick", -1 }, { "snare", 0 }, { "hihat", 1 } } },
        { "a channel's steps cleared", [] (juce::ValueTree& s) { s.getChild (2).setProperty ("preview", "0000", nullptr); },
          { { "kick", 0 }, { "snare", 1 }, { "hihat", -1 } } },
        { "a channel moved first", [] (juce::ValueTree& s) { s.moveChild (2, 0, nullptr); },
          { { "hihat", 0 }, { "kick", 1 }, { "snare", 2 } } },
        { "a channel added", [] (juce::ValueTree& s)
          { s.addChild (juce::ValueTree ("SequenceChannel", { { "name", "Clap" }, { "category", "clap" }, { "preview", "0001" } }), 0, nullptr); },
          { { "clap", 0 }, { "kick", 1 }, { "snare", 2 }, { "hihat", 3 } } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        auto browser = loadedModel();
        // Named after the case: each model's save at closing keeps the sequences added before.
        const auto file = juce::String (testCase.what).replaceCharacter (' ', '_') + ".qnd";
        juce::ValueTree edited ("Sequence", { { "name", testCase.what }, { "source_file", file } });
        int index = 0;
        for (const auto* category : { "kick", "snare", "hihat" })
            edited.appendChild (juce::ValueTree ("SequenceChannel", { { "name", category }, { "category", category }, { "index", index++ }, { "preview", "1000" } }),
                                nullptr);
        findNode (browser->getContentTree(), "Folder", "Deep").appendChild (edited, nullptr);
        // This first pick makes sure the channels, those of the new sequence included, are listed
        // before the edit, so the edit has a listing to bring up to date.
        ASSERT_GE (browser->getRandomSequenceChannel ("kick").channelIndex, 0);

        testCase.edit (edited);

        std::set<juce::String> kickSequences;
        for (const auto& [category, channel] : testCase.expected)
        {
            std::set<int> pickedInEdited;
            // Picks from the edited sequence are gathered apart from the rest. The set has to
            // equal exactly the one expected channel, so a stale position fails the test just as a
            // channel that is never picked.
            for (int i = 0; i < 100; ++i)
                if (const auto pick = browser->getRandomSequenceChannel (category); pick.channelIndex >= 0)
                {
                    if (pick.sequence.toString().endsWith (file))
                        pickedInEdited.insert (pick.channelIndex);
                    else if (category == juce::String ("kick"))
                        kickSequences.insert (pick.sequence.toString());
                }
            EXPECT_EQ (pickedInEdited, channel < 0 ? std::set<int> {} : std::set<int> { channel }) << category;
        }
        EXPECT_GE (kickSequences.size(), 3u) << "the other sequences' channels stay listed";
    }
}

TEST_F (BrowserModelContent, AListingGoneStaleIsMadeAgainBesideTheUserAndAWaitingPickFollowsTheEdits)
{
    auto browser = loadedModel();
    // The listing arrives with the load, so a pick needs no walk over the tree at first. The test
    // then makes it stale and watches it being made again.
    ASSERT_TRUE (browser->areChannelsListed());
    auto deep = findNode (browser->getContentTree(), "Folder", "Deep");
    std::vector<juce::ValueTree> added;
    for (int i = 0; i < 70; ++i)
    {
        juce::ValueTree sequence ("Sequence", { { "name", "Many " + juce::String (i) }, { "source_file", "Many " + juce::String (i) + ".qnd" } });
        sequence.appendChild (juce::ValueTree ("SequenceChannel", { { "category", "kick" }, { "preview", "1000" } }), nullptr);
        deep.appendChild (sequence, nullptr);
        added.push_back (sequence);
    }
    EXPECT_TRUE (browser->areChannelsListed()) << "added sequences bring their own channels";

    // More sequences edited than are listed again one by one.
    for (auto& sequence : added)
        sequence.getChild (0).setProperty ("category", "clap", nullptr);
    // Seventy edited sequences are too many for updating them singly, so the listing as a whole is
    // given up until someone asks for it.
    EXPECT_FALSE (browser->areChannelsListed());

    int heard = 0;
    data::CallbackHandles handles;
    browser->whenChannelsListed (handles, [&] { ++heard; });
    EXPECT_EQ (heard, 0) << "the walk runs on the message loop, not in the call";
    // The walk needs turns of the message loop, so the callback cannot come before this pump. It
    // comes once, and by then the channels are listed.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return heard > 0; }));
    EXPECT_EQ (heard, 1);
    EXPECT_TRUE (browser->areChannelsListed());

    std::set<juce::String> claps;
    // With 70 clap sequences, 400 even picks would miss fewer than one on average, so more than 40
    // different ones is a bound with a wide margin. It still fails if only a small part of the
    // edits was taken in.
    for (int i = 0; i < 400; ++i)
        if (const auto pick = browser->getRandomSequenceChannel ("clap"); pick.channelIndex >= 0)
            claps.insert (pick.sequence.toString());
    EXPECT_GT (claps.size(), 40u);
    EXPECT_TRUE (std::all_of (claps.begin(), claps.end(), [] (const juce::String& path) { return path.contains ("Many "); }));
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE (browser->getRandomSequenceChannel ("kick").sequence.toString().contains ("Many ")) << "no kick is left in them";

    // Listed, a waiting pick is told at once; a handle let go before the walk ends hears nothing.
    browser->whenChannelsListed (handles, [&] { ++heard; });
    // The count rises without any pumping, so the callback was made inside the call.
    EXPECT_EQ (heard, 2);
    for (auto& sequence : added)
        sequence.getChild (0).setProperty ("category", "kick", nullptr);
    // These handles are let go while the new walk is still to come. Their callback would add 100,
    // so a call made in spite of that shows as 102 and cannot be mistaken for one by the other
    // handles.
    data::CallbackHandles dropped;
    browser->whenChannelsListed (dropped, [&] { heard += 100; });
    dropped.clear();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return browser->areChannelsListed(); }));
    // Pumps for 50 milliseconds with a condition that is never met, to let a late message arrive
    // before the count is read.
    quarn_test::pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (heard, 2);
}

TEST_F (BrowserModelContent, ChannelPicksFromAReloadedDatabaseMakeNoChannelAndMatchTheBuiltTree)
{
    std::map<juce::String, std::set<std::pair<int, juce::String>>> builtPicks;
    // Gathers, for each category, the pairs of channel index and sequence path that came up.
    // Comparing both parts shows that the two models agree on the channel as well as on the
    // sequence.
    const auto collectPicks = [] (model::BrowserModel& browser)
    {
        std::map<juce::String, std::set<std::pair<int, juce::String>>> picks;
        for (const auto* category : { "kick", "snare", "hihat" })
            for (int i = 0; i < 80; ++i)
                if (const auto pick = browser.getRandomSequenceChannel (category); pick.channelIndex >= 0)
                    picks[category].insert ({ pick.channelIndex, pick.sequence.toString() });
        return picks;
    };

    // The temporary browser lives until the end of this statement, and its deleter waits for the
    // closing save. The model made next therefore reads the database written from this very tree.
    builtPicks = collectPicks (*loadedModel());
    ASSERT_FALSE (builtPicks.empty());

    auto reloaded = loadedModel();
    EXPECT_EQ (collectPicks (*reloaded), builtPicks);
    auto fill = findNode (reloaded->getContentTree(), "Sequence", "Fill");
    EXPECT_TRUE (data::compact_tree::hasDeferredChildren (fill)) << "picking made no channel";

    // Creates the children that picking had left deferred. The listing must neither count the
    // sequence twice nor lose it, and reading what was saved is no edit, so the content stays
    // unchanged.
    reloaded->readDeferredContent (fill);
    EXPECT_GT (fill.getNumChildren(), 0);
    EXPECT_EQ (collectPicks (*reloaded), builtPicks) << "a sequence made meanwhile is the same sequence";
    EXPECT_FALSE (reloaded->hasContentChanged());
}

TEST_F (BrowserModelContent, PicksForgetSequencesTakenOutAndARebuildFreesTheOldTreeInSlices)
{
    auto browser = loadedModel();
    // Returns the different paths met in sixty picks, which with three sequences is practically
    // all there are. Picks with the index -1 are left out, so a category without channels gives an
    // empty set.
    const auto picksOf = [&browser] (const char* category)
    {
        std::set<juce::String> picked;
        for (int i = 0; i < 60; ++i)
            if (const auto pick = browser->getRandomSequenceChannel (category); pick.channelIndex >= 0)
                picked.insert (pick.sequence.toString());
        return picked;
    };
    const auto all = picksOf ("kick");
    ASSERT_EQ (all.size(), 3u);

    auto fill = findNode (browser->getContentTree(), "Sequence", "Fill");
    // The path is taken while the node is still in the tree, since a node's path follows from the
    // folders above it. The number of children is noted as well, for the check after the rebuild.
    const auto fillPath = browser->getContentTypes().getDiskPath (fill).toString();
    ASSERT_EQ (all.count (fillPath), 1u);
    const auto fillChannels = fill.getNumChildren();
    fill.getParent().removeChild (fill, nullptr);
    auto withoutFill = all;
    withoutFill.erase (fillPath);
    EXPECT_EQ (picksOf ("kick"), withoutFill) << "a sequence taken out is never picked";

    // Only the tree is edited and the file stays on disk. The node goes back into the folder it
    // came from, so it has the same path as before and the picks equal the first set again.
    findNode (browser->getContentTree(), "Folder", "Deep").appendChild (fill, nullptr);
    EXPECT_EQ (picksOf ("kick"), all) << "and found again once back";

    // The old tree's nodes are freed a slice at a time after the rebuild took them off; a node
    // someone still holds keeps what it holds.
    browser->rebuildContentDatabase();
    // The tree is empty as soon as the call returns, while the freeing of the old nodes goes on
    // after it. The test waits for both the new build and the release before it looks at the node
    // it has held all along.
    EXPECT_EQ (browser->getContentTree().getNumChildren(), 0);
    EXPECT_TRUE (data::TreeRelease::getInstance()->isReleasing());
    ASSERT_TRUE (settle (*browser));
    ASSERT_TRUE (quarn_test::pumpUntil ([] { return ! data::TreeRelease::getInstance()->isReleasing(); }));
    // Fill was part of the tree that was freed, but this test still refers to it, so its children
    // must not be taken away.
    EXPECT_EQ (fill.getNumChildren(), fillChannels);
    EXPECT_EQ (picksOf ("kick"), all);
    EXPECT_EQ (browser->getContentIndex().getNumItems ("Sequence"), 3u);
}

TEST_F (BrowserModelContent, TheSaveAtClosingKeepsTheSessionsEditsAndLeavesOutInstalledPacks)
{
    auto browser = loadedModel();
    auto user = browser->getContentTree().getChildWithName ("Folder");
    // A property no scan would produce: finding it in the saved file proves that the edited tree
    // itself was saved.
    user.setProperty ("touched", true, nullptr);
    browser.reset();

    juce::ValueTree saved ("BrowserContentModel");
    ASSERT_EQ (model::readContentDatabase (content.getChildFile (model::getContentDatabaseName()), saved), "");
    EXPECT_TRUE (static_cast<bool> (saved.getChildWithName ("Folder")["touched"]));
    EXPECT_TRUE (saved[model::getContentFingerprintKey()].toString().isNotEmpty());
    EXPECT_EQ (saved.getChildWithName ("PacksInstalledRoot").getNumChildren(), 0) << "installed packs are read at every load";
}

namespace
{
/** An additional folder of kits and sequences in a few subfolders. */
void writeAdditionalFolder (const juce::File& folder, int perSubfolder)
{
    // Subfolders repeat the same file names, but the names inside are unique as long as a
    // subfolder holds no more than 100 items: subfolder 2 and item 7 give "Ext Kit 207".
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < perSubfolder; ++i)
        {
            const auto sub = folder.getChildFile ("Sub " + juce::String (f));
            content_fixtures::writeKitFile (sub.getChildFile ("Kit " + juce::String (i) + ".qdkp"), "Ext Kit " + juce::String (f * 100 + i));
            content_fixtures::writeSequenceFile (sub.getChildFile ("Seq " + juce::String (i) + ".qnd"), "Ext Seq " + juce::String (f * 100 + i));
        }
}

// Counts the node itself too when it has the type, and walks the whole tree without using the
// index, so it can serve as a check on the index.
size_t countBelow (const juce::ValueTree& node, const juce::Identifier& type)
{
    size_t count = node.hasType (type) ? 1 : 0;
    for (const auto& child : node)
        count += countBelow (child, type);
    return count;
}

// The number of additional folders whose read is still queued or running; zero means that all of
// them have ended, failed ones included.
int readsOf (const model::BrowserModel& browser)
{
    return static_cast<int> (browser.additionalFolderReads.getValue());
}
} // namespace

TEST_F (BrowserModelContent, AnAdditionalFolderIsReadOffTheMessageThreadAndListedOnceAttached)
{
    constexpr int perSubfolder = 8;
    const auto samples = temp.getChildFile ("Volume/Samples");
    writeAdditionalFolder (samples, perSubfolder);
    const auto portable = samples.getChildFile (model::getPortableContentDatabaseName());
    // Three subfolders of eight make 24 kits, and as many sequences.
    const auto items = static_cast<size_t> (3 * perSubfolder);

    // The first attach scans the folder and writes its portable database; the second reads that.
    for (const auto* way : { "scanned", "from its portable database" })
    {
        SCOPED_TRACE (way);
        EXPECT_EQ (portable.existsAsFile(), juce::String (way) != "scanned");
        auto browser = loadedModel();
        auto& index = browser->getContentIndex();
        // The counts before attaching are noted, so the checks below measure only what the
        // additional folder brings.
        const auto kitsBefore = index.getNumItems ("DrumKit");
        const auto sequencesBefore = index.getNumItems ("Sequence");

        browser->addAdditionalContentFolder (samples.getFullPathName());
        // Nothing has been pumped since the call, so neither the node nor any item may be there
        // yet, while the read already counts as one under way.
        EXPECT_FALSE (browser->getContentTree().getChildWithName ("FolderAdditional").isValid()) << "the call only queues the read";
        EXPECT_EQ (readsOf (*browser), 1);

        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return readsOf (*browser) == 0; }, 60000));
        const auto node = browser->getContentTree().getChildWithName ("FolderAdditional");
        ASSERT_TRUE (node.isValid());
        ASSERT_EQ (countBelow (node, "DrumKit"), items);
        ASSERT_EQ (countBelow (node, "Sequence"), items);
        EXPECT_EQ (index.getNumItems ("DrumKit"), kitsBefore + items) << "each attached kit is listed once";
        EXPECT_EQ (index.getNumItems ("Sequence"), sequencesBefore + items);
        EXPECT_TRUE (index.findItemByProperty ("DrumKit", "name", "Ext Kit 207").isAChildOf (node));

        // The channel picks take the folder's sequences too, and only sequences that are in the tree.
        std::set<juce::String> picked;
        // Up to 27 sequences can come up, 24 attached and 3 of the content. The sum below holds
        // only if all three of the content were picked and nothing outside the two groups was, so
        // a path that is no longer in the tree would be noticed.
        for (int i = 0; i < 400; ++i)
            picked.insert (browser->getRandomSequenceChannel ("kick").sequence.toString());
        const auto fromTheFolder = std::count_if (picked.begin(), picked.end(), [&] (const juce::String& path)
                                                  { return path.startsWith (samples.getFullPathName()); });
        EXPECT_GT (fromTheFolder, 0);
        EXPECT_EQ (picked.size(), static_cast<size_t> (fromTheFolder) + 3) << "every sequence once: 3 of the content, the rest attached";

        // Its volume going and coming back lists the folder's items once again, not twice.
        const auto away = temp.getChildFile ("Unmounted");
        // The going takes effect within the call, so the count is back at its old value at once.
        // The return is read in the background and has to be waited for.
        ASSERT_TRUE (samples.getParentDirectory().moveFileTo (away));
        browser->getMountDetector().mountedVolumeListChanged();
        EXPECT_EQ (index.getNumItems ("DrumKit"), kitsBefore);
        ASSERT_TRUE (away.moveFileTo (samples.getParentDirectory()));
        browser->getMountDetector().mountedVolumeListChanged();
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return index.getNumItems ("DrumKit") == kitsBefore + items; }, 60000));
        EXPECT_EQ (countBelow (node, "DrumKit"), items);
        EXPECT_EQ (index.getNumItems ("Sequence"), sequencesBefore + items);
        EXPECT_TRUE (index.findItemByProperty ("DrumKit", "name", "Ext Kit 207").isAChildOf (node));

        // What is saved at closing is unchanged: the main database never holds the folder.
        browser.reset();
        juce::ValueTree saved ("BrowserContentModel");
        ASSERT_EQ (model::readContentDatabase (content.getChildFile (model::getContentDatabaseName()), saved), "");
        EXPECT_FALSE (saved.getChildWithName ("FolderAdditional").isValid());
        EXPECT_TRUE (portable.existsAsFile());
    }
}

TEST_F (BrowserModelContent, AnAdditionalFolderGoingWhileItIsReadNeitherHangsNorCrashes)
{
    const auto samples = temp.getChildFile ("Volume/Samples");
    writeAdditionalFolder (samples, 4);
    const auto away = temp.getChildFile ("Unmounted");
    // The volume goes and comes by moving its folder. Each block below leaves it mounted, so the
    // next one starts with the folder in its place.
    const auto unmount = [&] { return samples.getParentDirectory().moveFileTo (away); };
    const auto mount = [&] { return away.moveFileTo (samples.getParentDirectory()); };

    {
        SCOPED_TRACE ("the browser closes while the folder is read");
        auto browser = loadedModel();
        browser->addAdditionalContentFolder (samples.getFullPathName());
        // Closing stops the builder at its next check; what it still posts finds the model gone.
        browser.reset();
        EXPECT_TRUE (quarn_test::pumpUntil ([] { return data::JobThreads::getInstance()->getNumRunning() == 0; }, 60000));
    }
    {
        SCOPED_TRACE ("the folder is gone before its read runs");
        auto browser = loadedModel();
        ASSERT_TRUE (unmount());
        // The folder is already missing when its read is queued. The read has to fail, bring the
        // count back to zero and leave no node behind; a failure that went uncounted would keep it
        // at 1 for good.
        browser->addAdditionalContentFolder (samples.getFullPathName());
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return readsOf (*browser) == 0; }, 60000)) << "a failed read ends too";
        EXPECT_FALSE (browser->getContentTree().getChildWithName ("FolderAdditional").isValid());
        ASSERT_TRUE (mount());
    }
    {
        SCOPED_TRACE ("its volume goes again before what was read of its return arrives");
        auto browser = loadedModel ({ samples.getFullPathName() });
        const auto attached = [&] { return browser->getContentTree().getChildWithName ("FolderAdditional"); };
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return readsOf (*browser) == 0 && attached().getNumChildren() > 0; }, 60000));
        auto node = attached();
        auto& index = browser->getContentIndex();
        const auto kitsAttached = index.getNumItems ("DrumKit");

        ASSERT_TRUE (unmount());
        browser->getMountDetector().mountedVolumeListChanged();
        // What is listed with the volume away is the measure for the end of the test. The check
        // that it is less than before makes sure the folder's kits really had been listed.
        const auto kitsAway = index.getNumItems ("DrumKit");
        ASSERT_LT (kitsAway, kitsAttached);

        // Without its portable database the return is scanned, and the scan writes the database
        // just before it posts what it found: once the file is there, the volume goes again, and
        // only then may the message thread take what was posted.
        const auto portable = away.getChildFile ("Samples").getChildFile (model::getPortableContentDatabaseName());
        ASSERT_TRUE (portable.deleteFile());
        ASSERT_TRUE (mount());
        browser->getMountDetector().mountedVolumeListChanged();
        const auto written = samples.getChildFile (model::getPortableContentDatabaseName());
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        // Waits without pumping the message loop, on purpose: what the scan posts has to stay
        // undelivered until the volume has gone again. A limit of 60 seconds ends the loop if the
        // file never appears.
        while (! written.existsAsFile() && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::yield();
        ASSERT_TRUE (written.existsAsFile());
        ASSERT_TRUE (unmount());
        browser->getMountDetector().mountedVolumeListChanged();

        // A read queued after the scan ends after it: by then the scan's delivery has come.
        browser->addAdditionalContentFolder (temp.getChildFile ("Never There").getFullPathName());
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return readsOf (*browser) == 0; }, 60000));
        EXPECT_FALSE (static_cast<bool> (node["exists"]));
        EXPECT_EQ (node.getNumChildren(), 0) << "a gone volume shows nothing";
        EXPECT_EQ (index.getNumItems ("DrumKit"), kitsAway) << "nor is anything of it listed";
        ASSERT_TRUE (mount());
    }
}

TEST_F (BrowserModelContent, EveryTurnOfALoadAndARebuildFindsTheIndexAndThePicksAsTheTreeStands)
{
    // The listing is made on the loader's thread and handed over whole: on no turn of the loop
    // may a search or a pick see part of it, or a tree it no longer belongs to.
    loadedModel().reset();
    ASSERT_TRUE (content.getChildFile (model::getContentDatabaseName()).existsAsFile());

    auto browser = makeModel();
    int turns = 0, turnsWithItems = 0;
    // Compares, on a single turn of the loop, what the index and the picks answer with what a
    // fresh walk over the tree finds. Numbers, a search by name, a random kit and a channel pick
    // all have to agree, an empty tree included.
    const auto answersMatchTheTree = [&]
    {
        ++turns;
        const auto& tree = browser->getContentTree();
        const auto kits = countBelow (tree, "DrumKit");
        EXPECT_EQ (browser->getContentIndex().getNumItems ("DrumKit"), kits) << "turn " << turns;
        EXPECT_EQ (browser->getContentIndex().getNumItems ("Sequence"), countBelow (tree, "Sequence")) << "turn " << turns;
        EXPECT_EQ (browser->getRandomDrumKit().getKind() != model::ResourcePath::empty, kits > 0) << "turn " << turns;
        EXPECT_EQ (browser->getContentIndex().findItemByProperty ("Sequence", "name", "Fill"), findNode (tree, "Sequence", "Fill"))
            << "turn " << turns;

        // The channels are collected anew from the tree on each turn, as an independent measure
        // for the model's own listing. The walk is left out for an invalid tree, and then no pick
        // may come either.
        model::PickableChannels channels;
        if (tree.isValid())
            model::collectPickableChannels (tree, channels);
        const auto pick = browser->getRandomSequenceChannel ("kick");
        EXPECT_EQ (pick.channelIndex >= 0, ! channels.byCategory["kick"].empty()) << "turn " << turns;
        if (pick.channelIndex >= 0)
        {
            EXPECT_TRUE (std::any_of (channels.sequences.begin(), channels.sequences.end(), [&] (const juce::ValueTree& sequence)
                                      { return pick.sequence.toString().endsWith (sequence["source_file"].toString()); }))
                << "turn " << turns << ": " << pick.sequence.toString();
        }
        // Counts the turns on which there was something to compare, since checks made only on
        // empty trees would all pass.
        turnsWithItems += kits > 0 ? 1 : 0;
    };

    browser->loadContentDatabase();
    ASSERT_EQ (stateOf (*browser), 5);
    // The condition runs the comparison each time the loop asks it, so the states between the
    // beginning and the end of the load are examined too. The call after it covers the finished
    // tree once more.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { answersMatchTheTree(); return stateOf (*browser) == 7; }));
    answersMatchTheTree();
    EXPECT_GT (turnsWithItems, 0);

    turnsWithItems = 0;
    browser->rebuildContentDatabase();
    // Made before any message is pumped, directly after the rebuild took the old tree off: the
    // index and the picks must be empty in the same moment as the tree.
    answersMatchTheTree();
    EXPECT_EQ (turnsWithItems, 0) << "the old tree's items went with it";
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { answersMatchTheTree(); return stateOf (*browser) == 7; }));
    answersMatchTheTree();
    EXPECT_GT (turnsWithItems, 0);
}
