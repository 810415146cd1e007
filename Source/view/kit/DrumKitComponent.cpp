/*
 * Builds the drum kit panel: one pad component per slot of the active layout, header buttons, a
 * title, and a details view that follows the selection. Control mostly runs through subscriptions
 * to the kit, application and settings: a button writes a value, and a callback on that value
 * updates the display. A layout change adds or removes pads at the end of the list and then lays
 * everything out again in row or grid style. A separate set of watches counts low-quality samples
 * to show or hide the download button. Searching for map colours runs in the background and
 * depends on the current map.
 */
#include "DrumKitComponent.h"

#include "PadIcons.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/DrumKit.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "model/analysis/LibraryData.h"
#include "model/map/KitFromMap.h"
#include "model/map/Map.h"
#include "view/PopupLookAndFeel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "DrumSampleDetailsView.h"
#include "QuarnMapSampleDetailsView.h"
#include "view/toolkit/CloudSampleQuality.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/HelpSubSection.h"

namespace view
{
namespace
{
// Width the row-style title leaves free, half on each side. At a width of 1000 the title is 312
// wide and runs from x = 344 to 656.
constexpr int rowHeaderWidth = 688;
constexpr int gridDetailsHeight = 248;
constexpr int gridKitMaxHeight = 420;
// The grid-style kit never starts above this line, which keeps it 6 pixels below the details view.
constexpr int gridMinTop = 254;
constexpr int generalMidiId = 3;
// Category ids outside 0 to 3 fall back to 0 in changeCategoryConfig().
constexpr int numCategoryConfigs = 4;
constexpr int colourProgressWidth = 120;
constexpr int colourProgressInset = 5;
constexpr float triggerFlashSeconds = 0.3f;

juce::Colour brightened (juce::uint32 colour)
{
    const juce::Colour c (colour);
    // Shrinks each channel's distance to 255 by a factor of 1.05, so the result cannot overflow.
    // 100 becomes 255 - 147 = 108, 0 becomes 13, and 255 stays as it is. Alpha is passed through
    // unchanged.
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / 1.05f)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

void setOutlines (IconButton& button, juce::uint32 on, juce::uint32 off)
{
    button.setOutlineColours (juce::Colour (on), juce::Colour (off), brightened (on), brightened (off));
}
} // namespace

DrumKitComponent::DrumKitComponent (model::DrumKit& kitToShow, model::Application& applicationToUse, model::Settings& settingsToUse,
                                    data::UndoManager& undoManagerToUse, juce::AudioThumbnailCache& thumbnailCacheToUse,
                                    audio::SampleBufferLoader& loader)
    : kit (kitToShow), application (applicationToUse), settings (settingsToUse), undoManager (undoManagerToUse),
      thumbnailCache (thumbnailCacheToUse), sampleBufferLoader (loader)
{
    data::assertMessageThread();
    // Registers this component's callbacks; the same address goes along as the second argument
    // when it writes to kit, settings or application values.
    auto* token = &ownerTag;
    const auto& style = *Style::getInstance();

    // Being opaque obliges paint() to cover the whole area, which its opening fillAll() does.
    setOpaque (true);
    setTitle ("Drum kit");
    shadower = std::make_unique<juce::DropShadower> (style.getDropShadow (1.0f));
    shadower->setOwner (this);
    triggerFlash.setValue (0.0f);
    // Clicks on the label reach mouseUp() here, which opens the advanced menu. The destructor
    // removes the listener again.
    titleLabel.addMouseListener (this, true);

    kit.watchChildrenOfType<model::Sample> (
        subscriptions,
        [this] (model::Sample* sample)
        {
            // The map-select slot never gets a pad, and slots beyond the active layout wait until
            // rebuildPads() grows the list.
            const auto index = kit.indexOfChildOfType<model::Sample> (sample);
            if (index != model::DrumKit::mapSelectPad && index < padCount)
                addPad (sample);
        },
        [this] (model::Sample* sample) { removePad (sample); }, token);
    kit.activeDrumLayout.addCallback (subscriptions, [this] (juce::var&) { rebuildPads(); }, token);
    application.watchChildrenOfType<model::Map> (
        subscriptions,
        [this] (model::Map* map)
        {
            // Colours found on another map would be wrong on this one.
            cancelColourAnalysis();
            currentMap = map;
        },
        [this] (model::Map*)
        {
            // The analysis was started on this map, so it is cancelled before the pointer is
            // cleared. newKit() and setSamplesToMapColours() do nothing while the pointer is null.
            cancelColourAnalysis();
            currentMap = nullptr;
        },
        token);

    colourProgress.setColours (juce::Colour (style::colours::panel::body), juce::Colour (style::colours::outline::normal));
    // Added hidden; the first progress report makes it visible.
    addChildComponent (colourProgress);
    colourAnalysis.onProgress ([this] (double fraction)
                               {
                                   // Visibility is read before setVisible(), so the first report
                                   // after the bar was hidden passes false and later ones pass
                                   // true.
                                   colourProgress.setProgress ((float) fraction, colourProgress.isVisible());
                                   colourProgress.setVisible (true);
                               });

    drumSampleDetails = std::make_unique<DrumSampleDetailsView> (kit, application, undoManager);
    mapSampleDetails = std::make_unique<QuarnMapSampleDetailsView> (kit, application, undoManager);
    mapSampleDetails->getMapControls().setSettings (&settings);
    // Both views start hidden and share the same bounds; updateDetailsVisibility() shows at most
    // one of them.
    addChildComponent (*drumSampleDetails);
    addChildComponent (*mapSampleDetails);

    newKitButton = std::make_unique<Button> ("New Kit", false, "Create a new drum kit from samples");
    newKitButton->setShape (1);
    newKitButton->setTitle ("New Kit");
    addAndMakeVisible (*newKitButton);
    newKitButton->addOnClick (subscriptions, [this] (bool) { newKit(); });
    newKitButton->addOnHoverChanged (subscriptions, [this] (bool hovered) { kit.hilightDrumCategories.setValue (hovered, &ownerTag); });

    categorySelect = std::make_unique<DropDownSelect> (0, 1, "Change category configuration for 'New Kit'");
    categorySelect->setTitle ("New Kit categories");
    for (const auto id : kit.categoryLayoutIds)
    {
        // Ids without a category layout are left out of the list. A missing description only
        // leaves that entry's description empty.
        const auto found = kit.categoryLayouts.find (id);
        if (found == kit.categoryLayouts.end())
            continue;
        const auto description = kit.layoutDescriptions.find (id);
        categorySelect->addItem (juce::String (found->second.name), id,
                                 description != kit.layoutDescriptions.end() ? description->second : juce::String());
    }
    addAndMakeVisible (*categorySelect);
    categorySelect->addOnChange (subscriptions, [this] (int id) { changeCategoryConfig (id); }, token);

    kit.newKitCategoryConfig.addCallback (subscriptions, [this] (juce::var& v) { showCategoryConfig (v); }, token);
    kit.activeDrumLayout.addCallback (subscriptions, [this] (juce::var& v) { updateGeneralMidiEntry (v); }, token);
    kit.selectedDrums.addCallback (subscriptions, [this] (juce::var& v) { updateDetailsVisibility (v); }, token);

    createHeaderButtons();

    titleLabel.setFont (style::fonts::panel (16.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setTitle ("Drum kit title");
    kit.name.addCallback (subscriptions, [this] (juce::var& v) { updateTitle (v); }, token);
    addAndMakeVisible (titleLabel);
    // The embed and trigger buttons lie on top of the title's left end. The label is added after
    // them, so without this it would cover them and take their clicks.
    titleLabel.toBack();

    // Registered after createHeaderButtons(), because both handlers can reach
    // updateDownloadButton(), which dereferences the download button.
    kit.watchChildrenOfType<model::Sample> (
        subscriptions, [this] (model::Sample* sample) { watchQuality (sample); }, [this] (model::Sample* sample) { unwatchQuality (sample); },
        token);
}

DrumKitComponent::~DrumKitComponent()
{
    // These callbacks capture this, and the quality callback also looks itself up in
    // lowQualityWatches. Dropping them here ends them while the members they use still exist.
    lowQualityWatches.clear();
    subscriptions.clear();
    titleLabel.removeMouseListener (this);
}

// Creates the buttons first and subscribes to the values behind them last, since those callbacks
// dereference the buttons.
void DrumKitComponent::createHeaderButtons()
{
    auto* token = &ownerTag;

    clearAllButton = std::make_unique<IconButton> (makePadIcon (PadIcon::clearAll, false), "Clear all slots in the drum kit");
    clearAllButton->setToggleable (false);
    clearAllButton->setTitle ("Clear All");
    setOutlines (*clearAllButton, style::colours::outline::normal, style::colours::text::primary);
    addAndMakeVisible (*clearAllButton);
    clearAllButton->addOnClick (subscriptions, [this] (bool clicked)
    {
        if (clicked)
            kit.clearAllDrums (true);
    });
    clearAllButton->addOnHoverChanged (subscriptions, [this] (bool hovered) { kit.hilightToClear.setValue (hovered, &ownerTag); });

    embedButton = std::make_unique<IconButton> (makePadIcon (PadIcon::embed, false), "Embed sample audio into DAW project.");
    embedButton->setTitle ("Embed samples");
    setOutlines (*embedButton, style::colours::outline::normal, style::colours::text::dim);
    // The off state is filled with a fully transparent colour, so only the outline remains.
    embedButton->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (0x00000000), brightened (style::colours::icon::normal), juce::Colour (0x00000000));
    embedButton->removeShadows();
    addAndMakeVisible (*embedButton);
    // Embedding is a setting and is written to disk on each click, unlike select-on-trigger, which
    // is only set on the kit.
    embedButton->addOnClick (subscriptions, [this] (bool state)
    {
        settings.embedAudioInSave.setValue (state, &ownerTag);
        settings.saveToDisk();
    });

    selectOnTriggerButton = std::make_unique<IconButton> (makePadIcon (PadIcon::selectOnTrigger, false), "Select Drum on MIDI trigger.");
    selectOnTriggerButton->setTitle ("Select on MIDI trigger");
    setOutlines (*selectOnTriggerButton, style::colours::text::primary, style::colours::text::dim);
    selectOnTriggerButton->removeShadows();
    addAndMakeVisible (*selectOnTriggerButton);
    selectOnTriggerButton->addOnClick (subscriptions, [this] (bool state) { kit.selectOnTrigger.setValue (state, &ownerTag); });

    downloadHighQualityButton = std::make_unique<IconButton> (makePadIcon (PadIcon::download, false), "Download all samples as High Quality");
    downloadHighQualityButton->setToggleable (false);
    downloadHighQualityButton->setTitle ("Download High Quality");
    setOutlines (*downloadHighQualityButton, style::colours::outline::normal, style::colours::text::primary);
    // Stays hidden until updateDownloadButton() finds at least one low-quality sample.
    addChildComponent (*downloadHighQualityButton);
    downloadHighQualityButton->addOnClick (subscriptions, [this] (bool clicked)
    {
        if (clicked)
            downloadAllHighQuality();
    });
    downloadHighQualityButton->addOnHoverChanged (subscriptions,
                                                  [this] (bool hovered) { kit.hilightToDownloadHq.setValue (hovered, &ownerTag); });

    // The opposite direction of the click handlers: a value changed elsewhere is mirrored in the
    // button's toggle state.
    settings.embedAudioInSave.addCallback (subscriptions, [this] (juce::var& v) { embedButton->setToggleState (static_cast<bool> (v), true, false); }, token);
    kit.selectOnTrigger.addCallback (subscriptions,
                                     [this] (juce::var& v) { selectOnTriggerButton->setToggleState (static_cast<bool> (v), true, false); }, token);
    kit.onSelectedByTrigger.addToHandleList (subscriptions, [this] { flashSelectOnTrigger(); }, token);
}

// The index is a position in the pad list; an index outside it, negative ones included, gives
// null.
DrumComponent* DrumKitComponent::getPad (int index) const
{
    return index >= 0 && index < (int) pads.size() ? pads[(size_t) index].get() : nullptr;
}

juce::Component& DrumKitComponent::getDrumSampleDetails() noexcept
{
    return *drumSampleDetails;
}

juce::Component& DrumKitComponent::getMapSampleDetails() noexcept
{
    return *mapSampleDetails;
}

bool DrumKitComponent::isGridStyle() const
{
    return kit.getActiveLayout().gridStyle != 0;
}

//==============================================================================
void DrumKitComponent::rebuildPads()
{
    // Keeps the pads both layouts share and changes only the tail. Going from 16 to 32 pads
    // appends 16 to 31 in rising order; going back removes 31 down to 16. That keeps list position
    // equal to slot index, which layoutPads() relies on.
    const auto count = (int) kit.getActiveLayout().padCount;
    const auto held = (int) pads.size();

    for (int i = held; i < count; ++i)
        if (auto* sample = dynamic_cast<model::Sample*> (kit.getChildGroup (i)))
            addPad (sample);

    for (int i = held - 1; i >= count; --i)
        if (auto* sample = dynamic_cast<model::Sample*> (kit.getChildGroup (i)))
            removePad (sample);

    // The child watcher compares new samples with this count, so it has to match the layout just
    // applied.
    padCount = count;
    // Needed even when the count is unchanged, because the new layout can differ in columns, rows
    // or style.
    resized();
}

void DrumKitComponent::addPad (model::Sample* sample)
{
    // The pad goes to the end of the list, so callers must add samples in slot order.
    auto pad = std::make_unique<DrumComponent> (sample, &kit, &application, &undoManager, &thumbnailCache);
    addAndMakeVisible (*pad);
    pads.push_back (std::move (pad));
}

void DrumKitComponent::removePad (model::Sample* sample)
{
    // Searches by sample rather than by index, so a sample without a pad is simply ignored.
    // Erasing destroys the component and moves later pads down one position.
    const auto found = std::find_if (pads.begin(), pads.end(), [sample] (const auto& pad) { return pad->getSample() == sample; });
    if (found != pads.end())
        pads.erase (found);
}

void DrumKitComponent::layoutPads (float width, float gap, float height, float top)
{
    const auto& layout = kit.getActiveLayout();
    const auto columns = (int) layout.columns;
    const auto rows = (int) layout.rows;
    if (columns < 1 || rows < 1)
        return;

    // Horizontally there is a gap at both edges as well as between pads; vertically only between
    // rows. With width 402, gap 2 and 4 columns, a pad is (402 - 10) / 4 = 98 wide and column 1
    // starts at x = 102.
    const auto w = (width - (float) (columns + 1) * gap) / (float) columns;
    const auto h = (height - (float) (rows - 1) * gap) / (float) rows;
    const auto launchpadOrder = model::DrumKit::clampActiveLayout (static_cast<int> (kit.activeDrumLayout.getValue())) == 4;
    // The list can hold fewer pads than the layout asks for, so the smaller count bounds the loop.
    const auto count = std::min ((int) layout.padCount, (int) pads.size());

    for (int i = 0; i < count; ++i)
    {
        // Pad 0 sits bottom-left; the Launchpad layout fills two 4-column halves.
        const auto column = launchpadOrder ? (i % 4) + 4 * (i / 32) : i % columns;
        // Row 0 is at the top, so the row is counted back from the last one. In a 4 by 4 layout
        // pad 5 lands in column 1, row 2. In Launchpad order, which assumes 8 rows, pad 37 lands
        // in column 1 + 4 = 5 and row 7 - (9 % 8) = 6.
        const auto row = launchpadOrder ? 7 - ((i / 4) % 8) : rows - 1 - (i / columns);
        const auto x = gap * (float) (column + 1) + (float) column * w;
        const auto y = (float) row * h + (float) row * gap + top;
        // Positions stay fractional until here, so rounding errors do not add up across the pads.
        pads[(size_t) i]->setBounds (juce::Rectangle<float> (x, y, w, h).toNearestInt());
    }
}

void DrumKitComponent::layoutRowStyle()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto L = W - rowHeaderWidth;

    // The background ends at H - 63, 3 pixels above the details strip. The limits keep width and
    // height from going negative in a very small window.
    kitArea = { 2, std::min (1, H - 63), std::max (0, W - 4), std::max (0, H - 64) };
    newKitButton->setBounds (8, 5, 86, 28);
    categorySelect->setBounds (95, 5, 27, 28);
    categorySelect->setPopupOffsetAndWidth (-86, 200);
    clearAllButton->setBounds (126, 5, 28, 28);
    embedButton->setBounds (W / 2 - L / 2 + 1, 1, 22, 22);
    selectOnTriggerButton->setBounds (embedButton->getRight() + 5, 3, 18, 18);
    downloadHighQualityButton->setBounds (W - 8 - 28, 5, 28, 28);
    titleLabel.setBounds ((W - L) / 2, 1, L, 22);
    // The pads start below the header buttons at 38 and end at H - 70, inside the background area.
    layoutPads ((float) W, 5.0f, (float) (H - 108), 38.0f);

    // The details take the bottom 60 pixels, or the whole height if there is less.
    const auto details = juce::Rectangle<int> (0, H - std::min (H, 60), W, std::min (H, 60));
    drumSampleDetails->setBounds (details);
    mapSampleDetails->setBounds (details);
}

void DrumKitComponent::layoutGridStyle()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // Equals the larger of 254 and H - 420. At H = 800 the kit starts at 380 and is 420 high; at H
    // = 600 it starts at 254 and is 346 high.
    const auto top = H - std::min (H - gridMinTop, gridKitMaxHeight);

