/*
 * Follows the last pad selected in the kit, shows its sample among similar ones and loads a
 * clicked neighbour onto that pad. A new selection enters setCurrentSample(), which drops the old
 * results and, with the panel open, watches the sample's loading; a finished load leads to
 * runSearch(), which fills the tiles. The flags busy and tryingSample mark changes the panel
 * itself makes to the pad, so that these neither restart the search nor recolour the strip.
 * selectedPosition is -2 while no sample is followed, -1 for the centre tile and 0 or more for a
 * neighbour.
 */
#include "SimilarSamplesView.h"

#include "model/analysis/LibraryData.h"
#include "data/CloneDataGroup.h"
#include "data/UndoManager.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/Spinner_3Dot.h"

#include <cmath>

namespace view
{
namespace
{
constexpr int similarStripHeight = 2;
constexpr int headerTop = 2;
constexpr int headerHeight = 20;
constexpr int indicatorSize = 16;
constexpr int iconSize = 22;
constexpr int tileGap = 12;
// Index among the kit's samples of the one treated as the map selection. watchSampleLoading() lets
// auditions start its search while triggerOnHover is set.
constexpr int mapSelectionSlot = 64;
constexpr float openSpeed = 6.6666665f;
constexpr float appearSpeed = 2.5f;
constexpr float scaleStep = 0.05f;
constexpr juce::uint32 emptyTextColour = 0x26ffffff;

// Writes every subscriber must hear, the panel's own included.
const char broadcastSender = 0;

// Three stacked squares, the middle one framed: a sample among its neighbours.
constexpr const char* iconSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300">
<rect x="110" y="10" width="80" height="70" rx="8" fill="#ff0000"/>
<rect x="90" y="105" width="120" height="90" rx="10" fill="none" stroke="#ff0000" stroke-width="22"/>
<rect x="110" y="220" width="80" height="70" rx="8" fill="#ff0000"/>
</svg>)";

std::unique_ptr<juce::Drawable> makeIcon()
{
    const auto xml = juce::XmlDocument::parse (iconSvg);
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

juce::Colour similarColourOfText (const juce::String& text)
{
    // The text is read as hexadecimal ARGB, so "ffff8000" is an opaque orange.
    return juce::Colour (static_cast<juce::uint32> (text.getHexValue64()));
}

/** 1, -1, 2, -2, ...: the nearest neighbour above the centre, the next below, and outward. */
int signedRank (size_t position)
{
    const auto rank = static_cast<int> (position / 2) + 1;
    return position % 2 == 0 ? rank : -rank;
}
} // namespace

SimilarSamplesView::InnerComponent::InnerComponent() : font (style::fonts::name (24.0f))
{
    // Allowed because paint() fills the whole area first; JUCE can then skip what lies behind.
    setOpaque (true);
}

void SimilarSamplesView::InnerComponent::setShowEmptyText (bool show)
{
    if (show == showEmptyText)
        return;
    showEmptyText = show;
    repaint();
}

void SimilarSamplesView::InnerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (0, 0, getWidth(), 1);
    g.fillRect (0, 0, 1, getHeight());

    if (! showEmptyText)
        return;

    // Reads from bottom to top along the column.
    juce::Graphics::ScopedSaveState state (g);
    // The turn by 270 degrees sends the text's x axis upwards, and the shift brings it back into
    // view. In a column 400 high, text point (0, 0) lands at the bottom left and (400, 0) at the
    // top left, which is why the text rectangle below swaps width and height.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 1.5f)
                        .translated (0.0f, static_cast<float> (getHeight())));
    g.setColour (juce::Colour (emptyTextColour));
    g.setFont (font);
    g.drawText ("No sample selected", juce::Rectangle<int> (0, 0, getHeight(), getWidth()), juce::Justification::centred, true);
}

