#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"

namespace model
{
class ContentTypeRegistry;
}

namespace view
{
/** One channel of a saved sequence: its drum name and a miniature of its steps; drags onto a
    sequencer channel, which takes over the channel's notes. */
class TreeItem_SequenceChannel : public TreeItemCustomComponentBase
{
public:
    TreeItem_SequenceChannel (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    static juce::var makeDragDescription (const juce::ValueTree& channelNode, const model::ContentTypeRegistry& registry);

    int getPreviewStepCount() const noexcept { return previewStepCount; }
    bool isStepSet (int step) const { return previewSteps[step]; }
    /** The strip of the preview: x0 at two thirds of the width, 2 pixels per step and a frame. */
    juce::Rectangle<int> getPreviewStrip() const;

    void paint (juce::Graphics& g) override;
    void rowDragged (const juce::MouseEvent& e) override;

private:
    int previewStepCount = 0;
    juce::BigInteger previewSteps;
};
} // namespace view
