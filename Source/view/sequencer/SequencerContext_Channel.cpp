/*
 * Shows and edits the channels that are selected in the clip. The clip's list of selected ids is
 * the source: a change to it is resolved to channels, the knobs are bound to their nudge values,
 * and the first channel's pad supplies the header text and colour. The buttons act on that same
 * list, as one undo step where several channels change together. Random picks from the browser
 * take a longer path, through a wait for its listing, a file read on a job and a possible wait for
 * an open undo step. Callback handles are grouped by lifetime, so that a new selection or pad
 * drops just its own callbacks.
 */
#include "SequencerContext_Channel.h"

#include "SequencerContext_Sequence.h"
#include "SequencerIcons.h"
#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "model/content/BrowserModel.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr int clipboardWidth = 30;
constexpr int clipboardIconSize = 16;
constexpr int pickProgressHeight = 8;
constexpr int pickProgressGap = 3;
const juce::Colour headerSeparatorDark { 0x4c000000 }, headerSeparatorLight { 0x0dffffff };

std::unique_ptr<juce::Drawable> clipboardIcon (SequencerIcon which)
{
    // The outline key colour is replaced by the fill key colour, so one fill setting on the button
    // reaches the whole icon. A missing drawable is passed on as null.
    auto drawable = makeSequencerIcon (which);
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (style::colours::icon::outlineKey), juce::Colour (style::colours::icon::fillKey));
    return drawable;
}

/** The grey-to-white fills of the header and clipboard buttons. */
void setBackStyleFills (IconButton& button)
{
    button.setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
}

} // namespace

