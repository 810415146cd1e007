/*
 * Exercises saving, reading and hashing of drum kits against real files on disk. The usual path is
 * a kit built in memory by makeKit, saved to a .qdkp pack, then checked twice: through the reader,
 * which gives a new kit with rewritten sample paths, and through the pack itself, which shows the
 * stored entries. Failure tests compare the exact error text and also check that files already in
 * the folder are untouched. Each test that needs files works in its own temporary folder; the file
 * size limit and signal handler changed in one test are process-wide, so that test puts them back.
 */
#include <gtest/gtest.h>

#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/content/PackFile.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <juce_cryptography/juce_cryptography.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
// Creates the parent folders first, so a test can name a nested path such as "a/kick.wav"
// directly. Returns the file so that the call can initialise a constant or be passed straight on
// as an argument.
juce::File writeBytes (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** A kit of the default layout with the given sample paths on its first pads. */
std::unique_ptr<model::DrumKit> makeKit (const juce::StringArray& paths)
{
    auto kit = std::make_unique<model::DrumKit>();
    // The kit gets its full number of pads whatever the number of paths, so tests can call getPad
    // on indices beyond the paths given.
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);

    // There must be no more paths than pads. With an empty list no path is set and each pad keeps
    // the default of a new Sample.
    for (int i = 0; i < paths.size(); ++i)
        kit->getPad (i)->samplePath.setValue (paths[i], nullptr);

    return kit;
}

juce::String padPath (const model::DrumKit& kit, int pad)
{
    return kit.getPad (pad)->samplePath.getValue().toString();
}

// In the location of a sample inside a pack, field 1 is the path of the pack file and field 2 is
// the key of the entry in it. This helper takes the key alone, so checks don't depend on where the
// temporary folder is.
juce::String entryOf (const juce::String& location)
{
    return model::ResourcePath (location).getField (2);
}

// Reads an entry as text. A failed read gives a marker of 9 characters, so a check for a 64
// character hash fails on it as a plain mismatch.
juce::String storedText (model::PackFile& pack, const juce::String& key)
{
    juce::MemoryBlock block;
    if (pack.getData (key, block, true).failed())
        return "<missing>";
    return block.toString();
}

