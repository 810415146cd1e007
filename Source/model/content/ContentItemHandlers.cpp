#include "ContentItemHandlers.h"

#include "data/InputGuard.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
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
const juce::Identifier categoryKey ("category");
const juce::Identifier colourKey ("colour");
const juce::Identifier indexKey ("index");
const juce::Identifier previewKey ("preview");
const juce::String kitModelKey ("drumkit.model");
const juce::String sequenceModelKey ("sequence.model");

/** The longest preview a channel gets; stored lengths are outside input. */
constexpr int maxPreviewWidth = 4096;

juce::String lowerExtension (const juce::File& file)
{
    return file.getFileExtension().toLowerCase();
}

/** Where a packed or plain item of a kit or sequence lives: a pack entry of the parent's file,
    or the parent's own stored relative "source_file". */
ResourcePath packedOrSourceLocation (const juce::File& parentLocation, const juce::ValueTree& node)
{
    if (static_cast<bool> (node[content_keys::packed]))
        return ResourcePath (ResourcePath::createPackPath (parentLocation.getFullPathName(),
                                                          node[content_keys::packKey].toString()));

    const auto source = node[content_keys::sourceFile].toString();
    if (source.isEmpty())
        return {};

    const auto resolved = platform::PathText::resolveInside (parentLocation, source);
    return resolved.has_value() ? ResourcePath (resolved->getFullPathName()) : ResourcePath();
}

/** Shared rename of single-file items: kit files and sequence files. */
juce::String renameSingleFileItem (const ContentTypeRegistry& registry, juce::ValueTree& node,
                                   const juce::String& newName, const juce::String& extension)
{
    const auto location = registry.getDiskPath (node);
    const auto file = getPlainFile (location);
    if (! file.has_value() || lowerExtension (*file) != "." + extension)
        return "Cannot rename this object";

    if (! file->existsAsFile())
        return "Could not find file on disk";

    if (const auto error = renameContentFile (*file, newName, extension); error.isNotEmpty())
        return error;

    node.setProperty (content_keys::name, newName, nullptr);
    node.setProperty (content_keys::sourceFile, newName + "." + extension, nullptr);

    if (auto parent = node.getParent(); parent.isValid())
        sortContentChildren (registry, parent);

    return {};
}

bool folderHoldsNoFiles (const juce::File& folder)
{
    return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles) == 0;
}

juce::String makePreview (const SequenceChannel& channel, double sequenceLength)
{
    const auto mask = channel.getNoteStepMask (sequenceLength);
    const auto digits = mask.isZero() ? juce::String() : mask.toString (2);

    const auto ratio = sequenceLength > 0.0 ? static_cast<double> (channel.lengthBeats.getValue()) / sequenceLength : 0.0;
    const auto width = std::isfinite (ratio) ? juce::jlimit (0, maxPreviewWidth, static_cast<int> (ratio * 32.0)) : 0;

    return digits.paddedLeft ('0', width);
}

juce::var makeDrag (const juce::ValueTree& node, const ContentTypeRegistry& registry, const char* type, const char* pathKey)
{
    const auto name = node[content_keys::name].toString();
    if (name.isEmpty())
        return {};

    auto* object = new juce::DynamicObject();
    object->setProperty ("content_type", type);
    object->setProperty ("name", name);
    object->setProperty (pathKey, registry.getDiskPath (node).toString());
    return juce::var (object);
}
} // namespace

juce::ValueTree makeDrumKitContentNode (const DrumKit& kit, bool packed, const juce::String& kitFilePath)
{
    juce::ValueTree node (content_keys::drumKitType);
    node.setProperty (content_keys::name, kit.name.getValue().toString(), nullptr);
    node.setProperty (content_keys::packed, packed, nullptr);

    const auto kitFolder = juce::File::isAbsolutePath (kitFilePath) ? juce::File (kitFilePath).getParentDirectory()
                                                                   : juce::File();
    for (const auto* sample : kit.getChildrenOfType<Sample>())
    {
        const auto path = sample->samplePath.getValue().toString();
        if (path.isEmpty())
            continue;

        const ResourcePath location (path);
        juce::String name;
        if (location.getKind() == ResourcePath::packEntry)
            name = location.getField (2);
        else if (location.getKind() == ResourcePath::filePath && kitFolder != juce::File() && juce::File::isAbsolutePath (path))
            name = juce::File (path).getRelativePathFrom (kitFolder).replaceCharacter ('\\', '/');

        if (name.isEmpty())
            continue;

        const auto category = sample->sampleCategory.getValue().toString().toStdString();
        node.appendChild (juce::ValueTree (content_keys::sampleType,
                                           { { content_keys::name, name },
                                             { categoryKey, juce::String (getCategoryDisplayName (category, false)) },
                                             { colourKey, sample->sampleColour.getValue() } }),
                          nullptr);
    }

    return node;
}

