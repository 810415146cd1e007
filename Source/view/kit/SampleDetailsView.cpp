/*
 * Draws the panel with the details of the selected samples and runs its buttons. Callbacks on the
 * kit's selection, on its layout and on the open map keep it current: a selection change rebuilds
 * the list in selection, hands it to the child views and subscribes to each sample in it. Two
 * watchers turn a single selected sample into an index, which decides whether the buttons for
 * showing it on the map and on disk appear. resized picks one of two layouts, whose title, name
 * and content areas paint and subclasses then use.
 */
#include "SampleDetailsView.h"

#include "view/toolkit/DetailsIcons.h"
#include "data/BackgroundJob.h"
#include "data/UndoManager.h"
#include "model/PadAssignment.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/CloudSampleQuality.h"

namespace view
{
namespace
{
constexpr juce::uint8 bandLineAlpha = 0x1a;
constexpr float titleFontHeight = 16.0f;
constexpr int titleWidth = 130;
constexpr int detailsLargeIconSize = 28;
constexpr int stripHeight = 2;

// This table and the next hold their entries in swapped pairs; the setters receive them in the
// order 1, 0, 3, 2, which for the small buttons is normal, pressed, hover, pressed hover.
constexpr juce::uint32 downloadOutlines[] { style::colours::outline::normal, style::colours::text::primary, 0xff4e5053, 0xffd2d4d7 };
constexpr juce::uint32 smallButtonFills[] { style::colours::icon::pressed, style::colours::icon::normal, style::colours::icon::pressedHover, style::colours::icon::hover };

// Reads hexadecimal ARGB text: "ff204060" gives alpha ff, red 20, green 40 and blue 60.
juce::Colour colourOfText (const juce::String& text)
{
    return juce::Colour ((juce::uint32) text.getHexValue64());
}

std::unique_ptr<IconButton> makeSmallButton (DetailsIcon icon, const juce::String& tooltip)
{
    auto button = std::make_unique<IconButton> (makeDetailsIcon (icon), tooltip);
    button->setToggleable (false);
    button->setFillColours (juce::Colour (smallButtonFills[1]), juce::Colour (smallButtonFills[0]), juce::Colour (smallButtonFills[3]),
                            juce::Colour (smallButtonFills[2]));
    button->setOutlineColours (juce::Colours::black, juce::Colours::black, juce::Colours::black, juce::Colours::black);
    return button;
}

int nonNegative (int value)
{
    return juce::jmax (0, value);
}

bool mapHasData (const model::Map& map)
{
    const auto* element = map.getLibraryElement();
    return element != nullptr && element->hasLibraryData();
}
} // namespace

//==============================================================================
SampleDetailsView::MapSampleWatcher::MapSampleWatcher (model::DrumKit& kitToUse, model::Application& app, bool needsOpenMap)
    : kit (kitToUse), application (app), requireOpenMap (needsOpenMap)
{
    application.watchChildrenOfType<model::Map> (
        kitHandles,
        [this] (model::Map* added)
        {
            map = added;
            recompute();
        },
        [this] (model::Map*)
        {
            map = nullptr;
            recompute();
        },
        &ownerToken);
    kit.selectedDrums.addCallback (kitHandles, [this] (juce::var&) { rereadSelection(); }, &ownerToken);
}

SampleDetailsView::MapSampleWatcher::~MapSampleWatcher()
{
    sampleHandles.clear();
    kitHandles.clear();
}

// Follows the one selected sample. With no pad or several pads selected there is none, and
// recompute then gives -1. The callbacks of the former sample go first, so that its later changes
// no longer reach this watcher.
void SampleDetailsView::MapSampleWatcher::rereadSelection()
{
    sampleHandles.clear();
    sample = nullptr;
    if (const auto* pads = kit.selectedDrums.getValue().getArray(); pads != nullptr && pads->size() == 1)
        sample = kit.getChildOfTypeAt<model::Sample> ((int) pads->getFirst());

    if (sample != nullptr)
    {
        sample->libraryUuid.addCallback (sampleHandles, [this] (juce::var&) { recompute(); }, &ownerToken);
        sample->sampleIndex.addCallback (sampleHandles, [this] (juce::var&) { recompute(); }, &ownerToken);
    }
    recompute();
}

// Works out the index, with -1 for none, and reports it only when it differs. Take a sample with
// index 42 from another library than the open map's: the watcher that needs the map gives -1, the
// one that does not gives 42. Changing to another sample with the same index reports nothing, so
// listeners must not take the signal for a change of sample.
void SampleDetailsView::MapSampleWatcher::recompute()
{
    const auto old = index;
    index = -1;
    if (sample != nullptr)
    {
        const auto sampleIndex = (int) sample->sampleIndex.getValue();
        if (! requireOpenMap)
        {
            index = sampleIndex;
        }
        else if (sampleIndex != -1 && map != nullptr && mapHasData (*map))
        {
            const auto uuid = sample->libraryUuid.getValue().toString();
            // Two empty texts would compare equal, so an empty id never counts as a match.
            if (uuid.isNotEmpty() && uuid == map->library.getValue().toString())
                index = sampleIndex;
        }
    }
    if (index != old)
        onIndexChanged.call (&ownerToken);
}

//==============================================================================
SampleDetailsView::SampleDetailsView (model::DrumKit& kitToUse, model::Application& app, data::UndoManager& undo)
    : kit (kitToUse),
      application (app),
      undoManager (undo),
      titleFont (style::fonts::panel (titleFontHeight)),
      onMapWatcher (kitToUse, app, true),
      onDiskWatcher (kitToUse, app, false)
{
    data::assertMessageThread();
    setOpaque (true);

    sampleName = std::make_unique<SampleName> (application);
    sampleName->setTitle ("Sample Name");
    addAndMakeVisible (*sampleName);

    downloadButton = std::make_unique<IconButton> (makeDetailsIcon (DetailsIcon::downloadCircle), "Download High Quality sample");
    downloadButton->setToggleable (false);
    downloadButton->setOutlineColours (juce::Colour (downloadOutlines[1]), juce::Colour (downloadOutlines[0]),
                                       juce::Colour (downloadOutlines[3]), juce::Colour (downloadOutlines[2]));
    downloadButton->setFillColours (juce::Colour (downloadOutlines[1]), juce::Colour (downloadOutlines[0]),
                                    juce::Colour (downloadOutlines[3]), juce::Colour (downloadOutlines[2]));
    downloadButton->addOnClick (panelHandles, [this] (bool) { downloadHighQualityForSelection(); });
    addChildComponent (*downloadButton);

    dragBox = std::make_unique<DragSampleBox>();
    addAndMakeVisible (*dragBox);

    showOnMapButton = makeSmallButton (DetailsIcon::mapPin, "Show this sound on the sample map");
    showOnMapButton->setTitle ("Show on Map");
    showOnMapButton->addOnClick (panelHandles, [this] (bool)
                                 {
                                     // The map is looked up on each click and not captured, since
                                     // it can close or be replaced while the panel lives.
                                     if (auto* map = application.getChildOfType<model::Map>(); map != nullptr && onMapWatcher.getIndex() != -1)
                                         map->onLocateSample.call (onMapWatcher.getIndex(), &ownerToken);
                                 });
    addChildComponent (*showOnMapButton);

    showOnDiskButton = makeSmallButton (DetailsIcon::folder, "Show this sample in Explorer");
    showOnDiskButton->setTitle ("Show file on Disk");
    showOnDiskButton->addOnClick (panelHandles, [this] (bool) { revealSampleFile(); });
    addChildComponent (*showOnDiskButton);

    categoryButton = makeSmallButton (DetailsIcon::wrench, "Correct the AI category of the Sample");
    categoryButton->setTitle ("Correct Category");
    categoryButton->addOnClick (panelHandles, [this] (bool) { application.showSampleCategoryCorrectionPanel.setValue (true, &ownerToken); });
    addAndMakeVisible (*categoryButton);

    outputSelect = std::make_unique<ChannelOutputSelect> (kit, undoManager);
    addAndMakeVisible (*outputSelect);

    onMapWatcher.onIndexChanged.addToHandleList (panelHandles, [this] { updateWatcherButtons(); }, &ownerToken);
    onDiskWatcher.onIndexChanged.addToHandleList (panelHandles, [this] { updateWatcherButtons(); }, &ownerToken);
    // The watchers were constructed before these handlers were attached and report changes only,
    // so the first state is read directly.
    updateWatcherButtons();

    // Registered once the children exist, because updateSelection and onLayoutChanged use them
    // without null checks. favourite is the exception: it lives only while a map is open.
    kit.selectedDrums.addCallback (panelHandles, [this] (juce::var&) { updateSelection(); }, &ownerToken);
    kit.activeDrumLayout.addCallback (panelHandles, [this] (juce::var&) { onLayoutChanged(); }, &ownerToken);
    application.watchChildrenOfType<model::Map> (
        panelHandles,
        [this] (model::Map* map)
        {
            favourite = std::make_unique<LikeDislikeComponent> (*map);
            // A map can open long after the selection was made, so the new view is given the
            // current one, and resized gives it bounds.
            favourite->setSamples (selection);
            addAndMakeVisible (*favourite);
            resized();
        },
        [this] (model::Map*) { favourite.reset(); },
        &ownerToken);
}

SampleDetailsView::~SampleDetailsView()
{
    selectionHandles.clear();
    panelHandles.clear();
}

void SampleDetailsView::updateWatcherButtons()
{
    showOnMapButton->setVisible (onMapWatcher.getIndex() != -1);
    showOnDiskButton->setVisible (onDiskWatcher.getIndex() != -1);
}

void SampleDetailsView::onLayoutChanged()
{
    // Kept for paint, which draws its strips by it; resized reads the layout from the kit again.
    gridLayout = kit.getActiveLayout().gridStyle != 0;
    dragBox->setGridCaption (gridLayout);
    resized();
    repaint();
}

void SampleDetailsView::updateSelection()
{
    selection = kit.getSelectedSamples();

    if (selection.size() == 1)
        sampleName->setSample (selection.front());
    else if (selection.empty())
        sampleName->setSample (nullptr);
    else
        sampleName->setMultipleSelected();

    dragBox->setSamples (selection);
    if (favourite != nullptr)
        favourite->setSamples (selection);

    // Must go before subscribing again, or samples that have left the selection would still call
    // back and handles would pile up.
    selectionHandles.clear();
    if (! selection.empty())
    {
        const auto updateDownload = [this] (juce::var&)
        {
            // Each sample's callback looks at the whole selection, so one sample of quality 1 is
            // enough to show the button: with qualities 1 and 2 it is visible, and it goes when
            // the first becomes 2.
            downloadButton->setVisible (std::any_of (selection.begin(), selection.end(), [] (model::Sample* s)
                                                     { return (int) s->quality.getValue() == 1; }));
        };
        const auto updateCategory = [this] (juce::var&)
        {
            categoryButton->setEnabled (std::any_of (selection.begin(), selection.end(), [] (model::Sample* s)
                                                     { return s->samplePath.getValue().toString().isNotEmpty(); }));
        };
        for (auto* sample : selection)
        {
            sample->quality.addCallback (selectionHandles, updateDownload, &ownerToken);
            sample->sampleColour.addCallback (selectionHandles, [this] (juce::var&) { repaint(); }, &ownerToken);
            sample->samplePath.addCallback (selectionHandles, updateCategory, &ownerToken);
        }
    }
    repaint();
}

// Finds the file on disk behind a sample, or nothing if none exists. The kind of location decides
// where to look, and each branch checks the disk, so the result can be shown as it is.
std::optional<juce::File> SampleDetailsView::findFileToReveal (const model::Sample& sample)
{
    const model::ResourcePath location (sample.samplePath.getValue().toString());
    switch (location.getKind())
    {
        case model::ResourcePath::filePath:
        {
            const auto file = platform::PathText::toAbsoluteFile (location.getField (0));
            return file.has_value() && file->exists() ? file : std::nullopt;
        }
        case model::ResourcePath::packEntry:
        {
            // An extracted copy of the entry is preferred; without one the pack file itself is
            // shown.
            if (const auto extracted = location.getPackExtractFile(); extracted.existsAsFile())
                return extracted;
            const auto pack = platform::PathText::toAbsoluteFile (location.getField (1));
            return pack.has_value() && pack->existsAsFile() ? pack : std::nullopt;
        }
        case model::ResourcePath::downloadable:
        {
            const auto quality = (int) sample.quality.getValue();
            const auto local = platform::PathText::toAbsoluteFile (location.getUrlFolderPath (quality) + location.getUrlFileName (quality));
            return local.has_value() && local->existsAsFile() ? local : std::nullopt;
        }
        default: return std::nullopt;
    }
}

void SampleDetailsView::revealSampleFile()
{
    // The disk watcher has a sample only when exactly one pad is selected.
    const auto* sample = onDiskWatcher.getSample();
    if (sample == nullptr)
        return;
    // Only an existing file is handed to the file manager, as an argument of its own.
    if (const auto file = findFileToReveal (*sample))
        platform::Launcher::revealInFileManager (*file);
}

void SampleDetailsView::downloadHighQualityForSelection()
{
    if (selection.empty())
        return;
    auto& undo = application.getInstanceUndoManager();
    // Named so that it lives until the end of the method: all upgrades of the loop then fall into
    // one undo step.
    const data::ScopedTransaction step (&undo, "Download High Quality sample");
    for (auto* sample : selection)
        upgradeToHighQuality (*sample, nullptr);
}

void SampleDetailsView::setTitleText (const juce::String& text)
{
    if (text == titleText)
        return;
    titleText = text;
    repaint();
}

void SampleDetailsView::setStripColour (juce::Colour colour)
{
    stripColour = colour;
    repaint();
}

void SampleDetailsView::resized()
{
    // Both layouts are virtual, so a subclass can place its own content after calling the base.
    if (kit.getActiveLayout().gridStyle != 0)
        layoutTwoRows();
    else
        layoutSingleRow();
}

void SampleDetailsView::layoutSingleRow()
{
    const auto s = Style::getInstance()->smallIconSize;
    const auto m = Style::getInstance()->margin;
    const auto w = getWidth(), h = getHeight();
    titleArea = { w / 2 - titleWidth / 2, 4, titleWidth, 16 };
    // Leaves 344 on each side: at 1000 wide the name runs from 344 to 656, and below 688 its width
    // is 0 and not negative. The left side takes the content area, 20 to 340, the right side
    // favourite, drag box and output.
    nameArea = { 344, 24, nonNegative (w - 688), 34 };
    sampleName->setBounds (nameArea);
    showOnMapButton->setBounds (w / 2 + 65, 12 - s / 2, s, s);
    showOnDiskButton->setBounds (s + w / 2 + 68, 12 - s / 2, s, s);
    categoryButton->setBounds (nameArea.getX() + 6, titleArea.getY() + titleArea.getHeight() / 2 - s / 2 + 3, nonNegative (s - 6), nonNegative (s - 6));
    downloadButton->setBounds (nameArea.getRight() - m - detailsLargeIconSize, nameArea.getY() + (nameArea.getHeight() - detailsLargeIconSize) / 2, detailsLargeIconSize,
                               detailsLargeIconSize);
    contentArea = { 20, 2, 320, nonNegative (h - 4) };
    if (favourite != nullptr)
        favourite->setBounds (w - 270, 3, 75, nonNegative (h - 10));
    dragBox->setBounds (w - 195, 3, 75, nonNegative (h - 10));
    outputSelect->setBounds (w - 110, 3, 90, nonNegative (h - 10));
}

void SampleDetailsView::layoutTwoRows()
{
    const auto s = Style::getInstance()->smallIconSize;
    const auto m = Style::getInstance()->margin;
    const auto w = getWidth();
    titleArea = { (w - titleWidth) / 2, 2, titleWidth, s };
    nameArea = { 0, s + 2, w, 38 };
    sampleName->setBounds (nameArea);
    showOnMapButton->setBounds (titleArea.getX() + 131, 3, nonNegative (s - 2), nonNegative (s - 2));
    showOnDiskButton->setBounds (titleArea.getX() + s + 134, 3, nonNegative (s - 2), nonNegative (s - 2));
    categoryButton->setBounds (6, titleArea.getY() + titleArea.getHeight() / 2 - s / 2 + 3, nonNegative (s - 6), nonNegative (s - 6));
    downloadButton->setBounds (nameArea.getRight() - m - detailsLargeIconSize, nameArea.getY() + (nameArea.getHeight() - detailsLargeIconSize) / 2, detailsLargeIconSize,
                               detailsLargeIconSize);
    // The rows stack from s downwards: the name ends at s + 40, the content runs from s + 42 to s
    // + 152, and the bottom row starts at s + 158.
    contentArea = { w / 2 - 160, s + 42, 320, 110 };
    if (favourite != nullptr)
        favourite->setBounds (20, s + 158, 60, 54);
    dragBox->setBounds (80, s + 158, 60, 54);
    outputSelect->setBounds (w - 120, s + 158, 90, 54);
}

void SampleDetailsView::paint (juce::Graphics& g)
{
    const auto s = Style::getInstance()->smallIconSize;
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (style::colours::panel::body));