SimilarSamplesView::SimilarSamplesView (model::Map& mapToUse, model::DrumKit& kitToUse, model::Settings&,
                                        data::UndoManager& undo, data::DataValue& show)
    : map (mapToUse), kit (kitToUse), undoManager (undo), showValue (show)
{
    // The panel's own area lets clicks through to whatever is beneath, while its children still
    // receive theirs.
    setInterceptsMouseClicks (false, true);

    header = std::make_unique<PanelHeader> ("", nullptr);
    header->setInterceptsMouseClicks (true, false);
    addAndMakeVisible (*header);
    // Listening to nested children as well brings clicks on anything inside the header to
    // mouseUp().
    header->addMouseListener (this, true);

    openAmount.setValue (0.0f);
    appearAmount.setValue (1.0f);

    iconButton = std::make_unique<IconButton> (makeIcon(), "Show/Hide Similar Samples panel");
    iconButton->setTitle ("Similar Samples");
    iconButton->setToggleable (true);
    iconButton->setFillColours (juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::hover),
                                juce::Colour (style::colours::icon::pressed));
    iconButton->updateColours();
    addAndMakeVisible (*iconButton);
    // Sent under broadcastSender rather than ownerTag, because the panel's own callbacks on
    // showValue do the toggling and sliding.
    iconButton->addOnClick (panelSubscriptions, [this] (bool on) { showValue.setValue (on, &broadcastSender); });
    showValue.addCallback (panelSubscriptions, [this] (juce::var& v)
                           { iconButton->setToggleState (static_cast<bool> (v), true, false, &ownerTag); },
                           &ownerTag);

    indicator = std::make_unique<MinimiseMaximiseIndicator> (MinimiseMaximiseIndicator::morphing);
    indicator->setHorizontal();
    indicator->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*indicator);
    addAndMakeVisible (tileArea);

    spinner = std::make_unique<Spinner_3Dot>();
    spinner->setColour (juce::Colours::white);
    spinner->setAlwaysOnTop (true);
    spinner->setInterceptsMouseClicks (false, false);
    tileArea.addChildComponent (*spinner);

    kit.selectedDrums.addCallback (kitSubscriptions, [this] (juce::var& v) { setCurrentSample (v); }, &ownerTag);

    // Set directly, so that a panel created open stands open at once instead of sliding in. Later
    // changes go through the animation below.
    openAmount.setValue (static_cast<bool> (showValue.getValue()) ? 1.0f : 0.0f);
    if (currentSample != nullptr && loadingSubscriptions.empty())
        watchSampleLoading (*currentSample);
    indicator->setOpenAmount (openAmount.getValue());
    resized();

    showValue.addCallback (panelSubscriptions, [this] (juce::var& v)
    {
        openAmount.animateToAtSpeed (static_cast<bool> (v) ? 1.0f : 0.0f, openSpeed,
                                     [this] (float& amount)
                                     {
                                         // The first step of an opening panel begins watching the
                                         // followed sample; on later steps the subscription exists
                                         // and is left alone.
                                         if (currentSample != nullptr && loadingSubscriptions.empty())
                                             watchSampleLoading (*currentSample);
                                         indicator->setOpenAmount (amount);
                                         resized();
                                     },
                                     [this] (float& amount)
                                     {
                                         // A closed panel does not search.
                                         if (amount <= 0.0f)
                                             loadingSubscriptions.clear();
                                     });
    }, &ownerTag);

    // Mirrored into a member because the loading and audition callbacks check it each time they
    // fire.
    map.triggerOnHover.addCallback (panelSubscriptions, [this] (juce::var& v) { triggerOnHover = static_cast<bool> (v); },
                                    &ownerTag);
}

SimilarSamplesView::~SimilarSamplesView()
{
    header->removeMouseListener (this);
    // The subscriptions go first, so that no change in the model calls into a panel that is partly
    // taken down.
    loadingSubscriptions.clear();
    sampleSubscriptions.clear();
    kitSubscriptions.clear();
    panelSubscriptions.clear();
    tileSubscriptions.clear();

    // The delivery of an analysis hides the spinner and adds tiles, so it is stopped before either
    // is destroyed.
    dnaAnalysis.cancel();

    spinner.reset();
    centreTile.reset();
    similarTiles.clear();
    backup.reset();
}

