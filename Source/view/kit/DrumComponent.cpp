/*
 * Binds one pad to a sample and its kit, and turns their changing values into the fields, tweens
 * and waveform that painting reads. The constructor sets the resting state, builds the buttons and
 * only then subscribes; after that, control mostly arrives through callbacks that update a field
 * or tween and ask for a repaint. Clicks, selection and hover go the other way, written to the kit
 * or its samples with the address of ownerTag as sender. Loading is shared by two callbacks:
 * onColour holds a new colour back while a load runs, and onLoadProgress shows it together with
 * the waveform once the buffer is there.
 */
#include "DrumComponent.h"

#include "DrumComponentShared.h"
#include "SampleDragImage.h"
#include "audio/AudioFileReader.h"
#include "data/UndoManager.h"
#include "model/PadAssignment.h"
#include "model/analysis/LibraryData.h"
#include "model/analysis/SampleAnalysisJob.h"
#include "data/VarConversion.h"
#include "model/Application.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/kit/PadIcons.h"

#include <algorithm>
#include <cmath>

// The pad's life: what it shows of its sample and kit, its selection and hover, and its two
// buttons. Painting, mouse and keys, and drag and drop have files of their own.

namespace view
{
using namespace drum_pad;

namespace
{
// Source samples summed up by one thumbnail point: at 44100 Hz, 79 samples are about 1.8 ms, so a
// second of sound takes about 558 points.
constexpr int thumbnailSamplesPerPoint = 79;
constexpr float outlineSpeed = 6.6666665f;
constexpr float hoverSpeed = 5.0f;
constexpr float progressSpeed = 2.0f;
// In a dense grid the UI scale must exceed this before hovering brings up the buttons: 1.0 keeps
// them away, 1.25 allows them.
constexpr float denseGridButtonScale = 1.16f;

// The text is read as hexadecimal alpha, red, green, blue, so it needs all eight digits:
// "ff204060" is opaque, while "204060" would come out with zero alpha.
juce::Colour colourFromText (const juce::String& text)
{
    return text.isEmpty() ? juce::Colour (style::colours::category::none) : juce::Colour (text.getHexValue32());
}
} // namespace

// The pad owns none of these pointers, so what they point to must outlive it. The application may
// be null, in which case no map is followed and the UI scale counts as 1; sample, kit and cache
// may not.
DrumComponent::DrumComponent (model::Sample* sampleToShow, model::DrumKit* kitToUse, model::Application* applicationToUse,
                              data::UndoManager* undoManagerToUse, juce::AudioThumbnailCache* thumbnailCache)
    : sample (sampleToShow), kit (kitToUse), application (applicationToUse), undoManager (undoManagerToUse),
      labelFont (style::fonts::panel (26.0f)), badgeFont (style::fonts::display (15.0f)), displayColour (style::colours::category::none),
      sampleColour (style::colours::category::none),
      thumbnail (thumbnailSamplesPerPoint, formatManager, *thumbnailCache)
{
    data::assertMessageThread();
    jassert (sample != nullptr && kit != nullptr && thumbnailCache != nullptr);

    hoverAmount.setValue (0.0f);
    audio::registerCheckedFormats (formatManager);
    thumbnail.addChangeListener (this);

    // An opaque component promises JUCE that its paint covers all of its bounds, including the
    // corners outside the rounded shape, because nothing behind it is drawn first.
    setOpaque (true);
    // The panel repaints whole far more often than a pad changes (overlays, drags, the
    // window uncovered), and a pad's waveform drawn through its rounded mask costs most of a
    // panel's paint: each pad keeps its last picture, at the screen's scale, until it or a
    // child repaints.
    setBufferedToImage (true);
    addAndMakeVisible (outline);
    // Must come before subscribe(), whose lock callback uses lockButton without a null test.
    createButtons();
    setWantsKeyboardFocus (true);
    setTitle ("Drum pad " + juce::String (getPadIndex() + 1));

    // Read before subscribing, so a selection callback that brings the same value finds no change
    // and does not take the keyboard focus.
    selected = selectionFrom (kit->selectedDrums.getValue()).contains (getPadIndex());
    outline.selectedAmount.animateToAtSpeed (selected ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    outline.hoveredAmount.animateToAtSpeed (0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    // One is the finished end of a flash, which runs from 0 to 1, so the pad starts at rest.
    flash.setValue (1.0f);
    clearHighlight.setValue (0.0f);
    dropHighlight.setValue (0.0f);
    dimAmount.setValue (0.0f);
    loadProgress.setValue (0.0f);
    dropAnalysis.onProgress ([this] (double fraction)
                             {
                                 dropProgress = (float) fraction;
                                 repaint();
                             });

    subscribe();
    // Stays true throughout subscribe(), so a mute or solo value delivered while subscribing sets
    // the dimming at once instead of fading it in.
    constructing = false;
}

// The callbacks capture this, so they are dropped first, before any member they touch is
// destroyed.
DrumComponent::~DrumComponent()
{
    modelSubscriptions.clear();
    buttonSubscriptions.clear();
    thumbnail.removeChangeListener (this);
}

// Looked up on every call instead of being stored, so it follows the sample when the kit's
// children change order.
int DrumComponent::getPadIndex() const
{
    return kit->indexOfChildOfType<model::Sample> (sample);
}

// Runs at construction and again from setCompact, since the icons are chosen by the compact flag
// when a button is made. The click handles go before the buttons they belong to.
void DrumComponent::createButtons()
{
    buttonSubscriptions.clear();
    randomizeButton.reset();
    lockButton.reset();

    auto setUp = [this] (IconButton& button)
    {
        button.removeShadows();
        // The last colour is 80% normal and 20% pressedHover, so hovering over a pressed button
        // changes its look only slightly.
        button.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover),
                               juce::Colour (style::colours::icon::pressedHover).interpolatedWith (juce::Colour (style::colours::icon::normal), 0.8f));
        addAndMakeVisible (button);
    };

    randomizeButton = std::make_unique<IconButton> (makePadIcon (PadIcon::randomize, compact), "Find new drum");
    // Randomising is a single action with no state to hold, unlike the lock, whose toggle state
    // mirrors the sample.
    randomizeButton->setToggleable (false);
    randomizeButton->setTitle ("Find new drum");
    setUp (*randomizeButton);

    lockButton = std::make_unique<IconButton> (makePadIcon (PadIcon::lock, compact),
                                               "Locked samples are not changed by 'New Kit'");
    lockButton->setTitle ("Lock drum");
    setUp (*lockButton);
    lockButton->setToggleState (static_cast<bool> (sample->isLockedFromRandom.getValue()), true, false);

    updateButtonVisibility (false);

    // Hooked up last, so that setting the initial lock state above cannot reach onLockClicked and
    // write an undo step.
    lockButton->addOnClick (buttonSubscriptions, [this] (bool state) { onLockClicked (state); });
    randomizeButton->addOnClick (buttonSubscriptions, [this] (bool state) { onRandomizeClicked (state); });
}

// Model callbacks are registered under the address of ownerTag, the same one the pad passes as
// sender when it writes. Methods that write therefore bring the pad's own look up to date
// themselves and do not wait for a callback.
void DrumComponent::subscribe()
{
    auto* token = &ownerTag;
    kit->selectedDrums.addCallback (modelSubscriptions, [this] (juce::var& v) { evaluateSelection (v); }, token);
    kit->activeDrumLayout.addCallback (modelSubscriptions, [this] (juce::var& v) { onActiveLayout (v); }, token);
    kit->hoveredDrumIndex.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        const auto index = static_cast<int> (v);
        // Minus one means that no pad is hovered. It is tested first because a pad outside the kit
        // also has index -1, and the plain comparison would light it.
        if (index != -1)
            applyHover (index == getPadIndex());
        else if (hovered)
            applyHover (false);
    }, token);
    // True lights only the selected pads, while false takes the hover off every pad.
    kit->hoverSelectedDrums.addCallback (modelSubscriptions, [this] (juce::var& v) { applyHover (static_cast<bool> (v) && selected); }, token);
    sample->samplePath.addCallback (modelSubscriptions, [this] (juce::var& v) { onSamplePath (v); }, token);
    sample->sampleColour.addCallback (modelSubscriptions, [this] (juce::var& v) { onColour (v); }, token);
    sample->sampleCategory.addCallback (modelSubscriptions, [this] (juce::var&) { updateLabel(); }, token);
    sample->onTriggerRequested.addToHandleList (modelSubscriptions, [this] { if (isVisible()) startFlash(); }, token);
    sample->onAuditionRequested.addToHandleList (modelSubscriptions, [this] { if (isVisible()) startFlash(); }, token);
    hoverDetector.addOnHoverChanged (modelSubscriptions, [this] (bool) { onMouseHover(); });
    // Drives the same tween as hovering does, so whichever of the two changed last sets its
    // target.
    kit->hilightDrumCategories.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        hoverAmount.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { repaint(); });
    }, token);
    kit->hilightToClear.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        clearHighlight.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { repaint(); });
    }, token);
    kit->hilightToDownloadHq.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        const auto on = static_cast<bool> (v);
        // Only low quality pads light up, but switching off always passes, so an outline lit
        // earlier fades even if its sample has become high quality meanwhile.
        if (on && ! lowQuality)
            return;
        outline.highQualityAmount.animateToAtSpeed (on ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { outline.repaint(); });
    }, token);
    sample->mute.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        muted = static_cast<bool> (v);
        updateDimming();
    }, token);
    sample->soloState.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        soloState = data::getTriStateFromVar (v);
        updateDimming();
    }, token);
    // Unlike the two requests above, this flashes without asking for visibility. onLoadProgress
    // also calls it when a new sound has arrived.
    sample->onPlayed.addToHandleList (modelSubscriptions, [this] { startFlash(); }, token);
    sample->loadProgress.addCallback (modelSubscriptions, [this] (juce::var& v) { onLoadProgress (v); }, token);
    sample->reverse.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        // Repaints only on a real change, because each repaint discards the pad's buffered
        // picture.
        if (static_cast<bool> (v) != reversed)
        {
            reversed = static_cast<bool> (v);
            repaint();
        }
    }, token);
    sample->quality.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        const auto low = static_cast<int> (v) == 1;
        if (low != lowQuality)
        {
            lowQuality = low;
            repaint();
        }
    }, token);
    kit->newKitCategoryConfig.addCallback (modelSubscriptions, [this] (juce::var&) { updateLabel(); }, token);
    sample->isLockedFromRandom.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        lockButton->setToggleState (static_cast<bool> (v), false, false);
        updateButtonVisibility (true);
    }, token);

    if (application != nullptr)
    {
        // currentMap is null whenever the application has no map, and onRandomizeClicked then does
        // nothing.
        application->watchChildrenOfType<model::Map> (
            modelSubscriptions, [this] (model::Map* map) { currentMap = map; }, [this] (model::Map*) { currentMap = nullptr; }, token);
        application->uiScale.addCallback (modelSubscriptions, [this] (juce::var&)
        {
            updateButtonVisibility (true);
            resized();
        }, token);
    }
}

