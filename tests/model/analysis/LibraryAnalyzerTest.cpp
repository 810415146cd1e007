/*
 * Runs the building of a sample map from folders on disk to a finished layout, mostly on small
 * generated files in a temporary folder. An analyzer collects files and pack entries into the
 * records of a LibraryData, analyses each one, lays them out and tidies up the positions; the
 * stage stored in the data, 0 to 3, says where a run starts. Tests either call one step directly
 * or run the whole thread through runToEnd. The analyzer works on the caller's data, so the data
 * must outlive it and may be read only once the thread has ended.
 */
#include "model/analysis/LibraryAnalyzer.h"
#include "model/content/PackFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>

namespace
{
using analysis::LibraryAnalyzer;
using analysis::LibraryData;
using analysis::LibrarySample;
using quarn_test::TemporaryFolder;

// The formats chosen for nearly every scan here. FLAC and OGG are absent on purpose, so that files
// of those kinds can stand for a format not chosen.
constexpr const char* wildcards = "*.wav;*.aif;*.aiff;*.flx;*.qdkp";

// Makes a mono 16-bit hit at 44100 Hz: noise that fades by a factor of e every 1500 samples. The
// seed fixes the noise, so equal arguments give equal bytes and another seed gives another sound.
// A level of 0 gives silence.
juce::MemoryBlock makeAudio (juce::AudioFormat&& format, float level, int length = 8000, int seed = 3)
{
    juce::AudioBuffer<float> audio (1, length);
    juce::Random random (seed);

    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-float (i) / 1500.0f));

    juce::MemoryBlock bytes;
    {
        // The writer owns the stream and finishes the file when it is destroyed, so the inner
        // scope must end before the bytes are returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    return bytes;
}

juce::MemoryBlock makeWav (float level, int length = 8000, int seed = 3)
{
    return makeAudio (juce::WavAudioFormat(), level, length, seed);
}

// Writes a file and the folders above it. The default content is a single byte, which is enough
// for scans that go by the name but can't be decoded as audio, so "broken" files use it.
void touch (const juce::File& file, const juce::MemoryBlock& bytes = juce::MemoryBlock ("x", 1))
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Writes a pack whose keys are given in pairs: "k1.wav" is an entry and "k1.hash" the hash that
// goes with it. The assertions need a void function and leave only this helper, so a test runs on
// after a failure here.
void makePack (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    file.getParentDirectory().createDirectory();
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (file, "DrumKit", pack).wasOk());

    for (const auto& [key, value] : entries)
        ASSERT_TRUE (pack->setString (key, value).wasOk());
}

// Keeps the order of the records, so a comparison checks the sorting as well as the content.
std::vector<std::string> names (const LibraryData& data)
{
    std::vector<std::string> result;
    for (const auto& r : data.records)
        result.push_back (r.file_name);
    return result;
}

/** The width plus the height of the smallest box around the points. */
float span (const std::vector<juce::Point<float>>& points)
{
    const auto [minX, maxX] = std::minmax_element (points.begin(), points.end(), [] (auto a, auto b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    return maxX->x - minX->x + maxY->y - minY->y;
}

/** Runs the analyzer's thread to its end. */
juce::String runToEnd (LibraryAnalyzer& analyzer)
{
    // The wait has a limit of 60 seconds, so a layout that never ends shows up as a failure. The
    // result is read only after it.
    analyzer.startThread();
    EXPECT_TRUE (analyzer.waitForThreadToExit (60000));
    return analyzer.getResult();
}

// The analyzer keeps working on the data passed in, so several analyzers made in turn over one
// LibraryData act like successive runs on the same map. Two pool threads make the analysis
// parallel on any machine.
std::unique_ptr<LibraryAnalyzer> makeAnalyzer (const juce::String& roots, LibraryData& data, bool rescan = false,
                                               bool onlyDrums = false)
{
    auto analyzer = std::make_unique<LibraryAnalyzer> (roots, wildcards, onlyDrums, false, false, data, rescan);
    analyzer->setNumPoolThreads (2);
    return analyzer;
}
} // namespace

// On disk the case of an extension doesn't matter: Kick.WAV is found, while the text file and the
// hidden file are not. A pack entry is named by the pack's path and its key, as in
// "PACK|a/One.QDKP|k1.wav".
TEST (SampleFolderScan, CollectsFilesAndPackEntries)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("root");
    touch (root.getChildFile ("Kick.WAV"));
    touch (root.getChildFile ("sub/snare.aif"));
    touch (root.getChildFile ("sub/notes.txt"));
    touch (root.getChildFile (".hidden.wav"));
    // k1.wav shares its hash with an entry of the second pack, and the later one is dropped as a
    // duplicate. z.wav has no hash and is kept, so the missing hash is not why k2.WAV is absent
    // from the expected names.
    makePack (root.getChildFile ("a/One.QDKP"), { { "k1.wav", "" }, { "k1.hash", "same" }, { "k2.WAV", "" }, { "k3.aiff", "" }, { "k3.hash", "own" } });
    makePack (root.getChildFile ("b/two.flx"), { { "x|y.wav", "" }, { "x|y.hash", "same" }, { "z.wav", "" } });
    // A pack that can't be opened adds no records and must not make the scan fail.
    touch (root.getChildFile ("c/broken.flx"));

    // A link back up the tree must not loop.
    std::filesystem::create_directory_symlink (root.getFullPathName().toStdString(),
                                               root.getChildFile ("sub/loop").getFullPathName().toStdString());

    LibraryData data;
    // An entry for a folder that doesn't exist makes the collection fail although the root passed
    // in exists. The data must then be as before: no records and stage 0. Once the entry is
    // erased, the same analyzer succeeds.
    data.pathEntries[7] = { LibraryData::absoluteFolder, "/kept" };
    // Roots may be quoted and written with backslashes; the stored path has forward slashes again,
    // as the check of entry 0 shows.
    const auto backslashed = root.getFullPathName().replaceCharacter ('/', '\\');
    auto analyzer = makeAnalyzer ("\"" + backslashed + "\"", data);
    EXPECT_EQ (analyzer->collectSamples ({}), LibraryAnalyzer::missingRootMessage) << "the kept entry names nothing";
    EXPECT_TRUE (data.records.empty());
    EXPECT_EQ (data.getAnalysisStage(), 0);

    data.pathEntries.erase (7);
    ASSERT_EQ (analyzer->collectSamples ({}), "");
    EXPECT_EQ (data.getAnalysisStage(), 1);
    EXPECT_EQ (names (data), (std::vector<std::string> { "Kick.WAV", "PACK|a/One.QDKP|k1.wav", "PACK|a/One.QDKP|k3.aiff",
                                                         "PACK|b/two.flx|z.wav", "sub/snare.aif" }));
    EXPECT_EQ (data.pathEntries[0].path, root.getFullPathName());

    for (const auto& r : data.records)
    {
        EXPECT_EQ (r.path_id, 0);
        EXPECT_EQ (r.analysis_state, 0);
    }

    std::set<juce::String> seen;
    std::vector<LibrarySample> records;
    // Called directly with a fresh set of hashes, so the entry dropped above as a duplicate is now
    // returned. The bar in its key is written as "&#124;", since a plain bar separates the parts
    // of a pack name.
    LibraryAnalyzer::addSamplesFromPackFile (root.getFullPathName(), root.getChildFile ("b/two.flx").getFullPathName(),
                                             wildcards, seen, 3, records);
    ASSERT_EQ (records.size(), size_t (2));
    EXPECT_EQ (records[0].file_name, "PACK|b/two.flx|x&#124;y.wav");
}

