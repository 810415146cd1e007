#pragma once

#include "ResourcePath.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace data
{
class StoredTreeNames;
}

namespace model
{
class Application;
class DrumKit;
class PackFile;
class SequenceChannel;
class SequenceClip;

/** Stored sequences: "SequenceData" trees in ".qnd" files, "Sequence_" folders and the
    "sequence.model" entries of pack files. Message thread only; every operation returns a
    message text, empty on success. */

juce::String getSequenceFolderPrefix();
juce::String getSequenceFileExtension();

/** The highest "SequenceData" version this program reads. */
constexpr int sequenceDataVersion = 2021030200;

juce::String saveSequenceData (SequenceClip& clip, DrumKit* kit, PackFile& pack, const juce::String& keyPrefix);
juce::String writeSequenceFile (SequenceClip& clip, const juce::File& file, DrumKit* kit);
juce::String saveSequenceToFolder (SequenceClip& clip, const juce::String& name, const juce::File& folder,
                                   DrumKit* kit, juce::File& writtenFile);
bool sequenceExistsInFolder (const juce::String& name, const juce::File& folder);

juce::String readSequenceData (const juce::ValueTree& data, const juce::String& name, std::unique_ptr<SequenceClip>& clip);
juce::String readSequenceDataFromPack (PackFile& pack, const juce::String& key, std::unique_ptr<SequenceClip>& clip);
juce::String readSequenceFile (const juce::File& file, std::unique_ptr<SequenceClip>& clip);
/** Sequence data as a ".qnd" file or a pack entry holds it: XML text or the binary tree form. */
juce::String readSequenceDataFromBytes (const juce::MemoryBlock& bytes, const juce::String& name, std::unique_ptr<SequenceClip>& clip);
/** Sequence data bytes as a tree, through the input guard; an invalid tree when refused. A
    reader's name cache spares the string pool. */
juce::ValueTree decodeSequenceData (const juce::MemoryBlock& bytes, data::StoredTreeNames* names = nullptr);
/** The "SequenceClip" node of a "SequenceData" tree, or the message reading it would give. */
juce::String findStoredSequenceClip (const juce::ValueTree& data, juce::ValueTree& clip);
juce::String loadSequenceFromResource (const ResourcePath& resource, std::unique_ptr<SequenceClip>& clip);

juce::String installSequenceClip (std::unique_ptr<SequenceClip> clip, Application& application, const void* sender);
juce::String loadSequenceDataIntoClipPlayer (const ResourcePath& resource, Application& application, const void* sender);
juce::String loadSequenceFile (const juce::File& file, Application& application, const void* sender);

juce::String loadChannelFromClip (SequenceClip& source, int channelIndex, SequenceChannel& target);
juce::String loadSequenceChannel (const ResourcePath& resource, int channelIndex, SequenceChannel& target);
} // namespace model
