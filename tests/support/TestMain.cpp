#include "NativeWindow.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE is initialised once per test program and the main thread is its message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    quarn_test::prepareXForNativeWindows();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
