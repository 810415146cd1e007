#include "DrumComponent.h"
#include "audio/AudioFileReader.h"

#include "SampleDragImage.h"
#include "analysis/LibraryData.h"
#include "analysis/SampleAnalysisJob.h"
#include "data/UndoManager.h"
#include "data/VarConversion.h"
#include "model/Application.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/SoloStateGroup.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/kit/PadIcons.h"
#include "view/toolkit/FileDragOut.h"

#include <algorithm>
#include <cmath>

namespace view
{
namespace
{
constexpr juce::uint32 lowQualityBodyColour = 0xff242a2e;
constexpr juce::uint32 unselectedOutline = 0xff696a6c;

constexpr float waveformSeconds = 0.3f;
constexpr int thumbnailSamplesPerPoint = 79;
constexpr float outlineSpeed = 6.6666665f;
constexpr float hoverSpeed = 5.0f;
constexpr float progressSpeed = 2.0f;
constexpr float dropFadeSpeed = 2.5f;
constexpr float dropDoneSpeed = 10.0f;
constexpr int dragThreshold = 20;
constexpr float denseGridButtonScale = 1.16f;

const juce::StringArray& acceptedDragKinds()
{
    static const juce::StringArray kinds { "DrumKitSample", "SimilarSample", "SAMPLE_FILE_DRAG", "MAP_SAMPLE_DRAG" };
    return kinds;
}

juce::Colour brighten (juce::Colour c, float amount)
{
    auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / (1.0f + amount))); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Colour colourFromText (const juce::String& text)
{
    return text.isEmpty() ? juce::Colour (style::colours::category::none) : juce::Colour (text.getHexValue32());
}

juce::Array<int> selectionFrom (const juce::var& value)
{
    juce::Array<int> result;
    if (const auto* array = value.getArray())
        for (const auto& entry : *array)
            result.add (static_cast<int> (entry));
    return result;
}

juce::var selectionToVar (const juce::Array<int>& selection)
{
    juce::Array<juce::var> values;
    for (auto index : selection)
        values.add (index);
    return values;
}

/** Opens an undo step around a group of writes; an empty one is dropped by the manager. */
struct ScopedTransaction
{
    ScopedTransaction (data::UndoManager* manager, const juce::String& name)
        : undoManager (manager != nullptr && manager->beginTransaction (name, false) ? manager : nullptr)
    {
    }
    ~ScopedTransaction()
    {
        if (undoManager != nullptr)
            undoManager->endTransaction();
    }

    data::UndoManager* undoManager;
    JUCE_DECLARE_NON_COPYABLE (ScopedTransaction)
};
} // namespace

//==============================================================================
DrumComponent::Outline::Outline() : colour (style::colours::category::none)
{
    setInterceptsMouseClicks (false, false);
    selectedAmount.setValue (0.0f);
    hoveredAmount.setValue (0.0f);
    highQualityAmount.setValue (0.0f);
}

void DrumComponent::Outline::setColour (juce::Colour newColour)
{
    colour = newColour == juce::Colour() ? juce::Colour (style::colours::category::none) : newColour;
    repaint();
}

void DrumComponent::Outline::setAlert (bool shouldAlert)
{
    alert = shouldAlert;
    repaint();
}

void DrumComponent::Outline::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void DrumComponent::Outline::setThickness (float newThickness)
{
    thickness = newThickness;
    repaint();
}

void DrumComponent::Outline::paint (juce::Graphics& g)
{
    const auto s = selectedAmount.getValue();
    const auto h = hoveredAmount.getValue();
    const auto q = highQualityAmount.getValue();
    const auto w = (float) getWidth();
    const auto ht = (float) getHeight();

    const auto k = alert ? juce::Colour (style::colours::accent::alert) : colour;
    g.setColour (brighten (juce::Colour (unselectedOutline).interpolatedWith (k, s), 0.5f * h));
    const auto l = (thickness - 1.0f) * s + 1.0f;
    g.drawRoundedRectangle (l / 2.0f, l / 2.0f, std::max (0.0f, w - l), std::max (0.0f, ht - l), cornerRadius, l);

    if (q > 0.0f)
    {
        g.setColour (juce::Colour (style::colours::accent::sky).withAlpha (alphaFromFraction (q)));
        g.drawRoundedRectangle (2.0f, 2.0f, std::max (0.0f, w - 4.0f), std::max (0.0f, ht - 4.0f), cornerRadius, 4.0f);
    }
}

