/*
 * Keeps a tree of groups in step with a juce::ValueTree: each group owns its child groups, points
 * to its values, and attaches or removes a child's tree together with the child itself. Adding
 * links the child to its parent, tree, undo manager and ID registry before observers are told,
 * while removing tells observers first and unlinks afterwards. Observers may change the children
 * while they are told, so positions are looked up again after such calls. Undo steps are made
 * last, and only while isRecording() holds.
 */
#include "DataGroup.h"
#include "InputGuard.h"

#include "DataGroupUndoActions.h"
#include "UndoManager.h"

#include <atomic>
#include <typeinfo>

namespace data
{
namespace
{
// Process-wide, so that groups of every instance and loader get distinct numbers.
std::atomic<std::int64_t> nextSequenceNumber { 1 };
} // namespace

DataGroup::DataGroup (const juce::Identifier& typeName, int version)
    : schemaVersion (version),
      tree (typeName)
{
    // A version of 0 or less leaves the tree without a version property.
    if (schemaVersion > 0 && ! tree.hasProperty (schemaVersionKey))
        tree.setProperty (schemaVersionKey, schemaVersion, nullptr);
}

DataGroup::~DataGroup()
{
    // Each slot becomes null while the vector keeps its length, so a lookup made during
    // destruction can meet null entries; removeChildGroup refuses those.
    for (auto& child : children)
        child.reset();
}

// Handles only data that carries no version, by stamping it with the first one. Any other version
// leaves the data as it is and fills the message, which checkStoredData returns as its error.
void DataGroup::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    const int storedVersion = InputGuard::storedInt (stored.getProperty (schemaVersionKey, 0), 0);

    if (storedVersion == 0)
    {
        stored.setProperty (schemaVersionKey, firstSchemaVersion, nullptr);
        message = {};
        return;
    }

    message = "Missing schema update for: " + stored.getType().toString();
}

// An empty result means the data is accepted. With schemaVersion 3, a stored 3 passes untouched, a
// stored 4 is refused as newer, and a stored 2 or a missing version (read as 0) goes to
// updateSchema, which may change the stored tree in place.
juce::String DataGroup::checkStoredData (juce::ValueTree& stored)
{
    if (stored.getType() != tree.getType())
        return "Incorrect data type '" + stored.getType().toString() + "' for this group type '" + getTypeName() + "'";

    const int storedVersion = InputGuard::storedInt (stored.getProperty (schemaVersionKey, 0), 0);

    if (storedVersion == schemaVersion)
        return {};

    if (storedVersion > schemaVersion)
        return "Data is newer than this app code.";

    juce::String message;
    updateSchema (message, stored);
    return message;
}

// The group keeps only the pointer, so the value must live as long as the group uses it. A value
// added before a registry can be reached gets its ID later, through registerIDs.
void DataGroup::addDataValue (DataValue* value, bool bind)
{
    if (value == nullptr)
        return;

    if (bind)
        value->bindTo (tree);

    // One allocation for the few values most types have, rather than one per doubling.
    if (values.empty())
        values.reserve (8);

    values.push_back (value);

    if (value->isHostParameter())
        parameterValues.push_back (value);

    if (auto* registry = getRegistry())
        value->registerID (*registry);
}

DataValue* DataGroup::getDataValue (const juce::Identifier& name) const
{
    for (auto* value : values)
        if (value->getIdentifier() == name)
            return value;

    return nullptr;
}

bool DataGroup::isRecording() const
{
    // Changes made by an undo or redo must not record steps of their own, hence the last
    // condition.
    return undoManager != nullptr && getRegistry() != nullptr && ! undoManager->isUndoingOrRedoing();
}

