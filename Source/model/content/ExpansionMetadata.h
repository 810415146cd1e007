#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace model
{
using MetadataPredicate = std::function<bool (const juce::var&)>;

/** Checks one member of a metadata record: present, of the right kind, and (when a value rule is
    given) with an acceptable value. Returns an empty text, or the error naming the member. */
juce::String checkMetadataField (const juce::DynamicObject& record,
                                 const juce::Identifier& name,
                                 const MetadataPredicate& isRightKind,
                                 const MetadataPredicate& isRightValue);

/** Checks an expansion's "metadata.json" text member by member and turns it into the "metadata"
    tree installed expansions carry. Returns an empty text on success, else the first refusal;
    the tree is replaced on success only. */
juce::String readExpansionMetadata (const juce::String& json, juce::ValueTree& metadata);

/** A metadata tree's version: 0 for an invalid tree, a tree of another type or no version. */
int getMetadataVersion (const juce::ValueTree& metadata);

/** Server text made safe to show as rich text: markup characters become entities. */
juce::String escapeForRichText (const juce::String& text);
} // namespace model
