/*
 * Renders a small sequence to WAV files through AudioRenderThread and checks names, lengths,
 * contents and error messages. The fixture builds a kit and a sequence with known note times, and
 * run() starts a render, pumps until its completion callback has fired and hands back the result
 * with the file list. Tests then read the files and compare frame positions worked out from tempo
 * and sample rate. Failed and cancelled renders must leave the output folder empty. The last test
 * calls OfflineSequenceRenderer::getPassLength directly.
 */
#include <gtest/gtest.h>

#include "audio/SampleBufferLoader.h"
#include "export/AudioRenderThread.h"
#include "export/OfflineSequenceRenderer.h"
#include "model/DrumKit.h"
#include "model/ExportPathConfigModel.h"
#include "model/Sample.h"
#include "model/SequenceFixtures.h"
#include "support/TestHelpers.h"
#include "support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <sys/resource.h>

using model::ExportPathConfigModel;
using export_::AudioRenderSettings;
using export_::AudioRenderThread;
using export_::OfflineSequenceRenderer;

namespace
{
// At 120 bpm a beat lasts half a second, so it is 24000 frames at this rate. The frame numbers in
// the tests are multiples of that.
constexpr double rate = 48000.0;
constexpr int ticksPerBeat = 960;

juce::File writeLevelWav (const juce::File& file, float level, int numSamples, double sampleRate = rate)
{
    return quarn_test::writeLevelWav (file, level, numSamples, sampleRate);
}

using quarn_test::readWav;

/** The first frame at which the file is audible, or -1. */
int firstSound (const juce::AudioBuffer<float>& audio)
{
    // Either channel counts. The threshold is a little over three 16-bit steps, so rounding noise
    // is not taken for sound.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > 1.0e-4f || std::abs (audio.getSample (1, i)) > 1.0e-4f)
            return i;
    return -1;
}

// Lists files and folders directly inside folder, without descending. The sort is case-sensitive
// by character code, which puts "Beat_120(2).wav" before "Beat_120.wav", as "(" comes before ".".
juce::StringArray childNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (child.getFileName());
    names.sort (false);
    return names;
}

/** A kit of 65 pads and a 16-channel sequence: pads 0, 1 and 3 hold samples ("kick",
    "snare", "clap") and channels 0, 1 and 3 play one note each, a beat apart. */
class AudioRenderThreadTest : public ::testing::Test
{
protected:
    AudioRenderThreadTest()
    {
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            kit.addChildGroup (std::make_unique<model::Sample>(), nullptr);

        // The clip name and the tempo end up in the file names, as in "Beat_120.wav", so a test
        // that changes either also changes the names it gets.
        sequencer.clip->name.setValue ("Beat", nullptr);
        sequencer.player->hostBpmSync.setValue (false, nullptr);
        sequencer.player->bpm.setValue (120.0, nullptr);

        // Each sample is 4800 frames long, a tenth of a second, so it is over well before the next
        // beat.
        const std::tuple<int, float, const char*> pads[] = { { 0, 0.2f, "kick" }, { 1, 0.4f, "snare" }, { 3, 0.6f, "clap" } };
        for (const auto& [pad, level, category] : pads)
        {
            setPadSample (pad, writeLevelWav (temp.getChildFile (juce::String (category) + ".wav"), level, 4800));
            kit.getPad (pad)->sampleCategory.setValue (category, nullptr);
        }

        // Channel 3, for example, starts at tick 2880, which is frame 72000. The notes last 240
        // ticks, a quarter of a beat or 6000 frames, longer than the samples they play.
        for (const auto channel : { 0, 1, 3 })
            sequencer.channel (channel)->addNote (0, channel * ticksPerBeat, channel * ticksPerBeat + 240, 1.0f, nullptr);
    }

    // Stores just the path; an empty one leaves the pad without a sample.
    void setPadSample (int pad, const juce::File& file)
    {
        kit.getPad (pad)->samplePath.setValue (file.getFullPathName(), nullptr);
    }

    // Fields not set here keep the defaults of AudioRenderSettings, so a test that depends on a
    // section, the tail or normalising sets that field itself.
    static AudioRenderSettings settings (bool stems = false, int bits = 32)
    {
        AudioRenderSettings s;
        s.stems = stems;
        s.sampleRate = rate;
        s.bitsPerSample = bits;
        return s;
    }

