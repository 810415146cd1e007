/*
 * Turns a live drum kit into pack entries or a complete kit file, and turns stored models back
 * into kits whose samples have usable locations. On saving, a key is chosen for the audio of each
 * kept pad, clashing keys are numbered, the audio and hashes are stored, and a cleaned copy of the
 * kit tree is written last under those names. On reading, the model is decoded, checked and built
 * by createDrumKitFromTree, then the bare stored names are expanded to locations in the pack or in
 * the legacy "Samples" folder. The key prefix links both directions: samples are looked up beside
 * the model key they were saved with.
 */
#include "DrumKitFile.h"

#include "data/DataGroupFactory.h"
#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "data/StoredTreeCheck.h"
#include "model/content/ContentObject.h"
#include "model/DrumKit.h"
#include "model/content/PackFile.h"
#include "model/PadAssignment.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

#include <juce_cryptography/juce_cryptography.h>

namespace model
{
namespace
{
// Written on saving and searched for in getPackedSampleLocation to find the prefix, so a changed
// name would cut existing kits off from their model and samples.
const juce::String modelKeyName ("drumkit.model");
const juce::String samplesFolder ("Samples/");
const juce::String corruptKit ("Drum Kit data is corrupt");
constexpr int presetSchemaVersion = 2021030200;
// Part of the hash format, not just a buffer size: hashStreamToText hashes chunk by chunk, so
// another value gives another hash for files longer than one chunk.
constexpr size_t sampleHashChunk = size_t (4) << 20;

/** Selection and routing state that belongs to the running instrument, not to a saved kit. */
const char* const unsavedKitProperties[] = { "selected_drum_index", "hilight_drum_categories", "hilight_to_clear",
                                             "multi_audio_output", "solo_drum_index", "new_kit_category_config" };
const char* const unsavedSampleProperties[] = { "play_selected_sound_on_change", "is_locked_from_random",
                                                "lock_controls_during_randomize", "audio_output_channel" };

// The saving plan for one kept sample. The untouched path text serves as the sample's identity
// when keys are made unique and when the model is rewritten; an empty key means that no audio is
// stored for it.
struct SampleRecord
{
    juce::String locationText;
    ResourcePath location;
    juce::String key;
};

juce::String textBeforeLastDot (const juce::String& key)
{
    return key.containsChar ('.') ? key.upToLastOccurrenceOf (".", false, false) : key;
}

// The hash lies beside its audio with the ending replaced: "Samples/Kick.wav" has its hash under
// "Samples/Kick.hash".
juce::String hashKeyFor (const juce::String& key)
{
    return textBeforeLastDot (key) + ".hash";
}

juce::String lastKeySegment (const juce::String& key)
{
    return key.containsChar ('/') ? key.fromLastOccurrenceOf ("/", false, false) : key;
}

// The samples of the active layout's pads, taken from the front: 16 pads and 17 samples keep the
// first 16. A negative pad count is taken as 0, and the list length caps the rest. The pointers
// belong to the kit and must not outlive it.
std::vector<const Sample*> keptSamples (const DrumKit& kit)
{
    const auto samples = kit.getChildrenOfType<Sample>();
    const auto count = std::min (static_cast<size_t> (std::max (0, kit.getActiveLayout().padCount)), samples.size());
    return { samples.begin(), samples.begin() + static_cast<std::ptrdiff_t> (count) };
}

// The place of a downloadable sample on this disk, or an empty file when its folder is not an
// absolute path or its name is not a single path component. The file need not exist; callers check
// that.
juce::File localCloudCopy (const ResourcePath& location)
{
    const auto folder = location.getUrlFolderPath (0);
    const auto absolute = platform::PathText::toAbsoluteFile (folder);
    if (! absolute.has_value())
        return {};

    const auto fileName = location.getUrlFileName (0);
    return isSinglePathComponent (fileName) ? absolute->getChildFile (fileName) : juce::File();
}

// The entry a sample is to be stored under, before clashes are resolved; empty when it cannot be
// stored. Nothing is written here.
juce::String chooseKey (const ResourcePath& location, const juce::String& prefix)
{
    switch (location.getKind())
    {
        case ResourcePath::filePath:
        {
            // The disk is not looked at: a missing file still gets a key, and storeSampleFile
            // passes over it later.
            const auto fileName = platform::PathText::getFileName (location.getField (0));
            return fileName.isEmpty() ? juce::String() : prefix + samplesFolder + fileName;
        }
        case ResourcePath::packEntry:
        {
            // The old prefix is dropped and the new one put in front: "Loop/Samples/Kick.wav"
            // saved under "Other/" becomes "Other/Samples/Kick.wav".
            const auto entry = location.getField (2);
            return entry.contains (samplesFolder) ? prefix + entry.fromFirstOccurrenceOf (samplesFolder, true, false)
                                                  : juce::String();
        }
        case ResourcePath::downloadable:
        {
            const auto file = localCloudCopy (location);
            return file.existsAsFile() ? prefix + samplesFolder + file.getFileName() : juce::String();
        }
        default:
            return {};
    }
}

// The number goes before the ending so that the file type stays readable: "Samples/Kick.wav" with
// 1 becomes "Samples/Kick_1.wav".
juce::String numberedKey (const juce::String& key, int n)
{
    if (! key.containsChar ('.'))
        return key + "_" + juce::String (n);

    return key.upToLastOccurrenceOf (".", false, false) + "_" + juce::String (n) + "."
           + key.fromLastOccurrenceOf (".", false, false);
}

// Gives different samples different keys while pads sharing a sample share its key. With pads on
// "/a/Kick.wav", "/b/Kick.wav" and "/b/Kick.wav" again, the first keeps "Samples/Kick.wav", the
// second gets "Samples/Kick_1.wav", and the third arrives at "Samples/Kick_1.wav" too, because
// that key is held by the same location.
void makeKeysUnique (std::vector<SampleRecord>& records)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        auto& record = records[i];
        if (record.key.isEmpty())
            continue;