// Decodes the model entry without going through the kit reader, so a test sees what the save put
// there and not what the reader makes of it. It returns a value, so it has to use EXPECT; the
// ASSERT macros work only in functions returning void.
juce::ValueTree storedModel (const juce::File& file)
{
    std::unique_ptr<model::PackFile> pack;
    EXPECT_TRUE (model::PackFile::open (file, pack).wasOk());
    juce::MemoryBlock bytes;
    EXPECT_TRUE (pack->getData ("drumkit.model", bytes, true).wasOk());
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (DrumKitFile, SavesEachSampleOnceUnderUniqueKeysAndReadsBackWithoutTheSources)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    // Three different files share the name kick.wav in separate folders, which forces the save to
    // invent distinct keys.
    const auto a = writeBytes (folder.getChildFile ("a/kick.wav"), "first kick");
    const auto b = writeBytes (folder.getChildFile ("b/kick.wav"), "second kick");
    const auto c = writeBytes (folder.getChildFile ("c/kick.wav"), "third kick");
    const auto snare = writeBytes (folder.getChildFile ("a/snare"), "snare");
    // This file is never created. It stands for a pad whose sample has been lost, which must not
    // make the save fail.
    const auto missing = folder.getChildFile ("gone/tom.wav");

    // File a is on pads 0 and 2 and must be stored once. Going through the pads in order, a takes
    // kick.wav, b takes kick_1.wav, pad 2 reuses the key of a, c takes kick_2.wav.
    auto kit = makeKit ({ a.getFullPathName(), b.getFullPathName(), a.getFullPathName(), c.getFullPathName(),
                          snare.getFullPathName(), missing.getFullPathName() });
    // The property is set to a value here so that its absence from the stored model further down
    // proves that the save drops it.
    kit->getPad (0)->audioOutputChannel.setValue (3, nullptr);
    kit->getPad (model::DrumKit::mapSelectPad)->samplePath.setValue (a.getFullPathName(), nullptr);

    juce::File result;
    ASSERT_TRUE (model::saveDrumKitFile (*kit, "My Kit", folder.getFullPathName(), result).wasOk());
    EXPECT_EQ (result, folder.getChildFile ("My Kit.qdkp"));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left";

    // The model keeps the pads of the active layout, names samples inside the kit, drops running state.
    const auto model = storedModel (result);
    ASSERT_TRUE (model.hasType ("drumkit_preset"));
    // This is the version on the root element. The DrumKit element inside has a schema_version of
    // its own, as the XML in a later test shows.
    EXPECT_EQ (static_cast<int> (model["schema_version"]), 2021030200);
    const auto tree = model.getChildWithName ("DrumKit");
    EXPECT_EQ (tree.getNumChildren(), kit->getActiveLayout().padCount);
    EXPECT_FALSE (tree.getChild (0).hasProperty ("audio_output_channel"));
    EXPECT_FALSE (tree.hasProperty ("new_kit_category_config"));

    // With the sources gone, the audio read below can only come from the pack.
    for (const auto& f : { a, b, c, snare })
        f.deleteFile();

    std::unique_ptr<model::DrumKit> loaded;
    ASSERT_TRUE (model::readDrumKitFile (result, loaded).wasOk());
    ASSERT_NE (loaded, nullptr);

    // Pad 5 still gets a key for tom.wav although no such entry is stored, so the kit remembers
    // the name of the lost sample.
    const std::pair<int, const char*> expected[] = { { 0, "Samples/kick.wav" }, { 1, "Samples/kick_1.wav" },
                                                     { 2, "Samples/kick.wav" }, { 3, "Samples/kick_2.wav" },
                                                     { 4, "Samples/snare" }, { 5, "Samples/tom.wav" } };
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::open (result, pack).wasOk());
    for (const auto& [pad, key] : expected)
    {
        const model::ResourcePath location (padPath (*loaded, pad));
        EXPECT_EQ (location.getKind(), model::ResourcePath::packEntry) << pad;
        EXPECT_EQ (location.getField (1), result.getFullPathName()) << pad;
        EXPECT_EQ (entryOf (padPath (*loaded, pad)), key) << pad;
    }

    juce::MemoryBlock audio;
    ASSERT_TRUE (pack->getData ("Samples/kick_1.wav", audio, false).wasOk());
    EXPECT_EQ (audio.toString(), "second kick");
    EXPECT_TRUE (pack->getData ("Samples/tom.wav", audio, false).failed()) << "a missing sample is left out";
    // The hash key is the sample's key with its extension replaced, so kick_2.wav goes with
    // kick_2.hash and the extensionless snare with snare.hash. The text is a SHA-256 digest: 32
    // bytes, two hex digits each, 64 characters.
    EXPECT_EQ (storedText (*pack, "Samples/snare.hash").length(), 64);
    EXPECT_EQ (storedText (*pack, "Samples/kick_2.hash").length(), 64);
}

