/*
 * Checks the life of an expansion package: building it from a content folder, unpacking and
 * checking it, swapping it into the installed-packs folder, and listing it in the browser. Most
 * tests build an Installed environment in a temporary folder, make archives with the zip helpers,
 * and compare the returned text, empty on success, with the files left on disk. Archives that
 * JUCE's zip builder would not write are put together byte by byte. Across the refusals,
 * cancellations and interruptions, the installed expansion has to survive and no half-finished
 * copy may be listed.
 */
#include "ContentFixtures.h"

#include "data/OutsideImage.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentDatabaseBuilder.h"
#include "model/content/ContentPackHandlers.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/ExpansionMetadata.h"
#include "platform/Trash.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TemporaryFolder;

// Creates missing parent folders first, and returns the file so that a call can stand directly in
// a list of zip entries.
juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** A zip of (stored name, source file) pairs, written as the builder writes them. */
juce::File writeZip (const juce::File& zipFile, const std::vector<std::pair<juce::String, juce::File>>& entries)
{
    // The 0 passed to addFile is the compression level, so the entries are stored as they are.
    juce::ZipFile::Builder builder;
    for (const auto& [name, source] : entries)
        builder.addFile (source, 0, name);

    // The output stream does not create folders, so the parent has to exist before it is opened.
    zipFile.getParentDirectory().createDirectory();
    juce::FileOutputStream output (zipFile);
    EXPECT_TRUE (builder.writeToStream (output, nullptr));
    return zipFile;
}

// Gives relative paths, so one string compares a whole tree. The sort is case-sensitive, with
// capitals first, as in "Kit.qdkp,Sub/KICK.WAV,meta.tesx". Only files are named: an empty folder
// and a missing one both give an empty string, so tests that care about folders check exists() as
// well.
juce::String listFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (file.getRelativePathFrom (folder));
    names.sort (false);
    return names.joinIntoString (",");
}

/** A content folder with kits, loops and samples (nested, upper-case extensions) and files that
    stay behind, and its "Folder" node. */
struct Source
{
    // The default name holds a colon and a question mark, so tests can see it kept in the metadata
    // but reduced in the file name and the id.
    explicit Source (const juce::File& root, const juce::String& name = "Deep: House?")
        : folder (root.getChildFile ("Source"))
    {
        content_fixtures::writeKitFile (folder.getChildFile ("Kit.qdkp"), "Kit");
        writeText (folder.getChildFile ("Sub/KICK.WAV"), "kick");
        // No installed listing may show this file; its extension is not one of the packaged kinds.
        writeText (folder.getChildFile ("readme.txt"), "not packaged");
        node = juce::ValueTree ("Folder", { { "name", name }, { "colour", "red" } });
        node.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" } }), nullptr);
        // An old metadata child that packaging has to replace; the install test checks that the
        // node read back has just one.
        node.appendChild (juce::ValueTree ("metadata", { { "id", "stale" } }), nullptr);
    }

    juce::File folder;
    juce::ValueTree node;
};

/** Installations are named after their destination, and so is their temporary folder:
    each test installs to a name of its own, since tests run in parallel. */
struct Installed
{
    Installed()
    {
        packs.createDirectory();
        sentinel = writeText (root.getChildFile ("sentinel.txt"), "untouched");
    }

    // Builds the source inside the same temporary root and returns the written package. A failure
    // here is recorded but does not stop the caller, so callers check that the file exists.
    juce::File create (const juce::String& name = "Deep: House?")
    {
        Source source (root.get(), name);
        juce::String path;
        const auto error = model::createExpansionInstaller (source.folder, source.node, output, path);
        EXPECT_EQ (error, "");
        return juce::File (path);
    }

    // Declared first because the members below take their paths from it. Members are destroyed in
    // reverse order, so the trash override ends before the folder goes.
    TemporaryFolder root;
    // Replaced expansions are moved to this folder rather than to the real trash, which also lets
    // tests look for them.
    platform::Trash::ScopedOverride trash { root.getChildFile ("Trash") };
    juce::File packs = root.getChildFile ("Content/Packs Installed");
    // Created at once by the lambda, since packaging answers "No output folder." when the folder
    // is missing.
    juce::File output = [this] { auto f = root.getChildFile ("Desktop"); f.createDirectory(); return f; }();
    // Lies directly in the root, outside the packs folder; its text shows whether an install wrote
    // where it should not.
    juce::File sentinel;
};
} // namespace

TEST (ExpansionInstaller, ACancelledPackagingLeavesNoPackage)
{
    // The callback says no this many times before it says yes: 0 cancels at the first question, 9
    // at the tenth.
    struct Case
    {
        const char* name;
        int answersBeforeCancel;
    };

    // The first answers come while the folder is listed, the later ones while files are read.
    for (const auto& c : { Case { "at once", 0 }, Case { "while listing", 2 }, Case { "while reading", 5 }, Case { "late", 9 } })
    {
        SCOPED_TRACE (c.name);
        // A new environment for each case, so a package left by one could not be mistaken for
        // another's.
        Installed env;
        Source source (env.root.get());
        // 400,000 bytes of content, so that there is a longer read for the later cancels to fall
        // into.
        writeText (source.folder.getChildFile ("Big/LOOP.wav"), juce::String::repeatedString ("loop", 100000));

        int asked = 0;
        // The old value is compared and then incremented. With 2, the questions see 0, 1 and 2,
        // and the third is the first to be answered with true.
        const model::InstallShouldCancel cancelLater = [&asked, &c] { return asked++ >= c.answersBeforeCancel; };
        juce::String path;
        EXPECT_EQ (model::createExpansionInstaller (source.folder, source.node, env.output, path, {}, cancelLater),
                   model::cancelledPackageMessage);
        EXPECT_TRUE (path.isEmpty());
        EXPECT_EQ (listFiles (env.output), "");
        // Proves that the cancel was really given. If packaging asked fewer times than the case
        // needs, it would finish and the case would test nothing.
        EXPECT_GT (asked, c.answersBeforeCancel);
    }

    // The counterpart: a callback that is asked but never cancels must not change the result.
    Installed env;
    Source source (env.root.get());
    juce::String path;
    EXPECT_EQ (model::createExpansionInstaller (source.folder, source.node, env.output, path, {}, [] { return false; }), "");
    EXPECT_TRUE (juce::File (path).existsAsFile());
}