void SimilarSamplesView::setCurrentSample (const juce::var& selectedDrums)
{
    model::Sample* candidate = nullptr;
    const auto* list = selectedDrums.getArray();
    // The last entry counts: a selection of [3, 7] follows pad 7. An empty list, or a value that
    // is no list, gives -1 for no pad.
    const auto padIndex = list != nullptr && ! list->isEmpty() ? static_cast<int> (list->getLast()) : -1;

    if (padIndex != -1)
    {
        candidate = kit.getChildOfTypeAt<model::Sample> (padIndex);
        // Selecting the same pad again keeps its tiles and the one being tried, and an index
        // without a sample changes nothing.
        if (candidate == nullptr || candidate == currentSample)
            return;
    }

    if (candidate == nullptr)
    {
        sampleSubscriptions.clear();
        loadingSubscriptions.clear();
        currentSample = nullptr;
        stripColour = juce::Colours::white;
        selectedPosition = -2;
        clearResults();
        return;
    }

    // A load begun on the previous pad is no longer watched, so nothing else would reset the flag,
    // and the new pad's first finished load would be ignored.
    busy = false;
    sampleSubscriptions.clear();
    loadingSubscriptions.clear();
    currentSample = candidate;
    selectedPosition = -1;
    clearResults();

    candidate->sampleColour.addCallback (sampleSubscriptions, [this] (juce::var& v)
    {
        // A neighbour being tried brings its own colour to the pad; the strip keeps the one it
        // had.
        if (tryingSample)
            return;
        const auto text = v.toString();
        stripColour = text.isEmpty() ? juce::Colours::white : similarColourOfText (text);
        repaint();
    }, &ownerTag);

    // The second condition covers a panel that has just begun to open and whose amount is still 0.
    if (openAmount.getValue() > 0.0f || (openAmount.isRunning() && openAmount.getTargetValue() > 0.0f))
        watchSampleLoading (*candidate);

    // Only an emptied path is handled here; a new one waits until loadProgress reports that the
    // load is complete.
    candidate->samplePath.addCallback (sampleSubscriptions, [this] (juce::var& v)
    {
        if (v.toString().isEmpty())
            clearResults();
    }, &ownerTag);
}

void SimilarSamplesView::watchSampleLoading (model::Sample& sample)
{
    // Clearing first keeps a repeated call from leaving two sets of callbacks, and so two searches
    // for one load.
    loadingSubscriptions.clear();
    const auto isMapSelection = kit.indexOfChildOfType<model::Sample> (&sample) == mapSelectionSlot;

    sample.loadProgress.addCallback (loadingSubscriptions, [this, &sample, isMapSelection] (juce::var& v)
    {
        // While hovering triggers samples, the search for this slot comes from the audition
        // request below, not from finished loads.
        if (isMapSelection && triggerOnHover)
            return;

        if (static_cast<float> (v) == 1.0f)
        {
            // A load caused by a click on a tile must not search again, as that would replace the
            // very tiles being tried. The flag covers one finished load and is then reset.
            if (! busy)
                runSearch (sample);
            busy = false;
        }
    }, &ownerTag);

    if (isMapSelection)
        sample.onAuditionRequested.addToHandleList (loadingSubscriptions, [this, &sample]
        {
            if (triggerOnHover)
                runSearch (sample);
        }, &ownerTag);
}

void SimilarSamplesView::clearResults()
{
    // Whatever analysis is under way now belongs to results that are gone.
    dnaAnalysis.cancel();
    spinner->setVisible (false);

    // Releases the click subscriptions before the tiles whose callback lists they belong to.
    tileSubscriptions.clear();
    centreTile.reset();
    similarTiles.clear();
    backup.reset();
    tileArea.setShowEmptyText (true);
    repaint();
}

SimilarSample& SimilarSamplesView::addTile (int mapSampleIndex, int position)
{
    auto tile = std::make_unique<SimilarSample> (mapSampleIndex, juce::Colour (map.getPointColour (mapSampleIndex)));
    tile->position = position;
    tile->setComponentID ("similar_" + juce::String (position + 1));
    tile->onClicked.addToHandleList (tileSubscriptions, [this] (const SimilarSample& clicked) { onSampleClicked (clicked); },
                                     &ownerTag);
    tileArea.addAndMakeVisible (*tile);
    // Tiles must be added in ascending position, because layoutTiles() takes the place in this
    // vector as the rank.
    similarTiles.push_back (std::move (tile));
    return *similarTiles.back();
}

