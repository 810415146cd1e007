#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <set>

namespace model
{
class DrumKit;
class SequenceClip;

/** Loop files: a ".flx" pack file of data type "Loop" holding a drum kit under the prefix
    "DrumKit_" + kit name + "/", its sequence under "Sequence_" + sequence name + "/" and a
    small JSON metadata object under "meta_data". First-generation loops are read-only
    "Loop_" folders. Message thread only. */

juce::String getLoopFileExtension();          // "flx"
juce::String getLoopFileExtensionWithDot();   // ".flx"
juce::String getLoopFolderPrefix();           // "Loop_"

/** Writes name + ".flx" into the folder, replacing an existing file only once the new one is
    complete. The resulting file is cleared first and set on success only. */
juce::Result saveLoopFile (const juce::String& loopName, const juce::var& metadata, DrumKit& kit, SequenceClip& clip,
                           const juce::File& targetFolder, juce::File& resultingFile);

/** Whether saving under the name would meet a loop file or a first-generation loop folder. */
bool loopExists (const juce::String& loopName, const juce::File& folder);

/** Reads the kit and the sequence; the kit's samples then refer into the loop file. */
juce::Result readLoopFile (const juce::File& file, std::unique_ptr<DrumKit>& kit, std::unique_ptr<SequenceClip>& clip);

/** The first kit model key and the first sequence key, in ascending order. */
juce::Result findLoopKeys (const std::set<juce::String>& keys, juce::String& kitKey, juce::String& sequenceKey);

/** "author", "created" (now) and the fixed "tags_genre" list. */
juce::var makeLoopMetadata (const juce::String& author);

/** Writes the loop anew under the new name beside the old file, then moves the old file to
    the trash. A failure leaves the old file as it was. */
juce::Result renameLoopFile (const juce::File& file, const juce::String& newName);
} // namespace model