        // Looks at earlier records only, whose keys are already final. A key held by the same
        // location does not count as taken.
        const auto takenByOther = [&] (const juce::String& key)
        {
            for (size_t j = 0; j < i; ++j)
                if (records[j].key == key && records[j].locationText != record.locationText)
                    return true;
            return false;
        };

        if (! takenByOther (record.key))
            continue;

        const auto base = record.key;
        // Ends without a limit of its own, since the earlier records can occupy no more than i of
        // the numbered keys.
        for (int n = 1;; ++n)
        {
            if (! takenByOther (numberedKey (base, n)))
            {
                record.key = numberedKey (base, n);
                break;
            }
        }
    }
}

/** Stores a sample file and its hash. A file that is missing or empty cannot be stored and is
    left out; a file that exists but cannot be stored fails the save. */
juce::Result storeSampleFile (PackFile& pack, const juce::String& key, const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return juce::Result::ok();

    if (const auto stored = pack.setDataFromFile (key, file); stored.failed())
        return juce::Result::fail ("Could not store sample: " + stored.getErrorMessage());

    if (const auto hashed = pack.setString (hashKeyFor (key), hashFileToText (sampleHashChunk, file)); hashed.failed())
        return juce::Result::fail ("Could not store sample details: " + hashed.getErrorMessage());

    return juce::Result::ok();
}

/** Keeps the source pack of the previous packed sample open for a run of samples from it. */
struct SourcePacks
{
    // Returns a pack owned by this object, or null when it cannot be opened. The pointer is good
    // until a call with a different path, which closes the pack.
    PackFile* open (const juce::String& path)
    {
        if (current != nullptr && current->getPath() == path)
            return current.get();

        // Released before the new path is tried, so that a failed open cannot hand back the pack
        // of the previous sample.
        current.reset();
        const juce::File file (path);
        if (juce::File::isAbsolutePath (path) && file.existsAsFile())
            PackFile::open (file, current);

        return current.get();
    }

    std::unique_ptr<PackFile> current;
};

// Copies the audio from one pack to another without a file in between, then its hash if the source
// has one. A source pack that cannot be opened counts as a missing sample, not as an error.
juce::Result storePackedSample (PackFile& pack, const SampleRecord& record, SourcePacks& sources)
{
    auto* source = sources.open (record.location.getField (1));
    if (source == nullptr)
        return juce::Result::ok();

    const auto entry = record.location.getField (2);
    if (const auto copied = source->copyDataTo (entry, pack, record.key, false); copied.failed())
    {
        // A source that lacks the entry has nothing to store; one that holds it must be stored.
        juce::MemoryBlock probe;
        if (source->getData (entry, probe, false).failed())
            return juce::Result::ok();

        return juce::Result::fail ("Could not store sample: " + copied.getErrorMessage());
    }

    // The hash is copied, not computed again. It is looked up under the source entry's name but
    // stored under the new key, which may carry a number or another prefix.
    const auto sourceHash = hashKeyFor (entry);
    juce::MemoryBlock probe;
    if (source->getData (sourceHash, probe, false).failed())
        return juce::Result::ok();

    if (const auto copied = source->copyDataTo (sourceHash, pack, hashKeyFor (record.key), true); copied.failed())
        return juce::Result::fail ("Could not store sample details: " + copied.getErrorMessage());

    return juce::Result::ok();
}