//==============================================================================
DrumComponent::DrumComponent (model::Sample* sampleToShow, model::DrumKit* kitToUse, model::Application* applicationToUse,
                              data::UndoManager* undoManagerToUse, juce::AudioThumbnailCache* thumbnailCache)
    : sample (sampleToShow), kit (kitToUse), application (applicationToUse), undoManager (undoManagerToUse),
      labelFont (style::fonts::panel (26.0f)), badgeFont (style::fonts::display (15.0f)), displayColour (style::colours::category::none),
      sampleColour (style::colours::category::none),
      thumbnail (thumbnailSamplesPerPoint, formatManager, *thumbnailCache)
{
    jassert (sample != nullptr && kit != nullptr && thumbnailCache != nullptr);

    hoverAmount.setValue (0.0f);
    audio::registerCheckedFormats (formatManager);
    thumbnail.addChangeListener (this);

    setOpaque (true);
    addAndMakeVisible (outline);
    createButtons();
    setWantsKeyboardFocus (true);
    setTitle ("Drum pad " + juce::String (getPadIndex() + 1));

    selected = selectionFrom (kit->selectedDrums.getValue()).contains (getPadIndex());
    outline.selectedAmount.animateToAtSpeed (selected ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    outline.hoveredAmount.animateToAtSpeed (0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });
    flash.setValue (1.0f);
    clearHighlight.setValue (0.0f);
    dropHighlight.setValue (0.0f);
    dimAmount.setValue (0.0f);
    loadProgress.setValue (0.0f);

    juce::Desktop::getInstance().addFocusChangeListener (this);
    subscribe();
    constructing = false;
}

DrumComponent::~DrumComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    modelSubscriptions.clear();
    buttonSubscriptions.clear();
    thumbnail.removeChangeListener (this);
}

int DrumComponent::getPadIndex() const
{
    return kit->indexOfChildOfType<model::Sample> (sample);
}

void DrumComponent::createButtons()
{
    buttonSubscriptions.clear();
    randomizeButton.reset();
    lockButton.reset();

    auto setUp = [this] (IconButton& button)
    {
        button.removeShadows();
        button.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover),
                               juce::Colour (style::colours::icon::pressedHover).interpolatedWith (juce::Colour (style::colours::icon::normal), 0.8f));
        addAndMakeVisible (button);
    };

    randomizeButton = std::make_unique<IconButton> (makePadIcon (PadIcon::randomize, compact), "Find new drum");
    randomizeButton->setToggleable (false);
    randomizeButton->setTitle ("Find new drum");
    setUp (*randomizeButton);

    lockButton = std::make_unique<IconButton> (makePadIcon (PadIcon::lock, compact),
                                               "Locked samples are not changed by 'New Kit'");
    lockButton->setTitle ("Lock drum");
    setUp (*lockButton);
    lockButton->setToggleState (static_cast<bool> (sample->isLockedFromRandom.getValue()), true, false);

    updateButtonVisibility (false);

    lockButton->addOnClick (buttonSubscriptions, [this] (bool state) { onLockClicked (state); });
    randomizeButton->addOnClick (buttonSubscriptions, [this] (bool state) { onRandomizeClicked (state); });
}

