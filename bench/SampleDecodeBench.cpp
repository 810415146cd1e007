// Decode throughput: a folder of generated 44.1 kHz files read for a 48 kHz engine, on one
// thread and through the loader's pool.
#include "audio/AudioFileReader.h"
#include "audio/SampleBufferLoader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int numFiles = 24;
constexpr double fileRate = 44100.0;
constexpr double engineRate = 48000.0;
constexpr double fileSeconds = 2.0;

/** Stereo 24-bit files of a decaying tone with noise, written once per run. */
struct SampleFolder
{
    // A name not yet in use keeps two runs from sharing a folder, and the destructor's recursive
    // delete from removing another run's files.
    SampleFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarn_bench_", ""))
    {
        folder.createDirectory();
        // The fixed seed gives the same noise, and so the same files, in every run.
        juce::Random random (1234);
        const auto length = (int) (fileRate * fileSeconds);
        juce::AudioBuffer<float> audio (2, length);

        for (int f = 0; f < numFiles; ++f)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                {
                    // The envelope falls from 1 at the first sample to about 0.05 (e to the power
                    // -3) at the last.
                    const auto decay = std::exp (-3.0 * i / length);
                    const auto tone = std::sin (juce::MathConstants<double>::twoPi * (60.0 + 10.0 * f) * i / fileRate);
                    // The tone peaks at 0.6 and the noise adds at most 0.025, so the sum stays
                    // below full scale and nothing clips in the 24-bit file.
                    audio.setSample (channel, i, (float) (0.6 * decay * tone) + 0.05f * (random.nextFloat() - 0.5f));
                }

            const auto file = folder.getChildFile ("sample_" + juce::String (f) + ".wav");
            juce::WavAudioFormat wav;
            // The writer takes over the released stream and completes the WAV header when it is
            // destroyed at the end of each pass, so the files are whole before anything reads
            // them.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (file.createOutputStream().release(), fileRate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, length);
            files.push_back (file);
        }
    }

    ~SampleFolder() { folder.deleteRecursively(); }

    juce::File folder;
    std::vector<juce::File> files;
};

const SampleFolder& sampleFolder()
{
    // Built on the first call and shared by both benchmarks. They call this before their timing
    // loops, so writing the files is not measured.
    static const SampleFolder instance;
    return instance;
}

void reportAudioSeconds (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * numFiles);
    // One iteration stands for 24 * 2 = 48 seconds of audio; if it takes 0.1 s, the counter shows
    // 480.
    state.counters["audio_s_per_s"] = benchmark::Counter ((double) state.iterations() * numFiles * fileSeconds,
                                                          benchmark::Counter::kIsRate);
}

void decodeOnOneThread (benchmark::State& state)
{
    const auto& samples = sampleFolder();

    for (auto _ : state)
        for (const auto& file : samples.files)
            benchmark::DoNotOptimize (audio::readAudioFile (file, file.getFileName(), engineRate, {}));

    reportAudioSeconds (state);
}
BENCHMARK (decodeOnOneThread)->Unit (benchmark::kMillisecond);

void decodeThroughLoader (benchmark::State& state)
{
    const auto& samples = sampleFolder();
    audio::SampleBufferLoader loader (false);
    loader.setSampleRate (engineRate);

    for (auto _ : state)
    {
        // Sized once and never grown, so the slots passed to load() by reference stay where they
        // are.
        std::vector<std::unique_ptr<audio::SampleBufferLoader::JobHandle>> handles (samples.files.size());
        // A plain int that the wait loop reads without a lock, which holds only while the
        // completions run on this thread.
        int completed = 0;

        for (size_t i = 0; i < samples.files.size(); ++i)
        {
            const auto file = samples.files[i];
            loader.load (handles[i], file.getFullPathName(),
                         [file] (double rate, std::function<bool()> shouldExit, std::function<void (float)>)
                         { return audio::readAudioFile (file, file.getFullPathName(), rate, shouldExit); },
                         {},
                         [&completed] (bool, audio::SampleBufferLoader::BufferPtr) { ++completed; });
        }

        // The constructor adds one file per index, so numFiles equals the number of loads started
        // above.
        while (completed < numFiles)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            loader.timerCallback();
        }

        handles.clear();
        loader.timerCallback(); // drops the entries, so the next round decodes again
    }

    reportAudioSeconds (state);
}
// The decoding runs on the pool while this thread mostly sleeps, so a rate based on this thread's
// processor time would come out far too high.
BENCHMARK (decodeThroughLoader)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
