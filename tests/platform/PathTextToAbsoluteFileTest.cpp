/*
 * Checks that PathText::toAbsoluteFile gives a file for an absolute path and nothing for a
 * relative or empty one, with drive-letter paths following juce::File.
 */
#include <gtest/gtest.h>

#include "platform/PathText.h"

TEST (PathTextToAbsoluteFile, OnlyNativeAbsolutePathsNameFiles)
{
    EXPECT_EQ (platform::PathText::toAbsoluteFile ("/home/ann/kick.wav"), juce::File ("/home/ann/kick.wav"));
    EXPECT_FALSE (platform::PathText::toAbsoluteFile ("Samples/kick.wav").has_value());
    EXPECT_FALSE (platform::PathText::toAbsoluteFile ("").has_value());
    EXPECT_EQ (platform::PathText::toAbsoluteFile ("C:/Samples/kick.wav").has_value(), juce::File::isAbsolutePath ("C:/"));
}