void DrumComponent::subscribe()
{
    auto* token = &ownerTag;
    kit->selectedDrums.addCallback (modelSubscriptions, [this] (juce::var& v) { evaluateSelection (v); }, token);
    kit->activeDrumLayout.addCallback (modelSubscriptions, [this] (juce::var& v) { onActiveLayout (v); }, token);
    kit->hoveredDrumIndex.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
        const auto index = static_cast<int> (v);
        if (index != -1)
            applyHover (index == getPadIndex());
        else if (hovered)
            applyHover (false);
    }, token);
    kit->hoverSelectedDrums.addCallback (modelSubscriptions, [this] (juce::var& v) { applyHover (static_cast<bool> (v) && selected); }, token);
    sample->samplePath.addCallback (modelSubscriptions, [this] (juce::var& v) { onSamplePath (v); }, token);
    sample->sampleColour.addCallback (modelSubscriptions, [this] (juce::var& v) { onColour (v); }, token);
    sample->sampleCategory.addCallback (modelSubscriptions, [this] (juce::var&) { updateLabel(); }, token);
    sample->onTriggerRequested.addToHandleList (modelSubscriptions, [this] { if (isVisible()) startFlash(); }, token);
    sample->onAuditionRequested.addToHandleList (modelSubscriptions, [this] { if (isVisible()) startFlash(); }, token);
    hoverDetector.addOnHoverChanged (modelSubscriptions, [this] (bool) { onMouseHover(); });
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
    sample->onPlayed.addToHandleList (modelSubscriptions, [this] { startFlash(); }, token);
    sample->loadProgress.addCallback (modelSubscriptions, [this] (juce::var& v) { onLoadProgress (v); }, token);
    sample->reverse.addCallback (modelSubscriptions, [this] (juce::var& v)
    {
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

    if (progress == -1.0)
    {
        sampleColour = displayColour;
        return;
    }

    sampleColour = colour;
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

    if (progress != -1.0f && progress != loadProgress.getTargetValue())
    {
        if (progress != 0.0f)
            loadProgress.animateToAtSpeed (progress, progressSpeed, [this] (float&) { repaint(); });
        else
        {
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
        if (progress == 1.0f && sample->loadedBuffer != nullptr)
        {
            missing = false;
            outline.setAlert (false);
            fillThumbnailFromBuffer();
            displayColour = sampleColour = colourFromText (sample->sampleColour.getValue().toString());
            outline.setColour (displayColour);
            sample->onPlayed.call (nullptr);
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
    if (value.toString().isEmpty())
    {
        clearThumbnail();
        missing = false;
        outline.setAlert (false);
    }

    if (hoverDetector.isHovered())
        hoverAmount.animateToAtSpeed (hasContent() ? 1.0f : 0.0f, hoverSpeed, [this] (float&) { repaint(); });

    repaint();
}

bool DrumComponent::hasContent() const
{
    const auto mapLibrary = currentMap != nullptr && currentMap->getLibraryElement() != nullptr
                                    && currentMap->getLibraryElement()->getLibraryData() != nullptr
                                ? currentMap->library.getValue().toString()
                                : juce::String();

    if (sample->libraryUuid.getValue().toString() == mapLibrary)
        return static_cast<int> (sample->sampleIndex.getValue()) != -1;

    return sample->samplePath.getValue().toString().isNotEmpty();
}

void DrumComponent::updateDimming()
{
    const auto target = soloState == 2 ? 1.0f : (soloState == 1 ? 0.0f : (muted ? 1.0f : 0.0f));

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

void DrumComponent::fillThumbnailFromBuffer()
{
    const auto buffer = sample->loadedBuffer;
    const auto& audio = buffer->getAudio();
    const auto rate = buffer->getSampleRate();
    // Only the start of the sound is drawn; a little more than that keeps the last pixel filled.
    const auto wanted = (int) (std::ceil (rate * waveformSeconds) * 1.1);
    const auto n = std::min (audio.getNumSamples(), std::max (0, wanted));

    if (rate <= 0.0 || audio.getNumChannels() == 0)
    {
        clearThumbnail();
        return;
    }

    thumbnail.reset (audio.getNumChannels(), rate, n);
    if (n > 0)
        thumbnail.addBlock (0, audio, 0, n);
}

//==============================================================================
void DrumComponent::evaluateSelection (const juce::var& value)
{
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
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    outline.selectedAmount.animateToAtSpeed (selected ? 1.0f : 0.0f, outlineSpeed, [this] (float&) { outline.repaint(); });

    if (writeToKit)
        kit->selectedDrums.setValue (selectionToVar ({ getPadIndex() }), &ownerTag);

    if (selected)
        grabFocusIfShowing();
}

void DrumComponent::grabFocusIfShowing()
{
    if ((isShowing() || isOnDesktop()) && focusPresent)
        grabKeyboardFocus();
}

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

    if (selected && selectionFrom (kit->selectedDrums.getValue()).size() > 1)
        kit->hoverSelectedDrums.setValue (shouldBeHovered, kit->getSenderToken());
}

void DrumComponent::onMouseHover()
{
    const auto position = getMouseXYRelative();
    setHovered (getLocalBounds().contains (position), true);
}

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
        ScopedTransaction transaction (undoManager, text);
        for (auto* s : affected)
            s->isLockedFromRandom.setValue (locked, &ownerTag);
    }

    if (! locked)
        updateButtonVisibility (true);
}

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
        ScopedTransaction transaction (undoManager, text);
        for (auto* s : samples)
            kit->randomizeDrums (currentMap, kit->indexOfChildOfType<model::Sample> (s), single, autoGain);
        return;
    }

    kit->randomizeDrums (currentMap, getPadIndex(), true, autoGain);
    setSelected (true, true);
}

void DrumComponent::startFlash()
{
    flash.start (0.0f, 1.0f, flashDuration, [this] (float&) { repaint(); });
}