    drumSampleDetails->setBounds (0, 0, W, gridDetailsHeight);
    mapSampleDetails->setBounds (0, 0, W, gridDetailsHeight);
    titleLabel.setBounds (0, top - 2, W, 20);
    newKitButton->setBounds (8, top + 20, 86, 28);
    categorySelect->setBounds (95, top + 20, 27, 28);
    categorySelect->setPopupOffsetAndWidth (-86, 200);
    clearAllButton->setBounds (126, top + 20, 28, 28);
    embedButton->setBounds (4, top - 1, 20, 20);
    selectOnTriggerButton->setBounds (28, top, 16, 16);
    downloadHighQualityButton->setBounds (W - 8 - 28, top + 20, 28, 28);
    layoutPads ((float) W, 2.0f, (float) (H - (top + 50) - 2), (float) (top + 50));
    kitArea = { 0, titleLabel.getY(), W, std::max (0, H - titleLabel.getY()) };
}

void DrumKitComponent::resized()
{
    // rebuildPads() also calls this, and its subscription is registered before the constructor
    // creates these buttons.
    if (newKitButton == nullptr || clearAllButton == nullptr)
        return;

    if (isGridStyle())
        layoutGridStyle();
    else
        layoutRowStyle();
    // Comes last because the bar is placed from the title bounds that either layout has just set.
    layoutColourProgress();
}

