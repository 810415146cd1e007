/*
 * Turns mouse and key events on a pad into changes of the kit's selection, mute, solo and samples.
 * mouseDown settles the selection first, working from the list stored in the kit, and then handles
 * the right button's mute and solo. A plain press on a pad that is already selected leaves the
 * selection alone, so that mouseDrag can still take several pads along. mouseUp narrows the
 * selection to this pad if no drag began; dragStarted links these steps.
 */
#include "DrumComponent.h"

#include "DrumComponentShared.h"
#include "model/PadAssignment.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SoloStateGroup.h"

// How a pad answers the mouse and the keyboard: selecting, playing, muting, soloing, clearing
// and starting a drag out.

namespace view
{
using namespace drum_pad;

namespace
{
// The distance must exceed this value: 20 starts nothing, 21 starts the drag.
constexpr int dragThreshold = 20;
} // namespace

// Map selection is stored as a selection whose one entry is mapSelectPad. mouseDown() checks for
// it so that Ctrl and Shift clicks do not extend that entry as if it were a pad.
bool DrumComponent::isMapSelect() const
{
    const auto selection = selectionFrom (kit->selectedDrums.getValue());
    return selection.size() == 1 && selection[0] == model::DrumKit::mapSelectPad;
}

// The sender identifies who wrote the value. Passing the kit's token rather than a pad's ownerTag
// lets every pad take the change as coming from elsewhere, the clicked one included.
void DrumComponent::writeSelection (const juce::Array<int>& selection, const void* sender)
{
    kit->selectedDrums.setValue (selectionToVar (selection), sender);
}

void DrumComponent::triggerAndHighlight()
{
    sample->onTriggerRequested.call (&ownerTag);
    sample->onPlayed.call (&ownerTag);
    startFlash();
}

void DrumComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;
    const auto left = mods.isLeftButtonDown();
    const auto right = mods.isRightButtonDown();
    const auto noKeys = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
    const auto mapSelect = isMapSelect();
    const auto index = getPadIndex();
    const auto* everyone = kit->getSenderToken();
    auto selection = selectionFrom (kit->selectedDrums.getValue());

    if (left && mods.isCtrlDown() && ! mapSelect)
    {
        if (selected)
            selection.removeFirstMatchingValue (index);
        else
            selection.add (index);
        writeSelection (selection, everyone);
        // True only while more than one pad remains selected, so removing pads with Ctrl down to a
        // single one turns it off.
        kit->hoverSelectedDrums.setValue (selection.size() > 1, everyone);
    }
    else if (left && mods.isShiftDown() && ! mapSelect)
    {
        if (selection.isEmpty())
            selection.add (index);
        else
        {
            // The last entry of the selection is the fixed corner of a rectangle, and the clicked
            // pad is the opposite one. With 4 columns, anchor 1 and a click on 6, rows 0 to 1 and
            // columns 1 to 2 are covered, which adds 1, 2, 5 and 6. Pads selected earlier stay
            // selected.
            const auto anchor = selection.getLast();
            const auto columns = std::max (1, (int) kit->getActiveLayout().columns);
            const auto rowStep = index / columns >= anchor / columns ? 1 : -1;
            const auto columnStep = index % columns >= anchor % columns ? 1 : -1;

            // The end test comes after the work, so the clicked row and column are included and
            // the loop also runs once when both pads share a row. The steps of 1 or -1 make it
            // work in either direction.
            for (auto row = anchor / columns;; row += rowStep)
            {
                for (auto column = anchor % columns;; column += columnStep)
                {
                    selection.addIfNotAlreadyThere (row * columns + column);
                    if (column == index % columns)
                        break;
                }
                if (row == index / columns)
                    break;
            }
            // The anchor stays last, so the next shift-click ranges from it again.
            selection.removeFirstMatchingValue (anchor);
            selection.add (anchor);
        }
        writeSelection (selection, everyone);
        kit->hoverSelectedDrums.setValue (selection.size() > 1, everyone);
    }
    else if ((left && ! selected && (noKeys || mapSelect || mods.isAltDown())) || (right && (mods.isShiftDown() || mods.isCtrlDown())))
    {
        // Reached by a plain or Alt press on an unselected pad, by Ctrl or Shift presses on an
        // unselected pad during map selection, and by a right press with Shift or Ctrl. Alt and
        // the right button select without playing.
        writeSelection ({ index }, everyone);
        kit->hoverSelectedDrums.setValue (false, &ownerTag);
        if (! mods.isAltDown() && ! right)
            triggerAndHighlight();
    }
    else if (left && noKeys && selected)
    {
        triggerAndHighlight();
    }