//==============================================================================
void DrumComponent::onActiveLayout (const juce::var& value)
{
    // Layout 0 is no grid, and 3 to 5 are the dense ones. Compact wins over dense: layout 4 gives
    // a corner radius of 5 and a 19 point label on a normal pad, but 2 and 15 on a compact one.
    const auto layout = model::DrumKit::clampActiveLayout (static_cast<int> (value));
    gridLayout = layout != 0;
    denseGrid = layout >= 3 && layout <= 5;
    outline.setCornerRadius (compact ? 2.0f : (denseGrid ? 5.0f : 8.0f));
    updateButtonVisibility (false);
    labelFont = style::fonts::panel (compact ? 15.0f : 19.0f);
    badgeFont = style::fonts::display (denseGrid ? 10.0f : 15.0f);
    updateLabel();
    resized();
    repaint();
}

// The sample's own category comes first, then the kit's name for the pad. The layout is read from
// the kit again instead of using denseGrid, so the result does not depend on onActiveLayout having
// run first.
void DrumComponent::updateLabel()
{
    const auto layout = model::DrumKit::clampActiveLayout (static_cast<int> (kit->activeDrumLayout.getValue()));
    const auto abbreviate = layout >= 3 && layout <= 5;
    const auto category = sample->sampleCategory.getValue().toString();
    const auto index = getPadIndex();

    if (category.isNotEmpty())
        labelText = juce::String (model::getCategoryDisplayName (category.toStdString(), abbreviate));
    else if (index >= 0 && index < kit->getActiveLayout().padCount)
        labelText = juce::String (model::getCategoryDisplayName (kit->getPadName (index), abbreviate));
    else
        labelText = {};

    repaint();
}