    // Starts out as a failure, so a render that never reports back cannot pass for a successful
    // one.
    struct Outcome
    {
        juce::Result result = juce::Result::fail ("not run");
        juce::StringArray files;
    };

    // Renders the fixture's kit and clip and waits for the result. The template follows s.stems,
    // an empty folder means the out folder, and skipped holds channel indices. whileRunning is
    // called once, right after the start and before the pumping, so it can act on a render in
    // progress.
    Outcome run (const AudioRenderSettings& s, std::vector<std::uint64_t> skipped = {}, juce::String folder = {},
                 const std::function<void (AudioRenderThread&)>& whileRunning = {})
    {
        const auto pathTemplate = s.stems ? ExportPathConfigModel::defaultStemsTemplate : ExportPathConfigModel::defaultMixdownTemplate;
        if (folder.isEmpty())
            folder = out.get().getFullPathName();

        Outcome outcome;
        bool done = false;
        // Declared after outcome and done, so that if the wait times out the thread is destroyed
        // before the variables its callback writes to.
        auto thread = std::make_unique<AudioRenderThread> (kit, *sequencer.clip, folder, pathTemplate, s, nullptr, skipped);
        thread->start ([&] (juce::Result r, const juce::StringArray& files)
                       {
                           // The result is stored before the reset, which destroys the very thread
                           // object that is reporting, so nothing may follow it here.
                           outcome = { r, files };
                           done = true;
                           thread.reset();
                       });
        if (whileRunning != nullptr)
            whileRunning (*thread);
        // An expectation rather than an assertion: run returns a value, and callers such as the
        // full-disk test must get control back to restore what they changed.
        EXPECT_TRUE (quarn_test::pumpUntil ([&] { return done; }, 20000));
        return outcome;
    }

    // Samples go into temp and renders into out, so a listing of out shows nothing but what the
    // renders wrote. Both are declared first and therefore outlive the kit that refers to their
    // files.
    quarn_test::TemporaryFolder temp;
    quarn_test::TemporaryFolder out;
    model::DrumKit kit;
    sequence_fixtures::LiveSequencer sequencer;
};

TEST_F (AudioRenderThreadTest, MixdownPlaysTheSequenceAndNeverOverwrites)
{
    const auto first = run (settings());
    ASSERT_TRUE (first.result.wasOk()) << first.result.getErrorMessage();
    ASSERT_EQ (first.files, juce::StringArray (out.getChildFile ("Beat_120.wav").getFullPathName()));

    double fileRate = 0.0;
    const auto audio = readWav (out.getChildFile ("Beat_120.wav"), &fileRate);
    EXPECT_EQ (fileRate, rate);
    ASSERT_EQ (audio.getNumChannels(), 2);
    EXPECT_EQ (audio.getNumSamples(), 192000); // 8 beats at 120 bpm
    // Note starts are checked to within 64 frames rather than to the exact frame.
    EXPECT_NEAR (firstSound (audio), 0, 64);
    EXPECT_GT (audio.getMagnitude (0, 72000, 4800), 0.0f); // the clap, three beats in

    // A second render under the same name gets "(2)" added, and the first file stays in place.
    const auto second = run (settings());
    ASSERT_TRUE (second.result.wasOk());
    EXPECT_EQ (second.files, juce::StringArray (out.getChildFile ("Beat_120(2).wav").getFullPathName()));
    EXPECT_EQ (childNames (out.get()), juce::StringArray ("Beat_120(2).wav", "Beat_120.wav"));
}