void SimilarSamplesView::startAppearing (bool atOnce)
{
    // When a search replaces tiles that were already showing, the new ones take their places
    // without growing in again.
    if (atOnce)
    {
        appearAmount.setValue (1.0f);
        return;
    }

    // The duration is 1 / 2.5 = 0.4. Each step needs a new layout, since the tile sizes are
    // derived from appearAmount there.
    appearAmount.start (0.0f, 1.0f, 1.0f / appearSpeed, [this] (float&)
    {
        resized();
        repaint();
    });
}

void SimilarSamplesView::runSearch (model::Sample& sample)
{
    data::assertMessageThread();
    // Read before clearResults() empties the list.
    const auto hadTiles = ! similarTiles.empty();
    clearResults();

    if (sample.samplePath.getValue().toString().isEmpty())
        return;

    tileArea.setShowEmptyText (false);
    // Taken before any neighbour can be loaded, so that the centre tile has something to bring
    // back.
    backupCurrentSample (sample);

    const auto index = static_cast<int> (sample.sampleIndex.getValue());
    auto mapSearch = false;

    if (index != model::PadAssignment::externalSampleIndex && map.containsSample (sample))
    {
        // The index is used to look up map data further on, so one outside the map's points ends
        // the search with the empty column.
        if (index < 0 || index >= static_cast<int> (map.getPoints().size()))
        {
            clearResults();
            return;
        }
        mapSearch = true;
    }

    const auto colourText = sample.sampleColour.getValue().toString();
    // The index -1 marks the tile as the pad's own sample, which SimilarSample outlines and
    // refuses to drag. Without a stored colour it is transparent.
    centreTile = std::make_unique<SimilarSample> (-1, colourText.isEmpty() ? juce::Colour() : similarColourOfText (colourText));
    centreTile->position = -1;
    centreTile->setComponentID ("similar_centre");
    centreTile->onClicked.addToHandleList (tileSubscriptions, [this] (const SimilarSample& clicked) { onSampleClicked (clicked); },
                                           &ownerTag);
    tileArea.addAndMakeVisible (*centreTile);

    if (mapSearch)
    {
        findMapNeighbours (index);
        startAppearing (hadTiles);
    }
    else if (! sample.featureVector.empty())
    {
        addFeatureNeighbours (sample.featureVector);
        startAppearing (hadTiles);
    }
    else
    {
        appearAmount.setValue (0.0f);
        spinner->setVisible (true);
        auto* analysed = &sample;

        // The features arrive later through the callback. The captured pointer is first compared
        // with currentSample and is used only if that pad is still followed.
        dnaAnalysis.start (sample, [this, analysed] (bool found, const juce::String& reason)
        {
            spinner->setVisible (false);
            // The pad may have been left while the analysis ran.
            if (analysed != currentSample)
                return;

            if (! found)
            {
                showAnalysisError (reason);
                return;
            }

            startAppearing (false);
            addFeatureNeighbours (analysed->featureVector);
            // The tiles just added have no bounds yet.
            resized();
        });
    }

    resized();
}

void SimilarSamplesView::showAnalysisError (const juce::String& message)
{
    // Without a dialog owner to be found from here, the message is dropped.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError ("Similar Samples\n" + message);
}

