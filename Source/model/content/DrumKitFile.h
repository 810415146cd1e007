#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace data
{
class StoredTreeNames;
}

namespace model
{
class DrumKit;
class PackFile;

/** Drum kit files: a ".qdkp" pack file holding the kit's model under "drumkit.model" and the
    audio of every sample it uses under "Samples/", so that it stands alone. A kit may also be
    stored under a key prefix inside another pack file (the kit of a loop). First-generation
    kits are an XML ".qkd" file beside a "Samples" folder, and are read only.
    Message thread only. */

/** Writes the kit with its samples to name + ".qdkp" in the folder, replacing an existing file
    only once the new one is complete. The resulting file is set on success only. */
juce::Result saveDrumKitFile (const DrumKit& kit, const juce::String& kitName, const juce::File& targetFolder,
                              juce::File& resultingFile);

/** Stores the kit's samples, their hashes and its model under the key prefix. Fails when a
    sample that exists cannot be stored, so a kit never claims samples it lacks. */
juce::Result writeDrumKitToPack (const DrumKit& kit, PackFile& pack, const juce::String& keyPrefix);

/** Wraps the kit tree in the "drumkit_preset" root and stores it, scrambled. */
juce::Result writeDrumKitModel (const juce::ValueTree& kitTree, PackFile& pack, const juce::String& key);

juce::Result readDrumKitFile (const juce::File& file, std::unique_ptr<DrumKit>& kit);

/** The kit stored under a model key of any pack file; its samples refer into that file. */
juce::Result readDrumKitFromPack (PackFile& pack, const juce::String& modelKey, std::unique_ptr<DrumKit>& kit);

/** A first-generation kit; its samples are files of the "Samples" folder beside it. */
juce::Result readLegacyDrumKitFile (const juce::File& file, std::unique_ptr<DrumKit>& kit);

/** A "drumkit_preset" tree as a free-standing kit, upgraded to the current schema. */
juce::Result createDrumKitFromTree (const juce::ValueTree& tree, std::unique_ptr<DrumKit>& kit);

/** The kit model stored in a pack entry, XML text or the binary tree form, read through the
    input guard; an invalid tree when refused. A reader's name cache spares the string pool. */
juce::ValueTree decodeDrumKitModel (const juce::MemoryBlock& bytes, data::StoredTreeNames* names = nullptr);

/** The "DrumKit" node of a "drumkit_preset" tree, copied, or the reason it cannot be a kit. */
juce::Result findStoredDrumKit (const juce::ValueTree& preset, juce::ValueTree& kit);

/** Where a sample stored in a pack's kit model lies: its entry under the model key's prefix. */
juce::String getPackedSampleLocation (const juce::String& packPath, const juce::String& modelKey, const juce::String& storedPath);

/** Where a sample of a first-generation kit lies: the file of its stored name in the "Samples"
    folder beside the kit file; empty when the stored name would lead elsewhere. */
juce::String getLegacySampleLocation (const juce::File& kitFile, const juce::String& storedPath);

/** Whether saving under the name would meet a kit file or a first-generation kit folder. */
bool drumKitExists (const juce::String& kitName, const juce::File& folder);

/** The ".qkd" file inside a first-generation kit folder ("DrumKit_" + name). */
juce::File getLegacyDrumKitFile (const juce::File& kitFolder);

/** The files on disk that make up a first-generation kit: its kit file, then the samples of
    its pads that lie inside its "Samples" folder. Nothing outside that folder is ever listed,
    since the list is what deleting the kit removes. */
std::vector<juce::File> collectLegacyDrumKitFiles (const DrumKit& kit, const juce::File& kitFolder);

/** The content hash: SHA-256 of the concatenated SHA-256 digests of the stream's chunks, as
    64 lowercase hexadecimal characters; empty for an empty stream. */
juce::String hashStreamToText (size_t chunkSize, juce::InputStream& stream);
juce::String hashFileToText (size_t chunkSize, const juce::File& file);

/** The characters of a name that the legal-file-name rule removes, each occurrence in order. */
juce::String getIllegalFileNameCharacters (const juce::String& name);

/** A pack write that failed half way leaves the database's journal beside its temporary file;
    this removes it whatever the outcome. */
struct ScopedPackSideFiles
{
    explicit ScopedPackSideFiles (juce::File databaseFile) : file (std::move (databaseFile)) {}
    ~ScopedPackSideFiles();

    const juce::File file;
};
} // namespace model
