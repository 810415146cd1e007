/*
 * Drives SampleAnalysisJob over WAV files, pack entries and in-memory buffers, and checks the
 * message it returns and the record it fills. The audio is generated noise, written to temporary
 * folders where a file is needed. Some tests call analyse() directly on their own thread; others
 * run the job in a one-thread pool, hand it one source at a time and empty the pool before the job
 * goes out of scope. The caller owns the record, which has to outlive the work on it. A completed
 * record has analysis_state 2.
 */
#include "analysis/AnalysisCategories.h"
#include "model/analysis/SampleAnalysisJob.h"
#include "model/analysis/SampleDnaAnalysis.h"
#include "model/content/PackFile.h"
#include "support/CraftedAudioFiles.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{
using analysis::LibrarySample;
using analysis::SampleAnalysisJob;
using quarn_test::TemporaryFolder;

constexpr double rate = 44100.0;

// The seed is fixed, so equal arguments give equal samples. The noise decays by exp(-i / 2000): at
// sample 4410 it still has 11% of its level, at 8000 under 2%. The tests use 8000 samples for a
// hit that passes as a one-shot and 4410 for one that doesn't.
juce::AudioBuffer<float> makeHit (int length, float level)
{
    juce::AudioBuffer<float> audio (1, length);
    juce::Random random (7);

    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-float (i) / 2000.0f));

    return audio;
}

juce::MemoryBlock toWav (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    {
        // The writer takes ownership of the stream. Both must be gone before bytes is returned,
        // since the WAV header gets its final sizes and the block its final length by the time
        // they are destroyed.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, rate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (toWav (audio).getData(), toWav (audio).getSize());
}

juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> makeBuffer (int length, float level)
{
    juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer (new audio::ReferenceCountedBuffer ("test", 1, length, rate));
    if (length > 0)
        buffer->getAudio().copyFrom (0, 0, makeHit (length, level), 0, 0, length);
    return buffer;
}

struct Outcome
{
    juce::String message;
    LibrarySample record;
};

Outcome analyseFile (const juce::String& path, SampleAnalysisJob::Options options)
{
    Outcome outcome;
    SampleAnalysisJob job (options);
    // The job writes through this pointer. outcome is declared before job, so the record outlives
    // it.
    job.setSource (path, &outcome.record);
    outcome.message = job.analyse();
    return outcome;
}

// The flags are positional. As the tests use them, the first drops results that aren't drums, the
// third or the fifth accepts quiet audio, and the fourth lets words in the file name steer the
// category.
constexpr SampleAnalysisJob::Options poolOptions { false, true, false, false, false };
} // namespace

TEST (SampleAnalysisJob, SourceFailuresLeaveTheRecordAsItWas)
{
    TemporaryFolder folder;
    const auto relativePack = model::ResourcePath ("PACK|kits/a.qdkp|kick.wav");
    const auto missingPack = model::ResourcePath ("PACK|" + folder.getChildFile ("none.qdkp").getFullPathName() + "|kick.wav");
    const auto corruptPack = folder.getChildFile ("corrupt.qdkp");
    corruptPack.replaceWithText ("not a pack");

    struct Case
    {
        // A setter rather than a source value, so that each case gets a fresh job and record, and
        // the first can set nothing at all.
        std::function<void (SampleAnalysisJob&, LibrarySample&)> source;
        juce::String message;
        int state;
    };

    // The last column splits the failures: missing files, wrong resources and empty buffers leave
    // state 0, while pack problems and unsuitable audio leave 1. A folder counts as no file. The
    // level 0.0001 is about -80 dB.
    const std::vector<Case> cases {
        { [] (auto&, auto&) {}, "No source sample set.", 0 },
        { [&] (auto& j, auto& r) { j.setSource (folder.get().getFullPathName(), &r); }, "File does not exist.", 0 },
        { [&] (auto& j, auto& r) { j.setSource ("", &r); }, "File does not exist.", 0 },
        { [] (auto& j, auto& r) { j.setSourceResource (model::ResourcePath ("/a.wav"), &r); }, "Invalid resource.", 0 },
        { [] (auto& j, auto& r) { j.setAudioBuffer (makeBuffer (0, 0.0f), &r); }, "No audio to Analyze.", 0 },
        { [] (auto& j, auto& r) { j.setAudioBuffer (nullptr, &r); }, "No audio to Analyze.", 0 },
        { [&] (auto& j, auto& r) { j.setSourceResource (relativePack, &r); }, "Bad file path", 1 },
        { [&] (auto& j, auto& r) { j.setSourceResource (missingPack, &r); }, "Could not find sample resource file. ", 1 },
        { [] (auto& j, auto& r) { j.setAudioBuffer (makeBuffer (4410, 0.0001f), &r); }, "Buffer is too quiet", 1 },
        { [] (auto& j, auto& r) { j.setAudioBuffer (makeBuffer (4410, 0.8f), &r); }, "Sound is not a one-shot", 1 },
    };

    for (const auto& c : cases)
    {
        SampleAnalysisJob job (poolOptions);
        LibrarySample record;
        c.source (job, record);
        EXPECT_EQ (job.analyse(), c.message);
        EXPECT_EQ (record.analysis_state, c.state) << c.message;
        EXPECT_TRUE (record.category.empty()) << c.message;
    }

    SampleAnalysisJob job (poolOptions);
    LibrarySample record;
    // Kept out of the table because no exact message is expected for a damaged pack, just some
    // text.
    job.setSourceResource (model::ResourcePath ("PACK|" + corruptPack.getFullPathName() + "|kick.wav"), &record);
    EXPECT_TRUE (job.analyse().isNotEmpty());
    EXPECT_EQ (record.analysis_state, 1);
}