TEST (ExpansionInstaller, SpecialFilesNeverHoldPackagingOrAnInstall)
{
    Installed env;
    Source source (env.root.get());
    // Opening a FIFO for reading normally blocks until someone writes to it. The .wav name makes
    // it look like content, so the folder listing has to notice that it is no regular file.
    ASSERT_TRUE (quarn_test::makeFifo (source.folder.getChildFile ("Sub/Pipe.wav")));
    juce::String path;
    // returnsInTime turns a hang into a test failure. The empty result means the pipe is passed
    // over, not reported as an error.
    EXPECT_EQ (quarn_test::returnsInTime ("packaging a folder with a FIFO",
                                          [&] { return model::createExpansionInstaller (source.folder, source.node, env.output, path); }),
               "");
    EXPECT_TRUE (juce::File (path).existsAsFile());

    for (const auto* name : { "pipe.exz", "pipe.exw", "pipe.pkz" })
    {
        const auto installer = env.root.getChildFile (name);
        ASSERT_TRUE (quarn_test::makeFifo (installer));
        const auto destination = env.packs.getChildFile ("Piped");
        // A pipe gets the same text as a path with nothing there, whichever of the installer
        // extensions it carries.
        EXPECT_EQ (quarn_test::returnsInTime ("installing from a FIFO",
                                              [&] { return model::installExpansionFromInstaller (destination, installer); }),
                   "Expansion install file does not exist.")
            << name;
        EXPECT_FALSE (destination.exists()) << name;
    }
}

TEST (ExpansionInstaller, ACreatedPackageInstallsAsAnExpansionFolder)
{
    Installed env;
    const auto package = env.create();
    ASSERT_TRUE (package.existsAsFile());
    EXPECT_EQ (package.getParentDirectory(), env.output);
    // The characters that do not suit a file name are dropped from "Deep: House?". What follows
    // the last underscore varies, so only the start is compared.
    EXPECT_TRUE (package.getFileName().startsWith ("TESExpansion_Deep House_")) << package.getFileName();
    EXPECT_EQ (package.getFileExtension(), ".exw");

    {
        // The scope closes the package before it is installed below.
        juce::ZipFile zip (package);
        // The package is a zip around another zip: the content archive comes first, then the
        // metadata, then the cover. The indices used here rely on that order.
        ASSERT_EQ (zip.getNumEntries(), 3);
        EXPECT_EQ (zip.getEntry (0)->filename, package.getFileNameWithoutExtension() + ".exz");
        EXPECT_EQ (zip.getEntry (1)->filename, "metadata.json");
        EXPECT_EQ (zip.getEntry (2)->filename, "images/cover.jpg");
        const std::unique_ptr<juce::InputStream> json (zip.createStreamForEntry (1));
        const auto text = json->readEntireStreamAsString();
        EXPECT_TRUE (text.contains ("\r\n"));
        // The id is derived from the name, while the name itself keeps its punctuation.
        EXPECT_EQ (juce::JSON::parse (text)["id"].toString(), "DEEP_HOUSE");
        EXPECT_EQ (juce::JSON::parse (text)["name"].toString(), "Deep: House?");
    }

    juce::File destination;
    // The destination is an output parameter, worked out from the packs folder and the package,
    // and must be asked for before installing.
    ASSERT_EQ (model::getExpansionInstallDestination (env.packs, package, destination), "");
    ASSERT_EQ (model::installExpansionFromInstaller (destination, package), "");
    // readme.txt is absent, the upper-case .WAV is present, and the two tes files were not in the
    // source folder.
    EXPECT_EQ (listFiles (destination), "Kit.qdkp,Sub/KICK.WAV,meta.tesx,tes_index.dat");
    // The listing covers only the destination, so the temporary folder, named after it, is checked
    // separately.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TEMP_" + destination.getFileName()).exists());

    const auto node = model::ContentObject_Expansion (model::ContentTypeRegistry()).createNodeFromFile (destination);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node["id"].toString(), "DEEP_HOUSE");
    EXPECT_EQ (node["colour"].toString(), "red");
    EXPECT_EQ (node["version"], juce::var (20210719));
    // The metadata is expected as the last child of the node.
    const auto metadata = node.getChild (node.getNumChildren() - 1);
    EXPECT_TRUE (metadata.hasType ("metadata"));
    EXPECT_GT (metadata.getChildWithName ("images").getChild (0)["data"].getBinaryData()->getSize(), 100u);
    // getChildWithName returns the first match. Being equal to the last child, it is the only one,
    // so the stale child from the source is gone.
    EXPECT_EQ (node.getChildWithName ("metadata"), metadata);
}

TEST (ExpansionInstaller, CreationRefusesWhatItCannotPackage)
{
    Installed env;
    Source source (env.root.get());
    // A marker value: every refusal below must leave the output parameter alone, so a caller never
    // sees a path without a package.
    juce::String path = "unchanged";
    EXPECT_EQ (model::createExpansionInstaller (env.root.getChildFile ("none"), source.node, env.output, path), "Folder does not exist");
    // The node's type is checked apart from its name: a DrumKit is refused as a model, a Folder
    // without a name for the missing name.
    EXPECT_EQ (model::createExpansionInstaller (source.folder, juce::ValueTree ("DrumKit"), env.output, path), "Invalid content model.");
    EXPECT_EQ (model::createExpansionInstaller (source.folder, juce::ValueTree ("Folder"), env.output, path),
               "Input Folder must have a name.");
    EXPECT_EQ (model::createExpansionInstaller (source.folder, source.node, env.root.getChildFile ("none"), path), "No output folder.");
    EXPECT_EQ (path, "unchanged");

    // Letters become capitals, spaces become underscores and other punctuation disappears. "Lo-fi
    // #3" loses "-" and "#" and gives LOFI_3; a name of punctuation alone leaves an empty id.
    EXPECT_EQ (model::makeExpansionId ("Deep House Kit 2"), "DEEP_HOUSE_KIT_2");
    EXPECT_EQ (model::makeExpansionId ("Lo-fi #3"), "LOFI_3");
    EXPECT_EQ (model::makeExpansionId ("###"), "");
}

TEST (ExpansionInstaller, ReinstallingSwapsTheWholeFolderAndAFailedInstallKeepsTheOldOne)
{
    Installed env;
    const auto destination = env.packs.getChildFile ("Pack");
    // Present before the install and missing from the archive, so it shows whether the folder is
    // swapped or merely written into.
    writeText (destination.getChildFile ("old.wav"), "old");

    const auto content = writeText (env.root.getChildFile ("src/new.wav"), "new");
    // A .pkz holds the content files directly, without the metadata and inner archive of an .exw.
    const auto archive = writeZip (env.root.getChildFile ("Pack.pkz"), { { "new.wav", content } });
    ASSERT_EQ (model::installExpansionFromInstaller (destination, archive), "");
    EXPECT_EQ (listFiles (destination), "new.wav");
    // Listing the packs folder as well shows that neither a working copy nor the replaced folder
    // stays next to the installed one.
    EXPECT_EQ (listFiles (env.packs), "Pack/new.wav");
    // The old content is moved to the trash and not deleted, so the user can get it back.
    EXPECT_EQ (env.root.getChildFile ("Trash").findChildFiles (juce::File::findFiles, true, "old.wav").size(), 1);

    // A package whose content archive is missing fails after unpacking: the installed one stays.
    const auto cover = writeText (env.root.getChildFile ("src/cover.jpg"), "jpg");
    const auto packMeta = writeText (env.root.getChildFile ("src/tes_pack.meta"), "pack");
    // Has a metadata entry and a cover, which satisfies the checks numbered 1 and 2, but no
    // content archive, so it fails at the third.
    const auto broken = writeZip (env.root.getChildFile ("Pack.exw"), { { "tes_pack.meta", packMeta }, { "images/cover.jpg", cover } });
    EXPECT_EQ (model::installExpansionFromInstaller (destination, broken), "Expansion installer is corrupt [3].");
    EXPECT_EQ (listFiles (destination), "new.wav");

    // A leftover temporary folder from that failure goes with the next installation.
    ASSERT_EQ (model::installExpansionFromInstaller (destination, archive), "");
    // The earlier failure must not have left anything that mixes into this result.
    EXPECT_EQ (listFiles (destination), "new.wav");
}

