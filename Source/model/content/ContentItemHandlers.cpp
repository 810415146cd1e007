/*
 * Turns drum kit, sequence and loop files into nodes of the content tree, and finds, renames,
 * deletes and drags the files behind such nodes. Nodes are made by two routes that meet in the
 * same local makeDrumKitNode and makeSequenceNode helpers: the handlers load a whole model first,
 * while ContentItemReader takes the values straight from the stored tree with one shared set of
 * prototypes. An invalid node means that a file could not be read, and an empty string that a
 * rename or delete worked. Disk work comes before the change to the node, so an early error return
 * leaves the node as it was.
 */
#include "ContentItemHandlers.h"

#include "data/DataGroupFactory.h"
#include "data/FileNames.h"
#include "data/InputGuard.h"
#include "data/StoredTreeCheck.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Note.h"
#include "model/content/DrumKitFile.h"
#include "model/content/LoopFile.h"
#include "model/content/PackFile.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "platform/PathText.h"
#include "platform/Trash.h"

namespace model
{
namespace
{
// In a pack of one item this is the whole key; inside a loop a prefix stands before it, which is
// why loop keys are matched with endsWith and the prefix is what remains.
const juce::String kitModelKey ("drumkit.model");
const juce::String sequenceModelKey ("sequence.model");

/** The longest preview a channel gets; stored lengths are outside input. */
constexpr int maxPreviewWidth = 4096;

// The result keeps its dot, so "Rock.QDKP" gives ".qdkp" and callers compare with the dot
// included.
juce::String lowerExtension (const juce::File& file)
{
    return file.getFileExtension().toLowerCase();
}

/** Where a packed or plain item of a kit or sequence lives: a pack entry of the parent's file,
    or the parent's own stored relative "source_file". */
ResourcePath packedOrSourceLocation (const juce::File& parentLocation, const juce::ValueTree& node)
{
    // Packed items are addressed by pack_key within the parent's file, so parentLocation has to be
    // the pack itself here, whereas for a plain item it is what the stored path is resolved
    // against.
    if (static_cast<bool> (node[ids::content::packed]))
        return ResourcePath (
            ResourcePath::createPackPath (parentLocation.getFullPathName(), node[ids::content::packKey].toString()));

    const auto source = node[ids::content::sourceFile].toString();
    if (source.isEmpty())
        return {};

    // The stored path comes from the node and is resolved against the parent only through
    // resolveInside; when that yields nothing, the item has no location and the callers treat it
    // as not on disk.
    const auto resolved = platform::PathText::resolveInside (parentLocation, source);
    return resolved.has_value() ? ResourcePath (resolved->getFullPathName()) : ResourcePath();
}

/** Shared rename of single-file items: kit files and sequence files. */
juce::String renameSingleFileItem (const ContentTypeRegistry& registry, juce::ValueTree& node,
                                   const juce::String& newName, const juce::String& extension)
{
    // The extension is passed without its dot. The test also turns away first-generation kits,
    // whose location is a folder or a ".qkd" file.
    const auto location = registry.getDiskPath (node);
    const auto file = getPlainFile (location);
    if (! file.has_value() || lowerExtension (*file) != "." + extension)
        return "Cannot rename this object";

    if (! file->existsAsFile())
        return "Could not find file on disk";

    // The file is renamed before the node is touched: if this fails, the node still names the file
    // that exists.
    if (const auto error = renameContentFile (*file, newName, extension); error.isNotEmpty())
        return error;

    node.setProperty (ids::content::name, newName, nullptr);
    // The source file must follow the name, since getDiskPath would otherwise go on leading to the
    // old file.
    node.setProperty (ids::content::sourceFile, newName + "." + extension, nullptr);

    // The new name can change the node's place among its siblings. A node without a parent has
    // nothing to sort.
    if (auto parent = node.getParent(); parent.isValid())
        sortContentChildren (registry, parent);

    return {};
}

// Hidden files do not count, so a folder left with only those still qualifies. A path that is not
// a folder gives false.
bool folderHoldsNoFiles (const juce::File& folder)
{
    return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles) == 0;
}

/** What a kit node shows of a pad: where its sample lies, its category and colour. */
struct PadEntry
{
    // The full location, either a file path or a pack entry path; empty for a pad without a
    // sample, which then gets no child node.
    juce::String samplePath;
    juce::String category;
    juce::var colour;
};

/** What a sequence node shows of a channel: its category, length and the steps its notes start on. */
struct ChannelEntry
{
    juce::String category;
    double lengthBeats = 0.0;
    // Bit n is set when a note starts on step n.
    juce::BigInteger steps;
};

// Writes the steps as binary digits, highest step first, so step 0 is the last character. Steps 0
// and 4 give "10001"; with a width of 8 that becomes "00010001". Padding never cuts, so digits
// beyond the width are kept.
juce::String makePreview (const ChannelEntry& channel, double sequenceLength)
{
    const auto digits = channel.steps.isZero() ? juce::String() : channel.steps.toString (2);

    // A channel as long as the sequence is worth 32 characters: 4 beats of 16 give a ratio of 0.25
    // and a width of 8. A sequence length of zero or less gives a width of 0 instead of a division
    // by zero, and so does an infinite channel length.
    const auto ratio = sequenceLength > 0.0 ? channel.lengthBeats / sequenceLength : 0.0;
    const auto width = std::isfinite (ratio) ? juce::jlimit (0, maxPreviewWidth, static_cast<int> (ratio * 32.0)) : 0;

    return digits.paddedLeft ('0', width);
}

// The common end of both kit routes. Each pad whose sample can be named becomes a child, in pad
// order; the others leave no gap or placeholder, so a child's index is not its pad's index.
juce::ValueTree makeDrumKitNode (const juce::String& name, bool packed, const juce::String& kitFilePath,
                                 const std::vector<PadEntry>& pads)
{
    juce::ValueTree node (ids::content::drumKitType);
    node.setProperty (ids::content::name, name, nullptr);
    node.setProperty (ids::content::packed, packed, nullptr);

    // Packed kits pass an empty path. The check comes first because juce::File expects an absolute
    // path.
    const auto kitFolder = juce::File::isAbsolutePath (kitFilePath) ? juce::File (kitFilePath).getParentDirectory()
                                                                   : juce::File();
    for (const auto& pad : pads)
    {
        const auto& path = pad.samplePath;
        if (path.isEmpty())
            continue;

        const ResourcePath location (path);
        juce::String sampleName;
        // A packed sample is named by a field of its entry path, a plain one by its path from the
        // kit file's folder: with the kit at C:\Kits\Rock\Rock.qkd, C:\Kits\Rock\wav\kick.wav
        // becomes "wav/kick.wav". The slashes are turned so that the name reads the same on each
        // platform.
        if (location.getKind() == ResourcePath::packEntry)
            sampleName = location.getField (2);
        else if (location.getKind() == ResourcePath::filePath && kitFolder != juce::File() && juce::File::isAbsolutePath (path))
            sampleName = juce::File (path).getRelativePathFrom (kitFolder).replaceCharacter ('\\', '/');

        // Reached without a name when, for example, a kit without a file path refers to a plain
        // file: there is no folder to make the path relative to.
        if (sampleName.isEmpty())
            continue;

        // The category is stored here as its display name, unlike in sequence channels, which keep
        // the raw category beside the display name.
        node.appendChild (juce::ValueTree (ids::content::sampleType,
                                           { { ids::content::name, sampleName },
                                             { ids::content::category,
                                               juce::String (getCategoryDisplayName (pad.category.toStdString(), false)) },
                                             { ids::content::colour, pad.colour } }),
                          nullptr);
    }

    return node;
}

juce::ValueTree makeSequenceNode (const juce::String& name, bool packed, double lengthBeats,
                                  const std::vector<ChannelEntry>& channels)
{
    juce::ValueTree node (ids::content::sequenceType);
    node.setProperty (ids::content::name, name, nullptr);
    node.setProperty (ids::content::packed, packed, nullptr);

    // Counts all channels, those without steps included, so the stored index is the channel's
    // place in the clip.
    int index = 0;
    for (const auto& channel : channels)
    {
        node.appendChild (juce::ValueTree (ids::content::sequenceChannelType,
                                           { { ids::content::name,
                                               juce::String (getCategoryDisplayName (channel.category.toStdString(), false)) },
                                             { ids::content::category, channel.category },
                                             { ids::content::index, index++ },
                                             { ids::content::preview, makePreview (channel, lengthBeats) } }),
                          nullptr);
    }

    return node;
}

// Lets an invalid node through untouched, so callers can wrap a read that may have failed without
// testing it first.
juce::ValueTree withSourceFile (juce::ValueTree node, const juce::String& sourceFile)
{
    if (node.isValid())
        node.setProperty (ids::content::sourceFile, sourceFile, nullptr);

    return node;
}

// An empty prefix means the item is the pack's only content and is found through its source file,
// so it gets no pack key. With the prefix "a/" and a kit, the key is "a/drumkit.model".
juce::ValueTree withPackKey (juce::ValueTree node, const juce::String& keyPrefix, const juce::String& modelKey)
{
    if (node.isValid() && keyPrefix.isNotEmpty())
        node.setProperty (ids::content::packKey, keyPrefix + modelKey, nullptr);

    return node;
}

// Relative to the folder above the kit's own: Kits/Rock/Rock.qkd gives "Rock/Rock.qkd".
juce::String legacyKitSourceFile (const juce::File& kitFile)
{
    return kitFile.getParentDirectory().getFileName() + "/" + kitFile.getFileName();
}

// The key that holds the path differs by type, so the receiver of the drag has to read the one
// that belongs to content_type. A node without a name gives a void var.
juce::var makeDrag (const juce::ValueTree& node, const ContentTypeRegistry& registry, const char* type, const char* pathKey)
{
    const auto name = node[ids::content::name].toString();
    if (name.isEmpty())
        return {};

    // DynamicObject is reference counted: the var returned below takes hold of it, so nothing here
    // deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("content_type", type);
    object->setProperty ("name", name);
    object->setProperty (pathKey, registry.getDiskPath (node).toString());
    return juce::var (object);
}
} // namespace

