#include <gtest/gtest.h>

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
        started = true;

        while (! threadShouldExit())
            juce::Thread::sleep (1);

        return juce::Result::ok();
    }

private:
    juce::File file;
};

TEST (RenderThreadBaseTest, ACancelledRenderSaysSoAndRemovesItsFiles)
{
    quarn_test::TemporaryFolder temp;
    auto render = std::make_unique<EndlessRender> (temp.getChildFile ("out.wav"));

    juce::Result result = juce::Result::ok();
    juce::StringArray files { "not called" };
    bool done = false;

    render->start ([&] (juce::Result r, const juce::StringArray& f)
                   {
                       result = r;
                       files = f;
                       done = true;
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

    render.reset();
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    quarn_test::pumpMessages (300);
}
} // namespace