TEST (ExpansionInstaller, PackageChecksReportTheirTexts)
{
    Installed env;
    const auto destination = env.packs.getChildFile ("Checked");
    const auto cover = writeText (env.root.getChildFile ("src/cover.jpg"), "jpg");
    const auto packMeta = writeText (env.root.getChildFile ("src/tes_pack.meta"), "pack");
    // Parses as JSON but has only a name, so it is the metadata reader that refuses it.
    const auto badJson = writeText (env.root.getChildFile ("src/bad.json"), "{\"name\":\"x\"}");
    // Complete metadata except that the thumbnail's path climbs out of the package. It must count
    // as a missing image, whether or not a file lies there.
    const auto outsideImage = writeText (env.root.getChildFile ("src/outside.json"),
        R"({"last_updated":"2023-04-23T10:00:00.000Z","version":10100,"schema":"20230423","url":"https://x.org",
            "name":"X","images":[{"key":"thumbnail","file":"../sentinel.txt"}],"contentData":{"key":"c.exz"},
            "engine_requirements":[{"version":"2.5.8","engine_type":"QRZ"}],"description":"d","genres":["g"],
            "author":[{"name":"a"}],"id":"X"})");

    struct Case { juce::String name; std::vector<std::pair<juce::String, juce::File>> entries; juce::String expected; };
    // The cases follow the order of the checks: metadata entry, cover, metadata content, image
    // file, content archive. "e.EXW" gets as far as the last one, so the extension is compared
    // without regard to case; "f" has no extension and is refused for its type.
    const Case cases[] = {
        { "a.exw", { { "images/cover.jpg", cover } }, "Expansion installer is corrupt [1]." },
        { "b.exw", { { "tes_pack.meta", packMeta } }, "Expansion installer is corrupt [2]." },
        { "c.exw", { { "metadata.json", badJson }, { "images/cover.jpg", cover } }, "Could not read Expansion metadata." },
        { "d.exw", { { "metadata.json", outsideImage }, { "images/cover.jpg", cover } },
          "Expansion metadata is corrupt, missing image file." },
        { "e.EXW", { { "tes_pack.meta", packMeta }, { "images/cover.jpg", cover } }, "Expansion installer is corrupt [3]." },
        { "f", { { "x", cover } }, "Unknown Expansion installer file type." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model::installExpansionFromInstaller (destination, writeZip (env.root.getChildFile ("in/" + c.name), c.entries)),
                   c.expected)
            << c.name;

    EXPECT_EQ (model::installExpansionFromInstaller (destination, env.root.getChildFile ("none.exw")),
               "Expansion install file does not exist.");
    // None of the failures above may leave even an empty destination folder.
    EXPECT_FALSE (destination.exists());
}

TEST (ExpansionInstaller, HostileInstallersChangeNothingOutsideTheirTemporaryFolder)
{
    Installed env;
    const auto installed = env.packs.getChildFile ("Kept");
    writeText (installed.getChildFile ("keep.wav"), "keep");

    const auto payload = writeText (env.root.getChildFile ("src/payload.txt"), "payload");
    const auto outside = env.root.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    const auto link = env.root.getChildFile ("src/link");
    // Makes src/link point to the outside folder. Packed as an entry, it would lead a later
    // "link/..." entry out of the unpacking folder if it were recreated as a link.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto valid = writeZip (env.root.getChildFile ("valid.zip"), { { "a.wav", payload }, { "b.wav", payload } });
    juce::MemoryBlock validBytes;
    ASSERT_TRUE (valid.loadFileAsData (validBytes));

    struct Case { juce::String description; std::vector<std::pair<juce::String, juce::File>> entries; };
    // The names cover both separators, since a backslash or a drive letter means a path on Windows
    // and an ordinary character elsewhere. All have to be refused, whatever the platform.
    const Case cases[] = {
        { "a link entry, then a write through it", { { "link", link }, { "link/evil.txt", payload } } },
        { "a parent-folder name", { { "../../evil.txt", payload } } },
        { "a nested parent-folder name", { { "sub/../../evil.txt", payload } } },
        { "an absolute name", { { outside.getChildFile ("evil.txt").getFullPathName(), payload } } },
        { "a drive name", { { "C:\\evil.txt", payload } } },
        { "a backslash parent name", { { "..\\..\\evil.txt", payload } } },
    };

    for (const auto& c : cases)
    {
        const auto installer = writeZip (env.root.getChildFile ("in/Pack.pkz"), c.entries);
        EXPECT_EQ (model::installExpansionFromInstaller (installed, installer), "Corrupt Expansion installer.") << c.description;
        EXPECT_EQ (listFiles (outside), "") << c.description;
        EXPECT_EQ (listFiles (installed), "keep.wav") << c.description;
        EXPECT_EQ (env.sentinel.loadFileAsString(), "untouched");
        EXPECT_FALSE (env.packs.getSiblingFile ("evil.txt").exists());
        EXPECT_FALSE (env.root.getChildFile ("evil.txt").exists());
    }

    // A truncated archive and an empty file have no entries left to read.
    const auto truncated = env.root.getChildFile ("in/Pack.exz");
    // A zip ends with a record of at least 22 bytes that locates its directory. Dropping 30 bytes
    // removes that record and cuts into the directory, so no entry can be found.
    ASSERT_TRUE (truncated.replaceWithData (validBytes.getData(), validBytes.getSize() - 30));
    EXPECT_EQ (model::installExpansionFromInstaller (installed, truncated), "Corrupt Expansion installer.");
    ASSERT_TRUE (truncated.replaceWithText (""));
    EXPECT_EQ (model::installExpansionFromInstaller (installed, truncated), "Corrupt Expansion installer.");
    EXPECT_EQ (listFiles (installed), "keep.wav");

    // Installers named only by their extension never make the installed-packs folder, or its
    // parent, the destination.
    for (const auto* name : { ".exz", "...exw", "..exw" })
    {
        // Without the extension, ".exz" leaves an empty name, "..exw" leaves "." and "...exw"
        // leaves "..". As child names these would mean the packs folder itself or its parent,
        // which the swap would then replace.
        const auto installer = writeZip (env.root.getChildFile ("in").getChildFile (name), { { "a.wav", payload } });
        juce::File destination;
        EXPECT_NE (model::getExpansionInstallDestination (env.packs, installer, destination), "") << name;
        // The output parameter must stay empty too, so that a caller who overlooks the message has
        // no folder to install into.
        EXPECT_EQ (destination, juce::File()) << name;
    }

    EXPECT_EQ (listFiles (env.packs), "Kept/keep.wav");
    EXPECT_EQ (env.sentinel.loadFileAsString(), "untouched");
}

