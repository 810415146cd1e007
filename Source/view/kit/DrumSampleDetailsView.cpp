/*
 * Builds the details panel for the selected drum pads and turns its button presses into undoable
 * changes on their samples. The kit's selection drives it: a new selection refills
 * selectedSamples, and the title, strip colour, button states and drum controls are then derived
 * from that list. Edits go the other way, from a button's click handler through a named undo
 * transaction to each sample's values. Two sets of handles keep the subscriptions apart:
 * panelHandles last as long as the panel, sampleHandles only as long as one selection. The layout
 * methods let the base class place the title, name and content areas first, then fit the extra
 * buttons around them.
 */
#include "DrumSampleDetailsView.h"

#include "view/toolkit/DetailsIcons.h"
#include "PadIcons.h"
#include "data/UndoManager.h"
#include "data/VarConversion.h"
#include "model/PadAssignment.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/SoloStateGroup.h"
#include "model/map/Map.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/HelpSubSection.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
// The four entries are passed in this order to setFillColours: normal, pressed, hover, pressed
// hover. The arrays below follow the same order.
constexpr juce::uint32 greyButtonColours[] { style::colours::icon::normal, style::colours::icon::pressed, style::colours::icon::hover, style::colours::icon::pressedHover };
constexpr juce::uint32 relocateColours[] { 0xffc40000, style::colours::accent::alert, 0xffbc0000, 0xffff0c0c };
// Pressed repeats normal and pressed hover repeats hover, so toggling this button does not change
// its fill.
constexpr juce::uint32 advancedColours[] { style::colours::icon::normal, style::colours::icon::normal, style::colours::icon::hover, style::colours::icon::hover };
constexpr int largeIconSize = 28;
constexpr int advancedButtonSize = 24;
constexpr float randomizeIconScale = 0.9f;

// Taking the array by reference with its size means that a table without exactly four colours does
// not compile.
void setColours (IconButton& button, const juce::uint32 (&colours)[4])
{
    button.setFillColours (juce::Colour (colours[0]), juce::Colour (colours[1]), juce::Colour (colours[2]), juce::Colour (colours[3]));
}

std::unique_ptr<IconButton> makeButton (std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip, const juce::String& title,
                                        bool toggle, const juce::uint32 (&colours)[4])
{
    auto button = std::make_unique<IconButton> (std::move (icon), tooltip);
    button->setToggleable (toggle);
    button->setTitle (title);
    setColours (*button, colours);
    return button;
}

/** Scales the icon inside its button. */
class ScaledIcon final : public PaddingBase
{
public:
    explicit ScaledIcon (float scaleToUse) : scale (scaleToUse) {}
    // Goes through the float version and rounds only at the end. With a scale of 0.9, a 20 by 20
    // area becomes 18 by 18 around the same centre.
    juce::Rectangle<int> apply (juce::Rectangle<int> area) const override { return apply (area.toFloat()).toNearestInt(); }
    juce::Rectangle<float> apply (juce::Rectangle<float> area) const override
    {
        return area.withSizeKeepingCentre (area.getWidth() * scale, area.getHeight() * scale);
    }

private:
    float scale;
};

/** Lets a press on the caption of the "Advanced" row work like a press on its button. */
class CaptionPress final : public juce::MouseListener
{
public:
    explicit CaptionPress (IconButton& buttonToPress) : button (buttonToPress) {}
    void mouseUp (const juce::MouseEvent& event) override
    {
        // The release must still be inside the component where the press began, so dragging off
        // the caption cancels it. Events from the button itself are skipped, as it handles its own
        // clicks and would otherwise be pressed twice.
        if (event.eventComponent != &button && event.eventComponent->getLocalBounds().contains (event.getPosition()))
            button.pressFromCaption();
    }

private:
    IconButton& button;
};

/** Sharps and the octave number, middle C (60) being octave 3: note 36 is "C1". */
juce::String noteName (int note)
{
    // Numbers outside the MIDI range give an empty name; a negative one would also index before
    // the start of the table. At the ends of the range, 0 gives "C-2" and 127 gives "G8" (127 % 12
    // is 7, 127 / 12 - 2 is 8).
    if (note < 0 || note > 127)
        return {};
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}
} // namespace

