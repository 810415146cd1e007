/*
 * Checks the conversions from NamedValueSet to var and from var to ValueTree, the lookup of nested
 * properties and the reading of a number from 0 to 2. Most inputs are JSON texts parsed in place.
 * Input that cannot be used gives a void var, an invalid tree or 0, depending on the function, and
 * the tree conversion can also report the reason as text.
 */
#include <gtest/gtest.h>

#include "data/VarConversion.h"

namespace
{
juce::var parse (const juce::String& json)
{
    juce::var result;
    const auto parsed = juce::JSON::parse (json, result);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns one.
    EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
    return result;
}

// Builds this many objects inside each other, the innermost holding the leaf: 3 gives
// {"a":{"a":{"leaf":1}}}. The count must be at least 1.
juce::String nestedObjects (int levels)
{
    return juce::String::repeatedString ("{\"a\":", levels - 1) + "{\"leaf\":1}" + juce::String::repeatedString ("}", levels - 1);
}
} // namespace

TEST (VarConversion, NamedValueSetKeepsNamesValuesAndOrder)
{
    juce::NamedValueSet set;
    set.set ("zeta", 1);
    set.set ("alpha", "two");
    set.set ("mid", 3.5);

    const auto v = data::namedValueSetToVar (set);
    auto* object = v.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    ASSERT_EQ (properties.size(), 3);
    // The order of insertion has to survive, and the names were added out of alphabetical order so
    // that sorting would show.
    EXPECT_EQ (properties.getName (0).toString(), "zeta");
    EXPECT_EQ (properties.getName (1).toString(), "alpha");
    EXPECT_EQ (properties.getName (2).toString(), "mid");
    EXPECT_EQ (juce::JSON::toString (v, true), R"({"zeta": 1, "alpha": "two", "mid": 3.5})");
}

TEST (VarConversion, NestedPropertyFollowsObjectsOnly)
{
    const auto nested = parse (R"({"a": {"b": 3, "c": {"d": "deep"}}})");
    EXPECT_EQ (data::getNestedProperty (nested, juce::String ("a.b")), juce::var (3));
    EXPECT_EQ (data::getNestedProperty (nested, juce::StringArray { "a", "c", "d" }), juce::var ("deep"));
    EXPECT_TRUE (data::getNestedProperty (nested, juce::String ("a.x")).isVoid());
    // b holds the number 3, so there is no object in which to look for c. An empty part between
    // two dots is not skipped but fails as well.
    EXPECT_TRUE (data::getNestedProperty (nested, juce::String ("a.b.c")).isVoid());
    EXPECT_TRUE (data::getNestedProperty (nested, juce::String ("a..b")).isVoid());
    EXPECT_TRUE (data::getNestedProperty (nested, juce::String()).isVoid());
    EXPECT_TRUE (data::getNestedProperty (nested, juce::StringArray()).isVoid());
    EXPECT_TRUE (data::getNestedProperty (parse (R"({"a": 5})"), juce::String ("a.b")).isVoid());
    EXPECT_TRUE (data::getNestedProperty (juce::var(), juce::String ("a")).isVoid());
    // The last part of a path may lead to any kind of value, an object included; the parts before
    // it have to lead to objects.
    EXPECT_TRUE (data::getNestedProperty (nested, juce::String ("a")).isObject());
}