// Route for a kit that is already loaded. Pass an empty kitFilePath for a kit from a pack; its
// samples are then named by their pack entries.
juce::ValueTree makeDrumKitContentNode (const DrumKit& kit, bool packed, const juce::String& kitFilePath)
{
    std::vector<PadEntry> pads;
    for (const auto* sample : kit.getChildrenOfType<Sample>())
        pads.push_back ({ sample->samplePath.getValue().toString(), sample->sampleCategory.getValue().toString(),
                          sample->sampleColour.getValue() });

    return makeDrumKitNode (kit.name.getValue().toString(), packed, kitFilePath, pads);
}

// An empty prefix reads a pack that is itself the kit. Such a kit is marked as not packed, because
// it has a file of its own to be found, renamed and deleted.
juce::ValueTree makeDrumKitContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    std::unique_ptr<DrumKit> kit;
    if (readDrumKitFromPack (pack, keyPrefix + kitModelKey, kit).failed() || kit == nullptr)
        return {};

    return withPackKey (makeDrumKitContentNode (*kit, keyPrefix.isNotEmpty(), {}), keyPrefix, kitModelKey);
}

juce::ValueTree makeSequenceContentNode (SequenceClip& clip, bool packed)
{
    std::vector<ChannelEntry> channels;
    // The channels' step masks and their previews are both made against the clip's length, so it
    // is read once and passed to both.
    const auto length = static_cast<double> (clip.lengthBeats.getValue());
    for (auto* channel : clip.getChildrenOfType<SequenceChannel>())
        channels.push_back ({ channel->targetCategory.getValue().toString(), static_cast<double> (channel->lengthBeats.getValue()),
                              channel->getNoteStepMask (length) });

    return makeSequenceNode (clip.name.getValue().toString(), packed, length, channels);
}

