#pragma once

#include "SequenceClip.h"

namespace model
{
/** Playback state of the sequencer (tempo, transport, host sync), its clip and the note
    clipboard shared by all channels. Message thread only. */
class ClipPlayer : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    enum PlayState : int
    {
        stopped = 0,
        playing = 1
    };

    ClipPlayer();
    ~ClipPlayer() override;

    juce::String getDescription() const override;

    /** The clipboard becomes copies of the channel's notes. */
    void copyNotes (const SequenceChannel& channel);

    /** Copies, then clears the channel as the undo step "Cut notes". */
    void cutNotes (SequenceChannel& channel);

    /** Replaces the channel's notes by the clipboard, with fresh ids, as the undo step
        "Paste Notes"; the clipboard keeps its notes. */
    void pasteNotes (SequenceChannel& channel);

    data::DataValue bpm { ids::clipPlayer::bpm, 120.0, 0, std::make_unique<data::Limits> (20.0f, 999.0f, 0.1f) };
    data::DataValue playbackMode { ids::clipPlayer::playbackMode, 1 };
    data::DataValue playheadBeats { ids::clipPlayer::playheadBeats, 0.0, 1 };
    data::DataValue playState { ids::clipPlayer::playState, stopped, 1 };
    data::DataValue hostBpmSync { ids::clipPlayer::hostBpmSync, true, 1 };
    data::DataValue hostBpm { ids::clipPlayer::hostBpm, 120.0, 1,
                              std::make_unique<data::Limits> (minStoredTempo, maxStoredTempo, 0.0f) };
    data::DataValue hostPlayState { ids::clipPlayer::hostPlayState, -1, 1 };
    data::DataValue hostBpmMultiplier { ids::clipPlayer::hostBpmMultiplier, 1.0, 1,
                                        std::make_unique<data::Limits> (0.125f, 8.0f, 0.0f) };
    data::DataValue muteNotes { ids::clipPlayer::muteNotes, false, 1 };

    /** Deep copies of note trees; never stored. */
    std::vector<juce::ValueTree> noteClipboard;
};
} // namespace model