//==============================================================================
bool DrumComponent::isMapSelect() const
{
    const auto selection = selectionFrom (kit->selectedDrums.getValue());
    return selection.size() == 1 && selection[0] == model::DrumKit::mapSelectPad;
}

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
        kit->hoverSelectedDrums.setValue (selection.size() > 1, everyone);
    }
    else if (left && mods.isShiftDown() && ! mapSelect)
    {
        if (selection.isEmpty())
            selection.add (index);
        else
        {
            const auto anchor = selection.getLast();
            const auto columns = std::max (1, (int) kit->getActiveLayout().columns);
            const auto rowStep = index / columns >= anchor / columns ? 1 : -1;
            const auto columnStep = index % columns >= anchor % columns ? 1 : -1;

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
        const auto newMute = ! muted;
        juce::String text = newMute ? "Mute drum" : "Unmute drum";
        std::vector<model::Sample*> affected { sample };
        if (selected)
        {
            affected = kit->getSelectedSamples();
            text << "s";
        }

        {
            ScopedTransaction transaction (undoManager, text);
            for (auto* s : affected)
                s->mute.setValue (newMute, &ownerTag);
        }
        muted = newMute;
        updateDimming();
    }
    else if (mods.isCtrlDown())
    {
        // Solo states change on many pads, this one included: every pad must hear them.
        ScopedTransaction transaction (undoManager, "Change Solo");
        model::SoloStateGroup { kit, "solo_state" }.toggleSolo (index, kit->getSenderToken());
    }
    else if (mods.isShiftDown())
    {
        model::SoloStateGroup solo { kit, "solo_state" };
        if (soloState == 1)
        {
            ScopedTransaction transaction (undoManager, "Clear Solo");
            solo.clearSolo (kit->getSenderToken());
        }
        else
        {
            ScopedTransaction transaction (undoManager, "Solo Drum");
            solo.soloOnly (index, kit->getSenderToken());
        }
    }
}

void DrumComponent::mouseUp (const juce::MouseEvent& event)
{
    if (dragStarted)
    {
        dragStarted = false;
        return;
    }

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

bool DrumComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto isClearKey = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    if (! isClearKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto samples = kit->getSelectedSamples();
    const auto text = samples.size() < 2 ? "Clear drum " + juce::String (getPadIndex()) : juce::String ("Clear selected drums");

    ScopedTransaction transaction (undoManager, text);
    for (auto* s : samples)
        if (static_cast<int> (s->sampleIndex.getValue()) != -1)
            s->clear();
    return true;
}

void DrumComponent::setCompact()
{
    if (compact)
        return;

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

//==============================================================================
void DrumComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    outline.setBounds (0, 0, w, h);

    int a = 25, b = 7;
    if (denseGrid)
        a = 15, b = 1;
    else if (gridLayout)
        a = Style::getInstance()->smallIconSize, b = std::min (5, (h - 2 * a - 2) / 2);

    if (lockButton != nullptr && randomizeButton != nullptr)
    {
        if (compact)
        {
            lockButton->setBounds (w - 15, 1, 14, 14);
            randomizeButton->setBounds (w - 15, 16, 14, 14);
        }
        else
        {
            lockButton->setBounds (w - b - a, b, a, a);
            const auto y = gridLayout || denseGrid ? lockButton->getBottom() + 2 : h - b - a;
            randomizeButton->setBounds (w - b - a, y, a, a);
        }
    }

    if (w > 0 && h > 0)
    {
        mask = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (mask);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (1.0f, 1.0f, (float) std::max (0, w - 2), (float) std::max (0, h - 2), outline.getCornerRadius());
    }
    else
    {
        mask = {};
    }
}

void DrumComponent::drawWaveform (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto f = flash.getValue();

    juce::Graphics::ScopedSaveState state (g);
    if (reversed)
        g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f, w / 2.0f, 0.0f));

    if (thumbnail.getNumChannels() < 1)
        return;

    auto colour = brighten (displayColour, (1.0f - f) * 0.3f);
    if (const auto m = dimAmount.getValue(); m > 0.0f)
        colour = colour.interpolatedWith (juce::Colour (style::colours::outline::normal).withAlpha ((juce::uint8) 0x4c), 0.95f * m);

    const auto end = waveformSeconds * (1.0f + 0.1f * f);
    const auto zoom = 0.5f * (1.0f - f) + 0.8f;
    g.setColour (colour);
    thumbnail.drawChannel (g, getLocalBounds(), 0.0, end, 0, zoom);

    if (const auto length = thumbnail.getTotalLength(); length < end)
    {
        const auto x = std::floor ((float) length / end * w);
        g.fillRect (x, h / 2.0f - 0.5f, w - x, 1.0f);
    }
}

void DrumComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    const auto radius = outline.getCornerRadius();

    g.fillAll (juce::Colour (style::colours::panel::body));

    auto body = juce::Colour (lowQuality ? lowQualityBodyColour : style::colours::background::field);
    if (flash.isRunning() && thumbnail.getNumChannels() < 1)
        body = brighten (body, (1.0f - flash.getValue()) * 0.3f);
    g.setColour (body);
    g.fillRoundedRectangle (bounds, radius);

    auto clipToMask = [this, &g]
    {
        if (mask.isValid())
            g.reduceClipRegion (mask, {});
    };

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToMask();
        drawWaveform (g);
    }

    if (missing)
    {
        g.setFont (style::fonts::panel (0.7f * (float) h));
        g.setColour (juce::Colour (style::colours::accent::alert));
        g.drawFittedText ("?", 0, 0, w, h, juce::Justification::centred, 1, 0.0f);
    }

    if (lowQuality && ! compact)
    {
        const auto inset = denseGrid ? 3 : 4;
        g.setFont (badgeFont);
        g.setColour (juce::Colour (style::colours::accent::sky).withAlpha ((juce::uint8) 0x80));
        g.drawFittedText ("LQ", inset, inset, std::max (0, w - 2 * inset), std::max (0, h - 2 * inset),
                          juce::Justification::topLeft, 1, 1.0f);
    }

    auto labelArea = juce::Rectangle<int> (4, 4, std::max (0, w - 8), std::max (0, h - 8));
    if (compact)
    {
        const auto x = lockButton->getX();
        labelArea = { std::min (x, 4), 2, std::max (0, x - 4), std::max (0, h - 8) };
    }
    const auto labelTop = labelArea.getBottom() - (int) std::ceil (labelFont.getHeight());

    if (const auto v = hoverAmount.getValue(); v > 0.0f)
    {
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (alphaFromFraction (compact ? v : 0.7f * v)));
        g.setFont (labelFont);
        g.drawFittedText (labelText, labelArea, compact ? juce::Justification::centredTop : juce::Justification::centredBottom, 1, 0.0f);
    }

    if (! compact && soloState == 1)
    {
        g.setFont (style::fonts::panel (denseGrid ? 13.0f : 20.0f));
        g.setColour (juce::Colour (style::colours::accent::attention));
        g.drawFittedText ("SOLO", 0, 4, w, std::max (0, h - 4), juce::Justification::centredTop, 1, 1.0f);
    }

    const auto p = loadProgress.getValue();
    if (p < 1.0f && (sample->samplePath.getValue().toString().startsWith ("URL|") || loadProgress.isRunning()))
    {
        const auto avail = (float) std::max (0, labelTop);
        const auto d = std::min (0.8f * avail, 0.8f * (float) w);
        const auto x = ((float) w - d) / 2.0f;
        const auto y = (float) std::min (labelTop, 0) + 5.0f + (avail - d) / 2.0f;
        juce::Path arc;
        arc.addPieSegment (x, y, d, d, 0.0f, p * juce::MathConstants<float>::twoPi, 0.6f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.fillPath (arc);
        juce::Path ring;
        ring.addPieSegment (x, y, d, d, 0.0f, juce::MathConstants<float>::twoPi, 0.6f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.strokePath (ring, juce::PathStrokeType (1.0f));
    }

    if (const auto t = dropHighlight.getValue(); t > 0.0f)
    {
        {
            juce::Graphics::ScopedSaveState state (g);
            clipToMask();
            g.setColour (dropColour.withAlpha (0.7f * t));
            g.fillAll();
        }
        const auto l = ((compact ? 1.0f : 4.0f) - 1.0f) * t + 1.0f;
        g.setColour (dropColour.withAlpha (0.7f * t));
        g.drawRoundedRectangle (l / 2.0f, l / 2.0f, std::max (0.0f, (float) w - l), std::max (0.0f, (float) h - l), radius, l);
    }

    if (const auto c = clearHighlight.getValue(); c > 0.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        clipToMask();
        g.setColour (juce::Colour (style::colours::accent::alert).withAlpha (easeInOutQuad (c) * 0.4f));
        g.fillAll();
    }
}

void DrumComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
}

void DrumComponent::globalFocusChanged (juce::Component* focused)
{
    focusPresent = focused != nullptr;
}

std::vector<std::unique_ptr<HelpItem_Base>> DrumComponent::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Lock", lockButton.get()));
    items.push_back (std::make_unique<HelpItem> ("Randomize", randomizeButton.get()));
    return items;
}

//==============================================================================
bool DrumComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (static_cast<bool> (sample->isLockedFromRandom.getValue()))
        return false;

    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()))
        return pad != this;

    const auto& description = details.description;
    if (description.isInt() || description.isInt64())
        return true;

    const auto kind = description.getProperty ("content_type", {});
    return kind.isString() && acceptedDragKinds().contains (kind.toString());
}

void DrumComponent::animateDropHighlight (float target, float speed)
{
    dropHighlight.animateToAtSpeed (target, speed, [this] (float&) { repaint(); });
}