void DrumKitComponent::layoutColourProgress()
{
    // At the title's right end, clear of the centred caption.
    auto bar = titleLabel.getBounds().reduced (colourProgressInset);
    // At most a quarter of the inset title: a 312 wide title leaves 302, giving a 75 pixel bar,
    // while a 600 wide title reaches the limit of 120.
    colourProgress.setBounds (bar.removeFromRight (juce::jmin (colourProgressWidth, bar.getWidth() / 4)));
}

void DrumKitComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
    g.setColour (juce::Colour (style::colours::panel::body));
    // kitArea comes from the last layout pass, so painting follows whichever style resized()
    // applied.
    g.fillRect (kitArea);

    const auto title = titleLabel.getBounds();
    if (isGridStyle())
    {
        g.setColour (juce::Colour (style::colours::panel::header));
        g.fillRect (kitArea.getX(), title.getY(), kitArea.getWidth(), title.getHeight());
        if (getWidth() > 0)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
            g.fillRect (0, title.getBottom() + 1, getWidth(), 1);
        }
        return;
    }

    g.setColour (juce::Colour (style::colours::panel::header));
    g.fillRect (title.getX(), title.getY(), title.getWidth(), 20);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (title.getX(), title.getY() + 21, title.getWidth(), 1);
    const auto& style = *Style::getInstance();
    style.drawVerticalDivider (g, title.getX(), title.getY(), title.getY() + 34, 1.0f);
    style.drawVerticalDivider (g, title.getRight(), title.getY(), title.getY() + 34, 1.0f);
}