void SimilarSamplesView::findMapNeighbours (int mapSampleIndex)
{
    repaint();
    const auto* reference = map.getLibrarySample (mapSampleIndex);
    const auto* element = map.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (reference == nullptr || data == nullptr)
        return;

    // The nearest on the map, ascending; among equal distances the lower library position first.
    std::vector<std::pair<float, int>> nearest;
    // One more than is kept, because a new entry is inserted before the farthest is removed.
    nearest.reserve (numNeighbours + 1);
    const auto& records = data->records;

    for (size_t i = 0; i < records.size(); ++i)
    {
        if (static_cast<int> (i) == mapSampleIndex)
            continue;

        const auto dx = reference->tsne_x - records[i].tsne_x;
        const auto dy = reference->tsne_y - records[i].tsne_y;
        // The squared distance sorts the same way as the true one and saves the root: offsets of 3
        // and 4 give 25.
        const auto distance = dx * dx + dy * dy;

        // Once the list is full, a record must be strictly closer than the farthest kept. An equal
        // one loses to the earlier record.
        if (nearest.size() == numNeighbours && distance >= nearest.back().first)
            continue;

        // upper_bound() places a new entry after its equals: with 1, 4, 4, 9 in the list, another
        // 4 goes in just before the 9.
        const auto place = std::upper_bound (nearest.begin(), nearest.end(), distance,
                                             [] (float d, const std::pair<float, int>& entry) { return d < entry.first; });
        nearest.insert (place, { distance, static_cast<int> (i) });
        if (nearest.size() > numNeighbours)
            nearest.pop_back();
    }

    // A small library can yield fewer than numNeighbours tiles, or none.
    for (size_t p = 0; p < nearest.size(); ++p)
        addTile (nearest[p].second, static_cast<int> (p));
}

void SimilarSamplesView::addFeatureNeighbours (const std::vector<double>& features)
{
    const auto* element = map.getLibraryElement();
    const auto* data = element != nullptr ? element->getLibraryData() : nullptr;

    if (data == nullptr)
        return;

    // The order of the result becomes the order of the tiles, from the centre outwards.
    const auto found = data->findNearestSamples (features, numNeighbours, -1);
    for (size_t p = 0; p < found.size(); ++p)
        addTile (found[p].index, static_cast<int> (p));
}

void SimilarSamplesView::backupCurrentSample (model::Sample& sample)
{
    data::DataGroupFactory factory;
    factory.registerType<model::Sample>();

    // An empty result is taken as success, and only then is backup touched. The features and the
    // loaded buffer are carried over by hand on top of the clone.
    if (data::cloneDataGroup<model::Sample> (sample, factory, backup).isEmpty())
    {
        backup->featureVector = sample.featureVector;
        backup->loadedBuffer = sample.loadedBuffer;
    }
}

void SimilarSamplesView::onSampleClicked (const SimilarSample& clicked)
{
    // Tiles select themselves on a click, so the others are cleared here to leave a single one
    // marked.
    for (auto& tile : similarTiles)
        if (tile.get() != &clicked)
            tile->deselect();
    if (centreTile != nullptr && centreTile.get() != &clicked)
        centreTile->deselect();

    const auto position = clicked.position;

    if (currentSample == nullptr)
        return;

    // A second click on the chosen tile plays the pad again without loading anything.
    if (position == selectedPosition)
    {
        currentSample->onAuditionRequested.call (&ownerTag);
        currentSample->onPlayed.call (&ownerTag);
        return;
    }

    if (position == -2)
        return;

    if (position == -1)
    {
        if (backup != nullptr)
        {
            busy = true;
            // Reset when the block ends, so that just the colour changes made during the restore
            // are kept from the strip.
            const juce::ScopedValueSetter<bool> trying (tryingSample, true);
            data::ScopedTransaction transaction (&undoManager, "Set similar Sample");
            model::PadAssignment::restore (*currentSample, *backup);
        }
    }
    else
    {
        const auto* record = map.getLibrarySample (clicked.getMapSampleIndex());
        if (record != nullptr)
        {
            // Refreshed when leaving the pad's own sample, which keeps edits made since the
            // search. Going from one neighbour to another must not do this, or the backup would
            // hold a neighbour instead.
            if (selectedPosition == -1)
                backupCurrentSample (*currentSample);

            // Set before the assignment, so that the finished load finds it and does not search
            // again.
            busy = true;
            const juce::ScopedValueSetter<bool> trying (tryingSample, true);
            data::ScopedTransaction transaction (&undoManager, "Set similar Sample");
            map.assignSampleToDrum (*currentSample, *record, clicked.getMapSampleIndex(), &ownerTag);
        }
    }

    selectedPosition = position;
}