// Fetches the audio according to where the sample lies now. The kinds that fall to the default get
// an empty key from chooseKey and are skipped before this call.
juce::Result storeSample (PackFile& pack, const SampleRecord& record, SourcePacks& sources)
{
    switch (record.location.getKind())
    {
        case ResourcePath::filePath:
        {
            const auto file = platform::PathText::toAbsoluteFile (record.location.getField (0));
            return file.has_value() ? storeSampleFile (pack, record.key, *file) : juce::Result::ok();
        }
        case ResourcePath::packEntry:
            return storePackedSample (pack, record, sources);
        case ResourcePath::downloadable:
            return storeSampleFile (pack, record.key, localCloudCopy (record.location));
        default:
            return juce::Result::ok();
    }
}

// Builds the tree to be saved from a deep copy, so the running kit keeps its full paths and its
// selection state. The records must come from keptSamples in the same order, because sample
// children are matched to them by count.
juce::ValueTree makeModelTree (const DrumKit& kit, const std::vector<SampleRecord>& records)
{
    auto tree = kit.getValueTree().createCopy();

    int kept = 0;
    // The index moves on only when a child stays; after a removal the next child has slid into the
    // same position.
    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        if (! child.hasType (ids::content::sampleType))
        {
            ++i;
            continue;
        }

        // Sample children beyond the kept pads are dropped: with 16 records, a 17th sample child
        // is removed.
        if (kept >= static_cast<int> (records.size()))
        {
            tree.removeChild (i, nullptr);
            continue;
        }

        ++kept;
        ++i;

        const auto path = child[ids::content::samplePath].toString();
        if (path.isNotEmpty())
        {
            // Found by path text, not by position. Pads with the same text have the same key after
            // makeKeysUnique, so the first match will do.
            const auto match = std::find_if (records.begin(), records.end(),
                                             [&] (const auto& record) { return record.locationText == path; });
            // Only the last segment is saved, "Kick_1.wav" for "Loop/Samples/Kick_1.wav";
            // getPackedSampleLocation puts the rest back. A sample without a key is saved with an
            // empty path.
            if (match != records.end())
                child.setProperty (ids::content::samplePath, lastKeySegment (match->key), nullptr);
        }

        for (const auto* property : unsavedSampleProperties)
            child.removeProperty (property, nullptr);
    }

    for (const auto* property : unsavedKitProperties)
        tree.removeProperty (property, nullptr);

    return tree;
}

// The length is tested first so that the comparison cannot read past a short entry. The
// declaration must be the very first bytes; XML that starts with a blank or lacks it is read as
// the binary form.
bool isXmlText (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() > 5 && std::memcmp (bytes.getData(), "<?xml", 5) == 0;
}

} // namespace

// The suffixes are added to the full file name, ending included. The database must be closed by
// then, so the object has to be declared before the pack that uses the file.
ScopedPackSideFiles::~ScopedPackSideFiles()
{
    for (const auto* suffix : { "-journal", "-wal", "-shm" })
        juce::File (file.getFullPathName() + suffix).deleteFile();
}

// Serves the error message of saveDrumKitFile. Repeats are kept: "a/b:c/" gives "/:/".
juce::String getIllegalFileNameCharacters (const juce::String& name)
{
    const juce::String illegal ("\"#@,;:<>*^|?\\/");
    juce::String removed;
    for (const auto c : name)
        if (illegal.containsChar (c))
            removed += juce::String::charToString (c);
    return removed;
}

