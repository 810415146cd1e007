/*
 * Builds the bar that runs the sequence player: stop, play and record, tempo by typing, dragging
 * or tapping, host sync and export. Each control writes its change to a data value of the player,
 * the clip or the application, and callbacks on most of those values bring changes made elsewhere
 * back to the controls. Host sync swaps the tempo field for a clock multiplier in the same place
 * and, while the host plays, locks stop and play. Tempo and multiplier edits are grouped into undo
 * steps. The callbacks capture this, so the destructors release them before the controls go.
 */
#include "SequencerTransportView.h"

#include "SequencerIcons.h"
#include "data/DataValue.h"
#include "data/Limits.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "model/SequenceClip.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

#include <cmath>

namespace view
{
namespace
{
constexpr int barHeight = 28;
constexpr int gap = 8;

std::unique_ptr<juce::Drawable> svgIcon (const char* svg)
{
    // Yields a null pointer when the markup does not parse, because createFromSVG needs an element
    // to read.
    const auto xml = juce::parseXML (juce::String (svg));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

const char* const stopSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><rect fill="#ff0000" x="5" y="5" width="10" height="10" rx="1"/></svg>)";
// Glyphs only, in the fill key alone: a disc in the same key would be filled the same colour and hide them.
const char* const playSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><path fill="#ff0000" d="M6 4.5v11l9-5.5z"/></svg>)";
const char* const pauseSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><path fill="#ff0000" d="M5.5 5h3v10h-3zM11.5 5h3v10h-3z"/></svg>)";
const char* const recordSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><circle fill="#ff0000" cx="10" cy="10" r="5"/></svg>)";
const char* const maximiseSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill="#ff0000" d="M2 2h5v2H4v3H2zm7 0h5v5h-2V4H9zM2 9h2v3h3v2H2zm10 0h2v5H9v-2h3z"/></svg>)";
const char* const hostSyncSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 24"><path fill="#ff0000" d="M3 6h10V3l5 5-5 5v-3H3zm14 12H7v3l-5-5 5-5v3h10z"/></svg>)";
const char* const exportSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 28 28"><path fill="#ff0000" d="M13 4h2v12l4-4 1.4 1.4L14 19.8l-6.4-6.4L9 12l4 4zM5 20h2v3h14v-3h2v5H5z"/></svg>)";

void setIconFills (IconButton& button, juce::Colour normal, juce::Colour hover, juce::Colour pressedHover, juce::Colour pressed)
{
    // The order of the colours changes here: callers give normal, hover, pressedHover, pressed,
    // and the button receives pressed, normal, pressedHover, hover. Keep this in mind when
    // replacing a call with a direct setFillColours.
    button.setFillColours (pressed, normal, pressedHover, hover);
}

} // namespace