void DrumComponent::itemDragEnter (const SourceDetails& details)
{
    dragOver = true;
    const auto& description = details.description;

    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()))
    {
        if (pad->sample->samplePath.getValue().toString().isNotEmpty())
            dropColour = juce::Colour (pad->sample->sampleColour.getValue().toString().getHexValue32());
    }
    else if (description.isInt() || description.isInt64())
    {
        const auto index = static_cast<int> (description);
        if (currentMap != nullptr && index >= 0 && index < (int) currentMap->getPoints().size())
            dropColour = juce::Colour (currentMap->getPointColour (index));
    }
    else if (description.getProperty ("content_type", {}).toString() == "SimilarSample")
    {
        const auto colour = description.getProperty ("colour", "ffffffff");
        dropColour = juce::Colour (colour.toString().getHexValue32());
    }

    animateDropHighlight (1.0f, dropFadeSpeed);
}

void DrumComponent::itemDragExit (const SourceDetails&)
{
    if (! dragOver)
        return;
    dragOver = false;
    animateDropHighlight (0.0f, dropFadeSpeed);
}

void DrumComponent::itemDropped (const SourceDetails& details)
{
    const auto& description = details.description;

    if (auto* pad = dynamic_cast<DrumComponent*> (details.sourceComponent.get()); pad != nullptr && pad != this)
    {
        copyOrSwapFromPad (pad->sample, juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown());
    }
    else if (description.isInt() || description.isInt64())
    {
        if (const auto index = static_cast<int> (description); index >= 0)
            assignMapSample (index, true);
    }
    else if (const auto kind = description.getProperty ("content_type", {}); kind.isString())
    {
        if (kind == "DrumKitSample")
            assignSampleFileDescription (description);
        else if (kind == "SimilarSample")
        {
            const auto index = static_cast<int> (description.getProperty ("map_sample_index", -1));
            if (index >= 0)
                assignMapSample (index, false);
        }
        else if (kind == "SAMPLE_FILE_DRAG")
        {
            const auto selection = selectionFrom (kit->selectedDrums.getValue());
            if (! selection.isEmpty())
                if (auto* source = kit->getChildOfTypeAt<model::Sample> (selection[0]); source != nullptr && source != sample)
                    copyOrSwapFromPad (source, true);
        }
        else if (kind == "MAP_SAMPLE_DRAG")
        {
            const auto indices = description.getProperty ("map_indices", {});
            if (indices.isArray() && indices.size() > 0 && (indices[0].isInt() || indices[0].isInt64()) && static_cast<int> (indices[0]) >= 0)
                assignMapSample (static_cast<int> (indices[0]), true);
        }
    }

    animateDropHighlight (0.0f, dropDoneSpeed);
}

void DrumComponent::assignMapSample (int mapIndex, bool select)
{
    if (currentMap == nullptr || mapIndex < 0 || mapIndex >= (int) currentMap->getPoints().size())
        return;

    const auto* record = currentMap->getLibrarySample (mapIndex);
    if (record == nullptr)
        return;

    const auto* element = currentMap->getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;
    const auto path = data != nullptr ? data->getSampleFilePath (*record) : juce::String::fromUTF8 (record->file_name.c_str());
    const model::ResourcePath reference (path);
    const auto index = getPadIndex();
    const auto category = juce::String::fromUTF8 (record->category.c_str());

    {
        ScopedTransaction transaction (undoManager, "Changed Drum " + juce::String (index) + " from sample "
                                                        + sample->sampleIndex.getValue().toString() + " to " + juce::String (mapIndex));
        sample->libraryUuid.setValue (currentMap->library.getValue(), &ownerTag);
        sample->sampleIndex.setValue (mapIndex, &ownerTag);
        sample->quality.setValue (reference.getKind() == model::ResourcePath::downloadable, &ownerTag);
        sample->samplePath.setValue (path, &ownerTag);
        sample->sampleColour.setValue (juce::String::toHexString ((juce::int64) currentMap->getPointColour (mapIndex)), &ownerTag);
        sample->sampleCategory.setValue (category, &ownerTag);

        if (! static_cast<bool> (sample->lockControlsDuringRandomize.getValue()))
        {
            sample->resetSoundToDefaults (&ownerTag);
            sample->resetRegionToDefaults (&ownerTag);
            if (isAutoGainOn())
                sample->gain.setValue ((double) model::getCategoryDefaultGain (category), &ownerTag);
        }
    }

    if (select)
        writeSelection ({ index }, kit->getSenderToken());

    animateDropHighlight (0.0f, dropDoneSpeed);
}

