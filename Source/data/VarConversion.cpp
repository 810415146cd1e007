/*
 * Turns JUCE's dynamic values into trees and reads single values out of them. varToValueTree
 * enters makeChildTree at depth 1, which creates a tree and lets fillTree fill it; fillTree calls
 * makeChildTree again for nested objects, passing the depth along. Too deep a nesting comes back
 * as an empty optional that ends the whole recursion, so no half-built tree gets out. The other
 * functions follow a path of names, wrap a value set in an object, and narrow a value to 0, 1 or
 * 2.
 */
#include "VarConversion.h"

#include <optional>

namespace data
{
namespace
{
const juce::Identifier itemType ("item");
const juce::Identifier valueProperty ("value");

/** Arrays are objects to juce::var too, but they are converted differently. */
bool isNonArrayObject (const juce::var& value) { return value.isObject() && ! value.isArray(); }

/** Fills the tree from the object; false when the nesting goes deeper than allowed. */
bool fillTree (juce::ValueTree& tree, juce::DynamicObject& object, int depth);

/** The tree for an object value at the given depth: invalid when the value holds no object. */
std::optional<juce::ValueTree> makeChildTree (const juce::Identifier& type, const juce::var& value, int depth)
{
    // Null also for an object of another class than DynamicObject; the invalid tree returned then
    // makes fillTree skip the value without failing.
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return juce::ValueTree();

    juce::ValueTree tree (type);
    if (! fillTree (tree, *object, depth))
        return std::nullopt;
    return tree;
}

bool fillTree (juce::ValueTree& tree, juce::DynamicObject& object, int depth)
{
    if (depth > maxVarNestingDepth)
        return false;

    for (const auto& [name, value] : object.getProperties())
    {
        if (isNonArrayObject (value))
        {
            const auto child = makeChildTree (name, value, depth + 1);
            if (! child.has_value())
                return false;
            if (child->isValid())
                tree.appendChild (*child, nullptr);
        }
        else if (const auto* elements = value.getArray())
        {
            juce::ValueTree arrayTree (name);
            for (const auto& element : *elements)
            {
                if (isNonArrayObject (element))
                {
                    // The array takes up a level of its own, hence two: an object in an array of
                    // an object at depth 62 is at 64 and passes, one level further down it is
                    // refused.
                    const auto item = makeChildTree (itemType, element, depth + 2);
                    if (! item.has_value())
                        return false;
                    if (item->isValid())
                        arrayTree.appendChild (*item, nullptr);
                }
                else
                {
                    // An array directly inside an array lands here too and is stored whole as the
                    // item's value.
                    arrayTree.appendChild (juce::ValueTree (itemType, { { valueProperty, element } }), nullptr);
                }
            }

            // An empty array leaves no trace in the tree.
            if (arrayTree.getNumChildren() > 0)
                tree.appendChild (arrayTree, nullptr);
        }
        else
        {
            tree.setProperty (name, value, nullptr);
        }
    }
    return true;
}
} // namespace

juce::var namedValueSetToVar (const juce::NamedValueSet& values)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [name, value] : values)
        object->setProperty (name, value);
    // The var counts references to the raw pointer from here on, so the unique_ptr has to let go
    // of it or the object would be deleted twice.
    return juce::var (object.release());
}

juce::var getNestedProperty (const juce::var& root, const juce::StringArray& names)
{
    if (root.isVoid() || names.isEmpty())
        return {};

    auto current = root;
    for (const auto& name : names)
    {
        auto* object = current.getDynamicObject();
        // An empty name, as the middle one in "a..b", ends the search here because an Identifier
        // must not be empty.
        if (object == nullptr || name.isEmpty())
            return {};

        current = object->getProperty (name);
        if (current.isVoid())
            return {};
    }
    return current;
}

juce::var getNestedProperty (const juce::var& root, const juce::String& path)
{
    if (path.isEmpty())
        return {};
    return getNestedProperty (root, juce::StringArray::fromTokens (path, ".", ""));
}

juce::ValueTree varToValueTree (const juce::Identifier& type, const juce::var& value, juce::String* errorMessage)
{
    if (auto tree = makeChildTree (type, value, 1))
    {
        // A value that is no object also gets here: its tree is invalid, but the message is
        // cleared, so only the message tells it from too deep a nesting.
        if (errorMessage != nullptr)
            errorMessage->clear();
        return *tree;
    }

    if (errorMessage != nullptr)
        *errorMessage = "Data nested deeper than " + juce::String (maxVarNestingDepth) + " levels";
    return {};
}
} // namespace data

namespace data
{
int getTriStateFromVar (const juce::var& value)
{
    // The range is checked in 64 bits before narrowing: 4294967297 cut to an int first would read
    // as 1.
    auto inRange = [] (juce::int64 v) { return v >= 0 && v <= 2 ? static_cast<int> (v) : 0; };

    if (value.isInt() || value.isInt64())
        return inRange (static_cast<juce::int64> (value));

    if (value.isString())
    {
        const auto text = value.toString();
        if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            return 0;
        // Long digit runs are out of range anyway; cutting them short keeps the parse from overflowing.
        const auto significant = text.trimCharactersAtStart ("0");
        // "002" is trimmed to "2" and gives 2, "17" keeps two digits and gives 0, and "0" is
        // trimmed to nothing, which parses as 0.
        return significant.length() > 1 ? 0 : inRange (significant.getLargeIntValue());
    }

    return 0;
}
} // namespace data
