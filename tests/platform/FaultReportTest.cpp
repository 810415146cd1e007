#include "platform/FaultReport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
void installAsTheEndToEndRunAsks()
{
    ::setenv (platform::FaultReport::environmentVariable, "1", 1);
    platform::FaultReport::installWhenAsked();
}

void crashAsTheEndToEndRunAsks()
{
    installAsTheEndToEndRunAsks();
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// Each case runs in a program of its own, started afresh: a crash there ends only that one.
class FaultReport : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }
};

TEST_F (FaultReport, ACrashWritesItsThreadsStackAndStillEndsByItsSignal)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    // A sanitizer's build keeps the sanitizer's own report of a crash, with its stack (the
    // undefined-behaviour check names the store before the fault happens).
    EXPECT_DEATH (crashAsTheEndToEndRunAsks(), "(Sanitizer: SEGV|runtime error: store to null pointer)");
   #else
    EXPECT_EXIT (
        crashAsTheEndToEndRunAsks(),
        ::testing::KilledBySignal (SIGSEGV),
        "\\*\\*\\* fatal signal 11 \\(SIGSEGV\\) in thread [0-9]+ \"[^\"]*\"; its stack:\n.*\\(\\+0x[0-9a-f]+\\).*\\*\\*\\* end of stack");
   #endif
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

// A case's program ends by a crash or _Exit, so it never removes a home of its own: it must
// write into the home of the run that started it, which that run removes.
TEST_F (FaultReport, ACaseRunAfreshSharesTheHomeOfTheRunThatStartedIt)
{
    const std::string home = std::getenv ("HOME");
    EXPECT_EXIT (
        {
            std::fprintf (stderr, "home=[%s]\n", std::getenv ("HOME"));
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "home=\\[" + home + "\\]");
}
} // namespace