//==============================================================================
SequenceTransportControls::SequenceTransportControls (model::ClipPlayer& player, model::SequenceClip& clipToRecord)
    : clipPlayer (player),
      clip (clipToRecord),
      stopButton (svgIcon (stopSvg), "Stop"),
      playButton (svgIcon (pauseSvg), svgIcon (playSvg), "Play or Pause the sequence"),
      recordButton (svgIcon (recordSvg), "Record")
{
    stopButton.setTitle ("Stop");
    playButton.setTitle ("Play");
    recordButton.setTitle ("Record");
    playButton.setToggleable (true);
    recordButton.setToggleable (true);
    // All four fills are the same red, so the fill colour alone does not tell whether recording is
    // on.
    recordButton.setFillColours (juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::accent::alertDark));

    stopButton.addOnClick (handles,
                           [this] (bool)
                           {
                               // The state is only touched while playing, but the playhead goes
                               // back to beat 0 in either case. A press on an already stopped
                               // player therefore works as a plain rewind.
                               if ((int) clipPlayer.playState.getValue() == model::ClipPlayer::playing)
                               {
                                   clipPlayer.playState.setValue (model::ClipPlayer::stopped, &ownerTag);
                                   playButton.setToggleState (false, true, false, &ownerTag);
                               }
                               clipPlayer.playheadBeats.setValue (0.0, &ownerTag);
                           });
    playButton.addOnClick (
        handles, [this] (bool on)
        { clipPlayer.playState.setValue (on ? model::ClipPlayer::playing : model::ClipPlayer::stopped, &ownerTag); });
    recordButton.addOnClick (handles, [this] (bool on) { clip.record.setValue (on, &ownerTag); });

    clipPlayer.playState.addCallback (handles, [this] (juce::var& v)
                                      {
                                          // Only 0 and 1 move the button; another state leaves the
                                          // glyph as it was.
                                          const int state = (int) v;
                                          // The glyph says what a click will do: it changes with the state at once.
                                          if (state == 0 || state == 1)
                                              playButton.setToggleState (state == 1, true, false, &ownerTag);
                                      },
                                      &ownerTag);
    clip.record.addCallback (handles, [this] (juce::var& v) { recordButton.setToggleState ((bool) v, false, false, &ownerTag); },
                             &ownerTag);
    // Both host values lead to the same refresh, which reads them afresh instead of using the
    // callback's argument, since the result depends on the two together.
    clipPlayer.hostBpmSync.addCallback (handles, [this] (juce::var&) { updateForHost(); }, &ownerTag);
    clipPlayer.hostPlayState.addCallback (handles, [this] (juce::var&) { updateForHost(); }, &ownerTag);

    for (auto* button : { &stopButton, &playButton, &recordButton })
        addAndMakeVisible (*button);
    // The width has to match resized(), which lays three square buttons side by side from x = 0.
    setSize (3 * buttonSize, buttonSize);
}

SequenceTransportControls::~SequenceTransportControls()
{
    // The callbacks capture this and sit on values of a player and a clip that this component does
    // not own, so they are released before the buttons are destroyed.
    handles.clear();
}

void SequenceTransportControls::updateForHost()
{
    // With sync on and the host playing, the host is in charge: play shows as on, and stop and
    // play are disabled. With sync on and the host stopped, play shows as off but both buttons
    // work. With sync off, the button shows the player's own state and both buttons work. Record
    // is not affected in any of these cases.
    const bool hostSync = (bool) clipPlayer.hostBpmSync.getValue();
    const bool hostPlaying = (int) clipPlayer.hostPlayState.getValue() == 1;
    const bool enabled = ! (hostSync && hostPlaying);

    // Under sync the toggle shows the host's state, not playState, so the two can differ while
    // sync is on.
    playButton.setToggleState (hostSync ? hostPlaying : (int) clipPlayer.playState.getValue() == model::ClipPlayer::playing, true,
                               false, &ownerTag);
    playButton.setEnabled (enabled);
    stopButton.setEnabled (enabled);
    if (enabled)
        setIconFills (playButton, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::primary), juce::Colours::white, juce::Colours::white);
    else
        setIconFills (playButton, juce::Colour (style::colours::outline::normal), juce::Colour (style::colours::outline::normal), juce::Colours::white, brightenedBy (juce::Colour (style::colours::outline::normal), 0.2f));
}

void SequenceTransportControls::resized()
{
    int x = 0;
    for (auto* button : { &stopButton, &playButton, &recordButton })
    {
        button->setBounds (x, 0, buttonSize, buttonSize);
        x += buttonSize;
    }
}

std::vector<std::unique_ptr<HelpItem_Base>> SequenceTransportControls::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Stop", &stopButton));
    items.push_back (std::make_unique<HelpItem> ("Play", &playButton));
    items.push_back (std::make_unique<HelpItem> ("Record", &recordButton));
    return items;
}

//==============================================================================
BPMClockMultiplier::BPMClockMultiplier (model::ClipPlayer& player) : clipPlayer (player)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle ("BPM clock multiplier");
    label.setEditable (false);
    // The label covers the whole component, so it has to let the mouse through; otherwise it would
    // take the presses and drags that change the multiplier.
    label.setInterceptsMouseClicks (false, false);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::outline::normal));
    label.setColour (juce::Label::outlineColourId, juce::Colour (style::colours::outline::normal));
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label.setFont (style::fonts::main (19.2f));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    // The tempo and the multiplier arrive separately, so each callback stores its own part and
    // rebuilds the text from both cached numbers.
    clipPlayer.hostBpm.addCallback (handles, [this] (juce::var& v)
                                    {
                                        hostBpm = (float) (double) v;
                                        refreshText();
                                    },
                                    &ownerTag);
    clipPlayer.hostBpmMultiplier.addCallback (handles, [this] (juce::var& v)
                                              {
                                                  multiplier = (float) (double) v;
                                                  refreshText();
                                              },
                                              &ownerTag);
}

