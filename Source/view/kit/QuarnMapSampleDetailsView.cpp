/*
 * Specialises the sample details panel for the sample that sits on the kit's map select pad and
 * puts the map's control bar into the content area. Watchers on the kit and on the application
 * feed that bar: samples arriving or leaving set its sample and the strip colour, maps opening or
 * closing set its map. The two layout methods let the base place its parts first, because the bar
 * then takes the content area computed there.
 */
#include "QuarnMapSampleDetailsView.h"

#include "view/map/CloudMapDownloadButton.h"

#include "data/BackgroundJob.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/map/Map.h"

namespace view
{
QuarnMapSampleDetailsView::QuarnMapSampleDetailsView (model::DrumKit& kit, model::Application& application, data::UndoManager& undoManager)
    : SampleDetailsView (kit, application, undoManager)
{
    data::assertMessageThread();
    setName ("Map sample details");
    setTitle ("Map sample details");
    setTitleText ("MAP SAMPLE");
    setStripColour (juce::Colours::white);

    mapControls = std::make_unique<MapControlsView> (&undoManager);
    mapControls->setDownloadButtonFactory ([] (model::Map& map) { return std::make_unique<CloudMapDownloadButton> (map); });
    addAndMakeVisible (*mapControls);

    // The bar has to exist before the watchers are registered, since their callbacks use it
    // without a null check.
    kit.watchChildrenOfType<model::Sample> (
        sampleWatch, [this] (model::Sample* s) { onSampleAdded (s); }, [this] (model::Sample* s) { onSampleRemoved (s); }, &ownerToken);
    application.watchChildrenOfType<model::Map> (
        mapWatch,
        [this] (model::Map* map)
        {
            currentMap = map;
            mapControls->setMap (map);
        },
        [this] (model::Map*)
        {
            currentMap = nullptr;
            mapControls->setMap (nullptr);
        },
        &ownerToken);
}

QuarnMapSampleDetailsView::~QuarnMapSampleDetailsView()
{
    // The callbacks reach into mapControls, so they are cut off before it is destroyed.
    sampleWatch.clear();
    colourHandles.clear();
    mapWatch.clear();
    mapControls.reset();
}

void QuarnMapSampleDetailsView::onSampleAdded (model::Sample* sample)
{
    if (getKit().indexOfChildOfType<model::Sample> (sample) != model::DrumKit::mapSelectPad)
        return;
    mapSample = sample;
    mapControls->setSample (sample);
    // Drops the colour callback of the previous map sample, which could otherwise still change the
    // strip.
    colourHandles.clear();
    sample->sampleColour.addCallback (colourHandles, [this] (juce::var& v)
                                      {
                                          const auto text = v.toString();
                                          // The text is hexadecimal ARGB: "ff3366cc" becomes an
                                          // opaque blue.
                                          setStripColour (text.isEmpty() ? juce::Colours::white : juce::Colour ((juce::uint32) text.getHexValue64()));
                                      },
                                      &ownerToken);
}

void QuarnMapSampleDetailsView::onSampleRemoved (model::Sample* sample)
{
    if (sample != mapSample)
        return;
    mapControls->setSample (nullptr);
    mapSample = nullptr;
    colourHandles.clear();
    setStripColour (juce::Colours::white);
}

void QuarnMapSampleDetailsView::layoutTwoRows()
{
    SampleDetailsView::layoutTwoRows();
    // The rows are laid out anew only when the mode really changes; the bounds are set on each
    // layout.
    if (mapControls->isSingleRow())
    {
        mapControls->setSingleRow (false);
        mapControls->layoutRows();
    }
    mapControls->setBounds (getContentArea());
}

void QuarnMapSampleDetailsView::layoutSingleRow()
{
    SampleDetailsView::layoutSingleRow();
    if (! mapControls->isSingleRow())
    {
        mapControls->setSingleRow (true);
        mapControls->layoutSingleRow();
    }
    mapControls->setBounds (getContentArea());
}

std::unique_ptr<HelpSection> QuarnMapSampleDetailsView::getHelpSection()
{
    // Takes over the base section, so its items stay and the bar's items follow them.
    auto section = SampleDetailsView::getHelpSection();
    section->setId ("sample_map");
    section->setTitle ("Map Sample");
    section->setComponent (this);
    section->addItemsFrom (*mapControls);
    return section;
}
} // namespace view