SequencerContext_Channel::SequencerContext_Channel (model::SequenceClip& clipToShow, model::DrumKit* kit,
                                                    model::BrowserModel* browserModel, data::UndoManager* undo)
    : SequencerContextBase ("Channel"),
      clip (clipToShow),
      drumKit (kit),
      browser (browserModel),
      undoManager (undo),
      pulse (*this, [this] (float) { updateAccent(); }),
      backButton (makeSequencerIcon (SequencerIcon::backArrow), "Back to Sequence"),
      cutButton (clipboardIcon (SequencerIcon::cut), "Cut notes"),
      copyButton (clipboardIcon (SequencerIcon::copy), "Copy notes"),
      pasteButton (clipboardIcon (SequencerIcon::paste), "Paste notes"),
      clearButton (makeSequencerIcon (SequencerIcon::clearDisc), "Clear the channel")
{
    setAccentColour (juce::Colours::white);
    setHeaderText ("CHANNEL: none selected");

    // Without an undo manager there is no open step to wait for, and the picks are applied
    // directly when they have been read.
    if (undoManager != nullptr)
        pickApply = std::make_unique<data::WhenNoStepOpen> (*undoManager);
    pickProgress.setColours (juce::Colour (style::colours::panel::body), juce::Colour (style::colours::outline::normal));
    addChildComponent (pickProgress);
    channelReader.onProgress ([this] (double fraction)
                              {
                                  // Visibility is read before it is set, so the first report
                                  // passes false and later ones pass true. The bar therefore
                                  // appears with the first report and not when the read starts.
                                  pickProgress.setProgress ((float) fraction, pickProgress.isVisible());
                                  pickProgress.setVisible (true);
                              });

    setBackStyleFills (backButton);
    backButton.setTitle ("Back to Sequence");
    backButton.addOnClick (panelHandles, [this] (bool) { back(); });
    addAndMakeVisible (backButton);
    // The header bottom is 2 + 20 = 22, which makes this a square of 16 pixels at (2, 3).
    backButton.setBounds (2, 3, getHeaderBottom() - 6, getHeaderBottom() - 6);

    const std::array<std::pair<IconButton*, std::function<void()>>, 3> clipboardButtons {
        { { &cutButton, [this] { cut(); } }, { &copyButton, [this] { copy(); } }, { &pasteButton, [this] { paste(); } } }
    };
    for (const auto& entry : clipboardButtons)
    {
        auto* button = entry.first;
        button->setOutlineColours (juce::Colours::white, juce::Colour (style::colours::outline::normal), brightenedBy (juce::Colour (style::colours::outline::normal), 0.05f), juce::Colour (style::colours::text::primary));
        setBackStyleFills (*button);
        button->setTitle (button->getTooltip());
        // The action is copied into the callback because the array it comes from is gone when the
        // constructor returns.
        button->addOnClick (panelHandles, [action = entry.second] (bool) { action(); });
        addAndMakeVisible (*button);
    }

    newChannelButton.setTitle ("New Channel");
    newChannelButton.addOnClick (panelHandles, [this] (bool) { newChannel(); });
    addAndMakeVisible (newChannelButton);

    clearButton.setOutlineColours (brightenedBy (juce::Colour (style::colours::text::primary), 0.05f), juce::Colour (style::colours::outline::normal), brightenedBy (juce::Colour (style::colours::outline::normal), 0.05f), juce::Colour (style::colours::text::primary));
    clearButton.setTitle ("Clear the channel");
    clearButton.addOnClick (panelHandles, [this] (bool) { clearChannels(); });
    addAndMakeVisible (clearButton);

    generationType.setTitle ("Pattern generation type");
    generationType.addItems (sequencerGenerationTypes());
    generationType.addOnChange (panelHandles, [this] (int id) { chooseGenerationType (id); }, &ownerTag);
    // This is the other half of the binding: the selector writes the option to the clip, and a
    // change of the clip's option comes back here to update the selector and the button.
    clip.generatePatternOption.addCallback (
        panelHandles,
        [this] (juce::var& v)
        {
            generationType.setSelectedId ((int) v, false);
            generationType.repaint();
            updateNewChannelButton();
        },
        &ownerTag);
    // The button's caption and enabled state depend on what the browser has loaded, so they are
    // worked out again when that state changes.
    if (browser != nullptr)
        browser->contentState.addCallback (contentStateHandles, [this] (juce::var&) { updateNewChannelButton(); }, &ownerTag);
    addAndMakeVisible (generationType);

    nudgeKnob.setTitle ("Nudge");
    nudgeKnob.setLabelText ("Nudge");
    nudgeKnob.setBipolar (true);
    nudgeKnob.setValueToTextFunction ([] (float v) { return nudgeText (v); });
    nudgeKnob.setArcColour (juce::Colour (style::colours::accent::attention));
    addAndMakeVisible (nudgeKnob);

    nudgeMultiKnob.setTitle ("Nudge all selected channels");
    nudgeMultiKnob.setLabelText ("Nudge");
    nudgeMultiKnob.setArcColour (juce::Colours::white);
    // Added hidden, since it shares its place with the single knob and appears when two or more
    // channels are selected.
    addChildComponent (nudgeMultiKnob);

    styleSequencerLabel (rotateLabel, "Rotate");
    rotateLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (rotateLabel);
    setUpRotateButton (rotateLeft, 1, SequencerIcon::chevronLeft);
    rotateLeft.setTitle ("Rotate channel left");
    rotateLeft.addOnClick (panelHandles, [this] (bool) { rotate (false); });
    addAndMakeVisible (rotateLeft);
    setUpRotateButton (rotateRight, 2, SequencerIcon::chevronRight);
    rotateRight.setTitle ("Rotate channel right");
    rotateRight.addOnClick (panelHandles, [this] (bool) { rotate (true); });
    addAndMakeVisible (rotateRight);

    // Registered after the knobs, buttons and labels have been set up, because a selection change
    // alters many of them.
    clip.selectedChannels.addCallback (panelHandles, [this] (juce::var& ids) { selectionChanged (ids); }, &ownerTag);
    // The pulse follows the clip's record value and calls back into updateAccent, which tints the
    // accent strip.
    pulse.follow (clip.record, &ownerTag);
}

SequencerContext_Channel::~SequencerContext_Channel()
{
    // The callbacks capture this panel, so they are dropped before any member goes. The knobs are
    // then detached from nudge values that belong to the channels and not to this panel.
    panelHandles.clear();
    selectionHandles.clear();
    padHandles.clear();
    contentStateHandles.clear();
    nudgeKnob.attachToDataValue (nullptr, nullptr);
    nudgeMultiKnob.clearDataValues();
}

