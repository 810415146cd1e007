/*
 * Draws and edits one row of the step sequencer: a header with icons, label and mute and solo
 * buttons, then the lanes with the note editor on top, and optionally a pad that slides in from
 * the left. The constructor binds callbacks to the player, clip, channel, kit and application;
 * these copy model values into fields, from which the colour, the length handle and the lane
 * layout are derived. Edits go the other way, mostly as named undo steps tagged with ownerTag, so
 * the row is not called back for its own writes and must update its fields itself. Animated
 * fractions for expansion, pad reveal and hover drive resized() and the paint methods.
 */
#include "SequenceChannel.h"

#include "LFOLane.h"
#include "NoteGridLane.h"
#include "SequencerIcons.h"
#include "data/DataID.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/Automation.h"
#include "model/ClipPlayer.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceData.h"
#include "model/SoloStateGroup.h"
#include "model/StepEditGrid.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/kit/DrumComponent.h"
#include "view/toolkit/PaddingBase.h"

#include <cmath>

namespace view
{
namespace
{
constexpr float hoverSpeed = 10.0f;
constexpr float padRevealSpeed = 5.0f;
// Written as one over a duration: the fraction covers its range of 1 in 0.1 time units, the same
// rate of 10 that hoverSpeed states directly.
constexpr float selectionSpeed = 1.0f / 0.1f;
constexpr float expansionSpeed = 1.0f / 0.15f;
// Height in pixels the note editor keeps when a second lane is open below it.
constexpr int automationLaneSplit = 15;
constexpr int channelIconSize = 20;
// Distance in pixels the category label moves up in a fully expanded row, which leaves room for
// mute and solo.
constexpr int categoryLift = 20;
// Modes passed to the note editor. A collapsed row uses the toggle mode unless the velocity
// setting is on, and showModulator() picks the toggle mode for the squeezed editor.
constexpr int velocityEditMode = 2, channelToggleEditMode = 1;

const char* const randomizeSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                                 R"(<path fill="#ff0000" d="M3 4h14a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zm2.5 2.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zm9 0a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zM10 8.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zm-4.5 2a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zm9 0a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3z"/></svg>)";
const char* const lockSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">)"
                            R"(<path fill="#ff0000" d="M10 2a4.5 4.5 0 0 1 4.5 4.5V9H16v9H4V9h1.5V6.5A4.5 4.5 0 0 1 10 2zm0 2a2.5 2.5 0 0 0-2.5 2.5V9h5V6.5A2.5 2.5 0 0 0 10 4z"/></svg>)";

// Returns null when the text does not parse as XML; otherwise the caller owns the new drawable.
std::unique_ptr<juce::Drawable> drawableFrom (const char* svg)
{
    const auto xml = juce::parseXML (juce::String (svg));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

// Rounds and then clamps before the cast, so a sum above 1 gives 255 instead of wrapping round.
// For example 0.35 becomes 89.25 and then 89.
juce::uint8 alphaOf (float fraction)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
}

} // namespace

// The cast gives null when the kit does not sit directly in an application. Such a row still
// works, but replacePad() then builds no pad and followApplication() skips the panel state.
SequenceChannel::SequenceChannel (Owner& owner, model::SequenceChannel& modelChannel, model::ClipPlayer& player,
                                  model::SequenceClip& clipToShow, model::DrumKit& kit, data::DataValue* velocitySetting,
                                  data::UndoManager* undo)
    : panel (owner),
      channel (modelChannel),
      clipPlayer (player),
      clip (clipToShow),
      drumKit (kit),
      alwaysVelocityEditValue (velocitySetting),
      undoManager (undo),
      application (dynamic_cast<model::Application*> (kit.getParentGroup())),
      randomizeButton (drawableFrom (randomizeSvg), "Randomize Sequence Channel"),
      lockButton (drawableFrom (lockSvg), "Lock Sequence Channel")
{
    // The order matters: each binding's first call reads what the ones before it set up.
    setUpHeaderButtons();
    setUpIndicatorAndLabel();
    setUpMuteAndSolo();
    // Has to come before the follow steps: their callbacks use noteEditor without a null check,
    // and recomputeColour() and layOutLanes() expect it as the first lane.
    setUpNoteEditor();
    setUpLengthHandle();
    followPlayer();
    followHover();
    // Sets stepsPerBeat and clipLength, which followChannel() then uses to turn the channel's
    // length into steps and a handle position.
    followClip();
    followChannel();
    followApplication();
}

void SequenceChannel::setUpHeaderButtons()
{
    randomizeButton.setTitle ("Randomize Sequence Channel");
    // An action, not a state: as a toggle every second click would report "off" and be ignored.
    randomizeButton.setToggleable (false);
    randomizeButton.setPadding (std::make_unique<PaddingAbsolute> (2, 2, 2, 2));
    randomizeButton.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (0xff000000), juce::Colours::white, juce::Colour (style::colours::icon::normal));
    // The row passes on its selection state along with its channel, and leaves it to the panel
    // which channels the action reaches.
    randomizeButton.addOnClick (buttonHandles, [this] (bool clicked)
                                {
                                    if (clicked)
                                        panel.loadRandomSequence (selected, channel);
                                });
    randomizeButton.addOnRightClick (buttonHandles, [this] (bool clicked)
                                     {
                                         if (clicked)
                                             panel.clearChannelNotes (selected, channel);
                                     });
    addAndMakeVisible (randomizeButton);

