/*
 * Offers a toggle that limits the map to favourite samples and a button that clears all favourites
 * after a confirmation. The toggle drives applyFilter, and a callback from the model switches it
 * off again when the filter goes away elsewhere. The reset takes another path: it edits the
 * ratings in the open map's library data and then tells the map which samples changed.
 */
#include "MapFilter_Favorites.h"

#include "model/analysis/LibraryData.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"
#include "view/map/LibraryIcons.h"
#include "view/map/MapFilterIcons.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"

namespace view
{
namespace
{
constexpr float favoritesCaptionFontHeight = 16.0f;
constexpr int readyAnalysisStage = 3;
} // namespace

MapFilter_Favorites::MapFilter_Favorites (model::MapFilterModel* filterModel) : model (filterModel)
{
    setTitle ("Favorites");

    showToggle = makeTickToggle ("Show only favorite samples on the map.");
    // Replaces the longer tooltip text that makeTickToggle has set as the title.
    showToggle->setTitle ("Show Favorites");
    showToggle->addOnClick (buttonHandles, [this] (bool) { applyFilter(); });
    addAndMakeVisible (*showToggle);

    // The caption is built on a reference to the toggle, so the toggle has to exist first.
    showCaption = std::make_unique<LabelButton> (*showToggle, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    showCaption->setText ("Show Favorites", juce::dontSendNotification);
    showCaption->setFont (style::fonts::panel (favoritesCaptionFontHeight));
    showCaption->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (*showCaption);

    resetButton = std::make_unique<IconButton> (makeLibraryIcon (LibraryIcon::bin), "Reset Favorite samples on this map");
    resetButton->setTitle ("Reset Favorite samples on this map");
    resetButton->setToggleable (false);
    resetButton->setFillColours (juce::Colour (style::colours::accent::alert), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::accent::alert), juce::Colour (style::colours::accent::alert).interpolatedWith (juce::Colour (style::colours::accent::alertDark), 0.4f));
    resetButton->setSize (iconSize, iconSize);
    resetButton->addOnClick (buttonHandles, [this] (bool pressed)
    {
        if (pressed)
            showResetDialog();
    });
    addAndMakeVisible (*resetButton);

    if (model != nullptr)
        model->addFilterCallback<model::filter::Filter_Favorites> (handles, [this] (bool active)
        {
            // This only ever switches the toggle off; a filter that becomes active elsewhere does
            // not tick it.
            if (! active && showToggle->getToggleState())
                showToggle->setToggleState (false, false, false);
        }, &ownerTag);

    // Has to stay after the three children are made, since the change of size runs resized, which
    // uses them unchecked.
    setSize (1, rowHeight);
}

MapFilter_Favorites::~MapFilter_Favorites()
{
    handles.clear();
    buttonHandles.clear();
}

void MapFilter_Favorites::applyFilter()
{
    if (model == nullptr)
        return;
    // One evaluation per toggle: the removal re-evaluates only when nothing is added after it.
    model->removeFilters<model::filter::Filter_Favorites> (! showToggle->getToggleState(), &ownerTag);
    if (showToggle->getToggleState())
        model->addFilter (std::make_unique<model::filter::Filter_Favorites>(), &ownerTag);
}

void MapFilter_Favorites::showResetDialog()
{
    // Without a dialog to ask with, nothing is reset.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    ConfirmationDialog::Options options;
    options.title = "Reset ALL Favorites?";
    options.message = "Would you like to reset all Favorite samples in this map?\n(This is not undoable)";
    options.buttons = { { "Ok", nullptr, {} }, { "Cancel", nullptr, {} } };
    // The answer can arrive after this section is gone, hence the safe pointer. Button 0 is "Ok";
    // any other number leaves the favourites alone.
    dialog->show (options, [safeThis = juce::Component::SafePointer<MapFilter_Favorites> (this)] (int pressed)
    {
        if (safeThis != nullptr && pressed == 0)
            safeThis->resetFavourites();
    });
}

void MapFilter_Favorites::resetFavourites()
{
    auto* map = model != nullptr ? model->getMap() : nullptr;
    auto* element = map != nullptr ? map->getLibraryElement() : nullptr;
    // Covers a missing model, map or element in one test, so map is known to be valid further
    // down.
    if (element == nullptr || ! element->hasLibraryData())
        return;

    auto* data = element->getLibraryDataForEditing();
    std::vector<juce::uint64> changed;
    // Data that is empty or below readyAnalysisStage is left as it is.
    if (! data->records.empty() && data->getAnalysisStage() >= readyAnalysisStage)
    {
        for (size_t i = 0; i < data->records.size(); ++i)
        {
            auto& record = data->records[i];
            // Unrated records are skipped, so they are neither marked as modified nor reported:
            // ratings 0, 1, 0, 1 give the changed indices 1 and 3.
            if (record.rating == 0)
                continue;
            record.rating = 0;
            record.modified = true;
            changed.push_back (static_cast<juce::uint64> (i));
        }
    }
    // Called even when nothing was reset, with an empty list.
    map->onSamplesChanged.call (changed, &ownerTag);
}

void MapFilter_Favorites::resized()
{
    const auto h = getHeight();
    // With a width of 216, inner is 200, three 150 and one 50: the caption runs from 24 to 158 and
    // the bin ends at 208, 8 pixels from the right edge. At the starting width of 1, inner is held
    // at 0.
    const auto inner = juce::jmax (0, getWidth() - 16);
    const auto three = static_cast<int> (inner * 0.75);
    const auto one = static_cast<int> (inner * 0.25);
    // Toggle, caption and bin have different heights but share the centre line h - 12, measured
    // from the bottom edge.
    showToggle->setBounds (10, h - 18, 12, 12);
    showCaption->setBounds (24, h - 20, juce::jmax (0, three - 16), 16);
    resetButton->setBounds (8 + three + one - iconSize, h - 12 - iconSize / 2, iconSize, iconSize);
}
} // namespace view
