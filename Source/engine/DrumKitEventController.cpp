/*
 * Turns pad presses into half-second MIDI notes. The message half subscribes to each sample's
 * trigger request and pushes the pad onto the message-to-audio queue. The audio half then collects
 * the note events in a pending buffer, which renderNoteOffs merges into the block once per block.
 * One countdown per note, in samples, decides when its note-off is due.
 */
#include "DrumKitEventController.h"

#include "audio/ControllerManager.h"
#include "model/Sample.h"

#include <algorithm>

namespace engine
{
DrumKitEventControllerAudio::DrumKitEventControllerAudio (audio::ControllerManager& managerToUse)
    : manager (managerToUse)
{
    // Reserved up front so that adding events on the audio thread need not allocate within this
    // size; clear() keeps the storage.
    pendingEvents.ensureSize (pendingBytes);
}

int DrumKitEventControllerAudio::getNoteLength() const noexcept
{
    const auto rate = manager.getAudioSampleRate();
    // Written as a negation so that a NaN rate takes the fallback too.
    if (! (rate > 0.0))
        return lengthWithoutSampleRate;

    const auto length = static_cast<int> (rate * 0.5);
    // A length of zero would read as a silent note in noteOffCountdowns.
    return length > 0 ? length : shortestLength;
}

void DrumKitEventControllerAudio::addNote (bool on, int note)
{
    const auto channelByte = juce::jlimit (0, 15, midiChannel - 1);
    const auto velocityByte = on ? juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)) : 0;
    const juce::uint8 bytes[3] = { (juce::uint8) ((on ? 0x90 : 0x80) | channelByte), (juce::uint8) note,
                                   (juce::uint8) velocityByte };
    pendingEvents.addEvent (bytes, 3, 0);
}

void DrumKitEventControllerAudio::triggerPad (int pad)
{
    const auto note = pad + firstPadNote;
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    // numSoundingNotes equals the number of countdowns above zero, so a repeated press restarts
    // the countdown without counting the note again.
    auto& countdown = noteOffCountdowns[(size_t) note];

    // Pressing a sounding pad again ends its note first.
    if (countdown > 0)
        addNote (false, note);
    else
        ++numSoundingNotes;

    countdown = getNoteLength();
    addNote (true, note);
}

void DrumKitEventControllerAudio::renderNoteOffs (int numSamples, juce::MidiBuffer& blockMidi)
{
    // An empty block has no sample to carry the events: they wait for the next one.
    if (numSamples <= 0)
        return;

    if (numSoundingNotes > 0)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& countdown = noteOffCountdowns[(size_t) note];
            if (countdown <= 0)
                continue;

            // At 48000 Hz a note lasts 24000 samples; with blocks of 512, 448 remain after 46
            // blocks, so the note-off goes at the start of the 47th.
            const auto remaining = countdown - numSamples;
            countdown = std::max (remaining, 0);

            if (remaining <= 0)
            {
                addNote (false, note);
                --numSoundingNotes;
            }
        }
    }

    blockMidi.addEvents (pendingEvents, 0, numSamples, 0);
    pendingEvents.clear();
}

//==============================================================================
DrumKitEventControllerMain::DrumKitEventControllerMain (audio::ControllerManager& managerToUse, data::DataGroup& modelRoot)
    : manager (managerToUse),
      root (modelRoot),
      audio (std::make_shared<DrumKitEventControllerAudio> (managerToUse))
{
    sampleWatcher = std::make_unique<data::DataGroupPathWatcher<model::Sample>> (
        root, "Application.DrumKit.Sample", [this] (model::Sample& sample) { onSampleAdded (sample); },
        [this] (model::Sample& sample) { onSampleRemoved (sample); });
}

DrumKitEventControllerMain::~DrumKitEventControllerMain()
{
    // The watcher goes first so that no sample is added during teardown, then the callbacks that
    // hold a raw pointer to the audio half.
    sampleWatcher.reset();
    sampleSubscriptions.clear();
    audio.reset();
}

void DrumKitEventControllerMain::onSampleAdded (model::Sample& sample)
{
    if (sampleSubscriptions.find (&sample) != sampleSubscriptions.end())
        return;

    const auto* parent = sample.getParentGroup();
    const auto pad = parent != nullptr ? parent->indexOfChildOfType<model::Sample> (&sample) : -1;
    auto& queue = manager.getMessageToAudioQueue();
    auto* audioHalf = audio.get();

    // The pad index is captured by value, as it stood when the sample was added.
    sample.onTriggerRequested.addToHandleList (sampleSubscriptions[&sample],
                                               [&queue, audioHalf, pad]
                                               { queue.push (audioHalf, &DrumKitEventControllerAudio::triggerPad, pad); },
                                               &ownerTag);
}

void DrumKitEventControllerMain::onSampleRemoved (model::Sample& sample)
{
    sampleSubscriptions.erase (&sample);
}
} // namespace engine