TEST (ExpansionInstaller, AddingAnInstalledExpansionReplacesTheEntryOfTheSameId)
{
    Installed env;
    model::BrowserModel browser;
    juce::ValueTree root ("PacksInstalledRoot", { { "name", "Expansions" } });
    // ValueTree is a handle to shared data, so the local root sees the children that are added
    // through the browser.
    browser.getContentTree() = juce::ValueTree ("BrowserContentModel");
    browser.getContentTree().appendChild (root, nullptr);

    content_fixtures::writeExpansion (env.packs.getChildFile ("One"), "ONE", "First");
    // A different folder with the same id as "One": entries are matched by id, not by folder name.
    content_fixtures::writeExpansion (env.packs.getChildFile ("Again"), "ONE", "First again");
    content_fixtures::writeExpansion (env.packs.getChildFile ("Two"), "TWO", "Second");

    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("One"), browser), "");
    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("Two"), browser), "");
    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("One"), browser), "");
    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("Again"), browser), "");
    // Four additions but two ids. Adding "One" again makes no duplicate, and "Again" takes the
    // place of "One".
    ASSERT_EQ (root.getNumChildren(), 2);
    EXPECT_EQ (root.getChildWithProperty ("id", "ONE")["folder"].toString(), "Again");

    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("None"), browser),
               "Installed Expansion folder does not exist: " + env.packs.getChildFile ("None").getFullPathName());
    // Without the installed-packs root there is no node to add to, so an existing folder is
    // reported as not saved.
    browser.getContentTree().removeChild (root, nullptr);
    EXPECT_EQ (model::addInstalledExpansionToBrowser (env.packs.getChildFile ("Two"), browser), "Could not save to Browser");
}

TEST (ExpansionMetadata, TheReaderChecksEachFieldInTurn)
{
    // The base that passes every check; each case below changes one field of it.
    const auto valid = juce::JSON::parse (
        R"({"last_updated":"2023-04-23T10:00:00.000Z","version":10100,"schema":"20230423","url":"https://x.org",
            "name":"X","images":[{"key":"thumbnail","file":"images/cover.jpg"}],"contentData":{"key":"c.exz"},
            "engine_requirements":[{"version":"2.5.8","engine_type":"QRZ"}],"description":"d","genres":["g"],
            "author":[{"name":"a"}],"id":"X"})");

    // A null key leaves the object as it is, which is the one case that must succeed.
    struct Case { const char* key; juce::var value; juce::String expected; };
    // The cases sit close to what is accepted. 10099 is one below the base's version 10100, while
    // the same number as a string is a type error and not a value error. "2.5" lacks the third
    // part of "2.5.8", and an empty list of genres is refused although its type is right.
    const Case cases[] = {
        { nullptr, {}, "" },
        { "version", 10099, "Invalid metadata field value: version" },
        { "version", "10100", "Invalid metadata field type: version" },
        { "last_updated", "1999-01-01T00:00:00Z", "Invalid metadata field value: last_updated" },
        { "schema", "2023a", "Invalid metadata field value: schema" },
        { "genres", juce::Array<juce::var>(), "Invalid metadata field value: genres" },
        { "engine_requirements", juce::JSON::parse (R"([{"version":"2.5","engine_type":"QRZ"}])"),
          "Invalid metadata field value: engine_requirements" },
        { "id", "", "Invalid metadata field value: id" },
    };

    for (const auto& c : cases)
    {
        // A var holding an object shares it when copied, so the object is written out and parsed
        // again. Setting a property on a plain copy would change the base for the later cases.
        auto object = juce::JSON::parse (juce::JSON::toString (valid));
        if (c.key != nullptr)
            object.getDynamicObject()->setProperty (c.key, c.value);
        juce::ValueTree metadata;
        EXPECT_EQ (model::readExpansionMetadata (juce::JSON::toString (object), metadata), c.expected) << (c.key ? c.key : "valid");
        // The tree is filled exactly when no error is returned.
        EXPECT_EQ (metadata.isValid(), c.expected.isEmpty());
    }

    juce::ValueTree metadata;
    // Well-formed JSON, but an array and not an object.
    EXPECT_EQ (model::readExpansionMetadata ("[]", metadata), "Invalid metadata [1]");
    // 100,000 objects opened inside one another and never closed. A parser that calls itself for
    // each level could run out of stack, so this has to come back as an ordinary error.
    EXPECT_EQ (model::readExpansionMetadata (juce::String::repeatedString ("{\"a\":", 100000), metadata), "Invalid metadata [1]");
    // The text stops in the middle, as after an incomplete write.
    EXPECT_EQ (model::readExpansionMetadata (juce::JSON::toString (valid).dropLastCharacters (20), metadata), "Invalid metadata [1]");
    auto missing = juce::JSON::parse (juce::JSON::toString (valid));
    missing.getDynamicObject()->removeProperty ("author");
    // An absent field has its own text, different from that of a wrong type or value.
    EXPECT_EQ (model::readExpansionMetadata (juce::JSON::toString (missing), metadata), "Missing metadata field: author");
}

