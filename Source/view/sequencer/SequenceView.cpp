/*
 * Keeps one row for each channel the clip reports and carries out the actions that span several
 * rows. A controller owns each row, and the order of the controllers, by target, is the order on
 * screen from the bottom up. Clicks come back to channelClicked(), which changes the selection,
 * publishes it to the clip and picks the context panel. Random patterns and dropped midi files go
 * through loaders that call back later, and each result is written as one undo step. The selection
 * and a pending load hold raw pointers, so removeChannel() clears both before a row goes.
 */
#include "SequenceView.h"

#include "data/DataValue.h"
#include "data/RegularFile.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/Core.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "model/SequenceGeneration.h"
#include "model/Settings.h"
#include "model/content/BrowserModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <cmath>

namespace view
{
namespace
{
constexpr int initialHeight = 458;
constexpr int bottomStripHeight = 34;
constexpr int selectorHeight = 25;
constexpr int labelHeight = 22;
constexpr int jobProgressWidth = 160;
// The labels are laid out 60 wide, so this leaves 4 pixels between a label and its selector.
constexpr int groupLabelRoom = 64;
constexpr int jobProgressHeight = 12;
// Null when the application's parent group is not a Core or the Core has no Settings child; the
// rows are then built with a null setting.
data::DataValue* findVelocitySetting (model::Application& application)
{
    auto* core = dynamic_cast<model::Core*> (application.getParentGroup());
    if (core == nullptr)
        return nullptr;
    auto* settings = core->getChildOfType<model::Settings>();
    return settings != nullptr ? &settings->sequencerAlwaysVelocityEdit : nullptr;
}

// Looks at the disk as well as the name: a folder called "beat.mid" is refused, while a regular
// file "BEAT.MID" passes because the extension is lowered first.
bool isMidiFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const juce::File file (path);
    if (! data::isRegularFile (file))
        return false;
    const auto extension = file.getFileExtension().toLowerCase();
    return extension == ".mid" || extension == ".midi";
}
} // namespace

//==============================================================================
SequenceView::ChannelController::ChannelController (model::SequenceChannel& channelToFollow, std::unique_ptr<SequenceChannel> rowToOwn)
    : channel (&channelToFollow), row (std::move (rowToOwn))
{
    // The target is copied into the controller so that sorting and highlighting need not ask the
    // model. The change message is delivered later on the message thread, so the controllers are
    // not reordered inside this callback, and several quick changes can end in a single sort.
    channel->target.addCallback (handles, [this] (juce::var& v)
                                 {
                                     target = (int) v;
                                     sendChangeMessage();
                                 },
                                 this);
}

SequenceView::ChannelController::~ChannelController()
{
    // The callback captures this controller, so it is dropped before the members it writes to are
    // destroyed.
    handles.clear();
}

void SequenceView::SelectedRows::itemSelected (SequenceChannel* row)
{
    // The row is already counted when this runs, so 1 means it is the only one selected, and only
    // then may it expand. Rows selected earlier are not told again as the count changes;
    // channelClicked() makes up for that.
    row->setSelected (true, getNumSelected() == 1);
}

void SequenceView::SelectedRows::itemDeselected (SequenceChannel* row)
{
    row->setSelected (false, false);
}

