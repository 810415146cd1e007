/*
 * Plays samples through a fixed set of voices, created once and then passed between a free, an
 * active and a releasing list. A trigger takes a voice for each matching sample, and processing
 * renders the active and releasing voices one by one into a scratch buffer and mixes them into the
 * output. A voice's state leads and the lists follow: updateVoiceLists refiles voices whose state
 * has changed. Nothing here locks, so calls that touch the lists must not overlap.
 */
#include "audio/Sampler.h"

#include <algorithm>

namespace audio
{
Sampler::Sampler (const VoiceFactory& voiceFactory)
{
    // The lists are sized for their largest content up front, because moveVoice and trigger append
    // to them during playback. The active list gets less room, as trigger caps it.
    voices.reserve (numVoices);
    freeVoices.reserve (numVoices);
    activeVoices.reserve (maxSoundingVoices);
    releasingVoices.reserve (numVoices);
    samples.reserve (maxSamples);

    for (int i = 0; i < numVoices; ++i)
    {
        voices.emplace_back (voiceFactory());
        // The lists hold plain pointers; voices keeps ownership, and the objects stay where they
        // are.
        freeVoices.push_back (voices.back().get());
    }
}

Sampler::~Sampler()
{
    // Voices work with pointers to samples, so they are stopped before the list gives up its
    // references.
    stopAllVoices();
    samples.clear();
}

void Sampler::prepareToPlay (int newBlockSize, double newSampleRate)
{
    AudioProcessorBase::prepareToPlay (newBlockSize, newSampleRate);
    // At least one sample long, so that the chunk loop in process advances even after a block size
    // of 0.
    scratch.setSize (channelsPerOutput, std::max (1, newBlockSize));

    for (auto& voice : voices)
        voice->prepareToPlay (newBlockSize, newSampleRate);
}

void Sampler::releaseResources()
{
    stopAllVoices();
    AudioProcessorBase::releaseResources();

    for (auto& voice : voices)
        voice->releaseResources();
}

// Later entries slide down by one and keep their order. A caller looping over the list must
// therefore not advance its index after a move, and the two lists must differ.
void Sampler::moveVoice (std::vector<Voice*>& from, size_t index, std::vector<Voice*>& to)
{
    // Every list has room for all the voices it can hold, so this never allocates.
    jassert (to.size() < to.capacity());
    to.push_back (from[index]);
    from.erase (from.begin() + (std::ptrdiff_t) index);
}

// Each sample whose range contains the number gets its own voice, so one call can start several.
// True means that at least one started.
bool Sampler::trigger (int number, double velocity)
{
    auto started = false;

    for (const auto& sample : samples)
    {
        const auto range = sample->getPadRange();

        // Both ends are included: a range of 36 to 38 answers to 36, 37 and 38.
        if (number < range.lowest || number > range.highest)
            continue;

        // Runs before the new voice joins the active list, so that voice is not caught by its own
        // choke key. A key of -1 chokes nothing.
        if (sample->getChokeKey() != -1)
            chokeVoices (sample->getChokeKey());

        // Voices that ended or began releasing since the last pass would otherwise still count as
        // sounding and cause a needless steal.
        updateVoiceLists();

        // Also keeps a place free for the push_back below, as the active list has room reserved
        // for only this many.
        if ((int) activeVoices.size() >= maxSoundingVoices)
            stealOldestVoice();

        auto* voice = takeVoice();

        if (voice == nullptr)
            continue;

        voice->start (sample.get(), number, velocity);
        activeVoices.push_back (voice);
        started = true;
    }

    return started;
}

void Sampler::chokeVoices (int chokeKey)
{
    for (size_t i = 0; i < activeVoices.size();)
    {
        auto* voice = activeVoices[i];
        const auto* sample = voice->getSample();

        if (sample == nullptr || sample->getChokeKey() != chokeKey)
        {
            ++i;
            continue;
        }

        // Only a playing voice is switched; one that has already gone idle must not be revived. It
        // is still moved, and the next updateVoiceLists frees it.
        if (voice->getState() == Voice::playing)
            voice->setState (Voice::releasing);

        moveVoice (activeVoices, i, releasingVoices);
    }
}

void Sampler::stealOldestVoice()
{
    // New voices are appended and moves keep the order, so the front is the oldest. The list must
    // not be empty.
    auto* voice = activeVoices.front();

    if (voice->getState() == Voice::playing)
        voice->setState (Voice::releasing);

    moveVoice (activeVoices, 0, releasingVoices);
}

// Prefers a free voice, then cuts off the one that has been in the releasing list longest. The
// returned voice is in no list, so the caller has to file it. Null means both lists were empty.
Voice* Sampler::takeVoice()
{
    if (! freeVoices.empty())
    {
        auto* voice = freeVoices.back();
        freeVoices.pop_back();
        return voice;
    }

    if (! releasingVoices.empty())
    {
        auto* voice = releasingVoices.front();
        releasingVoices.erase (releasingVoices.begin());

        if (voice->getState() != Voice::idle)
        {
            voice->setState (Voice::idle);
            voice->reset();
        }

        return voice;
    }

    return nullptr;
}

void Sampler::updateVoiceLists()
{
    // The index stays put after a move: if the second of three voices is idle, the third slides
    // into index 1 and is examined next.
    for (size_t i = 0; i < activeVoices.size();)
    {
        switch (activeVoices[i]->getState())
        {
            case Voice::releasing: moveVoice (activeVoices, i, releasingVoices); break;
            case Voice::idle:      moveVoice (activeVoices, i, freeVoices); break;
            case Voice::playing:   ++i; break;
        }
    }

    for (size_t i = 0; i < releasingVoices.size();)
    {
        if (releasingVoices[i]->getState() == Voice::idle)
            moveVoice (releasingVoices, i, freeVoices);
        else
            ++i;
    }
}

// Passes the event on to matching voices without changing states or lists itself; a voice that
// reacts by changing state is refiled by a later updateVoiceLists.
void Sampler::noteOff (int number)
{
    for (auto* list : { &activeVoices, &releasingVoices })
        for (auto* voice : *list)
            if (voice->getState() != Voice::idle && voice->getNote() == number && voice->getImpl() != nullptr)
                voice->getImpl()->noteOff (number);
}

void Sampler::process (const AudioBufferRegion& region, const TransportSnapshot* position)
{
    // Unprepared (or released) voices have no buffers to render with.
    if (! isPrepared() || region.buffer == nullptr || region.numSamples <= 0 || scratch.getNumSamples() <= 0)
        return;

    // Blocks longer than prepared render in pieces the scratch buffer holds.
    const auto chunkLength = scratch.getNumSamples();

    // With 512 samples prepared, a region of 1200 is rendered as 512, 512 and 176.
    for (int done = 0; done < region.numSamples; done += chunkLength)
        renderChunk (*region.buffer, region.startSample + done,
                     std::min (chunkLength, region.numSamples - done), position);
}

void Sampler::renderChunk (juce::AudioBuffer<float>& output, int start, int count, const TransportSnapshot* position)
{
    const AudioBufferRegion scratchRegion { &scratch, 0, count };

    for (auto* list : { &activeVoices, &releasingVoices })
    {
        for (auto* voice : *list)
        {
            // Read before rendering: a voice that finishes in this block lets go of its sample.
            const auto* sample = voice->getSample();
            const auto outputChannel = sample != nullptr ? sample->getOutputChannel() : 0;

            // The scratch buffer is shared by all voices, so each one is mixed before the next is
            // rendered.
            const auto gains = voice->renderForMix (scratchRegion, position);
            mixVoice (output, outputChannel, start, count, gains);
        }
    }

    // Left until both loops are done, because moving voices earlier would change the lists being
    // iterated.
    updateVoiceLists();
}

// Both values collapse to two cases: 1 or less means mono, anything larger means
// channelsPerOutput.
void Sampler::setOutputLayout (int channelMode, int mainBusChannels) noexcept
{
    outputChannelMode = channelMode <= 1 ? 1 : channelsPerOutput;
    mainOutputChannels = mainBusChannels <= 1 ? 1 : channelsPerOutput;
}

void Sampler::mixVoice (juce::AudioBuffer<float>& output, int outputChannel, int start, int count, Voice::SideGains gains)
{
    const auto numOutputChannels = output.getNumChannels();
    if (numOutputChannels <= 0)
        return;

    // A bus the buffer does not have (the host disabled it) plays on the first bus.
    auto first = outputChannel <= 0 ? 0 : mainOutputChannels + channelsPerOutput * (outputChannel - 1);
    // The main bus comes first and the others follow at equal width. With two channels per output
    // and a stereo main bus, output 3 starts at channel 6 and needs 8 channels in the buffer.
    auto width = outputChannel <= 0 ? mainOutputChannels : channelsPerOutput;

    if (outputChannel < 0 || first + width > numOutputChannels)
    {
        first = 0;
        width = std::min (mainOutputChannels, numOutputChannels);
    }

    // Needs both a stereo mode and a full-width bus; otherwise the sides are summed into one
    // channel.
    if (outputChannelMode == channelsPerOutput && width == channelsPerOutput)
    {
        output.addFrom (first, start, scratch, 0, 0, count, gains[0]);
        output.addFrom (first + 1, start, scratch, 1, 0, count, gains[1]);
        return;
    }

    // Mono: both sides at half level into the bus's first channel, so a centred sound keeps
    // its level.
    output.addFrom (first, start, scratch, 0, 0, count, 0.5f * gains[0]);
    output.addFrom (first, start, scratch, 1, 0, count, 0.5f * gains[1]);
}

// Immediate stopping silences and frees voices in both lists. Otherwise active voices are only
// sent into release, and those already releasing run on. The pointer is just compared, never
// dereferenced.
void Sampler::stopVoicesOfSample (const SampleBase* sample, bool immediately)
{
    for (size_t i = 0; i < activeVoices.size();)
    {
        auto* voice = activeVoices[i];

        if (voice->getSample() != sample)
        {
            ++i;
            continue;
        }

        if (immediately)
        {
            voice->setState (Voice::idle);
            voice->reset();
            moveVoice (activeVoices, i, freeVoices);
        }
        else
        {
            if (voice->getState() == Voice::playing)
                voice->setState (Voice::releasing);

            moveVoice (activeVoices, i, releasingVoices);
        }
    }

    if (! immediately)
        return;

    for (size_t i = 0; i < releasingVoices.size();)
    {
        auto* voice = releasingVoices[i];

        if (voice->getSample() != sample)
        {
            ++i;
            continue;
        }

        voice->setState (Voice::idle);
        voice->reset();
        moveVoice (releasingVoices, i, freeVoices);
    }
}

void Sampler::stopAllVoices()
{
    for (auto* list : { &activeVoices, &releasingVoices })
    {
        while (! list->empty())
        {
            // Working from the back means that no remaining entries have to be shifted.
            auto* voice = list->back();
            voice->setState (Voice::idle);
            voice->reset();
            moveVoice (*list, list->size() - 1, freeVoices);
        }
    }
}

bool Sampler::addSample (SampleBase::Ptr sample)
{
    // Refusing at capacity keeps push_back from reallocating. Duplicates are not filtered: a
    // sample added twice is triggered twice.
    if (sample == nullptr || samples.size() >= samples.capacity())
        return false;

    samples.push_back (std::move (sample));
    return true;
}

// Removes the first match and ignores an unknown pointer. Voices playing the sample are not
// touched; stopVoicesOfSample handles those.
void Sampler::removeSample (const SampleBase* sample)
{
    const auto found = std::find_if (samples.begin(), samples.end(),
                                     [sample] (const SampleBase::Ptr& entry) { return entry.get() == sample; });

    // Erasing keeps the reserved storage, so the list never reallocates while playing.
    if (found != samples.end())
        samples.erase (found);
}
} // namespace audio