TEST_F (AudioRenderThreadTest, StemsHoldOnePadEachAndIgnoreTheLiveMuteAndSolo)
{
    // Played live, the mute would silence the kick and the solo would leave the snare alone. The
    // stems must hold all three pads regardless.
    kit.getPad (0)->mute.setValue (true, nullptr);
    kit.getPad (1)->soloState.setValue (1, nullptr);

    const auto outcome = run (settings (true));
    ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();

    const auto stems = out.getChildFile ("Beat_Stems");
    // The number in a stem's name is the pad index plus one, in two digits: pad 3 gives 04.
    EXPECT_EQ (childNames (stems), juce::StringArray ("Beat_01_kick_120.wav", "Beat_02_snare_120.wav", "Beat_04_clap_120.wav"));
    EXPECT_EQ (outcome.files.size(), 3);

    // Each stem sounds only from its own note on.
    const std::pair<const char*, int> starts[] = { { "Beat_01_kick_120.wav", 0 }, { "Beat_02_snare_120.wav", 24000 }, { "Beat_04_clap_120.wav", 72000 } };
    for (const auto& [name, start] : starts)
    {
        const auto audio = readWav (stems.getChildFile (name));
        EXPECT_NEAR (firstSound (audio), start, 64) << name;
        // From the end of the sample, 4800 frames plus the 64 of tolerance, the stem must be
        // exactly silent. For the kick this stretch includes beats 1 and 3, where the snare or the
        // clap would show if it leaked in.
        EXPECT_EQ (audio.getMagnitude (0, start + 4864, audio.getNumSamples() - start - 4864), 0.0f) << name;
    }

    // The render must not have written its own mute and solo state back into the kit.
    EXPECT_TRUE (static_cast<bool> (kit.getPad (0)->mute.getValue()));
    EXPECT_EQ (static_cast<int> (kit.getPad (1)->soloState.getValue()), 1);
}

TEST_F (AudioRenderThreadTest, SkippedEntriesAreChannelsNotPads)
{
    // Channel 2 plays pad 1 too, and channel 5 plays pad 0; pad 1 is left to channel 1's note alone.
    sequencer.channel (2)->target.setValue (1, nullptr);
    sequencer.channel (2)->addNote (0, 2 * ticksPerBeat, 2 * ticksPerBeat + 240, 1.0f, nullptr);
    sequencer.channel (5)->target.setValue (0, nullptr);
    sequencer.channel (5)->addNote (0, 5 * ticksPerBeat, 5 * ticksPerBeat + 240, 1.0f, nullptr);

    // Read as pads, the entry 0 would drop the kick stem. Read as channels, the kick survives
    // through channel 5.
    const auto stemsOutcome = run (settings (true), { 0, 2 });
    ASSERT_TRUE (stemsOutcome.result.wasOk()) << stemsOutcome.result.getErrorMessage();
    const auto stems = out.getChildFile ("Beat_Stems");
    EXPECT_EQ (childNames (stems), juce::StringArray ("Beat_01_kick_120.wav", "Beat_02_snare_120.wav", "Beat_04_clap_120.wav"));

    const auto kick = readWav (stems.getChildFile ("Beat_01_kick_120.wav"));
    EXPECT_NEAR (firstSound (kick), 5 * 24000, 64); // only channel 5's note: channel 0 is left out
    const auto snare = readWav (stems.getChildFile ("Beat_02_snare_120.wav"));
    // Beat 2, frames 48000 to 72000, is where channel 2's note would sound. Channel 1's sample has
    // ended by frame 28800, so any sound here would come from the skipped channel.
    EXPECT_EQ (snare.getMagnitude (0, 2 * 24000, 24000), 0.0f); // channel 2 is left out

    const auto mixOutcome = run (settings(), { 0, 2 });
    ASSERT_TRUE (mixOutcome.result.wasOk());
    // With channel 0 skipped, the mixdown starts with channel 1's note on beat 1.
    EXPECT_NEAR (firstSound (readWav (juce::File (mixOutcome.files[0]))), 24000, 64);
}

TEST_F (AudioRenderThreadTest, StemNamesKeepAnEmptyCategoryTagAndSkipPadsWithoutSamples)
{
    kit.getPad (1)->sampleCategory.setValue ("", nullptr);
    // Channel 3 still has its note, but without a sample on its pad there is no stem for it.
    kit.getPad (3)->samplePath.setValue ("", nullptr);
    // A channel targeting beyond the active layout's pads gets no stem.
    sequencer.channel (4)->target.setValue (kit.getActiveLayout().padCount, nullptr);

    const auto outcome = run (settings (true));
    ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    EXPECT_EQ (childNames (out.getChildFile ("Beat_Stems")), juce::StringArray ("Beat_01_kick_120.wav", "Beat_02_[category]_120.wav"));
}