//==============================================================================
void DrumKitComponent::updateTitle (const juce::var& value)
{
    const auto name = value.toString();
    titleLabel.setText ("DRUM KIT: " + (name.isEmpty() ? juce::String ("New") : name), juce::dontSendNotification);
    repaint();
}

void DrumKitComponent::updateDetailsVisibility (const juce::var& value)
{
    const auto* selection = value.getArray();
    const auto any = selection != nullptr && ! selection->isEmpty();
    // The map view appears only when the map-select slot is the sole selection. A selection that
    // contains it along with other pads shows the drum view, and an empty or non-array value hides
    // both.
    const auto mapOnly = any && selection->size() == 1 && static_cast<int> ((*selection)[0]) == model::DrumKit::mapSelectPad;

    mapSampleDetails->setVisible (mapOnly);
    drumSampleDetails->setVisible (any && ! mapOnly);
}

void DrumKitComponent::showCategoryConfig (const juce::var& value)
{
    const auto config = static_cast<int> (value);
    // The value serves as a list position here but as an item id in changeCategoryConfig(), so ids
    // and positions have to agree. -1 means no selection, which is also the result for values out
    // of range.
    if (config >= -1 && config < (int) categorySelect->getItems().size())
        categorySelect->setSelectedIndex (config, false);
    else
        categorySelect->setSelectedIndex (-1, false);
}

