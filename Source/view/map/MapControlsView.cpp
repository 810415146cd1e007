/*
 * Offers the controls for the selected map sample: a volume knob tied to its gain, and a last
 * column holding either a remove button or, for cloud maps, a download button. setSample and
 * setMap replace the objects being followed, and their value callbacks keep visibility and
 * enablement current. A removal runs from the button through a confirmation dialog to
 * removeSample, which checks everything again because the sample or map may have changed
 * meanwhile. The map is edited first, and the file goes to the trash only afterwards.
 */
#include "MapControlsView.h"

#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"
#include "data/UndoManager.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapSampleDeletion.h"
#include "model/PadAssignment.h"
#include "model/Settings.h"
#include "platform/Trash.h"
#include "view/StyleSheet.h"
#include "view/map/MapIcons.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/QuarnKnob.h"

#include <cmath>

namespace view
{
namespace
{
constexpr int dialSize = 32;
constexpr int buttonSize = 30;
constexpr float captionFontHeight = 12.0f;
// Levels at or below this are treated as silence when typed, and displayed levels are not allowed
// to fall under it.
constexpr float silenceDb = -100.0f;
const juce::Colour knobFillColour { 0xffffffff };
const juce::String reservedIdPrefix ("000000000000000000000000000000");

std::unique_ptr<LabeledControl> makeLabeled (const char* caption, std::unique_ptr<juce::Component> control)
{
    auto labeled = std::make_unique<LabeledControl>();
    labeled->setText (caption);
    labeled->setLabelJustification (juce::Justification::centred);
    labeled->setCompactLabel();
    // The caption's ten pixels hold a smaller font than the toolkit's caption, without insets.
    labeled->getLabel().setFont (style::fonts::panel (captionFontHeight));
    labeled->getLabel().setBorderSize ({});
    // The control keeps a fixed square in the middle of whatever area the caption leaves.
    labeled->setControl (std::move (control), [] (juce::Rectangle<int> area)
                         { return area.withSizeKeepingCentre (buttonSize, buttonSize); });
    return labeled;
}

/** Holds the place of the download button until the details panel supplies its own. */
std::unique_ptr<juce::Component> makeDownloadStandIn (model::Map&)
{
    auto button = std::make_unique<IconButton> (makeMapIcon (MapIcon::download), "Download all map samples");
    button->setToggleable (false);
    // Disabled because no click handler is attached to it.
    button->setEnabled (false);
    return button;
}

} // namespace

MapControlsView::MapControlsView (data::UndoManager* undo) : undoManager (undo), makeDownloadButton (makeDownloadStandIn)
{
    data::assertMessageThread();
    setTitle ("Map Controls");

    volumeKnob = std::make_unique<QuarnKnob> (dialSize, "Set the map sample playback volume.");
    volumeKnob->setTitle ("Map Vol");
    volumeKnob->setLabelText ("Map Vol");
    volumeKnob->setBipolar (false);
    volumeKnob->setArcColour (knobFillColour);
    volumeKnob->setValueToTextFunction ([] (float v) { return gainToText (v); });
    volumeKnob->setTextToValueFunction ([] (juce::String& text) { return std::tuple<bool, float> { true, textToGain (text) }; });
    addAndMakeVisible (*volumeKnob);

    auto button = std::make_unique<IconButton> (makeMapIcon (MapIcon::removeSample), "Remove sample from Map");
    button->setTitle ("Remove sample from Map");
    button->setToggleable (false);
    button->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressedHover));
    button->addOnClick (widgetHandles, [this] (bool pressed)
    {
        // The enabled state is kept on the labelled wrapper and not set on the button itself, so
        // the wrapper is what is asked here.
        if (pressed && sample != nullptr && removeControl->isEnabled())
            confirmRemoveSample();
    });
    // The plain pointer is taken before ownership moves into the wrapper, and is valid as long as
    // removeControl lives.
    removeButton = button.get();
    removeControl = makeLabeled ("Remove", std::move (button));
    addAndMakeVisible (*removeControl);
    updateRemoveEnablement();
}