TEST_F (AudioRenderThreadTest, SectionsSetTheFileLength)
{
    struct Case
    {
        bool leadIn, loop;
        double bpm, beats, sampleRate;
        int frames;
    };
    // Lead-in and loop are one pass each, and the frames are beats * 60 / bpm * sampleRate per
    // pass: 8 beats at 120 bpm last 4 s, 176400 frames at 44100 Hz, or 352800 with both sections.
    // Four beats at 90 bpm last 2.667 s, 128000 frames at 48000 Hz.
    const Case cases[] = {
        { false, true, 120.0, 8.0, 44100.0, 176400 },
        { true, true, 120.0, 8.0, 44100.0, 352800 },
        { true, false, 90.0, 4.0, 48000.0, 128000 },
        { true, false, 120.0, 1.25, 48000.0, 30000 }, // ends on a short block
    };

    for (const auto& c : cases)
    {
        sequencer.player->bpm.setValue (c.bpm, nullptr);
        sequencer.clip->lengthBeats.setValue (c.beats, nullptr);
        // The channels follow the clip's length, because unequal lengths would make
        // polyrhythmResetBeats decide how long a pass is.
        for (auto* channel : sequencer.clip->getChannels())
            channel->lengthBeats.setValue (c.beats, nullptr);

        auto s = settings();
        s.renderLeadIn = c.leadIn;
        s.renderLoop = c.loop;
        s.sampleRate = c.sampleRate;
        const auto outcome = run (s);
        ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
        // The cases at 120 bpm share a file name, so the path is taken from the outcome, which
        // names the file this render wrote.
        EXPECT_EQ (readWav (juce::File (outcome.files[0])).getNumSamples(), c.frames) << c.bpm << " " << c.beats;
    }

    // Channels of unequal length: a pass lasts until the polyrhythm comes round.
    sequencer.player->bpm.setValue (120.0, nullptr);
    sequencer.clip->lengthBeats.setValue (8.0, nullptr);
    for (auto* channel : sequencer.clip->getChannels())
        channel->lengthBeats.setValue (8.0, nullptr);
    sequencer.channel (0)->lengthBeats.setValue (3.0, nullptr);
    // Lengths of 3 and 8 beats first line up again after 24 beats, which is 576000 frames.
    sequencer.clip->polyrhythmResetBeats.setValue (24.0, nullptr);
    const auto polyrhythm = run (settings());
    ASSERT_TRUE (polyrhythm.result.wasOk());
    EXPECT_EQ (readWav (juce::File (polyrhythm.files[0])).getNumSamples(), 24 * 24000);
}

TEST_F (AudioRenderThreadTest, TheTailRingsOutAndIsBounded)
{
    // The clap's sample lasts beyond the end of the clip.
    sequencer.clip->lengthBeats.setValue (4.0, nullptr);
    for (auto* channel : sequencer.clip->getChannels())
        channel->lengthBeats.setValue (4.0, nullptr);
    // The clap starts at frame 72000 and now lasts one second, to frame 120000, while the pass
    // ends at 96000. The file must therefore run 24000 frames beyond the pass, and may overshoot
    // the end of the sound by less than two blocks.
    setPadSample (3, writeLevelWav (temp.getChildFile ("long.wav"), 0.5f, 48000));

    auto s = settings();
    s.renderTail = true;
    const auto tail = run (s);
    ASSERT_TRUE (tail.result.wasOk()) << tail.result.getErrorMessage();
    const auto audio = readWav (juce::File (tail.files[0]));
    EXPECT_GE (audio.getNumSamples(), 72000 + 48000);
    EXPECT_LT (audio.getNumSamples(), 72000 + 48000 + 2 * OfflineSequenceRenderer::blockSize);

    // A sample far longer than the bound is cut off there (a low rate keeps the file small).
    constexpr double lowRate = 8000.0;
    // The note starts 1.5 s into a pass of 2 s, so a sample 5 s longer than the bound would still
    // ring for 4.5 s after the tail has to stop.
    const auto seconds = OfflineSequenceRenderer::maxTailSeconds + 5.0;
    setPadSample (3, writeLevelWav (temp.getChildFile ("endless.wav"), 0.5f, static_cast<int> (seconds * lowRate), lowRate));
    s.sampleRate = lowRate;
    const auto bounded = run (s);
    ASSERT_TRUE (bounded.result.wasOk()) << bounded.result.getErrorMessage();
    // Four beats at 120 bpm last 2 s, 16000 frames at this rate. One block beyond the bound is
    // allowed, as rendering goes block by block.
    const auto pass = static_cast<int> (2.0 * lowRate);
    EXPECT_LE (readWav (juce::File (bounded.files[0])).getNumSamples(),
               pass + static_cast<int> (OfflineSequenceRenderer::maxTailSeconds * lowRate) + OfflineSequenceRenderer::blockSize);
}