// A rescan keeps records whose files are still there, drops those that are gone and adds new ones
// without results. Both packs' s.wav stay although they share a hash, so a rescan does not drop
// duplicates as a first collection does.
TEST (SampleFolderScan, RescanFollowsTheDisk)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first");
    const auto second = folder.getChildFile ("second");
    touch (first.getChildFile ("a.wav"));
    touch (first.getChildFile ("b.wav"));
    touch (second.getChildFile ("c.wav"));
    makePack (first.getChildFile ("p1.qdkp"), { { "s.wav", "" }, { "s.hash", "dup" } });

    LibraryData data;
    ASSERT_EQ (makeAnalyzer (first.getFullPathName(), data)->collectSamples ({}), "");

    // Gives each record a result by hand, so that a kept record can be told from a new one.
    // Marking a.wav as notadrum prepares the next scan, which wants only drums and must therefore
    // drop it.
    for (auto& r : data.records)
    {
        r.category = r.file_name == "a.wav" ? "notadrum" : "kick";
        r.dna = { 1.0 };
    }

    // A rename looks like one file gone and one new: renamed.wav comes back with no results.
    first.getChildFile ("b.wav").moveFileTo (first.getChildFile ("renamed.wav"));
    makePack (first.getChildFile ("p2.qdkp"), { { "s.wav", "" }, { "s.hash", "dup" } });

    auto analyzer = makeAnalyzer (first.getFullPathName() + ";" + second.getFullPathName(), data, true, true);
    EXPECT_EQ (analyzer->scanForFileChanges (wildcards), "");
    EXPECT_EQ (analyzer->takeCurrentMessage(), "Scanning for file changes...");
    EXPECT_EQ (names (data), (std::vector<std::string> { "PACK|p1.qdkp|s.wav", "PACK|p2.qdkp|s.wav", "renamed.wav", "c.wav" }));
    EXPECT_EQ (data.records[0].dna, std::vector<double> { 1.0 }) << "a kept file keeps its results";
    EXPECT_TRUE (data.records[2].dna.empty());
    EXPECT_EQ (data.records[3].path_id, 1);

    // With the first folder no longer among the roots, its records and its path entry go. The
    // second keeps id 1 instead of moving to 0, since its records refer to it by that id.
    ASSERT_EQ (makeAnalyzer (second.getFullPathName(), data)->scanForFileChanges (wildcards), "");
    EXPECT_EQ (names (data), std::vector<std::string> { "c.wav" });
    EXPECT_EQ (data.pathEntries.size(), size_t (1));
    EXPECT_EQ (data.pathEntries.begin()->first, 1);
}

// Compares the label with a brute-force search over all pairs of members. The least sum of squared
// distances belongs to the member nearest the mean, so a quicker search by the mean finds the same
// one.
TEST (LayoutTidyUp, ALabelSitsOnTheMemberWithTheLeastSquaredDistanceToTheOthers)
{
    LibraryData data;
    juce::Random random (11);
    for (int i = 0; i < 300; ++i)
    {
        LibrarySample r;
        r.tsne_x = random.nextFloat() * 2.0f - 1.0f;
        r.tsne_y = random.nextFloat() - 0.5f;
        r.category = i % 3 == 0 ? "kick" : "snare";
        data.records.push_back (r);
    }

    LibraryData::tidyUpLayout (data, true, {});

    // The search runs after the tidy-up because that moves the points, and the label is given in
    // the new positions. The 300 records split into 100 kicks and 200 snares, so each category is
    // searched on its own.
    for (const auto* category : { "kick", "snare" })
    {
        // The members are indices into the records, not copies of them.
        const auto& members = data.categoryMembers[category];
        auto best = std::numeric_limits<double>::max();
        size_t bestMember = 0;
        for (size_t c = 0; c < members.size(); ++c)
        {
            double sum = 0.0;
            for (const auto o : members)
            {
                const double dx = data.records[(size_t) members[c]].tsne_x - data.records[(size_t) o].tsne_x;
                const double dy = data.records[(size_t) members[c]].tsne_y - data.records[(size_t) o].tsne_y;
                sum += dx * dx + dy * dy;
            }
            if (sum < best)
            {
                best = sum;
                bestMember = c;
            }
        }
        const auto& expected = data.records[(size_t) members[bestMember]];
        EXPECT_EQ (data.categoryLabels[category].position_x, expected.tsne_x) << category;
        EXPECT_EQ (data.categoryLabels[category].position_y, expected.tsne_y) << category;
    }
}

