#pragma once

#include "DataGroup.h"

#include <map>

namespace data
{
class DataGroupCreatorBase
{
public:
    virtual ~DataGroupCreatorBase() = default;
    virtual std::unique_ptr<DataGroup> create() const = 0;
};

template <typename T>
class DataGroupCreator final : public DataGroupCreatorBase
{
public:
    std::unique_ptr<DataGroup> create() const override { return std::make_unique<T>(); }
};

/** From group type name to the creator of the matching model class. */
class DataGroupFactory
{
public:
    DataGroupFactory() = default;

    DataGroupFactory (const DataGroupFactory&) = delete;
    DataGroupFactory& operator= (const DataGroupFactory&) = delete;

    /** Registers T under the type name its groups carry; the first registration of a
        name wins. */
    template <typename T>
    void registerType()
    {
        const auto typeName = T().getTypeName();

        if (creators.find (typeName) == creators.end())
            creators.emplace (typeName, std::make_unique<DataGroupCreator<T>>());
    }

    /** Null when no creator is registered under the name. */
    const DataGroupCreatorBase* getCreator (const juce::String& typeName) const;

    int getNumTypes() const noexcept { return static_cast<int> (creators.size()); }

private:
    std::map<juce::String, std::unique_ptr<DataGroupCreatorBase>> creators;
};

/** Stored trees come from host projects and files; deeper nesting than this is refused
    rather than followed without bound. */
constexpr int maxStoredTreeDepth = 64;

/** Rebuilds a detached group tree (no parent, undo manager or registry) from stored data,
    upgrading older nodes in place. The message is empty on success; on failure it says
    why and result is empty. A child that cannot be created is left out. */
void createFromValueTree (juce::String& message, DataGroupFactory& factory, juce::ValueTree stored,
                          const void* sender, std::unique_ptr<DataGroup>& result);

/** Whether the tree has more levels than maxDepth; createFromValueTree refuses such trees. */
bool isNestedDeeperThan (const juce::ValueTree& root, int maxDepth);

/** Whether createFromValueTree, with the prototype's type registered, would make a group of
    the stored node: it has that type and its data checks out (the node is upgraded in place
    as loading would). The prototype is any group of the type; it is only asked. Lets a reader
    that needs a few values of a large stored tree walk it without making its groups. */
bool wouldCreateGroup (DataGroup& prototype, juce::ValueTree& stored);

/** The value a group made by createFromValueTree from the stored node would hold: the stored
    one as loading limits it and the group's own guards correct it, or the default when the
    node has none. The value belongs to a prototype group of the node's type and is
    overwritten. */
juce::var loadedValue (DataValue& prototypeValue, const juce::ValueTree& stored);

/** Visits the topmost nodes of the type, in document order (the nodes below a visited one
    are not searched); stops with false as soon as a visit returns false. */
bool forEachValueTreeOfType (juce::ValueTree& tree, const juce::Identifier& typeName,
                             const std::function<bool (juce::ValueTree&)>& visit);

/** One upgrade of stored nodes of a type from one schema stamp to the next. */
class SchemaUpdateStep
{
public:
    SchemaUpdateStep (juce::String typeName, int fromVersion, int toVersion);
    virtual ~SchemaUpdateStep() = default;

    /** Upgrades the node in place; false when it cannot. */
    virtual bool apply (juce::ValueTree& tree) = 0;

    const juce::String typeName;
    const int fromVersion;
    const int toVersion;
};

/** Upgrade steps applied, in order, to stored trees before they are created. */
class SchemaUpdateList
{
public:
    void add (std::unique_ptr<SchemaUpdateStep> step) { steps.push_back (std::move (step)); }
    int size() const noexcept { return static_cast<int> (steps.size()); }

    /** Applies the steps up to maxVersion; false when a node cannot be brought up. */
    bool apply (juce::ValueTree& stored, int maxVersion);

private:
    std::vector<std::unique_ptr<SchemaUpdateStep>> steps;
};
} // namespace data
