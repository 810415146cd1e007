/*
 * Checks the two-line device description, then the host name reader behind it, which takes the
 * system call as a function so that fake answers can be fed in.
 */
#include "online/DeviceDescription.h"
#include "platform/HostName.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (DeviceDescription, IsTheHostNameAndThePlatformOnTwoLines)
{
    const auto description = online::getDeviceDescription();
    const auto lines = juce::StringArray::fromLines (description);

    ASSERT_EQ (lines.size(), 2) << description;
    EXPECT_EQ (lines[0], platform::getHostName());
    EXPECT_FALSE (lines[0].isEmpty());
    EXPECT_EQ (lines[1], "Linux (Desktop)");
    // The first newline comes right after the host name, so nothing else stands between the two
    // lines.
    EXPECT_EQ (description.indexOfChar ('\n'), lines[0].length());
    EXPECT_FALSE (description.endsWithChar ('\n'));
    EXPECT_FALSE (description.containsChar ('\r'));
}

TEST (DeviceDescription, HostNamesTheSystemCannotGiveWholeAreEmpty)
{
    const auto answer = [] (const char* name, int result)
    {
        return [name, result] (char* buffer, std::size_t size)
        {
            // strncpy writes no terminating zero when the name fills the buffer, so a cut-off name
            // reaches the reader unterminated.
            std::strncpy (buffer, name, size);
            return result;
        };
    };
    // The limit lies between these two: 126 characters are returned whole, while 127 give an empty
    // name rather than a shortened one.
    const std::string longest (126, 'a');
    const std::string tooLong (127, 'b');
    const std::string farTooLong (300, 'c');

    EXPECT_EQ (platform::readHostName (answer ("PC-7", 0)), "PC-7");
    EXPECT_EQ (platform::readHostName (answer (longest.c_str(), 0)), juce::String (longest));
    EXPECT_EQ (platform::readHostName (answer (tooLong.c_str(), 0)), "");
    EXPECT_EQ (platform::readHostName (answer (farTooLong.c_str(), 0)), "");
    EXPECT_EQ (platform::readHostName (answer ("", -1)), "");
    EXPECT_EQ (platform::readHostName (answer ("partial", -1)), "");
}