void DrumComponent::assignSampleFileDescription (const juce::var& description)
{
    if (! description.hasProperty ("file"))
        return;

    const auto file = description.getProperty ("file", {}).toString();
    const auto category = description.getProperty ("category", {}).toString();
    const auto colourProperty = description.getProperty ("colour", {});
    const auto colour = colourProperty.isString() ? colourProperty.toString() : juce::String (externalColourText);

    {
        ScopedTransaction transaction (undoManager, "Add Sample to Drum Kit");
        sample->libraryUuid.setValue (externalLibraryId, &ownerTag);
        sample->sampleIndex.setValue (externalSampleIndex, &ownerTag);
        sample->samplePath.setValue (file, &ownerTag);
        sample->sampleColour.setValue (colour, &ownerTag);
        sample->sampleCategory.setValue (category, &ownerTag);
        sample->quality.resetToDefault (&ownerTag);

        if (! static_cast<bool> (sample->lockControlsDuringRandomize.getValue()))
        {
            sample->resetSoundToDefaults (&ownerTag);
            sample->resetRegionToDefaults (&ownerTag);
        }
    }

    writeSelection ({ getPadIndex() }, kit->getSenderToken());
    animateDropHighlight (0.0f, dropDoneSpeed);
}

void DrumComponent::copyOrSwapFromPad (model::Sample* source, bool copy)
{
    if (source == nullptr || source == sample)
        return;

    const auto from = kit->indexOfChildOfType<model::Sample> (source);
    const auto to = getPadIndex();
    const auto names = juce::String (from + 1) + " to Drum " + juce::String (to + 1);

    {
        ScopedTransaction transaction (undoManager, (copy ? "Copy Drum " : "Swap Drum ") + names);
        if (copy)
        {
            copySoundFrom (*source);
        }
        else
        {
            model::Sample temporary;
            temporary.copyValuesFrom (sample, false, &ownerTag);
            const auto features = sample->featureVector;
            sample->copyValuesFrom (source, false, &ownerTag);
            sample->featureVector = source->featureVector;
            source->copyValuesFrom (&temporary, false, &ownerTag);
            source->featureVector = features;
        }
    }

    writeSelection ({ to }, kit->getSenderToken());
}

void DrumComponent::copySoundFrom (const model::Sample& source)
{
    // A pad's play states are not part of its sound: copying them would carry a mute or a
    // half-finished load onto the target, and a silenced solo state would silence the kit.
    static const std::array<juce::Identifier, 4> padStates { "solo_state", "mute", "load_progress",
                                                             "play_selected_sound_on_change" };

    for (auto* value : sample->getValues())
    {
        const auto id = value->getIdentifier();
        if (std::find (padStates.begin(), padStates.end(), id) != padStates.end())
            continue;
        if (auto* from = source.getDataValue (id))
            value->setValue (from->getValue(), &ownerTag);
    }
    sample->featureVector = source.featureVector;
}

//==============================================================================
juce::StringArray DrumComponent::filterAudioFiles (const juce::StringArray& files)
{
    juce::StringArray result;
    for (const auto& path : files)
    {
        if (path.isEmpty())
            continue;
        const juce::File file (path);
        if (file.isDirectory())
            continue;
        if (formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
            result.add (path);
    }
    return result;
}

bool DrumComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! filterAudioFiles (files).isEmpty();
}

void DrumComponent::setDropHighlightOnSiblings (float target)
{
    if (auto* parent = getParentComponent())
    {
        for (auto* child : parent->getChildren())
            if (auto* pad = dynamic_cast<DrumComponent*> (child))
            {
                pad->dropColour = juce::Colour (externalColour);
                pad->animateDropHighlight (target, dropFadeSpeed);
            }
        return;
    }
    animateDropHighlight (target, dropFadeSpeed);
}

void DrumComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    dropColour = juce::Colour (externalColour);
    if (filterAudioFiles (files).size() < 2)
        animateDropHighlight (1.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (1.0f);
}

void DrumComponent::fileDragExit (const juce::StringArray& files)
{
    if (filterAudioFiles (files).size() < 2)
        animateDropHighlight (0.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (0.0f);
    repaint();
}

void DrumComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dropFiles (files, juce::ModifierKeys::getCurrentModifiersRealtime());
}