juce::ValueTree makeSequenceContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    std::unique_ptr<SequenceClip> clip;
    if (readSequenceDataFromPack (pack, keyPrefix + sequenceModelKey, clip).isNotEmpty() || clip == nullptr)
        return {};

    // Marked packed even when the prefix is empty, unlike a kit.
    return withPackKey (makeSequenceContentNode (*clip, true), keyPrefix, sequenceModelKey);
}

//==============================================================================
struct ContentItemReader::Prototypes
{
    // Nothing is loaded into these models. They are handed to wouldCreateGroup and loadedValue to
    // judge and read stored trees, so one set serves all reads of a reader and no model is built
    // per pad, channel or note.
    DrumKit kit;
    Sample sample;
    SequenceClip clip;
    SequenceChannel channel;
    Note note;
    data::StoredTreeNames names;
};

ContentItemReader::ContentItemReader() : prototypes (std::make_unique<Prototypes>())
{
}

// Defined here, where Prototypes is a complete type, as the owning pointer needs that to delete
// it.
ContentItemReader::~ContentItemReader() = default;

// Chooses by the handler's class. Kits, sequences and loop files take the light route; loop
// folders and other content types fall back to the handler's own createNodeFromFile, so a new
// handler works here without a change.
juce::ValueTree ContentItemReader::createNodeFromFile (const ContentObject_Base& handler, const juce::File& file)
{
    if (dynamic_cast<const ContentObject_DrumKit*> (&handler) != nullptr)
        return readDrumKitFile (file);

    if (dynamic_cast<const ContentObject_Sequence*> (&handler) != nullptr)
        return readSequenceFile (file);

    // Passing the reader on makes the kits and sequences inside the loop take the light route too.
    if (const auto* loops = dynamic_cast<const ContentObject_Loop*> (&handler); loops != nullptr && ! file.isDirectory())
        return loops->createNodeFromLoopFile (file, this);

    return handler.createNodeFromFile (file);
}

