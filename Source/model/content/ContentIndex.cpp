#include "ContentIndex.h"

namespace model
{
ContentIndex::ContentIndex() : indexedTypes { "QuarnSampleMap", "DrumKit", "Sequence" }
{
    for (const auto& type : indexedTypes)
    {
        nodesByType[type];
        indexedIdentifiers.emplace_back (type);
    }
}

bool ContentIndex::isIndexedType (const juce::Identifier& type) const noexcept
{
    return std::find (indexedIdentifiers.begin(), indexedIdentifiers.end(), type) != indexedIdentifiers.end();
}

ContentIndex::Callbacks& ContentIndex::getCallbacks (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists,
                                                     const juce::String& type)
{
    auto& list = lists[type];
    if (list == nullptr)
        list = std::make_unique<Callbacks>();

    return *list;
}

void ContentIndex::call (std::unordered_map<juce::String, std::unique_ptr<Callbacks>>& lists, const juce::String& type,
                         juce::ValueTree& node)
{
    if (const auto found = lists.find (type); found != lists.end() && found->second != nullptr)
        found->second->call (node, nullptr);
}

void ContentIndex::addTypeListener (data::CallbackHandles& handles, const juce::String& type, NodeCallback onAdded,
                                    NodeCallback onRemoved)
{
    if (! isIndexedType (type))
        return;

    // A copy, so that a listener changing the tree does not disturb the walk.
    auto current = nodesByType[type];
    for (auto& node : current)
        onAdded (node);

    getCallbacks (addedCallbacks, type).addToHandleList (handles, std::move (onAdded), this);
    getCallbacks (removedCallbacks, type).addToHandleList (handles, std::move (onRemoved), this);
}

juce::ValueTree ContentIndex::findItemByProperty (const juce::String& type, const juce::Identifier& property,
                                                  const juce::var& value) const
{
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end())
        return {};

    for (const auto& node : found->second)
        if (node.getProperty (property) == value)
            return node;

    return {};
}

juce::ValueTree ContentIndex::getRandomItem (const juce::String& type) const
{
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end() || found->second.empty())
        return {};

    juce::Random random;
    random.setSeedRandomly();
    return found->second[static_cast<size_t> (random.nextInt (static_cast<int> (found->second.size())))];
}

size_t ContentIndex::getNumItems (const juce::String& type) const
{
    const auto found = nodesByType.find (type);
    return found == nodesByType.end() ? 0 : found->second.size();
}

// Items do not nest: below a kit or a sequence lie only its embedded samples or channels, which
// are most of a large tree's nodes and never indexed, so the walks do not go down there.
void ContentIndex::addTree (const juce::ValueTree& node)
{
    if (isIndexedType (node.getType()))
        return addNode (node);

    for (const auto& child : node)
        addTree (child);
}

void ContentIndex::removeTree (const juce::ValueTree& node)
{
    if (isIndexedType (node.getType()))
        return removeNode (node);

    for (const auto& child : node)
        removeTree (child);
}

void ContentIndex::addNode (const juce::ValueTree& node)
{
    if (! isIndexedType (node.getType()))
        return;

    const auto type = node.getType().toString();

    nodesByType[type].push_back (node);
    auto added = node;
    call (addedCallbacks, type, added);
}

void ContentIndex::removeNode (const juce::ValueTree& node)
{
    if (! isIndexedType (node.getType()))
        return;

    const auto type = node.getType().toString();
    const auto found = nodesByType.find (type);
    if (found == nodesByType.end())
        return;

    auto& list = found->second;
    const auto position = std::find (list.rbegin(), list.rend(), node);
    if (position == list.rend())
        return;

    auto removed = node;
    call (removedCallbacks, type, removed);

    // The callbacks may have changed the list: look the node up again before unlisting it.
    const auto again = std::find (list.rbegin(), list.rend(), node);
    if (again == list.rend())
        return;

    *again = list.back();
    list.pop_back();
}

void ContentIndex::clear()
{
    for (auto& [type, list] : nodesByType)
    {
        auto listed = list;
        for (auto& node : listed)
            call (removedCallbacks, type, node);
    }

    for (auto& [type, list] : nodesByType)
        list.clear();
}
} // namespace model
