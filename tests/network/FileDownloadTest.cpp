/*
 * Checks which addresses may be downloaded from and that a refused one leaves no file behind, with
 * two hosts allowed in the shared settings for the length of each case.
 */
#include "network/FileDownload.h"

#include <gtest/gtest.h>

namespace
{
class FileDownload : public ::testing::Test
{
protected:
    FileDownload() { network::setDownloadSettings ({ { "samples.example.com", "127.0.0.1" }, {} }); }
    ~FileDownload() override { network::setDownloadSettings ({}); }
};

TEST_F (FileDownload, OnlyAllowedHostsOverHttpsOrLoopbackHttp)
{
    struct Case { const char* address; bool allowed; };
    // Hosts match whole and without regard to case, and a port makes no difference. A listed name
    // at the start of a longer host is refused, as are user names in the address and addresses
    // without a scheme.
    const Case cases[] {
        { "https://samples.example.com/map_Samples/kick.wav", true },
        { "https://SAMPLES.example.com:8443/kick.wav", true },
        { "http://127.0.0.1:8080/kick.wav", true },
        { "https://127.0.0.1/kick.wav", true },
        { "http://samples.example.com/kick.wav", false },
        { "https://other.example.com/kick.wav", false },
        { "https://samples.example.com.evil.test/kick.wav", false },
        { "https://user@samples.example.com/kick.wav", false },
        { "ftp://samples.example.com/kick.wav", false },
        { "file:///etc/passwd", false },
        { "samples.example.com/kick.wav", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (network::isAllowedDownload (juce::URL (c.address)), c.allowed) << c.address;
}

TEST_F (FileDownload, RefusedAddressWritesNothing)
{
    // createTempFile picks an unused name without creating the file, so a file found below could
    // only come from the download.
    const auto target = juce::File::createTempFile ("download");
    EXPECT_FALSE (network::downloadToFile (juce::URL ("https://other.example.com/kick.wav"), target, {}, {}).isSuccess());
    EXPECT_FALSE (target.exists());
}
} // namespace