// Traces one small layout by hand. All five points, the hidden one included, span x from 0 to 5
// and y from 0 to 8, so the centre is (2.5, 4). As the layout is taller than wide, the axes swap:
// (2, 8) becomes (8 - 4, 2 - 2.5), which is (4, -0.5).
TEST (LayoutTidyUp, CentresTurnsColoursAndLabels)
{
    LibraryData data;
    const std::vector<std::tuple<float, float, const char*, bool>> points {
        { 0.0f, 0.0f, "kick", true }, { 1.0f, 4.0f, "kick", true }, { 2.0f, 8.0f, "kick", true },
        { 1.0f, 2.0f, "snare", true }, { 5.0f, 5.0f, "snare", false },
    };

    for (const auto& [x, y, category, shown] : points)
    {
        LibrarySample r;
        r.tsne_x = x;
        r.tsne_y = y;
        r.category = category;
        r.show_on_map = shown;
        // A value that scaling doesn't produce, so a colour left alone can be recognised.
        r.colour_x = 9.0f;
        data.records.push_back (r);
    }

    int calls = 0;
    LibraryData::tidyUpLayout (data, false, [&] (float, const juce::String& text) { ++calls; EXPECT_EQ (text, "Tidying up..."); });
    // The progress callback runs once for each of the five records, hidden or not.
    EXPECT_EQ (calls, 5);

    // Taller than wide: turned so that x spans -4..4.
    EXPECT_FLOAT_EQ (data.records[2].tsne_x, 4.0f);
    EXPECT_FLOAT_EQ (data.records[2].tsne_y, -0.5f);
    EXPECT_FLOAT_EQ (data.records[0].tsne_x, -4.0f);
    // The centred x of 4 is divided by 8, the largest value before centring, which gives 0.5; the
    // centred extreme would have given 1.
    EXPECT_FLOAT_EQ (data.records[2].colour_x, 0.5f) << "scaled by the extremes before centring";
    EXPECT_FLOAT_EQ (data.records[4].colour_x, 9.0f) << "hidden records keep their colour";
    EXPECT_EQ (data.categoryMembers["kick"], (std::vector<int> { 0, 1, 2 }));
    // The hidden snare, record 4, isn't a member of its category, so the label sits on record 3,
    // the only one shown.
    EXPECT_EQ (data.categoryMembers["snare"], std::vector<int> { 3 });
    EXPECT_EQ (data.categoryLabels["kick"].sample_count, 3);
    EXPECT_FLOAT_EQ (data.categoryLabels["kick"].position_x, data.records[1].tsne_x);
    EXPECT_FLOAT_EQ (data.categoryLabels["snare"].position_y, data.records[3].tsne_y);

    // A count that can't come from the data shows whether labels were rebuilt. The first call made
    // them without being asked because there were none; from then on only a true second argument
    // replaces them.
    data.categoryLabels["kick"].sample_count = 99;
    LibraryData::tidyUpLayout (data, false, {});
    EXPECT_EQ (data.categoryLabels["kick"].sample_count, 99) << "labels are kept unless asked";
    LibraryData::tidyUpLayout (data, true, {});
    EXPECT_EQ (data.categoryLabels["kick"].sample_count, 3);

    // With every point at the origin the largest extent is zero, and dividing by it must not leave
    // a NaN in the colours.
    for (auto& r : data.records)
        r.tsne_x = r.tsne_y = 0.0f;
    LibraryData::tidyUpLayout (data, true, {});
    EXPECT_EQ (data.records[1].colour_x, 0.0f);
    EXPECT_EQ (data.records[1].colour_y, 0.0f);
}

// The stored stage decides which work is left, and progress reaches exactly 1 only after success.
// A caller can therefore tell a finished run from a failed one by the progress alone.
TEST (LibraryAnalyzer, StagesSkipAndFailuresStayBelowCompletion)
{
    TemporaryFolder folder;

    LibraryData missing;
    auto failing = makeAnalyzer (folder.getChildFile ("absent").getFullPathName(), missing);
    EXPECT_EQ (runToEnd (*failing), LibraryAnalyzer::missingRootMessage);
    EXPECT_LT (failing->getProgress(), 1.0f);

    // Stored at stage 3: only the tidy-up runs, and progress ends exactly at 1.
    LibraryData laidOut;
    laidOut.setAnalysisStage (3);
    laidOut.records.resize (2);
    laidOut.records[0].tsne_x = 4.0f;
    auto tidy = makeAnalyzer (folder.get().getFullPathName(), laidOut);
    EXPECT_EQ (runToEnd (*tidy), "");
    EXPECT_EQ (tidy->getProgress(), 1.0f);
    EXPECT_EQ (tidy->takeCurrentMessage(), "");
    // The position moved, which shows that the tidy-up ran although no file was scanned: the
    // folder is empty, yet both records remain.
    EXPECT_FLOAT_EQ (laidOut.records[0].tsne_x, 2.5f);

    // One record lands at the origin.
    LibraryData single;
    single.setAnalysisStage (2);
    single.records.resize (1);
    auto one = makeAnalyzer (folder.get().getFullPathName(), single);
    EXPECT_EQ (runToEnd (*one), "");
    EXPECT_EQ (single.records[0].tsne_x, 0.0f);
    EXPECT_EQ (single.getAnalysisStage(), 3);
}

TEST (LibraryAnalyzer, ProgressWeighsTheStages)
{
    LibraryData data;
    data.setAnalysisStage (1);
    LibraryAnalyzer analyzer ("", wildcards, false, false, false, data, false);
    analyzer.reportStageProgress (0.2f, "x");
    // Stage 1 begins at 0.04 of the whole bar and covers 0.7 of it, so a fifth of the stage gives
    // 0.04 + 0.14 = 0.18.
    EXPECT_NEAR (analyzer.getProgress(), 0.04f + 0.7f * 0.2f, 1e-6f);
    EXPECT_EQ (analyzer.takeCurrentMessage(), "x");
}