TEST (DrumKitFile, AKitSavedFromItsOwnFileAndIntoAPrefixKeepsItsSamples)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    const auto source = writeBytes (folder.getChildFile ("src/Kick 01.wav"), "kick audio");
    juce::File first;
    ASSERT_TRUE (model::saveDrumKitFile (*makeKit ({ source.getFullPathName() }), "Kit", folder, first).wasOk());
    // From here on the pack holds the only copy of the audio, so a second save that lost it could
    // not pass by reading the source again.
    source.deleteFile();

    // Saving the kit read from the file over that same file copies from it before replacing it.
    std::unique_ptr<model::DrumKit> loaded;
    ASSERT_TRUE (model::readDrumKitFile (first, loaded).wasOk());
    juce::File again;
    // Same name and folder as the first save, so the target is the very file that the loaded pad's
    // path points into.
    ASSERT_TRUE (model::saveDrumKitFile (*loaded, "Kit", folder, again).wasOk());
    ASSERT_TRUE (model::readDrumKitFile (again, loaded).wasOk());

    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::open (again, pack).wasOk());
    juce::MemoryBlock audio;
    ASSERT_TRUE (pack->getData (entryOf (padPath (*loaded, 0)), audio, false).wasOk());
    EXPECT_EQ (audio.toString(), "kick audio");
    EXPECT_EQ (storedText (*pack, "Samples/Kick 01.hash").length(), 64);

    // Into another pack under a prefix: the kit of a loop.
    std::unique_ptr<model::PackFile> loop;
    ASSERT_TRUE (model::PackFile::create (folder.getChildFile ("loop.flx"), "Loop", loop).wasOk());
    // The prefix goes in front of each key as it stands, so it has to bring its own slash:
    // "DrumKit_Kit/" and "Samples/Kick 01.wav" become "DrumKit_Kit/Samples/Kick 01.wav".
    ASSERT_TRUE (model::writeDrumKitToPack (*loaded, *loop, "DrumKit_Kit/").wasOk());
    std::unique_ptr<model::DrumKit> inner;
    // The reader is given the full key of the model, and the sample locations it produces carry
    // the same prefix, so they can be looked up in the loop pack directly.
    ASSERT_TRUE (model::readDrumKitFromPack (*loop, "DrumKit_Kit/drumkit.model", inner).wasOk());
    EXPECT_EQ (entryOf (padPath (*inner, 0)), "DrumKit_Kit/Samples/Kick 01.wav");
    ASSERT_TRUE (loop->getData ("DrumKit_Kit/Samples/Kick 01.wav", audio, false).wasOk());
    EXPECT_EQ (audio.toString(), "kick audio");
}

TEST (DrumKitFile, SaveFailuresLeaveTheFolderAsItWas)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    const auto existing = writeBytes (folder.getChildFile ("Kit.qdkp"), "old file");

    auto cloud = makeKit (juce::StringArray (
        model::ResourcePath::createUrlPath ("https://example", folder.getFullPathName(), "snare", "wav,ogg")));
    // Together with the URL path on this pad, this quality value makes the save refuse the kit in
    // the third case.
    cloud->getPad (0)->quality.setValue (1, nullptr);

    // The kit is held by reference, so the kits used in the table must be kept in variables that
    // outlive it, as plain and cloud are.
    struct Case
    {
        const char* what;
        const model::DrumKit& kit;
        juce::String name;
        juce::File target;
        juce::String message;
    };
    const auto plain = makeKit ({});
    // The message for an illegal name lists the offending characters in order and with repeats:
    // "a:b?c:" gives ":?:".
    const Case cases[] = {
        { "missing folder", *plain, "Kit", folder.getChildFile ("nowhere"), "Target folder does not exist" },
        { "illegal name", *plain, "a:b?c:", folder, "Drumkit name contains illegal filesystem characters: :?:" },
        { "low quality", *cloud, "Kit", folder,
          "Drum Kit contains low quality samples.\nPlease convert to High Quality before saving." },
    };

    for (const auto& test : cases)
    {
        // Starts out with a value so that the check below proves a failed save clears the result
        // instead of leaving it alone.
        juce::File result ("/stale");
        const auto saved = model::saveDrumKitFile (test.kit, test.name, test.target, result);
        EXPECT_EQ (saved.getErrorMessage(), test.message) << test.what;
        EXPECT_EQ (result, juce::File()) << test.what;
        EXPECT_EQ (existing.loadFileAsString(), "old file") << test.what;
        // The count is recursive and includes directories, so it would also reveal a half-written
        // file or a "nowhere" folder created on the way. The one entry is Kit.qdkp.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1) << test.what;
    }

    std::unique_ptr<model::PackFile> pack;
    // Created only after the loop, because another file in the folder would upset the count of one
    // checked there.
    ASSERT_TRUE (model::PackFile::create (folder.getChildFile ("other.qdkp"), "DrumKit", pack).wasOk());
    EXPECT_EQ (model::writeDrumKitModel (juce::ValueTree ("DrumKit"), *pack, {}).getErrorMessage(), "Invalid key");
}

