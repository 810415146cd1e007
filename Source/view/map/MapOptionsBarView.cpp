/*
 * Builds the column of map controls and ties them to values of the open map. A click writes to the
 * map or its filter model, and callbacks registered in the constructor carry changes of those
 * values back to the buttons and the header's arrow, so the bar keeps no state of its own beyond
 * the arrow's tween. The map is held by reference and must outlive the bar. The constructor makes
 * every child, since resized dereferences them without a check.
 */
#include "MapOptionsBarView.h"

#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "model/map/MapFilterModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/map/MapIcons.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/PanelHeader.h"

namespace view
{
namespace
{
constexpr int listMode = model::Map::listMode;
constexpr int buttonSize = 30;
constexpr int rowTop = 48;
constexpr int rowAreaWidth = 122;
constexpr int nameTop = 25;
constexpr int nameHeight = 17;
constexpr int modeTop = 88;
constexpr int modeStep = 40;
constexpr int modeIconSize = 32;
constexpr int modeLabelTop = 124;
constexpr int modeLabelHeight = 14;
// The group's area starts where the name label ends, 25 + 17 = 42. In a bar 168 high it is 168 -
// 42 - 20 = 106 high and ends at 148, where the filters header begins, so these numbers have to
// change together.
constexpr int groupTop = 42;
constexpr int groupBottomGap = 20;
constexpr int headerTop = 148;
constexpr int headerHeight = 20;
constexpr int clearSize = 16;
constexpr int clearRightInset = 20;
constexpr int titleBandHeight = 22;
constexpr float nameFontHeight = 16.0f;
constexpr float labelFontHeight = 16.0f;
constexpr float filterSlideSeconds = 0.3f;
// In the order the hover button's colours are passed too: normal, pressed, hover, pressed while
// hovered.
const juce::Colour clearColours[] = { juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alert), juce::Colour (style::colours::accent::alertDark),
                                      juce::Colour (0xffff4848) };
// The index is the value written to the map's mode, so both arrays must keep the order of those
// values, with the list at model::Map::listMode.
const char* const modeNames[] = { "Earth", "Galaxy", "List" };
const MapIcon modeIcons[] = { MapIcon::earth, MapIcon::galaxy, MapIcon::list };

/** Moves the components together so that the union of their non-empty bounds is centred in the area. */
void centreComponentsInArea (const std::vector<juce::Component*>& components, juce::Rectangle<int> area)
{
    // Bounds are in the parent's coordinates, so the components must share one parent; null
    // entries are not allowed.
    juce::Rectangle<int> united;
    auto first = true;
    for (auto* c : components)
    {
        if (c->getWidth() <= 0 || c->getHeight() <= 0)
            continue;
        united = first ? c->getBounds() : united.getUnion (c->getBounds());
        first = false;
    }
    // No component had a size, so there is no union to centre and nothing moves.
    if (first)
        return;
    // One offset for all keeps their spacing. A group spanning 1 to 121 across and 48 to 138 down
    // has its centre at (61, 93); in an area centred on (61, 95) everything moves down 2 pixels.
    const auto offset = area.getCentre() - united.getCentre();
    for (auto* c : components)
        c->setTopLeftPosition (c->getPosition() + offset);
}
} // namespace