// Samples without any difference, and one without any signal, are where a layout could divide by
// zero; each coordinate and colour must stay finite.
TEST (LibraryAnalyzer, IdenticalAndSilentSamplesGiveAFiniteMap)
{
    TemporaryFolder folder;
    const auto wav = makeWav (0.8f);

    for (int i = 0; i < 6; ++i)
        touch (folder.getChildFile ("same" + juce::String (i) + ".wav"), wav);

    LibraryData data;
    // The fifth argument is true here, and the silent file is expected among the seven records.
    // TheRecordsDoNotDependOnHowTheJobsShareTheSamples passes false and expects a silent file to
    // be left out.
    auto analyzer = std::make_unique<LibraryAnalyzer> (folder.get().getFullPathName(), wildcards, false, false, true, data, false);
    analyzer->setNumPoolThreads (2);
    // Written after the analyzer was made: the folder is read when the thread runs, not at
    // construction.
    touch (folder.getChildFile ("silent.wav"), makeWav (0.0f));
    ASSERT_EQ (runToEnd (*analyzer), "");
    ASSERT_EQ (data.records.size(), size_t (7));

    for (const auto& r : data.records)
    {
        EXPECT_TRUE (std::isfinite (r.tsne_x) && std::isfinite (r.tsne_y)) << r.file_name;
        EXPECT_TRUE (std::isfinite (r.colour_x) && std::isfinite (r.colour_y)) << r.file_name;
    }
}

TEST (LibraryAnalyzer, StopInAnalysisThenResume)
{
    TemporaryFolder folder;

    for (int i = 0; i < 6; ++i)
        touch (folder.getChildFile ("hit" + juce::String (i) + ".wav"), makeWav (0.8f, 8000, i + 1));
    touch (folder.getChildFile ("broken.wav"));

    LibraryData data;
    auto first = makeAnalyzer (folder.get().getFullPathName(), data);
    // Paused before the start, the run gets into stage 1 but can't finish it, so the stop below
    // meets unfinished work whatever the speed of the machine.
    first->setPaused (true);
    first->startThread();
    // Only the progress may be read while the thread runs; above 0.04 it is in stage 1.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return first->getProgress() > 0.04f; }));
    // The thread is still paused at this point. A pause must give way to the exit signal, or the
    // wait below would run out after five seconds.
    first->signalThreadShouldExit();
    ASSERT_TRUE (first->waitForThreadToExit (5000));
    EXPECT_EQ (first->getResult(), LibraryAnalyzer::exitMessage);
    EXPECT_EQ (data.getAnalysisStage(), 1);
    // State 2 marks an analysed record. Fewer than six have it, and the stage stays at 1, so the
    // next analyzer resumes the analysis instead of collecting again.
    const auto analysedBefore = std::count_if (data.records.begin(), data.records.end(), [] (auto& r) { return r.analysis_state == 2; });
    EXPECT_LT (analysedBefore, 6);

    auto second = makeAnalyzer (folder.get().getFullPathName(), data);
    EXPECT_EQ (runToEnd (*second), "");
    EXPECT_EQ (second->getProgress(), 1.0f);
    EXPECT_EQ (data.getAnalysisStage(), 3);
    EXPECT_EQ (data.records.size(), size_t (6)) << "the broken file is dropped";

    for (const auto& r : data.records)
        EXPECT_FALSE (r.category.empty());
}

// The jobs take the samples themselves, any number of them at once: each sample is analysed
// exactly once into its own record, whatever the number of jobs, a pause on the way, or the
// samples a stopped run analysed already.
TEST (LibraryAnalyzer, TheRecordsDoNotDependOnHowTheJobsShareTheSamples)
{
    TemporaryFolder folder;

    // Levels run from 0.2 to 0.89 and lengths from 4000 to 13200 samples, so the jobs take
    // different times and may finish in another order than they started.
    for (int i = 0; i < 24; ++i)
        touch (folder.getChildFile ("kit" + juce::String (i % 3) + "/hit" + juce::String (i) + ".wav"),
               makeWav (0.2f + 0.03f * float (i), 4000 + 400 * i, i + 1));
    touch (folder.getChildFile ("kit1/broken.wav"));
    touch (folder.getChildFile ("kit2/silent.wav"), makeWav (0.0f));

    // Runs one analysis to its end and returns the paths left out. They are sorted because the
    // order in which jobs report a file depends on timing.
    const auto analyse = [&] (LibraryData& data, int threads, bool pauseFirst)
    {
        LibraryAnalyzer analyzer (folder.get().getFullPathName(), wildcards, false, false, false, data, false);
        analyzer.setNumPoolThreads (threads);
        analyzer.setPaused (pauseFirst);
        analyzer.startThread();

        if (pauseFirst)
        {
            // Waits until the run is in stage 1, so the pause takes hold during the analysis and
            // not before it.
            EXPECT_TRUE (quarn_test::pumpUntil ([&] { return analyzer.getProgress() > 0.04f; }));
            analyzer.setPaused (false);
        }

        EXPECT_TRUE (analyzer.waitForThreadToExit (60000));
        EXPECT_EQ (analyzer.getResult(), "");
        auto leftOut = analyzer.getLeftOutFiles();
        std::vector<std::string> paths;
        for (const auto& file : leftOut)
            paths.push_back (file.path);
        std::sort (paths.begin(), paths.end());
        return paths;
    };

    // A single thread sets the reference that every other way of sharing the work must match.
    LibraryData reference;
    const auto referenceLeftOut = analyse (reference, 1, false);
    ASSERT_EQ (reference.records.size(), size_t (24)) << "the broken and the silent file are left out";

    struct Case
    {
        const char* name;
        int threads;
        bool pauseFirst, halfDone;
    };

    for (const auto& c : { Case { "four jobs", 4, false, false }, Case { "paused, then resumed", 3, true, false },
                           Case { "every other sample analysed before", 3, false, true } })
    {
        LibraryData data;

        // Builds what a stopped run leaves behind: records 0, 2, 4 and so on lose their category
        // and features, so 12 of the 24 need analysis and the other 12 must come through
        // unchanged. Stage 1 skips the collection.
        if (c.halfDone)
        {
            data.pathEntries = reference.pathEntries;
            data.records = reference.records;

            for (size_t i = 0; i < data.records.size(); i += 2)
            {
                data.records[i].category.clear();
                data.records[i].dna.clear();
            }

            data.setAnalysisStage (1);
        }

        const auto leftOut = analyse (data, c.threads, c.pauseFirst);

        // The half-done run starts from records that no longer include the broken and the silent
        // file, so it has nothing to leave out and its list can't be compared.
        if (! c.halfDone)
        {
            EXPECT_EQ (leftOut, referenceLeftOut) << c.name;
        }

        ASSERT_EQ (names (data), names (reference)) << c.name;

        for (size_t i = 0; i < data.records.size(); ++i)
        {
            EXPECT_EQ (data.records[i].category, reference.records[i].category) << c.name << ' ' << i;
            // The features are compared exactly, without a tolerance: the same samples must give
            // the same bits on any number of threads.
            EXPECT_EQ (data.records[i].dna, reference.records[i].dna) << c.name << ' ' << i;
        }
    }
}