DrumSampleDetailsView::DrumSampleDetailsView (model::DrumKit& kit, model::Application& application, data::UndoManager& undoManager)
    : SampleDetailsView (kit, application, undoManager)
{
    setName ("Drum sample details");
    setTitle ("Drum sample details");

    relocateButton = makeButton (makeDetailsIcon (DetailsIcon::relocate), "Relocate missing sample", "Relocate missing sample", false,
                                 relocateColours);
    addChildComponent (*relocateButton);
    relocateButton->addOnClick (panelHandles, [this] (bool pressed)
                                {
                                    if (pressed)
                                        relocateMissingSample();
                                });

    lockButton = makeButton (makePadIcon (PadIcon::lock, false), "Locked samples are not changed by 'New Kit'", "Lock", true, greyButtonColours);
    addAndMakeVisible (*lockButton);
    lockButton->addOnClick (panelHandles, [this] (bool locked) { setLocked (locked); });

    randomizeButton = makeButton (makePadIcon (PadIcon::randomize, false), "Find new drum", "Find new drum", false, greyButtonColours);
    randomizeButton->setPadding (std::make_unique<ScaledIcon> (randomizeIconScale));
    addAndMakeVisible (*randomizeButton);
    // Starts hidden and deaf to clicks; updateLockAndRandomizeButtons turns both on once the
    // layout and the selection allow it.
    randomizeButton->setShown (false, true);
    randomizeButton->setInterceptsMouseClicks (false, false);
    randomizeButton->addOnClick (panelHandles, [this] (bool) { randomizeSelected(); });

    muteButton = makeButton (makeDetailsIcon (DetailsIcon::mute), "MUTE this drum", "Mute", true, greyButtonColours);
    addChildComponent (*muteButton);
    muteButton->addOnClick (panelHandles, [this] (bool muted) { setMuted (muted); });

    soloButton = makeButton (makeDetailsIcon (DetailsIcon::solo), "SOLO this drum", "Solo", true, greyButtonColours);
    addChildComponent (*soloButton);
    soloButton->addOnClick (panelHandles, [this] (bool soloed) { setSoloed (soloed); });

    drumControls = std::make_unique<DrumControls> (application.showAlternateControls, undoManager);
    addAndMakeVisible (*drumControls);

    auto advanced = makeButton (makeDetailsIcon (DetailsIcon::advanced), "Advanced Sample Editing", "Advanced", true, advancedColours);
    advanced->removeShadows();
    // Ownership moves into advancedControl further down, so this raw pointer is kept for the
    // callbacks and is valid only while advancedControl holds the button.
    advancedButton = advanced.get();
    advancedButton->addOnClick (panelHandles, [this] (bool show) { getApplication().showAdvancedSamplePanel.setValue (show, &ownerToken); });
    application.showAdvancedSamplePanel.addCallback (panelHandles, [this] (juce::var& v) { advancedButton->setToggleState ((bool) v, false, false); },
                                                     &ownerToken);
    // Takes over the stored value, so a panel created while the advanced panel is already open
    // starts with its button down.
    advancedButton->setToggleState ((bool) application.showAdvancedSamplePanel.getValue(), true, false);
    advancedControl = std::make_unique<LabeledControl>();
    advancedControl->setText ("Advanced");
    advancedControl->getLabel().setMinimumHorizontalScale (0.8f);
    // The button keeps its fixed square size in the middle of whatever area the labelled control
    // gives it, rather than stretching with it.
    advancedControl->setControl (std::move (advanced), [] (juce::Rectangle<int> area)
                                 { return juce::Rectangle<int> (advancedButtonSize, advancedButtonSize).withCentre (area.getCentre()); });
    advancedControl->setInterceptsMouseClicks (true, true);
    captionPress = std::make_unique<CaptionPress> (*advancedButton);
    // With false, the listener hears only events on the labelled control itself and not those of
    // its children. The component stores a plain pointer to it, which is why the destructor
    // removes it again.
    advancedControl->addMouseListener (captionPress.get(), false);
    addAndMakeVisible (*advancedControl);

    kit.activeDrumLayout.addCallback (panelHandles, [this] (juce::var&) { onActiveLayoutChanged(); }, &ownerToken);
    kit.midiRootNote.addCallback (panelHandles, [this] (juce::var&) { updateTitle(); }, &ownerToken);
    kit.selectedDrums.addCallback (panelHandles, [this] (juce::var& v) { onSelectedDrumsChanged (v); }, &ownerToken);
}