TEST (DrumKitFile, ASampleThatExistsButCannotBeStoredFailsTheSave)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    const auto existing = writeBytes (folder.getChildFile ("Kit.qdkp"), "old file");
    const auto sample = folder.getChildFile ("src/kick.wav");
    sample.getParentDirectory().createDirectory();
    // 2 MiB of random bytes do not compress, so the stored sample is sure to exceed the 256 KiB
    // cap set below. The fixed seed keeps the data the same on each run.
    juce::MemoryBlock audio (size_t (2) << 20);
    juce::Random (7).fillBitsRandomly (audio.getData(), audio.getSize());
    ASSERT_TRUE (sample.replaceWithData (audio.getData(), audio.getSize()));

    // A cap on file sizes makes the pack's writes fail as a full disk would.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored, the write returns an error instead, which is what the save has to handle.
    const auto previousSignal = std::signal (SIGXFSZ, SIG_IGN);
    rlimit capped = previous;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again afterwards.
    capped.rlim_cur = 256 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &capped), 0);

    juce::File result;
    const auto saved = model::saveDrumKitFile (*makeKit ({ sample.getFullPathName() }), "Kit", folder, result);

    ::setrlimit (RLIMIT_FSIZE, &previous);
    // The limit and the handler are both restored before the checks, so that nothing after the
    // save runs under the cap.
    std::signal (SIGXFSZ, previousSignal);

    // The sample exists, so this is an error, unlike a sample file that isn't there, which the
    // save leaves out while still succeeding.
    EXPECT_TRUE (saved.getErrorMessage().startsWith ("Could not store sample: ")) << saved.getErrorMessage();
    EXPECT_EQ (result, juce::File());
    EXPECT_EQ (existing.loadFileAsString(), "old file");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (DrumKitFile, AReadOnlyFolderRefusesTheSaveNamingTheFileAndWhy)
{
    quarn_test::TemporaryFolder temporary;
    const auto folder = temporary.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory());
    const auto existing = writeBytes (folder.getChildFile ("Kit.qdkp"), "old file");
    // The second argument keeps the change to the folder itself, so Kit.qdkp stays as it was and
    // the refusal comes from the folder. The old file has to be written before this point.
    ASSERT_TRUE (folder.setReadOnly (true, false));

    juce::File result;
    // Declared outside the block so that the outcome survives the guard, whose scope covers the
    // save alone.
    juce::Result saved = juce::Result::ok();
    {
        const quarn_test::ScopedFilePermissionsApply permissionsApply;
        saved = model::saveDrumKitFile (*makeKit ({}), "Kit", folder, result);
    }
    // Entries of a read-only folder can't be removed by an ordinary user, so write access has to
    // come back before the temporary folder is cleaned up. Doing it ahead of the checks means no
    // outcome can skip it.
    folder.setReadOnly (false, false);

    EXPECT_EQ (saved.getErrorMessage(), "Could not write " + existing.getFullPathName() + ": the folder is read-only");
    EXPECT_EQ (result, juce::File());
    EXPECT_EQ (existing.loadFileAsString(), "old file");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (DrumKitFile, ReadersRefuseDamagedFilesAndAcceptXmlModels)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    // Hands back the open pack so that the caller can add entries. Where the result is ignored,
    // the pack is destroyed at once and just its file remains, without a model.
    const auto makePack = [&] (const juce::String& name, const juce::String& type)
    {
        std::unique_ptr<model::PackFile> pack;
        EXPECT_TRUE (model::PackFile::create (folder.getChildFile (name), type, pack).wasOk());
        return pack;
    };

    // The model entry is XML text here, while writeDrumKitModel stores a binary tree. The reader
    // has to accept both forms.
    auto xmlKit = makePack ("xml.qdkp", "DrumKit");
    const juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<drumkit_preset schema_version=\"2021030200\">"
                            "<DrumKit name=\"X\" schema_version=\"2022011700\"><Sample sample_path=\"kick.wav\"/></DrumKit>"
                            "</drumkit_preset>");
    ASSERT_TRUE (xmlKit->setData ("drumkit.model", xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true).wasOk());

    auto badXml = makePack ("badxml.qdkp", "DrumKit");
    // These 8 bytes begin like an XML declaration but do not parse, which tests the XML branch of
    // the reader and not the binary one.
    ASSERT_TRUE (badXml->setData ("drumkit.model", "<?xml <<", 8, true).wasOk());

    auto noKit = makePack ("nokit.qdkp", "DrumKit");
    ASSERT_TRUE (model::writeDrumKitModel (juce::ValueTree ("Sequence"), *noKit, "drumkit.model").wasOk());

    auto deep = makePack ("deep.qdkp", "DrumKit");
    juce::ValueTree nested ("DrumKit");
    // Wraps the tree from the outside 200 times, giving 201 nested DrumKit levels. The data is
    // well formed, so the refusal must come from its depth.
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree outer ("DrumKit");
        outer.appendChild (nested, nullptr);
        nested = outer;
    }
    ASSERT_TRUE (model::writeDrumKitModel (nested, *deep, "drumkit.model").wasOk());

    makePack ("nomodel.qdkp", "DrumKit");
    makePack ("loop.qdkp", "Loop");
    // Destroys the writing pack before its file is read and copied below.
    xmlKit.reset();

    std::unique_ptr<model::DrumKit> kit;
    ASSERT_TRUE (model::readDrumKitFile (folder.getChildFile ("xml.qdkp"), kit).wasOk());
    EXPECT_EQ (kit->name.getValue().toString(), "X");
    // The XML gives a bare "kick.wav". The reader places it under Samples/, where a saved pack
    // keeps its audio.
    EXPECT_EQ (entryOf (padPath (*kit, 0)), "Samples/kick.wav");

    const auto truncated = folder.getChildFile ("truncated.qdkp");
    folder.getChildFile ("xml.qdkp").copyFileTo (truncated);
    juce::MemoryBlock bytes;
    truncated.loadFileAsData (bytes);
    // Keeps just the first third of the bytes.
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 3);

    const std::pair<const char*, juce::String> cases[] = {
        { "badxml.qdkp", "Drum Kit data is corrupt" }, { "nokit.qdkp", "Drum Kit data is corrupt" },
        { "deep.qdkp", "Drum Kit data is corrupt" },   { "nomodel.qdkp", "Corrupt file" },
        { "loop.qdkp", "Corrupt file" },
        { "absent.qdkp", "File does not exist:\n" + folder.getChildFile ("absent.qdkp").getFullPathName() },
    };
    for (const auto& [name, message] : cases)
    {
        // The reader gets a pointer that already owns a kit. A failed read must leave that same
        // kit in place, so a caller can't lose its current kit to a bad file.
        std::unique_ptr<model::DrumKit> previous = std::make_unique<model::DrumKit>();
        const auto* before = previous.get();
        EXPECT_EQ (model::readDrumKitFile (folder.getChildFile (name), previous).getErrorMessage(), message) << name;
        EXPECT_EQ (previous.get(), before) << name;
    }

    // Only failure is required here, with no exact message, unlike the cases in the table.
    EXPECT_TRUE (model::readDrumKitFile (truncated, kit).failed());
}