void DrumKitComponent::updateGeneralMidiEntry (const juce::var& value)
{
    const auto layout = static_cast<unsigned int> (static_cast<int> (value));
    // The General MIDI entry is unavailable for layouts 4 to 6. A negative value turns into a very
    // large unsigned number and leaves the entry enabled.
    categorySelect->setItemEnabled (generalMidiId, ! (layout >= 4 && layout <= 6));
    if (categorySelect->isPopupOpen())
        categorySelect->repaint();
}

void DrumKitComponent::changeCategoryConfig (int id)
{
    // Choosing the current configuration again must not clear the pads.
    if (id == static_cast<int> (kit.newKitCategoryConfig.getValue()))
        return;

    // Stays open until the function returns, so the new configuration and the clearing of the pads
    // belong to the same transaction.
    const data::ScopedTransaction transaction (&undoManager, "Change New Kit categories");
    kit.newKitCategoryConfig.setValue (id >= 0 && id < numCategoryConfigs ? id : 0, &ownerTag);
    kit.clearAllDrums (false);
}

void DrumKitComponent::newKit()
{
    if (currentMap == nullptr)
        return;
    kit.randomizeDrums (currentMap, -1, false, static_cast<bool> (settings.drumkitAutoGain.getValue()));
}

void DrumKitComponent::flashSelectOnTrigger()
{
    triggerFlash.start (1.0f, 0.0f, triggerFlashSeconds, [this] (float& v)
    {
        // v runs from 1 to 0, so the outline starts in the attention colour and fades to the
        // primary text colour. Only the on colours change; the off colours are passed as usual.
        const auto mixed = juce::Colour (style::colours::text::primary).interpolatedWith (juce::Colour (style::colours::accent::attention), v);
        selectOnTriggerButton->setOutlineColours (mixed, juce::Colour (style::colours::text::dim), mixed, brightened (style::colours::text::dim));
        selectOnTriggerButton->updateColours();
    },
    [this] (float&)
    {
        // The animation used the plain mix for the brightened on colour too, so the regular set is
        // restored at the end.
        setOutlines (*selectOnTriggerButton, style::colours::text::primary, style::colours::text::dim);
        selectOnTriggerButton->updateColours();
    });
}