TEST (SampleAnalysisJob, AnalysesFilesAndPackEntriesAlike)
{
    TemporaryFolder folder;
    const auto hit = makeHit (8000, 0.8f);
    const auto file = folder.getChildFile ("hit.wav");
    writeWav (file, hit);

    const auto packPath = folder.getChildFile ("kit.qdkp");
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (packPath, "DrumKit", pack).wasOk());
    ASSERT_TRUE (pack->setData ("drums/hit.wav", toWav (hit)).wasOk());
    ASSERT_TRUE (pack->setData ("drums/broken.wav", juce::MemoryBlock ("junk", 4)).wasOk());
    pack.reset();

    const auto fromFile = analyseFile (file.getFullPathName(), poolOptions);
    ASSERT_EQ (fromFile.message, "");
    EXPECT_EQ (fromFile.record.analysis_state, 2);
    EXPECT_EQ (fromFile.record.sample_type, 1);
    EXPECT_EQ (fromFile.record.dna.size(), size_t (analysis::featureConstants::dnaSize));
    EXPECT_EQ (fromFile.record.category, juce::String (fromFile.record.category).toLowerCase().toStdString());

    SampleAnalysisJob job (poolOptions);
    LibrarySample fromPack, broken, missing;
    job.setSourceResource (model::ResourcePath (model::ResourcePath::createPackPath (packPath.getFullPathName(), "drums/hit.wav")), &fromPack);
    ASSERT_EQ (job.analyse(), "");
    // Exact equality of doubles can be asked for because the file and the entry hold the same WAV
    // bytes.
    EXPECT_EQ (fromPack.dna, fromFile.record.dna);
    EXPECT_EQ (fromPack.category, fromFile.record.category);

    // The number tells two failures apart: [2] for an entry that is there but holds no audio, [1]
    // for a name the pack doesn't have.
    job.setSourceResource (model::ResourcePath (model::ResourcePath::createPackPath (packPath.getFullPathName(), "drums/broken.wav")), &broken);
    EXPECT_EQ (job.analyse(), "Sample resource was corrupt or missing. [2]");
    job.setSourceResource (model::ResourcePath (model::ResourcePath::createPackPath (packPath.getFullPathName(), "drums/gone.wav")), &missing);
    EXPECT_EQ (job.analyse(), "Sample resource was corrupt or missing. [1]");
    EXPECT_EQ (missing.analysis_state, 1);
}

TEST (SampleAnalysisJob, QuietAudioIsASilentOneShotWhenAccepted)
{
    // Either flag alone is enough to accept the audio; with both off, the same buffer fails with
    // "Buffer is too quiet".
    for (const auto options : { SampleAnalysisJob::Options { false, true, true, false, false },
                                SampleAnalysisJob::Options { false, true, false, false, true } })
    {
        SampleAnalysisJob job (options);
        LibrarySample record;
        job.setAudioBuffer (makeBuffer (4410, 0.0001f), &record);
        ASSERT_EQ (job.analyse(), "");
        EXPECT_EQ (record.category, "notadrum");
        EXPECT_EQ (record.sample_type, 1);
        EXPECT_EQ (record.analysis_state, 2);
        ASSERT_EQ (record.dna.size(), size_t (analysis::featureConstants::dnaSize));

        // Slot 13 is the one for "notadrum". The other values, audio features included, are zero
        // for silence.
        for (size_t i = 0; i < record.dna.size(); ++i)
            EXPECT_EQ (record.dna[i], i == 13 ? 1.0 : 0.0);
    }
}

