/*
 * Describes a loop for dragging, as an object of named properties that refers to files by path. A
 * self-contained loop gives its own path; any other gives the paths of its kit and sequence.
 */
#include "view/browser/TreeItem_Loop.h"

#include "model/content/ContentItemHandlers.h"

namespace view
{
juce::var TreeItem_Loop::makeDragDescription (const juce::ValueTree& loopNode, const model::ContentTypeRegistry& registry)
{
    // The object is reference counted and the returned var takes hold of it, so it needs no delete
    // on either path out.
    auto object = new juce::DynamicObject();
    object->setProperty ("content_type", "Loop");
    object->setProperty ("name", loopNode["name"].toString());
    const auto selfContained = static_cast<bool> (loopNode.getProperty ("self_contained", false));
    object->setProperty ("self_contained", selfContained);

    if (selfContained)
    {
        object->setProperty ("loop_file_path", registry.getDiskPath (loopNode).toString());
        return juce::var (object);
    }

    // A missing kit or sequence, or one whose own description has no path, leaves its property
    // out, so a receiver must test for each.
    if (const auto kit = loopNode.getChildWithName ("DrumKit"); kit.isValid())
        if (const auto d = model::ContentObject_DrumKit::makeDragDescription (kit, registry); d.hasProperty ("drum_kit_file_path"))
            object->setProperty ("drum_kit_file_path", d["drum_kit_file_path"]);
    if (const auto sequence = loopNode.getChildWithName ("Sequence"); sequence.isValid())
        if (const auto d = model::ContentObject_Sequence::makeDragDescription (sequence, registry);
            d.hasProperty ("sequence_file_path"))
            object->setProperty ("sequence_file_path", d["sequence_file_path"]);
    return juce::var (object);
}
} // namespace view
