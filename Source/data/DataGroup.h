#pragma once

#include "CallbackList.h"
#include "DataID.h"
#include "DataValue.h"

#include <juce_data_structures/juce_data_structures.h>

namespace data
{
class UndoManager;

/** A typed node of the model tree, mirrored in a juce::ValueTree of its type name: its
    bound values are the tree's properties, its child groups' trees the tree's children.
    A group owns its children, hands the undo manager and the id registry down the tree,
    announces children added and removed, and records structural changes for undo.
    Message thread only.

    A model type constructs its values as members and hands each to addDataValue in a
    fixed order, which is the order of the properties in a fresh tree. */
class DataGroup : public DataIDBase
{
public:
    /** The date stamp of data written before schema versions were kept. */
    static constexpr int firstSchemaVersion = 2021030200;

    /** The type name of the model root, which is never part of a path. */
    static constexpr const char* rootTypeName = "Core";

    DataGroup (const juce::Identifier& typeName, int schemaVersion);
    ~DataGroup() override;

    /** A fixed text describing the group type, ending in "CHILDREN: " and its child types. */
    virtual juce::String getDescription() const { return {}; }

    /** Brings stored data of an older schema version up to this type's version, in place;
        sets message to the reason when it cannot. */
    virtual void updateSchema (juce::String& message, juce::ValueTree& stored);

    /** Empty when the stored node may be loaded into this group (after upgrading it in
        place), else the reason. */
    juce::String checkStoredData (juce::ValueTree& stored);

    /** Adopts a value: with bind, the value lives in the tree's property of its name from
        now on; without, it lives only in memory and is never stored. */
    void addDataValue (DataValue* value, bool bind);
    DataValue* getDataValue (const juce::Identifier& name) const;

    /** Takes the child over as the last child and returns it; a null child is ignored. */
    DataGroup* addChildGroup (std::unique_ptr<DataGroup> child, const void* sender);

    template <typename T>
    T* addChildGroup (std::unique_ptr<T> child, const void* sender)
    {
        auto* added = child.get();
        addChildGroup (std::unique_ptr<DataGroup> (std::move (child)), sender);
        return added;
    }

    /** Reports every descendant removed, deepest first, then the child itself. With an
        undo manager and a registry the removal is recorded and the step keeps the child;
        otherwise the child is destroyed. */
    void removeChildGroup (int index, const void* sender);
    void removeGivenChildGroup (DataGroup* child, const void* sender);
    void removeAllChildren (const void* sender);

    /** Moves the children the filter accepts (all, with an empty filter) to the end of the
        target, in order. Only the adds are recorded. */
    void moveChildGroupsTo (DataGroup* target, const void* sender, const std::function<bool (DataGroup*)>& filter);

    /** Takes the other group's values by name; with resetMissing, values the other group
        lacks return to their defaults. Changes record undo steps and notify. */
    void copyValuesFrom (const DataGroup* other, bool resetMissing, const void* sender);

    void setUndoManager (UndoManager* manager);
    void registerIDs (DataIDRegistry& registry);

    /** Type names from below the root down to this group, e.g. Application.DrumKit.Sample[3];
        the first child of a class has no index. */
    juce::String getPath() const;
    juce::String getValuePath (const DataValue* value) const;

    void addChildAddedCallback (CallbackHandles& handles, std::function<void (DataGroup*)> callback, const void* owner);
    void addChildRemovedCallback (CallbackHandles& handles, std::function<void (DataGroup*)> callback, const void* owner);

