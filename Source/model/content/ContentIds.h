/*
 * Defines one shared juce::Identifier for each name used in the content tree, first the
 * properties, then the node types. Identifiers pool their text, so comparing two is cheap enough
 * for the content index to do on each node it walks. Both groups have the same C++ type, so the
 * compiler accepts a property name where a node type is meant. The index lists maps, drum kits and
 * sequences by type, and groups sequence channels by their category.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The names of the content tree's nodes and properties, as the content database, the pack
    files and the installed expansions store them: a name changes the stored format, so every
    text stays exactly as it is, misspellings included. */
namespace model::ids::content
{
// Properties
inline const juce::Identifier name { "name" };
inline const juce::Identifier resourcePath { "resource_path" };
inline const juce::Identifier modelVersion { "model_version" };
inline const juce::Identifier contentFingerprint { "content_fingerprint" };
inline const juce::Identifier sourceFile { "source_file" };
inline const juce::Identifier packed { "packed" };
inline const juce::Identifier packKey { "pack_key" };
inline const juce::Identifier target { "target" };
inline const juce::Identifier exists { "exists" };
// Differs from folderType only in its capital letter; identifiers compare case-sensitively, so the
// two never match.
inline const juce::Identifier folder { "folder" };
inline const juce::Identifier selfContained { "self_contained" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier uuid { "uuid" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier fileName { "file_name" };
// Channels with steps are grouped under this text; a channel without the property falls under the
// empty string.
inline const juce::Identifier category { "category" };
inline const juce::Identifier colour { "colour" };
// The channel walks do not read this: they number a node's children by position.
inline const juce::Identifier index { "index" };
// A string of binary digits. "0100" makes a channel pickable; "0000" or a missing property leaves
// it out.
inline const juce::Identifier preview { "preview" };
inline const juce::Identifier samplePath { "sample_path" };

// Properties of an older pack's tree and of an expansion's metadata
inline const juce::Identifier genres { "genres" };
inline const juce::Identifier author { "author" };
inline const juce::Identifier size { "size" };
inline const juce::Identifier sizeMb { "size_mb" };
inline const juce::Identifier thumbnail { "thumbnail" };
inline const juce::Identifier imageData { "image_data" };
inline const juce::Identifier imageDetails { "image_details" };
inline const juce::Identifier imageId { "image_id" };
inline const juce::Identifier downloadable { "downloadable" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier key { "key" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier data { "data" };
inline const juce::Identifier timestamp { "timestamp" };
inline const juce::Identifier description { "description" };
inline const juce::Identifier contentData { "contentData" };
inline const juce::Identifier sha256 { "sha256" };
inline const juce::Identifier premium { "premium" };

// Node types
inline const juce::Identifier rootType { "BrowserContentModel" };
inline const juce::Identifier folderType { "Folder" };
inline const juce::Identifier shortcutFolderType { "ShortcutFolder" };
inline const juce::Identifier packsInstalledRootType { "PacksInstalledRoot" };
inline const juce::Identifier expansionManagerType { "ExpansionManager" };
inline const juce::Identifier expansionType { "Expansion" };
inline const juce::Identifier packType { "Pack" };
// Not an indexed type itself, so a walk passes through it to the maps below.
inline const juce::Identifier mapsRootType { "QuarnSampleMapRoot" };
inline const juce::Identifier mapType { "QuarnSampleMap" };
inline const juce::Identifier additionalFolderType { "FolderAdditional" };
inline const juce::Identifier loopType { "Loop" };
// Indexed, and the channel walks skip everything below it.
inline const juce::Identifier drumKitType { "DrumKit" };
inline const juce::Identifier drumKitPresetType { "drumkit_preset" };
// Indexed, so listing stops here; the channel walks still go inside.
inline const juce::Identifier sequenceType { "Sequence" };
inline const juce::Identifier sampleType { "Sample" };
// Channels without steps still count towards the position: with previews "0000" and "0100", the
// second is recorded as 1.
inline const juce::Identifier sequenceChannelType { "SequenceChannel" };
inline const juce::Identifier metadataType { "metadata" };
inline const juce::Identifier itemType { "item" };
inline const juce::Identifier imagesType { "images" };
inline const juce::Identifier imageType { "image" };
inline const juce::Identifier versionHistoryType { "version_history" };
} // namespace model::ids::content