BPMClockMultiplier::~BPMClockMultiplier()
{
    handles.clear();
    // A component destroyed in the middle of a drag gets no mouseUp, so the undo step is ended
    // here as well.
    dragStep.end();
}

void BPMClockMultiplier::refreshText()
{
    // The zeros have to go before the point: 98.500000 becomes 98.5, and 120.000000 becomes "120."
    // and then 120. Trimming the point first would find none at the end and leave "120." behind.
    auto text = juce::String (hostBpm, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A multiplier of 0.5 adds a division sign and 2, a multiplier of 2 adds x2, and 1 adds
    // nothing. The test for a value above 0 keeps 1 / multiplier from dividing by zero.
    if (multiplier != 1.0f && multiplier > 0.0f)
        text << " " << (multiplier < 1.0f ? juce::String (juce::CharPointer_UTF8 ("\xc3\xb7")) + juce::String (juce::roundToInt (1.0f / multiplier))
                                          : "x" + juce::String (juce::roundToInt (multiplier)));
    label.setText (text, juce::dontSendNotification);
}

void BPMClockMultiplier::mouseDown (const juce::MouseEvent&)
{
    // A tenth of the attention colour marks the field as held until mouseUp restores the plain
    // background.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::outline::normal).interpolatedWith (juce::Colour (style::colours::accent::attention), 0.1f));
    // Turns the multiplier into a power of two, so the drag can count in whole steps: 2 gives 1,
    // 0.5 gives -1, and 1 gives 0. A value of 0 or less also starts at 0, as it has no logarithm.
    // A multiplier of 4 gives 2, which the drag then limits to 1.
    if (multiplier > 1.0f)
        startStep = juce::roundToInt (std::log2 (multiplier));
    else if (multiplier < 1.0f && multiplier > 0.0f)
        startStep = -juce::roundToInt (std::log2 (1.0f / multiplier));
    else
        startStep = 0;
}

void BPMClockMultiplier::mouseDrag (const juce::MouseEvent& event)
{
    // The step opens with the first drag movement and not in mouseDown, so a plain click leaves
    // nothing in the undo history. Later movements of the same drag join the open step.
    if (! dragStep.isOpen())
        dragStep.begin (clipPlayer.getUndoManager(), "Changing BPM Clock Divider", true);

    // The distance is measured from the press and not from the last event, so rounding errors do
    // not add up. Upward movement makes dy negative and raises the step: from step 0, moving up by
    // pixelsPerStep gives step 1 and a multiplier of 2. The limits allow only 0.5, 1 and 2.
    const int dy = juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    const int step = juce::jlimit (-1, 1, startStep - juce::roundToInt ((float) dy / pixelsPerStep));
    const float newMultiplier = std::pow (2.0f, (float) step);
    // Exact comparison works because these powers of two have exact float values. It keeps the
    // many movements within one step from writing the same value again.
    if (newMultiplier != multiplier)
    {
        multiplier = newMultiplier;
        clipPlayer.hostBpmMultiplier.setValue ((double) multiplier, &ownerTag);
        refreshText();
    }
}

void BPMClockMultiplier::mouseUp (const juce::MouseEvent&)
{
    label.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::outline::normal));
    dragStep.end();
}

void BPMClockMultiplier::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Does nothing while a drag step is open, and a multiplier that is already 1 needs no undo
    // entry.
    if (! event.mods.isLeftButtonDown() || dragStep.isOpen() || multiplier == 1.0f)
        return;

    const data::ScopedTransaction step (clipPlayer.getUndoManager(), "Reset BPM Clock Divider", false);
    // The cached copy is set by hand, so the text can be rebuilt at once. It assumes that the
    // default of hostBpmMultiplier is 1.
    multiplier = 1.0f;
    clipPlayer.hostBpmMultiplier.resetToDefault (&ownerTag);
    refreshText();
}

