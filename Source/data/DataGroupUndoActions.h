#pragma once

#include "UndoAction.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace data
{
class DataGroup;
class DataIDRegistry;

/** What both structural steps remember: the two groups by id, so that a step whose
    parent or child is gone does nothing, and the child while it is out of the tree. */
class ChildGroupUndoAction : public UndoAction
{
public:
    ~ChildGroupUndoAction() override;

    bool mergeWith (UndoAction*) override { return false; }
    bool changesStructure() const override { return true; }

    std::uint64_t getParentId() const noexcept { return parentId; }
    std::uint64_t getChildId() const noexcept { return childId; }
    juce::String getDescription() const override;

protected:
    /** The verb and preposition word the description: "Adding Note to SequenceChannel". */
    ChildGroupUndoAction (DataGroup& parent, DataGroup& child, DataIDRegistry* registry, const char* verb,
                          const char* preposition);

    DataGroup* findParent() const;
    DataGroup* findChild() const;

    /** Takes the child out of the parent, when both still exist and belong together. */
    void takeChildBack (const void* sender);

    /** Gives the held child back to the parent, as its last child. */
    void giveChildBack (const void* sender);

    bool sameGroupsAs (const ChildGroupUndoAction& other) const noexcept;

    DataIDRegistry* registry;
    std::uint64_t parentId, parentGeneration, childId, childGeneration;
    std::unique_ptr<DataGroup> ownedChild;
    juce::Identifier parentType, childType;
    const char* verb;
    const char* preposition;
};

class AddChildGroupUndoAction final : public ChildGroupUndoAction
{
public:
    AddChildGroupUndoAction (DataGroup& parent, DataGroup& child, DataIDRegistry* registry);

    void undo (const void* sender) override { takeChildBack (sender); }
    void redo (const void* sender) override { giveChildBack (sender); }
    bool isInverseOf (const UndoAction* other) const override;
};

class RemoveChildGroupUndoAction final : public ChildGroupUndoAction
{
public:
    RemoveChildGroupUndoAction (DataGroup& parent, std::unique_ptr<DataGroup> child, DataIDRegistry* registry);

    void undo (const void* sender) override { giveChildBack (sender); }
    void redo (const void* sender) override { takeChildBack (sender); }
    bool isInverseOf (const UndoAction* other) const override;
};
} // namespace data