// Takes a real drum kit through analysis, saving and loading. It is skipped where the kit isn't
// installed, so a pass on such a machine says nothing about this path.
TEST (LibraryAnalyzer, RealKitBecomesAMapFile)
{
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/Audiophob");
    if (! kit.isDirectory())
        GTEST_SKIP() << quarn_test::absentFromMachine << "hydrogen-drumkits is not installed";

    TemporaryFolder folder;
    const auto mapFile = folder.getChildFile ("kit.qnmap2");
    LibraryData data;
    data.setMapFile (mapFile);
    LibraryAnalyzer analyzer (kit.getFullPathName(), wildcards, false, false, true, data, false);
    ASSERT_EQ (runToEnd (analyzer), "");
    // Comparing the error text with an empty string, instead of testing for success, prints the
    // reason when it fails.
    ASSERT_EQ (LibraryData::saveToMapFile (mapFile, data, false).getErrorMessage(), "");

    std::unique_ptr<LibraryData> loaded;
    ASSERT_EQ (LibraryData::loadFromMapFile (mapFile, loaded, true).getErrorMessage(), "");
    // Every file that decodes is in the map, the one AIFF file under a wave file's name too,
    // which is said to have been read by its content.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto files = LibraryAnalyzer::findFiles (kit.getFullPathName(), wildcards);
    // Counts the decodable files independently of the analyzer. The streams carry no file name, so
    // a reader is picked by content alone, just as a misnamed file has to be read.
    const auto decodable = std::count_if (files.begin(), files.end(), [&] (const juce::String& f)
                                          { return std::unique_ptr<juce::AudioFormatReader> (
                                                       formats.createReaderFor (juce::File (f).createInputStream())) != nullptr; });
    EXPECT_EQ (loaded->records.size(), size_t (decodable));
    EXPECT_EQ (loaded->getAnalysisStage(), 3);
    const auto readByContent = analyzer.getFilesReadByContent();
    ASSERT_EQ (readByContent.size(), 1u);
    EXPECT_EQ (juce::File (readByContent[0].path).getFileName(), "25671__walter-odington__garage-city-snare-snappy.wav");
    EXPECT_EQ (readByContent[0].reason, "named \".wav\" but holds AIFF audio");

    for (const auto& r : loaded->records)
    {
        EXPECT_FALSE (r.category.empty()) << r.file_name;
        // A record at exactly the origin would suggest that the layout never placed it.
        EXPECT_TRUE (std::isfinite (r.tsne_x) && std::abs (r.tsne_x) + std::abs (r.tsne_y) > 0.0f) << r.file_name;
        EXPECT_TRUE (juce::File (loaded->getSampleFilePath (r)).existsAsFile()) << r.file_name;
    }
}

// Equal sounds have no distances to lay out, so the run must end, keep the copies close together
// and still give each one a position of its own.
TEST (LibraryAnalyzer, CopiesOfOneSoundLayOutAtOneSpotAndFinish)
{
    struct Case
    {
        const char* name;
        int copies;
        int distinct;
        bool silent;
    };

    const Case cases[] {
        { "one copy", 1, 0, false },     { "two copies", 2, 0, false },   { "four copies", 4, 0, false },
        { "eight copies", 8, 0, false }, { "two silent files", 2, 0, true }, { "copies among others", 8, 6, false },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        const auto copy = makeWav (c.silent ? 0.0f : 0.8f);

        for (int i = 0; i < c.copies; ++i)
            touch (folder.getChildFile ("copy" + juce::String (i) + ".wav"), copy);

        // The others differ from the copies and from each other in level, length and seed: levels
        // from 0.3 to 0.8, lengths from 4000 to 11500 samples.
        for (int i = 0; i < c.distinct; ++i)
            touch (folder.getChildFile ("other" + juce::String (i) + ".wav"), makeWav (0.3f + 0.1f * float (i), 4000 + 1500 * i, 20 + i));

        LibraryData data;
        LibraryAnalyzer analyzer (folder.get().getFullPathName(), wildcards, false, false, true, data, false);
        analyzer.setNumPoolThreads (2);
        ASSERT_EQ (runToEnd (analyzer), "") << c.name;
        EXPECT_EQ (analyzer.getProgress(), 1.0f) << c.name;
        EXPECT_EQ (data.getAnalysisStage(), 3) << c.name;
        ASSERT_EQ (data.records.size(), size_t (c.copies + c.distinct)) << c.name;

        // A set drops equal positions, so its size equals the number of copies only if no two of
        // them lie on the same point.
        std::set<std::pair<float, float>> positions;
        std::vector<juce::Point<float>> all, copies;

        for (const auto& r : data.records)
        {
            ASSERT_TRUE (std::isfinite (r.tsne_x) && std::isfinite (r.tsne_y)) << c.name;
            all.emplace_back (r.tsne_x, r.tsne_y);

            // Searching backwards from index 0 tests whether the name starts with "copy".
            if (r.file_name.rfind ("copy", 0) == 0)
            {
                positions.insert ({ r.tsne_x, r.tsne_y });
                copies.emplace_back (r.tsne_x, r.tsne_y);
            }
        }

        if (c.distinct == 0)
        {
            // Rounding noise blown up to positions spans thousands of units.
            EXPECT_LT (span (copies), 10.0f) << c.name;
            EXPECT_EQ (positions.size(), size_t (c.copies)) << c.name << ": each copy stays reachable";
        }
        else
        {
            // Absolute size says little when other sounds share the map, so the copies are
            // measured against the whole: they may take up at most a quarter of its span.
            EXPECT_LT (span (copies), 0.25f * span (all)) << c.name << ": the copies stay together";
        }
    }

    // The same copies give the same map every time.
    TemporaryFolder folder;
    for (int i = 0; i < 4; ++i)
        touch (folder.getChildFile ("copy" + juce::String (i) + ".wav"), makeWav (0.8f));

    // Both runs use two pool threads, and the positions must match exactly, so neither timing nor
    // an unseeded random start may reach the layout.
    std::vector<std::pair<float, float>> runs[2];
    for (auto& positions : runs)
    {
        LibraryData data;
        auto analyzer = makeAnalyzer (folder.get().getFullPathName(), data);
        ASSERT_EQ (runToEnd (*analyzer), "");
        for (const auto& r : data.records)
            positions.emplace_back (r.tsne_x, r.tsne_y);
    }
    EXPECT_EQ (runs[0], runs[1]);
}