//==============================================================================
SequenceView::SequenceView (model::Application& app, model::ClipPlayer& player, model::SequenceClip& clipToShow,
                            model::DrumKit& kit, model::BrowserModel& browser, data::UndoManager& undo)
    : application (app), clipPlayer (player), clip (clipToShow), drumKit (kit), undoManager (undo)
{
    // A file drop brings no modifier keys with it, so filesDropped() asks the keyboard for its
    // present state through this function.
    isShiftDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); };
    velocitySetting = findVelocitySetting (application);

    setSize (1, initialHeight);
    setWantsKeyboardFocus (true);
    // Opaque means nothing behind the view is drawn, so paint() has to cover the whole area, which
    // its fillAll does.
    setOpaque (true);
    setTitle ("Sequencer");

    jobProgress.setColours (juce::Colour (style::colours::panel::body), juce::Colour (style::colours::outline::normal));
    addChildComponent (jobProgress);
    randomLoader.onProgress ([this] (double fraction) { showJobProgress (fraction); });
    midiReader.onProgress ([this] (double fraction) { showJobProgress (fraction); });

    transport = std::make_unique<SequencerTransportView> (application, clipPlayer, clip, &browser, &undoManager);
    contextArea = std::make_unique<SequencerContextArea> (clip, &drumKit, &browser, &undoManager);
    addAndMakeVisible (*transport);
    addAndMakeVisible (*contextArea);

    // Rows come and go only through these two callbacks, so the view needs no other code to keep
    // its controllers in step with the clip.
    clip.watchChildrenOfType<model::SequenceChannel> (
        handles, [this] (model::SequenceChannel* channel) { addChannel (*channel); },
        [this] (model::SequenceChannel* channel) { removeChannel (*channel); }, &ownerTag);

    clip.selectedChannels.addCallback (handles, [this] (juce::var& v)
                                       {
                                           const auto* array = v.getArray();
                                           // Acts only when the list has been emptied while rows
                                           // are still selected. A list that still has ids in it
                                           // leaves the rows alone, and an empty one written by
                                           // publishSelection() finds nothing selected here, so
                                           // the panel is not switched twice.
                                           if ((array == nullptr || array->isEmpty()) && selection.getNumSelected() > 0)
                                           {
                                               selection.deselectAll();
                                               contextArea->switchToPanel (SequencerContextArea::sequenceKey,
                                                                           SequencerContextArea::fromAbove);
                                           }
                                       },
                                       &ownerTag);

    drumKit.hoveredDrumIndex.addCallback (handles, [this] (juce::var& v)
                                          {
                                              const int index = (int) v;
                                              for (auto& controller : controllers)
                                                  controller->row->setHighlighted (controller->target == index);
                                          },
                                          &ownerTag);

    styleSequencerLabel (stepLabel, "Step Size");
    addAndMakeVisible (stepLabel);
    stepSelector = std::make_unique<RadioButtonGroup<int>> (std::vector<RadioButtonGroup<int>::Option> {
        { "16t", "16th triplets", 12, 30 },
        { "16", "16th notes", 16, 30 },
        { "32t", "32nd triplets", 24, 30 },
        { "32", "32nd notes", 32, 30 },
        { "64", "64th notes", 64, 30 },
        { "64t", "64th triplets", 48, 30 } });
    stepSelector->bind (&clip.stepResolution, &undoManager, "Step Resolution");
    // Six buttons of 30 and 5 pixels more make 185; the mirror group's 128 is 35 + 3 × 30 and 3
    // more. Both sizes are fixed, so they have to be changed along with the options, and resized()
    // builds its layout on them.
    stepSelector->setSize (6 * 30 + 5, selectorHeight);
    addAndMakeVisible (*stepSelector);

    styleSequencerLabel (mirrorLabel, "Mirror Edit");
    mirrorLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (mirrorLabel);
    mirrorSelector = std::make_unique<RadioButtonGroup<int>> (std::vector<RadioButtonGroup<int>::Option> {
        { "OFF", "Mirror Edit off", 0, 35 },
        { "1", "Mirror every beat", 1, 30 },
        { "2", "Mirror every 2 beats", 2, 30 },
        { "4", "Mirror every 4 beats", 4, 30 } });
    mirrorSelector->bind (&clip.mirrorEdit, &undoManager, "Set Mirror Edit");
    mirrorSelector->setSize (128, selectorHeight);
    addAndMakeVisible (*mirrorSelector);

    addChildComponent (dropOverlay);
}

SequenceView::~SequenceView()
{
    // The callbacks go first, so that no model change reaches a view being taken down. The
    // selection is emptied while the rows still exist, because deselecting calls setSelected() on
    // each of them; only then may the controllers destroy them.
    handles.clear();
    selection.deselectAll();
    controllers.clear();
}

