/*
 * Builds a root with one player, one clip and a chosen number of channels, and turns notes and
 * property names into plain vectors that compare with ==. The constructor registers the types and
 * connects root to the registry and undo manager before it adds children. Tests then work through
 * the raw pointers it keeps; ownership passed to the tree with each unique_ptr.
 */
#pragma once

#include "data/DataGroupFactory.h"
#include "data/UndoManager.h"
#include "model/Automation.h"
#include "model/ClipPlayer.h"
#include "model/SequenceTypes.h"

#include <utility>
#include <vector>

// A live sequencer tree (registry, undo manager, root > player > clip > channels), as the
// processor sets it up.
namespace sequence_fixtures
{
struct Root : data::DataGroup
{
    Root() : DataGroup ("Core", data::DataGroup::firstSchemaVersion) {}
};

inline void registerSequenceTypes (data::DataGroupFactory& factory)
{
    model::registerSequenceTypes (factory);
}

struct LiveSequencer
{
    explicit LiveSequencer (int numChannels = 16)
    {
        registerSequenceTypes (registry.getFactory());
        root.registerIDs (registry);
        root.setUndoManager (&undo);

        player = root.addChildGroup (std::make_unique<model::ClipPlayer>(), nullptr);
        clip = player->addChildGroup (std::make_unique<model::SequenceClip>(), nullptr);

        for (int i = 0; i < numChannels; ++i)
        {
            auto* channel = clip->addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
            // Channel i targets pad i. Setup passes nullptr here, and a test relies on canUndo()
            // being false after it.
            channel->target.setValue (i, nullptr);
        }
    }

    model::SequenceChannel* channel (int index) const { return clip->getChannels()[static_cast<size_t> (index)]; }

    // Members are destroyed in reverse order, so root goes before the registry and undo manager it
    // was connected to.
    data::DataIDRegistry registry;
    data::UndoManager undo;
    Root root;
    model::ClipPlayer* player = nullptr;
    model::SequenceClip* clip = nullptr;
};

using Span = std::pair<int, int>;

inline std::vector<Span> spansOf (const model::SequenceChannel& channel)
{
    std::vector<Span> spans;
    for (auto* note : channel.getNotes())
        spans.emplace_back (static_cast<int> (note->start.getValue()), static_cast<int> (note->end.getValue()));
    return spans;
}

inline std::vector<juce::String> propertyNames (const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString());
    return names;
}
} // namespace sequence_fixtures
