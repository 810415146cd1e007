/*
 * Lays out and paints the filter panel: a sample count above four collapsible sections, each bound
 * to one filter type of the same filter model. A change of the model's filtered or total count
 * calls updateCount, which rewrites the label. Without a filter model the constructor stops early
 * and the section pointers stay null, which is what layout and painting test for. The model is
 * held as a plain pointer and has to outlive the panel's use of it.
 */
#include "MapFilterView.h"

#include "model/map/MapFilterModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/map/MapFilter_Categories.h"
#include "view/map/MapFilter_Favorites.h"
#include "view/map/MapFilter_FolderTree.h"
#include "view/map/MapFilter_TextSearch.h"

namespace view
{
namespace
{
constexpr float countFontHeight = 19.2f;
constexpr int countTop = 4;
constexpr int sectionGap = 4;
constexpr int sectionLine = 2;
} // namespace

MapFilterView::MapFilterView (model::Map&, model::MapFilterModel* filters) : filterModel (filters)
{
    // An opaque component must cover its whole area, which paint does with its first fill.
    setOpaque (true);
    setTitle ("Map Filters");
    countLabel.setFont (style::fonts::main (countFontHeight));
    countLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    countLabel.setJustificationType (juce::Justification::centred);
    countLabel.setInterceptsMouseClicks (false, false);
    countLabel.setTitle ("Sample count");

    if (filterModel == nullptr)
        return;

    addAndMakeVisible (countLabel);
    // Both counts feed one text, so a change of either rebuilds it. updateCount uses filterModel
    // without a check, so these registrations must stay below the null test above.
    filterModel->filteredSampleCount.addCallback (handles, [this] (juce::var&) { updateCount(); }, &ownerToken);
    filterModel->totalSampleCount.addCallback (handles, [this] (juce::var&) { updateCount(); }, &ownerToken);

    auto& model = *filterModel;
    keywordSection = std::make_unique<CollapsibleFilterComponent> ("Keyword Search");
    keywordSection->bindToFilter<model::filter::Filter_TextSearch> (model, "Clear Filter: Text Search",
                                                                     std::make_unique<MapFilter_TextSearch> (&model, juce::String()));
    favoritesSection = std::make_unique<CollapsibleFilterComponent> ("Favorites");
    favoritesSection->bindToFilter<model::filter::Filter_Favorites> (model, "Clear Filter: Favorites",
                                                                     std::make_unique<MapFilter_Favorites> (&model));
    categoriesSection = std::make_unique<CollapsibleFilterComponent> ("Categories");
    categoriesSection->bindToFilter<model::filter::Filter_Category> (model, "Clear Filter: Categories",
                                                                     std::make_unique<MapFilter_Categories> (&model));
    folderTreeSection = std::make_unique<CollapsibleFilterComponent> ("Folder Tree");
    folderTreeSection->bindToFilter<model::filter::Filter_Folder> (model, "Clear Filter: Folder Tree",
                                                                   std::make_unique<MapFilter_FolderTree> (&model));
    for (auto* section : { keywordSection.get(), favoritesSection.get(), categoriesSection.get(), folderTreeSection.get() })
        addAndMakeVisible (*section);
}

MapFilterView::~MapFilterView()
{
    // The count callbacks capture this, so they are released before the parts of the panel are
    // taken down.
    handles.clear();
    folderTreeSection.reset();
    categoriesSection.reset();
    favoritesSection.reset();
    keywordSection.reset();
}

CollapsibleFilterComponent* MapFilterView::getSection (int index) const noexcept
{
    switch (index)
    {
        case 0: return keywordSection.get();
        case 1: return favoritesSection.get();
        case 2: return categoriesSection.get();
        case 3: return folderTreeSection.get();
        default: return nullptr;
    }
}

juce::String MapFilterView::groupDigits (juce::int64 number)
{
    // The sign is set aside while grouping; counted as a digit, it would turn -123 into "-,123".
    const auto negative = number < 0;
    auto digits = juce::String (negative ? -number : number);
    juce::String grouped;
    // Moves three digits at a time from the end: 1234567 leaves "1234" and ",567", then "1" and
    // ",234,567". Stopping at three digits keeps 567 free of a leading comma.
    while (digits.length() > 3)
    {
        grouped = "," + digits.getLastCharacters (3) + grouped;
        digits = digits.dropLastCharacters (3);
    }
    return (negative ? "-" : "") + digits + grouped;
}

juce::String MapFilterView::formatCount (juce::int64 filtered, juce::int64 total)
{
    if (filtered == total)
        return "Samples: " + groupDigits (total);
    return "Samples: " + groupDigits (filtered) + "/" + groupDigits (total);
}

void MapFilterView::updateCount()
{
    countLabel.setText (formatCount (static_cast<juce::int64> (filterModel->filteredSampleCount.getValue()),
                                     static_cast<juce::int64> (filterModel->totalSampleCount.getValue())),
                        juce::dontSendNotification);
    // Named after its text, so that the program's map of controls tells what it reads.
    countLabel.setName (countLabel.getText());
}

void MapFilterView::resized()
{
    const auto w = getWidth(), h = getHeight();
    countLabel.setBounds (0, countTop, w, Style::getInstance()->controlHeight);
    if (folderTreeSection == nullptr)
        return;

    // The section keeps its current height here; only its place and width are set.
    keywordSection->setBounds (0, countLabel.getBottom() + sectionGap, w, keywordSection->getHeight());
    auto* previous = keywordSection.get();
    for (auto* section : { favoritesSection.get(), categoriesSection.get() })
    {
        // The width is set before the content height is read, because the categories rewrap their
        // buttons to the width and change their own height. The next section is then placed below
        // the updated bottom edge.
        section->setBounds (0, previous->getBottom() + sectionGap, w, section->getHeight());
        if (auto* content = section->getContent())
            section->setContentHeight (content->getHeight());
        previous = section;
    }

    const auto y = categoriesSection->getBottom() + sectionGap;
    // The tree's content gets what is left below its header; in a panel too short for that it gets
    // 0 rather than a negative height.
    folderTreeSection->setContentHeight (juce::jmax (0, h - CollapsibleFilterComponent::headerHeight - y));
    folderTreeSection->setBounds (0, y, w, folderTreeSection->getHeight());
    // When the tree section ends above the panel's bottom edge, the line below it and the bare
    // area are painted by this component, so they need redrawing after a move.
    if (folderTreeSection->getBottom() < h)
        repaint();
}

void MapFilterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (0, 0, getWidth(), 1);
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (0, 0, 1, getHeight());
    if (folderTreeSection == nullptr)
        return;
    // Each line fills the lower 2 of the 4 pixels between sections, directly above the section's
    // top edge. It still uses the dark colour set for the left edge.
    for (auto* section : { keywordSection.get(), favoritesSection.get(), categoriesSection.get(), folderTreeSection.get() })
        g.fillRect (0, section->getY() - sectionLine, getWidth(), sectionLine);
    g.fillRect (0, folderTreeSection->getBottom(), getWidth(), sectionLine);
}
} // namespace view