//==============================================================================
void SequencerContext_Channel::resized()
{
    const int m = Style::getInstance()->margin;
    const int header = getHeaderBottom();
    const int available = juce::jmax (0, getHeight() - header);
    // The sections are centred in the space below the header: at height 98 there are 76 pixels
    // left, so a section 66 high starts at 22 + 5 = 27.
    const int top = header + (available - sectionHeight) / 2;

    generationSection = { 0, top, generationWidth, sectionHeight };
    // The margin cancels out here, and the column of 180 is centred in the section of 200, at x
    // 10.
    const int x0 = m + (generationWidth - 2 * m) / 2 - columnWidth / 2;
    newChannelButton.setBounds (x0, top, 154, rowHeight);
    newChannelButton.setCornerRadius (11.0f);
    // The button of 154, a gap of 4 and this square of 22 add up to the column width of 180, so
    // the row lines up with the selector below it.
    clearButton.setBounds (x0 + 158, top, rowHeight, rowHeight);
    generationType.setBounds (x0, top + rowHeight, columnWidth, rowHeight);
    pickProgress.setBounds (x0, generationType.getBottom() + pickProgressGap, columnWidth, pickProgressHeight);

    clipboardSection = { generationWidth, top, clipboardWidth, sectionHeight };
    const int clipX = generationWidth + 3 + m / 2;
    // The three icons are 22 pixels apart, which leaves 6 between icons of 16. The last one ends
    // at 63 of the section's 66 pixels.
    cutButton.setBounds (clipX, top + 3, clipboardIconSize, clipboardIconSize);
    copyButton.setBounds (clipX, top + 25, clipboardIconSize, clipboardIconSize);
    pasteButton.setBounds (clipX, top + 47, clipboardIconSize, clipboardIconSize);

    const int nudgeX = generationWidth + clipboardWidth;
    nudgeSection = { nudgeX, top, 2 * m + 50, sectionHeight };
    // The knob is 50 wide in a section of 50 plus two margins, so the sum comes to one margin from
    // the section's left edge.
    nudgeKnob.setBounds (nudgeX + (nudgeSection.getWidth() - 2 * m) / 2 + m - 25, header + available / 2 - 24, 50, 49);
    // Both knobs use the same rectangle because one replaces the other when the size of the
    // selection changes.
    nudgeMultiKnob.setBounds (nudgeKnob.getBounds());

    const auto k = nudgeKnob.getBounds();
    // The rotate group is placed from the knob's bounds, so it has to be laid out after the knob
    // and moves along with it.
    rotateLabel.setBounds (k.getRight() + m, k.getBottom() - 10, 70, 10);
    // The buttons cover 8 to 34 and 36 to 62 of the label's 70 pixels, which centres the pair
    // above the text.
    rotateLeft.setBounds (rotateLabel.getX() + 8, rotateLabel.getY() - 32, 26, rowHeight);
    rotateRight.setBounds (rotateLabel.getX() + 36, rotateLabel.getY() - 32, 26, rowHeight);
    for (auto* button : { &rotateLeft, &rotateRight })
        button->setCornerRadius (5.0f);
}

void SequencerContext_Channel::paint (juce::Graphics& g)
{
    SequencerContextBase::paint (g);

    // A dark and a light line side by side form a groove between the back button and the title.
    // With the button ending at x 18, they are at 22 and 23.
    const int separatorX = backButton.getRight() + 4;
    g.setColour (headerSeparatorDark);
    g.fillRect (separatorX, 2, 1, 19);
    g.setColour (headerSeparatorLight);
    g.fillRect (separatorX + 1, 2, 1, 19);

    // drawDividerColumn paints in the current colour, so this one call serves all the dividers
    // below. Their positions come from the sections that resized() stored.
    g.setColour (juce::Colour (style::colours::background::dark));
    drawDividerColumn (g, generationSection.getRight());
    drawDividerColumn (g, clipboardSection.getRight());
    drawDividerColumn (g, nudgeSection.getRight());
    // The rotate group closes with a divider too, so the band reads as a row of boxes.
    drawDividerColumn (g, rotateLabel.getRight() + Style::getInstance()->margin);
}

std::vector<std::unique_ptr<HelpItem_Base>> SequencerContext_Channel::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Generate", std::vector<juce::Component*> { &newChannelButton, &generationType }));
    items.push_back (std::make_unique<HelpItem> ("Clear", &clearButton));
    items.push_back (std::make_unique<HelpItem> ("Copy-Paste", std::vector<juce::Component*> { &cutButton, &copyButton, &pasteButton }));
    items.push_back (std::make_unique<HelpItem> ("Nudge", std::vector<juce::Component*> { &nudgeKnob, &nudgeMultiKnob }));
    return items;
}

juce::String SequencerContext_Channel::nudgeText (float value)
{
    // The value is a fraction shown with one decimal: 0.125 becomes "12.5%".
    return juce::String (value * 100.0f, 1) + "%";
}

