/*
 * Turns stored value trees into live groups, upgrading older nodes on the way. Loading measures
 * the nesting, then builds recursively: a node's type picks the creator, the new group checks and
 * upgrades the node, its values are limited and set, and its children follow. Readers that want
 * only a few values run the same checks and limits on a prototype group instead. Schema upgrades
 * walk the tree separately for each step and edit nodes in place.
 */
#include "DataGroupFactory.h"

#include "InputGuard.h"

#include <cmath>
#include <limits>

namespace data
{
namespace
{
const auto& schemaVersionKey = DataGroup::schemaVersionKey;
const juce::Identifier oldVersionKey ("model_version");

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** A stored number for a numeric value, as the engine may use it: finite, inside the value's
    limits, and inside int's range when the value is an int. Anything else stays as stored. */
juce::var sanitiseStoredNumber (const DataValue& value, const juce::var& stored)
{
    const auto fallback = value.getDefaultValue();
    if (! isNumber (fallback) || ! (isNumber (stored) || stored.isString()))
        return stored;

    // numeric_limits min() is the smallest positive double, so the open lower bound is the negated
    // maximum.
    auto minimum = -std::numeric_limits<double>::max();
    auto maximum = std::numeric_limits<double>::max();
    if (const auto* limits = value.getLimits())
    {
        minimum = limits->getRange().start;
        maximum = limits->getRange().end;
    }
    // Narrows the range further: limits of 0 to 1e12 become 0 to 2147483647 for an int, which
    // keeps the cast to int below defined.
    if (fallback.isInt())
    {
        minimum = std::max (minimum, static_cast<double> (std::numeric_limits<int>::min()));
        maximum = std::min (maximum, static_cast<double> (std::numeric_limits<int>::max()));
    }

    const auto number = static_cast<double> (stored);
    // An accepted number keeps its stored type, so the string "12" is passed on as a string.
    if (std::isfinite (number) && number >= minimum && number <= maximum)
        return stored;

    const auto sane = InputGuard::clamped (stored, minimum, maximum, static_cast<double> (fallback));
    return fallback.isInt() ? juce::var (static_cast<int> (sane)) : juce::var (sane);
}

void createGroup (juce::String& message, DataGroupFactory& factory, juce::ValueTree& stored,
                  const void* sender, std::unique_ptr<DataGroup>& result)
{
    result.reset();

    const auto typeName = stored.getType().toString();
    const auto* creator = factory.getCreator (typeName);

    if (creator == nullptr)
    {
        message = "Internal Error: Could not create a group of type '" + typeName + "'";
        return;
    }

    auto group = creator->create();
    // Must run before the properties are read, since an upgrade may change them.
    message = group->checkStoredData (stored);

    if (message.isNotEmpty())
    {
        message = "Schema update error: " + message;
        return;
    }

    // The stored properties drive the loop: unknown names are dropped, and values without a
    // property keep what the constructor gave them.
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName (i);

        if (auto* value = group->getDataValue (name))
            value->setValue (sanitiseStoredNumber (*value, stored.getProperty (name)), sender);
    }

    for (auto childTree : stored)
    {
        juce::String childMessage;
        std::unique_ptr<DataGroup> child;
        createGroup (childMessage, factory, childTree, sender, child);

        // A failed child's message ends here and its whole subtree is left out, while its siblings
        // still load.
        if (childMessage.isEmpty())
            group->addChildGroup (std::move (child), sender);
    }

    result = std::move (group);
    message = {};
}
} // namespace

/** Measured without recursion, since the tree itself is outside input. */
bool isNestedDeeperThan (const juce::ValueTree& root, int maxDepth)
{
    std::vector<std::pair<juce::ValueTree, int>> pending { { root, 1 } };

    while (! pending.empty())
    {
        auto [node, depth] = pending.back();
        pending.pop_back();

        // The root is level 1, so with a maxDepth of 1 a single child already makes the tree too
        // deep.
        if (depth > maxDepth)
            return true;

        for (const auto& child : node)
            pending.emplace_back (child, depth + 1);
    }

    return false;
}

bool wouldCreateGroup (DataGroup& prototype, juce::ValueTree& stored)
{
    // The type test comes first, so a node of another type is never upgraded through this
    // prototype.
    return stored.getType() == prototype.getValueTree().getType() && prototype.checkStoredData (stored).isEmpty();
}

juce::var loadedValue (DataValue& prototypeValue, const juce::ValueTree& stored)
{
    const auto* property = stored.getPropertyPointer (prototypeValue.getIdentifier());
    if (property == nullptr)
        return prototypeValue.getDefaultValue();

    // Set and then read back, so that corrections made by the group's guards show in the result.
    prototypeValue.setValue (sanitiseStoredNumber (prototypeValue, *property), nullptr);
    return prototypeValue.getValue();
}

const DataGroupCreatorBase* DataGroupFactory::getCreator (const juce::String& typeName) const
{
    const auto found = creators.find (typeName);
    return found != creators.end() ? found->second.get() : nullptr;
}

void createFromValueTree (juce::String& message, DataGroupFactory& factory, juce::ValueTree stored,
                          const void* sender, std::unique_ptr<DataGroup>& result)
{
    result.reset();

    // createGroup recurses once per level, so the depth must be bounded before it starts.
    if (isNestedDeeperThan (stored, maxStoredTreeDepth))
    {
        message = "Data is nested more than " + juce::String (maxStoredTreeDepth) + " levels deep.";
        return;
    }

    createGroup (message, factory, stored, sender, result);
}

bool forEachValueTreeOfType (juce::ValueTree& tree, const juce::Identifier& typeName,
                             const std::function<bool (juce::ValueTree&)>& visit)
{
    // Depth first in document order, with an explicit stack: stored trees are outside input.
    std::vector<juce::ValueTree> pending { tree };

    while (! pending.empty())
    {
        auto node = pending.back();
        pending.pop_back();

        if (node.getType() == typeName)
        {
            if (! visit (node))
                return false;

            continue;
        }

        // Pushed last to first, so that the first child is popped next.
        for (auto i = node.getNumChildren(); --i >= 0;)
            pending.push_back (node.getChild (i));
    }

    return true;
}

SchemaUpdateStep::SchemaUpdateStep (juce::String type, int from, int to)
    : typeName (std::move (type)), fromVersion (from), toVersion (to)
{
}

bool SchemaUpdateList::apply (juce::ValueTree& stored, int maxVersion)
{
    for (const auto& step : steps)
    {
        // Ends the whole run, not just this step, so steps must be added in rising version order.
        if (maxVersion < step->toVersion)
            return true;

        const auto visit = [&step] (juce::ValueTree& node)
        {
            const auto& stored = node.hasProperty (schemaVersionKey) ? node.getProperty (schemaVersionKey)
                                                                      : node.getProperty (oldVersionKey, -1);
            const auto version = InputGuard::storedInt (stored, -1);

            // For a step from 10 to 20, a node at 20 is left alone, one at 10 or without a stamp
            // is upgraded, and one at 5 fails the run.
            if (version > step->fromVersion)
                return true;

            if (version != -1 && version < step->fromVersion)
                return false;

            if (! step->apply (node))
                return false;

            // The new stamp lets the next step in the list recognise this node.
            node.setProperty (schemaVersionKey, step->toVersion, nullptr);
            return true;
        };

        if (! forEachValueTreeOfType (stored, juce::Identifier (step->typeName), visit))
            return false;
    }

    return true;
}
} // namespace data