void BPMClockMultiplier::resized()
{
    label.setBounds (getLocalBounds());
}

//==============================================================================
SequencerTransportView::SequencerTransportView (model::Application& app, model::ClipPlayer& player, model::SequenceClip& clip,
                                                model::BrowserModel*, data::UndoManager* undo)
    : application (app),
      clipPlayer (player),
      undoManager (undo),
      hostSyncAvailable (! app.isStandalone()),
      closeButton (makeFilledIcon (EmbeddedIcon::close), "Close Sequencer"),
      maximiseButton (svgIcon (maximiseSvg), "Maximise Sequencer"),
      clockMultiplier (player),
      hostSyncButton (svgIcon (hostSyncSvg), "Host Sync"),
      playControls (player, clip),
      exportIcon (svgIcon (exportSvg), "Export Sequence to MIDI or Audio")
{
    // Holds because paint() fills the whole area with an opaque background first; drop this if
    // that fill ever becomes transparent.
    setOpaque (true);
    tapFlash.setValue (0.0f);

    closeButton.setTitle ("Close Sequencer");
    closeButton.setSize (16, 16);
    setIconFills (closeButton, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::text::primary), juce::Colour (style::colours::icon::pressedHover), juce::Colours::white);
    closeButton.addOnClick (handles, [this] (bool clicked)
                            {
                                if (clicked)
                                    application.showSequencerPanel.setValue (false, &ownerTag);
                            });
    addAndMakeVisible (closeButton);

    maximiseButton.setTitle ("Maximise Sequencer");
    maximiseButton.setToggleable (true);
    maximiseButton.setSize (16, 16);
    setIconFills (maximiseButton, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::icon::pressed), juce::Colours::white, juce::Colour (style::colours::icon::pressedHover));
    // The button and the application's value drive each other: a click writes the value, and a
    // change from elsewhere sets the toggle through the callback below.
    maximiseButton.addOnClick (handles, [this] (bool on) { application.maximiseSequencerPanel.setValue (on, &ownerTag); });
    application.maximiseSequencerPanel.addCallback (handles, [this] (juce::var& v)
                                                    { maximiseButton.setToggleState ((bool) v, true, false, &ownerTag); },
                                                    &ownerTag);
    addAndMakeVisible (maximiseButton);

    playbackSwitch.setTitle ("Sequencer note playback");
    playbackSwitch.setLabels ("On", "Off");
    playbackSwitch.setLabelFont (style::fonts::panel (16.0f));
    playbackSwitch.setColours (juce::Colour (style::colours::outline::normal), juce::Colour (style::colours::accent::alertDark), juce::Colour (style::colours::text::primary), Style::getInstance()->getDropShadow (1.0f));
    // The stored value says muted while the switch shows playback, so both conversions invert:
    // muted reads as state 0, and state 1 writes false.
    playbackSwitch.attachToDataValue (
        &clipPlayer.muteNotes, [] (juce::var& v) { return (bool) v ? 0 : 1; }, [] (int state) { return juce::var (state != 1); });
    playbackSwitch.setSize (44, 20);
    addAndMakeVisible (playbackSwitch);

    bpmLabel.setText ("BPM", juce::dontSendNotification);
    bpmLabel.setTitle ("Tap tempo");
    bpmLabel.setJustificationType (juce::Justification::centredLeft);
    bpmLabel.setFont (style::fonts::panel (16.0f));
    bpmLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    bpmLabel.setSize (30, 20);
    // Presses on the label are delivered to this view's mouseDown, which is how tapping works. The
    // destructor has to take the listener off again.
    bpmLabel.addMouseListener (this, false);
    addAndMakeVisible (bpmLabel);

    tempoField.setTitle ("Tempo");
    tempoField.setSize (60, barHeight - 3);
    for (const auto id : { juce::Label::backgroundColourId, juce::Label::backgroundWhenEditingColourId })
        tempoField.setLabelColour (id, juce::Colour (style::colours::background::field));
    for (const auto id : { juce::Label::outlineColourId, juce::Label::outlineWhenEditingColourId })
        tempoField.setLabelColour (id, juce::Colour (style::colours::outline::normal));
    tempoField.setLabelColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    tempoField.setLabelColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    tempoField.setFont (style::fonts::main (19.2f));
    tempoField.setNumDecimals (1);
    tempoField.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Without limits on the value, the field keeps the range it has by default.
    if (auto* limits = clipPlayer.bpm.getLimits())
        tempoField.setRange (limits->getRange().start, limits->getRange().end);
    // A double-click resets the field: to the player's own default tempo, not to the field's
    // default of 0, which the range would clamp to the slowest tempo.
    tempoField.setDefaultValue ((double) clipPlayer.bpm.getDefaultValue());
    tempoField.setValue ((double) clipPlayer.bpm.getValue());
    clipPlayer.bpm.addCallback (handles, [this] (juce::var& v) { tempoField.setValue ((double) v); }, &ownerTag);
    // The detour through float rounds the typed number to single precision, so 120.1 is stored as
    // about 120.0999985.
    tempoField.onValueChange = [this] (double v) { clipPlayer.bpm.setValue ((double) (float) v, &ownerTag); };
    // Dragging and typing share one undo step object. The check keeps a second start from opening
    // another step while one is still running.
    const auto beginTempoEdit = [this]
    {
        if (! tempoStep.isOpen())
            tempoStep.begin (undoManager, "Changing Tempo", true);
    };
    const auto endTempoEdit = [this]
    {
        tempoStep.end();
    };
    tempoField.onDragStart = tempoField.onTypeStart = beginTempoEdit;
    tempoField.onDragEnd = tempoField.onTypeEnd = endTempoEdit;
    addAndMakeVisible (tempoField);

    // The multiplier stands in for the tempo field, so it takes the same size.
    clockMultiplier.setSize (tempoField.getWidth(), tempoField.getHeight());
    addAndMakeVisible (clockMultiplier);

    hostSyncButton.setTitle ("Host Sync");
    hostSyncButton.setToggleable (true);
    hostSyncButton.setSize (20, barHeight - 4);
    // In a standalone application there is no host to follow. The button then stays hidden, but it
    // is still a child so that resized() and the help items can treat it like the others.
    if (hostSyncAvailable)
    {
        clipPlayer.hostBpmSync.addCallback (handles, [this] (juce::var& v)
                                            {
                                                showTempoFor ((bool) v);
                                                hostSyncButton.setToggleState ((bool) v, true, false, &ownerTag);
                                            },
                                            &ownerTag);
        // The click writes the value and also swaps the tempo display itself, as the callback
        // above does for changes from elsewhere.
        hostSyncButton.addOnClick (handles, [this] (bool on)
                                   {
                                       clipPlayer.hostBpmSync.setValue (on, &ownerTag);
                                       showTempoFor (on);
                                   });
        addAndMakeVisible (hostSyncButton);
    }
    else
    {
        showTempoFor (false);
        addChildComponent (hostSyncButton);
    }

    addAndMakeVisible (playControls);

    exportIcon.setTitle ("Export Sequence");
    exportIcon.setSize (barHeight, barHeight);
    setIconFills (exportIcon, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::text::primary), juce::Colour (style::colours::icon::pressedHover), juce::Colours::white);
    exportButton.setTitle ("Export");
    exportButton.setSize (100, barHeight);
    // Both export controls start hidden. The layout shows one of them, depending on the room left.
    for (auto* exporter : { static_cast<juce::Component*> (&exportIcon), static_cast<juce::Component*> (&exportButton) })
        addChildComponent (*exporter);
    exportIcon.addOnClick (handles, [this] (bool clicked)
                           {
                               if (clicked)
                                   application.showSequenceExportPanel.setValue (true, &ownerTag);
                           });
    exportButton.addOnClick (handles, [this] (bool) { application.showSequenceExportPanel.setValue (true, &ownerTag); });
}

