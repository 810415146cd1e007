// Files made to exhaust a reader, on each path that reads them: a pad drop (from a file), a
// pack sample (from memory), the analysis window (from a file) and a MIDI drop. Each must be
// refused or read within 100 ms and 64 MB; run one at a time under /usr/bin/time -v
// (--benchmark_filter=NAME) to see the memory.
#include "analysis/SampleFeatures.h"
#include "audio/AudioFileReader.h"
#include "data/InputGuard.h"
#include "model/SequenceClip.h"
#include "support/BenchFolders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
/** A 16-bit stereo FLAC stream of the framework's writer whose stream info then claims eight
    channels at 8,224 Hz and 100,000 samples. */
juce::MemoryBlock flacClaimingEightChannels()
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> audio (2, 44100);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.5f * (float) std::sin (i * 0.01 * (channel + 1)));
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
    const juce::uint32 rate = 8224, channelBits = 7, sampleBits = 15;
    const juce::uint64 total = 100000;
    info[10] = (juce::uint8) (rate >> 12);
    info[11] = (juce::uint8) (rate >> 4);
    info[12] = (juce::uint8) (((rate & 0xfu) << 4) | (channelBits << 1) | (sampleBits >> 4));
    info[13] = (juce::uint8) (((sampleBits & 0xfu) << 4) | (juce::uint32) (total >> 32));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (juce::uint8) (total >> (8 * (3 - i)));
    return bytes;
}

/** The 24-byte WAV whose cue chunk claims 0x7ffffff0 bytes and 0x7fffffff points; with audio,
    a playable stereo file carrying the same chunk. */
juce::MemoryBlock wavClaimingCuePoints (bool withAudio)
{
    juce::MemoryOutputStream chunks;
    if (withAudio)
    {
        chunks.write ("fmt ", 4);
        chunks.writeInt (16);
        chunks.writeShort (1);
        chunks.writeShort (2);
        chunks.writeInt (44100);
        chunks.writeInt (44100 * 4);
        chunks.writeShort (4);
        chunks.writeShort (16);
        chunks.write ("data", 4);
        chunks.writeInt (4 * 4410);
        for (int i = 0; i < 4 * 4410; ++i)
            chunks.writeByte ((char) (i * 7));
    }
    chunks.write ("cue ", 4);
    chunks.writeInt (0x7ffffff0);
    chunks.writeInt (0x7fffffff);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + chunks.getDataSize()));
    out.write ("WAVE", 4);
    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}

/** 2,048 note-ons never released, then controller events up to the MIDI size limit. */
juce::MemoryBlock midiOfHeldNotes()
{
    juce::MemoryOutputStream body;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
        {
            const juce::uint8 on[] { 0, (juce::uint8) (0x90 | channel), (juce::uint8) key, 100 };
            body.write (on, sizeof (on));
        }
    const juce::uint8 first[] { 1, 0xb0, 7, 0 };
    body.write (first, sizeof (first));
    const auto limit = data::inputLimits::midiFile.maxBytes - 22 - 16;
    for (int i = 0; body.getDataSize() + 3 <= limit; ++i)
    {
        const juce::uint8 next[] { 1, 7, (juce::uint8) (i & 0x7f) };
        body.write (next, sizeof (next));
    }
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (480);
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::File scratchFile (const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = quarn_bench::scratchFolder().getChildFile ("hostile").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

const juce::MemoryBlock& inputOf (int which)
{
    static const juce::MemoryBlock inputs[] { flacClaimingEightChannels(), wavClaimingCuePoints (false), wavClaimingCuePoints (true) };
    return inputs[which];
}

const char* const inputNames[] { "flac.flac", "cue24.wav", "cueaudio.wav" };

void padDrop (benchmark::State& state)
{
    const auto file = scratchFile (inputNames[state.range (0)], inputOf ((int) state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (audio::readAudioFile (file, "x", 48000.0, [] { return false; }));
}

void packSample (benchmark::State& state)
{
    const auto& bytes = inputOf ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), "x", 48000.0,
                                                          [] { return false; }));
}

void analysisWindow (benchmark::State& state)
{
    const auto file = scratchFile (inputNames[state.range (0)], inputOf ((int) state.range (0)));
    analysis::SampleFeatures features;
    for (auto _ : state)
        benchmark::DoNotOptimize (features.prepareAnalysisAudio (file, -20.0f));
}

void midiDrop (benchmark::State& state)
{
    const auto bytes = midiOfHeldNotes();
    for (auto _ : state)
    {
        model::SequenceClip::MidiImport read;
        benchmark::DoNotOptimize (model::SequenceClip::readMidiData (bytes.getData(), bytes.getSize(), read));
    }
}
} // namespace

BENCHMARK (padDrop)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (packSample)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (analysisWindow)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (midiDrop)->Unit (benchmark::kMillisecond);
