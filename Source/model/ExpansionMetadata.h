#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace model
{
/** Checks an expansion's "metadata.json" text field by field and turns it into the "metadata"
    tree installed expansions carry. Returns an empty text on success, else why it was refused;
    the tree is set on success only. */
juce::String readExpansionMetadata (const juce::String& json, juce::ValueTree& metadata);
} // namespace model
