#pragma once

#include "audio/AudioProcessorBase.h"
#include "data/CallbackList.h"
#include "engine/SequencePlayerData.h"
#include "model/ClipPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>

namespace audio
{
class ControllerManager;
} // namespace audio

namespace engine
{
/** The step sequencer's engine controller. Main follows the clip player of the model on the
    message thread and turns every change into queued calls for Audio, which keeps its own
    copy of the channels' note events and writes the events of every block, sample-accurately,
    into a MIDI buffer. A clip that Main binds reaches Audio whole, as one prebuilt table of
    events, however many notes it has. Audio reports the host's transport, the play position
    and recorded notes back to Main, which writes them into the model.

    Each model channel bound gets a source number of its own; events are known to Audio by
    slot, source and note id, since several channels may play one slot.

    The two halves share nothing: the controller manager's two queues are the only path. */
class SequencePlayer : public audio::AudioProcessorBase
{
public:
    using SequenceData = engine::SequenceData;

    enum class HostSyncType : int
    {
        SongPosition = 0,
        AudioPosition = 1
    };

    static constexpr const char* newSequenceCommand = "Application.ClipPlayer.SequenceClip.new_sequence";

    class Audio;

    /** The message-thread half. A change that finds the queue to the audio half full is not
        lost: once the audio half has caught up, Main sends the clip player's whole state and
        a new table again. */
    class Main : private juce::Timer
    {
    public:
        static constexpr int resyncIntervalMilliseconds = 20;
        /** Differs from every source and from -1 (none), so that every slot is sent again. */
        static constexpr int unknownRecordSource = -2;

        Main (audio::ControllerManager& manager, SequencePlayer& owner);
        ~Main() override;

        /** Sends the clip player's whole state, its clip and its notes to the audio half, and
            follows every later change. */
        void setClipPlayer (model::ClipPlayer& clipPlayer);
        void clearClipPlayer();

        model::ClipPlayer* getClipPlayer() const noexcept { return clipPlayer; }
        model::SequenceClip* getClip() const noexcept { return clip; }

        // Reports of the audio half, run from the audio-to-message queue.
        void onHostPlayState (model::ClipPlayer::PlayState state);
        void onHostBpm (double bpm);
        void onPlayheadBeats (double beats);
        void onNoteRecorded (int slot, int source, int id, int noteNumber, float velocity, int start, int end);
        void generateNewSequence();

        /** The tag of Main's subscriptions and the sender of its model writes. */
        const void* getOwnerToken() const noexcept { return &ownerToken; }

    private:
        struct ChannelWatch
        {
            data::CallbackHandles handles;
            int slot = -1;
            int source = -1;
        };

        struct NoteWatch
        {
            data::CallbackHandles handles;
            float lastVelocity = 0.0f;
            bool followsEnd = false;
        };

        template <typename... Args, typename... Values>
        void queue (void (Audio::*function) (Args...), Values&&... values);
        void timerCallback() override;

        /** The slot of the table being built while a clip is bound, or null when the change
            must travel as a queued call. */
        SequenceData::SequenceChannel* tableSlot (int slot) const noexcept;
        void setChannelLength (int slot, double lengthBeats);
        void setChannelNudge (int slot, double nudge);
        void insertEvent (int slot, int source, int id, const juce::MidiMessage& message, int tick);
        void updateRecordSources();

        void bindClip (model::SequenceClip& newClip);
        void unbindClip();
        void watchChannel (model::SequenceChannel& channel);
        void dropChannelWatch (model::SequenceChannel& channel);
        void noteAdded (model::SequenceChannel& channel, model::Note& note);
        void noteRemoved (model::SequenceChannel& channel, model::Note& note);
        static juce::MidiMessage makeNoteOff (int slot, const model::Note& note);
        void sendNoteEvents (int slot, int source, model::Note& note);
        void watchNote (model::Note& note, int slot, int source);
        int sourceOf (model::SequenceChannel& channel) const;
        void retarget (model::SequenceChannel& channel, ChannelWatch& watch, int newSlot);

        audio::ControllerManager& controllerManager;
        SequencePlayer& player;
        model::ClipPlayer* clipPlayer = nullptr;
        model::SequenceClip* clip = nullptr;
        data::CallbackHandles clipPlayerHandles;
        data::CallbackHandles clipHandles;
        std::unordered_map<model::SequenceChannel*, std::unique_ptr<ChannelWatch>> channelWatches;
        std::unordered_map<model::Note*, NoteWatch> noteWatches;
        SequenceData::Ptr tableBeingBuilt;
        int nextSource = 0;
        bool resyncPending = false;
        std::array<int, SequenceData::numChannels> recordSources;
        const char ownerToken = 0;

        JUCE_DECLARE_NON_COPYABLE (Main)
    };

    /** The audio-thread half. Apart from construction and destruction everything here runs
        on the audio thread, and none of it allocates, frees or locks. */
    class Audio : public audio::AudioProcessorBase
    {
    public:
        static constexpr int outputBufferBytes = 3080;
        static constexpr float reportPeriodSeconds = 0.033333335f;
        static constexpr int firstPadNote = 36;

        Audio (audio::ControllerManager& manager, SequencePlayer& owner);
        ~Audio() override;