namespace
{
using Bytes = std::vector<juce::uint8>;

// Writes the lowest byte first, as zip requires: 0x04034b50 in 4 bytes becomes 50 4b 03 04. With
// numBytes below 4 the upper bytes of the value are dropped, so the value must fit.
void putLittleEndian (Bytes& bytes, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back ((juce::uint8) (value >> (8 * i)));
}

/** A zip whose stored entries all point at the one local entry: overlapping entries, as a
    small archive that claims to unpack to far more uses them. */
Bytes makeOverlappingZip (int numNames, const juce::String& content)
{
    // The zip CRC-32, computed bit by bit: start from all ones, fold in each byte from its lowest
    // bit, invert at the end. It has to be right, so that the archive is refused for its overlap
    // and not for its checksum.
    const auto crc = [&content]
    {
        juce::uint32 value = 0xffffffffu;
        for (const auto byte : Bytes (content.toRawUTF8(), content.toRawUTF8() + content.getNumBytesAsUTF8()))
        {
            value ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;
        }
        return ~value;
    }();
    const auto size = (juce::uint32) content.getNumBytesAsUTF8();

    Bytes zip;
    // Local headers and directory records share their middle fields, so one lambda writes both. A
    // directory record adds the version it was made by in front, and the comment, disk, attributes
    // and offset at the end.
    const auto header = [&] (juce::uint32 signature, const juce::String& name, bool central)
    {
        putLittleEndian (zip, signature, 4);
        if (central)
            putLittleEndian (zip, 20, 2);
        putLittleEndian (zip, 10, 2); // version needed
        putLittleEndian (zip, 0, 2);  // flags
        putLittleEndian (zip, 0, 2);  // stored
        putLittleEndian (zip, 0, 4);  // time and date
        putLittleEndian (zip, crc, 4);
        // Compressed and unpacked size are the same because the data is stored.
        putLittleEndian (zip, size, 4);
        putLittleEndian (zip, size, 4);
        putLittleEndian (zip, (juce::uint32) name.getNumBytesAsUTF8(), 2);
        putLittleEndian (zip, 0, 2); // extra
        if (central)
        {
            putLittleEndian (zip, 0, 2); // comment
            putLittleEndian (zip, 0, 2); // disk
            putLittleEndian (zip, 0, 2); // internal attributes
            putLittleEndian (zip, 0, 4); // external attributes
            putLittleEndian (zip, 0, 4); // local header offset: all share the first entry
        }
        zip.insert (zip.end(), name.toRawUTF8(), name.toRawUTF8() + name.getNumBytesAsUTF8());
    };

    // The only local entry, at offset 0, which is the offset each directory record gives.
    header (0x04034b50, "0.wav", false);
    zip.insert (zip.end(), content.toRawUTF8(), content.toRawUTF8() + size);
    // Taken before the first directory record is added; the end record needs this position and the
    // directory's length.
    const auto directoryOffset = (juce::uint32) zip.size();
    // With 50 names, "0.wav" to "49.wav", the directory claims 50 entries that all read the same
    // few bytes.
    for (int i = 0; i < numNames; ++i)
        header (0x02014b50, juce::String (i) + ".wav", true);
    const auto directorySize = (juce::uint32) zip.size() - directoryOffset;

    // The end record: signature, two disk numbers written as one zero, the entry count for this
    // disk and in total, the directory's size and offset, and an empty comment. Readers start
    // here, so a wrong offset would make the archive unreadable instead of overlapping.
    putLittleEndian (zip, 0x06054b50, 4);
    putLittleEndian (zip, 0, 4);
    putLittleEndian (zip, (juce::uint32) numNames, 2);
    putLittleEndian (zip, (juce::uint32) numNames, 2);
    putLittleEndian (zip, directorySize, 4);
    putLittleEndian (zip, directoryOffset, 4);
    putLittleEndian (zip, 0, 2);
    return zip;
}

// Replaces the file's content if it exists, so a path can be reused between cases.
juce::File writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

// Level 0 stores the data unchanged, so its bytes can be located in the archive; level 9
// compresses as far as deflate goes.
juce::File writeZipAtLevel (const juce::File& zipFile, const juce::File& source, const juce::String& name, int level)
{
    juce::ZipFile::Builder builder;
    builder.addFile (source, level, name);
    zipFile.getParentDirectory().createDirectory();
    juce::FileOutputStream output (zipFile);
    EXPECT_TRUE (builder.writeToStream (output, nullptr));
    return zipFile;
}

/** The installed expansions a full content scan lists. */
int countListedExpansions (const juce::File& content)
{
    model::ContentTypeRegistry registry;
    registry.registerStandardTypes();
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", content.getFullPathName() } });
    EXPECT_EQ (model::buildContentRoots (registry, root, content, [] { return false; }, {}), "");
    int count = 0;
    // Only Expansion nodes are counted, so a folder listed as something else does not pass for
    // one. If the root is missing, the loop has no children and the count is 0.
    for (const auto& node : root.getChildWithName ("PacksInstalledRoot"))
        count += node.hasType ("Expansion") ? 1 : 0;
    return count;
}
} // namespace

TEST (ExpansionInstaller, ArchivesBeyondTheirBoundsAreRefusedBeforeTheyFillTheDisk)
{
    Installed env;
    const auto zeros = env.root.getChildFile ("src/zeros.wav");
    zeros.getParentDirectory().createDirectory();
    {
        // 4 MiB of zeros, which deflate shrinks to a few kilobytes.
        juce::MemoryBlock block (size_t (4) << 20, true);
        ASSERT_TRUE (zeros.replaceWithData (block.getData(), block.getSize()));
    }
    const auto small = writeText (env.root.getChildFile ("src/small.wav"), juce::String::repeatedString ("kick", 1000));

    const auto valid = writeZipAtLevel (env.root.getChildFile ("in/valid.zip"), small, "small.wav", 0);
    juce::MemoryBlock damagedBytes;
    ASSERT_TRUE (valid.loadFileAsData (damagedBytes));
    // The local header takes 30 bytes and the name "small.wav" 9, so this is byte 100 of the
    // stored data. Flipping its lowest bit turns a "k" into a "j" while the recorded checksum
    // stays as it was.
    static_cast<char*> (damagedBytes.getData())[30 + 9 + 100] ^= 1;
    const auto damaged = env.root.getChildFile ("in/damaged.zip");
    ASSERT_TRUE (damaged.replaceWithData (damagedBytes.getData(), damagedBytes.getSize()));

    model::InstallerArchiveLimits smallTotal;
    // Below the 4,000 bytes of small.wav, so an archive that the default limits accept is refused
    // by its total alone.
    smallTotal.maxUnpackedBytes = 3000;

    struct Case
    {
        const char* what;
        juce::File archive;
        model::InstallerArchiveLimits limits;
        juce::String error;
    };
    const Case cases[] = {
        { "an entry that expands too far", writeZipAtLevel (env.root.getChildFile ("in/bomb.zip"), zeros, "zeros.wav", 9), {},
          "Archive entry expands too far: zeros.wav" },
        { "entries that share their data", writeBytes (env.root.getChildFile ("in/overlap.zip"), makeOverlappingZip (50, "kick")), {},
          "Expansion installer has entries that share data." },
        { "more in total than the setting allows", valid, smallTotal,
          "Expansion installer unpacks to more than " + juce::File::descriptionOfSizeInBytes (3000) + "." },
        { "an entry whose data does not match its checksum", damaged, {}, "Archive entry is damaged: small.wav" },
    };

    for (const auto& c : cases)
    {
        // A path that does not exist yet, so files found there afterwards come from this case.
        const auto target = env.root.getChildFile ("out").getNonexistentChildFile ("case", "");
        EXPECT_EQ (model::extractInstallerArchive (c.archive, target, c.limits), c.error) << c.what;
        // A wrong checksum shows only once the data has been read, so that case may have written
        // something. The other refusals rest on what the directory declares and must come before
        // the first file.
        EXPECT_TRUE (target.findChildFiles (juce::File::findFiles, true).isEmpty() || juce::String (c.what).contains ("checksum"))
            << c.what << ": nothing written before the checks";
    }

    // Through the installer, a refused archive changes nothing that is installed.
    const auto installed = env.packs.getChildFile ("Kept");
    writeText (installed.getChildFile ("keep.wav"), "keep");
    for (const auto* name : { "bomb.zip", "overlap.zip", "damaged.zip" })
    {
        const auto installer = env.root.getChildFile ("in2/Kept.pkz");
        installer.getParentDirectory().createDirectory();
        // Copied under a name with an installer extension, since the installer chooses its way of
        // unpacking by extension.
        ASSERT_TRUE (env.root.getChildFile ("in").getChildFile (name).copyFileTo (installer));
        // The installer replaces the detailed text of extractInstallerArchive with a general one.
        EXPECT_EQ (model::installExpansionFromInstaller (installed, installer), "Corrupt Expansion installer.") << name;
        EXPECT_EQ (listFiles (installed), "keep.wav") << name;
        // The working copy is made in the staging folder, so a refusal has to empty that as well.
        EXPECT_EQ (listFiles (model::getExpansionStagingFolder (env.packs)), "") << name;
    }

    // The undamaged archive under the default limits, to show that the refusals above come from
    // each case's own defect.
    EXPECT_EQ (model::extractInstallerArchive (valid, env.root.getChildFile ("fine")), "");
    EXPECT_EQ (env.root.getChildFile ("fine/small.wav").loadFileAsString(), small.loadFileAsString());
}