    lockButton.setTitle ("Lock Sequence Channel");
    lockButton.setToggleable (true);
    lockButton.setPadding (std::make_unique<PaddingAbsolute> (2, 2, 2, 2));
    lockButton.setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (0xff000000), juce::Colours::white, juce::Colour (0xff000000));
    // The click only asks the panel. The channel's own lock value drives the button through the
    // callback below, so a lock set from elsewhere shows here too.
    lockButton.addOnClick (buttonHandles, [this] (bool locked) { panel.setChannelsLocked (locked, selected, channel); });
    addAndMakeVisible (lockButton);
    channel.lock.addCallback (ownHandles, [this] (juce::var& v)
                              {
                                  lockButton.setToggleState ((bool) v, true, false, &ownerTag);
                                  // Reads the toggle state set just before, so the two calls
                                  // cannot be swapped: a locked button has to go to full opacity.
                                  updateIconAlphas();
                              },
                              &ownerTag);
    updateIconAlphas();
}

void SequenceChannel::setUpIndicatorAndLabel()
{
    indicator.setOpenAmount (0.0f);
    // Clicks pass through the indicator and the label to the row, so mouseUp() treats them as
    // clicks on the header.
    indicator.setInterceptsMouseClicks (false, false);
    // Added without being made visible; updateHoverVisuals() shows it once the hover fraction
    // rises above 0.
    addChildComponent (indicator);

    categoryLabel.setFont (Style::getInstance()->getFont (16.0f));
    categoryLabel.setJustificationType (juce::Justification::centredRight);
    categoryLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    categoryLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (categoryLabel);
}

void SequenceChannel::setUpMuteAndSolo()
{
    // Both buttons start transparent and let clicks through instead of being hidden. The expansion
    // steps in setSelected() fade them in and hand them the mouse when the row is fully open.
    for (auto* button : { &muteButton, &soloButton })
    {
        button->setCornerRadius (2.0f);
        button->setAlpha (0.0f);
        button->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*button);
    }
    muteButton.setTitle ("Mute channel");
    soloButton.setTitle ("Solo channel");
    muteButton.addOnClick (buttonHandles, [this] (bool) { writeMute (muteButton.getToggleState()); });
    soloButton.addOnClick (buttonHandles, [this] (bool) { writeSolo (soloButton.getToggleState()); });
}

// Writes the mute state to the bound pad, and does nothing without one. The write carries
// ownerTag, so the mute callback from bindTarget() does not run for it; padMuted and the colour
// are therefore updated here.
void SequenceChannel::writeMute (bool muted)
{
    if (targetSample == nullptr)
        return;
    const data::ScopedTransaction step (undoManager, "Mute Channel", false);
    targetSample->mute.setValue (muted, &ownerTag);
    padMuted = muted;
    recomputeColour();
}

void SequenceChannel::writeSolo (bool soloed)
{
    if (targetSample == nullptr)
        return;
    // Opened before the writes so that the solo changes to several pads undo together, and after
    // the null check so that a row without a pad leaves no step behind.
    const data::ScopedTransaction step (undoManager, soloed ? "Solo Channel" : "Un-Solo Channel", false);
    // Solo is a matter between pads, so the change goes through a group over the whole kit, which
    // needs the pad's index, and not through targetSample alone.
    model::SoloStateGroup kitSolo { &drumKit, model::ids::sample::soloState.toString() };
    if (soloed)
        kitSolo.soloOnly ((int) channel.target.getValue(), &ownerTag);
    else
        kitSolo.clearSolo (&ownerTag);
    // Our own pad's change is not called back to us: a row soloed out of
    // another's solo must stop showing itself silenced.
    silencedBySolo = false;
    recomputeColour();
}

void SequenceChannel::setUpNoteEditor()
{
    auto editor = std::make_unique<PianoRollEditor> (channel, undoManager);
    // The plain pointer stays valid when the unique_ptr moves into lanes below, because the move
    // hands over ownership and leaves the editor where it is.
    noteEditor = editor.get();
    noteEditor->setTitle ("Note Editor");
    if (auto* parent = channel.getParentGroup())
    {
        // The channel's position in its parent makes the component IDs distinct: the channel at
        // index 3 gets "sequencer-lane-3", "sequencer-mute-3" and "sequencer-solo-3".
        const auto index = juce::String (parent->indexOfChildGroup (&channel));
        noteEditor->setComponentID ("sequencer-lane-" + index);
        muteButton.setComponentID ("sequencer-mute-" + index);
        soloButton.setComponentID ("sequencer-solo-" + index);
    }
    noteEditor->setValueName (model::ids::note::velocity.toString());
    noteEditor->setDisplayMode (2);
    noteEditor->setEditMode (velocityEditMode);
    addAndMakeVisible (*noteEditor);
    // lanes owns the editor, which must stay at index 0. The code that drops automation lanes
    // erases from index 1 on, and noteEditor would dangle if the editor were moved behind another
    // lane.
    lanes.push_back (std::move (editor));
}

void SequenceChannel::setUpLengthHandle()
{
    addAndMakeVisible (lengthHandle);
    lengthHandle.onDragStarted = [this] { beginLengthStep(); };
    // Returns the x of the snapped step, not the mouse position, in the row's coordinates.
    lengthHandle.onDragPosition = [this] (int x) { return lengthHandleDragTo (x); };
    lengthHandle.onDragEnded = [this] { endLengthStep(); };
    lengthHandle.onRightClick = [this] { showLengthMenu(); };
}

// One drag of the handle, however many lengths it passes, is one undo step.
void SequenceChannel::beginLengthStep()
{
    // A start that arrives while a step is still open joins it instead of beginning a second one.
    if (! lengthStep.isOpen())
        lengthStep.begin (undoManager, "Set sequence channel length", true);
}

void SequenceChannel::endLengthStep()
{
    lengthStep.end();
}