void DrumComponent::onColour (const juce::var& value)
{
    const auto colour = colourFromText (value.toString());
    const auto progress = static_cast<double> (sample->loadProgress.getValue());

    // Minus one marks a load that did not succeed: the incoming colour is ignored and the shown
    // one is kept.
    if (progress == -1.0)
    {
        sampleColour = displayColour;
        return;
    }

    sampleColour = colour;
    // An undo shows its colour at once. Otherwise, at progress 0.4 with a path set, only
    // sampleColour changes, and displayColour follows when onLoadProgress reaches 1.
    const auto undoing = undoManager != nullptr && undoManager->isUndoing();
    // A pad being loaded keeps its old colour until the new sound is there to show it.
    if (progress >= 0.0 && progress < 1.0 && ! undoing && sample->samplePath.getValue().toString().isNotEmpty())
        return;

    displayColour = colour;
    outline.setColour (colour);
    repaint();
}

void DrumComponent::onLoadProgress (const juce::var& value)
{
    const auto progress = static_cast<float> (static_cast<double> (value));

    // A value that is already the target is skipped, so repeated reports do not restart the
    // animation.
    if (progress != -1.0f && progress != loadProgress.getTargetValue())
    {
        if (progress != 0.0f)
            loadProgress.animateToAtSpeed (progress, progressSpeed, [this] (float&) { repaint(); });
        else
        {
            // A new load jumps to zero, since animating would run the ring backwards from the last
            // load's end.
            loadProgress.setValue (0.0f);
            repaint();
        }
    }

    if (progress == -1.0f)
        loadProgress.setValue (1.0f);

    if (progress == 0.0f)
    {
        missing = false;
        outline.setAlert (false);
    }
    else if (progress == -1.0f || progress == 1.0f)
    {
        // Reaching 1 counts as loaded only if there is a buffer; without one the pad is marked
        // missing, just as for -1. A -1 while a buffer is still held takes neither branch, so the
        // old waveform and colour stay.
        if (progress == 1.0f && sample->loadedBuffer != nullptr)
        {
            missing = false;
            outline.setAlert (false);
            fillThumbnailFromBuffer();
            // Read afresh from the sample, because onColour may have held this colour back during
            // the load.
            displayColour = sampleColour = colourFromText (sample->sampleColour.getValue().toString());
            outline.setColour (displayColour);
            sample->onPlayed.call (nullptr);
            // Cuts short the animation started above, so the ring is complete as soon as the
            // waveform appears.
            loadProgress.setValue (1.0f);
        }
        else if (sample->loadedBuffer == nullptr)
        {
            missing = true;
            outline.setAlert (true);
            lowQuality = false;
            sampleColour = displayColour;
            loadProgress.setValue (1.0f);
            clearThumbnail();
        }
        repaint();
    }
}