juce::ValueTree makeDrumKitContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    std::unique_ptr<DrumKit> kit;
    if (readDrumKitFromPack (pack, keyPrefix + kitModelKey, kit).failed() || kit == nullptr)
        return {};

    auto node = makeDrumKitContentNode (*kit, keyPrefix.isNotEmpty(), {});
    if (keyPrefix.isNotEmpty())
        node.setProperty (content_keys::packKey, keyPrefix + kitModelKey, nullptr);

    return node;
}

juce::ValueTree makeSequenceContentNode (SequenceClip& clip, bool packed)
{
    juce::ValueTree node (content_keys::sequenceType);
    node.setProperty (content_keys::name, clip.name.getValue().toString(), nullptr);
    node.setProperty (content_keys::packed, packed, nullptr);

    const auto length = static_cast<double> (clip.lengthBeats.getValue());
    int index = 0;

    for (auto* channel : clip.getChildrenOfType<SequenceChannel>())
    {
        const auto category = channel->targetCategory.getValue().toString();
        node.appendChild (juce::ValueTree (content_keys::sequenceChannelType,
                                           { { content_keys::name,
                                               juce::String (getCategoryDisplayName (category.toStdString(), false)) },
                                             { categoryKey, category },
                                             { indexKey, index++ },
                                             { previewKey, makePreview (*channel, length) } }),
                          nullptr);
    }

    return node;
}

juce::ValueTree makeSequenceContentNodeFromPack (PackFile& pack, const juce::String& keyPrefix)
{
    std::unique_ptr<SequenceClip> clip;
    if (readSequenceDataFromPack (pack, keyPrefix + sequenceModelKey, clip).isNotEmpty() || clip == nullptr)
        return {};

    auto node = makeSequenceContentNode (*clip, true);
    if (keyPrefix.isNotEmpty())
        node.setProperty (content_keys::packKey, keyPrefix + sequenceModelKey, nullptr);

    return node;
}

juce::File getLegacyLoopMetaFile (const juce::File& loopFolder)
{
    auto name = loopFolder.getFileName();
    if (name.startsWith ("Loop_"))
        name = name.substring (5);

    return name.isEmpty() ? juce::File() : loopFolder.getChildFile (name + ".flx_meta");
}

//==============================================================================
ContentObject_DrumKit::ContentObject_DrumKit (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, content_keys::drumKitType)
{
}

bool ContentObject_DrumKit::canHandleFile (const juce::File& fileOrFolder) const
{
    if (fileOrFolder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (fileOrFolder, false, "*", juce::File::findFiles))
            if (lowerExtension (entry.getFile()) == ".qkd")
                return true;

        return false;
    }

    return lowerExtension (fileOrFolder) == ".qdkp";
}

ResourcePath ContentObject_DrumKit::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return packedOrSourceLocation (parentLocation, node);
}

std::vector<juce::File> ContentObject_DrumKit::collectDiskFiles (const juce::ValueTree& node) const
{
    if (static_cast<bool> (node[content_keys::packed]))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    // A first-generation kit is located by its folder or by the ".qkd" file inside it.
    const auto isLegacyFile = ! location->isDirectory() && lowerExtension (*location) == ".qkd";
    if (! location->isDirectory() && ! isLegacyFile)
        return { *location };

    const auto kitFolder = isLegacyFile ? location->getParentDirectory() : *location;
    const auto kitFile = isLegacyFile ? *location : getLegacyDrumKitFile (kitFolder);
    std::unique_ptr<DrumKit> kit;
    if (! kitFile.existsAsFile() || readLegacyDrumKitFile (kitFile, kit).failed())
        return {};

    auto files = collectLegacyDrumKitFiles (*kit, kitFolder);
    if (files.empty() || files.front() != kitFile)
        files.insert (files.begin(), kitFile);

    return files;
}