TEST (DrumKitFile, LegacyKitsReadSamplesFromTheirOwnFolderOnly)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    const auto kitFolder = folder.getChildFile ("DrumKit_Old");
    const auto kick = writeBytes (kitFolder.getChildFile ("Samples/kick.wav"), "kick");
    const auto outside = writeBytes (folder.getChildFile ("precious.wav"), "keep me");
    // The pads cover an absolute Windows path, a relative path that climbs out of the kit, an
    // absolute path to a real file outside it, and a bare "..".
    const auto kitFile = writeBytes (
        kitFolder.getChildFile ("Old.qkd"),
        "<?xml version=\"1.0\"?><drumkit_preset><DrumKit name=\"Old\">"
        "<Sample sample_path=\"C:\\Users\\me\\Samples\\kick.wav\"/>"
        "<Sample sample_path=\"../../precious.wav\"/>"
        "<Sample sample_path=\"" + outside.getFullPathName() + "\"/>"
        "<Sample sample_path=\"..\"/>"
        "</DrumKit></drumkit_preset>");

    EXPECT_EQ (model::getLegacyDrumKitFile (kitFolder), kitFile);
    // The lookup expects the kit's folder. Given the kit file itself, it returns an empty File.
    EXPECT_EQ (model::getLegacyDrumKitFile (kitFile), juce::File());
    // The kit is found by its plain name in the parent folder, although on disk it is the folder
    // DrumKit_Old.
    EXPECT_TRUE (model::drumKitExists ("Old", folder));
    EXPECT_FALSE (model::drumKitExists ("New", folder));

    std::unique_ptr<model::DrumKit> kit;
    ASSERT_TRUE (model::readLegacyDrumKitFile (kitFile, kit).wasOk());
    const auto samples = kitFolder.getChildFile ("Samples");
    // Only the last part of the stored path counts, with backslashes as separators too:
    // "C:\Users\me\Samples\kick.wav" becomes kick.wav in the kit's own Samples folder.
    EXPECT_EQ (padPath (*kit, 0), kick.getFullPathName());
    // The path is redirected into Samples even though no precious.wav exists there. The real file
    // one level above the kit folder is never referred to.
    EXPECT_EQ (padPath (*kit, 1), samples.getChildFile ("precious.wav").getFullPathName());
    EXPECT_EQ (padPath (*kit, 2), samples.getChildFile ("precious.wav").getFullPathName());
    // A ".." has no usable file name, so the pad ends up with no path instead of pointing at a
    // parent folder.
    EXPECT_EQ (padPath (*kit, 3), "");

    // Even a kit whose paths were changed after reading lists nothing outside its samples folder.
    kit->getPad (4)->samplePath.setValue (outside.getFullPathName(), nullptr);
    const auto files = model::collectLegacyDrumKitFiles (*kit, kitFolder);
    // The kit file comes first, then the samples. Pads 1 and 2 name files that don't exist, and
    // pad 4 points outside the samples folder, so kick.wav is the only sample listed.
    EXPECT_EQ (files, (std::vector<juce::File> { kitFile, kick }));

    // This one is well-formed XML without a DrumKit; the next is cut off in the middle of a tag.
    // Both give the same message.
    writeBytes (kitFolder.getChildFile ("Bad.qkd"), "<drumkit_preset><Sequence/></drumkit_preset>");
    EXPECT_EQ (model::readLegacyDrumKitFile (kitFolder.getChildFile ("Bad.qkd"), kit).getErrorMessage(), "Drum Kit data is corrupt");
    writeBytes (kitFolder.getChildFile ("Worse.qkd"), "<drumkit_preset><DrumKit");
    EXPECT_EQ (model::readLegacyDrumKitFile (kitFolder.getChildFile ("Worse.qkd"), kit).getErrorMessage(), "Drum Kit data is corrupt");
}