MapControlsView::~MapControlsView()
{
    // Callbacks capture this and reach into the widgets, so they are dropped before any member is
    // destroyed. The knob is likewise detached from the sample's gain, which belongs to the model.
    sampleHandles.clear();
    mapHandles.clear();
    widgetHandles.clear();
    volumeKnob->attachToDataValue (nullptr, nullptr);
}

void MapControlsView::setDownloadButtonFactory (DownloadButtonFactory factory)
{
    makeDownloadButton = factory != nullptr ? std::move (factory) : DownloadButtonFactory (makeDownloadStandIn);
    if (map != nullptr)
    {
        // Setting the same map again rebuilds the download control, so that a map already open
        // gets its button from the new factory.
        auto* current = map;
        map = nullptr;
        setMap (current);
    }
}

//==============================================================================
juce::String MapControlsView::gainToText (float gain)
{
    // The gain is squared before conversion, so the level is 40 times the logarithm of the gain. A
    // gain of 1 reads 0.00, and 0.5 gives a power of 0.25 and reads -12.04.
    const auto power = gain * gain;
    // The logarithm of zero has no finite value, so silence gets its own text. This also covers
    // gains so small that their square underflows to zero.
    if (power == 0.0f)
        return "-inf";
    // A gain of 0.001 would come to -120 and is shown as -100.00.
    return juce::String (juce::jmax (silenceDb, 20.0f * std::log10 (power)), 2);
}

float MapControlsView::textToGain (const juce::String& text)
{
    const auto db = text.trim().getFloatValue();
    // Text without a leading number reads as 0, and 0 dB is unity gain anyway, so both end here.
    if (! std::isfinite (db) || db == 0.0f)
        return 1.0f;
    // The square root matches the squaring in gainToText: -12.04 gives a power of about 0.25 and
    // so a gain of about 0.5.
    if (db > silenceDb)
        return std::sqrt (std::pow (10.0f, db * 0.05f));
    return 0.0f;
}

//==============================================================================
void MapControlsView::setSample (model::Sample* newSample)
{
    if (newSample == sample)
        return;

    // The previous sample's callbacks must go before the pointer changes, or they would keep
    // updating this view on behalf of a sample it no longer shows.
    sampleHandles.clear();
    sample = newSample;

    if (sample == nullptr)
    {
        volumeKnob->attachToDataValue (nullptr, nullptr);
        updateRemoveEnablement();
        return;
    }

    // The undo manager goes along with the gain, so that knob changes can be recorded with it.
    volumeKnob->attachToDataValue (&sample->gain, undoManager);
    volumeKnob->setBipolar (true);
    // The same sample object can come to stand for another map point, or another library, while it
    // is set here, so enablement follows both values.
    sample->sampleIndex.addCallback (sampleHandles, [this] (juce::var&) { updateRemoveEnablement(); }, &ownerToken);
    sample->libraryUuid.addCallback (sampleHandles, [this] (juce::var&) { updateRemoveEnablement(); }, &ownerToken);
}

void MapControlsView::setMap (model::Map* newMap)
{
    // The old map's callbacks dereference downloadControl, which is destroyed just below, so they
    // are dropped first.
    mapHandles.clear();
    map = newMap;

    if (downloadControl != nullptr)
        removeChildComponent (downloadControl.get());
    downloadControl.reset();

    if (map != nullptr)
    {
        downloadControl = makeLabeled ("HQ All", makeDownloadButton (*map));
        // Added hidden: the isCloudMap callback decides whether this control or the remove control
        // is shown, as both occupy the same column.
        addChildComponent (*downloadControl);
        map->isCloudMap.addCallback (mapHandles, [this] (juce::var& value)
        {
            downloadControl->setVisible (static_cast<bool> (value));
            removeControl->setVisible (! static_cast<bool> (value));
        }, &ownerToken);
        map->library.addCallback (mapHandles, [this] (juce::var&) { updateRemoveEnablement(); }, &ownerToken);
    }
    else
    {
        // A cloud map may have left the remove control hidden, and no callback remains to show it
        // again.
        removeControl->setVisible (true);
    }

    updateRemoveEnablement();
    // A freshly made download control has no bounds until a layout runs, and no resize need follow
    // a change of map.
    if (singleRow)
        layoutSingleRow();
    else
        layoutRows();
}