    // As wide as the name area, as high as a small icon and centred on the title. At 1000 wide in
    // the single row, x is 435 + (130 - 312) / 2 = 344, the name's left edge.
    const juce::Rectangle<int> band (titleArea.getX() + (titleArea.getWidth() - nameArea.getWidth()) / 2,
                                     titleArea.getY() + (titleArea.getHeight() - s) / 2, nameArea.getWidth(), s);
    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (band);
    if (band.getWidth() > 0)
    {
        g.setColour (juce::Colours::black.withAlpha (bandLineAlpha));
        g.fillRect (band.getX(), band.getY() + s + 1, band.getWidth(), 1);
    }

    g.setFont (titleFont);
    g.setColour (juce::Colour (style::colours::text::primary));
    g.drawText (titleText, band, juce::Justification::centred, true);

    const auto drawStrip = [this, &g] (juce::Rectangle<int> strip)
    {
        if (selection.size() < 2)
        {
            g.setColour (stripColour);
            g.fillRect (strip);
            return;
        }
        const auto n = (int) selection.size();
        auto start = 0;
        for (int i = 1; i <= n; ++i)
        {
            // Each end is rounded from the full width and the next piece starts there, so no gaps
            // or overlaps arise: 100 pixels for 3 samples end at 33, 67 and 100.
            const auto end = juce::roundToInt ((double) strip.getWidth() * i / n);
            g.setColour (colourOfText (selection[(size_t) i - 1]->sampleColour.getValue().toString()));
            g.fillRect (strip.getX() + start, strip.getY(), end - start, strip.getHeight());
            start = end;
        }
    };