//==============================================================================
void SequenceView::addChannel (model::SequenceChannel& channel)
{
    auto row = std::make_unique<SequenceChannel> (*this, channel, clipPlayer, clip, drumKit, velocitySetting, &undoManager);
    row->addChangeListener (this);
    addAndMakeVisible (*row);
    // The new row was added above the existing children, so the overlay is raised again to cover
    // it during a file drag.
    dropOverlay.toFront (false);
    // A row that arrives during a random load has missed showRandomLoadBusy(), so it takes the
    // present state here.
    row->showRandomizeBusy (pendingRandomLoad.has_value());
    auto controller = std::make_unique<ChannelController> (channel, std::move (row));
    controller->addChangeListener (this);
    controllers.push_back (std::move (controller));
    sortChannels (false);
    layOutRows();
}

void SequenceView::removeChannel (model::SequenceChannel& channel)
{
    const auto found = std::find_if (controllers.begin(), controllers.end(),
                                     [&channel] (const auto& controller) { return controller->channel == &channel; });
    if (found == controllers.end())
        return;

    // The channel's place in the pending load is set to null rather than erased, because targets
    // and picks are matched by index. With targets {A, B}, removing A leaves {null, B} and B still
    // gets the second pick. Once no target is left, the whole load is dropped.
    if (pendingRandomLoad.has_value())
    {
        auto& targets = pendingRandomLoad->targets;
        std::replace (targets.begin(), targets.end(), &channel, static_cast<model::SequenceChannel*> (nullptr));
        if (std::all_of (targets.begin(), targets.end(), [] (const auto* target) { return target == nullptr; }))
            abandonRandomLoad();
    }

    // The selection holds a raw pointer to the row and calls it on deselection, so this has to
    // come before the erase that destroys it.
    selection.deselect ((*found)->row.get());
    (*found)->row->removeChangeListener (this);
    (*found)->removeChangeListener (this);
    controllers.erase (found);
    sortChannels (false);
    layOutRows();
}

// Negative targets count as unassigned. For targets 2, -1, 0 the order is -1, 0, 2 when the flag
// is false and 0, 2, -1 when it is true; as layOutRows() fills from the bottom, the unassigned row
// lands at the bottom or at the top. The sort is stable, so channels sharing a target keep their
// order.
void SequenceView::sortChannels (bool unassignedLast)
{
    std::stable_sort (controllers.begin(), controllers.end(), [unassignedLast] (const auto& a, const auto& b)
                      {
                          if (unassignedLast && (a->target < 0) != (b->target < 0))
                              return b->target < 0;
                          return a->target < b->target;
                      });
}

SequenceChannel* SequenceView::findRow (const model::SequenceChannel& channel) const
{
    for (auto& controller : controllers)
        if (controller->channel == &channel)
            return controller->row.get();
    return nullptr;
}

std::vector<SequenceChannel*> SequenceView::getSelectedRows() const
{
    return { selection.begin(), selection.end() };
}

// Gives the row's place in the sorted controllers, or -1 for a row that is not there, null
// included. The index holds only until the next sort.
int SequenceView::indexOfRow (const SequenceChannel* row) const
{
    for (size_t i = 0; i < controllers.size(); ++i)
        if (controllers[i]->row.get() == row)
            return (int) i;
    return -1;
}

//==============================================================================
float SequenceView::rowEmphasis (float height, int numRows) noexcept
{
    if (numRows <= 0)
        return 0.0f;
    return 2.8f * juce::jlimit (0.0f, 1.0f, 1.0f - (height / (float) numRows - 20.0f) / 20.0f);
}