void DrumComponent::onSamplePath (const juce::var& value)
{
    // Only an empty path clears the waveform here. With a new path the old one stays until
    // onLoadProgress replaces or clears it.
    if (value.toString().isEmpty())
    {
        clearThumbnail();
        missing = false;
        outline.setAlert (false);
    }

    // The pointer may rest on the pad while its sample comes or goes, and no hover change would
    // then correct the highlight.
    if (hoverDetector.isHovered())
        hoverAmount.animateToAtSpeed (hasContent() ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { repaint(); });

    repaint();
}

bool DrumComponent::hasContent() const
{
    return model::PadAssignment::holdsSample (*sample);
}

void DrumComponent::updateDimming()
{
    // Solo outranks mute: a soloed pad stays bright even when muted, and one silenced by another's
    // solo is dimmed even when not muted. Mute decides only when neither applies.
    const auto target =
        soloState == model::Sample::silencedBySolo ? 1.0f : (soloState == model::Sample::soloed ? 0.0f : (muted ? 1.0f : 0.0f));

    if (constructing)
    {
        dimAmount.setValue (target);
        repaint();
        return;
    }

    dimAmount.animateToAtSpeed (target, hoverSpeed, [this] (float&) { repaint(); });
}

void DrumComponent::clearThumbnail()
{
    thumbnail.setSource (nullptr);
}