//==============================================================================
void DrumKitComponent::watchQuality (model::Sample* sample)
{
    // The map-select slot is not counted, so its quality cannot bring up the download button.
    if (kit.indexOfChildOfType<model::Sample> (sample) == model::DrumKit::mapSelectPad)
        return;

    // If the sample is already watched, its old record and its share of the count go first, so it
    // is never counted twice.
    unwatchQuality (sample);
    // The record has to exist before addCallbackAndInvoke(), because the callback runs at once and
    // returns early without one.
    auto& watch = lowQualityWatches[sample];
    watch.handle = sample->quality.addCallbackAndInvoke ([this, sample] (juce::var& v)
    {
        const auto found = lowQualityWatches.find (sample);
        if (found == lowQualityWatches.end())
            return;
        const auto low = static_cast<int> (v) == 1;
        // Only a change of state moves the count: 0 to 1 adds one, 1 to 2 takes one away, and 2 to
        // 3 leaves it alone.
        if (low != found->second.isLowQuality)
        {
            lowQualityCount += low ? 1 : -1;
            found->second.isLowQuality = low;
        }
        updateDownloadButton();
    }, &ownerTag);
}

void DrumKitComponent::unwatchQuality (model::Sample* sample)
{
    const auto found = lowQualityWatches.find (sample);
    if (found == lowQualityWatches.end())
        return;

    // The record holds what was counted; the sample's current value may already have moved on.
    if (found->second.isLowQuality)
        --lowQualityCount;
    lowQualityWatches.erase (found);
    updateDownloadButton();
}