void SequenceView::layOutRows()
{
    const int n = (int) controllers.size();
    if (n == 0)
        return;

    const float areaHeight = (float) channelArea.getHeight();
    const float emphasis = rowEmphasis (areaHeight, n);
    float totalWeight = 0.0f;
    // A collapsed row weighs 1 and an expanded one 1 + emphasis, with the steps of the animation
    // in between. With 16 rows in 480 pixels and one fully expanded, the total is 17.4: that row
    // gets about 66.2 pixels and each of the others about 27.6.
    for (auto& controller : controllers)
        totalWeight += 1.0f + emphasis * controller->row->getExpandedAmount();

    const auto round = [] (float v) { return (int) std::nearbyint (v); };
    // Starts at the bottom edge and moves up, so the first controller is the lowest row.
    float g = (float) channelArea.getY() + areaHeight;
    for (auto& controller : controllers)
    {
        const float m = totalWeight > 0.0f ? areaHeight / totalWeight * (1.0f + emphasis * controller->row->getExpandedAmount()) : 0.0f;
        g -= m;
        const int x = round ((float) channelArea.getX());
        // The height is the difference of two rounded edges, not a rounded height, so that
        // neighbours meet and the errors do not add up. Rows of 27.59 pixels below an edge at 480
        // have edges at 452 and 425, hence heights of 28 and 27.
        controller->row->setBounds (x, round (g), round ((float) channelArea.getRight()) - x,
                                    round (g + juce::jmax (m, 0.0f)) - round (g));
    }
}

void SequenceView::resized()
{
    // The constructor's setSize() gets here before the children are built; contextArea being null
    // stops the layout from using them.
    if (getWidth() < 0 || getHeight() < 0 || contextArea == nullptr)
        return;

    const auto* style = Style::getInstance();
    const int barHeight = style->controlHeight + style->margin;
    const int w = getWidth();
    const int h = getHeight();
    const int reducedWidth = juce::jmax (0, w - 2);

    transport->setBounds (0, 0, w, barHeight);
    contextArea->setBounds (2, barHeight, reducedWidth, SequencerContextArea::areaHeight);
    // Of the 40 pixels held back, 2 lie above the rows and 2 below them; the strip takes the last
    // 36, being 34 high with 2 under it. In a very low view the height stops at 0.
    channelArea = { 2, barHeight + SequencerContextArea::areaHeight + 2, reducedWidth,
                    juce::jmax (0, h - SequencerContextArea::areaHeight - barHeight - 40) };
    layOutRows();

    // A strip too narrow for both groups (the default size with the browser open) drops the
    // labels, the mirror edit's first, rather than cut off the selectors' last buttons.
    const auto groupsRight = [&] (int stepLabelRoom, int mirrorLabelRoom)
    { return 8 + stepSelector->getWidth() + stepLabelRoom + 2 * style->margin + mirrorSelector->getWidth() + mirrorLabelRoom; };
    // With selectors 185 and 128 wide, both labels need a width of 449 plus two margins, and the
    // step label alone needs 385 plus two margins. Below that neither is shown.
    const auto mirrorLabelRoom = groupsRight (groupLabelRoom, groupLabelRoom) <= w ? groupLabelRoom : 0;
    const auto stepLabelRoom = mirrorLabelRoom > 0 || groupsRight (groupLabelRoom, 0) <= w ? groupLabelRoom : 0;
    mirrorLabel.setVisible (mirrorLabelRoom > 0);
    stepLabel.setVisible (stepLabelRoom > 0);

    bottomStrip = { 2, h - 36, reducedWidth, bottomStripHeight };
    stepGroup = { 8, bottomStrip.getY(), stepSelector->getWidth() + stepLabelRoom, bottomStripHeight };
    stepLabel.setBounds (8, h - 30, 60, labelHeight);
    // The selector is aligned to the right of its group, so when the label is dropped and the
    // group shrinks to the selector's width, the selector moves into the label's place.
    stepSelector->setTopLeftPosition (stepGroup.getRight() - stepSelector->getWidth(),
                                      stepGroup.getY() + (bottomStripHeight - selectorHeight) / 2);

    mirrorGroup = { stepGroup.getRight() + 2 * style->margin, stepGroup.getY(), mirrorSelector->getWidth() + mirrorLabelRoom, bottomStripHeight };
    mirrorLabel.setBounds (mirrorGroup.getX(), mirrorGroup.getY() + (bottomStripHeight - labelHeight) / 2, 60, labelHeight);
    mirrorSelector->setTopLeftPosition (mirrorGroup.getRight() - mirrorSelector->getWidth(),
                                        mirrorGroup.getY() + (bottomStripHeight - selectorHeight) / 2);

    dropOverlay.setBounds (getLocalBounds());
    jobProgress.setBounds (bottomStrip.reduced (style->margin, 0)
                               .removeFromRight (jobProgressWidth)
                               .withSizeKeepingCentre (jobProgressWidth, jobProgressHeight));
}