juce::ValueTree ContentItemReader::readDrumKitFile (const juce::File& fileOrFolder)
{
    // The folder test matters: a folder whose name ends in ".qdkp" is read as a first-generation
    // kit.
    if (lowerExtension (fileOrFolder) == ".qdkp" && ! fileOrFolder.isDirectory())
    {
        // Closed as soon as the kit is read.
        std::unique_ptr<PackFile> pack;
        if (PackFile::open (fileOrFolder, pack, PackFile::Access::readOnlyHeld).failed() || pack == nullptr)
            return {};

        return withSourceFile (readDrumKitFromPack (*pack, {}), fileOrFolder.getFileName());
    }

    // A first-generation kit may be given by its folder or by the file within it; from here on
    // only the file counts.
    const auto kitFile = fileOrFolder.isDirectory() ? getLegacyDrumKitFile (fileOrFolder) : fileOrFolder;
    if (! kitFile.existsAsFile())
        return {};

    juce::String error;
    const auto xml = data::InputGuard::parseXmlFile (kitFile, data::inputLimits::packEntry, error);
    if (xml == nullptr)
        return {};

    // Stored sample paths are turned into full locations by this function, which is the one thing
    // that differs between plain and packed kits. It captures by reference and is used up before
    // the return.
    const auto locate = [&kitFile] (const juce::String& stored) { return getLegacySampleLocation (kitFile, stored); };
    return withSourceFile (makeDrumKitNode (juce::ValueTree::fromXml (*xml), false, kitFile.getFullPathName(), locate),
                           legacyKitSourceFile (kitFile));
}

juce::ValueTree ContentItemReader::readDrumKitFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    const auto modelKey = keyPrefix + kitModelKey;
    juce::MemoryBlock bytes;
    if (pack.getData (modelKey, bytes, true).failed())
        return {};

    const auto packPath = pack.getPath();
    // Needs the model's own key besides the pack's path, because a loop can hold several kits and
    // samples are located relative to theirs.
    const auto locate = [&] (const juce::String& stored) { return getPackedSampleLocation (packPath, modelKey, stored); };
    return withPackKey (makeDrumKitNode (decodeDrumKitModel (bytes, &prototypes->names), keyPrefix.isNotEmpty(), {}, locate), keyPrefix, kitModelKey);
}

juce::ValueTree ContentItemReader::readSequenceFile (const juce::File& file)
{
    if (file.isDirectory())
        return {};

    juce::MemoryBlock bytes;
    juce::String problem;
    if (! data::InputGuard::readFile (file, data::inputLimits::sequenceData, bytes, problem))
        return {};

    // The file's name is only a fallback, for a clip stored without a name.
    return withSourceFile (makeSequenceNode (decodeSequenceData (bytes, &prototypes->names), file.getFileNameWithoutExtension(), false),
                           file.getFileName());
}

juce::ValueTree ContentItemReader::readSequenceFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    juce::MemoryBlock bytes;
    // A key that exists but holds no bytes counts as a failed read.
    if (pack.getData (keyPrefix + sequenceModelKey, bytes, true).failed() || bytes.isEmpty())
        return {};

    // Sequences without a stored name take the pack's name, so several of them in one loop can
    // show the same one.
    const auto name = juce::File (pack.getPath()).getFileNameWithoutExtension();
    return withPackKey (makeSequenceNode (decodeSequenceData (bytes, &prototypes->names), name, true), keyPrefix, sequenceModelKey);
}

// Reads a kit from its stored tree without building a DrumKit. The locator is called only for pads
// that have a stored path.
juce::ValueTree ContentItemReader::makeDrumKitNode (const juce::ValueTree& preset, bool packed, const juce::String& kitFilePath,
                                                    const std::function<juce::String (const juce::String&)>& locateSample)
{
    auto& p = *prototypes;
    juce::ValueTree stored;
    // The order counts: stored is filled by the first call, and its depth is tested before its
    // contents are looked into. Any failure gives an invalid node.
    if (findStoredDrumKit (preset, stored).failed() || data::isNestedDeeperThan (stored, data::maxStoredTreeDepth)
        || ! data::wouldCreateGroup (p.kit, stored))
        return {};

    std::vector<PadEntry> pads;
    for (auto child : stored)
    {
        // Children that would not load as a sample are passed over; they do not make the kit fail.
        if (! data::wouldCreateGroup (p.sample, child))
            continue;

        const auto path = data::loadedValue (p.sample.samplePath, child).toString();
        // An empty path stays empty rather than being located, so that makeDrumKitNode still sees
        // a pad without a sample and drops it.
        pads.push_back ({ path.isEmpty() ? path : locateSample (path), data::loadedValue (p.sample.sampleCategory, child).toString(),
                          data::loadedValue (p.sample.sampleColour, child) });
    }

    // The namespace is spelled out because the member of the same name hides the free function.
    return model::makeDrumKitNode (data::loadedValue (p.kit.name, stored).toString(), packed, kitFilePath, pads);
}

