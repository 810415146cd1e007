/*
 * Makes small valid input files and runs them through the fuzz harnesses as an ordinary test. The
 * helpers each build one form of content and return its bytes, either by having the model or
 * analysis code write a file that is read back, or by encoding straight into memory. The test then
 * finds each seed's target by name in the list of targets, runs it and, if asked to, saves the
 * bytes. A second pass does the same with malformed audio headers. The harnesses share one
 * Environment, so it is shut down only after the last run.
 */
#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "analysis/TSNEDataFile.h"
#include "data/CompactTree.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ContentFixtures.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/LoopFile.h"
#include "model/online/NotificationsModel.h"
#include "platform/Folders.h"
#include "support/CraftedAudioFiles.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
using quarn_test::TemporaryFolder;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a block. After a failed read the test goes on, and its size check fails too if the
    // block is empty.
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// Saves a kit and a sequence as one loop file; saveLoopFile reports through its last argument
// which file it wrote.
juce::MemoryBlock loopSeed (const juce::File& folder)
{
    folder.createDirectory();
    auto kit = std::make_unique<model::DrumKit>();
    // Two groups are added but only pad 0 gets a sample path below, so the seed holds a pad with a
    // sample and one without.
    for (int i = 0; i < 2; ++i)
        kit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
    const auto sample = folder.getChildFile ("kick.wav");
    // Four bytes of text stand in for audio, so saving must succeed without decoding the sample.
    sample.replaceWithText ("kick");
    kit->getPad (0)->samplePath.setValue (sample.getFullPathName(), nullptr);
    kit->name.setValue ("Seed", nullptr);

    content_fixtures::Sequence sequence ("Seed");
    juce::File file;
    EXPECT_TRUE (model::saveLoopFile ("Seed", model::makeLoopMetadata ("me"), *kit, *sequence.live.clip, folder, file).wasOk());
    return bytesOf (file);
}

// The file gets the same name that the contentDatabase harness gives its scratch file. The model
// version comes from the constant, so the seed follows the current version when that changes.
juce::MemoryBlock contentDatabaseSeed (const juce::File& folder)
{
    folder.createDirectory();
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/elsewhere" }, { "model_version", model::contentModelVersion } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    user.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" } }), nullptr);
    root.appendChild (user, nullptr);
    const auto file = folder.getChildFile (model::getContentDatabaseName());
    EXPECT_EQ (model::writeContentDatabase (file, root), "");
    return bytesOf (file);
}

/** The content tree's stored form, with every node kind. */
juce::MemoryBlock contentTableSeed (int numFolders)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/elsewhere" }, { "model_version", model::contentModelVersion } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    // Each folder adds 53 nodes: itself, a kit with 16 samples (17), a sequence with 16 channels
    // (17), and a loop holding a copy of the kit (18). With two folders, the root, "User" and the
    // extra node, the tree has 109.
    for (int f = 0; f < numFolders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "Folder " + juce::String (f) } });
        juce::ValueTree kit ("DrumKit", { { "name", "Kit" }, { "packed", false }, { "source_file", "Kit.qdkp" } });
        juce::ValueTree sequence ("Sequence", { { "name", "Groove" }, { "packed", true }, { "pack_key", "a/sequence.model" } });
        for (int i = 0; i < 16; ++i)
        {
            // The colour is stored as int64 because 0xff336699 is 4281558681, more than a signed
            // 32-bit int can hold. This also puts a 64-bit value in the table beside the plain int
            // of "index".
            kit.appendChild (juce::ValueTree ("Sample", { { "name", "Pad " + juce::String (i) + ".wav" }, { "category", "Kick" },
                                                          { "colour", juce::int64 (0xff336699) } }),
                             nullptr);
            sequence.appendChild (juce::ValueTree ("SequenceChannel", { { "name", "Snare" }, { "index", i }, { "ratio", 0.5 } }), nullptr);
        }
        juce::ValueTree loop ("Loop", { { "name", "Loop" }, { "self_contained", true } });
        // A ValueTree node has only one parent, and the kit itself goes into the folder below, so
        // the loop takes a copy. It is made after the samples are added and therefore includes
        // them.
        loop.appendChild (kit.createCopy(), nullptr);
        folder.appendChild (kit, nullptr);
        folder.appendChild (sequence, nullptr);
        folder.appendChild (loop, nullptr);
        user.appendChild (folder, nullptr);
    }
    root.appendChild (user, nullptr);
    juce::ValueTree extra ("FolderAdditional", { { "name", "Samples" }, { "exists", false } });
    // These three properties cover the remaining kinds of value: an array nested in an array,
    // binary data and a void value.
    extra.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { true, 2.5 } }, nullptr);
    // The length is given explicitly because the data starts with a zero byte, which would end a C
    // string at once.
    extra.setProperty ("blob", juce::MemoryBlock ("\0\1\2", 3), nullptr);
    extra.setProperty ("nothing", juce::var(), nullptr);
    root.appendChild (extra, nullptr);

    juce::MemoryOutputStream stream;
    EXPECT_TRUE (data::compact_tree::write (root, stream));
    return stream.getMemoryBlock();
}