    int getNumChildGroups() const noexcept { return static_cast<int> (children.size()); }
    DataGroup* getChildGroup (int index) const noexcept;
    int indexOfChildGroup (const DataGroup* child) const noexcept;
    DataGroup* getParentGroup() const noexcept { return parent; }
    UndoManager* getUndoManager() const noexcept { return undoManager; }
    juce::ValueTree& getValueTree() noexcept { return tree; }
    const juce::ValueTree& getValueTree() const noexcept { return tree; }
    juce::String getTypeName() const { return tree.getType().toString(); }
    int getSchemaVersion() const noexcept { return schemaVersion; }
    /** The stored property that holds the schema version a group was written with. */
    static inline const juce::Identifier schemaVersionKey { "schema_version" };
    std::int64_t getSequenceNumber() const noexcept { return sequenceNumber; }
    const std::vector<DataValue*>& getValues() const noexcept { return values; }
    const std::vector<DataValue*>& getParameterValues() const noexcept { return parameterValues; }

    /** The sender of changes the group makes on its own behalf; nobody subscribes under it,
        so such changes reach every observer. */
    const void* getSenderToken() const noexcept { return &senderToken; }

    template <typename T>
    std::vector<T*> getChildrenOfType() const
    {
        std::vector<T*> result;
        for (const auto& child : children)
            if (auto* typed = dynamic_cast<T*> (child.get()))
                result.push_back (typed);
        return result;
    }

    template <typename T>
    T* getChildOfType() const
    {
        return getChildOfTypeAt<T> (0);
    }

    template <typename T>
    T* getChildOfTypeAt (int index) const
    {
        for (const auto& child : children)
            if (auto* typed = dynamic_cast<T*> (child.get()))
                if (index-- == 0)
                    return typed;
        return nullptr;
    }

    template <typename T>
    int indexOfChildOfType (const DataGroup* child) const
    {
        int index = 0;
        for (const auto& c : children)
        {
            if (dynamic_cast<T*> (c.get()) == nullptr)
                continue;
            if (c.get() == child)
                return index;
            ++index;
        }
        return -1;
    }

    /** Calls onAdded for every current child that is a T, then for every T added later;
        onRemoved for every T removed. */
    template <typename T>
    void watchChildrenOfType (CallbackHandles& handles, std::function<void (T*)> onAdded,
                              std::function<void (T*)> onRemoved, const void* owner)
    {
        jassert (onAdded != nullptr && onRemoved != nullptr);

        for (auto* child : getChildrenOfType<T>())
            onAdded (child);

        addChildAddedCallback (handles, [onAdded] (DataGroup* child)
                               {
                                   if (auto* typed = dynamic_cast<T*> (child))
                                       onAdded (typed);
                               },
                               owner);
        addChildRemovedCallback (handles, [onRemoved] (DataGroup* child)
                                 {
                                     if (auto* typed = dynamic_cast<T*> (child))
                                         onRemoved (typed);
                                 },
                                 owner);
    }

    template <typename T>
    T* findParentOfType() const
    {
        for (auto* group = parent; group != nullptr; group = group->parent)
            if (auto* typed = dynamic_cast<T*> (group))
                return typed;
        return nullptr;
    }

protected:
    /** Subscribes the group's own checks of its values (clamps, fallbacks). Called again
        after removal has dropped every value callback, so that a group kept for undo and
        brought back still guards its values. */
    virtual void addValueGuards() {}

private:
    friend class ChildGroupUndoAction;

    /** Takes the child out of the group and the tree after announcing its removal, and
        hands it to the caller. */
    std::unique_ptr<DataGroup> detachChildGroup (int index, const void* sender);
    void notifyChildrenRemovedRecursively (const void* sender);
    void removeChildTree (int groupIndex, const juce::ValueTree& childTree);
    void clearValueCallbacks();
    bool isRecording() const;

    int schemaVersion;
    juce::ValueTree tree;
    UndoManager* undoManager = nullptr;
    std::vector<std::unique_ptr<DataGroup>> children;
    std::int64_t sequenceNumber = 0;
    CallbackList<DataGroup*> onChildAdded;
    CallbackList<DataGroup*> onChildRemoved;
    DataGroup* parent = nullptr;
    std::vector<DataValue*> values;
    std::vector<DataValue*> parameterValues;
    const char senderToken = 0;
};
} // namespace data