// Mirrors makeSequenceContentNode on stored data: the same entries, with values taken through the
// prototypes instead of from a loaded clip.
juce::ValueTree ContentItemReader::makeSequenceNode (const juce::ValueTree& data, const juce::String& fallbackName, bool packed)
{
    auto& p = *prototypes;
    juce::ValueTree found;
    if (findStoredSequenceClip (data, found).isNotEmpty())
        return {};

    auto stored = found.createCopy();
    if (data::isNestedDeeperThan (stored, data::maxStoredTreeDepth) || ! data::wouldCreateGroup (p.clip, stored))
        return {};

    const auto length = static_cast<double> (data::loadedValue (p.clip.lengthBeats, stored));
    std::vector<ChannelEntry> channels;
    for (auto child : stored)
    {
        if (! data::wouldCreateGroup (p.channel, child))
            continue;

        // Children that would not load as a note are left out. A channel without notes still gets
        // its entry, with no starts and so no steps set, which keeps the indexes of the channels
        // after it right.
        std::vector<int> starts;
        for (auto note : child)
            if (data::wouldCreateGroup (p.note, note))
                starts.push_back (static_cast<int> (data::loadedValue (p.note.start, note)));

        channels.push_back ({ data::loadedValue (p.channel.targetCategory, child).toString(),
                              static_cast<double> (data::loadedValue (p.channel.lengthBeats, child)),
                              SequenceChannel::getStepMaskOfStarts (starts, length) });
    }

    // The stored name wins; the fallback serves only when it is empty.
    auto name = data::loadedValue (p.clip.name, stored).toString();
    return model::makeSequenceNode (name.isEmpty() ? fallbackName : name, packed, length, channels);
}

// Both "Loop_Funk" and "Funk" lead to "Funk.flx_meta" inside that folder. A folder called just
// "Loop_" leaves no name and gives an empty File, which callers test for before asking the disk.
juce::File getLegacyLoopMetaFile (const juce::File& loopFolder)
{
    auto name = loopFolder.getFileName();
    if (name.startsWith ("Loop_"))
        name = name.substring (5);

    return name.isEmpty() ? juce::File() : loopFolder.getChildFile (name + ".flx_meta");
}

//==============================================================================
ContentObject_DrumKit::ContentObject_DrumKit (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::drumKitType)
{
}

bool ContentObject_DrumKit::canHandleFile (const juce::File& fileOrFolder) const
{
    // Asks the disk whether this is a folder; a caller that already knows from a directory listing
    // calls canHandleListedEntry and saves that query.
    return canHandleListedEntry (fileOrFolder, fileOrFolder.isDirectory());
}

bool ContentObject_DrumKit::canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const
{
    if (isFolder)
    {
        // One ".qkd" file directly in the folder makes it a kit; the file is not opened here, so
        // createNodeFromFile can still fail on it.
        for (const auto& entry : data::FileNames::listUsable (fileOrFolder, juce::File::findFiles))
            if (lowerExtension (entry) == ".qkd")
                return true;

        return false;
    }

    // A ".qkd" file by itself is not accepted, as its folder is what stands for the kit.
    return lowerExtension (fileOrFolder) == ".qdkp";
}

ResourcePath ContentObject_DrumKit::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return packedOrSourceLocation (parentLocation, node);
}

std::vector<juce::File> ContentObject_DrumKit::collectDiskFiles (const juce::ValueTree& node) const
{
    // A packed kit owns no files: its bytes are part of the loop's file, which deleting the kit
    // must not touch.
    if (static_cast<bool> (node[ids::content::packed]))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    // A first-generation kit is located by its folder or by the ".qkd" file inside it.
    const auto isLegacyFile = ! location->isDirectory() && lowerExtension (*location) == ".qkd";
    // A pack is the kit's single file. It is listed without a check that it exists; deleteFromDisk
    // makes that check.
    if (! location->isDirectory() && ! isLegacyFile)
        return { *location };

    const auto kitFolder = isLegacyFile ? location->getParentDirectory() : *location;
    const auto kitFile = isLegacyFile ? *location : getLegacyDrumKitFile (kitFolder);
    std::unique_ptr<DrumKit> kit;
    // The kit has to be read to learn which samples belong to it. If that fails the list is empty,
    // and deleteFromDisk refuses rather than guess.
    if (! kitFile.existsAsFile() || readLegacyDrumKitFile (kitFile, kit).failed())
        return {};

    auto files = collectLegacyDrumKitFiles (*kit, kitFolder);
    // The kit file goes to the front, because deleteFromDisk treats the first entry as the one
    // that must succeed.
    if (files.empty() || files.front() != kitFile)
        files.insert (files.begin(), kitFile);

    return files;
}