void SequenceView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
    g.setColour (juce::Colour (style::colours::panel::body));
    g.fillRect (bottomStrip);
    const auto* style = Style::getInstance();
    // The groups are two margins apart, so one margin past the first group's right edge is the
    // middle of the gap.
    for (const int x : { stepGroup.getRight() + style->margin, mirrorGroup.getRight() + style->margin })
        style->drawVerticalDivider (g, x, bottomStrip.getY() + 4, bottomStrip.getBottom() - 4, 1.0f);
}

void SequenceView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A controller reports a new target, which calls for a new order; a row reports its expansion,
    // which only changes the heights. Both end in a new layout.
    if (dynamic_cast<ChannelController*> (source) != nullptr)
        sortChannels (true);
    layOutRows();
}

//==============================================================================
void SequenceView::channelClicked (SequenceChannel& row, juce::ModifierKeys modifiers)
{
    // Taken before the selection changes: the steps below compare the counts, and the row selected
    // last is the anchor for a shift range.
    const int before = selection.getNumSelected();
    SequenceChannel* last = before > 0 ? selection.getSelectedItem (before - 1) : nullptr;

    // A click on the only selected row clears the selection, whatever keys are held.
    if (before == 1 && selection.isSelected (&row))
    {
        selection.deselect (&row);
    }
    else if (before > 0 && modifiers.isShiftDown())
    {
        // The range runs either way and only adds: from row 5 to row 2 it takes 2 to 5, and rows
        // selected before stay selected. Rows already in the selection are skipped.
        const int from = indexOfRow (last), to = indexOfRow (&row);
        if (from >= 0 && to >= 0)
            for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
                if (auto* each = controllers[(size_t) i]->row.get(); ! selection.isSelected (each))
                    selection.addToSelection (each);
    }
    else
    {
        // With shift this is reached only when nothing was selected, and it simply adds the row.
        // The command key toggles the row, and a plain click leaves it as the only one.
        selection.addToSelectionBasedOnModifiers (&row, modifiers);
    }

    const int now = selection.getNumSelected();
    // The first row was told it may expand when it was alone. It gets no new call when others join
    // it, so it is told here that it no longer may.
    if (before == 1 && now > 1 && last != nullptr && selection.isSelected (last))
        last->setSelected (true, false);
    // The other way round: a row left over when the others are deselected gets no call of its own,
    // so it is told here that it may expand again.
    if (before >= 2 && now == 1)
        selection.getSelectedItem (0)->setSelected (true, true);

    if (now >= 1)
    {
        const int position = indexOfRow (selection.getSelectedItem (now - 1));
        drumKit.selectedDrums.setValue (juce::Array<juce::var> { position }, &ownerTag);
        // The delete key arrives at keyPressed() through keyboard focus, which a component that is
        // not on screen cannot take.
        if (isShowing())
            grabKeyboardFocus();
    }
    publishSelection();
    if (now > 0)
        contextArea->switchToPanel (SequencerContextArea::channelKey, SequencerContextArea::fromBelow);
    else
        contextArea->switchToPanel (SequencerContextArea::sequenceKey, SequencerContextArea::fromAbove);
}

void SequenceView::publishSelection()
{
    juce::Array<juce::var> ids;
    for (auto* row : selection)
        ids.add ((juce::int64) row->getModelChannel().getID());
    clip.selectedChannels.setValue (ids, &ownerTag);
}

