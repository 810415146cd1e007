#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace data
{
class UndoManager;
}

namespace model
{
class Map;
class Sample;

/** Gives a pad sample another drum category as one undo step "Update sample category". For a
    sample of the open map the map's analysed data moves the sample too, and the pad takes its
    point's new colour. Nothing is written when the map refuses the change. Empty on success
    or when the sample already has the category, else the reason. */
juce::String updateSampleCategory (Map& map, Sample& sample, data::UndoManager* undoManager, int categoryId,
                                   const void* sender);

/** Moves several samples of the open map to one category; a sample that cannot move is
    skipped. The map views hear about all of them. Empty when at least one sample was
    accepted (or none was asked for), else the reason. */
juce::String setMapSampleCategories (Map& map, const std::vector<juce::uint64>& indices, int categoryId);
} // namespace model