DataGroup* DataGroup::addChildGroup (std::unique_ptr<DataGroup> child, const void* sender)
{
    if (child == nullptr)
        return nullptr;

    auto* added = child.get();
    added->parent = this;
    tree.appendChild (added->tree, nullptr);
    added->setUndoManager (undoManager);
    added->sequenceNumber = nextSequenceNumber++;
    children.push_back (std::move (child));

    if (auto* registry = getRegistry())
        added->registerIDs (*registry);

    onChildAdded.call (added, sender);

    // A reaction to the announcement may already have taken the child away again.
    if (isRecording() && indexOfChildGroup (added) >= 0)
        undoManager->perform (std::make_unique<AddChildGroupUndoAction> (*this, *added, getRegistry()));

    return added;
}

// Goes depth first, so a grandchild's removal is announced before its parent's. The size is read
// again on each pass because a callback may change the vector.
void DataGroup::notifyChildrenRemovedRecursively (const void* sender)
{
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto* child = children[i].get();
        child->notifyChildrenRemovedRecursively (sender);
        onChildRemoved.call (child, sender);
    }
}

// The index must be valid, as it is not checked here. Returns null when an observer has already
// taken the child away; otherwise the caller becomes the owner.
std::unique_ptr<DataGroup> DataGroup::detachChildGroup (int index, const void* sender)
{
    auto* child = children[static_cast<size_t> (index)].get();
    child->notifyChildrenRemovedRecursively (sender);
    onChildRemoved.call (child, sender);

    // Observers may have changed the children while they were told.
    const auto current = indexOfChildGroup (child);
    if (current < 0)
        return nullptr;

    child->parent = nullptr;
    removeChildTree (current, child->tree);

    auto owned = std::move (children[static_cast<size_t> (current)]);
    children.erase (children.begin() + current);
    // Callbacks on the child's own values go; those of its descendants stay.
    owned->clearValueCallbacks();
    // The number holds only while attached: addChildGroup gives a new one each time.
    owned->sequenceNumber = 0;
    return owned;
}

void DataGroup::removeChildGroup (int index, const void* sender)
{
    if (! juce::isPositiveAndBelow (index, getNumChildGroups()) || children[static_cast<size_t> (index)] == nullptr)
        return;

    auto child = detachChildGroup (index, sender);

    // Not recorded (no undo manager, no registry, or a reaction to an undo that no step will
    // ask back for): the child goes now, after its observers have been told.
    if (child != nullptr && isRecording())
        undoManager->perform (std::make_unique<RemoveChildGroupUndoAction> (*this, std::move (child), getRegistry()));
}

void DataGroup::removeGivenChildGroup (DataGroup* child, const void* sender)
{
    const auto index = indexOfChildGroup (child);

    if (index >= 0)
        removeChildGroup (index, sender);
}

void DataGroup::removeAllChildren (const void* sender)
{
    // Observers may remove further children, so the index is clamped. If five children shrink to
    // two during the first removal, the next index 3 becomes 1; with none left it becomes -1,
    // which removeChildGroup refuses.
    for (auto index = getNumChildGroups() - 1; index >= 0; --index)
        removeChildGroup (std::min (index, getNumChildGroups() - 1), sender);
}

// Moves children whole, in their order. Unlike detachChildGroup, it announces only the moved
// child, not its descendants, and keeps the callbacks on its values.
void DataGroup::moveChildGroupsTo (DataGroup* target, const void* sender, const std::function<bool (DataGroup*)>& filter)
{
    if (target == nullptr)
        return;

    // Collected beforehand, since moving changes the vector being walked.
    std::vector<DataGroup*> toMove;
    for (const auto& child : children)
        if (! filter || filter (child.get()))
            toMove.push_back (child.get());

    for (auto* child : toMove)
    {
        // An announcement for an earlier child may have removed this one; only its address is
        // compared here.
        if (indexOfChildGroup (child) < 0)
            continue;

        onChildRemoved.call (child, sender);

        const auto index = indexOfChildGroup (child);
        if (index < 0)
            continue;

        removeChildTree (index, child->tree);
        child->parent = nullptr;
        auto owned = std::move (children[static_cast<size_t> (index)]);
        children.erase (children.begin() + index);
        target->addChildGroup (std::move (owned), sender);
    }
}