TEST (ExpansionInstaller, ACancelledInstallStopsAndKeepsTheInstalledExpansion)
{
    Installed env;
    const auto installed = env.packs.getChildFile ("Pack");
    writeText (installed.getChildFile ("old.wav"), "old");

    std::vector<std::pair<juce::String, juce::File>> entries;
    // Five files of one byte each, so progress moves in steps of a fifth.
    for (int i = 0; i < 5; ++i)
        entries.emplace_back (juce::String (i) + ".wav", writeText (env.root.getChildFile ("src/" + juce::String (i) + ".wav"), "x"));
    const auto installer = writeZip (env.root.getChildFile ("in/Pack.pkz"), entries);

    int asked = 0;
    std::vector<double> progress;
    // Incremented before the comparison: the first two questions get no, the third gets yes.
    EXPECT_EQ (model::installExpansionFromInstaller (installed, installer, {}, [&asked] { return ++asked > 2; },
                                                     [&progress] (double done) { progress.push_back (done); }),
               model::cancelledInstallMessage);
    // Two of five entries were finished, 1/5 and 2/5, when the third question stopped the install.
    EXPECT_EQ (progress, (std::vector<double> { 0.2, 0.4 }));
    EXPECT_EQ (listFiles (installed), "old.wav");
    EXPECT_EQ (listFiles (model::getExpansionStagingFolder (env.packs)), "");

    // The same vector goes on collecting, so only its last value is checked: a complete install
    // ends at exactly 1.
    ASSERT_EQ (model::installExpansionFromInstaller (installed, installer, {}, {}, [&progress] (double done) { progress.push_back (done); }), "");
    EXPECT_EQ (progress.back(), 1.0);
    EXPECT_EQ (listFiles (installed), "0.wav,1.wav,2.wav,3.wav,4.wav");
}