// Writes the whole kit to a temporary file and puts it in place of the target as the last step, so
// a failure on the way leaves an existing kit as it was.
juce::Result saveDrumKitFile (const DrumKit& kit, const juce::String& kitName, const juce::File& targetFolder,
                              juce::File& resultingFile)
{
    // Cleared first, so that a caller reusing a variable does not find an earlier result after a
    // failure.
    resultingFile = juce::File();

    if (! targetFolder.isDirectory())
        return juce::Result::fail ("Target folder does not exist");

    // The name is refused rather than quietly corrected, so the kit is saved under the name asked
    // for or not at all. An empty name fails here too, with no characters to list.
    if (juce::File::createLegalFileName (kitName) != kitName || kitName.isEmpty())
        return juce::Result::fail ("Drumkit name contains illegal filesystem characters: " + getIllegalFileNameCharacters (kitName));

    // Appended, not swapped: "Kick.v2" is a kit of its own, not a new "Kick".
    const auto target = targetFolder.getChildFile (kitName + ".qdkp");
    platform::PendingWholeFile temporary (target);
    if (temporary.getStatus().failed())
        return temporary.getStatus();
    // Declared after the temporary file and before the pack: destruction runs in reverse, so the
    // pack closes first, then the side files go, then the temporary.
    const ScopedPackSideFiles sideFiles (temporary.getFile());

    {
        // The inner scope closes the pack before the commit, which needs a finished file that is
        // no longer open here.
        std::unique_ptr<PackFile> pack;
        if (const auto created = PackFile::create (temporary.getFile(), "DrumKit", pack); created.failed())
            return created;

        if (const auto written = writeDrumKitToPack (kit, *pack, {}); written.failed())
            return written;
    }

    if (temporary.commit().failed())
        return juce::Result::fail ("Could not overwrite the original file");

    resultingFile = target;
    return juce::Result::ok();
}

// Plans all keys first, then stores the audio, then the model. A failure part way does not remove
// entries already stored; saveDrumKitFile copes by not committing the file, and other callers must
// handle a half-written pack themselves.
juce::Result writeDrumKitToPack (const DrumKit& kit, PackFile& pack, const juce::String& keyPrefix)
{
    const auto samples = keptSamples (kit);

    // Checked before anything is stored, so a kit with previews leaves the pack untouched.
    for (const auto* sample : samples)
        if (PadAssignment::isPlayingPreview (*sample))
            return juce::Result::fail ("Drum Kit contains low quality samples.\nPlease convert to High Quality before saving.");

    std::vector<SampleRecord> records;
    records.reserve (samples.size());
    for (const auto* sample : samples)
    {
        const auto text = sample->samplePath.getValue().toString();
        ResourcePath location (text);
        // The key has to be taken before the location is moved into the record on the next line.
        auto key = chooseKey (location, keyPrefix);
        records.push_back ({ text, std::move (location), std::move (key) });
    }

    // Must come before both storing and makeModelTree, which rely on the final keys.
    makeKeysUnique (records);

    {
        SourcePacks sources;
        juce::StringArray storedKeys;
        for (const auto& record : records)
        {
            // Equal keys now mean the same sample, so one stored entry serves all its pads.
            if (record.key.isEmpty() || storedKeys.contains (record.key))
                continue;

            if (const auto stored = storeSample (pack, record, sources); stored.failed())
                return stored;

            storedKeys.add (record.key);
        }
    }

    return writeDrumKitModel (makeModelTree (kit, records), pack, keyPrefix + modelKeyName);
}

// Uses the binary tree form, which decodeDrumKitModel recognises by the missing XML declaration.
juce::Result writeDrumKitModel (const juce::ValueTree& kitTree, PackFile& pack, const juce::String& key)
{
    if (key.isEmpty())
        return juce::Result::fail ("Invalid key");

    juce::ValueTree preset (ids::content::drumKitPresetType, { { data::DataGroup::schemaVersionKey, presetSchemaVersion } });
    // Copied because a tree node can have just one parent; the caller's tree may still belong to
    // another.
    preset.appendChild (kitTree.createCopy(), nullptr);

    juce::MemoryOutputStream stream;
    preset.writeToStream (stream);
    return pack.setData (key, stream.getData(), stream.getDataSize(), true);
}

juce::Result readDrumKitFile (const juce::File& file, std::unique_ptr<DrumKit>& kit)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return juce::Result::fail ("File does not exist:\n" + file.getFullPathName());

    std::unique_ptr<PackFile> pack;
    if (const auto opened = PackFile::open (file, pack); opened.failed())
        return opened;

    // The same type text that saveDrumKitFile gives when creating the pack; packs of other types
    // are turned away before their model is looked for.
    if (pack->getDataType() != "DrumKit")
        return juce::Result::fail ("Corrupt file");

    return readDrumKitFromPack (*pack, modelKeyName, kit);
}