void SequenceChannel::followPlayer()
{
    // Muting the notes dims the whole row more strongly than a muted pad does; recomputeColour()
    // ranks the two.
    clipPlayer.muteNotes.addCallback (ownHandles, [this] (juce::var& v)
                                      {
                                          notesMuted = (bool) v;
                                          recomputeColour();
                                      },
                                      &ownerTag);
    clipPlayer.playheadBeats.addCallback (ownHandles, [this] (juce::var&) { showPlayhead(); }, &ownerTag);
    // Play state and sync choice decide whether a playhead shows at all. Following the position
    // alone would leave the last step lit after a stop, when the position no longer moves.
    for (auto* transport : { &clipPlayer.playState, &clipPlayer.hostPlayState, &clipPlayer.hostBpmSync })
        transport->addCallback (ownHandles, [this] (juce::var&) { showPlayhead(); }, &ownerTag);
}

void SequenceChannel::followHover()
{
    hoverDetector.addOnHoverChanged (ownHandles, [this] (bool hovered)
                                     {
                                         updateHoverVisuals();
                                         repaint();
                                         reportHoveredPad (hovered);
                                     });
}

// Hovering a row lights its pad in the kit.
void SequenceChannel::reportHoveredPad (bool hovered)
{
    // An index of -1 means that no pad is hovered. The target is read at the moment of the call,
    // so a row bound to another pad reports the new one.
    drumKit.hoveredDrumIndex.setValue (hovered ? (int) channel.target.getValue() : -1, &ownerTag);
}

void SequenceChannel::followClip()
{
    // The resolution counts steps in four beats: 16 gives 4 steps per beat, so a channel of 3
    // beats has 12 steps. The step count must be derived again here, since the length in beats
    // stays the same while its number of steps changes.
    clip.stepResolution.addCallback (ownHandles, [this] (juce::var& v)
                                     {
                                         stepsPerBeat = (double) (int) v * 0.25;
                                         channelSteps = (int) (channelLength * stepsPerBeat);
                                         noteEditor->setStepsPerBeat ((int) stepsPerBeat);
                                         placeLengthHandle();
                                     },
                                     &ownerTag);
    // The clip's length sets how many columns share the lane width, so the handle moves even
    // though this channel's own length has not changed.
    clip.lengthBeats.addCallback (ownHandles, [this] (juce::var& v)
                                  {
                                      clipLength = (double) v;
                                      noteEditor->setVisibleLength (clipLength);
                                      placeLengthHandle();
                                  },
                                  &ownerTag);
    clip.mirrorEdit.addCallback (ownHandles, [this] (juce::var& v) { noteEditor->setMirrorPeriod ((int) v); }, &ownerTag);
}

void SequenceChannel::followChannel()
{
    channel.target.addCallback (ownHandles, [this] (juce::var& v) { bindTarget ((int) v); }, &ownerTag);
    // A pad taken out of the kit must not be touched again through this row.
    drumKit.addChildRemovedCallback (ownHandles, [this] (data::DataGroup* removed)
                                     {
                                         if (removed == targetSample)
                                         {
                                             // bindTarget (-1) returns early if index and sample
                                             // both match the stored ones. With -2 stored, the
                                             // call goes through and clears the callbacks, the
                                             // colours and the pad that still refer to the removed
                                             // sample.
                                             targetIndex = -2;
                                             targetSample = nullptr;
                                             bindTarget (-1);
                                         }
                                     },
                                     &ownerTag);
    channel.lengthBeats.addCallback (
        ownHandles,
        [this] (juce::var& v)
        {
            const double length = (double) v;
            // An unchanged length needs no new step count or handle position. The exact comparison
            // is enough, as the stored value is a copy of the last one and not a rounded result.
            if (length == channelLength)
                return;
            channelLength = length;
            channelSteps = (int) (length * stepsPerBeat);
            placeLengthHandle();
        },
        &ownerTag);
    channel.selectedAutomationTarget.addCallback (ownHandles, [this] (juce::var& v) { setAutomation ((int) v); }, &ownerTag);
}

void SequenceChannel::followApplication()
{
    if (application != nullptr)
    {
        // Puts the pad in its starting place without animation. The callback registered next then
        // finds the target already reached on its first call, and nothing slides when the row is
        // created.
        revealPad ((bool) application->maximiseSequencerPanel.getValue(), false);
        application->maximiseSequencerPanel.addCallback (applicationHandles, [this] (juce::var& v) { revealPad ((bool) v, true); },
                                                         &ownerTag);
    }

    if (alwaysVelocityEditValue != nullptr)
        alwaysVelocityEditValue->addCallback (settingHandles, [this] (juce::var& v)
                                              {
                                                  // The mode depends on this setting and on whether
                                                  // the row is expanded, so applyEditMode() weighs
                                                  // both instead of setting the mode from the value
                                                  // alone.
                                                  alwaysVelocityEdit = (bool) v;
                                                  applyEditMode();
                                              },
                                              &ownerTag);
    else
        applyEditMode();
}

SequenceChannel::~SequenceChannel()
{
    // The callbacks capture this, so they are disconnected before any member they use is
    // destroyed.
    ownHandles.clear();
    targetHandles.clear();
    automationHandles.clear();
    settingHandles.clear();
    buttonHandles.clear();
    applicationHandles.clear();
    // A row deleted during a drag of its length handle closes the undo step that the drag had
    // opened.
    lengthStep.end();
}

void SequenceChannel::applyEditMode()
{
    noteEditor->setEditMode (alwaysVelocityEdit || expanded ? velocityEditMode : channelToggleEditMode);
}

