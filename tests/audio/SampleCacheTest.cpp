/*
 * Saves loaded sample buffers into a ValueTree and restores them in a second loader, checking that
 * both directions keep the audio and its description intact. One loader fills up through ordinary
 * load requests and writes its finished buffers as entries. The other reads the tree, after which
 * a request for a restored key is answered without running its load function. The two loaders
 * share no state, so whatever the second one knows must have come through the tree. Further tests
 * feed in damaged, mistyped and incomplete trees, and others hold a load open to check how reading
 * and writing behave while it runs.
 */
#include <gtest/gtest.h>

#include "audio/SampleBufferLoader.h"
#include "LoaderPasses.h"
#include "audio/SampleCache.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using quarn_test::passUntil;
using quarn_test::waitFor;
using Loader = audio::SampleBufferLoader;
using BufferPtr = Loader::BufferPtr;
namespace Cache = audio::SampleCache;

/** Audio on the 24-bit grid that the cache stores. */
BufferPtr makeBuffer (int channels, int length, double rate, float phase = 0.0f)
{
    BufferPtr buffer = new audio::ReferenceCountedBuffer ("made", channels, length, rate);
    // Rounding to multiples of 1/8388608, which is 2 to the power of -23, lets 24-bit storage hold
    // the samples without a further rounding loss. The factor 0.8 keeps the peaks below full
    // scale, and adding the channel number to the phase gives each channel different audio, so
    // swapped channels would be noticed.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer->getAudio().setSample (channel, i, std::round (std::sin (phase + (float) i * 0.05f + (float) channel) * 0.8f * 8388608.0f) / 8388608.0f);
    return buffer;
}

// Gives a load function that ignores its arguments and answers with the same buffer on every call.
// The lambda keeps its own reference to the buffer, and a null buffer plays the part of a failed
// load.
Loader::LoadFunction returning (BufferPtr buffer)
{
    return [buffer] (double, std::function<bool()>, std::function<void (float)>) { return buffer; };
}

Loader::LoadFunction neverCalled()
{
    return [] (double, std::function<bool()>, std::function<void (float)>) -> BufferPtr
    {
        // ADD_FAILURE records the failure and carries on, which is needed here because the fatal
        // ASSERT macros cannot be used in a function that returns a value.
        ADD_FAILURE() << "a restored key must not be loaded again";
        return {};
    };
}

// One requester with its handle and the answers it got. The completion callback captures this, so
// a Request must stay at its address for as long as an answer can still arrive.
struct Request
{
    std::unique_ptr<Loader::JobHandle> handle;
    // Answers are appended rather than overwritten, so a request answered twice shows up as a size
    // of 2.
    std::vector<std::pair<bool, BufferPtr>> completions;

    void load (Loader& loader, const juce::String& key, Loader::LoadFunction function)
    {
        loader.load (handle, key, std::move (function), {},
                     [this] (bool success, BufferPtr buffer) { completions.emplace_back (success, buffer); });
    }
};

/** A load the test releases by hand. */
struct HeldLoad
{
    // Counts the calls of the load function. It is atomic because the tests poll it while the load
    // is held open on another thread.
    std::atomic<int> starts { 0 };
    // Created with manual reset, so one signal stays set: a load that begins to wait after the
    // signal still gets through.
    juce::WaitableEvent release { true };

    Loader::LoadFunction function()
    {
        // The lambda points back into this object, which therefore has to outlive the load.
        return [this] (double rate, std::function<bool()> shouldExit, std::function<void (float)>) -> BufferPtr
        {
            ++starts;
            // Waits in slices of one millisecond so that a request to exit is noticed soon even if
            // the test never signals. An abandoned load answers with a null buffer.
            while (! release.wait (1))
                if (shouldExit())
                    return {};
            return makeBuffer (2, 64, rate);
        };
    }
};

/** The way a host project stores it: inside the application tree, in the binary form. */
juce::ValueTree throughHostProject (const juce::ValueTree& cache)
{
    juce::ValueTree application ("Application");
    application.setProperty ("name", "project", nullptr);
    // A sibling in front of the cache means that it has to be found by its type and not by its
    // position.
    application.appendChild (juce::ValueTree ("Settings"), nullptr);
    // A ValueTree node can have only one parent, so a copy goes into the application tree and the
    // caller's tree stays as it was.
    application.appendChild (cache.createCopy(), nullptr);

    juce::MemoryOutputStream stream;
    application.writeToStream (stream);

    // Parsing the bytes again builds new nodes, so the result shares nothing with the tree passed
    // in. The binary form also keeps the type of each property, which the type checks in the tests
    // depend on.
    auto restored = juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());
    auto found = restored.getChildWithName (Cache::cacheType);
    // Detaches the cache from its parent, so that the caller gets a root of its own.
    restored.removeChild (found, nullptr);
    return found;
}