TEST (ExpansionInstaller, AnInstallInterruptedAtEveryStepLeavesExactlyOneListedExpansion)
{
    Installed env;
    // The scan starts at the folder above the installed packs, as it does for a real content
    // folder.
    const auto content = env.packs.getParentDirectory();
    // Keeps the scan's legacy drum kits folder inside this test's own root while the object lives.
    const model::ScopedLegacyDrumKitsFolder legacy (env.root.getChildFile ("legacy"));
    const auto destination = env.packs.getChildFile ("Pack");
    const auto staging = model::getExpansionStagingFolder (env.packs);

    const auto source = env.root.getChildFile ("src/Pack");
    content_fixtures::writeExpansion (source, "PACK", "Pack");
    std::vector<std::pair<juce::String, juce::File>> entries;
    // The entry names are relative to the source, so the unpacked archive has the same layout as
    // the folder.
    for (const auto& file : source.findChildFiles (juce::File::findFiles, true))
        entries.emplace_back (file.getRelativePathFrom (source), file);
    const auto installer = writeZip (env.root.getChildFile ("in/Pack.pkz"), entries);

    ASSERT_EQ (model::installExpansionFromInstaller (destination, installer), "");
    ASSERT_EQ (countListedExpansions (content), 1);

    // Each state an install passes through, as a crash would leave it.
    const auto unpacked = [&] (const juce::String& name)
    {
        // Puts a complete copy of the expansion into the staging folder under the given name; the
        // steps then damage it or move things around it.
        const auto folder = staging.getChildFile (name);
        EXPECT_TRUE (source.copyDirectoryTo (folder));
        return folder;
    };
    struct Step
    {
        const char* what;
        std::function<void()> interrupt;
    };
    // The names carry the state: "installing" is a new copy on its way in, "previous" the old one
    // on its way out. In the third step the destination itself is gone and both copies are in
    // staging, so the scan has to make good the missing folder to list one expansion.
    const Step steps[] = {
        { "half unpacked", [&] { unpacked ("Pack.installing-1").getChildFile ("meta.tesx").deleteFile(); } },
        { "unpacked, not yet swapped", [&] { unpacked ("Pack.installing-1"); } },
        { "installed one moved aside", [&] { unpacked ("Pack.installing-1"); destination.moveFileTo (staging.getChildFile ("Pack.previous-1")); } },
        { "new one in place, old one not yet trashed", [&] { unpacked ("Pack.previous-1"); } },
    };

    // The steps run on the same folders, so each one starts from what the install before it left.
    for (const auto& step : steps)
    {
        step.interrupt();
        EXPECT_EQ (countListedExpansions (content), 1) << step.what << ": a scan after the crash";
        // Scanning may repair what it finds; a second scan must give the same answer and not count
        // or undo that repair.
        EXPECT_EQ (countListedExpansions (content), 1) << step.what << ": a second scan";

        ASSERT_EQ (model::installExpansionFromInstaller (destination, installer), "") << step.what;
        EXPECT_EQ (countListedExpansions (content), 1) << step.what << ": after the next install";
        // The next install must also clear what an interrupted one left under the same names.
        EXPECT_EQ (listFiles (staging), "") << step.what << ": the next install leaves no leftovers";
    }

    // The replaced copy in the trash comes back outside the scanned folder.
    const auto trashed = env.root.getChildFile ("Trash").findChildFiles (juce::File::findDirectories, true, "Pack.previous*");
    EXPECT_FALSE (trashed.isEmpty());
    // Pack alone is left here, so no staging or previous copy lies among the scanned packs.
    EXPECT_EQ (env.packs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ExpansionInstaller, APackageFromThePackFormCarriesItsDescriptionAndAThumbnailTheBrowserDecodes)
{
    Installed env;
    // A folder name unlike the description's name, so the checks can tell which of the two ends up
    // in the package.
    Source source (env.root.get(), "Folder Name");
    juce::Image thumbnail (juce::Image::ARGB, 100, 100, true);
    // One opaque colour makes a single pixel enough to recognise the image later.
    thumbnail.clear (thumbnail.getBounds(), juce::Colours::teal);

    const model::ExpansionDescription description { "Night Drive", "Ana Ruiz", { "House", "Techno" }, thumbnail };
    juce::String path;
    ASSERT_EQ (model::createExpansionInstaller (source.folder, source.node, env.output, path, description), "");
    const juce::File package (path);
    EXPECT_TRUE (package.getFileName().startsWith ("TESExpansion_Night Drive_")) << path;

    {
        juce::ZipFile zip (package);
        // One entry more than a package without a description: the thumbnail is added after the
        // cover.
        ASSERT_EQ (zip.getNumEntries(), 4);
        EXPECT_EQ (zip.getEntry (2)->filename, "images/cover.jpg");
        EXPECT_EQ (zip.getEntry (3)->filename, "images/thumbnail.png");
        const std::unique_ptr<juce::InputStream> json (zip.createStreamForEntry (1));
        const auto metadata = juce::JSON::parse (json->readEntireStreamAsString());
        EXPECT_EQ (metadata["name"].toString(), "Night Drive");
        EXPECT_EQ (metadata["id"].toString(), "NIGHT_DRIVE");
        EXPECT_EQ (metadata["author"][0]["name"].toString(), "Ana Ruiz");
        EXPECT_EQ (juce::JSON::toString (metadata["genres"], true), "[\"House\", \"Techno\"]");
        // The thumbnail is listed first in the metadata, ahead of any cover, and the first image
        // is the one read back below.
        EXPECT_EQ (metadata["images"][0]["file"].toString(), "images/thumbnail.png");
    }

    juce::File destination;
    ASSERT_EQ (model::getExpansionInstallDestination (env.packs, package, destination), "");
    ASSERT_EQ (model::installExpansionFromInstaller (destination, package), "");
    const auto node = model::ContentObject_Expansion (model::ContentTypeRegistry()).createNodeFromFile (destination);
    const auto* data = node.getChildWithName ("metadata").getChildWithName ("images").getChild (0)["data"].getBinaryData();
    // Ends the test here, since the pointer is dereferenced in the next step.
    ASSERT_NE (data, nullptr);
    juce::String error;
    // Decodes the bytes as they were stored in the node, so the whole way from form to browser
    // data is covered.
    const auto decoded = data::readOutsideImage (data->getData(), data->getSize(), error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (decoded.getBounds(), thumbnail.getBounds());
    // PNG loses nothing, so the centre pixel can be compared exactly.
    EXPECT_EQ (decoded.getPixelAt (50, 50).getARGB(), juce::Colours::teal.getARGB());
}

namespace
{
/** A zip of deflated entries that all hold the same bytes, each under its own name (stored as
    the bytes given) and local header: no entry shares data with another, each is as small as
    deflate makes it. */
Bytes makeZipOfNamedCopies (const std::vector<std::string>& names, const juce::MemoryBlock& plain)
{
    juce::MemoryOutputStream deflatedStream;
    {
        // A zip entry holds bare deflate data, hence the raw window setting without a zlib or gzip
        // header. The block ends the compressor's life, which flushes its last bytes before they
        // are read.
        juce::GZIPCompressorOutputStream deflater (deflatedStream, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write (plain.getData(), plain.getSize());
    }
    const auto deflated = deflatedStream.getMemoryBlock();
    const auto* deflatedBytes = static_cast<const juce::uint8*> (deflated.getData());

    // The checksum covers the unpacked bytes, not the deflated ones.
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < plain.getSize(); ++i)
    {
        crc ^= static_cast<const juce::uint8*> (plain.getData())[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    crc = ~crc;

    Bytes zip;
    // Unlike in the overlapping archive, each directory record gets the offset of its own local
    // header.
    const auto header = [&] (juce::uint32 signature, const std::string& name, bool central, juce::uint32 localOffset)
    {
        putLittleEndian (zip, signature, 4);
        if (central)
            putLittleEndian (zip, 20, 2);
        putLittleEndian (zip, 20, 2); // version needed
        putLittleEndian (zip, 0, 2);  // flags
        putLittleEndian (zip, 8, 2);  // deflated
        putLittleEndian (zip, 0, 4);  // time and date
        putLittleEndian (zip, crc, 4);
        // The compressed size comes first, then the unpacked one; the ratio between them is what
        // the expansion checks can judge before unpacking.
        putLittleEndian (zip, (juce::uint32) deflated.getSize(), 4);
        putLittleEndian (zip, (juce::uint32) plain.getSize(), 4);
        putLittleEndian (zip, (juce::uint32) name.size(), 2);
        putLittleEndian (zip, 0, 2); // extra
        if (central)
        {
            putLittleEndian (zip, 0, 2); // comment
            putLittleEndian (zip, 0, 2); // disk
            putLittleEndian (zip, 0, 2); // internal attributes
            putLittleEndian (zip, 0, 4); // external attributes
            putLittleEndian (zip, localOffset, 4);
        }
        zip.insert (zip.end(), name.begin(), name.end());
    };

    const auto numEntries = names.size();
    std::vector<juce::uint32> offsets;
    for (const auto& name : names)
    {
        // The position is noted before the header is written, because the directory has to point
        // at the header and not at the data.
        offsets.push_back ((juce::uint32) zip.size());
        // A local header has no offset field, so the 0 is not written.
        header (0x04034b50, name, false, 0);
        zip.insert (zip.end(), deflatedBytes, deflatedBytes + deflated.getSize());
    }

    const auto directoryOffset = (juce::uint32) zip.size();
    for (size_t i = 0; i < numEntries; ++i)
        header (0x02014b50, names[i], true, offsets[i]);
    const auto directorySize = (juce::uint32) zip.size() - directoryOffset;

    putLittleEndian (zip, 0x06054b50, 4);
    putLittleEndian (zip, 0, 4);
    // The count has 2 bytes in this format, so at most 65,535 names can be passed; the largest use
    // here is 3,000.
    putLittleEndian (zip, (juce::uint32) numEntries, 2);
    putLittleEndian (zip, (juce::uint32) numEntries, 2);
    putLittleEndian (zip, directorySize, 4);
    putLittleEndian (zip, directoryOffset, 4);
    putLittleEndian (zip, 0, 2);
    return zip;
}

Bytes makeZipOfCopies (int numEntries, const juce::MemoryBlock& plain)
{
    std::vector<std::string> names;
    for (int i = 0; i < numEntries; ++i)
        names.push_back ("zeros-" + std::to_string (i) + ".wav");
    return makeZipOfNamedCopies (names, plain);
}
} // namespace

TEST (ExpansionInstaller, EntriesThatEachExpandWithinBoundsAreBoundedTogether)
{
    Installed env;
    // A 1 MiB entry of zeros is within the bounds for a single entry, so only the sum can be
    // refused.
    const juce::MemoryBlock megabyteOfZeros (size_t (1) << 20, true);

    // 3,000 entries of a megabyte of zeros: a few megabytes that unpack to 3 GB.
    const auto bomb = writeBytes (env.root.getChildFile ("in/bomb.zip"), makeZipOfCopies (3000, megabyteOfZeros));
    const auto target = env.root.getChildFile ("out/bomb");
    EXPECT_EQ (model::extractInstallerArchive (bomb, target), "Expansion installer expands too far.");
    // The total has to be judged before the first file is written, or the disk would fill up on
    // the way to the limit.
    EXPECT_TRUE (target.findChildFiles (juce::File::findFiles, true).isEmpty());

    const auto installed = env.packs.getChildFile ("Kept");
    writeText (installed.getChildFile ("keep.wav"), "keep");
    const auto installer = env.root.getChildFile ("in2/Kept.pkz");
    installer.getParentDirectory().createDirectory();
    ASSERT_TRUE (bomb.copyFileTo (installer));
    EXPECT_EQ (model::installExpansionFromInstaller (installed, installer), "Corrupt Expansion installer.");
    EXPECT_EQ (listFiles (installed), "keep.wav");

    // Below the free allowance, or compressing as content does, many entries still unpack.
    juce::MemoryBlock noise (size_t (4) << 10);
    // A fixed seed gives the same noise on each run.
    juce::Random random (5);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    // Three entries of 256 KiB make 768 KiB in total, which is little even though zeros compress
    // strongly. 300 entries of 4 KiB noise unpack to about their packed size, so the number of
    // entries alone is no reason to refuse.
    for (const auto& [what, archive] : { std::pair { "a small archive", makeZipOfCopies (3, juce::MemoryBlock (size_t (256) << 10, true)) },
                                         std::pair { "content that compresses little", makeZipOfCopies (300, noise) } })
    {
        const auto fine = env.root.getChildFile ("out").getNonexistentChildFile ("fine", "");
        EXPECT_EQ (model::extractInstallerArchive (writeBytes (env.root.getChildFile ("in/fine.zip"), archive), fine), "") << what;
    }
}

TEST (ExpansionInstaller, EntryNamesAreBoundedInLengthAndDepth)
{
    Installed env;
    const auto payload = writeText (env.root.getChildFile ("src/payload.wav"), "payload");
    // A folder entry, ending in a slash, whose depth would make 2,000 nested folders without a
    // single file.
    const auto deepFolder = juce::String::repeatedString ("a/", 2000);
    const auto tooDeep = juce::String::repeatedString ("a/", 33) + "x.wav";
    // Eleven folder names of 99 letters and a slash make 1,100 bytes, and "x.wav" brings it to
    // 1,105. It is only 11 folders deep, so its length is what gets it refused.
    const auto tooLong = juce::String::repeatedString (juce::String::repeatedString ("b", 99) + "/", 11) + "x.wav";

    struct Case
    {
        const char* what;
        juce::String name;
        bool accepted;
    };
    // The accepted cases lie just inside: 32 folders pass where 33 do not, and 1,005 bytes pass
    // where 1,105 do not.
    const Case cases[] {
        { "a folder 2,000 deep", deepFolder, false },
        { "a file 33 folders deep", tooDeep, false },
        { "a name of 1,105 bytes", tooLong, false },
        { "a file 32 folders deep", juce::String::repeatedString ("a/", 32) + "x.wav", true },
        { "a name of 1,005 bytes", juce::String::repeatedString (juce::String::repeatedString ("c", 99) + "/", 10) + "x.wav", true },
    };

    for (const auto& c : cases)
    {
        // An acceptable entry comes first, so an extractor that checked names one at a time would
        // already have written first.wav.
        const auto archive = writeZip (env.root.getChildFile ("in").getNonexistentChildFile ("names", ".zip"),
                                       { { "first.wav", payload }, { c.name, payload } });
        const auto target = env.root.getChildFile ("out").getNonexistentChildFile ("names", "");
        const auto error = model::extractInstallerArchive (archive, target);
        if (c.accepted)
        {
            EXPECT_EQ (error, "") << c.what;
            EXPECT_EQ (target.getChildFile (c.name).loadFileAsString(), "payload") << c.what;
        }
        else
        {
            // The refused name follows in the message, so only the fixed beginning is compared.
            EXPECT_TRUE (error.startsWith ("Refused entry name in archive: ")) << c.what << ": " << error;
            EXPECT_TRUE (target.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty())
                << c.what << ": nothing written before the names are checked";
        }
    }
}

TEST (ExpansionInstaller, EntryNamesThatAreNotUtf8AreRefusedBeforeAnyIsRead)
{
    Installed env;
    const juce::MemoryBlock payload ("payload", 7);
    // The name is a std::string because it has to carry bytes that are not text. The shown form is
    // how the message renders it, with each offending byte as \x and two hex digits.
    const struct
    {
        const char* what;
        std::string name, shown;
    } cases[] {
        { "a lone lead byte at the end", "Kits/\xd4", "Kits/\\xD4" },
        { "a Latin-1 name", "Caf\xe9/kick.wav", "Caf\\xE9/kick.wav" },
        { "an overlong form", "a\xc1\xbf.wav", "a\\xC1\\xBF.wav" },
        { "a four-byte lead with one byte after it", "x/\xf0" "a.wav", "x/\\xF0a.wav" },
        { "a zero byte", std::string ("a\0b.wav", 7), "a\\x00b.wav" },
    };

    for (const auto& c : cases)
    {
        const auto archive = writeBytes (env.root.getChildFile ("in").getNonexistentChildFile ("names", ".zip"),
                                         makeZipOfNamedCopies ({ "first.wav", c.name }, payload));
        // Again a path not used so far, so the check for written files sees this case alone.
        const auto target = env.root.getChildFile ("out").getNonexistentChildFile ("names", "");
        EXPECT_EQ (model::extractInstallerArchive (archive, target), juce::String ("Refused entry name in archive: ") + c.shown) << c.what;
        EXPECT_TRUE (target.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty()) << c.what;
    }

    // Accented letters in proper UTF-8 must still pass: C3 A9 is one e with an acute accent.
    const auto fine = env.root.getChildFile ("out/fine");
    EXPECT_EQ (model::extractInstallerArchive (writeBytes (env.root.getChildFile ("in/fine.zip"),
                                                           makeZipOfNamedCopies ({ "Kits/\xc3\xa9t\xc3\xa9.wav" }, payload)),
                                               fine),
               "");
    // fromUTF8 is needed because a juce::String built from a plain literal expects ASCII.
    EXPECT_EQ (fine.getChildFile (juce::String::fromUTF8 ("Kits/\xc3\xa9t\xc3\xa9.wav")).loadFileAsString(), "payload");
}

TEST (ExpansionInstaller, ACancelIsHeardWhileALargeEntryIsWritten)
{
    Installed env;
    const auto large = env.root.getChildFile ("src/large.wav");
    large.getParentDirectory().createDirectory();
    // 4 MiB in a single entry, large enough to be written in more than one piece.
    juce::MemoryBlock noise (size_t (4) << 20);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (large.replaceWithData (noise.getData(), noise.getSize()));
    const auto archive = writeZipAtLevel (env.root.getChildFile ("in/large.zip"), large, "large.wav", 0);

    int asked = 0;
    const auto target = env.root.getChildFile ("out/large");
    // The first question is answered with no, so the entry is begun; the second, asked while its
    // data is being written, cancels.
    EXPECT_EQ (model::extractInstallerArchive (archive, target, {}, [&asked] { return ++asked > 1; }), model::cancelledInstallMessage);
    EXPECT_EQ (asked, 2) << "asked once before the entry and once within it";
    EXPECT_FALSE (target.getChildFile ("large.wav").exists()) << "the half-written file is removed";
}
