/*
 * Checks how a render ends when it is cancelled, deleted or released, including one that ignores
 * the stop request. Two small renders stand in for real ones: EndlessRender polls
 * threadShouldExit(), StuckRender polls only a flag the test owns. Each test starts a render,
 * pumps messages until its started flag is set, ends it, and then checks the callback, the files
 * left behind or the time taken. The started flags are atomic because the render thread sets them
 * while the test reads them.
 */
#include <gtest/gtest.h>

#include "data/ThreadShutdown.h"
#include "export/RenderThreadBase.h"
#include "support/TestHelpers.h"

#include <atomic>

namespace
{
// Writes one file, then keeps rendering until it is asked to stop.
class EndlessRender final : public model::ExportSequenceModel::RenderThreadBase
{
public:
    explicit EndlessRender (juce::File f) : RenderThreadBase ("Test render"), file (std::move (f)) {}
    // The thread is joined here and not left to the base class, because render() belongs to this
    // class and uses file, and both are gone once the base destructor runs. The -1 waits without a
    // limit.
    ~EndlessRender() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    std::atomic<bool> started { false };

protected:
    juce::Result render (juce::StringArray& filesWritten) override
    {
        file.replaceWithText ("partial");
        filesWritten.add (file.getFullPathName());
        // Set after the file is written and listed, so a test that sees it knows there is a
        // partial file to clean up.
        started = true;

        while (! threadShouldExit())
            juce::Thread::sleep (1);

        return juce::Result::ok();
    }

private:
    juce::File file;
};

// Stuck in one step that ignores the stop request until the test lets it go.
class StuckRender final : public model::ExportSequenceModel::RenderThreadBase
{
public:
    StuckRender (std::atomic<bool>& letGo, std::atomic<bool>& deleted)
        : RenderThreadBase ("Stuck render"), release (letGo), destroyed (deleted) {}

    ~StuckRender() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
        // Set after the join, so a true value proves that the thread ended before the object went.
        destroyed = true;
    }

    std::atomic<bool> started { false };

protected:
    juce::Result render (juce::StringArray&) override
    {
        started = true;
        while (! release)
            juce::Thread::sleep (1);
        return juce::Result::ok();
    }

private:
    // Both references lead to locals of the test, which therefore has to see destroyed set before
    // it returns.
    std::atomic<bool>& release;
    std::atomic<bool>& destroyed;
};

TEST (RenderThreadBaseTest, ACancelledRenderSaysSoAndRemovesItsFiles)
{
    quarn_test::TemporaryFolder temp;
    auto render = std::make_unique<EndlessRender> (temp.getChildFile ("out.wav"));

    juce::Result result = juce::Result::ok();
    // Starts non-empty, so the isEmpty() check below passes only if the callback really delivered
    // an empty list.
    juce::StringArray files { "not called" };
    bool done = false;

    render->start ([&] (juce::Result r, const juce::StringArray& f)
                   {
                       result = r;
                       files = f;
                       done = true;
                       // Deletes the render from inside its own callback. The destructor joins the
                       // thread, so the callback cannot run on the render thread, which would wait
                       // for itself. This stays the last statement because the render may own the
                       // callback.
                       render.reset();
                   });
    render->start ([] (juce::Result, const juce::StringArray&) { FAIL() << "a second start must be ignored"; });

    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return render->started.load(); }));
    render->signalThreadShouldExit();
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return done; }));

    EXPECT_EQ (result.getErrorMessage(), model::ExportSequenceModel::RenderThreadBase::cancelledMessage);
    EXPECT_TRUE (files.isEmpty());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (RenderThreadBaseTest, DeletingARunningRenderWaitsForIt)
{
    quarn_test::TemporaryFolder temp;
    auto render = std::make_unique<EndlessRender> (temp.getChildFile ("out.wav"));
    render->start ([] (juce::Result, const juce::StringArray&) { FAIL() << "a deleted render reports nothing"; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return render->started.load(); }));

    // Nothing is pumped between this and the count below, so the partial file has to be gone by
    // the time the destructor returns.
    render.reset();
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Gives a report that was queued by mistake 300 ms to arrive and trip the FAIL() above.
    quarn_test::pumpMessages (300);
}

TEST (RenderThreadBaseTest, ReleasingARenderThatStopsDeletesItAtOnce)
{
    quarn_test::TemporaryFolder temp;
    auto render = std::make_unique<EndlessRender> (temp.getChildFile ("out.wav"));
    render->start ([] (juce::Result, const juce::StringArray&) { FAIL() << "a released render reports nothing"; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return render->started.load(); }));

    model::ExportSequenceModel::RenderThreadBase::release (std::move (render));
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    quarn_test::pumpMessages (300);
}

TEST (RenderThreadBaseTest, ReleasingAStuckRenderReturnsAndTheRenderGoesWhenItEnds)
{
    std::atomic<bool> letGo { false };
    std::atomic<bool> deleted { false };
    auto render = std::make_unique<StuckRender> (letGo, deleted);
    render->start ([] (juce::Result, const juce::StringArray&) { FAIL() << "a released render reports nothing"; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return render->started.load(); }));

    // The counter is unsigned, so the subtraction below gives the right elapsed time even if it
    // wraps in between.
    const auto started = juce::Time::getMillisecondCounter();
    model::ExportSequenceModel::RenderThreadBase::release (std::move (render));
    // The bound is the stop deadline; the margin is for a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) data::StopDeadline::instanceMilliseconds + 1500u);
    EXPECT_FALSE (deleted) << "nothing the render uses is destroyed while it runs";

    // Lets render() return. Pumping until deleted is set also keeps both flags alive for as long
    // as the render refers to them.
    letGo = true;
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return deleted.load(); }));
}

TEST (RenderThreadBaseTest, ARenderThatNeverEndsIsLeftWithinWhatIsLeftOfATeardownsDeadline)
{
    std::atomic<bool> letGo { false };
    std::atomic<bool> deleted { false };
    auto render = std::make_unique<StuckRender> (letGo, deleted);
    render->start ([] (juce::Result, const juce::StringArray&) { FAIL() << "a released render reports nothing"; });
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return render->started.load(); }));

    const auto started = juce::Time::getMillisecondCounter();
    {
        // The release happens inside this scope and so shares its 200 ms; with the margin, the
        // check below allows less than 1700 ms.
        const data::StopDeadline::Scope teardown (200);
        model::ExportSequenceModel::RenderThreadBase::release (std::move (render));
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 200u + 1500u);
    EXPECT_FALSE (deleted);

    letGo = true;
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return deleted.load(); }));
}
} // namespace