// The caller must have checked that loadedBuffer is not null, as onLoadProgress does.
void DrumComponent::fillThumbnailFromBuffer()
{
    const auto buffer = sample->loadedBuffer;
    const auto& audio = buffer->getAudio();
    const auto rate = buffer->getSampleRate();
    // Only the start of the sound is drawn; a little more than that keeps the last pixel filled.
    const auto wanted = (int) (std::ceil (rate * waveformSeconds) * 1.1);
    // If waveformSeconds were 0.5, a 44100 Hz sound would give 22050 * 1.1 = 24255 samples, while
    // a sound of 10000 samples is taken whole.
    const auto n = std::min (audio.getNumSamples(), std::max (0, wanted));

    if (rate <= 0.0 || audio.getNumChannels() == 0)
    {
        clearThumbnail();
        return;
    }

    // The thumbnail is told its full length first and then gets it as one block. A sound with no
    // samples leaves it empty.
    thumbnail.reset (audio.getNumChannels(), rate, n);
    if (n > 0)
        thumbnail.addBlock (0, audio, 0, n);
}

//==============================================================================
void DrumComponent::evaluateSelection (const juce::var& value)
{
    // A value that is no array is treated like an empty selection and deselects the pad. Focus is
    // taken only on the change to selected, not on each new selection that still contains the pad.
    const auto selection = selectionFrom (value);

    if (value.isArray() && ! selection.isEmpty())
    {
        const auto s = selection.contains (getPadIndex());
        if (s != selected)
        {
            selected = s;
            outline.selectedAmount.animateToAtSpeed (s ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
            if (s)
                grabFocusIfShowing();
        }
        return;
    }

    if (selected)
    {
        selected = false;
        outline.selectedAmount.animateToAtSpeed (0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    }
}

void DrumComponent::setSelected (bool shouldBeSelected, bool writeToKit)
{
    // Returns before the write too, so selecting a pad that is already part of a larger selection
    // leaves the other pads selected.
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    outline.selectedAmount.animateToAtSpeed (selected ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });

    // The list holds this pad alone and replaces the kit's whole selection.
    if (writeToKit)
        kit->selectedDrums.setValue (selectionToVar ({ getPadIndex() }), &ownerTag);

    if (selected)
        grabFocusIfShowing();
}

void DrumComponent::grabFocusIfShowing()
{
    // Only while the window holds the keyboard: a selection must not pull a window forward. Asked
    // at the moment, rather than through a process-wide focus listener per pad.
    if ((isShowing() || isOnDesktop()) && juce::Component::getCurrentlyFocusedComponent() != nullptr)
        grabKeyboardFocus();
}

// Changes only the pad's own look and writes nothing to the kit, so the kit's hover callbacks can
// call it without setting off another write.
void DrumComponent::applyHover (bool shouldBeHovered)
{
    if (shouldBeHovered == hovered)
        return;

    hovered = shouldBeHovered;
    outline.hoveredAmount.animateToAtSpeed (hovered ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    updateButtonVisibility (true);
    hoverAmount.animateToAtSpeed (hovered ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { repaint(); });
}

void DrumComponent::setHovered (bool shouldBeHovered, bool writeToKit)
{
    applyHover (shouldBeHovered);

    if (writeToKit)
    {
        const auto index = getPadIndex();
        const auto current = static_cast<int> (kit->hoveredDrumIndex.getValue());
        if (shouldBeHovered && current != index)
            kit->hoveredDrumIndex.setValue (index, &ownerTag);
        else if (! shouldBeHovered && current != -1)
            kit->hoveredDrumIndex.setValue (-1, &ownerTag);
    }

    // Hovering one pad of a multiple selection lights them all: with pads 2 and 5 selected,
    // entering 2 sets this flag, and 5 responds through its own callback.
    if (selected && selectionFrom (kit->selectedDrums.getValue()).size() > 1)
        kit->hoverSelectedDrums.setValue (shouldBeHovered, kit->getSenderToken());
}

// Tests the pointer's position instead of the detector's argument, so the pad still counts as
// hovered while the pointer is over one of its buttons.
void DrumComponent::onMouseHover()
{
    const auto position = getMouseXYRelative();
    setHovered (getLocalBounds().contains (position), true);
}

// A closed lock is always shown, so the user can see which pads are held. In layout 4 at scale
// 1.0, a hovered pad that is locked shows its lock but not the randomise button.
void DrumComponent::updateButtonVisibility (bool animate)
{
    const auto scale = application != nullptr ? static_cast<double> (application->uiScale.getValue()) : 1.0;
    buttonsAllowed = ! denseGrid || scale > denseGridButtonScale;

    if (lockButton != nullptr)
        lockButton->setShown (lockButton->getToggleState() || (hovered && buttonsAllowed), ! animate);
    if (randomizeButton != nullptr)
        randomizeButton->setShown (hovered && buttonsAllowed, ! animate);
}

void DrumComponent::onLockClicked (bool locked)
{
    juce::String text = locked ? "Lock" : "Unlock";
    std::vector<model::Sample*> affected;

    // Clicking the lock of a selected pad acts on the whole selection; on an unselected pad it
    // acts on that pad alone and leaves the selection as it is.
    if (selected)
    {
        affected = kit->getSelectedSamples();
        text << (affected.size() == 1 ? " drum " + juce::String (kit->indexOfChildOfType<model::Sample> (affected.front()))
                                      : juce::String (" multiple drums"));
    }
    else
    {
        affected = { sample };
        text << " drum " << (getPadIndex() + 1);
    }

    {
        // The braces end the transaction after the loop, so all the affected pads change in one
        // undo step.
        data::ScopedTransaction transaction (undoManager, text);
        for (auto* s : affected)
            s->isLockedFromRandom.setValue (locked, &ownerTag);
    }

    // An open lock is shown only on hover, so it may have to disappear now.
    if (! locked)
        updateButtonVisibility (true);
}

// Climbs from the application to the topmost group and looks for the settings there. Without an
// application or settings, auto gain counts as on.
bool DrumComponent::isAutoGainOn() const
{
    const data::DataGroup* root = application;
    while (root != nullptr && root->getParentGroup() != nullptr)
        root = root->getParentGroup();

    const auto* settings = root != nullptr ? root->getChildOfType<model::Settings>() : nullptr;
    return settings == nullptr || static_cast<bool> (settings->drumkitAutoGain.getValue());
}

void DrumComponent::onRandomizeClicked (bool clicked)
{
    if (! clicked || currentMap == nullptr)
        return;

    const auto autoGain = isAutoGainOn();

    if (selected)
    {
        const auto samples = kit->getSelectedSamples();
        const auto single = samples.size() == 1;
        const auto text = single ? "Randomizing drum " + juce::String (kit->indexOfChildOfType<model::Sample> (samples.front()))
                                 : juce::String ("Randomizing multiple drums");
        // One transaction spans the loop, so a single undo brings back all the selected pads.
        data::ScopedTransaction transaction (undoManager, text);
        for (auto* s : samples)
            kit->randomizeDrums (currentMap, kit->indexOfChildOfType<model::Sample> (s), single, autoGain);
        return;
    }

    kit->randomizeDrums (currentMap, getPadIndex(), true, autoGain);
    // A pad that was not selected becomes the kit's only selection after being randomised.
    setSelected (true, true);
}

// Starts from 0 each time, so a hit during a running flash begins it again.
void DrumComponent::startFlash()
{
    flash.start (0.0f, 1.0f, flashDuration, [this] (float&) { repaint(); });
}

void DrumComponent::setCompact()
{
    if (compact)
        return;

    // Set before createButtons, which picks the icons by it. onActiveLayout tests it too, so a
    // later layout change keeps the compact look.
    compact = true;
    outline.setCornerRadius (2.0f);
    outline.setThickness (2.0f);
    labelFont = style::fonts::panel (15.0f);
    createButtons();
    lockButton->setToggleState (static_cast<bool> (sample->isLockedFromRandom.getValue()), true, false);
    updateButtonVisibility (false);
    resized();
    repaint();
}

void DrumComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The thumbnail reports its changes here, and without a repaint the buffered picture would go
    // on showing the old waveform.
    if (source == &thumbnail)
        repaint();
}

// The items are given plain pointers to the current buttons. setCompact replaces those buttons, so
// the items must be fetched again after it.
std::vector<std::unique_ptr<HelpItem_Base>> DrumComponent::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Lock", lockButton.get()));
    items.push_back (std::make_unique<HelpItem> ("Randomize", randomizeButton.get()));
    return items;
}
} // namespace view