//==============================================================================
void SequencerContext_Channel::selectionChanged (const juce::var& ids)
{
    // The list is rebuilt from nothing in the order of the ids, so the first id decides which
    // channel is at the front. A value that is not an array, or a clip without a registry, leaves
    // the selection empty.
    selectedChannels.clear();
    auto* registry = clip.getRegistry();
    if (const auto* array = ids.getArray(); array != nullptr && registry != nullptr)
    {
        for (const auto& id : *array)
        {
            const auto number = (juce::int64) id;
            // A negative id has to be skipped before the cast, because -1 would turn into a huge
            // unsigned id.
            if (number < 0)
                continue;
            // An id that the registry cannot resolve to a channel is left out, so the list holds
            // no null pointers and the other methods need no check for them.
            if (auto* channel = registry->find<model::SequenceChannel> ((std::uint64_t) number))
                selectedChannels.push_back (channel);
        }
    }
    rebuildForSelection();
}

void SequencerContext_Channel::rebuildForSelection()
{
    // The callback on the previous first channel is dropped before a new one is added, or a change
    // of that channel's target would still move the panel to its pad.
    selectionHandles.clear();
    currentCategory.clear();

    if (selectedChannels.empty())
    {
        nudgeKnob.setEnabled (false);
        nudgeKnob.setArcColour (juce::Colours::white);
        // With nothing selected both knobs let go of their values, so neither can write to a
        // channel that was selected before.
        nudgeKnob.attachToDataValue (nullptr, nullptr);
        nudgeMultiKnob.clearDataValues();
        nudgeKnob.setVisible (true);
        nudgeMultiKnob.setVisible (false);
        followPad (nullptr);
        return;
    }

    // The first selected channel stands for the whole selection: its target chooses the pad to
    // follow. The other channels take part through the knob for several values.
    auto* first = selectedChannels.front();
    first->target.addCallback (
        selectionHandles,
        [this] (juce::var& v)
        {
            const int target = (int) v;
            // The target is an index among the kit's samples. A negative target, or no kit, means
            // that there is no pad to follow.
            followPad (target < 0 || drumKit == nullptr ? nullptr : drumKit->getChildOfTypeAt<model::Sample> (target));
        },
        &ownerTag);

    nudgeKnob.setEnabled (true);
    // The single knob is bound to the first channel even when several are selected. It is hidden
    // in that case, and the other knob carries the nudge values of all of them.
    nudgeKnob.attachToDataValue (&first->nudge, undoManager);
    if (selectedChannels.size() < 2)
    {
        nudgeMultiKnob.clearDataValues();
    }
    else
    {
        std::vector<data::DataValue*> nudges;
        for (auto* channel : selectedChannels)
            nudges.push_back (&channel->nudge);
        nudgeMultiKnob.setDataValues (nudges, undoManager);
    }
    nudgeKnob.setVisible (selectedChannels.size() < 2);
    nudgeMultiKnob.setVisible (selectedChannels.size() > 1);
}

void SequencerContext_Channel::followPad (model::Sample* pad)
{
    if (pad == followedPad)
        return;

    followedPad = pad;
    // The previous pad's callbacks go before the new ones are added, so the header and accent take
    // their values from one pad at a time.
    padHandles.clear();

    if (pad != nullptr)
    {
        pad->sampleColour.addCallback (
            padHandles,
            [this] (juce::var& v)
            {
                const auto colour = juce::Colour::fromString (v.toString());
                nudgeKnob.setArcColour (colour);
                // The pad's own colour is kept apart from the accent, which is this colour after
                // the pulse has tinted it.
                accentBase = colour;
                updateAccent();
            },
            &ownerTag);
        pad->sampleCategory.addCallback (
            padHandles,
            [this] (juce::var& v)
            {
                currentCategory = v.toString();
                const auto name = juce::String (model::getCategoryDisplayName (currentCategory.toStdString(), false));
                // A category without a display name is shown as "CHANNEL: empty", which differs
                // from the "none selected" text used when there is no pad.
                setHeaderText ("CHANNEL: " + (name.isEmpty() ? juce::String ("empty") : name));
                updateNewChannelButton();
            },
            &ownerTag);
        return;
    }

    // Without a pad there is no callback to supply these values, so the neutral ones are set
    // directly.
    nudgeKnob.setArcColour (juce::Colours::white);
    accentBase = juce::Colours::white;
    currentCategory.clear();
    updateAccent();
    setHeaderText ("CHANNEL: none selected");
    updateNewChannelButton();
}

void SequencerContext_Channel::updateAccent()
{
    // The tint starts from the stored base each time and not from the present accent, so repeated
    // pulses do not add up.
    setAccentColour (pulse.tint (accentBase));
}