bool ContentObject_DrumKit::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (ids::content::sampleType);
}

juce::String ContentObject_DrumKit::rename (juce::ValueTree& node, const juce::String& newName)
{
    return renameSingleFileItem (getRegistry(), node, newName, "qdkp");
}

juce::String ContentObject_DrumKit::deleteFromDisk (juce::ValueTree& node)
{
    const auto files = collectDiskFiles (node);
    if (files.empty())
        return "Could not find drum kit files on disk.";

    for (size_t index = 0; index < files.size(); ++index)
    {
        const auto& file = files[index];
        const auto folder = file.getParentDirectory();

        // Only the first file, the kit itself, can stop the deletion. A sample that cannot be
        // moved stays behind, and a file that is already gone is no error.
        if (file.exists() && platform::Trash::moveToTrash (file).isNotEmpty() && index == 0)
            return "Could not delete drum kit files from disk.";

        // More than one file means a first-generation kit with folders of its own, which go once
        // their files have. A single pack lies among other content, so its folder stays.
        if (files.size() > 1 && folderHoldsNoFiles (folder))
            platform::Trash::moveToTrash (folder);
    }

    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, nullptr);

    return {};
}

// Loads the whole kit model, unlike ContentItemReader::readDrumKitFile, which accepts the same
// files and folders.
juce::ValueTree ContentObject_DrumKit::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (lowerExtension (fileOrFolder) == ".qdkp" && ! fileOrFolder.isDirectory())
    {
        std::unique_ptr<PackFile> pack;
        if (PackFile::open (fileOrFolder, pack).failed() || pack == nullptr)
            return {};

        return withSourceFile (makeDrumKitContentNodeFromPack (*pack, {}), fileOrFolder.getFileName());
    }

    const auto kitFile = fileOrFolder.isDirectory() ? getLegacyDrumKitFile (fileOrFolder) : fileOrFolder;
    std::unique_ptr<DrumKit> kit;
    if (! kitFile.existsAsFile() || readLegacyDrumKitFile (kitFile, kit).failed())
        return {};

    return withSourceFile (makeDrumKitContentNode (*kit, false, kitFile.getFullPathName()), legacyKitSourceFile (kitFile));
}

juce::var ContentObject_DrumKit::makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry)
{
    return makeDrag (node, registry, "DrumKit", "drum_kit_file_path");
}

//==============================================================================
ContentObject_Sequence::ContentObject_Sequence (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::sequenceType)
{
}

bool ContentObject_Sequence::canHandleFile (const juce::File& fileOrFolder) const
{
    return canHandleListedEntry (fileOrFolder, fileOrFolder.isDirectory());
}

bool ContentObject_Sequence::canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const
{
    // Folders are never taken for sequences here, so their content is listed entry by entry.
    return ! isFolder && lowerExtension (fileOrFolder) == ".qnd";
}

ResourcePath ContentObject_Sequence::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return packedOrSourceLocation (parentLocation, node);
}

std::vector<juce::File> ContentObject_Sequence::collectDiskFiles (const juce::ValueTree& node) const
{
    if (static_cast<bool> (node[ids::content::packed]))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    if (location->existsAsFile())
        return { *location };

    // A location may also be a folder with a file of the same name in it: "Beat" stands for
    // "Beat/Beat.qnd".
    const auto inFolder = location->getChildFile (location->getFileName() + ".qnd");
    if (location->isDirectory() && inFolder.existsAsFile())
        return { inFolder };

    return {};
}

bool ContentObject_Sequence::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (ids::content::sequenceChannelType);
}

juce::String ContentObject_Sequence::rename (juce::ValueTree& node, const juce::String& newName)
{
    return renameSingleFileItem (getRegistry(), node, newName, "qnd");
}

juce::String ContentObject_Sequence::deleteFromDisk (juce::ValueTree& node)
{
    // Kept to tell the two layouts apart below: the file's folder equals the location only when
    // the node was located by a folder.
    const auto location = getPlainFile (getRegistry().getDiskPath (node));

    for (const auto& file : collectDiskFiles (node))
    {
        if (platform::Trash::moveToTrash (file).isNotEmpty())
            return "Could not delete sequence file from disk.";

        // A sequence folder goes with its file; a plain sequence file leaves its folder alone.
        const auto folder = file.getParentDirectory();
        if (location.has_value() && folder == *location && folderHoldsNoFiles (folder))
            platform::Trash::moveToTrash (folder);
    }

    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, nullptr);

    return {};
}