SequencerTransportView::~SequencerTransportView()
{
    bpmLabel.removeMouseListener (this);
    handles.clear();
    // Undoes the link to muteNotes, which belongs to the player and not to this view.
    playbackSwitch.attachToDataValue (nullptr, {}, {});
    // Closes a tempo edit that was still going on when the view was destroyed.
    tempoStep.end();
}

void SequencerTransportView::showTempoFor (bool hostSync)
{
    // Exactly one of the two is visible at a time, which lets them share the same bounds.
    tempoField.setVisible (! hostSync);
    clockMultiplier.setVisible (hostSync);
}

void SequencerTransportView::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the bar's own background arrive here too; only those on the BPM label count as
    // taps.
    if (event.eventComponent == &bpmLabel)
        tap (clock());
}

void SequencerTransportView::tap (Clock::time_point now)
{
    using namespace std::chrono;
    // A pause of tapTimeoutSeconds or longer starts a new series, so the pause itself is not
    // averaged into the tempo.
    if (! taps.empty() && (double) (duration_cast<milliseconds> (now - taps.back()).count()) / 1000.0 >= tapTimeoutSeconds)
        taps.clear();

    taps.push_back (now);
    // Dropping the oldest taps makes the mean follow the latest ones when the tapper changes
    // speed.
    while ((int) taps.size() > maximumTaps)
        taps.pop_front();

    if ((int) taps.size() >= minimumTaps)
    {
        double total = 0.0;
        // Averages the gaps between neighbours, one fewer than the taps. Taps at 0, 500 and 1000
        // ms give a total of 1.0 s, a mean of 0.5 s and a tempo of 60 / 0.5 = 120.
        for (size_t i = 1; i < taps.size(); ++i)
            total += (double) duration_cast<milliseconds> (taps[i] - taps[i - 1]).count() / 1000.0;
        const double mean = total / (double) (taps.size() - 1);
        // Taps within the same millisecond give a mean of 0, which would make the division below
        // run to infinity.
        if (mean > 0.0)
        {
            // The field's own limits: a frantic or a sleepy tapper still gets a tempo the player can use.
            const auto* limits = clipPlayer.bpm.getLimits();
            const double tempo = limits != nullptr ? juce::jlimit ((double) limits->getRange().start,
                                                                   (double) limits->getRange().end, 60.0 / mean)
                                                   : 60.0 / mean;
            // Once there are enough taps, each further tap sets the tempo again in an undo step of
            // its own.
            const data::ScopedTransaction step (undoManager, "Tap tempo set", false);
            clipPlayer.bpm.setValue (tempo, &ownerTag);
            tempoField.setValue (tempo);
        }
    }

    // Every tap flashes, even one that is too early in the series to set a tempo. The second
    // callback leaves the background fully transparent when the fade ends.
    tapFlash.start (1.0f, 0.0f, 0.2f, [this] (float& a) { bpmLabel.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::accent::attention).withAlpha (a)); },
                    [this] (float&) { bpmLabel.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::accent::attention).withAlpha (0.0f)); });
}