void DataGroup::copyValuesFrom (const DataGroup* other, bool resetMissing, const void* sender)
{
    if (other == nullptr)
        return;

    for (auto* source : other->values)
    {
        if (auto* own = getDataValue (source->getIdentifier()))
        {
            // A value the other group's tree does not hold resets this one to its own default,
            // which may differ from the source's.
            const auto stored = other->tree.hasProperty (source->getIdentifier());
            own->setValue (stored ? source->getValue() : own->getDefaultValue(), getSenderToken());
        }
    }

    if (! resetMissing)
        return;

    // Covers the values that the other group does not declare at all.
    for (auto* own : values)
        if (other->getDataValue (own->getIdentifier()) == nullptr)
            own->setValue (own->getDefaultValue(), sender);
}

void DataGroup::setUndoManager (UndoManager* manager)
{
    undoManager = manager;

    for (auto* value : values)
        value->setUndoManager (manager);

    for (auto& child : children)
        child->setUndoManager (manager);
}

void DataGroup::registerIDs (DataIDRegistry& registry)
{
    registerID (registry);

    for (auto* value : values)
        value->registerID (registry);

    for (auto& child : children)
        child->registerIDs (registry);
}

// The guards are added after the clearing, which would otherwise drop callbacks set before it.
void DataGroup::clearValueCallbacks()
{
    for (auto* value : values)
        value->clearCallbacks();

    addValueGuards();
}

// Joins type names from below the root down to this group. The number counts earlier siblings of
// the same class: the first gets none, the second "[1]", the third "[2]".
juce::String DataGroup::getPath() const
{
    juce::StringArray names;

    for (auto* group = this; group != nullptr && group->getTypeName() != rootTypeName; group = group->parent)
    {
        auto name = group->getTypeName();

        if (group->parent != nullptr && group->parent->getNumChildGroups() >= 2)
        {
            int position = 0;
            for (const auto& sibling : group->parent->children)
            {
                if (sibling.get() == group)
                    break;
                if (typeid (*sibling) == typeid (*group))
                    ++position;
            }

            if (position >= 1)
                name << "[" << position << "]";
        }

        names.insert (0, name);
    }

    return names.joinIntoString (".");
}

juce::String DataGroup::getValuePath (const DataValue* value) const
{
    return value != nullptr ? getPath() + "." + value->getName() : getPath();
}

void DataGroup::addChildAddedCallback (CallbackHandles& handles, std::function<void (DataGroup*)> callback, const void* owner)
{
    onChildAdded.addToHandleList (handles, std::move (callback), owner);
}

void DataGroup::addChildRemovedCallback (CallbackHandles& handles, std::function<void (DataGroup*)> callback, const void* owner)
{
    onChildRemoved.addToHandleList (handles, std::move (callback), owner);
}

DataGroup* DataGroup::getChildGroup (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumChildGroups()) ? children[static_cast<size_t> (index)].get() : nullptr;
}

int DataGroup::indexOfChildGroup (const DataGroup* child) const noexcept
{
    // From the back: the child just added, or the next of a clear that runs backwards, is
    // found at once, which keeps building or clearing thousands of notes linear.
    for (auto i = children.size(); i-- > 0;)
        if (children[i].get() == child)
            return static_cast<int> (i);

    return -1;
}

// The index counts groups, not tree children. If the tree holds an extra node and then groups A
// and B, A has group index 0 but tree index 1, so the first comparison fails and A is removed by
// search.
void DataGroup::removeChildTree (int groupIndex, const juce::ValueTree& childTree)
{
    // The tree may hold children of its own that are no groups; only then is it searched.
    if (tree.getChild (groupIndex) == childTree)
        tree.removeChild (groupIndex, nullptr);
    else
        tree.removeChild (childTree, nullptr);
}
} // namespace data
