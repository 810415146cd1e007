/*
 * Moves sequence clips between memory and their stored forms: pack entries, sequence files and
 * resource paths. Both saving routes wrap a copy of the clip's tree in the same versioned
 * container tree. Loading decodes the bytes to a tree, finds the clip inside it, checks the
 * container's version and builds the clip, which installSequenceClip can hand to the player or
 * loadChannelFromClip can strip of one channel's notes. Errors travel as returned text, where an
 * empty string means success. The two readers at the end do such reading in background jobs that
 * must be started from the message thread.
 */
#include "SequenceData.h"
#include "SequenceTypes.h"

#include "Application.h"
#include "Automation.h"
#include "ClipPlayer.h"
#include "DrumKit.h"
#include "model/content/PackFile.h"
#include "Sample.h"
#include "SequenceClip.h"
#include "SequenceReads.h"
#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "data/StoredTreeCheck.h"
#include "data/UndoManager.h"
#include "platform/Trash.h"
#include "platform/WholeFileWriter.h"
#include "model/Note.h"

#include <algorithm>
#include <cstring>

namespace model
{
namespace
{
const juce::String packEntryName ("sequence.model");
const juce::String corruptFile ("Corrupt file");
const juce::String corruptSequenceData ("Corrupt sequence data");

juce::ValueTree buildSequenceData (SequenceClip& clip, DrumKit* kit)
{
    // This writes to the clip itself, not just to the copy made below, so saving with a kit also
    // changes the categories of the clip in memory.
    if (kit != nullptr)
        clip.setChannelCategoriesFromKit (*kit, nullptr);

    juce::ValueTree data (ids::sequenceData::type);
    data.setProperty (data::DataGroup::schemaVersionKey, sequenceDataVersion, nullptr);
    // A ValueTree node can have only one parent, so the container gets a copy and the clip's own
    // tree stays where it is.
    data.appendChild (clip.getValueTree().createCopy(), nullptr);
    return data;
}

/** The sequence file of a name inside a folder; empty when the name would lead elsewhere. */
juce::File sequenceFileInFolder (const juce::String& name, const juce::File& folder)
{
    // The parent is compared after the path is resolved: in folder /a/b the name "../x" gives
    // /a/x.qnd, whose parent is /a, so the result is an empty File.
    const auto file = folder.getChildFile (name + "." + getSequenceFileExtension());
    return file.getParentDirectory() == folder ? file : juce::File();
}

bool isLegalSequenceName (const juce::String& name)
{
    // A name is legal when JUCE's clean-up would change nothing in it.
    return name == juce::File::createLegalFileName (name);
}
} // namespace

// Pairs channels with samples by position. Channels past the last sample get "NONE": with 12
// samples and 16 channels, those at indices 12 to 15.
void SequenceClip::setChannelCategoriesFromKit (const DrumKit& kit, const void* sender)
{
    const auto samples = kit.getChildrenOfType<Sample>();
    const auto channels = getChannels();

    for (size_t i = 0; i < channels.size(); ++i)
        channels[i]->targetCategory.setValue (i < samples.size() ? samples[i]->sampleCategory.getValue() : juce::var ("NONE"),
                                              sender);
}

juce::String getSequenceFolderPrefix() { return "Sequence_"; }
juce::String getSequenceFileExtension() { return "qnd"; }

// Stores the binary tree form under the prefix followed by the fixed entry name.
// readSequenceDataFromPack adds no such name, so it must be given the complete key.
juce::String saveSequenceData (SequenceClip& clip, DrumKit* kit, PackFile& pack, const juce::String& keyPrefix)
{
    const auto data = buildSequenceData (clip, kit);
    juce::MemoryOutputStream stream;
    data.writeToStream (stream);
    const auto result = pack.setData (keyPrefix + packEntryName, stream.getData(), stream.getDataSize(), true);
    return result.failed() ? result.getErrorMessage() : juce::String();
}

juce::String writeSequenceFile (SequenceClip& clip, const juce::File& file, DrumKit* kit)
{
    const auto data = buildSequenceData (clip, kit);
    file.getParentDirectory().createDirectory();

    // The XML is built only to test that the tree can be serialized; what goes into the file below
    // is the binary form.
    if (data.createXml() == nullptr)
        return "Internal error: Could not serialize sequence.";

    auto opened = false;
    const auto saved = platform::saveFileWhole (file, [&data, &opened] (juce::OutputStream& stream)
    {
        opened = true;
        data.writeToStream (stream);
        return juce::Result::ok();
    });

    if (saved.wasOk())
        return {};

    // The writer is only called once its temporary file is open.
    if (! opened)
        return "Internal error: Could not create temp Sequence file.\n" + saved.getErrorMessage();

    return "Could not write to sequence file.\n" + file.getFullPathName() + "\n" + saved.getErrorMessage();
}

juce::String saveSequenceToFolder (SequenceClip& clip, const juce::String& name, const juce::File& folder,
                                   DrumKit* kit, juce::File& writtenFile)
{
    // Cleared first and set only after a successful write, so after an error return the caller
    // never sees a file name here.
    writtenFile = juce::File();

    if (! folder.isDirectory())
        return "Target folder does not exist";

    const auto target = sequenceFileInFolder (name, folder);

    // The two tests differ: the first rejects characters a file name cannot hold, the second a
    // name that resolves to somewhere outside the folder.
    if (! isLegalSequenceName (name) || target == juce::File())
        return "Sequence name contains illegal filesystem characters: ";

    // Straight onto the target: the old file stays whole until the new one is complete.
    if (const auto message = writeSequenceFile (clip, target, kit); message.isNotEmpty())
        return message;

    writtenFile = target;
    return {};
}

bool sequenceExistsInFolder (const juce::String& name, const juce::File& folder)
{
    // Applies the same name rules as saveSequenceToFolder, so a name that could not be saved
    // counts as not existing.
    if (! folder.isDirectory() || ! isLegalSequenceName (name))
        return false;

    const auto file = sequenceFileInFolder (name, folder);
    return file != juce::File() && file.existsAsFile();
}

/** XML text when the data starts with "<?xml" and is longer than that, else the binary form;
    an invalid tree when the guard refuses the bytes or neither parses. */
juce::ValueTree decodeSequenceData (const juce::MemoryBlock& bytes, data::StoredTreeNames* names)
{
    static constexpr const char* xmlStart = "<?xml";

    juce::String problem;
    juce::ValueTree tree;

    // The size is tested first because memcmp would otherwise read past the end of a very short
    // block.
    if (bytes.getSize() > 5 && std::memcmp (bytes.getData(), xmlStart, 5) == 0)
    {
        if (const auto xml = data::InputGuard::parseXml (bytes, data::inputLimits::sequenceData, problem))
            tree = juce::ValueTree::fromXml (*xml);
    }
    else
    {
        // With names given, the binary form goes through the reader that takes them; the XML
        // branch above leaves names untouched.
        tree = names != nullptr ? data::readValueTreeWithNames (bytes.getData(), bytes.getSize(), data::inputLimits::sequenceData, problem, *names)
                                : data::InputGuard::readValueTree (bytes, data::inputLimits::sequenceData, problem);
    }

    // The detailed reason goes only to the log. The caller gets an invalid tree, which
    // findStoredSequenceClip reports as a corrupt file.
    if (problem.isNotEmpty())
        juce::Logger::writeToLog ("Sequence data refused: " + problem);

    return tree;
}

juce::String findStoredSequenceClip (const juce::ValueTree& data, juce::ValueTree& clip)
{
    if (! data.isValid())
        return corruptFile;

    // A missing version counts as 0 and passes. The second argument is one above the supported
    // version, so a value replaced by it is refused as too new.
    if (data::InputGuard::storedInt (data.getProperty (data::DataGroup::schemaVersionKey, 0), sequenceDataVersion + 1) > sequenceDataVersion)
        return "This Sequence data was created with a newer version of Quarn.";

    // The returned tree refers to the same node as the child of data, so a property set on it
    // would also change data. readSequenceData therefore limits velocities on a copy.
    clip = data.getChildWithName (ids::sequenceClip::type);
    return clip.isValid() ? juce::String() : corruptFile;
}

// Turns a container tree into a clip owned by the caller. The clip pointer is emptied before
// anything can fail, so an error return leaves it null rather than holding an earlier clip. The
// given name is only a fallback for a clip that carries none.
juce::String readSequenceData (const juce::ValueTree& data, const juce::String& name, std::unique_ptr<SequenceClip>& clip)
{
    clip.reset();

    juce::ValueTree stored;
    if (const auto message = findStoredSequenceClip (data, stored); message.isNotEmpty())
        return message;

    data::DataGroupFactory factory;
    registerSequenceTypes (factory);

    // Velocities reach float-to-int conversions in playback and export: one outside 0 to 1,
    // or no number at all, is limited as the file is read.
    auto limited = stored.createCopy();
    data::forEachValueTreeOfType (limited, ids::note::type,
                                  [] (juce::ValueTree& note)
                                  {
                                      // A note without a velocity stays without one instead of
                                      // being given a value here. A stored 1.7 becomes 1.0 and
                                      // -0.2 becomes 0.0.
                                      if (note.hasProperty (ids::note::velocity))
                                          note.setProperty (ids::note::velocity,
                                                            data::InputGuard::clamped (note[ids::note::velocity], 0.0, 1.0, 1.0),
                                                            nullptr);
                                      return true;
                                  });

    juce::String message;
    std::unique_ptr<data::DataGroup> group;
    data::createFromValueTree (message, factory, limited, nullptr, group);

    if (message.isNotEmpty())
        return message;

    auto* built = dynamic_cast<SequenceClip*> (group.get());

    if (built == nullptr)
        return corruptFile;

    // Ownership passes from group to clip only after the cast has succeeded; on a wrong type,
    // group still owns the object and deletes it.
    group.release();
    clip.reset (built);

    for (auto* channel : clip->getChannels())
        channel->renumberNoteUuids (nullptr);

    if (clip->name.getValue().toString().isEmpty())
        clip->name.setValue (name, nullptr);

    return {};
}

juce::String readSequenceDataFromPack (PackFile& pack, const juce::String& key, std::unique_ptr<SequenceClip>& clip)
{
    clip.reset();

    juce::MemoryBlock bytes;

    if (const auto result = pack.getData (key, bytes, true); result.failed())
        return result.getErrorMessage();

    if (bytes.isEmpty())
        return corruptSequenceData;

    // The fallback name comes from the pack's file name, not from the entry's key.
    return readSequenceDataFromBytes (bytes, juce::File (pack.getPath()).getFileNameWithoutExtension(), clip);
}

juce::String readSequenceDataFromBytes (const juce::MemoryBlock& bytes, const juce::String& name, std::unique_ptr<SequenceClip>& clip)
{
    return readSequenceData (decodeSequenceData (bytes), name, clip);
}

juce::String readSequenceFile (const juce::File& file, std::unique_ptr<SequenceClip>& clip)
{
    clip.reset();

    juce::MemoryBlock bytes;
    juce::String problem;

    if (! data::InputGuard::readFile (file, data::inputLimits::sequenceData, bytes, problem))
        return problem;

    return readSequenceDataFromBytes (bytes, file.getFileNameWithoutExtension(), clip);
}

// Resolves a resource to a file or a pack entry and reads the clip from it. The clip pointer is
// cleared up front, so kinds that cannot be loaded also leave it null.
juce::String loadSequenceFromResource (const ResourcePath& resource, std::unique_ptr<SequenceClip>& clip)
{
    clip.reset();

    switch (resource.getKind())
    {
        case ResourcePath::filePath:
        {
            const juce::File path (resource.getField (0));

            if (! juce::File::isAbsolutePath (resource.getField (0)))
                return "No resource to load";

            if (path.isDirectory())
            {
                // The file inside the folder is named after whatever follows the prefix. For "My
                // Sequence_Intro" the prefix is found at 3 and is 9 long, so the name starts at 12
                // and the file sought is "Intro.qnd".
                const auto folderName = path.getFileName();
                const auto prefixAt = folderName.indexOf (getSequenceFolderPrefix());
                const auto name = prefixAt < 0 ? juce::String()
                                               : folderName.substring (prefixAt + getSequenceFolderPrefix().length());
                const auto file = sequenceFileInFolder (name, path);

                if (file == juce::File() || ! file.existsAsFile())
                    return "Could not find Sequence file in folder";

                return readSequenceFile (file, clip);
            }

            return readSequenceFile (path, clip);
        }

        case ResourcePath::packEntry:
        {
            // For a pack entry, field 1 is the absolute path of the pack and field 2 the full key
            // inside it.
            if (! juce::File::isAbsolutePath (resource.getField (1)))
                return "No resource to load";

            std::unique_ptr<PackFile> pack;

            if (const auto result = PackFile::open (juce::File (resource.getField (1)), pack); result.failed())
                return result.getErrorMessage();

            return readSequenceDataFromPack (*pack, resource.getField (2), clip);
        }

        case ResourcePath::downloadable:
            return "Can't handle this resource type";

        default:
            return "No resource to load";
    }
}

// Takes ownership of the clip and makes it the player's only SequenceClip. When an error is
// returned the clip is destroyed with the parameter, and the player's existing clips have not been
// touched.
juce::String installSequenceClip (std::unique_ptr<SequenceClip> clip, Application& application, const void* sender)
{
    if (clip == nullptr)
        return corruptSequenceData;

    auto* player = application.getChildOfType<ClipPlayer>();

    if (player == nullptr)
        return "Internal error: No clip player";

    // Runs from the last child to the first, because removing one shifts those behind it and a
    // forward loop would skip some.
    for (auto index = player->getNumChildGroups() - 1; index >= 0; --index)
        if (dynamic_cast<SequenceClip*> (player->getChildGroup (index)) != nullptr)
            player->removeChildGroup (index, sender);

    // The clip pointer is empty after the move, so the tempo below is read through the returned
    // pointer.
    auto* installed = player->addChildGroup (std::move (clip), sender);

    // Standalone, the clip's tempo is taken whatever the sync setting; otherwise only while host
    // sync is off, so that a synced player keeps its tempo.
    if (application.isStandalone() || ! static_cast<bool> (player->hostBpmSync.getValue()))
    {
        // The player's tempo keeps to its own range, whatever tempo the clip was made at.
        const auto& range = player->bpm.getLimits()->getRange();
        // In a range of 40 to 240, for example, a clip made at 300 would set the player to 240.
        const auto tempo = data::InputGuard::clamped (installed->bpmOriginal.getValue(), range.start, range.end,
                                                      static_cast<double> (player->bpm.getDefaultValue()));
        player->bpm.setValue (static_cast<float> (tempo), sender);
    }

    return {};
}

juce::String loadSequenceDataIntoClipPlayer (const ResourcePath& resource, Application& application, const void* sender)
{
    std::unique_ptr<SequenceClip> clip;

    // Loading finishes before the player is touched, so a resource that cannot be read leaves the
    // current clip in place.
    if (const auto message = loadSequenceFromResource (resource, clip); message.isNotEmpty())
        return message;

    return installSequenceClip (std::move (clip), application, sender);
}

juce::String loadSequenceFile (const juce::File& file, Application& application, const void* sender)
{
    std::unique_ptr<SequenceClip> clip;

    if (const auto message = readSequenceFile (file, clip); message.isNotEmpty())
        return message;

    if (clip == nullptr)
        return "Sequence file is corrupt:\n" + file.getFullPathName();

    return installSequenceClip (std::move (clip), application, sender);
}

// Replaces the target's notes with those of one source channel. The notes are moved, not copied,
// so the source channel gives them up and the source clip should be one the caller can spare.
juce::String loadChannelFromClip (SequenceClip& source, int channelIndex, SequenceChannel& target)
{
    auto* sourceChannel = channelIndex >= 0 ? source.getChildOfTypeAt<SequenceChannel> (channelIndex) : nullptr;

    // Tested before the target is cleared, so a bad index leaves the target's notes intact.
    if (sourceChannel == nullptr)
        return "Internal error: Could not load given sequencer channel";

    // The ids of the replaced notes stay retired (the player and the undo history may still
    // know them), so the loaded notes are numbered on from the channel's counter.
    const auto firstFreeId = std::max (0, static_cast<int> (target.nextUuid.getValue()) + 1) / 2 * 2;

    target.clearNotes (nullptr);
    target.removeAllChildren (nullptr);

    sourceChannel->moveChildGroupsTo (&target, nullptr, {});

    // The first id is the counter rounded up to an even number: 7 gives 8, and 8 stays 8. Ids
    // advance by two, so three notes starting at 8 get 8, 10 and 12, and the counter is left at
    // 14.
    auto nextId = firstFreeId;
    for (auto* note : target.getNotes())
    {
        note->uuid.setValue (nextId, nullptr);
        nextId += 2;
    }
    target.nextUuid.setValue (nextId, nullptr);

    // A target outside a clip has no length to fill, so its notes stay as loaded.
    if (auto* targetClip = dynamic_cast<SequenceClip*> (target.getParentGroup()))
    {
        const auto sourceLength = static_cast<float> (source.lengthBeats.getValue());
        const auto targetLength = static_cast<float> (targetClip->lengthBeats.getValue());
        const auto ticksPerBeat = static_cast<double> (source.ppq.getValue());

        // A shorter source is repeated to fill the target, with both lengths passed in ticks of
        // the source: 4 beats into 16 at 96 ticks per beat passes 384 and 1536. A longer source is
        // not cut here.
        if (sourceLength < targetLength)
            target.repeatNotes (sourceLength * ticksPerBeat, targetLength * ticksPerBeat, nullptr);
    }

    return {};
}

juce::String loadSequenceChannel (const ResourcePath& resource, int channelIndex, SequenceChannel& target)
{
    std::unique_ptr<SequenceClip> clip;

    if (const auto message = loadSequenceFromResource (resource, clip); message.isNotEmpty())
        return message;

    if (clip == nullptr)
        return "Could not load sequence channel";

    // The loaded clip is a temporary, so giving up its notes does no harm; its other channels are
    // discarded on return.
    return loadChannelFromClip (*clip, channelIndex, target);
}
} // namespace model