void SequencerTransportView::resized()
{
    if (getWidth() < 0 || getHeight() < 0)
        return;

    const int h = getHeight();
    const auto centreY = [h] (juce::Component& c) { c.setTopLeftPosition (c.getX(), (h - c.getHeight()) / 2); };
    // Centres all children vertically, hidden ones included. This has to come before the
    // horizontal placement, which keeps each child's y by passing getY() back.
    for (auto* child : getChildren())
        centreY (*child);

    // From here each x builds on the right edge of the control before it, so the order matters.
    // With the sizes from the constructor, close ends at 20, maximise starts at 32, the switch at
    // 60, the BPM label at 112, the tempo field at 150 and the sync button at 211.
    closeButton.setTopLeftPosition (4, closeButton.getY());
    maximiseButton.setTopLeftPosition (closeButton.getRight() + gap + 4, maximiseButton.getY());
    playbackSwitch.setTopLeftPosition (maximiseButton.getRight() + gap + 4, playbackSwitch.getY());
    // With the height of 20 this passes 10 and 7, the second being 3 less than half the height.
    playbackSwitch.setThumbRange ((float) playbackSwitch.getHeight() / 2.0f, (float) playbackSwitch.getHeight() / 2.0f - 3.0f);
    bpmLabel.setTopLeftPosition (playbackSwitch.getRight() + gap, bpmLabel.getY());
    tempoField.setTopLeftPosition (bpmLabel.getRight() + gap, tempoField.getY());
    clockMultiplier.setBounds (tempoField.getBounds());
    hostSyncButton.setTopLeftPosition (tempoField.getRight() + 1, hostSyncButton.getY());

    // The two export controls are both aligned to the right edge and overlap, since only one is
    // shown.
    exportIcon.setTopLeftPosition (getWidth() - exportIcon.getWidth() - gap, exportIcon.getY());
    exportButton.setTopLeftPosition (getWidth() - exportButton.getWidth() - gap, exportButton.getY());

    // The hidden sync button must not reserve room, so the limit comes from the last visible
    // control: 231 + 16 = 247 with host sync, 210 + 16 = 226 without.
    const int leftLimit = (hostSyncAvailable ? hostSyncButton.getRight() : tempoField.getRight()) + 2 * gap;
    const int centred = (getWidth() - playControls.getWidth()) / 2;
    // The play controls sit in the middle of the bar until that would bring them too close to the
    // left group; then they stop at the limit.
    playControls.setTopLeftPosition (juce::jmax (centred, leftLimit), playControls.getY());

    // Needs the final position of the play controls, so it comes after they are placed. If they
    // were 90 wide, a bar of 600 would put them at 255 and the text button at 492; 492 - 16 - 90 =
    // 386 is enough, so the text shows. At 400 they sit at 247 and the button at 292, which leaves
    // 186, so the icon shows.
    const bool textFits = exportButton.getX() - 2 * gap - playControls.getWidth() >= playControls.getX();
    exportButton.setVisible (textFits);
    exportIcon.setVisible (! textFits);
}