juce::ValueTree ContentObject_Sequence::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (fileOrFolder.isDirectory())
        return {};

    std::unique_ptr<SequenceClip> clip;
    if (readSequenceFile (fileOrFolder, clip).isNotEmpty() || clip == nullptr)
        return {};

    auto node = makeSequenceContentNode (*clip, false);
    node.setProperty (ids::content::sourceFile, fileOrFolder.getFileName(), nullptr);
    return node;
}

juce::var ContentObject_Sequence::makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry)
{
    return makeDrag (node, registry, "Sequence", "sequence_file_path");
}

//==============================================================================
ContentObject_Loop::ContentObject_Loop (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, ids::content::loopType)
{
}

bool ContentObject_Loop::canHandleFile (const juce::File& fileOrFolder) const
{
    return canHandleListedEntry (fileOrFolder, fileOrFolder.isDirectory());
}

bool ContentObject_Loop::canHandleListedEntry (const juce::File& fileOrFolder, bool isFolder) const
{
    if (isFolder)
    {
        // A folder counts as a loop only if its metadata file is there, which keeps ordinary
        // folders from being listed as loops.
        const auto meta = getLegacyLoopMetaFile (fileOrFolder);
        return meta != juce::File() && meta.existsAsFile();
    }

    return lowerExtension (fileOrFolder) == ".flx";
}

// Loops are located by name and not by a stored source file: "Funk" is "Funk.flx" when
// self-contained and the folder "Loop_Funk" otherwise. The name must therefore match what is on
// disk.
ResourcePath ContentObject_Loop::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    const auto name = node[ids::content::name].toString();
    if (name.isEmpty())
        return {};

    if (static_cast<bool> (node[ids::content::selfContained]))
        return childLocation (parentLocation, name + ".flx");

    return childLocation (parentLocation, "Loop_" + name);
}

std::vector<juce::File> ContentObject_Loop::collectDiskFiles (const juce::ValueTree& node) const
{
    if (! node.hasType (ids::content::loopType))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    // Kits and sequences within the file have no files of their own, so the children need no
    // visit.
    if (static_cast<bool> (node[ids::content::selfContained]))
        return { *location };

    const auto meta = getLegacyLoopMetaFile (*location);
    if (! location->isDirectory() || ! meta.existsAsFile())
        return {};

    // The metadata file comes first, then what the handlers of the children report. Children of a
    // type without a handler are skipped, and packed ones add nothing.
    std::vector<juce::File> files { meta };
    for (const auto& child : node)
        if (auto* handler = getRegistry().getContentObject (child.getType()))
            for (const auto& file : handler->collectDiskFiles (child))
                files.push_back (file);

    return files;
}

bool ContentObject_Loop::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (ids::content::drumKitType) || child.hasType (ids::content::sequenceType);
}

juce::String ContentObject_Loop::rename (juce::ValueTree& node, const juce::String& newName)
{
    if (! static_cast<bool> (node[ids::content::selfContained]))
        return "Only renaming FLX loops is supported.";

    const auto location = getRegistry().getDiskPath (node);
    if (location.getKind() != ResourcePath::filePath)
        return "Loop container format not supported.";

    const auto file = getPlainFile (location);
    if (! file.has_value())
        return "Invalid loop file.";

    // Until this has worked the node is left alone, so a refused name changes nothing in the tree.
    if (const auto renamed = renameLoopFile (*file, newName); renamed.failed())
        return renamed.getErrorMessage();

    const auto extension = getLoopFileExtensionWithDot();
    // The name may be given with or without the extension: if that is ".flx", both "Funk" and
    // "Funk.FLX" lead to "Funk.flx".
    const auto baseName = newName.toLowerCase().endsWith (extension) ? newName.dropLastCharacters (extension.length()) : newName;
    const auto renamed = createNodeFromFile (file->getSiblingFile (baseName + extension));
    if (! renamed.isValid())
        return "Could not load renamed Loop";

    // The node is emptied and refilled in place instead of being replaced, so it keeps its
    // position in the parent and other holders of it see the new content.
    node.removeAllChildren (nullptr);
    node.removeAllProperties (nullptr);
    node.copyPropertiesAndChildrenFrom (renamed, nullptr);
    return {};
}

juce::String ContentObject_Loop::deleteFromDisk (juce::ValueTree& node)
{
    if (! static_cast<bool> (node[ids::content::selfContained]))
        return "Not implemented for old folder-based Loops";

    const auto files = collectDiskFiles (node);
    if (files.empty())
        return "Could not find any associated files on disk.";

    // The list of a self-contained loop has exactly one entry, so moving the front one removes the
    // whole loop with its kits and sequences.
    if (platform::Trash::moveToTrash (files.front()).isNotEmpty())
        return "Could not delete Loop file";

    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, nullptr);

    return {};
}