/** The same audio at the 24-bit resolution it is stored with. */
void expectSameAudio (const audio::ReferenceCountedBuffer& actual, const audio::ReferenceCountedBuffer& expected)
{
    // One step of the 24-bit grid, about 0.00000012, is the largest difference accepted per
    // sample.
    constexpr auto oneStep = 1.0f / 8388608.0f;

    // The sizes are checked with ASSERT because the loops below index both buffers by the expected
    // size. A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_EQ (actual.getAudio().getNumChannels(), expected.getAudio().getNumChannels());
    ASSERT_EQ (actual.getAudio().getNumSamples(), expected.getAudio().getNumSamples());
    EXPECT_EQ (actual.getSampleRate(), expected.getSampleRate());

    for (int channel = 0; channel < expected.getAudio().getNumChannels(); ++channel)
        for (int i = 0; i < expected.getAudio().getNumSamples(); ++i)
            ASSERT_NEAR (actual.getAudio().getSample (channel, i), expected.getAudio().getSample (channel, i), oneStep)
                << "channel " << channel << ", sample " << i;
}

// Builds a cache tree of the current version around the given children. Each child must not yet
// have a parent, which is why callers pass a copy of any entry they want to use again.
juce::ValueTree makeCache (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree cache (Cache::cacheType);
    cache.setProperty (Cache::versionProperty, Cache::currentVersion, nullptr);
    for (const auto& child : children)
        cache.appendChild (child, nullptr);
    return cache;
}

juce::ValueTree makeEntry (const juce::String& key, const BufferPtr& buffer)
{
    // The uuid is the hash of the key, the same value the tests later hand to hasJob. The returned
    // tree is invalid if the buffer cannot be stored.
    return Cache::createEntry (Loader::hashKey (key), key, *buffer);
}

struct SampleCacheTest : ::testing::Test
{
    // Both loaders run at 48000, so the buffers made at 44100 in the tests show that an entry
    // keeps its own rate instead of taking on that of the loader.
    SampleCacheTest()
    {
        source.setSampleRate (48000.0);
        restored.setSampleRate (48000.0);
    }

    Loader source { false };
    Loader restored { false };
};
} // namespace