//==============================================================================
void SequenceChannel::showPlayhead()
{
    // Also keeps a zero length away from fmod below, which would give NaN.
    if (channelLength <= 0.0)
        return;

    // The play position outlasts a Stop (a resume starts there), but only a playing sequence
    // lights its step; the rule is the transport's, whose play button shows the same.
    const auto playing = (bool) clipPlayer.hostBpmSync.getValue() ? (int) clipPlayer.hostPlayState.getValue() == model::ClipPlayer::playing
                                                                  : (int) clipPlayer.playState.getValue() == model::ClipPlayer::playing;
    // The position wraps at the channel's own length, not the clip's, which is what makes rows of
    // different length drift against each other: beat 13 in a channel of 3 beats shows at beat 1.
    // A value of -1 stands for no playhead.
    noteEditor->setPlayhead (playing ? std::fmod ((double) clipPlayer.playheadBeats.getValue(), channelLength) : -1.0);
}

// Connects the row to the pad at the given index, or to none for a negative index. Registering the
// callbacks also delivers the current values, which fills the fields; without a pad there is
// nothing to deliver them, so the other branch sets the defaults by hand.
void SequenceChannel::bindTarget (int index)
{
    auto* sample = index < 0 ? nullptr : drumKit.getChildOfTypeAt<model::Sample> (index);
    // Both are compared because a change in the kit can put another sample at the same index.
    if (index == targetIndex && sample == targetSample)
        return;

    // Disconnects the previous pad first; otherwise its later changes would still overwrite this
    // row's colour, label and buttons.
    targetHandles.clear();
    targetIndex = index;
    targetSample = sample;

    if (targetSample != nullptr)
    {
        targetSample->samplePath.addCallback (targetHandles, [this] (juce::var& v)
                                              {
                                                  padHasAudio = v.toString().isNotEmpty();
                                                  for (auto& lane : lanes)
                                                      lane->repaint();
                                                  repaint();
                                              },
                                              &ownerTag);
        targetSample->sampleColour.addCallback (targetHandles, [this] (juce::var& v)
                                                {
                                                    // The colour is stored as hex text. A result of 0
                                                    // counts as no colour of its own: the lanes then use
                                                    // opaque white and paint() draws a faint strip. Text
                                                    // of "ffff8000" gives 0xffff8000.
                                                    const auto parsed = (juce::uint32) v.toString().getHexValue64();
                                                    hasOwnColour = parsed != 0;
                                                    colourValue = hasOwnColour ? parsed : 0xffffffff;
                                                    recomputeColour();
                                                },
                                                &ownerTag);
        targetSample->sampleCategory.addCallback (targetHandles, [this] (juce::var& v)
                                                  {
                                                      const auto key = v.toString();
                                                      const auto text = key.isEmpty() ? juce::String ("---")
                                                                                      : juce::String (model::getCategoryDisplayName (key.toStdString(), true));
                                                      categoryLabel.setText (text, juce::dontSendNotification);
                                                  },
                                                  &ownerTag);
        targetSample->mute.addCallback (targetHandles, [this] (juce::var& v)
                                        {
                                            padMuted = (bool) v;
                                            recomputeColour();
                                            // Passes ownerTag along, as this shows a model value
                                            // on the button and is not a request to write it back.
                                            muteButton.setToggleState (padMuted, false, &ownerTag);
                                        },
                                        &ownerTag);
        targetSample->soloState.addCallback (targetHandles, [this] (juce::var& v)
                                             {
                                                 const int state = (int) v;
                                                 // A pad's solo state has separate values for being
                                                 // soloed and for being silenced by another's solo.
                                                 // The second dims the row here, the first lights the
                                                 // button below.
                                                 silencedBySolo = state == model::Sample::silencedBySolo;
                                                 recomputeColour();
                                                 soloButton.setToggleState (state == model::Sample::soloed, false, &ownerTag);
                                             },
                                             &ownerTag);
        muteButton.setEnabled (true);
        soloButton.setEnabled (true);
        replacePad();
    }
    else
    {
        categoryLabel.setText ("---", juce::dontSendNotification);
        colourValue = 0xffffffff;
        hasOwnColour = padMuted = silencedBySolo = padHasAudio = false;
        recomputeColour();
        muteButton.setToggleState (false, false, &ownerTag);
        soloButton.setToggleState (false, false, &ownerTag);
        muteButton.setEnabled (false);
        soloButton.setEnabled (false);
        // The pad component was built on the sample that is no longer bound, so it must go as
        // well.
        pad.reset();
    }
    // Gaining or losing the pad changes padOffset(), which shifts the header and the lanes.
    resized();
}

void SequenceChannel::replacePad()
{
    // Only the application's own kit has the thumbnails and undo history a pad works with.
    if (application == nullptr)
        return;

    pad = std::make_unique<DrumComponent> (targetSample, &drumKit, application, undoManager, &thumbnails->get());
    pad->setCompact();
    addChildComponent (*pad);
    // A pad bound while the panel is closed stays hidden until revealPad() shows it. Its bounds
    // come from the resized() call at the end of bindTarget().
    pad->setVisible (padReveal.getValue() > 0.0f);
}

void SequenceChannel::revealPad (bool shouldReveal, bool animate)
{
    const float target = shouldReveal ? 1.0f : 0.0f;
    // Must be visible before the animation starts, or it could not be seen sliding in. Hiding
    // works the other way round and waits for the end.
    if (pad != nullptr && shouldReveal)
        pad->setVisible (true);

    if (! animate)
    {
        padReveal.setValue (target);
        if (pad != nullptr)
            pad->setVisible (shouldReveal);
        resized();
        return;
    }

    // A running animation may be heading away from the target while passing its value, so the
    // early return also requires that nothing is running.
    if (target == padReveal.getValue() && ! padReveal.isRunning())
        return;

    padReveal.animateToAtSpeed (target, padRevealSpeed, [this] (float&) { resized(); },
                                [this] (float& amount)
                                {
                                    // Hides the pad at exactly 0 and not at the start of closing,
                                    // so it is seen sliding out. The null check covers a pad
                                    // dropped by bindTarget() during the animation.
                                    if (amount == 0.0f && pad != nullptr)
                                        pad->setVisible (false);
                                });
}