juce::ValueTree ContentObject_Loop::createNodeFromFile (const juce::File& fileOrFolder) const
{
    return fileOrFolder.isDirectory() ? createNodeFromLoopFolder (fileOrFolder) : createNodeFromLoopFile (fileOrFolder);
}

// With a reader, embedded items are read from their stored data; with none, whole models are
// loaded. Either way the node's children have the same form.
juce::ValueTree ContentObject_Loop::createNodeFromLoopFile (const juce::File& file, ContentItemReader* reader) const
{
    std::unique_ptr<PackFile> pack;
    if (PackFile::open (file, pack).failed() || pack == nullptr)
        return {};

    juce::ValueTree node (ids::content::loopType);
    node.setProperty (ids::content::name, file.getFileNameWithoutExtension(), nullptr);
    node.setProperty (ids::content::selfContained, true, nullptr);

    juce::String metadata;
    // Metadata is required: a pack without a readable "meta_data" entry is not taken for a loop.
    if (pack->getString ("meta_data", metadata).failed() || applyContentMetadata (metadata, node).isNotEmpty())
        return {};

    std::set<juce::String> keys;
    if (pack->getKeys (keys).failed())
        return {};

    // What stands before the model key is the item's prefix: "a/drumkit.model" less its last 13
    // characters gives "a/". A kit that cannot be read is left out while the rest of the loop
    // still loads.
    for (const auto& key : keys)
        if (key.endsWith (kitModelKey))
            if (auto kit = reader != nullptr ? reader->readDrumKitFromPack (*pack, key.dropLastCharacters (kitModelKey.length()))
                                             : makeDrumKitContentNodeFromPack (*pack, key.dropLastCharacters (kitModelKey.length()));
                kit.isValid())
                node.appendChild (kit, nullptr);

    // A second pass over the same keys, so that all kits are added before the first sequence.
    for (const auto& key : keys)
        if (key.endsWith (sequenceModelKey))
            if (auto sequence = reader != nullptr ? reader->readSequenceFromPack (*pack, key.dropLastCharacters (sequenceModelKey.length()))
                                                  : makeSequenceContentNodeFromPack (*pack, key.dropLastCharacters (sequenceModelKey.length()));
                sequence.isValid())
                node.appendChild (sequence, nullptr);

    sortContentChildren (getRegistry(), node);
    return node;
}

juce::ValueTree ContentObject_Loop::createNodeFromLoopFolder (const juce::File& folder) const
{
    auto name = folder.getFileName();
    if (name.startsWith ("Loop_"))
    {
        // Drops the five characters of "Loop_", the prefix that getResourcePath puts back for
        // folder loops.
        name = name.substring (5);
        if (name.isEmpty())
            return {};
    }

    juce::ValueTree node (ids::content::loopType);
    node.setProperty (ids::content::name, name, nullptr);
    node.setProperty (ids::content::selfContained, false, nullptr);

    const auto meta = getLegacyLoopMetaFile (folder);
    // Here the metadata file may be missing, and the loop then has just its name and contents; one
    // that is present but cannot be read or applied makes the whole read fail.
    if (meta != juce::File() && meta.existsAsFile())
    {
        juce::MemoryBlock bytes;
        juce::String error;
        if (! data::InputGuard::readFile (meta, data::inputLimits::smallFile, bytes, error)
            || applyContentMetadata (bytes.toString(), node).isNotEmpty())
            return {};
    }

    // The handlers need only the registry, so local ones do, and the embedded files are read just
    // as they would be outside a loop.
    const ContentObject_DrumKit kits (getRegistry());
    const ContentObject_Sequence sequences (getRegistry());

    // Names that start with a dot are skipped, as for the sequences below. A kit that fails to
    // load is left out without failing the loop.
    for (const auto& entry : data::FileNames::listUsable (folder, juce::File::findFiles, true, "*.qkd"))
        if (! entry.getFileName().startsWithChar ('.'))
            if (auto kit = kits.createNodeFromFile (entry); kit.isValid())
                node.appendChild (kit, nullptr);

    // The extension is compared in lower case, so "Beat.QND" is found as well.
    for (const auto& entry : data::FileNames::listUsable (folder, juce::File::findFiles, true))
        if (! entry.getFileName().startsWithChar ('.') && lowerExtension (entry) == ".qnd")
            if (auto sequence = sequences.createNodeFromFile (entry); sequence.isValid())
                node.appendChild (sequence, nullptr);

    sortContentChildren (getRegistry(), node);
    return node;
}
} // namespace model
