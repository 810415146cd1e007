/*
 * Registers the player's tempo and transport values and moves notes between sequencer channels
 * through one clipboard of value trees. Copying fills the clipboard with detached copies, cutting
 * copies and then clears the channel, and pasting clears the channel and rebuilds each entry as a
 * Note. The clipboard is a plain vector, so undoing a cut or paste does not change it.
 */
#include "ClipPlayer.h"

#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"

namespace model
{
namespace
{
/** The factory of the instance; a detached player rebuilds notes with one of its own. */
data::DataGroupFactory& getNoteFactory (const data::DataGroup& group)
{
    if (auto* registry = group.getRegistry();
        registry != nullptr && registry->getFactory().getCreator (ids::note::type.toString()) != nullptr)
        return registry->getFactory();

    // Static, so the returned reference stays valid after the call.
    static data::DataGroupFactory fallback;
    fallback.registerType<Note>();
    return fallback;
}
} // namespace

ClipPlayer::ClipPlayer() : DataGroup (ids::clipPlayer::type, currentSchemaVersion)
{
    addDataValue (&bpm, true);
    addDataValue (&playbackMode, true);
    addDataValue (&playheadBeats, true);
    addDataValue (&playState, true);
    addDataValue (&hostBpmSync, true);
    addDataValue (&hostBpm, true);
    addDataValue (&hostPlayState, false);
    addDataValue (&hostBpmMultiplier, true);
    addDataValue (&muteNotes, true);
}

ClipPlayer::~ClipPlayer() = default;

juce::String ClipPlayer::getDescription() const
{
    return "Holds and controls playback of a tempo synced item.\n\nCHILDREN: SequenceClip";
}

void ClipPlayer::copyNotes (const SequenceChannel& channel)
{
    noteClipboard.clear();

    for (auto* n : channel.getNotes())
        noteClipboard.push_back (n->getValueTree().createCopy());
}

void ClipPlayer::cutNotes (SequenceChannel& channel)
{
    // Copying must come first: after the clear there would be no notes left to take.
    copyNotes (channel);

    const data::ScopedTransaction transaction (channel.getUndoManager(), "Cut notes");
    channel.clearNotes (getSenderToken());
}

void ClipPlayer::pasteNotes (SequenceChannel& channel)
{
    const data::ScopedTransaction transaction (channel.getUndoManager(), "Paste Notes");
    channel.clearNotes (getSenderToken());

    auto& factory = getNoteFactory (*this);

    for (const auto& entry : noteClipboard)
    {
        juce::String message;
        std::unique_ptr<data::DataGroup> rebuilt;
        // The copy keeps the rebuilt note from sharing its tree with the clipboard, which can then
        // be pasted again unchanged.
        data::createFromValueTree (message, factory, entry.createCopy(), getSenderToken(), rebuilt);

        // An entry that cannot be rebuilt is skipped and uses up no id.
        if (message.isNotEmpty())
            continue;

        if (auto* n = dynamic_cast<Note*> (rebuilt.get()))
        {
            // The counter advances by 2 per note: starting at 10, three notes get 10, 12 and 14
            // and it ends at 16. The id is set before the note joins the channel, so the copied id
            // never appears there.
            const int id = channel.nextUuid.getValue();
            n->uuid.setValue (id, getSenderToken());
            channel.nextUuid.setValue (id + 2, getSenderToken());
            channel.addChildGroup (std::move (rebuilt), getSenderToken());
        }
    }
}
} // namespace model