DrumSampleDetailsView::~DrumSampleDetailsView()
{
    // The walk runs down on its own; the dialog's Cancel must not reach this panel any more.
    if (search.getWalk() != nullptr)
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->endBusy();
    // The callbacks behind these handles capture this and use the buttons, so they are released
    // here, while the members they touch still exist.
    chooser.reset();
    sampleHandles.clear();
    panelHandles.clear();
    if (advancedControl != nullptr)
        advancedControl->removeMouseListener (captionPress.get());
}

// A pad's index is its position among the kit's Sample children, counted from zero; updateTitle
// adds one for display.
int DrumSampleDetailsView::padIndexOf (const model::Sample& sample) const
{
    return getKit().indexOfChildOfType<model::Sample> (&sample);
}

// Rebuilds all state that depends on the selection. The value is an array of pad indices; anything
// that is not an array, an empty array, or one that starts with mapSelectPad leaves no drum
// selected. The old handles are cleared first, so that a sample which is no longer selected cannot
// go on driving the buttons.
void DrumSampleDetailsView::onSelectedDrumsChanged (const juce::var& value)
{
    sampleHandles.clear();
    selectedSamples.clear();

    const auto* pads = value.getArray();
    if (pads != nullptr && ! pads->isEmpty() && (int) pads->getFirst() != model::DrumKit::mapSelectPad)
    {
        if (pads->size() == 1)
        {
            // Only a single selected sample is followed live, so that changes made elsewhere, undo
            // included, reach the buttons. An index without a sample leaves the selection empty.
            if (auto* sample = getKit().getChildOfTypeAt<model::Sample> ((int) pads->getFirst()))
            {
                selectedSamples.push_back (sample);
                sample->sampleColour.addCallback (sampleHandles, [this] (juce::var&) { updateStripColour(); }, &ownerToken);
                sample->isLockedFromRandom.addCallback (sampleHandles, [this] (juce::var& v) { lockButton->setToggleState ((bool) v, false, false); },
                                                        &ownerToken);
                sample->mute.addCallback (sampleHandles, [this] (juce::var& v) { muteButton->setToggleState ((bool) v, false, false); }, &ownerToken);
                // The solo state has more than two values; only soloed lights the button, and the
                // others all show as off.
                sample->soloState.addCallback (
                    sampleHandles,
                    [this] (juce::var& v)
                    { soloButton->setToggleState (data::getTriStateFromVar (v) == model::Sample::soloed, false, false); },
                    &ownerToken);
                sample->samplePath.addCallback (sampleHandles, [this] (juce::var&) { updateRelocateButton(); }, &ownerToken);
            }
        }
        else
        {
            selectedSamples = getKit().getSelectedSamples();
        }
    }

    // With exactly one sample, the strip colour is left to the sampleColour callback registered
    // above.
    if (selectedSamples.size() != 1)
        updateStripColour();
    updateLockAndRandomizeButtons();
    updateTitle();

    // The buttons show what a strict majority of the samples has. With four selected, half is 2
    // and three must be muted; with three, half is 1 and two are enough; with one, half is 0 and
    // that sample decides. An empty selection compares 0 > 0 and shows off.
    const auto half = (int) selectedSamples.size() / 2;
    const auto count = [this] (auto predicate) { return (int) std::count_if (selectedSamples.begin(), selectedSamples.end(), predicate); };
    muteButton->setVisible (! selectedSamples.empty());
    muteButton->setToggleState (count ([] (model::Sample* s) { return (bool) s->mute.getValue(); }) > half, false, false);
    soloButton->setVisible (! selectedSamples.empty());
    soloButton->setToggleState (
        count ([] (model::Sample* s) { return data::getTriStateFromVar (s->soloState.getValue()) == model::Sample::soloed; }) > half,
        false, false);

    if (selectedSamples.empty())
        drumControls->clearSamples();
    else
        drumControls->setSamples (selectedSamples);

    updateRelocateButton();
    setEnabled (! selectedSamples.empty());
}

// Needs both a layout that offers these buttons and a selection, so it is called when either
// changes. Clicks are switched along with the appearance, so a hidden button cannot lock or
// replace a drum.
void DrumSampleDetailsView::updateLockAndRandomizeButtons()
{
    const auto show = showLockAndRandomize && ! selectedSamples.empty();
    lockButton->setShown (show, true);
    lockButton->setInterceptsMouseClicks (show, false);
    randomizeButton->setShown (show, true);
    randomizeButton->setInterceptsMouseClicks (show, false);
}