// Returns the x at which the header starts. With a pad it is 0 up to a reveal of 0.5, half of
// padWidth at 0.75 and padWidth at 1; the pad itself ends where the header begins.
int SequenceChannel::padOffset() const noexcept
{
    if (pad == nullptr)
        return 0;
    // Hidden for the first half of the reveal, the pad slides in during the second.
    const float c = juce::jmax (0.0f, (padReveal.getValue() - 0.5f) * 2.0f);
    const int b = c < 1.0f ? (int) ((1.0f - c) * (float) -padWidth) : 0;
    return b + padWidth;
}

void SequenceChannel::recomputeColour()
{
    // The causes do not add up: muted notes give 0.25 whether or not the pad is muted or silenced
    // too. colourValue keeps the undimmed colour, which paint() uses for the strip beside the
    // lanes.
    const float alpha = notesMuted ? 0.25f : ((padMuted || silencedBySolo) ? 0.5f : 1.0f);
    channelColour = juce::Colour (colourValue).withAlpha (alpha);
    for (auto& lane : lanes)
        lane->setColour (channelColour);
    repaint();
}

//==============================================================================
void SequenceChannel::placeLengthHandle()
{
    const int columns = (int) (stepsPerBeat * clipLength);
    // A clip of no length or a resolution of 0 has no columns: the handle stays where it is.
    if (columns <= 0)
        return;

    // With 4 steps per beat and a clip of 4 beats there are 16 columns; in a lane 800 pixels wide
    // a channel of 12 steps puts the handle 600 pixels from the left edge. A channel longer than
    // the clip puts it past the right edge.
    const int x = laneArea.getX() + (int) ((float) laneArea.getWidth() / (float) columns * (float) channelSteps);
    lengthHandle.setBounds (x, lengthHandle.getY(), lengthHandle.getWidth(), lengthHandle.getHeight());
    repaint();
}

// Turns a mouse x into a channel length and returns the x that belongs to it. With 800 pixels and
// 16 columns a step is 50 wide, so 610 pixels in is 12.2 steps; if that snaps to 12, the length at
// 4 steps per beat is 3 beats and the result is 600 pixels in.
int SequenceChannel::lengthHandleDragTo (int mouseX)
{
    const int columns = (int) (stepsPerBeat * clipLength);
    if (columns <= 0 || stepsPerBeat <= 0.0)
        return lengthHandle.getX();

    const int x = juce::jlimit (laneArea.getX(), laneArea.getRight(), mouseX);
    const float d = (float) laneArea.getWidth() / (float) columns;
    const int n = model::StepEditGrid::snapLengthSteps ((float) (x - laneArea.getX()) / d);

    // Mouse moves within the same step write nothing to the model.
    if (n != channelSteps)
    {
        // Both fields are set here because the tagged write does not come back through the length
        // callback.
        channelSteps = n;
        channelLength = n / stepsPerBeat;
        channel.lengthBeats.setValue (channelLength, &ownerTag);
        repaint();
    }
    return laneArea.getX() + (int) ((float) n * d);
}

void SequenceChannel::showLengthMenu()
{
    // Kept as a member because the menu is shown asynchronously and uses the look after this
    // method has returned.
    if (menuLook == nullptr)
        menuLook = std::make_unique<juce_look_and_feels::PopupLookAndFeel>();

    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook.get());
    menu.addItem (1, "Reset All");
    // The row can be deleted while the menu is open, so the callback checks this pointer before it
    // calls back into the row.
    juce::Component::SafePointer<SequenceChannel> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safeThis] (int chosen)
                        {
                            if (safeThis != nullptr && chosen == 1)
                                safeThis->resetAllLengths();
                        });
}

void SequenceChannel::resetAllLengths()
{
    const data::ScopedTransaction step (undoManager, "Reset all Polyrhythm lengths", false);
    // A copy taken before the loop, so every channel gets the same length. The clip's channels
    // include this row's own.
    const auto length = clip.lengthBeats.getValue();
    for (auto* each : clip.getChannels())
        each->lengthBeats.setValue (length, &ownerTag);
    // Our own channel's change is not called back to us.
    channelLength = (double) length;
    // placeLengthHandle() works from the step count, so it has to be brought up to date first.
    channelSteps = (int) (channelLength * stepsPerBeat);
    placeLengthHandle();
}

