#pragma once

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace model_test
{
/** A property as it must appear in a stored tree: name, value and var type. */
struct Property
{
    const char* name;
    juce::var value;
};

inline const char* typeOf (const juce::var& v)
{
    if (v.isBool()) return "bool";
    if (v.isInt()) return "int";
    if (v.isInt64()) return "int64";
    if (v.isDouble()) return "double";
    if (v.isString()) return "text";
    return "other";
}

/** Names in order, exact types and values: ValueTree equality ignores both order and type. */
inline void expectProperties (const juce::ValueTree& tree, const std::vector<Property>& expected)
{
    ASSERT_EQ (tree.getNumProperties(), static_cast<int> (expected.size()));

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto& want = expected[static_cast<size_t> (i)];
        const auto name = tree.getPropertyName (i);
        EXPECT_EQ (name.toString(), juce::String (want.name)) << "at index " << i;

        const auto& actual = tree.getProperty (name);
        EXPECT_STREQ (typeOf (actual), typeOf (want.value)) << want.name;
        EXPECT_TRUE (actual.equals (want.value)) << want.name << ": " << actual.toString() << " != " << want.value.toString();
    }
}
} // namespace model_test
