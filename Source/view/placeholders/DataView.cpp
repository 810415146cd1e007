/*
 * Shows a map as three centred lines of text. Callbacks on the map's loading state and library
 * lead to mapChanged, which renames the component and asks for a repaint. The text is not cached:
 * getSummary reads the map afresh for both the name and each paint.
 */
#include "DataView.h"

#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/Style.h"

namespace view
{
namespace
{
constexpr float nameFontHeight = 24.0f;
constexpr float lineFontHeight = 16.0f;
constexpr int lineHeight = 28;

// The order of the tests matters: a running analysis is reported even when the element has no
// library data yet. Progress is a fraction, so 0.426 reads as 43%.
juce::String describeState (const model::Map& map, const model::LibraryElement* element)
{
    if (element == nullptr)
        return "No map open";
    if (static_cast<bool> (element->analysisRunning.getValue()))
        return "Analysing: " + juce::String (juce::roundToInt (static_cast<double> (element->analysisProgress.getValue()) * 100.0))
               + "%";
    if (! element->hasLibraryData())
        return static_cast<int> (map.loadingState.getValue()) != 0 ? "Loading" : "Not loaded";
    return "Ready";
}
} // namespace

DataView::DataView (model::Map& mapToUse, model::DrumKit&, model::Settings&) : map (mapToUse)
{
    setTitle ("Map Display");
    for (auto* value : { &map.loadingState, &map.library })
        value->addCallback (handles, [this] (juce::var&) { mapChanged(); }, &ownerToken);
}

void DataView::mapChanged()
{
    // Named after the map it shows, so that the program's map of controls tells which one.
    setName (getSummary()[0]);
    repaint();
}

DataView::~DataView()
{
    // The callbacks capture this, so they are dropped before the members go.
    handles.clear();
}

juce::StringArray DataView::getSummary() const
{
    const auto* element = map.getLibraryElement();
    const auto name = element != nullptr ? element->name.getValue().toString() : juce::String();
    const auto count = static_cast<int> (map.getPoints().size());
    // An element that is missing or has an empty name gives "Untitled map"; only a count of
    // exactly 1 takes the singular, so an empty map reads "0 samples".
    return { name.isNotEmpty() ? name : "Untitled map", juce::String (count) + (count == 1 ? " sample" : " samples"),
             describeState (map, element) };
}

void DataView::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    const auto lines = getSummary();
    // Three lines of 28 make a block 84 high; each removeFromTop below cuts one line off it, so
    // the lines stack downwards.
    auto area = getLocalBounds().withSizeKeepingCentre (getWidth(), 3 * lineHeight);
    g.setColour (style->getColour (16));
    g.setFont (style->getFont (3, nameFontHeight));
    g.drawFittedText (lines[0], area.removeFromTop (lineHeight), juce::Justification::centred, 1);
    g.setColour (style->getColour (13));
    g.setFont (style->getFont (0, lineFontHeight));
    for (int i = 1; i < lines.size(); ++i)
        g.drawFittedText (lines[i], area.removeFromTop (lineHeight), juce::Justification::centred, 1);
}
} // namespace view