//==============================================================================
void SequenceChannel::setSelected (bool shouldSelect, bool allowExpand)
{
    // A row can be selected without being opened, but it is not opened without being selected.
    expanded = shouldSelect && allowExpand;
    layOutLanes();

    const auto onExpansionStep = [this] (float& amount)
    {
        // Tells listeners of each animation step, so that whoever lays out the rows can follow the
        // expansion.
        sendChangeMessage();
        for (auto* button : { &muteButton, &soloButton })
        {
            button->setAlpha (amount);
            // The buttons take clicks at exactly 1, so a half-open row cannot be muted by a click
            // meant to select it.
            button->setInterceptsMouseClicks (amount == 1.0f, amount == 1.0f);
        }
        indicator.setOpenAmount (amount);
        resized();
        repaint();
    };

    if (expanded)
    {
        expansion.animateToAtSpeed (1.0f, expansionSpeed, onExpansionStep);
        noteEditor->setEditMode (velocityEditMode);
    }
    else if (expansion.getValue() > 0.0f || expansion.isRunning())
    {
        expansion.animateToAtSpeed (0.0f, expansionSpeed, onExpansionStep);
        // Automation lanes show only in an open row. The channel's selected automation stays as it
        // is; the row just lets go of it, disconnecting first so that a late modulator change
        // cannot add a lane to the collapsed row.
        if (currentAutomation != nullptr)
        {
            automationHandles.clear();
            currentAutomation = nullptr;
            dropAutomationLanes();
        }
        // Comes after dropAutomationLanes(), which sets the velocity mode; in the reverse order a
        // collapsed row would keep that mode even with the setting off.
        applyEditMode();
    }

    // Kept apart from the expansion above, since a row can open or close while it stays selected.
    if (shouldSelect != selected)
    {
        selected = shouldSelect;
        selection.animateToAtSpeed (selected ? 1.0f : 0.0f, selectionSpeed, [this] (float&) { repaint(); });
        for (auto& lane : lanes)
            lane->setChannelSelected (selected);
        updateHoverVisuals();
    }
}

void SequenceChannel::setHighlighted (bool shouldHighlight)
{
    if (shouldHighlight == highlighted)
        return;
    highlighted = shouldHighlight;
    highlight.animateToAtSpeed (highlighted ? 1.0f : 0.0f, hoverSpeed, [this] (float&)
                                {
                                    updateHoverVisuals();
                                    repaint();
                                });
}

// Works out whether the mouse is over the header and fades the icons and the indicator to match.
// It also runs on each step of the highlight animation, so it has to be cheap to repeat.
void SequenceChannel::updateHoverVisuals()
{
    const bool hovered = hoverDetector.isHovered();
    const auto mouse = getMouseXYRelative();
    // The two minus signs cancel out, so the revealed part of the pad counts as header: the edge
    // is headerWidth plus the reveal fraction of padWidth.
    const int headerRight = juce::jmax (0, headerWidth - (int) (padReveal.getValue() * (float) -padWidth));
    const bool inHeader = mouse.x >= 0 && mouse.x < headerRight && mouse.y >= 0 && mouse.y < getHeight();
    const float target = (hovered || expanded) && inHeader ? 1.0f : 0.0f;
    // Starts an animation only for a new target, or when the value has come to rest elsewhere.
    // Without this test repeated calls would restart the same fade.
    if (target != headerHover.getTargetValue() || (! headerHover.isRunning() && headerHover.getValue() != target))
        headerHover.animateToAtSpeed (target, hoverSpeed, [this] (float& amount)
                                      {
                                          indicator.setAlpha (amount);
                                          // Fully faded out, the indicator is hidden and not just
                                          // transparent.
                                          indicator.setVisible (amount > 0.0f);
                                          updateIconAlphas();
                                          repaint();
                                      });

    noteEditor->setHighlight (hovered ? 1.0f : highlight.getValue());
}

void SequenceChannel::updateIconAlphas()
{
    // Maps the hover fraction to between 0.2 and 1, so the icons stay faintly visible at rest; a
    // fraction of 0.5 gives 0.6. A locked row's lock icon ignores the fade.
    const float a = headerHover.getValue() * 0.8f + 0.2f;
    randomizeButton.setAlpha (a);
    lockButton.setAlpha (lockButton.getToggleState() ? 1.0f : a);
}