TEST_F (SampleCacheTest, RestoredKeysAnswerAtOnceWithTheAudioThatWasSaved)
{
    const juce::String stereoKey = "C:\\Samples\\Kick 01.wav";
    const juce::String monoKey = "/home/user/Samples/Snare.flac";
    const auto stereo = makeBuffer (2, 5000, 48000.0);
    // Differs from the stereo buffer in channels, length, rate and phase, so mixing up the two
    // entries would fail the comparison at the end.
    const auto mono = makeBuffer (1, 777, 44100.0, 1.0f);

    Request stereoRequest, monoRequest, failedRequest;
    stereoRequest.load (source, stereoKey, returning (stereo));
    monoRequest.load (source, monoKey, returning (mono));
    failedRequest.load (source, "missing.wav", returning (nullptr));
    // The failed request must have completed too. Otherwise its missing entry could simply mean
    // that the load was still running.
    ASSERT_TRUE (passUntil (source, [&] { return stereoRequest.completions.size() == 1 && monoRequest.completions.size() == 1
                                                 && failedRequest.completions.size() == 1; }));

    const auto cache = source.writeCache();
    ASSERT_TRUE (cache.hasType (Cache::cacheType));
    EXPECT_EQ (cache.getNumProperties(), 1);
    EXPECT_TRUE (cache[Cache::versionProperty].isInt());
    // The number is written out rather than taken from currentVersion, so a change of that
    // constant fails here instead of silently altering the stored format.
    EXPECT_EQ ((int) cache[Cache::versionProperty], 2020102313);
    ASSERT_EQ (cache.getNumChildren(), 2) << "the failed load is not written";

    const auto stereoEntry = cache.getChildWithProperty (Cache::uuidProperty, Loader::hashKey (stereoKey));
    ASSERT_TRUE (stereoEntry.isValid());
    // The property names and their order are part of the stored form, so they are spelled out here
    // independently of the constants in the cache code.
    const std::vector<juce::Identifier> order { "uuid", "name", "sample_rate", "num_channels", "length_samples", "data" };
    ASSERT_EQ (stereoEntry.getNumProperties(), (int) order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (stereoEntry.getPropertyName ((int) i), order[i]);
    // A var remembers whether it holds an int, an int64 or a double. The exact type is checked as
    // well as the value, because a reader that checks types would refuse a number of the wrong
    // kind.
    EXPECT_TRUE (stereoEntry[Cache::uuidProperty].isInt64());
    EXPECT_EQ (stereoEntry[Cache::nameProperty].toString(), stereoKey);
    EXPECT_TRUE (stereoEntry[Cache::sampleRateProperty].isDouble());
    EXPECT_EQ ((double) stereoEntry[Cache::sampleRateProperty], 48000.0);
    EXPECT_TRUE (stereoEntry[Cache::numChannelsProperty].isInt());
    EXPECT_EQ ((int) stereoEntry[Cache::numChannelsProperty], 2);
    EXPECT_TRUE (stereoEntry[Cache::lengthSamplesProperty].isInt());
    EXPECT_EQ ((int) stereoEntry[Cache::lengthSamplesProperty], 5000);
    ASSERT_TRUE (stereoEntry[Cache::dataProperty].isBinaryData());
    // These four characters are the marker that opens every FLAC stream.
    EXPECT_TRUE (stereoEntry[Cache::dataProperty].getBinaryData()->toString().startsWith ("fLaC"));

    // A refused tree gives a message, so no message means that the tree was accepted.
    ASSERT_EQ (restored.readCache (throughHostProject (cache)), juce::String());
    EXPECT_FALSE (restored.hasJob (Loader::hashKey ("missing.wav")));

    for (const auto& [key, original] : { std::pair { stereoKey, stereo }, std::pair { monoKey, mono } })
    {
        SCOPED_TRACE (key);
        Request request;
        request.load (restored, key, neverCalled());
        // Nothing waits between the request and this check, so the answer must have arrived before
        // load returned.
        ASSERT_EQ (request.completions.size(), 1u) << "answered inside load";
        EXPECT_TRUE (request.completions[0].first);
        ASSERT_NE (request.completions[0].second, nullptr);
        // The source buffers were all named "made"; the restored one carries the key instead,
        // taken from the entry.
        EXPECT_EQ (request.completions[0].second->getName(), key);
        expectSameAudio (*request.completions[0].second, *original);
    }

    // Restored entries are written again under the same uuid, without a key text.
    const auto again = restored.writeCache();
    ASSERT_EQ (again.getNumChildren(), 2);
    for (const auto& entry : again)
    {
        const auto uuid = (juce::int64) entry[Cache::uuidProperty];
        // Either order of the two entries is accepted.
        EXPECT_TRUE (uuid == Loader::hashKey (stereoKey) || uuid == Loader::hashKey (monoKey));
        EXPECT_EQ (entry[Cache::nameProperty].toString(), juce::String());
    }
}

// Only an entry that can be read back is written: a buffer whose rate is not a usable number
// gives no entry, and never reaches the framework's text form of a double.
TEST_F (SampleCacheTest, BuffersWithoutAUsableSampleRateAreNotWritten)
{
    // NaN needs its own case because ordinary range comparisons with it are false. 1.0e12 is
    // finite and positive and is still refused, so there is an upper limit as well.
    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -44100.0, 1.0e12 })
        EXPECT_FALSE (makeEntry ("x", makeBuffer (1, 10, rate)).isValid());

    // Same key, channel count and length as above, which leaves the rate as the only reason for
    // the refusals.
    EXPECT_TRUE (makeEntry ("x", makeBuffer (1, 10, 44100.0)).isValid());
}

TEST_F (SampleCacheTest, ALoaderWithoutBuffersWritesOnlyTheVersion)
{
    const auto cache = source.writeCache();
    EXPECT_TRUE (cache.hasType (Cache::cacheType));
    EXPECT_EQ (cache.getNumProperties(), 1);
    // The version is written even when there are no entries.
    EXPECT_EQ ((int) cache[Cache::versionProperty], Cache::currentVersion);
    EXPECT_EQ (cache.getNumChildren(), 0);
}