void DrumComponent::dropFiles (const juce::StringArray& files, juce::ModifierKeys modifiers)
{
    const auto audioFiles = filterAudioFiles (files);
    const auto index = getPadIndex();
    const auto autoGain = isAutoGainOn();
    const auto padLimit = std::min ((int) kit->getChildrenOfType<model::Sample>().size(), (int) kit->getActiveLayout().padCount);
    int target = -1;

    if (audioFiles.isEmpty())
    {
    }
    else if (modifiers.isCtrlDown())
    {
        std::vector<std::pair<model::Sample*, juce::String>> candidates;
        for (int pad = 0; pad < padLimit; ++pad)
        {
            auto* candidate = kit->getChildOfTypeAt<model::Sample> (pad);
            auto category = candidate->sampleCategory.getValue().toString();
            if (category.isEmpty())
                category = juce::String (kit->getPadName (pad));
            candidates.emplace_back (candidate, category);
        }

        ScopedTransaction transaction (undoManager, "Drop multiple sample files");
        for (const auto& path : audioFiles)
        {
            if (candidates.empty())
                break;

            analysis::LibrarySample record;
            if (analyseDroppedFile (path, record).isNotEmpty() || record.analysis_state != 2)
                continue;

            const auto category = juce::String::fromUTF8 (record.category.c_str());
            const auto found = std::find_if (candidates.begin(), candidates.end(), [&] (const auto& c) { return c.second == category; });
            if (found == candidates.end())
                continue;

            if (assignDroppedFile (path, *found->first, autoGain, &record, nullptr).isEmpty())
            {
                if (target < 0)
                    target = kit->indexOfChildOfType<model::Sample> (found->first);
                candidates.erase (found);
            }
        }
    }
    else if (audioFiles.size() == 1)
    {
        if (assignDroppedFile (audioFiles[0], *sample, autoGain, nullptr, undoManager).isEmpty())
            target = index;
    }
    else
    {
        ScopedTransaction transaction (undoManager, "Drop multiple sample files");
        auto pad = index;
        bool anyAssigned = false;
        for (const auto& path : audioFiles)
        {
            if (pad >= padLimit)
                break;
            anyAssigned = assignDroppedFile (path, *kit->getChildOfTypeAt<model::Sample> (pad), autoGain, nullptr, nullptr).isEmpty()
                          || anyAssigned;
            ++pad;
        }
        if (anyAssigned)
            target = index;
    }

    if (target >= 0)
        writeSelection ({ target }, kit->getSenderToken());

    if (audioFiles.size() < 2)
        animateDropHighlight (0.0f, dropFadeSpeed);
    else
        setDropHighlightOnSiblings (0.0f);
    repaint();
}

juce::String DrumComponent::analyseDroppedFile (const juce::String& path, analysis::LibrarySample& record)
{
    if (path.isEmpty())
        return "Not a valid file";

    record = analysis::LibrarySample {};
    record.file_name = path.toStdString();

    analysis::SampleAnalysisJob job (false, false, true, true, true);
    job.setSource (path, &record);
    return job.analyse();
}

juce::String DrumComponent::assignDroppedFile (const juce::String& path, model::Sample& target, bool autoGain,
                                               const analysis::LibrarySample* record, data::UndoManager* manager)
{
    analysis::LibrarySample analysed;
    if (record != nullptr)
        analysed = *record;
    else if (const auto error = analyseDroppedFile (path, analysed); error.isNotEmpty())
        return error;

    if (analysed.analysis_state != 2)
        return "Sample failed analysis";

    auto* kitOfTarget = dynamic_cast<model::DrumKit*> (target.getParentGroup());
    const auto index = kitOfTarget != nullptr ? kitOfTarget->indexOfChildOfType<model::Sample> (&target) : -1;
    const auto category = juce::String::fromUTF8 (analysed.category.c_str());
    const auto* sender = target.getSenderToken();

    ScopedTransaction transaction (manager, "Changed Drum " + juce::String (index) + " from sample "
                                                + target.sampleIndex.getValue().toString() + " to External Sample");
    target.featureVector = analysed.dna;
    target.libraryUuid.setValue (externalLibraryId, sender);
    target.sampleIndex.setValue (externalSampleIndex, sender);
    target.quality.setValue (0, sender);
    target.samplePath.setValue (path, sender);
    target.sampleColour.setValue (externalColourText, sender);
    target.sampleCategory.setValue (category, sender);

    if (! static_cast<bool> (target.lockControlsDuringRandomize.getValue()))
    {
        target.resetSoundToDefaults (sender);
        target.resetRegionToDefaults (sender);
        if (autoGain && kitOfTarget != nullptr)
            target.gain.setValue ((double) model::getCategoryDefaultGain (category), sender);
    }
    return {};
}

//==============================================================================
juce::var DrumComponent::createDragDescription() const
{
    std::vector<std::pair<int, juce::String>> entries;
    for (auto* selectedSample : kit->getSelectedSamples())
    {
        const model::ResourcePath reference (selectedSample->samplePath.getValue().toString());
        if (reference.isValid())
            entries.emplace_back (kit->indexOfChildOfType<model::Sample> (selectedSample), reference.toString());
    }

    if (entries.empty())
        return {};

    std::stable_sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::Array<juce::var> resources;
    for (const auto& entry : entries)
        resources.add (entry.second);

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("content_type", "SAMPLE_FILE_DRAG");
    description->setProperty ("sample_resources", resources);
    return juce::var (description.release());
}

void DrumComponent::startDragOut()
{
    const auto description = createDragDescription();
    if (description.isVoid())
        return;

    dragStarted = true;
    const auto image = createSampleDragImage();

    FileDragOut::startDragging (*this, description, juce::ScaledImage (image, 1.0));
}
} // namespace view