juce::MemoryBlock expansionInstallerSeed (const juce::File& folder)
{
    folder.createDirectory();
    const auto source = folder.getChildFile ("Source");
    content_fixtures::writeKitFile (source.getChildFile ("Kit.qdkp"), "Kit");
    juce::ValueTree node ("Folder", { { "name", "Seed" } });
    node.appendChild (juce::ValueTree ("DrumKit", { { "name", "Kit" } }), nullptr);
    // The output folder lies beside "Source", not in it, so the installer is not written into the
    // folder it is made from.
    const auto output = folder.getChildFile ("out");
    output.createDirectory();
    juce::String path;
    EXPECT_EQ (model::createExpansionInstaller (source, node, output, path), "");
    return bytesOf (juce::File (path));
}

juce::MemoryBlock notificationsSeed (const juce::File& folder)
{
    folder.createDirectory();
    // Neither saving the model nor getNotificationsFile takes a folder, so the override must stay
    // in scope until the file has been read back.
    const platform::Folders::ScopedOverride folders (folder.getChildFile ("roaming"), folder.getChildFile ("common"));
    model::NotificationsModel notifications;
    auto notification = std::make_unique<model::NotificationModel>();
    notification->timestampId.setValue (1700000000, nullptr);
    notification->title.setValue ("Seed", nullptr);
    notification->messageText.setValue ("A seed notification.", nullptr);
    notifications.addChildGroup (std::move (notification), nullptr);
    model::saveNotificationsModel (notifications);
    return bytesOf (model::getNotificationsFile());
}

// The writer works on a file, so the input goes to disk and back, while the harness parses the
// bytes from memory.
juce::MemoryBlock tsneSeed (const juce::File& folder)
{
    folder.createDirectory();
    analysis::tsneDataFile::Input input;
    input.N = 3;
    input.D = 2;
    input.seed = 7;
    input.X = { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0 };
    const auto file = folder.getChildFile ("data.dat");
    EXPECT_EQ (analysis::tsneDataFile::writeInput (file, input), "");
    return bytesOf (file);
}

juce::MemoryBlock audioSeed (juce::AudioFormat& format, int bitsPerSample)
{
    juce::AudioBuffer<float> audio (1, 2048);
    // A decaying sine that never exceeds 1 in magnitude. One period is about 90 samples, or
    // roughly 491 Hz at 44100, and by the last sample the envelope has fallen to about 0.002.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, std::exp (-0.003f * (float) i) * std::sin (0.07f * (float) i));

    juce::MemoryBlock bytes;
    {
        // The writer owns the memory stream, which refers to the block. Both must be destroyed at
        // the end of this scope, before the block is returned, so that the header and the block's
        // size are final.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false),
                                                                                 44100.0, 1, bitsPerSample, {}, 0));
        EXPECT_NE (writer, nullptr);
        // The EXPECT above does not stop the function, so a null writer must still be skipped
        // here.
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