// While busy the button is disabled and cannot start another request. The caller has to call again
// with false to release it.
void SequenceChannel::showRandomizeBusy (bool busy)
{
    randomizeButton.setEnabled (! busy);
    randomizeButton.setMouseCursor (busy ? juce::MouseCursor::WaitCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
void SequenceChannel::setAutomation (int id)
{
    auto* registry = channel.getRegistry();
    auto* automation = id < 0 || registry == nullptr ? nullptr : registry->find<model::Automation> ((std::uint64_t) id);
    // Covers a repeated id, and also going from one id without an automation to another, so that
    // open lanes are not rebuilt for nothing.
    if (automation == currentAutomation)
        return;

    automationHandles.clear();
    currentAutomation = automation;
    if (currentAutomation == nullptr)
    {
        dropAutomationLanes();
        return;
    }
    // The first call builds the lane for the current modulator, and later ones replace it when
    // another is chosen.
    currentAutomation->selectedModulator.addCallback (automationHandles, [this] (juce::var& v) { showModulator ((int) v); },
                                                      &ownerTag);
}

void SequenceChannel::dropAutomationLanes()
{
    // Destroys the lanes after the note editor; a destroyed component also leaves its parent, so
    // no separate removal is needed.
    lanes.erase (lanes.begin() + 1, lanes.end());
    noteEditor->setEditMode (velocityEditMode);
    // An envelope modulator hides the editor, so it has to be shown again here.
    noteEditor->setVisible (true);
    layOutLanes();
}

void SequenceChannel::showModulator (int id)
{
    // Whatever the modulator shown before, its lane goes first. That keeps the list at two lanes
    // at most, the case layOutLanes() splits the area for.
    lanes.erase (lanes.begin() + 1, lanes.end());
    auto* registry = channel.getRegistry();
    auto* found = id < 0 || registry == nullptr ? nullptr : registry->lookup ((std::uint64_t) id);
    auto* group = dynamic_cast<data::DataGroup*> (found);

    if (group == nullptr)
    {
        noteEditor->setEditMode (velocityEditMode);
    }
    else if (dynamic_cast<model::AutomationModulator_StepSequence*> (group) != nullptr)
    {
        auto lane = std::make_unique<NoteGridLane>();
        lane->setColour (channelColour);
        addAndMakeVisible (*lane);
        lanes.push_back (std::move (lane));
        noteEditor->setEditMode (channelToggleEditMode);
    }
    else if (dynamic_cast<model::AutomationModulator_Envelope*> (group) != nullptr)
    {
        // An envelope adds no lane and leaves the lane area empty. The early return keeps the
        // editor from being shown again at the end.
        noteEditor->setVisible (false);
        layOutLanes();
        return;
    }
    else if (auto* lfo = dynamic_cast<model::AutomationModulator_LFO*> (group))
    {
        auto lane = std::make_unique<LFOLane> (clipPlayer, *lfo);
        lane->setColour (channelColour);
        lane->setChannelSelected (selected);
        addAndMakeVisible (*lane);
        lanes.push_back (std::move (lane));
        noteEditor->setEditMode (channelToggleEditMode);
    }

    // Undoes the hiding by an envelope chosen earlier. A group of a type not tested above adds no
    // lane and leaves the edit mode as it was.
    noteEditor->setVisible (true);
    layOutLanes();
}

//==============================================================================
void SequenceChannel::resized()
{
    const int h = getHeight();
    if (getWidth() <= 0 || h <= 0)
        return;

    const int b = padOffset();
    // At an offset of 0 the pad lies just outside the row's left edge; at padWidth it starts at x
    // 0.
    if (pad != nullptr)
        pad->setBounds (b - padWidth, 1, padWidth, juce::jmax (0, h - 2));

    // Collapsed rows can be lower than an icon: the icons shrink with them.
    const int icon = juce::jlimit (0, channelIconSize, h - 2);
    // Centres the icons in the top 28 pixels, or in the whole row if it is lower. A height of 16
    // gives icons of 14 at y 1; a height of 60 gives icons of 20 at y 4.
    const int iconTop = juce::jmax (0, (juce::jmin (h, 28) - icon) / 2);
    lockButton.setBounds (b + 4, iconTop, icon, icon);
    randomizeButton.setBounds (b + 4 + icon + 2, iconTop, icon, icon);
    indicator.setBounds (b + headerWidth - 18, iconTop + 4, 12, 12);
    // Mute and solo show only in an open row, under the icons; the category then moves up above
    // them, as a long category name reaches over them from the right.
    muteButton.setBounds (b + 4, juce::jmax (0, h - 22), 20, 18);
    soloButton.setBounds (muteButton.getRight() + 2, muteButton.getY(), 20, 18);
    // The label follows the expansion fraction: in a row 60 high it sits at y 36 when closed and
    // at y 16 when fully open.
    const auto lift = juce::roundToInt (expansion.getValue() * (float) categoryLift);
    categoryLabel.setBounds (b + 4, juce::jmax (0, h - 24 - lift), headerWidth - 10, juce::jmin (h, 24));

    // Everything right of the header. It must be set before the calls below, which both place
    // things by it.
    laneArea = juce::Rectangle<int> (b + headerWidth, 0, juce::jmax (0, getWidth() - b - headerWidth), h);
    layOutLanes();
    // Sets the height and width that placeLengthHandle() then keeps while it moves the handle to
    // its x.
    lengthHandle.setBounds (lengthHandle.getX(), 0, SequenceLengthHandle::handleWidth / 2, h);
    placeLengthHandle();
}

void SequenceChannel::layOutLanes()
{
    for (auto& lane : lanes)
        lane->setBounds (laneArea);
    // With an automation lane open, the editor shrinks to a strip at the top and the lane takes
    // the rest. The loop above has given both the full area, so a single lane needs nothing more.
    if (lanes.size() == 2)
    {
        lanes[0]->setBounds (laneArea.withHeight (juce::jmin (automationLaneSplit, laneArea.getHeight())));
        lanes[1]->setBounds (laneArea.withTrimmedTop (automationLaneSplit));
    }
    repaint();
}

void SequenceChannel::paint (juce::Graphics& g)
{
    // The editor's left edge marks the end of the header, including the room a revealed pad takes
    // up.
    const int e = noteEditor->getX();
    const int h = getHeight();

    const juce::Colour headerBase (style::colours::panel::body);
    // Moves each colour component a sixth of the way to white by keeping five sixths of its
    // distance from 255: a component of 0 becomes 42.
    const auto lightened = juce::Colour ((juce::uint8) (255 - (255 - headerBase.getRed()) * 0.8333333f),
                                         (juce::uint8) (255 - (255 - headerBase.getGreen()) * 0.8333333f),
                                         (juce::uint8) (255 - (255 - headerBase.getBlue()) * 0.8333333f));
    // Blends while the selection animation runs, and at rest takes the colour straight from the
    // flag.
    const auto base = selection.isRunning() ? headerBase.interpolatedWith (lightened, selection.getValue())
                                            : (selected ? lightened : headerBase);
    g.setColour (base);
    g.fillRect (juce::jmin (0, e), 0, juce::jmax (0, e), h);

    // The strip shows the pad's own colour undimmed even when the row is muted; without one it is
    // white at 76 of 255, about 30 percent.
    g.setColour (hasOwnColour ? juce::Colour (colourValue) : juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.fillRect (e - 4, 0, 4, h);

    // Outlines the header with its two left corners cut by 3 pixels, and stops 4 pixels short of
    // the lanes so that the colour strip stays uncovered.
    juce::Path overlay;
    overlay.startNewSubPath ((float) e - 4.0f, 0.0f);
    overlay.lineTo (3.0f, 0.0f);
    overlay.lineTo (0.0f, 3.0f);
    overlay.lineTo (0.0f, (float) h - 3.0f);
    overlay.lineTo (3.0f, (float) h);
    overlay.lineTo ((float) e - 4.0f, (float) h);
    overlay.closeSubPath();
    // Takes the larger of the two, so a row both highlighted and hovered is no brighter than one
    // that is just hovered.
    const float hover = juce::jmax (highlight.getValue(), hoverDetector.isHovered() ? 1.0f : 0.0f);
    // Hovering adds up to 0.15 and expansion up to 0.2, at most 0.35 or an alpha of 89. A drag
    // over the row replaces this with the solid alert colour.
    g.setColour (dragOver ? juce::Colour (style::colours::accent::alert)
                          : juce::Colours::white.withAlpha (alphaOf (hover * 0.15f + expansion.getValue() * 0.2f)));
    if (! g.getClipBounds().isEmpty() && ! overlay.isEmpty())
        g.fillPath (overlay);

    if (e > 0)
    {
        g.setColour (juce::Colour (style::colours::background::dark).withAlpha ((juce::uint8) 0x99));
        g.fillRect (0, 0, e, 1);
    }
}

void SequenceChannel::paintOverChildren (juce::Graphics& g)
{
    const int editorRight = noteEditor->getRight();
    // Covers the part of the editor behind the length handle, where the steps lie past the
    // channel's length. It has to be drawn over the children, since the editor would otherwise
    // paint on top of it. A handle at or past the right edge leaves nothing to cover.
    if (lengthHandle.getRight() < editorRight)
    {
        g.setColour (juce::Colour (style::colours::background::dark));
        g.fillRect (lengthHandle.getRight(), noteEditor->getY(), juce::jmax (0, editorRight - lengthHandle.getRight()),
                    noteEditor->getHeight());
    }

    if (expansion.getValue() != 0.0f)
    {
        g.setColour (channelColour.withAlpha (alphaOf (expansion.getValue() * 0.5f)));
        g.drawRect (laneArea, 1);
        // Draws a divider below each lane but the last. Comparing i + 1 avoids subtracting from an
        // unsigned size, and a single lane gets no line.
        for (size_t i = 0; i + 1 < lanes.size(); ++i)
        {
            const auto lane = lanes[i]->getBounds();
            g.fillRect (lane.getX(), lane.getBottom(), lane.getWidth(), 1);
        }
    }
}

//==============================================================================
void SequenceChannel::mouseUp (const juce::MouseEvent& event)
{
    // A press that turned into a drag does not count as a click, so dragging does not change the
    // selection.
    if (! event.mouseWasDraggedSinceMouseDown())
        panel.channelClicked (*this, event.mods);
}

bool SequenceChannel::isInterestedInDragSource (const SourceDetails& details)
{
    auto* object = details.description.getDynamicObject();
    // A description that is not an object, such as plain text, gives null and is refused.
    return object != nullptr && object->getProperty ("content_type").toString() == "SequenceChannel";
}

void SequenceChannel::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void SequenceChannel::itemDragExit (const SourceDetails&)
{
    if (! dragOver)
        return;
    dragOver = false;
    repaint();
}

void SequenceChannel::itemDropped (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        loadChannelFromBrowser (details.description);
    dragOver = false;
    repaint();
}

// Replaces this channel's content with one channel of a sequence file. Everything that can fail is
// checked before the first write, so a bad description, file or index leaves the channel as it was
// and adds no undo step.
void SequenceChannel::loadChannelFromBrowser (const juce::var& description)
{
    const auto text = description.getProperty ("sequence_file", juce::var()).toString();
    const auto* object = description.getDynamicObject();
    // A missing index becomes -1 and is refused below, instead of being taken for channel 0.
    const int index = object != nullptr && object->hasProperty ("index") ? (int) object->getProperty ("index") : -1;
    if (text.isEmpty() || index < 0)
        return;

    const model::ResourcePath resource (text);
    if (! resource.isValid())
        return;

    std::unique_ptr<model::SequenceClip> loaded;
    // The loader reports failure as a non-empty text.
    if (model::loadSequenceFromResource (resource, loaded).isNotEmpty() || loaded == nullptr)
        return;

    auto* source = loaded->getChildOfTypeAt<model::SequenceChannel> (index);
    if (source == nullptr)
        return;

    // From here on the clearing, the moved groups and the new id counter undo as one step.
    const data::ScopedTransaction step (undoManager, "Load Sequencer Channel from Browser", false);
    channel.clearNotes (&ownerTag);
    channel.removeAllChildren (&ownerTag);
    // The groups are moved and not copied: they now belong to this channel and outlive the
    // temporary clip, which is destroyed on return.
    source->moveChildGroupsTo (&channel, &ownerTag, {});
    // New notes must never reuse a loaded note's id: start above the highest one.
    int highest = -2;
    for (auto* note : channel.getNotes())
        highest = juce::jmax (highest, (int) note->uuid.getValue());
    // The start value of -2 gives 0 for a channel without notes; a highest id of 7 gives 9.
    channel.nextUuid.setValue (highest + 2, &ownerTag);
}

// The items point at this row's own components, so they must not be used after the row is gone.
std::vector<std::unique_ptr<HelpItem_Base>> SequenceChannel::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Mute", &muteButton));
    items.push_back (std::make_unique<HelpItem> ("Solo", &soloButton));
    items.push_back (std::make_unique<HelpItem> ("Category", &categoryLabel));
    items.push_back (std::make_unique<HelpItem> ("Note Editor", noteEditor));
    items.push_back (std::make_unique<HelpItem> ("Polyrhythm", &lengthHandle));
    return items;
}
} // namespace view
