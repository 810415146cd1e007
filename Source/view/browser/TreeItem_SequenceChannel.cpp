/*
 * Shows one channel of a saved sequence as a browser row with a small step preview, and describes
 * it for dragging. The constructor reads the preview text once into a bit set and a step count,
 * and painting uses only those two, so a later change of the node's preview does not show.
 */
#include "view/browser/TreeItem_SequenceChannel.h"

#include "model/content/BrowserModel.h"
#include "model/DrumCategory.h"
#include "view/browser/ExplorerContext.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float emptyPreviewOpacity = 0.2f;
constexpr float frameAlpha = 0.3f;
} // namespace

TreeItem_SequenceChannel::TreeItem_SequenceChannel (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow,
                                                    ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("sequence_channel"), explorer.getIcon ("sequence_channel"));

    // Fills in a missing name only, and writes it into the shared node itself. The null undo
    // manager keeps this out of any undo history.
    if (! node.hasProperty ("name"))
    {
        auto category = node.getProperty ("category", "NONE").toString();
        if (category == "Unknown")
            category = "NONE";
        node.setProperty ("name", juce::String (model::getCategoryDisplayName (category.toStdString(), false)), nullptr);
    }

    // Outside input: only a text of binary digits becomes a preview.
    const auto text = node["preview"].toString();
    if (text.containsOnly ("01"))
    {
        // The last character becomes bit 0, so "0011" sets steps 0 and 1, the leftmost two. The
        // count comes from the text because the number drops leading zeros. An empty text also
        // gets here and gives a count of 0, which paint skips.
        previewSteps.parseString (text, 2);
        previewStepCount = text.length();
    }
}

juce::var TreeItem_SequenceChannel::makeDragDescription (const juce::ValueTree& channelNode, const model::ContentTypeRegistry& registry)
{
    // The description needs the parent's file, so a channel outside a Sequence node yields a void
    // var.
    const auto parent = channelNode.getParent();
    if (! parent.isValid() || ! parent.hasType ("Sequence"))
        return {};
    auto object = new juce::DynamicObject();
    object->setProperty ("content_type", "SequenceChannel");
    object->setProperty ("sequence_file", registry.getDiskPath (parent).toString());
    object->setProperty ("index", channelNode["index"]);
    return juce::var (object);
}

juce::Rectangle<int> TreeItem_SequenceChannel::getPreviewStrip() const
{
    // A row 300 wide starts the strip at 198; 16 steps make it 34 wide.
    const auto x0 = (int) ((float) getWidth() * 0.66f);
    return { x0, getHeight() / 2 - 4, 2 * previewStepCount + 2, 8 };
}

void TreeItem_SequenceChannel::paint (juce::Graphics& g)
{
    paintContent (g, getWidth(), getHeight());
    if (previewStepCount < 1)
        return;

    const auto opacity = previewSteps.isZero() ? emptyPreviewOpacity : 1.0f;
    const auto strip = getPreviewStrip();
    g.setColour (juce::Colours::black.withAlpha (opacity));
    g.fillRect (strip);
    g.setColour (juce::Colour (style::colours::content::loop).withAlpha (opacity));
    // Step 3 starts 7 pixels into the strip. The marks are 6 tall in a strip of 8, which leaves a
    // line free above and below for the frame.
    for (int step = 0; step < previewStepCount; ++step)
        if (previewSteps[step])
            g.fillRect (strip.getX() + 1 + 2 * step, getHeight() / 2 - 3, 2, 6);
    g.setColour (juce::Colours::white.withAlpha (frameAlpha * opacity));
    g.drawRect (strip, 1);
}

void TreeItem_SequenceChannel::rowDragged (const juce::MouseEvent&)
{
    if (explorer.isSaving())
        return;
    if (auto* container = findDragContainer())
        container->startDragging (makeDragDescription (node, explorer.getBrowserModel().getContentTypes()), this);
}
} // namespace view