bool ContentObject_DrumKit::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (content_keys::sampleType);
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

        if (file.exists() && platform::Trash::moveToTrash (file).isNotEmpty() && index == 0)
            return "Could not delete drum kit files from disk.";

        if (files.size() > 1 && folderHoldsNoFiles (folder))
            platform::Trash::moveToTrash (folder);
    }

    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, nullptr);

    return {};
}

juce::ValueTree ContentObject_DrumKit::createNodeFromFile (const juce::File& fileOrFolder) const
{
    if (lowerExtension (fileOrFolder) == ".qdkp" && ! fileOrFolder.isDirectory())
    {
        std::unique_ptr<PackFile> pack;
        if (PackFile::open (fileOrFolder, pack).failed() || pack == nullptr)
            return {};

        auto node = makeDrumKitContentNodeFromPack (*pack, {});
        if (node.isValid())
            node.setProperty (content_keys::sourceFile, fileOrFolder.getFileName(), nullptr);

        return node;
    }

    const auto kitFile = fileOrFolder.isDirectory() ? getLegacyDrumKitFile (fileOrFolder) : fileOrFolder;
    std::unique_ptr<DrumKit> kit;
    if (! kitFile.existsAsFile() || readLegacyDrumKitFile (kitFile, kit).failed())
        return {};

    auto node = makeDrumKitContentNode (*kit, false, kitFile.getFullPathName());
    node.setProperty (content_keys::sourceFile,
                      kitFile.getParentDirectory().getFileName() + "/" + kitFile.getFileName(), nullptr);
    return node;
}

juce::var ContentObject_DrumKit::makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry)
{
    return makeDrag (node, registry, "DrumKit", "drum_kit_file_path");
}

//==============================================================================
ContentObject_Sequence::ContentObject_Sequence (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, content_keys::sequenceType)
{
}

bool ContentObject_Sequence::canHandleFile (const juce::File& fileOrFolder) const
{
    return ! fileOrFolder.isDirectory() && lowerExtension (fileOrFolder) == ".qnd";
}

ResourcePath ContentObject_Sequence::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    return packedOrSourceLocation (parentLocation, node);
}

std::vector<juce::File> ContentObject_Sequence::collectDiskFiles (const juce::ValueTree& node) const
{
    if (static_cast<bool> (node[content_keys::packed]))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    if (location->existsAsFile())
        return { *location };

    const auto inFolder = location->getChildFile (location->getFileName() + ".qnd");
    if (location->isDirectory() && inFolder.existsAsFile())
        return { inFolder };

    return {};
}

bool ContentObject_Sequence::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (content_keys::sequenceChannelType);
}

juce::String ContentObject_Sequence::rename (juce::ValueTree& node, const juce::String& newName)
{
    return renameSingleFileItem (getRegistry(), node, newName, "qnd");
}

juce::String ContentObject_Sequence::deleteFromDisk (juce::ValueTree& node)
{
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
    node.setProperty (content_keys::sourceFile, fileOrFolder.getFileName(), nullptr);
    return node;
}

juce::var ContentObject_Sequence::makeDragDescription (const juce::ValueTree& node, const ContentTypeRegistry& registry)
{
    return makeDrag (node, registry, "Sequence", "sequence_file_path");
}

//==============================================================================
ContentObject_Loop::ContentObject_Loop (const ContentTypeRegistry& registry)
    : ContentObject_Base (registry, content_keys::loopType)
{
}

bool ContentObject_Loop::canHandleFile (const juce::File& fileOrFolder) const
{
    if (fileOrFolder.isDirectory())
    {
        const auto meta = getLegacyLoopMetaFile (fileOrFolder);
        return meta != juce::File() && meta.existsAsFile();
    }

    return lowerExtension (fileOrFolder) == ".flx";
}

ResourcePath ContentObject_Loop::getResourcePath (const juce::File& parentLocation, const juce::ValueTree& node) const
{
    const auto name = node[content_keys::name].toString();
    if (name.isEmpty())
        return {};

    if (static_cast<bool> (node[content_keys::selfContained]))
        return childLocation (parentLocation, name + ".flx");

    return childLocation (parentLocation, "Loop_" + name);
}

std::vector<juce::File> ContentObject_Loop::collectDiskFiles (const juce::ValueTree& node) const
{
    if (! node.hasType (content_keys::loopType))
        return {};

    const auto location = getPlainFile (getRegistry().getDiskPath (node));
    if (! location.has_value())
        return {};

    if (static_cast<bool> (node[content_keys::selfContained]))
        return { *location };

    const auto meta = getLegacyLoopMetaFile (*location);
    if (! location->isDirectory() || ! meta.existsAsFile())
        return {};

    std::vector<juce::File> files { meta };
    for (const auto& child : node)
        if (auto* handler = getRegistry().getContentObject (child.getType()))
            for (const auto& file : handler->collectDiskFiles (child))
                files.push_back (file);

    return files;
}