// The readers of SequenceReads.h, here beside the reading they run.
namespace model
{
namespace
{
/** Reads at most limit bytes, reporting the share of the stream read so far. */
void readWithProgress (juce::InputStream& stream, juce::MemoryBlock& bytes, std::size_t limit, data::BackgroundJob::Control& control)
{
    // JUCE reports -1 for a stream of unknown length, and an empty one has 0; the lower bound of 1
    // keeps the progress division valid.
    const auto total = (double) juce::jmax ((juce::int64) 1, stream.getTotalLength());
    std::vector<char> chunk ((size_t) MidiFileReader::chunkBytes);
    // Cancelling is noticed between chunks and leaves the bytes read so far in the block.
    while (bytes.getSize() < limit && ! control.isCancelled())
    {
        // The last request shrinks to what the limit still allows: with a limit of 100 and 96
        // bytes read it asks for 4.
        const auto wanted = (int) std::min ((std::size_t) MidiFileReader::chunkBytes, limit - bytes.getSize());
        const auto got = stream.read (chunk.data(), wanted);
        // Zero and negative results both end the loop, so a read error looks the same as the end
        // of the stream.
        if (got <= 0)
            break;
        bytes.append (chunk.data(), (size_t) got);
        control.setProgress ((double) bytes.getSize() / total);
    }
}

// Strips the clip down to the picked channel and resets the caller's index to match. When no
// channel is found at the index, both clip and index stay as they were.
void keepOnlyChannel (SequenceClip& loaded, int& channelIndex)
{
    auto* picked = loaded.getChildOfTypeAt<SequenceChannel> (channelIndex);
    if (picked == nullptr)
        return;
    for (auto* other : loaded.getChannels())
        if (other != picked)
            loaded.removeGivenChildGroup (other, nullptr);
    channelIndex = 0;
}

void repeatToClipLength (SequenceClip& loaded, int channelIndex, double clipLength)
{
    auto* picked = loaded.getChildOfTypeAt<SequenceChannel> (channelIndex);
    const auto sourceLength = static_cast<float> (loaded.lengthBeats.getValue());
    const auto targetLength = static_cast<float> (clipLength);
    // Written as a negated comparison so that a length that is not a number also returns here
    // instead of reaching repeatNotes.
    if (picked == nullptr || ! (sourceLength < targetLength))
        return;
    const auto ticksPerBeat = static_cast<double> (loaded.ppq.getValue());
    picked->repeatNotes (sourceLength * ticksPerBeat, targetLength * ticksPerBeat, nullptr);
    // The clip must report its new length. Otherwise loadChannelFromClip, given this clip and a
    // target of that length, would find the source shorter and repeat the notes a second time.
    loaded.lengthBeats.setValue (clipLength, nullptr);
}
} // namespace

void MidiFileReader::read (const juce::File& file, std::function<void (std::shared_ptr<Read>)> onRead)
{
    data::assertMessageThread();
    // The file is captured by value because the job can outlive this call and its reference
    // parameter.
    job.start<std::shared_ptr<Read>> (
        [file] (data::BackgroundJob::Control& control)
        {
            auto read = std::make_shared<Read>();
            if (auto stream = file.createInputStream())
            {
                // Lets the receiver tell a file that could not be opened from one that was opened
                // but whose content gave an error message.
                read->opened = true;
                juce::MemoryBlock bytes;
                // One byte past the limit, so that a file too large is refused rather than cut.
                readWithProgress (*stream, bytes, data::inputLimits::midiFile.maxBytes + 1, control);
                read->message = SequenceClip::readMidiData (bytes.getData(), bytes.getSize(), read->file,
                                                            [&control] { return control.isCancelled(); });
            }
            return read;
        },
        std::move (onRead));
}

void SequenceChannelReader::read (Picks picks, Shaping shaping, std::function<void (std::shared_ptr<Picks>)> onRead)
{
    data::assertMessageThread();
    // The picks move into shared ownership, so the job can fill them in after this call returns
    // and then pass the same object to onRead.
    auto work = std::make_shared<Picks> (std::move (picks));
    job.start<std::shared_ptr<Picks>> (
        [work, shaping] (data::BackgroundJob::Control& control)
        {
            for (size_t i = 0; i < work->size() && ! control.isCancelled(); ++i)
            {
                auto& pick = (*work)[i];
                // A file that cannot be read leaves its channel as it is.
                loadSequenceFromResource (pick.sequence, pick.loaded);
                // The returned error text is not kept; a null loaded clip is the only sign that a
                // pick failed.
                if (pick.loaded != nullptr)
                {
                    // Must come before the repeating, since it changes pick.channelIndex to 0 and
                    // the next step looks the channel up by that index.
                    if (shaping.onlyPickedChannel)
                        keepOnlyChannel (*pick.loaded, pick.channelIndex);
                    // A length of zero or less turns the repeating off.
                    if (shaping.clipLengthBeats > 0.0)
                        repeatToClipLength (*pick.loaded, pick.channelIndex, shaping.clipLengthBeats);
                }
                // Counts picks that failed as well, so the share still reaches 1 unless the job is
                // cancelled: after the third of four it is 0.75.
                control.setProgress ((double) (i + 1) / (double) work->size());
            }
            return work;
        },
        std::move (onRead));
}
} // namespace model