void DrumKitComponent::updateDownloadButton()
{
    downloadHighQualityButton->setVisible (lowQualityCount > 0);
}

void DrumKitComponent::downloadAllHighQuality()
{
    const data::ScopedTransaction transaction (&undoManager, "Download all as High Quality");
    const auto samples = kit.getChildrenOfType<model::Sample>();
    // Children from numPlayablePads onwards are left out.
    const auto count = std::min ((int) samples.size(), model::DrumKit::numPlayablePads);

    for (int i = 0; i < count; ++i)
    {
        auto* sample = samples[(size_t) i];
        // Samples that are not playing a preview are skipped; the upgrades of the others run
        // inside the transaction opened above.
        if (model::PadAssignment::isPlayingPreview (*sample))
            upgradeToHighQuality (*sample, kit.getSenderToken());
    }
}

//==============================================================================
juce::PopupMenu DrumKitComponent::createAdvancedMenu()
{
    // Created on first use and kept as a member, because the menus do not own it and are shown
    // after this function has returned.
    if (menuLookAndFeel == nullptr)
        menuLookAndFeel = std::make_unique<juce_look_and_feels::PopupLookAndFeel>();

    // Ticks the current output layout; with a value other than 1 or 2 neither entry is ticked.
    const auto channels = static_cast<int> (application.standaloneAudioChannelLayout.getValue());
    juce::PopupMenu outputs;
    outputs.setLookAndFeel (menuLookAndFeel.get());
    outputs.addItem (monoItem, "Mono", true, channels == 1);
    outputs.addItem (stereoItem, "Stereo", true, channels == 2);

    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLookAndFeel.get());
    menu.addSectionHeader ("Advanced options");
    menu.addSeparator();
    menu.addItem (setMapColoursItem, "Set samples to Map colours");
    menu.addSubMenu ("Audio Output Channels...", outputs);
    return menu;
}

