#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace quarn_e2e
{
/** What the standalone program sounds, without a sound card: an ALSA device of the program's
    home folder (its .asoundrc) converts the output to 16-bit stereo at 48 kHz and writes it
    into a named pipe, and the program's audio settings select that device. This reads the
    pipe at the pace of real time, which also paces the program's audio thread as a sound
    card would, and keeps the peak level of what came through. */
class AudioCapture : private juce::Thread
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int numChannels = 2;
    /** The name the device has among the program's audio outputs. */
    static constexpr const char* deviceName = "Quarn capture";

    /** Writes the device's definition and the audio settings into the home folder. */
    explicit AudioCapture (const juce::File& home);
    ~AudioCapture() override;

    /** Whether the pipe could be made and is being read. */
    bool isReady() const noexcept { return pipe >= 0; }

    /** Frames that came through so far. */
    juce::int64 getFramesHeard() const noexcept { return framesHeard.load(); }

    /** The highest absolute sample value, 0 to 1, heard since the last call. */
    float takePeak() noexcept { return peak.exchange (0.0f); }

private:
    void run() override;

    juce::File pipePath;
    int pipe = -1;
    std::atomic<juce::int64> framesHeard { 0 };
    std::atomic<float> peak { 0.0f };
};
} // namespace quarn_e2e