MapOptionsBarView::MapOptionsBarView (model::Map& mapToUse, model::DrumKit&, data::UndoManager*) : map (mapToUse)
{
    setOpaque (true);
    setTitle ("Map Options");

    // Titled, and named after the map it shows, so that the program's map of controls tells which one.
    mapNameLabel.setTitle ("Map name");
    mapNameLabel.setFont (style::fonts::bold (nameFontHeight));
    mapNameLabel.setJustificationType (juce::Justification::centred);
    if (const auto* element = map.getLibraryElement())
    {
        mapNameLabel.setText (element->name.getValue().toString(), juce::dontSendNotification);
        mapNameLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    }
    else
    {
        mapNameLabel.setText ("no map loaded", juce::dontSendNotification);
        mapNameLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    }
    mapNameLabel.setName (mapNameLabel.getText());
    addAndMakeVisible (mapNameLabel);

    triggerOnHoverButton = std::make_unique<IconButton> (makeMapIcon (MapIcon::triggerOnHover), "Trigger map samples when mouse hovers over them");
    triggerOnHoverButton->setTitle ("Trigger on Hover");
    triggerOnHoverButton->setToggleable (true);
    triggerOnHoverButton->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::pressedHover));
    triggerOnHoverButton->setToggleState (static_cast<bool> (map.triggerOnHover.getValue()), true, false);
    // The map's value is the one that counts: a click writes it, and the callback below brings
    // changes made elsewhere back to the button.
    triggerOnHoverButton->addOnClick (handles, [this] (bool on) { map.triggerOnHover.setValue (on, &ownerToken); });
    map.triggerOnHover.addCallback (handles, [this] (juce::var& value)
                                    { triggerOnHoverButton->setToggleState (static_cast<bool> (value), false, false); }, &ownerToken);
    addAndMakeVisible (*triggerOnHoverButton);

    for (int mode = 0; mode < numModes; ++mode)
    {
        auto& button = modeButtons[(size_t) mode];
        button = std::make_unique<IconButton> (makeMapIcon (modeIcons[mode]), juce::String ("Map mode: ") + modeNames[mode]);
        button->setTitle (modeNames[mode]);
        button->setToggleable (true);
        button->setToggledOnSilently();
        button->useStyleFillColours (true);
        // The mode is captured by value because the loop variable is gone by the time of a click.
        // Only switching on selects a mode; a report of off is ignored.
        button->addOnClick (handles, [this, mode] (bool on)
        {
            if (on)
                modeClicked (mode);
        });
        addAndMakeVisible (*button);

        auto& label = modeLabels[(size_t) mode];
        // The label is built on a reference to its button, so the button must exist first. The
        // member order in the class also destroys the labels before the buttons.
        label = std::make_unique<LabelButton> (*button, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
        label->setText (modeNames[mode], juce::dontSendNotification);
        label->setFont (style::fonts::panel (labelFontHeight));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // Turns on the one button whose index equals the mode and turns off the rest, so a mode of 1
    // leaves only the second on.
    map.mapMode.addCallback (handles, [this] (juce::var& value)
    {
        const auto mode = static_cast<int> (value);
        for (int m = 0; m < numModes; ++m)
            modeButtons[(size_t) m]->setToggleState (m == mode, true, false);
        // In list mode the map display is hidden, so there are no samples on it to hover over.
        triggerOnHoverButton->setEnabled (mode != listMode);
    }, &ownerToken);

    filtersHeader = std::make_unique<PanelHeader> ("MAP FILTERS", nullptr);
    filtersHeader->setHighlightOnHover();
    filtersHeader->setRepaintsOnMouseActivity (true);
    // The header's presses arrive in mouseDown, and with the nested flag set those of its children
    // do too.
    filtersHeader->addMouseListener (this, true);
    addAndMakeVisible (*filtersHeader);

    filtersIndicator = std::make_unique<MinimiseMaximiseIndicator> (MinimiseMaximiseIndicator::rotating);
    // A quarter turn, from 270 degrees when closed to 360 when open.
    filtersIndicator->setRotationRange (juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    filtersIndicator->setColour (juce::Colour (style::colours::text::primary));
    // The arrow lies on top of the header, so it lets clicks fall through; otherwise a press on it
    // would not toggle the filters.
    filtersIndicator->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*filtersIndicator);
    filtersIndicator->toFront (false);

    // Starts the arrow at the saved state without animating; only later changes turn it gradually.
    showHideTween.setValue (static_cast<bool> (map.mapFiltersShowHide.getValue()) ? 1.0f : 0.0f);
    filtersIndicator->setOpenAmount (showHideTween.getValue());
    map.mapFiltersShowHide.addCallback (handles, [this] (juce::var& value)
    {
        // One over 0.3 seconds is about 3.33 per second, the same speed as
        // MapPanelView::filterSlideSpeed. Change both together, or the arrow and the sliding panel
        // fall out of step.
        showHideTween.animateToAtSpeed (static_cast<bool> (value) ? 1.0f : 0.0f, 1.0f / filterSlideSeconds,
                                        [this] (float& v) { filtersIndicator->setOpenAmount (v); });
    }, &ownerToken);

    clearFiltersButton = std::make_unique<IconButton> (makeMapIcon (MapIcon::clear), "Clear all Map Filters");
    clearFiltersButton->setTitle ("Clear all Map Filters");
    clearFiltersButton->setFillColours (clearColours[0], clearColours[1], clearColours[2], clearColours[3]);
    clearFiltersButton->addOnClick (handles, [this] (bool)
    {
        // Looked up at each click, since a map may have no filter model; the click then does
        // nothing, as it does with no filters set.
        if (auto* filters = map.getFilterModel(); filters != nullptr && filters->hasFilters())
            filters->clearAllFilters();
    });
    addAndMakeVisible (*clearFiltersButton);
    if (auto* filters = map.getFilterModel())
        filters->filterActive.addCallback (handles, [this] (juce::var& value) { clearFiltersButton->setVisible (static_cast<bool> (value)); },
                                           &ownerToken);
}

MapOptionsBarView::~MapOptionsBarView()
{
    // Callbacks go first, so that no change of a value can start the tween again after it is
    // stopped. The tween's steps use the arrow, and the header must lose this listener before it
    // is destroyed.
    handles.clear();
    showHideTween.stop();
    if (filtersHeader != nullptr)
        filtersHeader->removeMouseListener (this);
}

// Reached only when a button was switched on, so the clicked one is left alone and just the others
// are turned off. The hover button is updated here just as the mode callback does it.
void MapOptionsBarView::modeClicked (int mode)
{
    map.mapMode.setValue (mode, &ownerToken);
    for (int m = 0; m < numModes; ++m)
        if (m != mode)
            modeButtons[(size_t) m]->setToggleState (false, false, false);
    triggerOnHoverButton->setEnabled (mode != listMode);
}

void MapOptionsBarView::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the bar's own background and on the header's children come here as well; only a
    // press on the header itself flips the value.
    if (event.eventComponent == filtersHeader.get())
        map.mapFiltersShowHide.setValue (! static_cast<bool> (map.mapFiltersShowHide.getValue()), nullptr);
}