// An exception thrown by the work must come back as text, since one that left the thread would end
// the program. Text returned by the work itself passes through unchanged, while text from an
// exception gets failureMessage in front.
TEST (LibraryAnalyzer, ExceptionsBecomeFailuresWithTheirText)
{
    struct Case
    {
        const char* name;
        std::function<juce::String()> work;
        juce::String expected;
    };

    // The lambdas that only throw name their return type, because it would otherwise be void and
    // would not fit the function type. The byte \xff is not valid UTF-8, so that message is
    // replaced instead of being shown damaged.
    const std::vector<Case> cases {
        { "success", [] { return juce::String(); }, "" },
        { "own failure", [] { return juce::String ("Samples have no features to lay out."); }, "Samples have no features to lay out." },
        { "out of memory", []() -> juce::String { throw std::bad_alloc(); }, juce::String (LibraryAnalyzer::failureMessage) + "std::bad_alloc" },
        { "error with text", []() -> juce::String { throw std::runtime_error ("database is locked"); },
          juce::String (LibraryAnalyzer::failureMessage) + "database is locked" },
        { "error text that is no text", []() -> juce::String { throw std::runtime_error ("bad \xff name"); },
          juce::String (LibraryAnalyzer::failureMessage) + "unreadable error text" },
        { "anything else", []() -> juce::String { throw 42; }, juce::String (LibraryAnalyzer::failureMessage) + "unknown error" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LibraryAnalyzer::callCatchingFailures (c.work), c.expected) << c.name;
}

// A file is the same one only if both its root and its whole relative name match. Going by the
// name alone would take the second kit's files for the first kit's and lose them.
TEST (SampleFolderScan, RescanKnowsFilesByRootAndWholeName)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("First Kit");
    const auto second = folder.getChildFile ("Second Kit");

    // The same names in both kits, and two names whose 32-bit string hashes collide.
    for (const auto* name : { "Cowbell-1.wav", "Cowbell-2.wav", "Aa.wav", "sub/Kick.wav" })
    {
        touch (first.getChildFile (name));
        touch (second.getChildFile (name));
    }
    // Only the first kit has this file. Its record is removed below, so the rescan must add it
    // again although the colliding Aa.wav is known.
    touch (first.getChildFile ("BB.wav"));

    LibraryData data;
    ASSERT_EQ (makeAnalyzer (first.getFullPathName(), data)->collectSamples ({}), "");
    data.records.erase (std::remove_if (data.records.begin(), data.records.end(), [] (auto& r) { return r.file_name == "BB.wav"; }),
                        data.records.end());

    for (auto& r : data.records)
        r.dna = { 1.0 };

    auto analyzer = makeAnalyzer (first.getFullPathName() + ";" + second.getFullPathName(), data, true);
    ASSERT_EQ (analyzer->scanForFileChanges (wildcards), "");

    std::set<std::pair<int, std::string>> found;
    for (const auto& r : data.records)
        found.insert ({ r.path_id, r.file_name });

    const std::set<std::pair<int, std::string>> expected {
        { 0, "Aa.wav" }, { 0, "BB.wav" }, { 0, "Cowbell-1.wav" }, { 0, "Cowbell-2.wav" }, { 0, "sub/Kick.wav" },
        { 1, "Aa.wav" }, { 1, "Cowbell-1.wav" }, { 1, "Cowbell-2.wav" }, { 1, "sub/Kick.wav" },
    };
    EXPECT_EQ (found, expected);
    // Four of the nine records have results: the first kit's without BB.wav, which came back as a
    // new file.
    EXPECT_EQ (std::count_if (data.records.begin(), data.records.end(), [] (auto& r) { return ! r.dna.empty(); }), 4)
        << "the first kit's records keep their results";
}

// A missing folder may be no more than an unplugged drive, so a rescan must fail and name the
// folder instead of emptying the map. Records and stage stay as they were.
TEST (SampleFolderScan, RescanOfAMissingFolderFailsAndKeepsTheMap)
{
    TemporaryFolder folder;
    const auto kit = folder.getChildFile ("kit");
    touch (kit.getChildFile ("a.wav"), makeWav (0.8f));
    touch (kit.getChildFile ("b.wav"), makeWav (0.6f, 6000, 9));

    LibraryData data;
    ASSERT_EQ (runToEnd (*makeAnalyzer (kit.getFullPathName(), data)), "");
    ASSERT_EQ (data.records.size(), size_t (2));
    const auto before = names (data);

    ASSERT_TRUE (kit.deleteRecursively());
    auto rebuild = makeAnalyzer (kit.getFullPathName(), data, true);
    EXPECT_EQ (runToEnd (*rebuild), LibraryAnalyzer::missingFolderMessage + kit.getFullPathName());
    EXPECT_LT (rebuild->getProgress(), 1.0f);
    EXPECT_EQ (names (data), before);
    EXPECT_EQ (data.getAnalysisStage(), 3);
}