        void prepareToPlay (int newBlockSize, double newSampleRate) override;
        void process (const audio::AudioBufferRegion&, const TransportSnapshot*) override {}
        void releaseResources() override;

        /** Once per block, after the queued calls ran: follows the host, flushes pending
            note-offs, advances and returns this block's events. */
        juce::MidiBuffer& renderEvents (const TransportSnapshot& transport);

        /** After renderEvents. While record is armed, records the incoming pad notes into
            the channels, adds to passThrough the notes that must sound at once and returns
            true: the caller then uses passThrough as the block's MIDI. Returns false, and
            does nothing, while record is not armed. */
        bool recordIncomingMidi (const juce::MidiBuffer& incoming, juce::MidiBuffer& passThrough);

        // Queued calls of the message half.
        void setBpm (double newBpm);
        void setPlaying (bool shouldPlay);
        void setHostSync (bool shouldSync);
        void setHostSyncType (HostSyncType newType);
        void setTempoMultiplier (double newMultiplier);
        void rewind (bool shouldReport);
        void setMuteNotes (bool shouldMute);
        void setTicksPerBeat (int newTicksPerBeat);
        void setClipLength (int newLengthBeats);
        void setPolyrhythmResetLength (double newLengthBeats);
        void setShuffle (double newShuffle);
        void setRecordArmed (bool shouldRecord);
        void setStepResolution (int newStepResolution);
        void setChannelLength (int slot, double lengthBeats);
        void setChannelNudge (int slot, double nudge);
        void clearChannel (int slot);
        void rotateChannel (int slot, int source, int ticks);
        void insertEvent (int slot, int source, int id, juce::MidiMessage message, int tick);
        void removeEvent (int slot, int source, int id);
        void setEventVelocity (int slot, int source, int id, float velocity);
        /** The source whose channel takes the notes recorded on the slot; -1 for none. */
        void setRecordSource (int slot, int source);
        /** Replaces every slot with a table built on the message thread; the old table goes
            back to the garbage collector, which holds a reference to both. */
        void adoptSequenceData (SequenceData::Ptr newData);

        double getClipPosition() const noexcept { return clipPosition; }
        double getCyclePosition() const noexcept { return cyclePosition; }
        bool isPlaying() const noexcept { return playing; }
        bool isHostSyncOn() const noexcept { return hostSync; }
        int getReportInterval() const noexcept { return reportInterval; }
        const SequenceData& getSequenceData() const noexcept { return *sequenceData; }

    private:
        template <typename... Args, typename... Values>
        void report (void (Main::*function) (Args...), Values&&... values);

        void synchroniseWithHost (const TransportSnapshot& transport);
        void relocate (const TransportSnapshot& transport);
        void flushPendingNoteOffs();
        void advance (const TransportSnapshot& transport);
        void emitBlock (double blockTicks, double preRoll, double samplesPerTick, double cycleTicks);
        void reportPosition (const TransportSnapshot& transport, bool wholeBlockPreRoll);
        double getPlayTempo() const noexcept;
        double getCycleTicks() const noexcept;
        int getRecordGrid() const noexcept;
        void seekAll (double tick, SequenceData::SequenceChannel::SeekStart start) noexcept;

        audio::ControllerManager& controllerManager;
        SequencePlayer& player;
        double clipPosition = 0.0;
        double cyclePosition = 0.0;
        double clipPositionSamples = 0.0;
        juce::MidiBuffer output;
        SequenceData::Ptr sequenceData;
        std::array<int, SequenceData::numChannels> recordSources;
        bool playing = false;
        bool recordArmed = false;
        bool notesMuted = false;
        double tempo = -1.0;
        int ticksPerBeat = -1;
        int clipLength = -1;
        int stepResolution = -1;
        double polyrhythmResetLength = -1.0;
        bool hostSync = false;
        HostSyncType hostSyncType = HostSyncType::SongPosition;
        float reportPeriod = reportPeriodSeconds;
        int reportInterval = -1;
        int samplesSinceReport = 0;
        bool notesOffPending = false;
        double lastHostTempo = -1.0;
        double tempoMultiplier = 1.0;
        double effectiveHostTempo = -1.0;
        static constexpr int unknownHostPlayState = -1;
        int lastHostPlayState = unknownHostPlayState;

        JUCE_DECLARE_NON_COPYABLE (Audio)
    };

    /** hostSyncAvailable is false in the standalone wrapper, where there is no host to follow. */
    SequencePlayer (audio::ControllerManager& manager, bool hostSyncAvailable);
    ~SequencePlayer() override;

    void prepareToPlay (int newBlockSize, double newSampleRate) override;
    void process (const audio::AudioBufferRegion&, const TransportSnapshot*) override {}
    void releaseResources() override;

    Main& getMain() noexcept { return main; }
    Audio& getAudio() noexcept { return audio; }
    bool isHostSyncAvailable() const noexcept { return hostSyncAvailable; }

private:
    audio::ControllerManager& controllerManager;
    const bool hostSyncAvailable;
    Main main;
    Audio audio;

    JUCE_DECLARE_NON_COPYABLE (SequencePlayer)
};
} // namespace engine
