#include "platform/FaultReport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>

namespace
{
void installAsTheEndToEndRunAsks()
{
    ::setenv (platform::FaultReport::environmentVariable, "1", 1);
    platform::FaultReport::installWhenAsked();
}

// Each case runs in a program of its own, started afresh: a crash there ends only that one.
class FaultReport : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }
};

TEST_F (FaultReport, ACrashWritesItsThreadsStackAndStillEndsByItsSignal)
{
    EXPECT_EXIT (
        {
            installAsTheEndToEndRunAsks();
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        },
        ::testing::KilledBySignal (SIGSEGV),
        "\\*\\*\\* fatal signal 11 \\(SIGSEGV\\) in thread [0-9]+ \"[^\"]*\"; its stack:\n.*\\(\\+0x[0-9a-f]+\\).*\\*\\*\\* end of stack");
}

// The test builds log the framework's assertions (NDEBUG would compile them out); the report
// adds the stack each failed on.
TEST_F (FaultReport, AnAssertionWritesItsMessageAndItsStack)
{
    EXPECT_EXIT (
        {
            installAsTheEndToEndRunAsks();
            jassertfalse;
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0),
        "JUCE Assertion failure in FaultReportTest\\.cpp:[0-9]+\n\\*\\*\\* stack of the assertion above:\n.*\\*\\*\\* end of stack");
}
} // namespace