void SequencerTransportView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::background::dark));
    const auto* style = Style::getInstance();
    const int h = getHeight();
    // The dividers are drawn from the children's current bounds, so they follow whatever resized()
    // decided, each 4 pixels to the right of its control.
    for (const int x : { closeButton.getRight() + 4, playbackSwitch.getRight() + 4,
                         (hostSyncAvailable ? hostSyncButton.getRight() : tempoField.getRight()) + 4 })
        style->drawVerticalDivider (g, x, 4, h - 4, 0.6f);
    // The divider goes beside whichever export control is shown. Before the first layout neither
    // is visible and none is drawn.
    if (exportIcon.isVisible())
        style->drawVerticalDivider (g, exportIcon.getX() - gap, 4, h - 4, 0.6f);
    else if (exportButton.isVisible())
        style->drawVerticalDivider (g, exportButton.getX() - gap, 4, h - 4, 0.6f);

    // An alpha of 0x1a is 26 of 255, about a tenth, which gives a faint light line along the top
    // edge.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (0, 0, getWidth(), 1);
}

std::vector<std::unique_ptr<HelpItem_Base>> SequencerTransportView::getHelpItems()
{
    std::vector<std::unique_ptr<HelpItem_Base>> items;
    items.push_back (std::make_unique<HelpItem> ("Maximise", &maximiseButton));
    items.push_back (std::make_unique<HelpItem> ("On/Off", &playbackSwitch));
    // One entry covers the label and both tempo displays, so the help applies whichever of the two
    // is visible.
    items.push_back (std::make_unique<HelpItem> ("BPM", std::vector<juce::Component*> { &bpmLabel, &tempoField, &clockMultiplier }));
    items.push_back (std::make_unique<HelpItem> ("Host Sync", &hostSyncButton));
    // The items are unique pointers, so they are moved out of the temporary list, which the loop
    // keeps alive until it ends.
    for (auto& item : playControls.getHelpItems())
        items.push_back (std::move (item));
    items.push_back (std::make_unique<HelpItem> ("Export", std::vector<juce::Component*> { &exportIcon, &exportButton }));
    return items;
}
} // namespace view