// Each sample that doesn't reach the map must be listed with a reason. Here a broken file fails in
// the analysis, and two fail because their path is not UTF-8, once in the file's own name and once
// in its folder's.
TEST (SampleFolderScan, EveryFileLeftOutIsReportedWithItsReason)
{
    TemporaryFolder folder;
    touch (folder.getChildFile ("good.wav"), makeWav (0.8f));
    touch (folder.getChildFile ("broken.wav"));
    touch (folder.getChildFile ("notes.txt"));

    // Names the file system holds as bytes that are no UTF-8 text.
    const auto base = folder.get().getFullPathName().toStdString();
    const std::string badFile = base + "/caf\xe9.wav", badFolder = base + "/Kit \xff";
    // Removed by bytes before the temporary folder goes: the framework reads names as text.
    struct RemoveByBytes
    {
        std::vector<std::string> paths;
        ~RemoveByBytes()
        {
            std::error_code error;
            for (const auto& path : paths)
                std::filesystem::remove_all (path, error);
        }
    } removeLater { { badFile, badFolder } };

    std::filesystem::create_directory (badFolder);
    // The text file in the badly named folder must not be reported, since it would not have been a
    // sample anyway.
    for (const auto& path : { badFile, badFolder + "/snare.wav", badFolder + "/read me.txt" })
    {
        std::ofstream out (path, std::ios::binary);
        out << "x";
    }

    juce::StringArray readable;
    readable.add (folder.getChildFile ("broken.wav").getFullPathName());
    readable.add (folder.getChildFile ("good.wav").getFullPathName());
    // The broken file is still listed here because this step goes by names; only the analysis
    // finds that it can't be read.
    EXPECT_EQ (LibraryAnalyzer::findFiles (folder.get().getFullPathName(), wildcards), readable);

    LibraryData data;
    auto analyzer = makeAnalyzer (folder.get().getFullPathName(), data);
    ASSERT_EQ (runToEnd (*analyzer), "");
    EXPECT_EQ (names (data), std::vector<std::string> { "good.wav" });

    // Keyed by the raw bytes of the path, since a path that isn't UTF-8 would not survive as
    // framework text.
    std::map<std::string, juce::String> leftOut;
    for (const auto& file : analyzer->getLeftOutFiles())
        leftOut[file.path] = file.reason;

    ASSERT_EQ (leftOut.size(), size_t (3));
    EXPECT_EQ (leftOut[badFile], LibraryAnalyzer::invalidNameMessage);
    EXPECT_EQ (leftOut[badFolder + "/snare.wav"], LibraryAnalyzer::invalidNameMessage);
    // Checked only for being there, as the wording depends on the reader that failed.
    EXPECT_TRUE (leftOut[folder.getChildFile ("broken.wav").getFullPathName().toStdString()].isNotEmpty());
}

// These files hold a single byte, so the name alone decides here. Known audio extensions outside
// the wildcards are reported whatever their case, while notes.txt is passed over in silence.
TEST (SampleFolderScan, FilesOfAKindNotChosenAreLeftOutWithTheirReason)
{
    TemporaryFolder folder;
    touch (folder.getChildFile ("good.wav"), makeWav (0.8f));
    touch (folder.getChildFile ("Loops/groove.FLAC"));
    touch (folder.getChildFile ("hat.ogg"));
    touch (folder.getChildFile ("notes.txt"));

    std::vector<LibraryAnalyzer::LeftOutFile> leftOut;
    EXPECT_EQ (LibraryAnalyzer::findFiles (folder.get().getFullPathName(), wildcards, &leftOut),
               juce::StringArray (folder.getChildFile ("good.wav").getFullPathName()));
    std::map<std::string, juce::String> reasons;
    for (const auto& file : leftOut)
        reasons[file.path] = file.reason;
    EXPECT_EQ (reasons, (std::map<std::string, juce::String> {
                            { folder.getChildFile ("Loops/groove.FLAC").getFullPathName().toStdString(), LibraryAnalyzer::formatNotChosenMessage },
                            { folder.getChildFile ("hat.ogg").getFullPathName().toStdString(), LibraryAnalyzer::formatNotChosenMessage } }))
        << "a text file is no sample left out";
}

// The content decides which format reads a file, and the choice is then applied to that format
// instead of to the extension.
TEST (SampleFolderScan, AFileIsReadAsWhatItHoldsAmongTheChosenFormats)
{
    // Chosen: WAV and AIFF. AIFF audio under a WAV name reads, and says so; FLAC audio under
    // one is of a format not chosen.
    TemporaryFolder folder;
    touch (folder.getChildFile ("good.wav"), makeWav (0.8f));
    touch (folder.getChildFile ("aiff inside.wav"), makeAudio (juce::AiffAudioFormat(), 0.8f, 8000, 5));
    touch (folder.getChildFile ("flac inside.wav"), makeAudio (juce::FlacAudioFormat(), 0.8f, 8000, 7));

    LibraryData data;
    auto analyzer = makeAnalyzer (folder.get().getFullPathName(), data);
    ASSERT_EQ (runToEnd (*analyzer), "");
    // Sorted first, so the check doesn't depend on the order of the records.
    auto found = names (data);
    std::sort (found.begin(), found.end());
    EXPECT_EQ (found, (std::vector<std::string> { "aiff inside.wav", "good.wav" }));

    const auto leftOut = analyzer->getLeftOutFiles();
    ASSERT_EQ (leftOut.size(), 1u);
    EXPECT_EQ (leftOut[0].path, folder.getChildFile ("flac inside.wav").getFullPathName().toStdString());
    // The reason names the format found, unlike the fixed message for a file refused by its
    // extension, yet the summary counts both under the same heading.
    EXPECT_EQ (leftOut[0].reason, "holds FLAC audio, a format not chosen for this map");
    EXPECT_EQ (LibraryAnalyzer::describeLeftOut (leftOut), "1 file left out: 1 in a format not chosen");

    const auto readByContent = analyzer->getFilesReadByContent();
    ASSERT_EQ (readByContent.size(), 1u);
    EXPECT_EQ (readByContent[0].path, folder.getChildFile ("aiff inside.wav").getFullPathName().toStdString());
    EXPECT_EQ (LibraryAnalyzer::describeReadByContent (readByContent),
               "1 file read by its content: aiff inside.wav, named \".wav\" but holds AIFF audio");
}

// Only the first three files are spelled out, without their folders, and the rest are counted:
// five files give three descriptions and "2 more". An empty list gives empty text, so nothing
// needs to be shown.
TEST (SampleFolderScan, TheFilesReadByTheirContentAreNamed)
{
    using File = LibraryAnalyzer::LeftOutFile;
    const std::vector<File> five { { "/a/1.wav", "named \".wav\" but holds AIFF audio" }, { "/a/2.aif", "named \".aif\" but holds WAV audio" },
                                   { "/a/3.wav", "named \".wav\" but holds AIFF audio" }, { "/a/4.wav", "x" }, { "/a/5.wav", "x" } };
    EXPECT_EQ (LibraryAnalyzer::describeReadByContent ({}), "");
    EXPECT_EQ (LibraryAnalyzer::describeReadByContent (five),
               "5 files read by their content: 1.wav, named \".wav\" but holds AIFF audio; 2.aif, named \".aif\" but holds WAV audio; "
               "3.wav, named \".wav\" but holds AIFF audio; and 2 more");
}