bool MapControlsView::canRemoveSample() const
{
    // A map not saved yet has no identity of its own to remove a sample from.
    return sample != nullptr && map != nullptr && model::PadAssignment::pointOnMap (*sample, *map) != -1
           && ! sample->libraryUuid.getValue().toString().startsWith (reservedIdPrefix);
}

void MapControlsView::updateRemoveEnablement()
{
    removeControl->setEnabled (canRemoveSample());
}

//==============================================================================
juce::File MapControlsView::findDeletableFile (juce::String& reason) const
{
    // An empty file as the result means nothing may be deleted, with the explanation in reason. It
    // is emptied first so that a caller's earlier text cannot survive.
    reason = {};
    auto* element = map != nullptr ? map->getLibraryElement() : nullptr;
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;
    if (data == nullptr || ! canRemoveSample())
    {
        reason = "The sample is not part of the open map.";
        return {};
    }

    // Without settings the list of chosen folders is simply empty.
    const auto chosenFolders = settings != nullptr ? model::readChosenMapFolders (settings->mapSampleFolders.getValue().toString())
                                                   : juce::StringArray();
    return model::findDeletableMapSampleFile (*data, static_cast<int> (sample->sampleIndex.getValue()),
                                              sample->samplePath.getValue().toString(), chosenFolders,
                                              element->fileFormats.getValue().toString(), reason);
}

void MapControlsView::confirmRemoveSample()
{
    if (sample == nullptr || map == nullptr)
        return;

    // The dialog belongs to a component found from this one; where there is none, nothing is
    // removed, since the user could not be asked.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    juce::String reason;
    // Looked up here only to tell the user which file is concerned, or why none can be deleted.
    // removeSample does its own lookup.
    const auto file = findDeletableFile (reason);
    auto message = juce::String ("This is not undoable.");
    message << "\n\n" << (file != juce::File() ? "File: " + file.getFullPathName() : reason);

    ConfirmationDialog::Options options;
    options.title = "Remove sample from map?";
    options.message = message;
    // The order is a contract with removeSample, which receives the position: 0 removes from the
    // map, 1 also deletes the file, and 2 cancels.
    options.buttons = { { "Remove from map only", nullptr, {} }, { "Remove from map and delete file", nullptr, {} }, { "Cancel", nullptr, {} } };
    // The dialog can outlast this view, so the callback holds a safe pointer and does nothing once
    // the view is gone.
    dialog->show (options, [safeThis = juce::Component::SafePointer<MapControlsView> (this)] (int pressed)
    {
        if (safeThis != nullptr)
            safeThis->removeSample (pressed);
    });
}

