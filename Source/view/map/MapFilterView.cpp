#include "MapFilterView.h"

#include "model/map/MapFilterModel.h"
#include "view/Style.h"

namespace view
{
namespace
{
constexpr int backgroundColourIndex = 9;
constexpr int lineColourIndex = 10;
constexpr int textColourIndex = 13;
constexpr float countFontHeight = 19.2f;
constexpr int countTop = 4;
const juce::Colour topLineColour { 0x1a000000 };
} // namespace

MapFilterView::MapFilterView (model::Map&, model::MapFilterModel* filters) : filterModel (filters)
{
    setOpaque (true);
    setTitle ("Map Filters");
    const auto* style = Style::getInstance();
    countLabel.setFont (style->getFont (0, countFontHeight));
    countLabel.setColour (juce::Label::textColourId, style->getColour (textColourIndex));
    countLabel.setJustificationType (juce::Justification::centred);
    countLabel.setInterceptsMouseClicks (false, false);

    if (filterModel == nullptr)
        return;

    addAndMakeVisible (countLabel);
    filterModel->filteredSampleCount.addCallback (handles, [this] (juce::var&) { updateCount(); }, &ownerToken);
    filterModel->totalSampleCount.addCallback (handles, [this] (juce::var&) { updateCount(); }, &ownerToken);
}

MapFilterView::~MapFilterView()
{
    handles.clear();
}

juce::String MapFilterView::groupDigits (juce::int64 number)
{
    const auto negative = number < 0;
    auto digits = juce::String (negative ? -number : number);
    juce::String grouped;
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
}

void MapFilterView::resized()
{
    countLabel.setBounds (0, countTop, getWidth(), Style::getInstance()->controlHeight);
}

void MapFilterView::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    g.fillAll (style->getColour (backgroundColourIndex));
    g.setColour (topLineColour);
    g.fillRect (0, 0, getWidth(), 1);
    g.setColour (style->getColour (lineColourIndex));
    g.fillRect (0, 0, 1, getHeight());
}
} // namespace view