// Each reason is mapped to a short phrase and counted: two of the format reason and one each of
// five others make 7. The phrases don't follow the order of the files, as the unreadable one comes
// last although two other reasons appear after it in the list.
TEST (SampleFolderScan, TheLeftOutFilesAreSummedUpByReason)
{
    using File = LibraryAnalyzer::LeftOutFile;
    const struct
    {
        std::vector<File> files;
        juce::String summary;
    } cases[] {
        { {}, "" },
        { { { "a.flac", LibraryAnalyzer::formatNotChosenMessage } }, "1 file left out: 1 in a format not chosen" },
        { { { "q.wav", "Buffer is too quiet" }, { "a.flac", LibraryAnalyzer::formatNotChosenMessage }, { "l.wav", "Sound is not a one-shot" },
            { "b.wav", "Could not create an audio reader for the file.  File might be corrupt." },
            { "n\xff.wav", LibraryAnalyzer::invalidNameMessage }, { "v.wav", "Not a drum sound" }, { "c.ogg", LibraryAnalyzer::formatNotChosenMessage } },
          "7 files left out: 2 in a format not chosen, 1 too quiet, 1 not a one-shot, 1 not a drum sound, "
          "1 with a name that is not UTF-8, 1 unreadable" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LibraryAnalyzer::describeLeftOut (c.files), c.summary);
}

// A folder that exists but holds no samples is a failure too, so a map is not replaced by an empty
// one. This differs from the missing folder, which has its own message.
TEST (SampleFolderScan, AScanThatFindsNoSamplesFailsAndKeepsTheMap)
{
    TemporaryFolder folder;
    const auto kit = folder.getChildFile ("kit");
    touch (kit.getChildFile ("a.wav"), makeWav (0.8f));
    touch (kit.getChildFile ("b.wav"), makeWav (0.6f, 6000, 9));

    LibraryData data;
    ASSERT_EQ (runToEnd (*makeAnalyzer (kit.getFullPathName(), data)), "");
    const auto before = names (data);
    ASSERT_EQ (before.size(), size_t (2));

    // The folder is still there, but nothing in it can be read any more.
    for (const auto& file : kit.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.deleteFile());

    struct Case
    {
        const char* name;
        bool rescan;
        int stage;
    };

    // Both ways into a scan are tried, the rescan of a finished map and a first collection at
    // stage 0. Each works on its own copy, so the first can't affect the second.
    for (const auto& c : { Case { "rebuild of an analysed map", true, 3 }, Case { "collection from the start", false, 0 } })
    {
        auto copy = data;
        copy.setAnalysisStage (c.stage);
        auto analyzer = makeAnalyzer (kit.getFullPathName(), copy, c.rescan);
        EXPECT_EQ (runToEnd (*analyzer), LibraryAnalyzer::noSamplesMessage) << c.name;
        EXPECT_LT (analyzer->getProgress(), 1.0f) << c.name;
        EXPECT_EQ (names (copy), before) << c.name;
        EXPECT_EQ (copy.pathEntries.size(), data.pathEntries.size()) << c.name;
    }
}

// A root given relative to the map file is resolved against that file's folder and stored as
// relative, so map and samples can move together without the records changing.
TEST (SampleFolderScan, FoldersBesideTheMapAreStoredRelativeAndTravelWithIt)
{
    TemporaryFolder folder;
    const auto home = folder.getChildFile ("first home");
    const auto kit = home.getChildFile ("Map_Samples/Kit One");
    touch (kit.getChildFile ("a.wav"), makeWav (0.8f));
    touch (kit.getChildFile ("sub/b.wav"), makeWav (0.6f, 6000, 9));

    LibraryData data;
    // The map file must be set before the run, because the relative root below has no other folder
    // to start from.
    data.setMapFile (home.getChildFile ("Map.qnmap2"));
    ASSERT_EQ (runToEnd (*makeAnalyzer ("\"Map_Samples/Kit One\"", data)), "");
    ASSERT_EQ (data.pathEntries.size(), size_t (1));
    EXPECT_EQ (data.pathEntries.begin()->second.type, LibraryData::relativeFolder);
    EXPECT_EQ (data.pathEntries.begin()->second.path, "Map_Samples/Kit One");
    EXPECT_EQ (names (data), (std::vector<std::string> { "a.wav", "sub/b.wav" }));
    ASSERT_EQ (LibraryData::saveToMapFile (data.getMapFile(), data, false).getErrorMessage(), "");

    // The map and its samples move together; the old place is gone.
    const auto moved = folder.getChildFile ("elsewhere/second home");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (home.moveFileTo (moved));

    std::unique_ptr<LibraryData> loaded;
    ASSERT_EQ (LibraryData::loadFromMapFile (moved.getChildFile ("Map.qnmap2"), loaded, true).getErrorMessage(), "");
    ASSERT_EQ (loaded->records.size(), size_t (2));
    for (const auto& record : loaded->records)
    {
        // The stored folder is joined with the place the map was loaded from, so the path must lie
        // under the new home and not the old one.
        const juce::File sample (loaded->getSampleFilePath (record));
        EXPECT_TRUE (sample.existsAsFile()) << sample.getFullPathName();
        EXPECT_TRUE (sample.isAChildOf (moved)) << sample.getFullPathName();
    }

    // A rebuild there finds the same samples and keeps their results.
    auto rebuild = makeAnalyzer ("\"Map_Samples/Kit One\"", *loaded, true);
    ASSERT_EQ (runToEnd (*rebuild), "");
    EXPECT_EQ (names (*loaded), (std::vector<std::string> { "a.wav", "sub/b.wav" }));
    EXPECT_EQ (loaded->pathEntries.begin()->second.type, LibraryData::relativeFolder);
}
