/*
 * Renders a clip to standard MIDI files on a background thread. The constructor takes a private
 * copy of the clip, and render() checks it, prepares the folder and branches to one mixdown or to
 * one file per channel. Both paths end in writeMidiFile, which lets the clip export into memory,
 * reads that back, translates the notes and writes the result to disk. Errors travel up as
 * juce::Result, and the paths of finished files collect in filesWritten.
 */
#include "MidiRenderThread.h"

#include "ExportFiles.h"
#include "ModelCopies.h"
#include "model/ExportPathConfigModel.h"
#include "model/SequenceClip.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace export_
{
namespace
{
// Pad 0 sits on this note in the clip's own export, so mapNotes subtracts it to get the pad: note
// 38 is pad 2.
constexpr int noteOfFirstPad = 36;

// A host shows the track name on the imported clip, so it carries the clip's own name rather than
// the file's, which the template may have dressed with tempo and numbers.
juce::String clipTrackName (const model::SequenceClip& clip)
{
    const auto name = clip.name.getValue().toString();
    return name.isEmpty() ? juce::String (MidiRenderThread::fallbackName) : name;
}
} // namespace

MidiRenderThread::MidiRenderThread (const model::SequenceClip& sourceClip, const juce::String& folder,
                                    const std::vector<std::uint64_t>& skipped, MidiRenderSettings renderSettings)
    : RenderThreadBase ("MIDI render"),
      clip (export_::copyClip (sourceClip)),
      targetFolder (folder),
      skippedChannels (skipped),
      settings (std::move (renderSettings))
{
    // A constructor has no result to return, so a failed copy stays null here and render() reports
    // it.
    if (clip == nullptr)
        return;

    // The tempo has to come through the source clip, because the detached copy has no clip player
    // as its parent.
    export_::applyEffectiveTempo (sourceClip, *clip);

    // Only the copy loses its shuffle; the live clip keeps its value.
    if (! settings.includeShuffle)
        clip->globalShuffle.resetToDefault (nullptr);
}

MidiRenderThread::~MidiRenderThread()
{
    // The render must end before the members it reads go.
    signalThreadShouldExit();
    // -1 waits without a time limit. In this class only renderStems looks at the exit request,
    // before each channel it would write.
    waitForThreadToExit (-1);
}

juce::Result MidiRenderThread::render (juce::StringArray& filesWritten)
{
    if (clip == nullptr)
        return juce::Result::fail ("Internal error: No sequence data to render");

    // Checked before the folder is prepared, so a clip with unusable timing fails first.
    if (const auto timing = export_::checkTiming (*clip); timing.failed())
        return timing;

    if (const auto prepared = export_::prepareTargetFolder (targetFolder); prepared.failed())
        return prepared;

    const juce::File folder (targetFolder);

    const auto name = export_::sequenceFileName (*clip, fallbackName);
    const auto tempo = export_::tempoText (clip->bpmOriginal.getValue());

    switch (settings.stems)
    {
        case 0: return renderMixdown (folder, name, tempo, filesWritten);
        case 1: return renderStems (folder, name, tempo, filesWritten);
        default: return juce::Result::fail ("Unknown output type");
    }
}

juce::Result MidiRenderThread::renderMixdown (const juce::File& folder, const juce::String& name,
                                              const juce::String& tempo, juce::StringArray& filesWritten)
{
    // A mixdown belongs to no single channel, so it passes an empty category and -1 where
    // renderStems passes a channel number.
    const auto expanded = model::ExportPathConfigModel::expandTemplate (settings.fileNameTemplate, ".mid", name, tempo, {}, -1);
    // If the name is taken, JUCE picks a free numbered one, so an earlier export is not
    // overwritten.
    const auto file = export_::fileInFolder (folder, expanded).getNonexistentSibling (true);

    std::vector<int> leaveOut;
    // Positions are 64-bit but the exporter takes int. Limiting them keeps a huge one from
    // wrapping onto a real channel: 4294967296 would narrow to 0 and silence the first.
    for (const auto position : skippedChannels)
        leaveOut.push_back (static_cast<int> (std::min<std::uint64_t> (position, std::numeric_limits<int>::max())));

    if (auto written = writeMidiFile (file, clipTrackName (*clip), leaveOut); written.failed())
        return written;

    filesWritten.add (file.getFullPathName());
    return juce::Result::ok();
}

juce::Result MidiRenderThread::renderStems (const juce::File& folder, const juce::String& name,
                                            const juce::String& tempo, juce::StringArray& filesWritten)
{
    const auto stemsFolder = export_::freeFolderName (folder, name + export_::stemsFolderSuffix);

    // The folder is made before it is known whether a channel will be written; the cleanup below
    // removes it again if none is.
    if (const auto created = stemsFolder.createDirectory(); created.failed())
        return juce::Result::fail ("Could not create target folder: " + stemsFolder.getFullPathName());

    const auto channels = clip->getChannels();
    const auto numChannels = static_cast<int> (channels.size());
    auto result = juce::Result::ok();

    for (int position = 0; position < numChannels && result.wasOk(); ++position)
    {
        if (std::find (skippedChannels.begin(), skippedChannels.end(), static_cast<std::uint64_t> (position)) != skippedChannels.end())
            continue;

        if (threadShouldExit())
            result = juce::Result::fail (cancelledMessage);
        else
        {
            const auto category = channels[static_cast<size_t> (position)]->targetCategory.getValue().toString();
            // Channel numbers start at 1 and count skipped channels too: with position 1 left out
            // of three, the others are passed as 1 and 3.
            const auto expanded = model::ExportPathConfigModel::expandTemplate (settings.fileNameTemplate, ".mid", name, tempo,
                                                                                category, position + 1);
            // A template without a distinct tag per channel must not let stems overwrite each other.
            const auto file = export_::fileInFolder (stemsFolder, expanded).getNonexistentSibling (true);

            // A stem is a full export with every other channel left out: for position 2 of four
            // channels the list is 0, 1, 3.
            std::vector<int> leaveOut;
            for (int other = 0; other < numChannels; ++other)
                if (other != position)
                    leaveOut.push_back (other);

            const auto trackName = category.isEmpty() ? clipTrackName (*clip) : clipTrackName (*clip) + " " + category;
            result = writeMidiFile (file, trackName, leaveOut);

            if (result.wasOk())
                filesWritten.add (file.getFullPathName());
        }
    }

    // Stems are delivered as a whole set or not at all. Every path in filesWritten is deleted, so
    // the list must be empty when the method is called. The files go first because deleteFile does
    // not remove a folder that still has content.
    if (result.failed() || filesWritten.isEmpty())
    {
        for (const auto& path : filesWritten)
            juce::File (path).deleteFile();

        filesWritten.clear();
        stemsFolder.deleteFile();
    }

    // Reached without an error when the clip has no channels or all of them were skipped. A
    // cancelled render has already failed and keeps its own message.
    if (result.wasOk() && filesWritten.isEmpty())
        return juce::Result::fail ("All sequence channels are muted. Nothing to export.");

    return result;
}

juce::Result MidiRenderThread::writeMidiFile (const juce::File& file, const juce::String& trackName,
                                              const std::vector<int>& channelsToLeaveOut)
{
    juce::MemoryOutputStream rendered;
    juce::String message;
    // The exporter reports through the message; an empty one means success.
    clip->exportMidiFile (message, rendered, trackName, settings.includeShuffle, channelsToLeaveOut);

    if (message.isNotEmpty())
        return juce::Result::fail (message);

    juce::MidiFile midi;
    // With false the stream reads the block in place instead of copying it, so rendered must
    // outlive input.
    juce::MemoryInputStream input (rendered.getData(), rendered.getDataSize(), false);

    if (! midi.readFrom (input))
        return juce::Result::fail ("Internal error: the rendered MIDI data is unreadable");

    mapNotes (midi);

    // Writes a type 1 file, which keeps the tracks separate.
    const auto written = export_::writeFileAtomically (file, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 1); });

    if (written.failed())
        return juce::Result::fail ("Could not create midi file: " + file.getFullPathName() + " (" + written.getErrorMessage() + ")");

    return juce::Result::ok();
}

void MidiRenderThread::mapNotes (juce::MidiFile& file) const
{
    if (settings.translator == nullptr)
        return;

    juce::MidiFile mappedFile;
    // Event times are in ticks, so the new file needs the old time format or it would play at
    // another speed.
    mappedFile.setTicksPerQuarterNote (file.getTimeFormat());

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence mapped;

        for (const auto* event : *file.getTrack (t))
        {
            auto message = event->message;

            // Note-ons and note-offs go through the same mapping, so a pair stays on one note or
            // is dropped together. Other events, such as tempo and track name, are copied
            // unchanged.
            if (message.isNoteOnOrOff())
            {
                const auto note = settings.translator->padToNote (message.getNoteNumber() - noteOfFirstPad);

                // A pad the layout has no note for is left out, not moved onto note 0.
                if (! juce::isPositiveAndBelow (note, 128))
                    continue;

                message.setNoteNumber (note);
            }

            mapped.addEvent (message);
        }

        // The copied messages do not carry over the links between note-on and note-off, so the
        // pairs are matched again on the new note numbers.
        mapped.updateMatchedPairs();
        mappedFile.addTrack (mapped);
    }

    file = std::move (mappedFile);
}
} // namespace export_
