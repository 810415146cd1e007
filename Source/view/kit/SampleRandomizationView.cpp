/*
 * Fills a modulation column with six randomness rows and a pan mirror toggle, tied to the
 * properties of the selected samples. The constructor fixes the row order, and every later access
 * to a row goes by its index in that order. The three overrides bind the toggle to the selection,
 * switch it off and place it on the pan row.
 */
#include "SampleRandomizationView.h"

#include "PadIcons.h"
#include "data/DataValue.h"
#include "model/Sample.h"

namespace view
{
namespace
{
// These indices follow the order of the addRow() calls in the constructor; moving a row there
// means changing them and the numbers in getHelpItems() too.
constexpr int gainRow = 0;
constexpr int panRow = 1;
} // namespace

SampleRandomizationView::SampleRandomizationView (data::UndoManager* undoManager) : ModulationColumn (undoManager, "Randomize")
{
    addRow ("Gain", model::ids::sample::randomizeVelocity.toString(), "Gain randomness", "%", "Randomize Velocity amount", 1.0);
    addRow ("Pan", model::ids::sample::randomizePan.toString(), "Pan randomness", "%", "Randomize Pan amount", 1.0);
    panMirrorToggle = makeToggle (makePadIcon (PadIcon::mirror, false), "Pan Mod is also mirrored on opposite channel.");
    panMirrorToggle->setTitle ("Pan Mirror");
    addRow ("Shape", model::ids::sample::randomizeShape.toString(), "Shape randomness", "%", "Randomize Shape amount", 1.0);
    addRow ("Filter", model::ids::sample::randomizeFilter.toString(), "Filter randomness", "%", "Randomize Filter amount", 1.0);
    addRow ("Pitch", model::ids::sample::randomizePitch.toString(), "Pitch Fine randomness", "%", "Randomize Pitch amount", 1.0);
    addRow ("Time Delay", model::ids::sample::randomizeTime.toString(), "Delay the sample start by a random amount", " ms",
            "Randomize Time amount", 1.0);
}

void SampleRandomizationView::bindSelection()
{
    bindToggle (*panMirrorToggle, model::ids::sample::randomizePanMirrorStereo.toString(),
                [] (bool on) { return juce::String ("Pad mod stereo: ") + (on ? "ON" : "OFF"); });

    // One callback for each selected sample, since a change in any of them can alter whether the
    // gain row applies.
    for (auto* sample : getSamples())
        sample->fixedVelocity.addCallback (handles, [this] (juce::var&) { updateGainEnablement (getRow (gainRow)); }, &ownerTag);
}

void SampleRandomizationView::disableToggles()
{
    // With nothing bound a click would show a state that no sample stores.
    panMirrorToggle->setEnabled (false);
}

void SampleRandomizationView::layoutToggles()
{
    // The 16 pixel toggle ends 5 pixels short of the right edge: at width 200 it spans 179 to 195.
    panMirrorToggle->setBounds (getWidth() - 21, getRow (panRow).slider->getY() + 2, 16, 16);
}

std::vector<std::unique_ptr<HelpItem_Base>> SampleRandomizationView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    // Appends to items by reference, so the order of the calls below is the order of the help
    // items. The row numbers are those of the constructor.
    auto rowItem = [this, &items] (const char* id, int row)
    {
        items.push_back (std::make_unique<HelpItem> (id, std::vector<juce::Component*> { &getRow (row).caption, getRow (row).slider.get() }));
    };
    rowItem ("Velocity", 0);
    rowItem ("Pan", 1);
    items.push_back (std::make_unique<HelpItem> ("Pan Mirror", panMirrorToggle.get()));
    rowItem ("Shape", 2);
    rowItem ("Filter", 3);
    rowItem ("Pitch", 4);
    rowItem ("Time Delay", 5);
    return items;
}
} // namespace view