TEST (DrumKitFile, ContentHashDigestsEachChunk)
{
    const auto sha = [] (const juce::MemoryBlock& block) { return juce::SHA256 (block).getRawData(); };

    juce::MemoryBlock small ("abcdefg", 7);
    juce::MemoryInputStream smallStream (small, false);
    // The 7 bytes fit in one chunk of 16, yet the result is the hash of that chunk's digest and
    // not of the data itself.
    EXPECT_EQ (model::hashStreamToText (16, smallStream), juce::SHA256 (sha (small)).toHexString());

    juce::MemoryInputStream chunked (small, false);
    // With chunks of 3, "abcdefg" splits into "abc", "def" and a short "g". The three 32 byte
    // digests are joined in order and those 96 bytes are hashed again.
    juce::MemoryBlock digests;
    digests.append (sha (juce::MemoryBlock ("abc", 3)).getData(), 32);
    digests.append (sha (juce::MemoryBlock ("def", 3)).getData(), 32);
    digests.append (sha (juce::MemoryBlock ("g", 1)).getData(), 32);
    EXPECT_EQ (model::hashStreamToText (3, chunked), juce::SHA256 (digests).toHexString());

    juce::MemoryInputStream empty (nullptr, 0, false);
    // No data means no chunks, and the result is empty text instead of the hash of nothing. Files
    // that are empty, absent, directories or unset give the same answer below.
    EXPECT_EQ (model::hashStreamToText (16, empty), "");

    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();
    EXPECT_EQ (model::hashFileToText (16, writeBytes (folder.getChildFile ("empty"), "")), "");
    EXPECT_EQ (model::hashFileToText (16, folder.getChildFile ("absent")), "");
    EXPECT_EQ (model::hashFileToText (16, folder), "");
    EXPECT_EQ (model::hashFileToText (16, juce::File()), "");
}