void MapOptionsBarView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto rowWidth = buttonSize;
    triggerOnHoverButton->setBounds ((rowAreaWidth - rowWidth) / 2, rowTop, buttonSize, buttonSize);
    mapNameLabel.setBounds (0, nameTop, w, nameHeight);

    std::vector<juce::Component*> group { triggerOnHoverButton.get() };
    for (int mode = 0; mode < numModes; ++mode)
    {
        // Places for a bar 122 wide: icons 32 wide at 5, 45 and 85, each centred over a label 40
        // wide at 1, 41 and 81.
        modeButtons[(size_t) mode]->setBounds (5 + modeStep * mode, modeTop, modeIconSize, modeIconSize);
        modeLabels[(size_t) mode]->setBounds (1 + modeStep * mode, modeLabelTop, modeStep, modeLabelHeight);
        group.push_back (modeButtons[(size_t) mode].get());
        group.push_back (modeLabels[(size_t) mode].get());
    }
    // In a wider bar the whole group shifts: at a width of 240 the centre is 120 instead of 61, so
    // it moves 59 pixels right. The nested limits keep the area's height from going negative in a
    // very low bar.
    centreComponentsInArea (group, { 0, groupTop, w, juce::jmax (0, juce::jmax (0, h - groupTop) - groupBottomGap) });

    filtersHeader->setBounds (1, headerTop, juce::jmax (0, w - 1), headerHeight);
    // A square one pixel inside the header at top and bottom, 18 by 18 for a header 20 high.
    const auto side = juce::jmax (0, filtersHeader->getHeight() - 2);
    filtersIndicator->setBounds (4, filtersHeader->getY() + 1, side, side);
    clearFiltersButton->setBounds (w - clearRightInset, filtersHeader->getY() + (filtersHeader->getHeight() - clearSize) / 2, clearSize, clearSize);
}

void MapOptionsBarView::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    // The bar is declared opaque, so its whole area must be filled here.
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (0, 0, getWidth(), titleBandHeight);
    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (0, titleBandHeight + 1, getWidth(), 1);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.setFont (style::fonts::panel (labelFontHeight));
    g.drawText ("MAP", juce::Rectangle<int> (0, 2, getWidth(), 20), juce::Justification::centred, true);
    // Follows the label's bottom edge, so it relies on resized having placed the label.
    style->drawHorizontalDivider (g, 4, getWidth() - 4, mapNameLabel.getBottom(), 1.0f);
    g.setColour (juce::Colour (style::colours::background::dark));
    g.drawRect (getLocalBounds());
}

// The items get plain pointers to children this bar owns. Each mode names its icon and its label,
// so the two count as one control; the indices follow modeNames.
std::vector<std::unique_ptr<HelpItem_Base>> MapOptionsBarView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Map Name", &mapNameLabel));
    items.push_back (std::make_unique<HelpItem> ("Trigger on Hover", triggerOnHoverButton.get()));
    items.push_back (std::make_unique<HelpItem> ("Reset Favorites"));
    items.push_back (std::make_unique<HelpItem> ("Earth Mode", std::vector<juce::Component*> { modeButtons[0].get(), modeLabels[0].get() }));
    items.push_back (std::make_unique<HelpItem> ("Galaxy Mode", std::vector<juce::Component*> { modeButtons[1].get(), modeLabels[1].get() }));
    return items;
}
} // namespace view