    if (! right)
        return;

    if (noKeys)
    {
        // The new state comes from this pad alone and is given to the whole selection. If this pad
        // is unmuted and another selected one is muted, both end up muted.
        const auto newMute = ! muted;
        juce::String text = newMute ? "Mute drum" : "Unmute drum";
        std::vector<model::Sample*> affected { sample };
        if (selected)
        {
            affected = kit->getSelectedSamples();
            text << "s";
        }

        {
            data::ScopedTransaction transaction (undoManager, text);
            for (auto* s : affected)
                s->mute.setValue (newMute, &ownerTag);
        }
        // The write above is signed with this pad's own ownerTag, so its own field and dimming are
        // brought up to date by hand.
        muted = newMute;
        updateDimming();
    }
    else if (mods.isCtrlDown())
    {
        // Solo states change on many pads, this one included: every pad must hear them.
        data::ScopedTransaction transaction (undoManager, "Change Solo");
        model::SoloStateGroup { kit, model::ids::sample::soloState.toString() }.toggleSolo (index, kit->getSenderToken());
    }
    else if (mods.isShiftDown())
    {
        model::SoloStateGroup solo { kit, model::ids::sample::soloState.toString() };
        // Shift with the right button switches between two states: a soloed pad clears the solo,
        // any other pad becomes the only one soloed.
        if (soloState == model::Sample::soloed)
        {
            data::ScopedTransaction transaction (undoManager, "Clear Solo");
            solo.clearSolo (kit->getSenderToken());
        }
        else
        {
            data::ScopedTransaction transaction (undoManager, "Solo Drum");
            solo.soloOnly (index, kit->getSenderToken());
        }
    }
}

void DrumComponent::mouseUp (const juce::MouseEvent& event)
{
    // The release that ends a drag only resets the flag, so the dragged pads stay selected.
    if (dragStarted)
    {
        dragStarted = false;
        return;
    }

    // In mouseUp() the modifiers still contain the button being released. Ctrl and Shift clicks
    // stop here, which keeps the selection they built in mouseDown().
    const auto& mods = event.mods;
    const auto noKeys = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
    if (! mods.isLeftButtonDown() || ! noKeys)
        return;

    const auto index = getPadIndex();
    const auto selection = selectionFrom (kit->selectedDrums.getValue());
    if (! (selection.size() == 1 && selection[0] == index))
        writeSelection ({ index }, kit->getSenderToken());
    kit->hoverSelectedDrums.setValue (false, &ownerTag);
}

void DrumComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (dragStarted || juce::roundToInt (event.getDistanceFromDragStart()) <= dragThreshold)
        return;

    startDragOut();
}

// Returning false passes the key on. A clear key without Shift, Ctrl or Alt counts as handled even
// when there was nothing to clear.
bool DrumComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto isClearKey = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    if (! isClearKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto samples = kit->getSelectedSamples();
    const auto text = samples.size() < 2 ? "Clear drum " + juce::String (getPadIndex()) : juce::String ("Clear selected drums");

    data::ScopedTransaction transaction (undoManager, text);
    // Pads without a sample are skipped, and the others are cleared within the one undo step.
    for (auto* s : samples)
        if (model::PadAssignment::holdsSample (*s))
            s->clear();
    return true;
}
} // namespace view