// The error text is dropped, so callers see a refusal only as an invalid tree, which
// findStoredDrumKit then reports as corrupt. The name cache is used for the binary form alone.
juce::ValueTree decodeDrumKitModel (const juce::MemoryBlock& bytes, data::StoredTreeNames* names)
{
    juce::String error;
    if (! isXmlText (bytes))
        return names != nullptr ? data::readValueTreeWithNames (bytes.getData(), bytes.getSize(), data::inputLimits::packEntry, error, *names)
                                : data::InputGuard::readValueTree (bytes, data::inputLimits::packEntry, error);

    const auto xml = data::InputGuard::parseXml (bytes, data::inputLimits::packEntry, error);
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml);
}

// The result is a copy without a parent, independent of the preset, and is set on success only.
// The child limit counts children of every type, not just samples.
juce::Result findStoredDrumKit (const juce::ValueTree& preset, juce::ValueTree& kit)
{
    if (! preset.isValid() || ! preset.hasType (ids::content::drumKitPresetType))
        return juce::Result::fail (corruptKit);

    const auto stored = preset.getChildWithName (ids::content::drumKitType);
    if (! stored.isValid())
        return juce::Result::fail (corruptKit);

    // A kit holds its pads and the map select pad, nothing more.
    if (stored.getNumChildren() > DrumKit::numPads)
        return juce::Result::fail (corruptKit);

    kit = stored.createCopy();
    return juce::Result::ok();
}

// The reverse of what saving does to the path: model key "Loop/drumkit.model" and stored
// "Kick.wav" give the entry "Loop/Samples/Kick.wav". A key without the model name is itself taken
// as the prefix. Whether the entry exists is not checked.
juce::String getPackedSampleLocation (const juce::String& packPath, const juce::String& modelKey, const juce::String& storedPath)
{
    const auto prefix = modelKey.contains (modelKeyName) ? modelKey.upToFirstOccurrenceOf (modelKeyName, false, false)
                                                         : modelKey;
    return ResourcePath::createPackPath (packPath, prefix + samplesFolder + storedPath);
}

juce::String getLegacySampleLocation (const juce::File& kitFile, const juce::String& storedPath)
{
    // Stored paths are outside input: only their file name is used, and only inside "Samples".
    const auto fileName = platform::PathText::getFileName (storedPath);
    return isSinglePathComponent (fileName) ? kitFile.getSiblingFile ("Samples").getChildFile (fileName).getFullPathName()
                                            : juce::String();
}

// Works on a local kit and hands it over at the end, so the caller's kit survives a failure. The
// samples keep the pack's path as text, not the open pack, which may be closed afterwards.
juce::Result readDrumKitFromPack (PackFile& pack, const juce::String& modelKey, std::unique_ptr<DrumKit>& kit)
{
    juce::MemoryBlock bytes;
    if (pack.getData (modelKey, bytes, true).failed())
        return juce::Result::fail ("Corrupt file");

    std::unique_ptr<DrumKit> created;
    if (const auto built = createDrumKitFromTree (decodeDrumKitModel (bytes), created); built.failed())
        return built;

    for (auto* sample : created->getChildrenOfType<Sample>())
    {
        const auto stored = sample->samplePath.getValue().toString();
        if (stored.isNotEmpty())
            sample->samplePath.setValue (getPackedSampleLocation (pack.getPath(), modelKey, stored), nullptr);
    }

    kit = std::move (created);
    return juce::Result::ok();
}

// Expects the same preset root as the newer form, but in a plain XML file.
juce::Result readLegacyDrumKitFile (const juce::File& file, std::unique_ptr<DrumKit>& kit)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("File does not exist:\n" + file.getFullPathName());

    juce::String error;
    const auto xml = data::InputGuard::parseXmlFile (file, data::inputLimits::packEntry, error);
    if (xml == nullptr)
        return juce::Result::fail (corruptKit);

    std::unique_ptr<DrumKit> created;
    if (const auto built = createDrumKitFromTree (juce::ValueTree::fromXml (*xml), created); built.failed())
        return built;

    for (auto* sample : created->getChildrenOfType<Sample>())
    {
        const auto stored = sample->samplePath.getValue().toString();
        // A stored name that cannot be placed inside "Samples" becomes an empty path, so the pad
        // loads without a sample and the rest of the kit is still read.
        if (stored.isNotEmpty())
            sample->samplePath.setValue (getLegacySampleLocation (file, stored), nullptr);
    }

    kit = std::move (created);
    return juce::Result::ok();
}