void DrumKitComponent::performMenuItem (int id)
{
    switch (id)
    {
        case setMapColoursItem: setSamplesToMapColours(); break;
        case monoItem: application.standaloneAudioChannelLayout.setValue (1, &ownerTag); break;
        case stereoItem: application.standaloneAudioChannelLayout.setValue (2, &ownerTag); break;
        // Dismissing the menu gives id 0, which ends up here.
        default: break;
    }
}

void DrumKitComponent::setSamplesToMapColours()
{
    data::assertMessageThread();
    if (currentMap == nullptr)
        return;

    // The pads are searched on a worker; the colours are written as one step once all are found.
    showError (colourAnalysis.start (*currentMap, [this] (const juce::String& error)
    {
        // Runs on success and on failure alike, so the bar disappears either way.
        colourProgress.setVisible (false);
        showError (error);
    }));
}

void DrumKitComponent::cancelColourAnalysis()
{
    colourAnalysis.cancel();
    // Hides the bar directly instead of relying on the completion callback.
    colourProgress.setVisible (false);
}

void DrumKitComponent::mouseUp (const juce::MouseEvent& event)
{
    // As a component, this also receives mouse events of its own, so anything not made on the
    // title itself is dropped. In mouseUp the modifiers still include the button being released.
    if (event.eventComponent != &titleLabel || event.originalComponent != &titleLabel || ! event.mods.isRightButtonDown())
        return;

    createAdvancedMenu().showMenuAsync (juce::PopupMenu::Options(),
                                        [safeThis = juce::Component::SafePointer<DrumKitComponent> (this)] (int id)
                                        {
                                            // The menu is asynchronous and may close after this
                                            // component has been deleted; the safe pointer is then
                                            // null.
                                            if (safeThis != nullptr)
                                                safeThis->performMenuItem (id);
                                        });
}

void DrumKitComponent::showError (const juce::String& message)
{
    // An empty message means no error, so setSamplesToMapColours() can pass on its results
    // unchecked. Without a dialog owner the message is dropped.
    if (message.isEmpty())
        return;
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (message);
}

std::unique_ptr<HelpSection> DrumKitComponent::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("drumkit", "Drum Kit", this);

    auto newKitSection = std::make_unique<HelpSubSection> ("New Kit");
    newKitSection->addItem (std::make_unique<HelpItem> ("New Kit", newKitButton.get()));
    newKitSection->addItem (std::make_unique<HelpItem> ("New Kit Categories", categorySelect.get()));
    section->addItem (std::move (newKitSection));
    section->addItem (std::make_unique<HelpItem> ("Clear All", clearAllButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Embed Samples in DAW", embedButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Select on MIDI trigger", selectOnTriggerButton.get()));
    section->addItem (std::make_unique<HelpItem> ("Download High Quality", downloadHighQualityButton.get()));

    // The first pad supplies the help items for all pads; a kit without pads gets no pad section.
    if (! pads.empty())
    {
        auto padSection = std::make_unique<HelpSubSection> ("Drum Pad");
        padSection->addItemsFrom (*pads.front());
        section->addItem (std::move (padSection));
    }
    return section;
}
} // namespace view