void SequencerContext_Channel::updateNewChannelButton()
{
    const int option = (int) clip.generatePatternOption.getValue();
    // Having no browser counts as content that is not loaded, which disables the button for option
    // 1.
    const int state = browser != nullptr ? (int) browser->contentState.getValue() : model::BrowserModel::contentNotLoaded;

    bool enabled = true;
    juce::String caption = "New Channel";
    // Option 1 takes its patterns from the browser, so it needs a loaded database and a category
    // with a display name. The other options generate notes in the channel itself and leave the
    // button enabled.
    if (option == 1)
    {
        if (state == model::BrowserModel::contentDatabaseLoaded)
        {
            enabled = ! model::getCategoryDisplayName (currentCategory.toStdString(), false).empty();
            if (! enabled)
                caption = "No Sample set";
        }
        else
        {
            enabled = false;
            caption = browserNotReadyCaption (state);
        }
    }

    newChannelButton.setEnabled (enabled);
    newChannelButton.setText (caption);
}

//==============================================================================
void SequencerContext_Channel::chooseGenerationType (int id)
{
    // The choice is stored in the clip, where the button update on the next line reads it back, so
    // the value has to be written first.
    clip.generatePatternOption.setValue (id, &ownerTag);
    updateNewChannelButton();
}

void SequencerContext_Channel::newChannel()
{
    if (selectedChannels.empty())
        return;

    // The ids 1, 12 and 20 are handled below; another id does nothing. The two generating branches
    // open one transaction around their loop, so a single undo takes back the change to all the
    // selected channels.
    const int option = generationType.getSelectedId();
    const int resolution = clip.getStepResolution();
    const int ppq = clip.getTicksPerBeat();

    if (option == 1)
    {
        pickRandomChannelsFromBrowser();
    }
    else if (option == 12)
    {
        const data::ScopedTransaction transaction (undoManager, "Generate Pattern: Random Chaos");
        for (auto* channel : selectedChannels)
            channel->generateRandomPattern (resolution, ppq, 0.5f, 0.5f, (int) clip.mirrorEdit.getValue(), &ownerTag);
    }
    else if (option == 20)
    {
        const data::ScopedTransaction transaction (undoManager, "Generate Pattern: Variation");
        for (auto* channel : selectedChannels)
            channel->generateVariation (resolution, ppq);
    }
}

void SequencerContext_Channel::pickRandomChannelsFromBrowser()
{
    data::assertMessageThread();
    if (selectedChannels.empty() || browser == nullptr || drumKit == nullptr
        || clip.findParentOfType<model::Application>() == nullptr)
        return;

    // After an edit the browser lists its channels again beside the user's actions: the picks
    // follow once it has.
    if (! browser->areChannelsListed())
    {
        // Dropping the handles of an earlier wait means that repeated clicks while the browser is
        // listing leave one pending pick and not several.
        channelsListedHandles.clear();
        waitingForChannels = true;
        browser->whenChannelsListed (channelsListedHandles, [this]
        {
            waitingForChannels = false;
            // The method starts again from the top, so it checks its conditions anew and uses the
            // channels that are selected by then, not those at the time of the click.
            pickRandomChannelsFromBrowser();
        });
        return;
    }

    // The picks read the browser's content tree, which only the message thread may touch; the
    // files they name are read on a job, and the channels take them as one step once all are read.
    model::SequenceChannelReader::Picks picks;
    // Targets are kept as ids because a channel can be removed while the files are read, and a
    // pointer to it would dangle. The list is shared, since the callbacks that use it outlive this
    // call.
    auto targets = std::make_shared<std::vector<std::uint64_t>>();
    for (auto* channel : selectedChannels)
    {
        auto* pad = drumKit->getChildOfTypeAt<model::Sample> ((int) channel->target.getValue());
        if (pad == nullptr)
            continue;

        // Each channel asks for a pick that matches the category of its own pad, so the selected
        // channels can receive patterns of different kinds.
        auto pick = browser->getRandomSequenceChannel (pad->sampleCategory.getValue().toString());
        if (pick.channelIndex >= 0 && pick.sequence.isValid())
        {
            // A pick and its target id are added together or not at all. The two lists therefore
            // keep the same order and length, which the shared index relies on when the picks are
            // applied.
            picks.push_back ({ std::move (pick.sequence), pick.channelIndex, nullptr });
            targets->push_back (channel->getID());
        }
    }
    if (picks.empty())
        return;

    channelReader.read (
        std::move (picks), {},
        [this, targets] (std::shared_ptr<model::SequenceChannelReader::Picks> read)
        {
            // The bar is hidden as soon as the read ends, even if the picks then have to wait for
            // another undo step to close.
            pickProgress.setVisible (false);
            // What was read and the target ids are captured by shared pointer, so they stay alive
            // if this runs later than the callback that made it.
            const auto apply = [this, read, targets]
            {
                const data::ScopedTransaction transaction (undoManager, "Generate Sequence: Pick random Sequence Channel from Browser");
                // The channels are looked up when the picks are applied, not when they were
                // chosen. If the targets were 7 and 9 and channel 7 has gone, the first pick is
                // dropped and channel 9 still gets the second.
                const auto channels = clip.getChannels();
                for (size_t i = 0; i < read->size(); ++i)
                {
                    auto& pick = (*read)[i];
                    // A channel removed while its file was read is skipped.
                    const auto target = std::find_if (channels.begin(), channels.end(),
                                                      [id = (*targets)[i]] (auto* channel) { return channel->getID() == id; });
                    if (pick.loaded != nullptr && target != channels.end())
                        model::loadChannelFromClip (*pick.loaded, pick.channelIndex, **target);
                }
            };
            // A drag holds its step open between events: the picks wait rather than slip into it.
            if (pickApply != nullptr)
                pickApply->run (apply);
            else
                apply();
        });
}