// The seeds of the fuzzers of outside files come from the product's own writers. With
// QUARN_WRITE_FUZZ_SEEDS naming the corpus folder they are written there; either way each
// goes through its harness.
TEST (ProductSeeds, FilesTheProductWritesAreReadThroughTheirHarnesses)
{
    TemporaryFolder folder;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;

    // All seeds are built here before any harness runs, and each helper that writes files gets a
    // subfolder of its own. The target strings must match the registered names exactly.
    const struct
    {
        const char* target;
        const char* name;
        juce::MemoryBlock bytes;
    } seeds[] {
        { "loop_file", "seed-loop", loopSeed (folder.getChildFile ("loop")) },
        { "content_database", "seed-content-database", contentDatabaseSeed (folder.getChildFile ("content")) },
        { "content_table", "seed-current-form", contentTableSeed (2) },
        { "expansion_installer", "seed-installer", expansionInstallerSeed (folder.getChildFile ("expansion")) },
        { "notifications_file", "seed-notifications", notificationsSeed (folder.getChildFile ("notifications")) },
        { "tsne_input", "seed-input", tsneSeed (folder.getChildFile ("tsne")) },
        { "analysis_audio", "seed-wav", audioSeed (wav, 16) },
        { "analysis_audio", "seed-flac", audioSeed (flac, 16) },
        { "pad_audio", "seed-wav", audioSeed (wav, 16) },
        { "pad_audio", "seed-flac", audioSeed (flac, 16) },
    };

    const auto corpus = juce::SystemStats::getEnvironmentVariable ("QUARN_WRITE_FUZZ_SEEDS", {});
    const auto& targets = quarn_fuzz::allTargets();

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.name);
        EXPECT_GT (seed.bytes.getSize(), 0u);
        const auto target = std::find_if (targets.begin(), targets.end(), [&] (const auto& t) { return juce::String (t.name) == seed.target; });
        // Stops the test on an unknown name, since the iterator is dereferenced next.
        ASSERT_NE (target, targets.end());
        // Harnesses such as loopFile return 0 for refused input as well, so this shows that the
        // run reached its end, not that the seed was accepted. A mismatch in contentTable aborts
        // the whole process.
        EXPECT_EQ (target->run (static_cast<const std::uint8_t*> (seed.bytes.getData()), seed.bytes.getSize()), 0);

        // Saving comes after the run, so a seed that crashes its harness is not written. The
        // folder per target keeps the two "seed-wav" files apart.
        if (corpus.isNotEmpty())
            juce::File (corpus).getChildFile (seed.target).getChildFile (seed.name).replaceWithData (seed.bytes.getData(), seed.bytes.getSize());
    }

    // Audio headers no reader may decode, for the pad's reader and, behind the byte that picks
    // the file's extension, for the analysis.
    const auto& padAudio = *std::find_if (targets.begin(), targets.end(), [] (const auto& t) { return juce::String (t.name) == "pad_audio"; });
    const auto& sampleAnalysis = *std::find_if (targets.begin(), targets.end(), [] (const auto& t) { return juce::String (t.name) == "sample_analysis"; });
    // The order matters, because the index becomes the first input byte: "wav" gives 0, "aiff" 1,
    // "flac" 2 and "ogg" 3.
    const juce::StringArray analysisExtensions { "wav", "aiff", "flac", "ogg" };
    for (const auto& [label, extension, bytes] : quarn_test::crafted_audio::absurdHeaders())
    {
        SCOPED_TRACE (label);
        juce::MemoryBlock picked;
        // Makes room for the one byte that the next line overwrites with the index; the audio
        // bytes then start at offset 1.
        picked.append ("", 1);
        static_cast<char*> (picked.getData())[0] = (char) analysisExtensions.indexOf (extension);
        picked.append (bytes.getData(), bytes.getSize());

        // Lower-casing must come first, as the filter keeps no capitals. A label "WAV, 0 channels"
        // would become "header-wav-0-channels". Labels that differ only in case or punctuation
        // would share a file name.
        const auto name = "header-" + label.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ").replaceCharacter (' ', '-');
        // The pad's reader gets the bytes unchanged, the analysis the copy with the leading byte.
        for (const auto& [target, input] : { std::pair { &padAudio, bytes }, std::pair { &sampleAnalysis, picked } })
        {
            EXPECT_EQ (target->run (static_cast<const std::uint8_t*> (input.getData()), input.getSize()), 0);
            if (corpus.isNotEmpty())
                juce::File (corpus).getChildFile (target->name).getChildFile (name).replaceWithData (input.getData(), input.getSize());
        }
    }

    quarn_fuzz::Environment::shutdown();
}
} // namespace
