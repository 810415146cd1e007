/*
 * Shows one toggle per drum category and turns the set of lit buttons into a category filter on
 * the model. A click first flips the button, then categoryClicked settles the states of the others
 * and applyFilter replaces the model's filter. In the other direction, a callback from the model
 * lights all buttons again when the filter is no longer active. Button states are changed without
 * notification, so one user action leads to a single applyFilter.
 */
#include "MapFilter_Categories.h"

#include "model/DrumCategory.h"
#include "model/map/MapFilterModel.h"
#include "view/map/CollapsibleFilterComponent.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float categoryFontHeight = 14.0f;
constexpr int buttonHeight = 18;
constexpr int rowStep = 22;
constexpr int firstRowTop = 34;
constexpr int selectionLeft = 50;

juce::String captionOf (const char* key)
{
    return juce::String (model::getCategoryDisplayName (key, false));
}
} // namespace

MapFilter_Categories::CategoryButton::CategoryButton (const juce::String& captionText, int categoryNumber)
    : juce::Button (captionText), caption (captionText), category (categoryNumber),
      font (style::fonts::panel (categoryFontHeight))
{
    setTitle (caption);
    setOpaque (true);
    setClickingTogglesState (true);
    // The text width is rounded up and given 6 pixels on each side: 30.2 becomes 31 + 12 = 43. The
    // row layout relies on this width.
    setSize (static_cast<int> (std::ceil (font.getStringWidthFloat (caption))) + 12, buttonHeight);
}

void MapFilter_Categories::CategoryButton::clicked (const juce::ModifierKeys& modifiers)
{
    if (onCategoryClicked == nullptr)
        return;
    // Taken before the callback, which may change this button too. If a plain click flips the only
    // lit button off, state is false, the callback lights it again and returns true, and the
    // button stays lit.
    const auto state = getToggleState();
    const auto result = onCategoryClicked (category, state, modifiers);
    if (result != state)
        setToggleState (result, juce::dontSendNotification);
}

void MapFilter_Categories::CategoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A pressed button already looks selected; selection simply swaps the fill and text colours.
    const auto on = down || getToggleState();
    auto fill = juce::Colour (on ? style::colours::text::emphasised : style::colours::map::background);
    auto text = juce::Colour (on ? style::colours::map::background : style::colours::text::emphasised);
    if (highlighted)
    {
        fill = fill.brighter (0.1f);
        text = text.brighter (0.3f);
    }
    g.fillAll (fill);
    g.setColour (text);
    g.setFont (font);
    g.drawFittedText (caption, getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
const std::vector<const char*>& MapFilter_Categories::getButtonKeys()
{
    static const std::vector<const char*> keys { "kick", "snare", "clap", "hihat_closed", "hihat_open",
                                                 "shaker", "tom", "cowbell", "bongoconga", "tambourine",
                                                 "claverim", "cymbal_crash", "cymbal_ride", "notadrum" };
    return keys;
}

MapFilter_Categories::MapFilter_Categories (model::MapFilterModel* filterModel) : model (filterModel)
{
    setTitle ("Categories");

    addSelectAllNoneRow (*this, "Categories", selectLabel, selectionButtons, buttonHandles, [this] (bool selectAll)
    {
        // The buttons are all set first and the filter is applied once at the end, not once per
        // button.
        for (auto& b : categoryButtons)
            if (b->getToggleState() != selectAll)
                b->setToggleState (selectAll, juce::dontSendNotification);
        applyFilter();
    });

    // By key, never by position: the button order is neither the classifier's nor the key list's.
    for (const auto* key : getButtonKeys())
    {
        auto button = std::make_unique<CategoryButton> (captionOf (key), model::drumCategoryFromName (key));
        button->setToggleState (true, juce::dontSendNotification);
        button->onCategoryClicked = [this] (int c, bool s, const juce::ModifierKeys& m) { return categoryClicked (c, s, m); };
        addAndMakeVisible (*button);
        categoryButtons.push_back (std::move (button));
    }

    if (model != nullptr)
        model->addFilterCallback<model::filter::Filter_Category> (handles, [this] (bool active)
        {
            // Only the loss of the filter matters here: no filter means that all categories are
            // shown, so all buttons go back on.
            if (active)
                return;
            for (auto& b : categoryButtons)
                if (b->onCategoryClicked != nullptr && ! b->getToggleState())
                    b->setToggleState (true, juce::dontSendNotification);
        }, &ownerTag);

    // Comes last because a change of size runs resized, which places the buttons made above and
    // replaces this height.
    setSize (1, 160);
}

MapFilter_Categories::~MapFilter_Categories()
{
    handles.clear();
    buttonHandles.clear();
}

bool MapFilter_Categories::categoryClicked (int category, bool isSelected, const juce::ModifierKeys& modifiers)
{
    auto result = isSelected;
    // A plain click selects this category alone and always ends with it on, even if the flip had
    // turned it off. With Ctrl or Alt the flipped state stands and the others are untouched: with
    // kick and snare lit, Ctrl on snare leaves kick.
    if (! modifiers.isCtrlDown() && ! modifiers.isAltDown())
    {
        for (auto& b : categoryButtons)
            b->setToggleState (b->getCategory() == category, juce::dontSendNotification);
        result = true;
    }
    applyFilter();
    return result;
}

void MapFilter_Categories::applyFilter()
{
    if (model == nullptr)
        return;
    // The set is read from the buttons before the model is touched, so callbacks during the
    // removal cannot alter it. Category numbers serve as bit positions; with "None" the set is
    // empty, and a filter is still added.
    auto allSelected = true;
    juce::BigInteger selected;
    for (auto& b : categoryButtons)
    {
        if (b->getToggleState())
            selected.setBit (b->getCategory());
        else
            allSelected = false;
    }
    model->removeFilters<model::filter::Filter_Category> (allSelected, &ownerTag);
    if (! allSelected)
        model->addFilter (std::make_unique<model::filter::Filter_Category> (selected), &ownerTag);
}

void MapFilter_Categories::resized()
{
    selectLabel.setBounds (0, 0, selectionLeft, 30);
    auto x = selectionLeft;
    for (auto& b : selectionButtons)
    {
        const auto w = static_cast<int> (std::ceil (b->getFont().getStringWidthFloat (b->getText()))) + 12;
        b->setBounds (x, 5, w, 20);
        x += w + 4;
    }

    const auto width = getWidth();
    if (width == 0)
        return;

    auto offset = 0, rowTop = firstRowTop;
    for (auto& b : categoryButtons)
    {
        const auto w = b->getWidth();
        // Wraps when the button would pass the row's end: at width 200 the limit is 184, so a 40
        // wide button at offset 150 moves down. The first button of a row never wraps, however
        // wide, which avoids empty rows.
        if (offset > 0 && offset + w > width - 16)
        {
            offset = 0;
            rowTop += rowStep;
        }
        b->setTopLeftPosition (offset + 8, rowTop);
        offset += w + 4;
    }
    // The height follows from the last row: two rows give 34 + 22 + 18 + 8 = 82. The new size may
    // run resized again, but the same width gives the same height, so it settles.
    setSize (width, rowTop + buttonHeight + 8);
}
} // namespace view
