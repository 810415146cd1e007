#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace data
{
/** Objects nested deeper than this are refused: the input comes from outside (web responses). */
inline constexpr int maxVarNestingDepth = 64;

/** A new object holding every name and value of the set, in the set's order. */
juce::var namedValueSetToVar (const juce::NamedValueSet& values);

/** Follows the names through nested objects; void when any step is missing or void. */
juce::var getNestedProperty (const juce::var& root, const juce::StringArray& names);

/** As above, with the names given as one text separated by "." ("a.b"); void for an empty path. */
juce::var getNestedProperty (const juce::var& root, const juce::String& path);

/** Builds a tree of the given type from an object: nested objects become children of their
    property's name, arrays become a child of that name holding one "item" child per element
    (non-objects in the item's "value" property), everything else becomes a property.
    Gives an invalid tree for anything but an object, and for objects nested deeper than
    maxVarNestingDepth, which also sets the error message when one is asked for. */
juce::ValueTree varToValueTree (const juce::Identifier& type, const juce::var& value, juce::String* errorMessage = nullptr);
} // namespace data

namespace data
{
/** A three-state value (0, 1, 2) from an int or from a text of decimal digits only;
    anything else, and numbers outside 0..2, read as 0. */
int getTriStateFromVar (const juce::var& value);
} // namespace data