TEST (SampleAnalysisJob, OnlyDrumsAndFileNameHints)
{
    TemporaryFolder folder;
    const auto hit = makeHit (8000, 0.8f);
    const auto plain = folder.getChildFile ("xyz.wav");
    const auto named = folder.getChildFile ("cowbell.wav");
    writeWav (plain, hit);
    writeWav (named, hit);

    const auto unhinted = analyseFile (named.getFullPathName(), poolOptions);
    const auto hinted = analyseFile (named.getFullPathName(), { false, true, false, true, false });
    const auto hintless = analyseFile (plain.getFullPathName(), { false, true, false, true, false });

    ASSERT_EQ (hinted.message, "");
    EXPECT_EQ (hinted.record.category, "cowbell");
    // The hint and the prediction count half each. If the prediction gave 0.2 for cowbell in slot
    // 11, the hinted value would be 0.5 + 0.1 = 0.6.
    EXPECT_NEAR (hinted.record.dna[11], 0.5 + 0.5 * unhinted.record.dna[11], 1e-6);
    EXPECT_EQ (hintless.record.dna, unhinted.record.dna) << "no keyword: the prediction stands";

    // A one-shot that the hint pushes to "notadrum" gets no results at all with onlyDrums.
    const auto noise = folder.getChildFile ("ambience/noise.wav");
    writeWav (noise, hit);
    std::vector<float> hint;
    analysis::hintCategoryFromFileName (analysis::getCategoryKeywords(), noise.getFullPathName(), hint);

    // Whether the path matches a keyword for slot 13 depends on the keyword table; without such a
    // match the rest is skipped.
    if (! hint.empty() && hint[13] > 0.5f)
    {
        // A dropped sample gives an empty message and state 0, so the message alone doesn't prove
        // that a record was filled.
        const auto dropped = analyseFile (noise.getFullPathName(), { true, true, false, true, false });
        EXPECT_EQ (dropped.message, "");
        EXPECT_EQ (dropped.record.analysis_state, 0);
        EXPECT_TRUE (dropped.record.category.empty());
    }
}

TEST (SampleAnalysisJob, PoolJobPicksUpSourcesUntilStopped)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("hit.wav");
    writeWav (file, makeHit (8000, 0.8f));

    juce::ThreadPool pool (1);
    SampleAnalysisJob job (poolOptions);
    // false leaves ownership here: job is a local that the pool must not delete.
    pool.addJob (&job, false);

    // Sized up front, since the job is given pointers to the elements and growth could move them.
    std::vector<LibrarySample> records (3);

    for (auto& record : records)
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return job.isIdle(); }));
        job.setSource (file.getFullPathName(), &record);
    }

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return job.isIdle(); }));
    // The job stays in the pool between sources, so it has to be interrupted and waited for before
    // it is destroyed. The idle wait above comes first so that the third source isn't cut off.
    EXPECT_TRUE (pool.removeAllJobs (true, 2000));

    for (const auto& record : records)
        EXPECT_EQ (record.analysis_state, 2);
}

TEST (SampleAnalysisJob, PoolJobTellsItsOwnerEachTimeItTurnsIdle)
{
    // The owner hands the next source on when told, never by looking again later.
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("hit.wav");
    writeWav (file, makeHit (8000, 0.8f));

    juce::ThreadPool pool (1);
    SampleAnalysisJob job (poolOptions);
    // Resets itself after a successful wait, so one signal lets one source through.
    juce::WaitableEvent turnedIdle;
    std::atomic<int> calls { 0 };
    // Set before the job starts. It runs on the pool's thread while this one is blocked in wait(),
    // hence the atomic counter, which is raised before the signal.
    job.setIdleCallback ([&] {
        ++calls;
        turnedIdle.signal();
    });
    pool.addJob (&job, false);

    std::vector<LibrarySample> records (3);

    for (auto& record : records)
    {
        job.setSource (file.getFullPathName(), &record);
        ASSERT_TRUE (turnedIdle.wait (20000));
        EXPECT_TRUE (job.isIdle());
        EXPECT_EQ (record.analysis_state, 2) << "told only once the record is complete";
    }

    EXPECT_TRUE (pool.removeAllJobs (true, 2000));
    // Three sources, three calls: neither starting the job nor removing it counts as turning idle.
    EXPECT_EQ (calls.load(), 3);
}