// Collects the given channel and, if asked, those of the selected rows; as a set, it holds a
// channel that is both only once. The given channel is included even when its row is not selected.
// Without includeLocked a locked channel is left out, the given one too, so the result can be
// empty and callers check for that.
std::set<model::SequenceChannel*> SequenceView::collectChannels (bool includeSelection, model::SequenceChannel& channel,
                                                                 bool includeLocked) const
{
    std::set<model::SequenceChannel*> channels;
    const auto take = [&channels, includeLocked] (model::SequenceChannel& each)
    {
        if (includeLocked || ! (bool) each.lock.getValue())
            channels.insert (&each);
    };
    if (includeSelection)
        for (auto* row : selection)
            take (row->getModelChannel());
    take (channel);
    return channels;
}

void SequenceView::setChannelsLocked (bool locked, bool includeSelection, model::SequenceChannel& channel)
{
    // Locked channels are included here, or unlocking would find nothing to unlock.
    const auto channels = collectChannels (includeSelection, channel, true);
    if (channels.empty())
        return;
    const data::ScopedTransaction step (&undoManager, locked ? "Lock Sequence Channels" : "Unlock Sequence Channels");
    for (auto* each : channels)
        each->lock.setValue (locked, &ownerTag);
}

void SequenceView::clearChannelNotes (bool includeSelection, model::SequenceChannel& channel)
{
    const auto channels = collectChannels (includeSelection, channel, false);
    // When the only channel asked for is locked, this returns before a transaction is opened, so
    // no empty undo step is made.
    if (channels.empty())
        return;
    const data::ScopedTransaction step (&undoManager, "Clear all Sequence Channel notes");
    for (auto* each : channels)
        each->clearNotes (&ownerTag);
}

void SequenceView::loadRandomSequence (bool includeSelection, model::SequenceChannel& channel)
{
    // One load at a time: clicks made while patterns are being read are ignored.
    if (pendingRandomLoad.has_value())
        return;

    const auto channels = collectChannels (includeSelection, channel, false);
    auto* core = dynamic_cast<model::Core*> (application.getParentGroup());
    auto* browser = core != nullptr ? core->getChildOfType<model::BrowserModel>() : nullptr;
    if (channels.empty() || browser == nullptr)
        return;

    // An icon that loads nothing says why.
    if (const auto refusal = model::getRandomChannelLoadRefusal ((int) clip.generatePatternOption.getValue()); refusal.isNotEmpty())
    {
        sayRandomLoadRefused (refusal);
        return;
    }

    // After an edit the browser lists its channels again beside the user's actions: the picks
    // follow once it has, for a channel still in the clip; meanwhile the load counts as begun.
    if (! browser->areChannelsListed())
    {
        if (waitingForChannels)
            return;
        waitingForChannels = true;
        showRandomLoadBusy (true);
        channelsListedHandles.clear();
        browser->whenChannelsListed (channelsListedHandles, [this, includeSelection, target = &channel]
        {
            // Cleared before the call below starts over, so that it can wait once more if the
            // channels are again not listed.
            waitingForChannels = false;
            showRandomLoadBusy (false);
            const auto live = clip.getChannels();
            const auto isLive = [&live] (model::SequenceChannel* each) { return std::find (live.begin(), live.end(), each) != live.end(); };
            // The captured pointer is only compared with the clip's present channels until it is
            // known to be among them; before that it may point to a deleted channel. The new call
            // collects the channels afresh, so it uses the selection and locks as they are by
            // then.
            if (isLive (target))
                return loadRandomSequence (includeSelection, *target);

            // The clicked channel went meanwhile: the rest of the selection still loads.
            if (includeSelection)
                for (auto* row : selection)
                    if (auto* each = &row->getModelChannel(); isLive (each))
                        return loadRandomSequence (true, *each);
        });
        return;
    }

    // The picks read the browser's content tree, which only the message thread may touch; the
    // files they name are read and parsed on the loader thread.
    PendingRandomLoad load { ++lastRandomLoadId, channels.size() > 1 ? "Load Random Sequences" : "Load Random Sequence", {} };
    model::SequenceChannelReader::Picks picks;
    juce::StringArray searchedCategories;
    for (auto* each : channels)
    {
        auto* pad = drumKit.getChildOfTypeAt<model::Sample> ((int) each->target.getValue());
        if (pad == nullptr)
            continue;
        const auto category = pad->sampleCategory.getValue().toString();
        searchedCategories.add (category);
        auto pick = browser->getRandomSequenceChannel (category);
        if (pick.channelIndex < 0 || ! pick.sequence.isValid())
            continue;
        // Both lists grow together, so a target and its pick share an index; a channel without a
        // pad or a stored match enters neither.
        load.targets.push_back (each);
        picks.push_back ({ std::move (pick.sequence), pick.channelIndex, nullptr });
    }
    // Nothing was found. The dialog names the categories searched, and if no channel had a pad
    // there are none to name, so the load ends silently.
    if (load.targets.empty())
    {
        if (! searchedCategories.isEmpty())
            sayRandomLoadRefused (model::getNoStoredChannelText (
                searchedCategories, (int) browser->contentState.getValue() == model::BrowserModel::contentDatabaseLoaded));
        return;
    }

    // Stored before the read begins, because the callback accepts a result only if this pending
    // load carries its id.
    pendingRandomLoad = std::move (load);
    showRandomLoadBusy (true);

    randomLoader.read (std::move (picks), { true, clip.lengthBeats.getValue() },
                       [this, id = pendingRandomLoad->id] (std::shared_ptr<model::SequenceChannelReader::Picks> loaded)
                       { applyRandomLoad (id, loaded); });
}