TEST_F (SampleCacheTest, ATreeOfAnotherTypeOrVersionIsRefused)
{
    auto noVersion = makeCache ({ makeEntry ("a", makeBuffer (2, 10, 48000.0)) });
    noVersion.removeProperty (Cache::versionProperty, nullptr);
    // Copies of a ValueTree object share the same node, so createCopy is needed to keep each
    // variant's version from changing the others.
    auto oldVersion = noVersion.createCopy();
    oldVersion.setProperty (Cache::versionProperty, 1, nullptr);
    auto farVersion = noVersion.createCopy();
    // Far below the range of int: the message is expected to show the lowest int, -2147483648,
    // while a missing version is reported as -1.
    farVersion.setProperty (Cache::versionProperty, -1.0e300, nullptr);
    juce::ValueTree otherType ("Cache");
    // The content is a valid cache, so the type name alone causes the refusal.
    otherType.copyPropertiesAndChildrenFrom (makeCache ({ makeEntry ("a", makeBuffer (2, 10, 48000.0)) }), nullptr);

    const struct
    {
        const char* what;
        juce::ValueTree tree;
        juce::String result;
    } cases[] = {
        { "other type", otherType, "Invalid data" },
        { "version 1", oldVersion, "Invalid data version: 1" },
        { "no version", noVersion, "Invalid data version: -1" },
        { "a version beyond int", farVersion, "Invalid data version: -2147483648" },
        { "invalid tree", juce::ValueTree(), "Invalid data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (restored.readCache (c.tree), c.result);
        // A refused tree must leave no job behind. All cases use the same loader, so a leftover
        // from one would also show in those after it.
        EXPECT_FALSE (restored.hasJob (Loader::hashKey ("a")));
    }
}

TEST_F (SampleCacheTest, EntriesThatFailTheirChecksAreSkippedAndTheOthersRestored)
{
    const auto stereo = makeBuffer (2, 3000, 48000.0);
    const auto good = makeEntry ("good", makeBuffer (2, 100, 48000.0));
    // The template for all cases: each one copies it and changes a single property, so only that
    // change can explain a refusal. It holds 2 channels of 3000 samples at 48000.
    const auto valid = makeEntry ("bad", stereo);
    const auto& validData = *valid[Cache::dataProperty].getBinaryData();

    // The header case cuts 42 bytes, which in FLAC are the 4-byte marker, a 4-byte block header
    // and the 34 bytes of stream information.
    const auto slice = [&validData] (size_t start, size_t size) { return juce::MemoryBlock (static_cast<const char*> (validData.getData()) + start, size); };
    auto flipped = validData;
    // An exclusive or with a value other than zero is certain to change the byte, whatever it was
    // before.
    flipped[validData.getSize() / 2] = (char) (flipped[validData.getSize() / 2] ^ 0x5a);
    juce::MemoryBlock garbage (4096);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());
    // This and the next two streams are intact in themselves, but each disagrees with the template
    // in one respect: length, channel count or rate.
    const auto shorterData = *makeEntry ("x", makeBuffer (2, 2999, 48000.0))[Cache::dataProperty].getBinaryData();
    const auto monoData = *makeEntry ("x", makeBuffer (1, 3000, 48000.0))[Cache::dataProperty].getBinaryData();
    const auto otherRateData = *makeEntry ("x", makeBuffer (2, 3000, 44100.0))[Cache::dataProperty].getBinaryData();
    // The lower 32 bits of this value are zero. Cut down to an int, hugeInt64 + 2 would become 2
    // and hugeInt64 + 3000 would become 3000, both correct for the template, so the range must be
    // checked before the value is narrowed.
    const auto hugeInt64 = (juce::int64) 1 << 40;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    using Change = std::function<void (juce::ValueTree&)>;
    const auto set = [] (const juce::Identifier& property, juce::var value) -> Change
    {
        return [property, value] (juce::ValueTree& entry) { entry.setProperty (property, value, nullptr); };
    };

    // The first cases have the wrong type, several with a value that would convert to the right
    // one, such as "48000" or 2.0. Then come numbers out of range or at odds with the stream, for
    // instance a length of 3001 or 2999 against 3000 samples, and finally changed data.
    const struct
    {
        const char* what;
        Change change;
    } cases[] = {
        { "uuid as text", set (Cache::uuidProperty, "123") },
        { "name as number", set (Cache::nameProperty, 5) },
        { "sample rate as text", set (Cache::sampleRateProperty, "48000") },
        { "channels as double", set (Cache::numChannelsProperty, 2.0) },
        { "length as text", set (Cache::lengthSamplesProperty, "3000") },
        { "data as text", set (Cache::dataProperty, "fLaC") },
        { "sample rate zero", set (Cache::sampleRateProperty, 0.0) },
        { "sample rate negative", set (Cache::sampleRateProperty, -48000.0) },
        { "sample rate not a number", set (Cache::sampleRateProperty, nan) },
        { "sample rate infinite", set (Cache::sampleRateProperty, infinity) },
        { "sample rate huge", set (Cache::sampleRateProperty, 1.0e12) },
        { "sample rate not the data's", set (Cache::sampleRateProperty, 44100.0) },
        { "channels zero", set (Cache::numChannelsProperty, 0) },
        { "channels negative", set (Cache::numChannelsProperty, -2) },
        { "channels huge", set (Cache::numChannelsProperty, 100000) },
        { "channels beyond 32 bits", set (Cache::numChannelsProperty, hugeInt64 + 2) },
        { "channels not the data's", set (Cache::numChannelsProperty, 1) },
        { "length negative", set (Cache::lengthSamplesProperty, -1) },
        { "length huge", set (Cache::lengthSamplesProperty, std::numeric_limits<int>::max()) },
        { "length beyond 32 bits", set (Cache::lengthSamplesProperty, hugeInt64 + 3000) },
        { "length longer than the data", set (Cache::lengthSamplesProperty, 3001) },
        { "length shorter than the data", set (Cache::lengthSamplesProperty, 2999) },
        { "data empty", set (Cache::dataProperty, juce::MemoryBlock()) },
        { "data truncated", set (Cache::dataProperty, slice (0, validData.getSize() / 2)) },
        { "data without its header", set (Cache::dataProperty, slice (42, validData.getSize() - 42)) },
        { "data damaged", set (Cache::dataProperty, flipped) },
        { "data random", set (Cache::dataProperty, garbage) },
        { "data one sample shorter", set (Cache::dataProperty, shorterData) },
        { "data mono", set (Cache::dataProperty, monoData) },
        { "data at another rate", set (Cache::dataProperty, otherRateData) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a new loader, as otherwise the good entry from an earlier case would
        // still be there and hide a reading that stopped too soon.
        Loader loader (false);
        loader.setSampleRate (48000.0);
        auto bad = valid.createCopy();
        c.change (bad);

        // The bad entry comes first, so the good one is restored only if reading goes on past it.
        EXPECT_EQ (loader.readCache (throughHostProject (makeCache ({ bad, good.createCopy() }))), juce::String());
        EXPECT_FALSE (loader.hasJob (Loader::hashKey ("bad")));
        EXPECT_TRUE (loader.hasJob (Loader::hashKey ("good")));
    }

    // The unchanged entry passes the same checks.
    EXPECT_EQ (restored.readCache (makeCache ({ valid.createCopy() })), juce::String());
    // Without this control, a template that was refused in any case would make every case above
    // pass.
    EXPECT_TRUE (restored.hasJob (Loader::hashKey ("bad")));
}

TEST_F (SampleCacheTest, OtherChildrenAreIgnoredAndAnIncompleteEntryEndsTheReading)
{
    auto incomplete = makeEntry ("incomplete", makeBuffer (2, 10, 48000.0));
    // A missing property is treated differently from a wrong value: it ends the reading instead of
    // skipping one entry.
    incomplete.removeProperty (Cache::dataProperty, nullptr);
    auto unknown = juce::ValueTree ("Unknown");
    // The nested entry is valid, so it is left out only because it is not a direct child of the
    // cache.
    unknown.appendChild (makeEntry ("nested", makeBuffer (2, 10, 48000.0)), nullptr);

    const auto cache = makeCache ({ makeEntry ("first", makeBuffer (2, 10, 48000.0)),
                                    unknown,
                                    makeEntry ("second", makeBuffer (1, 10, 48000.0)),
                                    incomplete,
                                    makeEntry ("third", makeBuffer (2, 10, 48000.0)) });

    // Stopping early still counts as success: what came before the incomplete entry stays
    // restored, and no message is returned.
    EXPECT_EQ (restored.readCache (throughHostProject (cache)), juce::String());
    EXPECT_TRUE (restored.hasJob (Loader::hashKey ("first")));
    EXPECT_TRUE (restored.hasJob (Loader::hashKey ("second")));
    EXPECT_FALSE (restored.hasJob (Loader::hashKey ("nested")));
    EXPECT_FALSE (restored.hasJob (Loader::hashKey ("incomplete")));
    EXPECT_FALSE (restored.hasJob (Loader::hashKey ("third")));
}

TEST_F (SampleCacheTest, ARestoredEntryReplacesARunningLoadWithoutReleasingIt)
{
    // Declared before the request, and therefore destroyed after it, because the load function
    // points into this object.
    HeldLoad held;
    Request waiting;
    waiting.load (restored, "kick", held.function());
    // Makes sure that the load is already running when the cache is read; a load that had not
    // started would be a different case.
    ASSERT_TRUE (waitFor ([&] { return held.starts == 1; }));

    // 50 samples against the 64 of the held load, so the comparison below can tell which of the
    // two answered.
    const auto cached = makeBuffer (2, 50, 48000.0);
    ASSERT_EQ (restored.readCache (makeCache ({ makeEntry ("kick", cached) })), juce::String());

    Request late;
    late.load (restored, "kick", neverCalled());
    ASSERT_EQ (late.completions.size(), 1u);
    expectSameAudio (*late.completions[0].second, *cached);

    // The replaced load still ends and answers its own requester.
    held.release.signal();
    // Replacing the job does not cancel the earlier request, which still gets its one answer once
    // the load is released.
    ASSERT_TRUE (passUntil (restored, [&] { return waiting.completions.size() == 1; }));
    EXPECT_TRUE (waiting.completions[0].first);
}

TEST_F (SampleCacheTest, WritingWaitsABoundedTimeForLoadsStillRunning)
{
    HeldLoad held;
    Request pending;
    pending.load (source, "slow", held.function());
    ASSERT_TRUE (waitFor ([&] { return held.starts == 1; }));

    // The load finishes well within the bound while the writer waits.
    std::thread finisher ([&] { juce::Thread::sleep (200); held.release.signal(); });
    // Called with the default bound, which must be longer than the 200 ms after which the other
    // thread releases the load.
    const auto cache = source.writeCache();
    // Joined before any ASSERT, since returning from the test with a joinable thread would end the
    // whole program.
    finisher.join();

    ASSERT_EQ (cache.getNumChildren(), 1);
    EXPECT_EQ ((juce::int64) cache.getChild (0)[Cache::uuidProperty], Loader::hashKey ("slow"));
}

TEST_F (SampleCacheTest, WritingLeavesOutLoadsStillRunningInsteadOfWaitingForThem)
{
    const auto loaded = makeBuffer (2, 200, 48000.0);
    Request done;
    done.load (source, "done", returning (loaded));
    // This load has to be finished before the other one starts, so that the writer has exactly one
    // buffer ready and one pending.
    ASSERT_TRUE (passUntil (source, [&] { return done.completions.size() == 1; }));

    HeldLoad held;
    Request pending;
    pending.load (source, "pending", held.function());
    ASSERT_TRUE (waitFor ([&] { return held.starts == 1; }));

    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } logger;
    // The logger is global to the process and this object lives on the stack, so it has to be
    // unset before the test returns on any path.
    juce::Logger::setCurrentLogger (&logger);

    // Runs on another thread so that the test can limit its own wait. The future's destructor
    // blocks until the writer is done, so the load must be released before an ASSERT may leave the
    // test.
    auto writing = std::async (std::launch::async, [this] { return source.writeCache (100); });
    const auto returned = writing.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    held.release.signal(); // also frees a writer that waits, so that a failure cannot hang
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_TRUE (returned) << "writing waited for a running load";
    // Exactly one message is expected, naming the key that was left out and the bound of 100 ms.
    // The finished load is not mentioned.
    EXPECT_EQ (logger.messages, juce::StringArray ("Sample cache: pending left out of the saved project, still loading after 100 ms"));

    const auto cache = writing.get();
    ASSERT_EQ (cache.getNumChildren(), 1);
    EXPECT_EQ ((juce::int64) cache.getChild (0)[Cache::uuidProperty], Loader::hashKey ("done"));

    ASSERT_TRUE (passUntil (source, [&] { return pending.completions.size() == 1; }));
    // Being left out of one save does not cancel the load: once it has completed, the next save
    // holds both entries.
    EXPECT_EQ (source.writeCache().getNumChildren(), 2);
}