bool ContentObject_Loop::isEmbeddedChild (const juce::ValueTree& child) const
{
    return child.hasType (content_keys::drumKitType) || child.hasType (content_keys::sequenceType);
}

juce::String ContentObject_Loop::rename (juce::ValueTree& node, const juce::String& newName)
{
    if (! static_cast<bool> (node[content_keys::selfContained]))
        return "Only renaming FLX loops is supported.";

    const auto location = getRegistry().getDiskPath (node);
    if (location.getKind() != ResourcePath::filePath)
        return "Loop container format not supported.";

    const auto file = getPlainFile (location);
    if (! file.has_value())
        return "Invalid loop file.";

    if (const auto renamed = renameLoopFile (*file, newName); renamed.failed())
        return renamed.getErrorMessage();

    const auto extension = getLoopFileExtensionWithDot();
    const auto baseName = newName.toLowerCase().endsWith (extension) ? newName.dropLastCharacters (extension.length()) : newName;
    const auto renamed = createNodeFromFile (file->getSiblingFile (baseName + extension));
    if (! renamed.isValid())
        return "Could not load renamed Loop";

    node.removeAllChildren (nullptr);
    node.removeAllProperties (nullptr);
    node.copyPropertiesAndChildrenFrom (renamed, nullptr);
    return {};
}

juce::String ContentObject_Loop::deleteFromDisk (juce::ValueTree& node)
{
    if (! static_cast<bool> (node[content_keys::selfContained]))
        return "Not implemented for old folder-based Loops";

    const auto files = collectDiskFiles (node);
    if (files.empty())
        return "Could not find any associated files on disk.";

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

juce::ValueTree ContentObject_Loop::createNodeFromLoopFile (const juce::File& file) const
{
    std::unique_ptr<PackFile> pack;
    if (PackFile::open (file, pack).failed() || pack == nullptr)
        return {};

    juce::ValueTree node (content_keys::loopType);
    node.setProperty (content_keys::name, file.getFileNameWithoutExtension(), nullptr);
    node.setProperty (content_keys::selfContained, true, nullptr);

    juce::String metadata;
    if (pack->getString ("meta_data", metadata).failed() || applyContentMetadata (metadata, node).isNotEmpty())
        return {};

    std::set<juce::String> keys;
    if (pack->getKeys (keys).failed())
        return {};

    for (const auto& key : keys)
        if (key.endsWith (kitModelKey))
            if (auto kit = makeDrumKitContentNodeFromPack (*pack, key.dropLastCharacters (kitModelKey.length())); kit.isValid())
                node.appendChild (kit, nullptr);

    for (const auto& key : keys)
        if (key.endsWith (sequenceModelKey))
            if (auto sequence = makeSequenceContentNodeFromPack (*pack, key.dropLastCharacters (sequenceModelKey.length()));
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
        name = name.substring (5);
        if (name.isEmpty())
            return {};
    }

    juce::ValueTree node (content_keys::loopType);
    node.setProperty (content_keys::name, name, nullptr);
    node.setProperty (content_keys::selfContained, false, nullptr);

    const auto meta = getLegacyLoopMetaFile (folder);
    if (meta != juce::File() && meta.existsAsFile())
    {
        juce::MemoryBlock bytes;
        juce::String error;
        if (! data::InputGuard::readFile (meta, data::inputLimits::smallFile, bytes, error)
            || applyContentMetadata (bytes.toString(), node).isNotEmpty())
            return {};
    }

    const ContentObject_DrumKit kits (getRegistry());
    const ContentObject_Sequence sequences (getRegistry());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.qkd", juce::File::findFiles))
        if (! entry.isHidden())
            if (auto kit = kits.createNodeFromFile (entry.getFile()); kit.isValid())
                node.appendChild (kit, nullptr);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (! entry.isHidden() && lowerExtension (entry.getFile()) == ".qnd")
            if (auto sequence = sequences.createNodeFromFile (entry.getFile()); sequence.isValid())
                node.appendChild (sequence, nullptr);

    sortContentChildren (getRegistry(), node);
    return node;
}
} // namespace model
