#include "AudioCapture.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn_e2e
{
namespace
{
constexpr int bytesPerFrame = AudioCapture::numChannels * 2;

juce::String makeDeviceDefinition (const juce::File& pipe)
{
    // The plug converts whatever the program chooses into the one format read here; the null
    // device behind the file plug-in discards the sound once it is in the pipe.
    return juce::String ("pcm.quarn_capture {\n"
                         "    type plug\n"
                         "    slave { pcm \"quarn_capture_file\" format S16_LE channels 2 rate 48000 }\n"
                         "    hint { show on description \"")
           + AudioCapture::deviceName
           + "\" }\n"
             "}\n"
             "pcm.quarn_capture_file {\n"
             "    type file\n"
             "    slave.pcm \"null\"\n"
             "    file \""
           + pipe.getFullPathName()
           + "\"\n"
             "    format \"raw\"\n"
             "}\n";
}

void writeAudioSettings (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (wrapperSettings, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", AudioCapture::deviceName);
    setup.setAttribute ("audioInputDeviceName", "");
    setup.setAttribute ("audioDeviceRate", AudioCapture::sampleRate);
    settings.setValue ("audioSetup", &setup);
    settings.saveIfNeeded();
}
} // namespace

AudioCapture::AudioCapture (const juce::File& home) : juce::Thread ("audio capture")
{
    pipePath = home.getChildFile ("audio.pipe");
    pipePath.deleteFile();
    if (::mkfifo (pipePath.getFullPathName().toRawUTF8(), 0600) != 0)
        return;

    home.getChildFile (".asoundrc").replaceWithText (makeDeviceDefinition (pipePath));
    home.getChildFile (".config").createDirectory();
    writeAudioSettings (home.getChildFile (".config/Quarn.settings"));

    // Open for reading and writing: neither end then waits for the other, and the program
    // may close and reopen its device without this reader seeing the end of the stream.
    pipe = ::open (pipePath.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    if (pipe >= 0)
        startThread();
}

AudioCapture::~AudioCapture()
{
    stopThread (5000);
    if (pipe >= 0)
        ::close (pipe);
}

void AudioCapture::run()
{
    constexpr juce::int64 mostFramesBehind = sampleRate / 5;
    auto start = juce::Time::getMillisecondCounterHiRes();
    std::array<char, 4800 * bytesPerFrame> buffer {};
    int pending = 0;

    while (! threadShouldExit())
    {
        // No faster than real time, or the program's audio thread would run ahead of the clock.
        // A quiet pipe (before the device opens, or while it reopens) earns no credit beyond a
        // sound card's buffer, or the program would race through it afterwards.
        const auto elapsedFrames = static_cast<juce::int64> ((juce::Time::getMillisecondCounterHiRes() - start) * sampleRate / 1000.0);
        const auto behind = elapsedFrames - framesHeard.load();
        if (behind > mostFramesBehind)
            start += static_cast<double> (behind - mostFramesBehind) * 1000.0 / sampleRate;

        const auto allowedFrames = std::min<juce::int64> (std::min (behind, mostFramesBehind), 4800);
        if (allowedFrames <= 0)
        {
            wait (5);
            continue;
        }

        pollfd descriptor { pipe, POLLIN, 0 };
        if (::poll (&descriptor, 1, 20) <= 0)
            continue;

        const auto wanted = static_cast<size_t> (allowedFrames * bytesPerFrame - pending);
        const auto got = ::read (pipe, buffer.data() + pending, wanted);
        if (got <= 0)
            continue;

        const auto available = pending + static_cast<int> (got);
        const auto frames = available / bytesPerFrame;
        auto loudest = 0;
        for (int i = 0; i < frames * numChannels; ++i)
        {
            juce::int16 sample;
            std::memcpy (&sample, buffer.data() + i * 2, 2);
            loudest = std::max (loudest, std::abs (static_cast<int> (sample)));
        }

        pending = available - frames * bytesPerFrame;
        std::memmove (buffer.data(), buffer.data() + frames * bytesPerFrame, static_cast<size_t> (pending));
        framesHeard += frames;

        const auto level = static_cast<float> (loudest) / 32768.0f;
        auto previous = peak.load();
        while (level > previous && ! peak.compare_exchange_weak (previous, level))
        {
        }
    }
}
} // namespace quarn_e2e