void DrumSampleDetailsView::onActiveLayoutChanged()
{
    const auto& layout = getKit().getActiveLayout();
    const auto number = (int) getKit().activeDrumLayout.getValue();
    // Layouts 3, 4 and 5 offer lock and randomize. The flag must be set before the buttons are
    // updated, because that call reads it.
    showLockAndRandomize = number >= 3 && number <= 5;
    updateLockAndRandomizeButtons();
    updateTitle();
    drumControls->setCompactLayout (layout.gridStyle == 0);
}

void DrumSampleDetailsView::updateTitle()
{
    if (selectedSamples.empty())
    {
        setTitleText ({});
        return;
    }
    if (selectedSamples.size() > 1)
    {
        setTitleText ("MULTIPLE DRUMS");
        return;
    }
    // For the first pad on note 36 this gives "DRUM PAD: 1 [C1]". A note outside the MIDI range
    // leaves the brackets empty.
    const auto pad = padIndexOf (*selectedSamples.front());
    setTitleText ("DRUM PAD: " + juce::String (pad + 1) + " [" + noteName (getKit().getMidiNoteForPad (pad)) + "]");
}

// An empty selection uses the text colour. Several drums, or one pad that holds no sample, get
// white, as there is no single sample colour to show.
void DrumSampleDetailsView::updateStripColour()
{
    if (selectedSamples.empty())
        setStripColour (juce::Colour (style::colours::text::primary));
    else if (selectedSamples.size() == 1 && model::PadAssignment::holdsSample (*selectedSamples.front()))
        setStripColour (juce::Colour ((juce::uint32) selectedSamples.front()->sampleColour.getValue().toString().getHexValue64()));
    else
        setStripColour (juce::Colours::white);
}

void DrumSampleDetailsView::setMuted (bool muted)
{
    if (selectedSamples.empty())
        return;
    auto& undo = getUndoManager();
    // One transaction spans the loop, so muting several drums is a single undo step. All samples
    // get the same value, even if they differed before.
    const data::ScopedTransaction step (&undo, muted ? "Mute drum" : "Unmute drum");
    for (auto* sample : selectedSamples)
        sample->mute.setValue (muted, &ownerToken);
}

void DrumSampleDetailsView::setSoloed (bool soloed)
{
    if (selectedSamples.empty())
        return;
    auto& undo = getUndoManager();
    if (soloed)
    {
        const data::ScopedTransaction step (&undo, selectedSamples.size() == 1 ? "Solo Drum" : "Solo Drums");
        // Soloing concerns the whole kit: selected samples get 1 and all others get 2, so an
        // earlier solo on an unselected drum is replaced. Samples already at their target are not
        // written again.
        for (auto* sample : getKit().getChildrenOfType<model::Sample>())
        {
            const auto selected = std::find (selectedSamples.begin(), selectedSamples.end(), sample) != selectedSamples.end();
            const auto target = selected ? 1 : 2;
            if (data::getTriStateFromVar (sample->soloState.getValue()) != target)
                sample->soloState.setValue (target, &ownerToken);
        }
        return;
    }

    const data::ScopedTransaction step (&undo, "Clear Solo");
    // Turning solo off works on the kit's group and not on the selection alone, so it does not
    // matter which drums are selected now.
    model::SoloStateGroup { &getKit(), model::ids::sample::soloState.toString() }.clearSolo (&ownerToken);
}

void DrumSampleDetailsView::setLocked (bool locked)
{
    if (selectedSamples.empty())
        return;
    auto& undo = getUndoManager();
    const data::ScopedTransaction step (&undo, selectedSamples.size() == 1 ? "Lock/Unlock Drum " + juce::String (padIndexOf (*selectedSamples.front()))
                                                                          : juce::String ("Lock/Unlock multiple drums"));
    for (auto* sample : selectedSamples)
        sample->isLockedFromRandom.setValue (locked, &ownerToken);
}

