/*
 * Shows and edits the output bus stored in the selected samples. A selection change in the kit
 * reaches setSamples, which subscribes to the new samples, and changes to their channel come back
 * through refreshDisplay. Choices in the list run through choose, which writes to the model inside
 * one undo transaction, so the display follows the stored values.
 */
#include "ChannelOutputSelect.h"

#include "data/BackgroundJob.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/Sample.h"

namespace view
{
ChannelOutputSelect::ChannelOutputSelect (model::DrumKit& kitToUse, data::UndoManager& undo)
    : undoManager (&undo), kit (kitToUse)
{
    data::assertMessageThread();
    dropDown = std::make_unique<DropDownSelect> (0, 0, "Set external output audio channel for this drum slot");
    dropDown->setTitle ("Ext Out");
    dropDown->addItem ("Reset All", resetId);
    dropDown->addItem ("Sequential", sequentialId);
    // Item ids are the zero-based bus numbers, so a stored channel serves directly as an id: bus 0
    // reads "Ch: 1", bus 15 "Ch: 16". The two commands have ids above this range.
    for (int bus = 0; bus < numBuses; ++bus)
        dropDown->addItem ("Ch: " + juce::String (bus + 1), bus);

    control.setText ("Ext Out");
    auto dummy = std::make_unique<juce::Component> ("dummy");
    dummy->setInterceptsMouseClicks (false, true);
    dummy->addAndMakeVisible (*dropDown);
    control.setControl (std::move (dummy), [this] (juce::Rectangle<int> area)
                        {
                            // Bounds are relative to the holder, so y only centres the list: a
                            // height of 52 gives (52 - 32) / 2 = 10.
                            dropDown->setBounds (0, (area.getHeight() - dropDownHeight) / 2, area.getWidth(), dropDownHeight);
                            return area;
                        });
    addAndMakeVisible (control);

    kit.selectedDrums.addCallback (kitHandles, [this] (juce::var&) { setSamples (kit.getSelectedSamples()); }, &ownerToken);
    kit.activeDrumLayout.addCallback (kitHandles, [this] (juce::var&)
                                      {
                                          dropDown->closePopup();
                                          dropDown->setOpensDownward (kit.getActiveLayout().gridStyle);
                                          dropDown->repaint();
                                      },
                                      &ownerToken);
}

ChannelOutputSelect::~ChannelOutputSelect()
{
    selectionHandles.clear();
    kitHandles.clear();
}

void ChannelOutputSelect::setSamples (const std::vector<model::Sample*>& newSamples)
{
    // Drops the previous selection's callbacks first; otherwise one choice would run choose once
    // per past selection.
    selectionHandles.clear();
    samples = newSamples;

    if (samples.empty())
    {
        dropDown->setSelectedIndex (-1, false);
        setShowMultiple (false);
        dropDown->setEnabled (false);
        control.setEnabled (false);
        return;
    }

    dropDown->setEnabled (true);
    control.setEnabled (true);
    dropDown->addOnChange (selectionHandles, [this] (int id) { choose (id); }, &ownerToken);
    for (auto* sample : samples)
        sample->audioOutputChannel.addCallback (selectionHandles, [this] (juce::var&) { refreshDisplay(); }, &ownerToken);
}

void ChannelOutputSelect::setShowMultiple (bool multiple)
{
    showingMultiple = multiple;
    dropDown->setShowMultiple (multiple);
    dropDown->repaint();
}

void ChannelOutputSelect::refreshDisplay()
{
    // An empty selection yields -1, which counts as mixed. Channels 2, 2, 5 are mixed too, while
    // 2, 2, 2 selects id 2, shown as "Ch: 3".
    const auto first = samples.empty() ? -1 : (int) samples.front()->audioOutputChannel.getValue();
    const auto mixed = first == -1 || std::any_of (samples.begin(), samples.end(), [first] (model::Sample* s)
                                                   { return (int) s->audioOutputChannel.getValue() != first; });
    if (mixed)
    {
        setShowMultiple (true);
        return;
    }

    setShowMultiple (false);
    if (dropDown->getSelectedId() != first)
        dropDown->setSelectedId (first, false);
    dropDown->repaint();
}

void ChannelOutputSelect::choose (int id)
{
    // Both commands act on the whole kit, whatever is selected.
    const auto pads = kit.getChildrenOfType<model::Sample>();
    if (id == resetId)
    {
        {
            const data::ScopedTransaction transaction (undoManager, "Reset all channel outputs");
            for (auto* pad : pads)
                pad->audioOutputChannel.resetToDefault (&ownerToken);
        }
        // The writes above skip this selector's own subscriptions: show what they left.
        refreshDisplay();
        return;
    }

    if (id == sequentialId)
    {
        {
            const data::ScopedTransaction transaction (undoManager, "Set channel outputs sequentially");
            // With 20 pads the first 16 get buses 0 to 15 and the last four keep theirs; with 8
            // pads only buses 0 to 7 are used.
            for (int i = 0; i < juce::jmin ((int) pads.size(), numBuses); ++i)
                pads[(size_t) i]->audioOutputChannel.setValue (i, &ownerToken);
        }
        refreshDisplay();
        return;
    }

    // Unlike the commands above, these writes name no owner, so this selector's own subscriptions
    // refresh the display.
    const data::ScopedTransaction transaction (undoManager, "Set output channel to: " + juce::String (id + 1));
    for (auto* sample : samples)
        sample->audioOutputChannel.setValue (id, nullptr);
}

void ChannelOutputSelect::resized()
{
    control.setBounds (getLocalBounds());
}
} // namespace view
