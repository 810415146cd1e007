/*
 * Undoes and redoes adding or removing a child group by passing ownership of the child back and
 * forth. While the child is out of the tree the step owns it; otherwise the parent does. Adding
 * and removing are mirror images built on the same two moves, and both look the groups up afresh
 * each time.
 */
#include "DataGroupUndoActions.h"

#include "DataGroup.h"

namespace data
{
// The type names are copied so that the description works without the groups. The verb and
// preposition are kept as bare pointers, so they must outlive the step, as string literals do.
ChildGroupUndoAction::ChildGroupUndoAction (DataGroup& parent, DataGroup& child, DataIDRegistry* idRegistry,
                                            const char* verbToUse, const char* prepositionToUse)
    : registry (idRegistry),
      parentId (parent.getID()),
      parentGeneration (parent.getGeneration()),
      childId (child.getID()),
      childGeneration (child.getGeneration()),
      parentType (parent.getValueTree().getType()),
      childType (child.getValueTree().getType()),
      verb (verbToUse),
      preposition (prepositionToUse)
{
}

juce::String ChildGroupUndoAction::getDescription() const
{
    return juce::String (verb) + " " + childType.toString() + " " + preposition + " " + parentType.toString();
}

// Defined here because destroying the held child needs the complete DataGroup, which the header
// only forward declares.
ChildGroupUndoAction::~ChildGroupUndoAction() = default;

DataGroup* ChildGroupUndoAction::findParent() const
{
    return registry != nullptr ? registry->find<DataGroup> (parentId, parentGeneration) : nullptr;
}

DataGroup* ChildGroupUndoAction::findChild() const
{
    return registry != nullptr ? registry->find<DataGroup> (childId, childGeneration) : nullptr;
}

void ChildGroupUndoAction::takeChildBack (const void* sender)
{
    auto* parent = findParent();
    auto* child = findChild();

    if (parent == nullptr || child == nullptr)
        return;

    // Both groups may exist while the child sits under another parent; the step then leaves it
    // there.
    const auto index = parent->indexOfChildGroup (child);
    if (index < 0)
        return;

    if (auto taken = parent->detachChildGroup (index, sender))
        ownedChild = std::move (taken);
}

void ChildGroupUndoAction::giveChildBack (const void* sender)
{
    if (ownedChild == nullptr)
        return;

    // The child is moved only once the parent is found; otherwise the step keeps owning it.
    if (auto* parent = findParent())
        parent->addChildGroup (std::move (ownedChild), sender);
}

bool ChildGroupUndoAction::sameGroupsAs (const ChildGroupUndoAction& other) const noexcept
{
    return other.parentId == parentId && other.childId == childId;
}

AddChildGroupUndoAction::AddChildGroupUndoAction (DataGroup& parent, DataGroup& child, DataIDRegistry* idRegistry)
    : ChildGroupUndoAction (parent, child, idRegistry, "Adding", "to")
{
}

bool AddChildGroupUndoAction::isInverseOf (const UndoAction* other) const
{
    const auto* removal = dynamic_cast<const RemoveChildGroupUndoAction*> (other);
    return removal != nullptr && sameGroupsAs (*removal);
}

// The base reads the child through the parameter, so ownership moves only in the body. The child
// must not be null.
RemoveChildGroupUndoAction::RemoveChildGroupUndoAction (DataGroup& parent, std::unique_ptr<DataGroup> child,
                                                        DataIDRegistry* idRegistry)
    : ChildGroupUndoAction (parent, *child, idRegistry, "Removing", "from")
{
    ownedChild = std::move (child);
}

bool RemoveChildGroupUndoAction::isInverseOf (const UndoAction* other) const
{
    const auto* addition = dynamic_cast<const AddChildGroupUndoAction*> (other);
    return addition != nullptr && sameGroupsAs (*addition);
}
} // namespace data