TEST (DrumKitFile, NamesWithDotsAreKitsOfTheirOwn)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();

    // The extension has to be appended, not substituted. Replacing what follows the last dot would
    // turn "Kick.v2" into Kick.qdkp and overwrite the kit named "Kick". Appending turns
    // "Kick.qdkp" into Kick.qdkp.qdkp.
    const juce::StringArray names { "Kick", "Kick.v2", "Kick.v2.final", "Kick.qdkp", "Kick.", ".Kick" };
    for (const auto& name : names)
    {
        // The names saved in earlier passes are already in the folder, so this also shows that
        // "Kick.v2" isn't mistaken for the existing "Kick".
        EXPECT_FALSE (model::drumKitExists (name, folder)) << name << ": nothing saved under this name yet";

        auto kit = makeKit ({});
        kit->name.setValue (name, nullptr);
        juce::File result;
        ASSERT_TRUE (model::saveDrumKitFile (*kit, name, folder, result).wasOk()) << name;
        EXPECT_EQ (result, folder.getChildFile (name + ".qdkp")) << name;
        EXPECT_TRUE (model::drumKitExists (name, folder)) << name;
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), names.size()) << "no save replaced another kit";
    // Reads the files back only after all the saves, so a kit overwritten by a later name would
    // show up with the wrong stored name.
    for (const auto& name : names)
    {
        std::unique_ptr<model::DrumKit> kit;
        ASSERT_TRUE (model::readDrumKitFile (folder.getChildFile (name + ".qdkp"), kit).wasOk()) << name;
        EXPECT_EQ (kit->name.getValue().toString(), name);
    }
}

TEST (DrumKitFile, AKitWithMorePadsThanAKitHasIsRefused)
{
    quarn_test::TemporaryFolder temporary;
    const auto& folder = temporary.get();

    const auto kitXml = [] (int numSamples)
    {
        juce::String xml ("<?xml version=\"1.0\"?><drumkit_preset><DrumKit name=\"Many\">");
        for (int i = 0; i < numSamples; ++i)
            xml << "<Sample/>";
        return xml + "</DrumKit></drumkit_preset>";
    };

    // Tests both sides of the limit: a full kit is accepted and one extra pad is refused, as is a
    // far larger count.
    const std::pair<int, bool> cases[] = { { model::DrumKit::numPads, true },
                                           { model::DrumKit::numPads + 1, false },
                                           { 20000, false } };
    for (const auto& [numSamples, accepted] : cases)
    {
        const auto legacy = writeBytes (folder.getChildFile ("DrumKit_Many/Many.qkd"), kitXml (numSamples));
        std::unique_ptr<model::DrumKit> kit;
        EXPECT_EQ (model::readLegacyDrumKitFile (legacy, kit).wasOk(), accepted) << numSamples;

        // The count is part of the name, as in Many20000.qdkp, so each pass creates a new pack,
        // while the legacy file above is simply overwritten.
        const auto packed = folder.getChildFile ("Many" + juce::String (numSamples) + ".qdkp");
        {
            // The inner scope destroys the pack before readDrumKitFile opens the same file.
            std::unique_ptr<model::PackFile> pack;
            ASSERT_TRUE (model::PackFile::create (packed, "DrumKit", pack).wasOk());
            const auto xml = kitXml (numSamples);
            ASSERT_TRUE (pack->setData ("drumkit.model", xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true).wasOk());
        }
        const auto read = model::readDrumKitFile (packed, kit);
        EXPECT_EQ (read.wasOk(), accepted) << numSamples;
        if (read.wasOk())
        {
            EXPECT_EQ (kit->getNumChildGroups(), numSamples);
            // A gain that isn't undoable is what sets the map select pad apart here. Pad 0 is
            // checked as well, to show that ordinary pads don't get this treatment.
            EXPECT_TRUE (kit->getPad (model::DrumKit::mapSelectPad)->gain.isNotUndoable())
                << "the last pad is still made the map select pad";
            EXPECT_FALSE (kit->getPad (0)->gain.isNotUndoable());
        }
        else
        {
            EXPECT_EQ (read.getErrorMessage(), "Drum Kit data is corrupt");
        }
    }
}