TEST (SampleAnalysisJob, PoolJobReportsEverySourceItLeavesOut)
{
    TemporaryFolder folder;
    const auto good = folder.getChildFile ("hit.wav");
    const auto broken = folder.getChildFile ("broken.wav");
    writeWav (good, makeHit (8000, 0.8f));
    broken.replaceWithText ("not audio");

    juce::ThreadPool pool (1);
    SampleAnalysisJob job (poolOptions);
    // Guards reports, which the pool's thread fills. The checks at the end read it without the
    // lock because the job has ended by then.
    std::mutex lock;
    std::vector<std::pair<const LibrarySample*, juce::String>> reports;
    job.setFailureReport ([&] (const LibrarySample& record, const juce::String& reason) {
        const std::scoped_lock scoped (lock);
        reports.emplace_back (&record, reason);
    });
    pool.addJob (&job, false);

    std::vector<LibrarySample> records (3);
    // A good file, one that can't be decoded and one that is missing. The good one must produce no
    // report, so two are expected, in this order.
    const juce::String sources[] { good.getFullPathName(), broken.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName() };

    for (size_t i = 0; i < records.size(); ++i)
    {
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return job.isIdle(); }));
        job.setSource (sources[i], &records[i]);
    }

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return job.isIdle(); }));
    EXPECT_TRUE (pool.removeAllJobs (true, 2000));

    EXPECT_EQ (records[0].analysis_state, 2);
    ASSERT_EQ (reports.size(), size_t (2));
    EXPECT_EQ (reports[0].first, &records[1]);
    EXPECT_EQ (reports[1].first, &records[2]);
    EXPECT_EQ (reports[1].second, "File does not exist.");
    for (const auto& [record, reason] : reports)
        EXPECT_TRUE (reason.isNotEmpty());
}

// Unlike a job with poolOptions, this call accepts quiet audio and returns "notadrum" as a result,
// while an empty buffer still fails. The record has no file behind it, hence the fixed name and
// path_id -1.
TEST (SampleDna, AudioInMemoryGivesARecordWithFeaturesAndSilenceSaysWhyNot)
{
    const auto found = analysis::analyseSampleDna (makeBuffer (4410, 0.0001f));
    ASSERT_TRUE (found.analysed) << found.message;
    EXPECT_FALSE (found.record.dna.empty());
    EXPECT_EQ (found.record.file_name, "temp_sample");
    EXPECT_EQ (found.record.path_id, -1);
    EXPECT_EQ (found.record.category, "notadrum");
    EXPECT_EQ (found.record.sample_type, 1);

    const auto empty = analysis::analyseSampleDna (makeBuffer (0, 0.0f));
    EXPECT_FALSE (empty.analysed);
    EXPECT_EQ (empty.message, "No audio to Analyze.");
}

TEST (SampleAnalysisJob, AbsurdHeadersAreRefusedFromFilesAndPacksAlike)
{
    TemporaryFolder folder;
    const auto packPath = folder.getChildFile ("kit.qdkp");
    std::unique_ptr<model::PackFile> pack;
    ASSERT_TRUE (model::PackFile::create (packPath, "DrumKit", pack).wasOk());
    const auto cases = quarn_test::crafted_audio::absurdHeaders();
    // Entries are named by case number and extension, like the files below, so file.getFileName()
    // finds the matching entry.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE (pack->setData ("drums/" + juce::String ((int) i) + "." + cases[i].extension, cases[i].bytes).wasOk());
    pack.reset();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& [label, extension, bytes] = cases[i];
        SCOPED_TRACE (label);
        const auto file = folder.getChildFile (juce::String ((int) i) + "." + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto fromFile = analyseFile (file.getFullPathName(), poolOptions);
        EXPECT_NE (fromFile.message, "");
        EXPECT_NE (fromFile.record.analysis_state, 2);

        SampleAnalysisJob job (poolOptions);
        LibrarySample fromPack;
        job.setSourceResource (model::ResourcePath (model::ResourcePath::createPackPath (
                                   packPath.getFullPathName(), "drums/" + file.getFileName())),
                               &fromPack);
        EXPECT_NE (job.analyse(), "");
        EXPECT_NE (fromPack.analysis_state, 2);
    }
}