// Both readers come through here, so the structural checks apply to packed and legacy kits alike.
// The kit parameter is replaced on success only.
juce::Result createDrumKitFromTree (const juce::ValueTree& tree, std::unique_ptr<DrumKit>& kit)
{
    juce::ValueTree stored;
    if (const auto found = findStoredDrumKit (tree, stored); found.failed())
        return found;

    data::DataGroupFactory factory;
    factory.registerType<DrumKit>();
    factory.registerType<Sample>();

    juce::String message;
    std::unique_ptr<data::DataGroup> group;
    data::createFromValueTree (message, factory, stored, nullptr, group);
    // Success is judged by the message: an empty one means that the tree was accepted.
    if (message.isNotEmpty())
        return juce::Result::fail (message);

    auto* built = dynamic_cast<DrumKit*> (group.get());
    if (built == nullptr)
        return juce::Result::fail (corruptKit);

    // Ownership is given up only after the cast has succeeded; until then the group still frees
    // the object on an early return.
    group.release();
    kit.reset (built);
    return juce::Result::ok();
}

// Looks for both generations, so for "Rock" either "Rock.qdkp" or a folder "DrumKit_Rock" counts
// as taken.
bool drumKitExists (const juce::String& kitName, const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    return folder.getChildFile (kitName + ".qdkp").existsAsFile() || folder.getChildFile ("DrumKit_" + kitName).isDirectory();
}

// "DrumKit_Rock" leads to "Rock.qkd" inside that folder; the 8 is the length of "DrumKit_". The
// file may not exist, only the folder is checked.
juce::File getLegacyDrumKitFile (const juce::File& kitFolder)
{
    if (! kitFolder.isDirectory())
        return {};

    auto name = kitFolder.getFileNameWithoutExtension();
    if (name.startsWith ("DrumKit_"))
        name = name.substring (8);

    return kitFolder.getChildFile (name).withFileExtension ("qkd");
}

// Expects a kit read by readLegacyDrumKitFile, whose sample paths are absolute; others are passed
// over.
std::vector<juce::File> collectLegacyDrumKitFiles (const DrumKit& kit, const juce::File& kitFolder)
{
    std::vector<juce::File> files;
    if (const auto kitFile = getLegacyDrumKitFile (kitFolder); kitFile.existsAsFile())
        files.push_back (kitFile);

    const auto samples = kitFolder.getChildFile ("Samples");
    for (const auto* sample : kit.getChildrenOfType<Sample>())
    {
        const auto path = sample->samplePath.getValue().toString();
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        // Links are left out, and a file used by several pads is listed once.
        if (file.existsAsFile() && file.isAChildOf (samples) && ! file.isSymbolicLink()
            && std::find (files.begin(), files.end(), file) == files.end())
            files.push_back (file);
    }

    return files;
}

// With 4 MiB chunks, a 10 MiB stream is read as 4, 4 and 2 MiB, giving three digests of 32 bytes
// whose 96 bytes are hashed once more. Even a single chunk is hashed twice, so the result differs
// from a plain SHA-256 of the content. The chunk size must fit an int because of the read call.
juce::String hashStreamToText (size_t chunkSize, juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    if (total <= 0 || chunkSize == 0 || ! stream.setPosition (0))
        return {};

    juce::MemoryBlock digests;
    juce::HeapBlock<char> chunk (std::min (chunkSize, static_cast<size_t> (total)));
    while (! stream.isExhausted())
    {
        const auto wanted = static_cast<int> (std::min (chunkSize, static_cast<size_t> (total - stream.getPosition())));
        const auto read = stream.read (chunk.get(), wanted);
        // Without this, a stream that stops delivering before its stated length would keep the
        // loop running.
        if (read <= 0)
            break;

        digests.append (juce::SHA256 (chunk.get(), static_cast<size_t> (read)).getRawData().getData(), 32);
    }

    return juce::SHA256 (digests).toHexString();
}

juce::String hashFileToText (size_t chunkSize, const juce::File& file)
{
    // Tested before opening, since reading from something like a pipe could block. An empty text
    // stands for a file that could not be hashed.
    if (! data::isRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    return stream.openedOk() ? hashStreamToText (chunkSize, stream) : juce::String();
}
} // namespace model