TEST_F (AudioRenderThreadTest, NormalisingRaisesThePeakByAtMostTwentyFiveTimes)
{
    // The louder of the two channels counts, since one gain has to fit both.
    const auto peakOf = [] (const juce::File& file)
    {
        const auto audio = readWav (file);
        return std::max (audio.getMagnitude (0, 0, audio.getNumSamples()), audio.getMagnitude (1, 0, audio.getNumSamples()));
    };

    for (const auto level : { 0.5f, 0.01f })
    {
        for (const auto pad : { 0, 1, 3 })
            setPadSample (pad, writeLevelWav (temp.getChildFile ("level" + juce::String (level) + ".wav"), level, 4800));

        // The plain render comes first, with the same settings, so that the expected value starts
        // from the peak the mix really has and not from the level of the samples.
        auto s = settings (false, 16);
        const auto plain = run (s);
        ASSERT_TRUE (plain.result.wasOk()) << plain.result.getErrorMessage();
        const auto renderedPeak = peakOf (juce::File (plain.files[0]));
        ASSERT_GT (renderedPeak, 0.0f);

        s.normalize = true;
        const auto normalised = run (s);
        ASSERT_TRUE (normalised.result.wasOk()) << normalised.result.getErrorMessage();
        // A peak of 0.2 would need a gain of 5 to reach 1.0. A peak of 0.01 would need 100, which
        // the limit does not permit, so that file stays quieter than full scale.
        const auto expected = renderedPeak * std::min (1.0f / renderedPeak, OfflineSequenceRenderer::maxNormalizeGain);
        EXPECT_NEAR (peakOf (juce::File (normalised.files[0])), expected, 0.01f) << level;
    }
}