void DrumSampleDetailsView::randomizeSelected()
{
    auto* map = getApplication().getChildOfType<model::Map>();
    if (selectedSamples.empty() || map == nullptr)
        return;

    // Auto gain stays on unless a Settings object is found under the Core and says otherwise.
    auto autoGain = true;
    if (auto* core = dynamic_cast<model::Core*> (getApplication().getParentGroup()))
        if (auto* settings = core->getChildOfType<model::Settings>())
            autoGain = (bool) settings->drumkitAutoGain.getValue();

    auto& undo = getUndoManager();
    const data::ScopedTransaction step (&undo, selectedSamples.size() == 1 ? "Randomizing drum " + juce::String (padIndexOf (*selectedSamples.front()))
                                                                          : juce::String ("Randomizing multiple drums"));
    // Loops over a copy because onSelectedDrumsChanged clears and refills selectedSamples; a
    // selection change during randomizeDrums would otherwise invalidate the loop's iterators.
    for (auto* sample : std::vector<model::Sample*> (selectedSamples))
        getKit().randomizeDrums (map, padIndexOf (*sample), true, autoGain);
}

void DrumSampleDetailsView::layoutSingleRow()
{
    // Must run first: the title, name and content areas read below are set out by the base class.
    SampleDetailsView::layoutSingleRow();
    const auto title = getTitleArea();
    const auto s = Style::getInstance()->smallIconSize;
    // Mute ends at the left edge of the title, centred on its height. Solo starts 23 pixels
    // further left, so icons of 20 pixels would have a gap of 3 between them.
    muteButton->setBounds (title.getX() - s, title.getY() + title.getHeight() / 2 - s / 2, s, s);
    soloButton->setBounds (title.getX() - s - 23, title.getY() + title.getHeight() / 2 - s / 2, s, s);
    const auto name = getNameArea();
    // Sits 8 pixels inside the right end of the name area: for a right edge at 200, x is 200 - 8 -
    // 28 = 164.
    relocateButton->setBounds (name.getRight() - 8 - largeIconSize, name.getY() + (name.getHeight() - largeIconSize) / 2, largeIconSize,
                               largeIconSize);
    drumControls->setBounds (getContentArea());
    // Left of the favourite's place, whether or not a map is open to give it a star.
    const auto favouriteX = getFavourite() != nullptr ? getFavourite()->getX() : getWidth() - 270;
    // The 75 pixel wide control ends where the favourite begins. The lower limit of zero prevents
    // a negative height when the panel is less than 10 pixels high.
    advancedControl->setBounds (favouriteX - 75, 3, 75, juce::jmax (0, getHeight() - 10));
}

void DrumSampleDetailsView::layoutTwoRows()
{
    SampleDetailsView::layoutTwoRows();
    const auto title = getTitleArea();
    const auto s = Style::getInstance()->smallIconSize;
    const auto small = juce::jmax (0, s - 2);
    muteButton->setBounds (title.getX() - 19, title.getY() + title.getHeight() / 2 - 9, small, small);
    soloButton->setBounds (title.getX() - 42, title.getY() + title.getHeight() / 2 - 9, small, small);
    // Randomize and lock are measured from the panel's right edge, 25 pixels apart, and take only
    // their height from the title.
    randomizeButton->setBounds (getWidth() - 28, title.getY() + title.getHeight() / 2 - 10, s, s);
    lockButton->setBounds (getWidth() - 53, title.getY() + title.getHeight() / 2 - 10, s, s);
    const auto name = getNameArea();
    relocateButton->setBounds (name.getRight() - 8 - largeIconSize, name.getY() + (name.getHeight() - largeIconSize) / 2, largeIconSize,
                               largeIconSize);
    drumControls->setBounds (getContentArea());
    // Read after the controls are placed, since the advanced control lies over their right end: 70
    // by 54 pixels, with 27 being half its height to centre it.
    const auto controls = drumControls->getBounds();
    advancedControl->setBounds (controls.getRight() - 70, controls.getY() + controls.getHeight() / 2 - 27, 70, 54);
}

// Extends the base class's section: the id, title and component are replaced with those of this
// panel, and its own entries follow whatever the base has added. The drum controls supply their
// own items, grouped in a subsection.
std::unique_ptr<HelpSection> DrumSampleDetailsView::getHelpSection()
{
    auto section = SampleDetailsView::getHelpSection();
    section->setId ("sample_drum");
    section->setTitle ("Drum Sample");
    section->setComponent (this);
    section->addItem (std::make_unique<HelpItem> ("Mute", muteButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Solo", soloButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Lock", lockButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Randomize", randomizeButton.get()));
    auto controls = std::make_unique<HelpSubSection> ("Parameter Controls");
    controls->addItemsFrom (*drumControls);
    section->addItem (std::move (controls));
    section->addItem (std::make_unique<HelpItem> ("Advanced sample panel", advancedControl.get()));
    return section;
}
} // namespace view