void MapControlsView::removeSample (int button)
{
    // Cancel and any other value leave the map untouched.
    if (button != 0 && button != 1)
        return;

    auto* element = map != nullptr ? map->getLibraryElement() : nullptr;
    if (element == nullptr || ! element->hasLibraryData() || ! canRemoveSample())
        return;

    // Copied because sample->clear() runs before the index is last needed, for the change
    // notification.
    const auto index = static_cast<int> (sample->sampleIndex.getValue());
    // The index comes from the sample's own value and is used to address records directly, so it
    // has to be within range.
    if (index < 0 || index >= static_cast<int> (element->getLibraryData()->records.size()))
        return;

    // Decided before the map forgets the sample, so that the checks see the record as it was.
    juce::String reason;
    const auto fileToTrash = button == 1 ? findDeletableFile (reason) : juce::File();

    auto* data = element->getLibraryDataForEditing();
    {
        const data::ScopedTransaction transaction (undoManager, "Clear sample");
        auto& record = data->records[static_cast<size_t> (index)];
        record.show_on_map = false;
        record.modified = true;
        // The category is read from the sample, so this has to come before the sample is cleared.
        data->removeSampleFromCategory (sample->sampleCategory.getValue().toString().toStdString(), index);
        map->setPointVisible (index, false);
        sample->clear();
    }

    // Listeners are told after the transaction's scope has ended, when the record, the category
    // and the point's visibility already agree.
    std::vector<juce::uint64> changed { static_cast<juce::uint64> (index) };
    map->onSamplesChanged.call (changed, &ownerToken);

    if (button == 1)
    {
        // An empty string stands for success. When no file qualified, the reason found earlier
        // becomes the failure text; the map keeps its change in either case.
        const auto failure = fileToTrash != juce::File() ? platform::Trash::moveToTrash (fileToTrash) : reason;
        // Shown once the confirmation has closed: the dialog is still inside its button's click here.
        if (failure.isNotEmpty())
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MapControlsView> (this), failure]
            {
                if (safeThis != nullptr)
                    if (auto* dialog = ConfirmationDialogOwner::findDialog (safeThis.getComponent()))
                        dialog->showError ("The sample was removed from the map, but its file was not deleted.\n\n" + failure);
            });
    }
}

//==============================================================================
juce::Rectangle<int> MapControlsView::columnBounds (int column, int y, int height) const
{
    // The columns are centred as a block. If three columns of 60 stood in a width of 200, the
    // remaining 20 would be halved and the first would begin at 10.
    const auto x = static_cast<int> (columnWidth * column + (getWidth() - columnWidth * numColumns) / 2.0f);
    return { x, y, columnWidth, height };
}

void MapControlsView::layoutRows()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    volumeKnob->setBounds (columnBounds (0, rowTop, rowControlHeight));
    removeControl->setBounds (columnBounds (numColumns - 1, rowTop, rowControlHeight));
    if (downloadControl != nullptr)
        downloadControl->setBounds (removeControl->getBounds());
}

void MapControlsView::layoutSingleRow()
{
    // Clamped because a view lower than its two margins would otherwise give a negative height.
    const auto height = juce::jmax (0, getHeight() - 2 * rowTop);
    volumeKnob->setBounds (columnBounds (0, rowTop, height));
    removeControl->setBounds (columnBounds (numColumns - 1, rowTop, height));
    // Both controls share the last column's bounds, so switching between them needs no new layout.
    if (downloadControl != nullptr)
        downloadControl->setBounds (removeControl->getBounds());
}

void MapControlsView::resized()
{
    if (singleRow)
        layoutSingleRow();
    else
        layoutRows();
}

void MapControlsView::paint (juce::Graphics& g)
{
    if (singleRow)
        return;
    const auto w = getWidth(), h = getHeight();
    // Each groove is a dark line over a light one, two pixels in all, so the lower one starts at h
    // - 2 to stay inside the view.
    for (const auto y : { 0, h - 2 })
    {
        g.setColour (juce::Colour (style::colours::outline::grooveDark));
        g.fillRect (0, y, w, 1);
        g.setColour (juce::Colour (style::colours::outline::grooveLight));
        g.fillRect (0, y + 1, w, 1);
    }
}

std::vector<std::unique_ptr<HelpItem_Base>> MapControlsView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Cue Volume", volumeKnob.get()));
    items.push_back (std::make_unique<HelpItem> ("Remove Map Sample", removeControl.get()));
    // The download control exists only while a map is set, so its help item comes and goes with
    // the map.
    if (downloadControl != nullptr)
        items.push_back (std::make_unique<HelpItem> ("Download all map samples", downloadControl.get()));
    return items;
}
} // namespace view
