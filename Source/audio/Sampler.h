#pragma once

#include "audio/SampleBase.h"
#include "audio/Voice.h"

#include <functional>
#include <memory>
#include <vector>

namespace audio
{
/** Plays engine samples on a fixed pool of voices and mixes each voice into the stereo bus
    its sample names. Everything but construction and destruction runs on the audio thread,
    and nothing there allocates: the pool and every list have their full size from the start. */
class Sampler : public AudioProcessorBase
{
public:
    using VoiceFactory = std::function<Voice*()>;

    static constexpr int numVoices = 48;
    static constexpr int maxSoundingVoices = 32;
    static constexpr int channelsPerOutput = 2;

    /** Room for one engine sample per trigger number; addSample refuses more. */
    static constexpr int maxSamples = 128;

    explicit Sampler (const VoiceFactory& voiceFactory);
    ~Sampler() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void releaseResources() override;
    void process (const AudioBufferRegion& region, const TransportSnapshot* position) override;

    /** Starts one voice for every sample whose pad range holds the number; true when any did. */
    bool trigger (int number, double velocity);
    void noteOff (int number);

    void stopVoicesOfSample (const SampleBase* sample, bool immediately);
    void stopAllVoices();

    /** False when the list is full; the list never grows. */
    bool addSample (SampleBase::Ptr sample);
    void removeSample (const SampleBase* sample);
    int getNumSamples() const noexcept { return (int) samples.size(); }
    SampleBase* getSample (int index) const noexcept { return samples[(size_t) index].get(); }

    bool isPlaying() const noexcept { return ! activeVoices.empty() || ! releasingVoices.empty(); }

    /** Audio thread. How voices reach the output buffer: with channelMode 1 every voice is
        folded to mono (the mean of its two sides) into the first channel of its bus, with 2
        it plays in stereo on a stereo bus (folded to mono on a mono one). mainBusChannels is the first bus's channel count (1 or 2);
        every later bus has two channels, so a mono first bus moves them all down by one. */
    void setOutputLayout (int channelMode, int mainBusChannels) noexcept;
    int getOutputChannelMode() const noexcept { return outputChannelMode; }

    Voice* getVoice (int index) const noexcept { return voices[(size_t) index].get(); }
    const std::vector<Voice*>& getFreeVoices() const noexcept { return freeVoices; }
    const std::vector<Voice*>& getActiveVoices() const noexcept { return activeVoices; }
    const std::vector<Voice*>& getReleasingVoices() const noexcept { return releasingVoices; }

private:
    void chokeVoices (int chokeKey);
    void stealOldestVoice();
    Voice* takeVoice();
    void updateVoiceLists();
    void renderChunk (juce::AudioBuffer<float>& output, int start, int count, const TransportSnapshot* position);
    void mixVoice (juce::AudioBuffer<float>& output, int outputChannel, int start, int count, Voice::SideGains gains);

    static void moveVoice (std::vector<Voice*>& from, size_t index, std::vector<Voice*>& to);

    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<Voice*> freeVoices;
    std::vector<Voice*> activeVoices;
    std::vector<Voice*> releasingVoices;
    std::vector<SampleBase::Ptr> samples;
    juce::AudioBuffer<float> scratch;
    int outputChannelMode = channelsPerOutput;
    int mainOutputChannels = channelsPerOutput;
};
} // namespace audio
