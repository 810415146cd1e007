#pragma once

#include "data/CompactTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace model
{
/** The version stamp of content trees written by this program. */
constexpr int contentModelVersion = 20221004;

/** "tessarin_content.db": the content folder's saved tree. */
juce::String getContentDatabaseName();

/** "tessarin_content_portable.db": an additional folder's saved node. */
juce::String getPortableContentDatabaseName();

/** The item types whose children a read database leaves unmade until they are asked for. */
const std::vector<juce::Identifier>& getDeferredContentTypes();

/** Reads a saved content tree through the input guard. On success the tree refers to the read
    tree, whose "resource_path" now names the folder holding the file; on failure the tree is
    emptied and the reason returned ("RESCAN" asks for a rebuild). */
juce::String readContentDatabase (const juce::File& databaseFile, juce::ValueTree& tree);

/** Writes the tree through a hidden temporary file beside the target, which replaces the
    target only when complete; with a filter, only the children it keeps. */
juce::String writeContentDatabase (const juce::File& databaseFile, const juce::ValueTree& tree,
                                   const data::compact_tree::ChildFilter& keepChild = {});
} // namespace model