void SequenceView::sayRandomLoadRefused (const juce::String& reason)
{
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->show ({ "Load Random Sequence", reason, ConfirmationDialog::okButtons(), 0 }, [] (int) {});
}

void SequenceView::applyRandomLoad (int id, const std::shared_ptr<model::SequenceChannelReader::Picks>& picks)
{
    // Drops a result whose load was abandoned or replaced. The check is made again when a deferred
    // call comes back, so a load abandoned during the drag is not applied after it.
    if (! pendingRandomLoad.has_value() || pendingRandomLoad->id != id)
        return;

    // A drag holds its transaction open between messages: the loaded patterns wait for it to
    // end rather than slip into its undo step.
    if (undoManager.isTransactionOpen())
    {
        randomLoadApply.run ([this, id, picks] { applyRandomLoad (id, picks); });
        return;
    }

    // Moving the content out leaves the optional engaged, so reset() is what ends the load and
    // lets the next click through. It is done before the channels are written.
    const auto load = std::move (*pendingRandomLoad);
    pendingRandomLoad.reset();
    showRandomLoadBusy (false);
    hideJobProgressUnlessBusy();

    const data::ScopedTransaction step (&undoManager, load.transactionName);
    for (size_t i = 0; i < load.targets.size(); ++i)
    {
        // Targets {A, null, C} use picks 0 and 2; the entry of a removed channel is passed over
        // without shifting the rest.
        auto* target = load.targets[i];
        auto& pick = (*picks)[i];
        // A channel locked while its pattern was being read keeps its notes, as a locked one does.
        if (target == nullptr || pick.loaded == nullptr || (bool) target->lock.getValue())
            continue;
        model::loadChannelFromClip (*pick.loaded, pick.channelIndex, *target);
    }
}

void SequenceView::abandonRandomLoad()
{
    // Covers both stages, waiting for the channel list and reading. If waitingForChannels stayed
    // set, a later click that has to wait would return at once.
    channelsListedHandles.clear();
    waitingForChannels = false;
    randomLoader.cancel();
    randomLoadApply.cancel();
    pendingRandomLoad.reset();
    showRandomLoadBusy (false);
    hideJobProgressUnlessBusy();
}

void SequenceView::showJobProgress (double fraction)
{
    // Visibility is read before it is set, so the first report passes false and those that follow
    // pass true.
    jobProgress.setProgress ((float) fraction, jobProgress.isVisible());
    jobProgress.setVisible (true);
}