    if (gridLayout)
    {
        drawStrip ({ 0, 0, w, stripHeight });
        if (! selection.empty() && model::PadAssignment::holdsSample (*selection.front()))
            drawStrip ({ 0, h - stripHeight, w, stripHeight });
    }
    else
    {
        drawStrip ({ band.getX(), 0, band.getWidth(), stripHeight });
        const auto& style = *Style::getInstance();
        style.drawVerticalDivider (g, band.getX(), 0, h, 1.0f);
        style.drawVerticalDivider (g, band.getRight(), 0, h, 1.0f);
    }
}

// Subclasses can extend this section with their own id, title and items. favourite is null while
// no map is open, and its item then gets a null component.
std::unique_ptr<HelpSection> SampleDetailsView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("sample_details_base", "sample_details_base", this);
    section->addItem (std::make_unique<HelpItem> ("Show on Map", showOnMapButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Show file on Disk", showOnDiskButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Sample Name", sampleName.get()));
    section->addItem (std::make_unique<HelpItem> ("Download High Quality", downloadButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Favorite", favourite.get()));
    section->addItem (std::make_unique<HelpItem> ("Drag drop Sample file", dragBox.get()));
    section->addItem (std::make_unique<HelpItem> ("Output Channel", outputSelect.get()));
    return section;
}
} // namespace view