TEST_F (AudioRenderThreadTest, FailuresSayWhyAndLeaveNothingBehind)
{
    // The indices of all 16 channels, so that every note is skipped.
    std::vector<std::uint64_t> all;
    for (std::uint64_t i = 0; i < 16; ++i)
        all.push_back (i);

    EXPECT_EQ (run (settings(), all).result.getErrorMessage(), "All sequence channels are muted. Nothing to export.");
    EXPECT_EQ (run (settings (true), all).result.getErrorMessage(), "All sequence channels are muted. Nothing to export.");

    auto nothing = settings();
    // Switching off the lead-in is enough to leave no section to render, as the default settings
    // do not include the loop.
    nothing.renderLeadIn = false;
    EXPECT_TRUE (run (nothing).result.getErrorMessage().startsWith ("Nothing to render"));

    auto oddBits = settings();
    oddBits.bitsPerSample = 12;
    EXPECT_TRUE (run (oddBits).result.failed());

    kit.getPad (0)->samplePath.setValue ("", nullptr);
    kit.getPad (1)->samplePath.setValue ("", nullptr);
    kit.getPad (3)->samplePath.setValue ("", nullptr);
    // With no samples at all there is no stem to write, and the listing below shows that no stems
    // folder is left either.
    EXPECT_TRUE (run (settings (true)).result.getErrorMessage().endsWith ("Nothing to export."));
    EXPECT_EQ (childNames (out.get()), juce::StringArray());
    // The kick returns so that the failures below come from the folder, the tempo or the length
    // and not from an empty kit.
    kit.getPad (0)->samplePath.setValue (temp.getChildFile ("kick.wav").getFullPathName(), nullptr);

    // A plain file stands where a parent folder would have to be, so creating the target beneath
    // it must fail.
    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto unwritable = run (settings(), {}, blocker.getChildFile ("out").getFullPathName());
    EXPECT_EQ (unwritable.result.getErrorMessage(), "Could not create target folder: " + blocker.getChildFile ("out").getFullPathName());
    EXPECT_EQ (run (settings(), {}, "relative/folder").result.getErrorMessage(), "Could not create target folder: relative/folder");

    for (const auto tempo : { 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        sequencer.player->bpm.setValue (tempo, nullptr);
        const auto noTempo = run (settings());
        EXPECT_TRUE (noTempo.result.getErrorMessage().startsWith ("The sequence has no valid tempo")) << noTempo.result.getErrorMessage();
    }
    // A valid tempo again, or its error would hide the one about the length.
    sequencer.player->bpm.setValue (120.0, nullptr);

    // Channels of unequal length with no polyrhythm length: a pass of no length.
    sequencer.channel (0)->lengthBeats.setValue (3.0, nullptr);
    sequencer.clip->polyrhythmResetBeats.setValue (0.0, nullptr);
    EXPECT_EQ (run (settings()).result.getErrorMessage(), "The sequence length must be greater than zero.");
    EXPECT_EQ (childNames (out.get()), juce::StringArray());
}

TEST_F (AudioRenderThreadTest, ACancelledRenderLeavesNothingBehind)
{
    // 1024 beats at 20 bpm last 3072 s, about 147 million frames at 48000 Hz, so the render is
    // still busy when it is told to stop after 50 ms.
    sequencer.clip->lengthBeats.setValue (1024.0, nullptr);
    for (auto* channel : sequencer.clip->getChannels())
        channel->lengthBeats.setValue (1024.0, nullptr);
    sequencer.player->bpm.setValue (20.0, nullptr);

    for (const auto stems : { false, true })
    {
        const auto outcome = run (settings (stems), {}, {}, [] (AudioRenderThread& thread)
                                  {
                                      juce::Thread::sleep (50);
                                      thread.signalThreadShouldExit();
                                  });
        EXPECT_EQ (outcome.result.getErrorMessage(), AudioRenderThread::cancelledMessage);
        EXPECT_TRUE (outcome.files.isEmpty());
        // With stems this also covers the folder made for them.
        EXPECT_EQ (childNames (out.get()), juce::StringArray()) << stems;
    }
}

TEST_F (AudioRenderThreadTest, AFullDiskFailsTheRenderAndLeavesNothingBehind)
{
    // The file-size limit makes every write past it fail as a full disk does.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // render can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Just the soft limit is lowered, so it can be raised again without privileges. The mixdown
    // needs 192000 frames of two 32-bit samples, about 1.5 MB, far more than 64 KB. The sample
    // files were written by the constructor, before the limit applied.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto outcome = run (settings());

    // The limit and the signal handler belong to the whole process, so both are restored before
    // anything is checked; a failed check must not leave them behind for later tests.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (outcome.result.failed());
    EXPECT_TRUE (outcome.result.getErrorMessage().contains ("disk")) << outcome.result.getErrorMessage();
    EXPECT_EQ (childNames (out.get()), juce::StringArray());
}

TEST (OfflineSequenceRenderer, PassLengthNeedsATempoAndALength)
{
    model::SequenceClip clip;
    auto* channel = clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
    // Starts at -1 so that a call which never writes frames is noticed.
    juce::int64 frames = -1;
    EXPECT_TRUE (OfflineSequenceRenderer::getPassLength (clip, 120.0, 48000.0, frames).wasOk());
    EXPECT_EQ (frames, 8 * 24000);

    for (const auto bpm : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // A failure must also set frames to 0, not leave the value from the call before.
        EXPECT_TRUE (OfflineSequenceRenderer::getPassLength (clip, bpm, 48000.0, frames).failed()) << bpm;
        EXPECT_EQ (frames, 0);
    }

    // The channel now differs from the clip's 8 beats, so the pass length comes from
    // polyrhythmResetBeats, 16 beats here. Once that is 0, there is no length to return.
    channel->lengthBeats.setValue (4.0, nullptr);
    EXPECT_TRUE (OfflineSequenceRenderer::getPassLength (clip, 120.0, 48000.0, frames).wasOk());
    EXPECT_EQ (frames, 16 * 24000);
    clip.polyrhythmResetBeats.setValue (0.0, nullptr);
    EXPECT_TRUE (OfflineSequenceRenderer::getPassLength (clip, 120.0, 48000.0, frames).failed());
}
} // namespace