void SequenceView::hideJobProgressUnlessBusy()
{
    // The two loaders share one bar, so the one that finishes first must not hide it from the
    // other.
    if (! randomLoader.isRunning() && ! midiReader.isRunning())
        jobProgress.setVisible (false);
}

void SequenceView::showRandomLoadBusy (bool busy)
{
    for (auto& controller : controllers)
        controller->row->showRandomizeBusy (busy);
}

bool SequenceView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool deleteKey = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    // Only a bare delete or backspace is taken; with a modifier the key goes back unhandled, so
    // that it can reach the parent.
    if (! deleteKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const data::ScopedTransaction step (&undoManager, "Clear selected Sequencer Channels");
    // Without an open transaction nothing is cleared, yet the key still counts as handled, as it
    // does with an empty selection.
    if (! step.isOpen())
        return true;
    for (auto* row : selection)
        row->getModelChannel().clearNotes (&ownerTag);
    return true;
}

//==============================================================================
bool SequenceView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The first file alone decides, and filesDropped() likewise reads only that one.
    return ! files.isEmpty() && isMidiFile (files[0]);
}

void SequenceView::fileDragEnter (const juce::StringArray&, int, int)
{
    dropOverlay.toFront (false);
    dropOverlay.fadeIn();
}

void SequenceView::fileDragExit (const juce::StringArray&)
{
    dropOverlay.fadeOut();
}

void SequenceView::filesDropped (const juce::StringArray& files, int, int)
{
    data::assertMessageThread();
    dropOverlay.fadeOut();
    if (files.isEmpty() || ! isMidiFile (files[0]))
        return;

    const juce::File file (files[0]);
    // Read at the moment of the drop, as shift may be released by the time the file has been
    // parsed.
    const int rootNote = isShiftDown && isShiftDown() ? 35 : -1;
    midiReader.read (
        file,
        [this, name = file.getFileNameWithoutExtension(), rootNote] (std::shared_ptr<model::MidiFileReader::Read> read)
        {
            hideJobProgressUnlessBusy();
            // A file that could not be opened ends here without a message; one that opened but
            // gave an error is reported below.
            if (! read->opened)
                return;

            // A failed import keeps the clip and its name, and says why.
            if (read->message.isNotEmpty())
            {
                if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
                    dialog->showError (read->message);
                return;
            }

            // The shared pointer is captured so that the parsed file lives until this runs. Notes
            // and name change inside one transaction, so a single undo brings both back.
            midiFileApply.run ([this, read, name, rootNote]
                               {
                                   const data::ScopedTransaction step (&undoManager, "Load midi file");
                                   clip.applyMidiFile (read->file, &ownerTag, rootNote);
                                   clip.name.setValue (name, &ownerTag);
                               });
        });
}

bool SequenceView::isReadingDroppedFile() const noexcept
{
    return midiReader.isRunning();
}

//==============================================================================
std::unique_ptr<HelpSection> SequenceView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("sequencer", "Sequencer", this);

    auto header = std::make_unique<HelpSubSection> ("Header");
    header->addItemsFrom (*transport);
    section->addItem (std::move (header));

    for (auto& item : contextArea->getHelpItems())
        section->addItem (std::move (item));

    // One row stands for them all, the first controller's, which is the lowest on screen. A clip
    // without channels has no such part.
    if (! controllers.empty())
    {
        auto channel = std::make_unique<HelpSubSection> ("Channel");
        channel->addItemsFrom (*controllers.front()->row);
        section->addItem (std::move (channel));
    }

    auto settings = std::make_unique<HelpSubSection> ("Sequence Editor Settings");
    settings->addItem (std::make_unique<HelpItem> ("Step Resolution", std::vector<juce::Component*> { &stepLabel, stepSelector.get() }));
    settings->addItem (std::make_unique<HelpItem> ("Mirror Edit", std::vector<juce::Component*> { &mirrorLabel, mirrorSelector.get() }));
    section->addItem (std::move (settings));
    return section;
}
} // namespace view