void SimilarSamplesView::mouseUp (const juce::MouseEvent& event)
{
    if (event.originalComponent != header.get() && ! header->isParentOf (event.originalComponent))
        return;

    // In mouseUp() the modifiers still include the button being released.
    if (! event.mods.isLeftButtonDown())
    {
        staggeredGrowth = ! staggeredGrowth;
        return;
    }

    // The release point is converted to panel coordinates, so a press that is dragged off the
    // header does not toggle the panel.
    if (header->getBounds().contains (event.getEventRelativeTo (this).position.toInt()))
        showValue.setValue (! static_cast<bool> (showValue.getValue()), &broadcastSender);
}

void SimilarSamplesView::paint (juce::Graphics& g)
{
    g.setColour (stripColour);
    g.fillRect (0, 0, getWidth(), similarStripHeight);
}

void SimilarSamplesView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    header->setBounds (0, headerTop, w, headerHeight);
    const auto hy = header->getY();
    const auto hh = header->getHeight();
    indicator->setBounds (w - indicatorSize, hy + (hh - indicatorSize) / 2, indicatorSize, indicatorSize);
    iconButton->setBounds (2, hy + (hh - iconSize) / 2, iconSize, iconSize);
    // The column slides in from the left: at width 60 an open amount of 0.25 puts it at -45. At 0
    // it lies wholly outside the panel, which clips it.
    tileArea.setBounds (static_cast<int> (static_cast<float> (-w) + static_cast<float> (w) * openAmount.getValue()), hy + hh, w,
                        std::max (0, h - (hy + hh)));
    layoutTiles();
}

void SimilarSamplesView::layoutTiles()
{
    const auto aw = tileArea.getWidth();
    const auto ah = tileArea.getHeight();
    auto side = std::min (getWidth(), getHeight());
    auto gap = tileGap;

    // Room is reserved for the centre and all ten neighbours, however many were found. With side
    // 60 they need 780: a height of 700 reduces the gap to (700 - 660) / 10 = 4, while 600 gives
    // -6, so the gap becomes 0 and the side 600 / 11 = 54.
    if ((numNeighbours + 1) * side + tileGap * numNeighbours > ah)
    {
        gap = (ah - (numNeighbours + 1) * side) / numNeighbours;
        if (gap < 0)
        {
            gap = 0;
            side = ah / (numNeighbours + 1);
        }
    }

    const juce::Rectangle<int> centre (aw / 2 - side / 2, ah / 2 - side / 2, side, side);
    if (centreTile != nullptr)
        centreTile->setBounds (centre);
    // The spinner stands where the centre tile does.
    spinner->setBounds (centre);

    const auto count = static_cast<int> (similarTiles.size());
    const auto appear = appearAmount.getValue();

    for (size_t p = 0; p < similarTiles.size(); ++p)
    {
        const auto rank = signedRank (p);
        const auto distance = std::abs (rank);
        auto growth = 1.0f;

        if (staggeredGrowth && appear < 1.0f)
        {
            // Nearer tiles start first. With ten tiles the divisor is ceil (4.5) = 5, so halfway
            // through, distance 1 is at 1.0 and distance 3 at 1 - 2 / 5 = 0.6. A single tile would
            // make the divisor 0 and is handled apart.
            const auto raw = count == 1 ? 2.0f * appear
                                        : 2.0f * appear - static_cast<float> (distance - 1) / std::ceil (0.5f * static_cast<float> (count - 1));
            growth = juce::jlimit (0.0f, 1.0f, raw);
        }

        const auto size = static_cast<int> (growth * static_cast<float> (side));
        // Positive ranks lie above the centre, as y grows downwards. Growing tiles also drift
        // outwards: with height 800, side 60 and gap 12, rank 2 moves from 270 to 256.
        const auto centreY = juce::roundToInt (static_cast<float> (ah / 2)
                                               - (0.9f + 0.1f * growth) * static_cast<float> (side + gap) * static_cast<float> (rank));
        auto& tile = *similarTiles[p];
        tile.setBounds (aw / 2 - size / 2, centreY - size / 2, size, size);
        // Comes after setBounds(), since the square is computed from the tile's current size. The
        // farthest tiles, at distance 5, get 0.75.
        tile.setScale (1.0f - scaleStep * static_cast<float> (distance));
    }
}
} // namespace view