TEST (VarConversion, ObjectsArraysAndPlainFieldsBecomeTreeParts)
{
    const auto v = parse (R"({
        "title": "News", "count": 2,
        "author": {"name": "Ann"},
        "entries": [{"id": 1}, {"id": 2}],
        "numbers": [4, 5],
        "empty": [],
        "grid": [[1, 2]]
    })");

    // Filled beforehand, so that a successful conversion has to clear it.
    juce::String error = "stale";
    const auto tree = data::varToValueTree ("Notification", v, &error);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (error, "");
    EXPECT_EQ (tree.getType().toString(), "Notification");
    // Only the plain fields, title and count, become properties. Objects and arrays with elements
    // become children, in the order of their fields.
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree["title"], juce::var ("News"));
    EXPECT_EQ (tree["count"], juce::var (2));

    ASSERT_EQ (tree.getNumChildren(), 4) << "no child for the empty array";
    EXPECT_EQ (tree.getChild (0).getType().toString(), "author");
    EXPECT_EQ (tree.getChild (0)["name"], juce::var ("Ann"));

    const auto entries = tree.getChild (1);
    EXPECT_EQ (entries.getType().toString(), "entries");
    ASSERT_EQ (entries.getNumChildren(), 2);
    EXPECT_EQ (entries.getChild (0).getType().toString(), "item");
    EXPECT_EQ (entries.getChild (1)["id"], juce::var (2));

    const auto numbers = tree.getChild (2);
    EXPECT_EQ (numbers.getType().toString(), "numbers");
    ASSERT_EQ (numbers.getNumChildren(), 2);
    EXPECT_EQ (numbers.getChild (0).getType().toString(), "item");
    // A plain element has no field name of its own, so its item holds it in a property called
    // value.
    EXPECT_EQ (numbers.getChild (0)["value"], juce::var (4));
    EXPECT_EQ (numbers.getChild (1)["value"], juce::var (5));

    const auto grid = tree.getChild (3);
    ASSERT_EQ (grid.getNumChildren(), 1);
    const auto inner = grid.getChild (0)["value"];
    ASSERT_TRUE (inner.isArray()) << "an array inside an array stays a value";
    EXPECT_EQ (inner.size(), 2);
}

TEST (VarConversion, AnythingButAnObjectGivesAnInvalidTree)
{
    EXPECT_FALSE (data::varToValueTree ("T", juce::var ("text")).isValid());
    EXPECT_FALSE (data::varToValueTree ("T", juce::var()).isValid());
    EXPECT_FALSE (data::varToValueTree ("T", parse ("[1, 2]")).isValid());
    EXPECT_TRUE (data::varToValueTree ("T", parse ("{}")).isValid());
}

TEST (VarConversion, RefusesInputNestedTooDeeply)
{
    juce::String error;
    // A depth equal to the limit is still accepted; one level more is refused.
    const auto deepest = data::varToValueTree ("T", parse (nestedObjects (data::maxVarNestingDepth)), &error);
    EXPECT_TRUE (deepest.isValid());
    EXPECT_EQ (error, "");

    const auto tooDeep = data::varToValueTree ("T", parse (nestedObjects (data::maxVarNestingDepth + 1)), &error);
    EXPECT_FALSE (tooDeep.isValid());
    EXPECT_EQ (error, "Data nested deeper than 64 levels");

    // Arrays of objects count their own level too.
    const auto arrays = juce::String::repeatedString ("{\"a\":[", data::maxVarNestingDepth / 2) + "{}"
                        + juce::String::repeatedString ("]}", data::maxVarNestingDepth / 2);
    // 32 objects and 32 arrays around one empty object make 65 levels, one too many. Counting the
    // objects alone would give 33 and let it through.
    EXPECT_FALSE (data::varToValueTree ("T", parse (arrays), &error).isValid());
    EXPECT_EQ (error, "Data nested deeper than 64 levels");
}

TEST (VarConversion, RefusesAnObjectThatContainsItself)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("self", juce::var (object.get()));

    juce::String error;
    // The object is its own property, so a conversion without a bound would never reach the
    // bottom.
    EXPECT_FALSE (data::varToValueTree ("T", juce::var (object.get()), &error).isValid());
    EXPECT_NE (error, "");
    // Breaks the reference cycle; otherwise the object would hold itself and never be freed. The
    // checks above are not fatal, so this line is reached even when they fail.
    object->removeProperty ("self");
}

TEST (TriStateFromVar, ReadsIntsAndDigitTextsAndNothingElse)
{
    // Whole numbers and texts made of digits can give 1 or 2; the rest gives 0. 3 and -1 are out
    // of range, and a sign, space or letter spoils a text. Leading zeros are accepted, and a text
    // too long for an int must not wrap around to a valid state. 1.0 and true give 0 because their
    // type does not count.
    const std::vector<std::pair<juce::var, int>> cases {
        { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { -1, 0 }, { (juce::int64) 2, 2 },
        { "2", 2 }, { "1", 1 }, { "002", 2 }, { "", 0 }, { "1a", 0 }, { "-1", 0 }, { " 1", 0 },
        { "99999999999999999999999", 0 }, { 1.0, 0 }, { true, 0 }, { juce::var(), 0 },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (data::getTriStateFromVar (value), expected) << value.toString();
}