bool SequencerContext_Channel::isReadingPicks() const noexcept
{
    // A pick passes through three stages: waiting for the browser's list, reading files, and
    // waiting for an open undo step to close. Leaving one out would report the work as finished
    // too early.
    return waitingForChannels || channelReader.isRunning() || (pickApply != nullptr && pickApply->isWaiting());
}

void SequencerContext_Channel::clearChannels()
{
    if (selectedChannels.empty())
        return;

    // Clearing also undoes changes to the channel's timing: its length goes back to that of the
    // clip and its nudge to 0, in the same step as the notes.
    const auto length = clip.lengthBeats.getValue();
    const data::ScopedTransaction transaction (undoManager, "Clear sequence channel");
    for (auto* channel : selectedChannels)
    {
        channel->clearNotes (&ownerTag);
        channel->lengthBeats.setValue (length, &ownerTag);
        channel->nudge.setValue (0.0, &ownerTag);
    }
}

void SequencerContext_Channel::rotate (bool towardsRight)
{
    const int resolution = (int) clip.stepResolution.getValue();
    // A resolution of 0 has to be refused here because the step below divides by it.
    if (selectedChannels.empty() || resolution <= 0)
        return;

    // The step is one grid step in beats: a resolution of 16 gives 0.25 and one of 4 gives 1. A
    // rotation to the left passes it as a negative number.
    const float step = 4.0f / (float) resolution;
    const auto length = (float) (double) clip.lengthBeats.getValue();
    const data::ScopedTransaction transaction (undoManager, towardsRight ? "Rotate Channel right" : "Rotate Channel left");
    for (auto* channel : selectedChannels)
        channel->rotateNotes (towardsRight ? step : -step, length, clip.getTicksPerBeat(), &ownerTag);
}

void SequencerContext_Channel::back()
{
    // This changes the clip's selection and not the panel itself. The panel learns of it through
    // its callback on that value, as it does for a selection made elsewhere.
    clip.selectedChannels.resetToDefault (nullptr);
}

void SequencerContext_Channel::cut()
{
    // The note clipboard is reached through the clip's parent. If that is not a clip player the
    // cast gives null and nothing happens.
    auto* player = dynamic_cast<model::ClipPlayer*> (clip.getParentGroup());
    // Cut, copy and paste work on the first selected channel, even when more are selected, unlike
    // clearing and rotating, which go through the whole selection.
    if (! selectedChannels.empty() && player != nullptr)
        player->cutNotes (*selectedChannels.front());
}

void SequencerContext_Channel::copy()
{
    auto* player = dynamic_cast<model::ClipPlayer*> (clip.getParentGroup());
    if (! selectedChannels.empty() && player != nullptr)
        player->copyNotes (*selectedChannels.front());
}

void SequencerContext_Channel::paste()
{
    auto* player = dynamic_cast<model::ClipPlayer*> (clip.getParentGroup());
    if (! selectedChannels.empty() && player != nullptr)
        player->pasteNotes (*selectedChannels.front());
}
} // namespace view
