/*
 * Edits the playback settings of the selected samples and, for a single loaded sample, shows its
 * waveform, zoom bar and envelope. setSamples clears the old state, then binds the controls
 * through callbacks; control clicks go through writeToSelection to all selected samples, and value
 * changes come back to update the buttons. The waveform follows a second path: load progress
 * reaching 1 builds the thumbnail, and applyZoom then lays out ruler and envelope. The
 * subscriptions, the selection list and the loaded flag are shared by these paths, so the
 * subscriptions must go before the selection changes.
 */
#include "AdvancedSample_Playback.h"
#include "audio/AudioFileReader.h"

#include "PadIcons.h"
#include "data/BackgroundJob.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "data/VarConversion.h"
#include "model/Application.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/HelpSubSection.h"

namespace view
{
namespace
{
constexpr juce::uint32 multipleText = 0xb2d0d2d6;
// The envelope container is larger than the waveform by this much on each side, so handles at the
// waveform's edges are not cut off by the container's bounds.
constexpr int handleMargin = 20;
constexpr int readOutWidth = 200;
constexpr int readOutHeight = 20;
constexpr float pointsPerPixelInverse = 0.02f;
constexpr int widthBeforeLayout = 800;
constexpr float readOutInSeconds = 0.15f;
constexpr float readOutOutSeconds = 0.95f;
constexpr float readOutHoldSeconds = 0.8f;

juce::Rectangle<int> iconSquare (juce::Rectangle<int> area)
{
    return juce::Rectangle<int> (32, 32).withCentre (area.getCentre());
}

// The button is handed over to the labelled control, which is why the getters below fetch it back
// from there with a cast. The caption also serves as the button's title.
std::unique_ptr<LabeledControl> makeIconControl (PadIcon icon, const juce::String& tooltip, const char* caption)
{
    auto button = std::make_unique<IconButton> (makePadIcon (icon, false), tooltip);
    button->useDefaultOutlineColours();
    button->setTitle (caption);
    auto control = std::make_unique<LabeledControl>();
    control->setControl (std::move (button), iconSquare);
    control->setText (caption);
    return control;
}

int noteResponseOf (const juce::var& value)
{
    // Anything but a tri-state of 1 counts as one-shot, so the note response callback lights
    // exactly one of the two mode buttons.
    return data::getTriStateFromVar (value) == 1 ? 1 : 0;
}
} // namespace

int AdvancedSample_Playback::computeSamplesPerPoint (int numSamples, int waveformWidth)
{
    // The length in seconds times the rate is just the sample count: computing it as such
    // keeps a rate of 0 from turning into inf × 0.
    const auto width = waveformWidth > 0 ? waveformWidth : widthBeforeLayout;
    // With 1,000,000 samples over 600 pixels this gives 33.3, floored to 33. A width of 0, before
    // the first layout, counts as 800 and gives 25. Very short sounds would floor to 0, so the
    // result is held at 1 or more.
    const auto perPoint = (float) numSamples * pointsPerPixelInverse / (float) width;
    return std::max (1, (int) std::floor (perPoint));
}

AdvancedSample_Playback::AdvancedSample_Playback (juce::AudioThumbnailCache& cache, model::Application& application)
    : thumbnailCache (cache), undoManager (&application.getInstanceUndoManager()), waveformColour (style::colours::text::wash)
{
    data::assertMessageThread();
    const auto& style = *Style::getInstance();
    // The formats are registered here once; loadWaveform later passes the same manager to each
    // thumbnail it creates.
    audio::registerCheckedFormats (formatManager);

    waveformRuler = std::make_unique<WaveformRuler> (style.getFont (12.0f), juce::Colour (style::colours::text::primary));
    addChildComponent (*waveformRuler);
    zoomBar = std::make_unique<RangeBar>();
    zoomBar->setTitle ("Zoom");
    addChildComponent (*zoomBar);

    envelopeDisplay = std::make_unique<EnvelopeDisplay> (*undoManager);
    // The display sits in a container of its own because zooming makes it wider than the visible
    // area; the container clips the rest.
    envelopeContainer.addAndMakeVisible (*envelopeDisplay);
    addChildComponent (envelopeContainer);

    multipleSamplesLabel.setFont (style::fonts::panel (30.0f));
    multipleSamplesLabel.setColour (juce::Label::textColourId, juce::Colour (multipleText));
    multipleSamplesLabel.setText ("Multiple samples selected", juce::dontSendNotification);
    multipleSamplesLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (multipleSamplesLabel);

    readOutLabel.setFont (style::fonts::panel (16.0f));
    readOutLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    readOutLabel.setJustificationType (juce::Justification::centredTop);
    // The label lies over the top of the envelope display, so it must let the mouse through to the
    // handles beneath.
    readOutLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (readOutLabel);
    readOutTween.setValue (0.0f);

    envelopeDisplay->setOnTextChanged ([this] (const juce::String& text) { readOutLabel.setText (text, juce::dontSendNotification); });
    envelopeDisplay->setOnHoverChanged ([this] (bool active) { onHandleActive (active); });

    fixedVelocityControl = makeIconControl (PadIcon::fixedVelocity, "Ignore incoming midi velocity", "Fixed Vel");
    addAndMakeVisible (*fixedVelocityControl);

    oneShotButton = std::make_unique<Button> ("One-Shot", true, "Midi note plays entire sample");
    oneShotButton->setShape (3);
    oneShotButton->setTitle ("One-Shot");
    addAndMakeVisible (*oneShotButton);
    gateButton = std::make_unique<Button> ("Gate", true, "Midi note-off stops sample playback");
    gateButton->setShape (4);
    gateButton->setTitle ("Gate");
    addAndMakeVisible (*gateButton);

    releaseKnob = std::make_unique<QuarnKnob> (32, "");
    releaseKnob->setLabelText ("Release");
    // The knob works in seconds and shows milliseconds: 0.25 reads as 250.
    releaseKnob->setValueToTextFunction ([] (float seconds) { return juce::String (seconds * 1000.0f) + " ms"; });
    releaseKnob->setTitle ("Release");
    addChildComponent (*releaseKnob);
    // The two release knobs share one place in the layout; bindSelection shows this one when
    // several samples are selected and the plain one for a single sample.
    releaseMultiKnob = std::make_unique<QuarnMultiKnob>();
    releaseMultiKnob->setLabelText ("Release");
    releaseMultiKnob->setArcColour (juce::Colours::white);
    releaseMultiKnob->getRangeKnob().setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::white);
    releaseMultiKnob->setTitle ("Release (multiple)");
    addChildComponent (*releaseMultiKnob);

    phaseFlipControl = makeIconControl (PadIcon::phaseFlip, "Flip the phase of the sample", "Phase Flip");
    addAndMakeVisible (*phaseFlipControl);
    reverseControl = makeIconControl (PadIcon::reverse, "Reverse the sample audio", "Reverse");
    addAndMakeVisible (*reverseControl);

    auto chokeSelect = std::make_unique<DropDownSelect> (0, 0, "Drums in the same choke group will stop each other when triggered");
    chokeSelect->setTitle ("Choke Group");
    chokeSelect->addItem ("None", noChokeGroupId);
    // Ids start at 0 while captions start at 1, so id 2 reads "3". "None" needs an id of its own,
    // because the change handler takes -1 to mean that nothing was chosen.
    for (int group = 0; group < 5; ++group)
        chokeSelect->addItem (juce::String (group + 1), group);
    chokeSelect->setEnabled (false);
    chokeGroupControl = std::make_unique<LabeledControl>();
    chokeGroupControl->setControl (std::move (chokeSelect),
                                   [] (juce::Rectangle<int> area) { return area.withSizeKeepingCentre (area.getWidth(), 32); });
    chokeGroupControl->setText ("Choke Group");
    // The column is narrower than the caption at its font: squeeze it rather than cut it.
    chokeGroupControl->getLabel().setMinimumHorizontalScale (0.7f);
    chokeGroupControl->setEnabled (false);
    addAndMakeVisible (*chokeGroupControl);

    updateEnablement();
}

AdvancedSample_Playback::~AdvancedSample_Playback()
{
    // The callbacks go first, so none can reach a control during the teardown; then the envelope
    // and both knobs let go of the samples' values, which this view does not own.
    subscriptions.clear();
    envelopeDisplay->setSample (nullptr);
    releaseKnob->attachToDataValue (nullptr, nullptr);
    releaseMultiKnob->clearDataValues();
}

IconButton& AdvancedSample_Playback::getFixedVelocityButton() noexcept
{
    // The cast is unchecked and relies on the constructor having put an IconButton into this
    // control; a change of type in makeIconControl must be repeated in the three icon getters.
    return *static_cast<IconButton*> (fixedVelocityControl->getControl());
}

IconButton& AdvancedSample_Playback::getPhaseFlipButton() noexcept
{
    return *static_cast<IconButton*> (phaseFlipControl->getControl());
}

IconButton& AdvancedSample_Playback::getReverseButton() noexcept
{
    return *static_cast<IconButton*> (reverseControl->getControl());
}

DropDownSelect& AdvancedSample_Playback::getChokeGroupSelect() noexcept
{
    return *static_cast<DropDownSelect*> (chokeGroupControl->getControl());
}

//==============================================================================
void AdvancedSample_Playback::setSamples (const std::vector<model::Sample*>& samples)
{
    // The same pointers in the same order keep the current bindings and zoom. The same samples in
    // another order count as a new selection, since the first one decides which mode button is
    // lit.
    if (samples == selection)
        return;

    clearSamples();
    selection = samples;

    if (! selection.empty())
    {
        // The controls are bound before the waveform, and both rely on selection already holding
        // the new list.
        bindSelection();
        if (selection.size() == 1)
            setSingleSample (selection.front());
    }

    updateVisibility();
    updateEnablement();
}

void AdvancedSample_Playback::clearSamples()
{
    // The callbacks read the selection, so they are removed before it is emptied.
    subscriptions.clear();
    getChokeGroupSelect().setSelectedIndex (-1, false);
    selection.clear();
    resetWaveformArea();
    updateEnablement();
}

void AdvancedSample_Playback::bindSelection()
{
    auto* token = &ownerTag;

    oneShotButton->addOnClick (subscriptions, [this] (bool on)
    {
        // Pressing the lit button arrives as off. It is switched back on and nothing is written,
        // so the pair behaves like radio buttons: one mode is left only by pressing the other.
        if (! on)
        {
            oneShotButton->setToggleState (true, false, &ownerTag);
            return;
        }
        setNoteResponse (0);
        // The partner button and the release knobs are updated here directly, without waiting for
        // the samples' callbacks.
        gateButton->setToggleState (false, false, &ownerTag);
        updateReleaseEnablement();
    });
    gateButton->addOnClick (subscriptions, [this] (bool on)
    {
        if (! on)
        {
            gateButton->setToggleState (true, false, &ownerTag);
            return;
        }
        // The mirror image of the one-shot handler, writing 1 instead of 0.
        setNoteResponse (1);
        oneShotButton->setToggleState (false, false, &ownerTag);
        updateReleaseEnablement();
    });
    // With mixed modes the first sample decides which button is lit. If the first is one-shot and
    // the second is gate, One-Shot is lit, yet the release knob is enabled because of the second.
    selection.front()->noteResponse.addCallback (subscriptions, [this] (juce::var& v)
    {
        const auto gate = noteResponseOf (v) == 1;
        oneShotButton->setToggleState (! gate, false, &ownerTag);
        gateButton->setToggleState (gate, false, &ownerTag);
        updateReleaseEnablement();
    }, token);
    // Every sample's mode decides the release enablement, not just the first one's.
    for (auto* sample : selection)
        sample->noteResponse.addCallback (subscriptions, [this] (juce::var&) { updateReleaseEnablement(); }, token);

    const auto single = selection.size() == 1;
    releaseKnob->setVisible (single);
    releaseMultiKnob->setVisible (! single);
    // Both knobs are detached before one is attached, so the hidden knob keeps no link to a sample
    // of the earlier selection.
    releaseKnob->attachToDataValue (nullptr, nullptr);
    releaseMultiKnob->setDataValues ({}, nullptr);
    if (single)
    {
        releaseKnob->attachToDataValue (&selection.front()->release, undoManager);
        releaseKnob->repaint();
        // The arc takes the sample's colour and follows its later changes; the knob for several
        // samples stays white instead.
        selection.front()->sampleColour.addCallback (subscriptions, [this] (juce::var& v)
        {
            releaseKnob->getSlider().setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (v.toString().getHexValue32()));
            releaseKnob->getSlider().repaint();
        }, token);
    }
    else
    {
        std::vector<data::DataValue*> releases;
        for (auto* sample : selection)
            releases.push_back (&sample->release);
        releaseMultiKnob->setDataValues (releases, undoManager);
    }

    getChokeGroupSelect().addOnChange (subscriptions, [this] (int id)
    {
        if (id == -1)
            return;
        const auto name = id == noChokeGroupId ? juce::String ("None") : juce::String (id + 1);
        // "None" is stored as -1 and the groups as 0 to 4: choosing the caption "3" stores 2,
        // while the transaction name uses the caption.
        writeToSelection ("Set choke group to '" + name + "'", model::ids::sample::chokeGroup, id == noChokeGroupId ? -1 : id);
        getChokeGroupSelect().setShowMultiple (false);
    }, token);
    for (auto* sample : selection)
        sample->chokeGroup.addCallback (subscriptions, [this] (juce::var&) { showChokeGroup(); }, token);

    getFixedVelocityButton().addOnClick (subscriptions,
                                         [this] (bool on) {
                                             writeToSelection (juce::String ("Fixed Velocity '") + (on ? "On" : "Off") + "'",
                                                               model::ids::sample::fixedVelocity, on);
                                         });
    getPhaseFlipButton().addOnClick (subscriptions,
                                     [this] (bool on) {
                                         writeToSelection (juce::String ("Phase Flip sample '") + (on ? "On" : "Off") + "'",
                                                           model::ids::sample::phaseFlip, on);
                                     });
    getReverseButton().addOnClick (subscriptions,
                                   [this] (bool on)
                                   {
                                       writeToSelection ("Reverse sample audio", model::ids::sample::reverse, on);
                                       // The flag that paint reads is set at once, so the waveform
                                       // flips with the click and does not depend on the callback
                                       // below.
                                       reversed = on;
                                       repaint();
                                   });

    // These buttons show on as soon as one selected sample has the setting, so all samples are
    // watched, not just the first.
    for (auto* sample : selection)
    {
        sample->fixedVelocity.addCallback (
            subscriptions, [this] (juce::var&) { showAnyOn (getFixedVelocityButton(), model::ids::sample::fixedVelocity); }, token);
        sample->phaseFlip.addCallback (
            subscriptions, [this] (juce::var&) { showAnyOn (getPhaseFlipButton(), model::ids::sample::phaseFlip); }, token);
        sample->reverse.addCallback (
            subscriptions,
            [this] (juce::var&)
            {
                showAnyOn (getReverseButton(), model::ids::sample::reverse);
                // Compared with the flag first, so that with several samples a callback that
                // leaves the combined state as it was causes no repaint.
                if (const auto any = anyOn (model::ids::sample::reverse); any != reversed)
                {
                    reversed = any;
                    repaint();
                }
            },
            token);
    }
}

bool AdvancedSample_Playback::anyOn (const juce::Identifier& key) const
{
    return std::any_of (selection.begin(), selection.end(), [key] (model::Sample* sample)
    {
        const auto* value = sample->getDataValue (key);
        // A sample without a value under this key counts as off.
        return value != nullptr && static_cast<bool> (value->getValue());
    });
}

void AdvancedSample_Playback::showAnyOn (IconButton& button, const juce::Identifier& key)
{
    const auto on = anyOn (key);
    // An unchanged state returns early, so several callbacks in a row touch the button once at
    // most for the same result.
    if (button.getToggleState() == on)
        return;
    button.setToggleState (on, true, false);
    button.updateColours();
}

void AdvancedSample_Playback::showChokeGroup()
{
    if (selection.empty())
        return;

    auto& select = getChokeGroupSelect();
    // Groups 1, 1 and 3 differ from the first, so the select shows its mixed state; if all hold 1,
    // it shows the entry captioned "2".
    const auto first = static_cast<int> (selection.front()->chokeGroup.getValue());
    const auto mixed = std::any_of (selection.begin(), selection.end(),
                                    [first] (model::Sample* s) { return static_cast<int> (s->chokeGroup.getValue()) != first; });
    if (mixed)
    {
        select.setShowMultiple (true);
        return;
    }

    select.setShowMultiple (false);
    // The stored -1 is translated back to the id of "None", the reverse of what the change handler
    // does.
    select.setSelectedId (first == -1 ? noChokeGroupId : first, false);
    select.repaint();
}

void AdvancedSample_Playback::setNoteResponse (int response)
{
    const auto name = response == model::Sample::triggerResponse ? "Trigger" : "Gate";
    writeToSelection (juce::String ("Set note response to '") + name + "'", model::ids::sample::noteResponse, response);
}

void AdvancedSample_Playback::writeToSelection (const juce::String& transactionName, const juce::Identifier& key,
                                                const juce::var& value)
{
    // The transaction object lives until the method returns, so the writes to all selected samples
    // fall into one named step.
    const data::ScopedTransaction step (undoManager, transactionName);
    for (auto* sample : selection)
        if (auto* dataValue = sample->getDataValue (key))
            dataValue->setValue (value, &ownerTag);
}

void AdvancedSample_Playback::updateReleaseEnablement()
{
    // Release can be edited as soon as one selected sample is in gate mode; with an empty
    // selection this is false, which disables both knobs.
    const auto anyGate = std::any_of (selection.begin(), selection.end(),
                                      [] (model::Sample* s) { return noteResponseOf (s->noteResponse.getValue()) == 1; });
    releaseKnob->setEnabled (anyGate);
    releaseMultiKnob->setEnabled (anyGate);
}

void AdvancedSample_Playback::updateEnablement()
{
    const auto any = ! selection.empty();
    for (juce::Component* c : std::initializer_list<juce::Component*> { fixedVelocityControl.get(), phaseFlipControl.get(), reverseControl.get(),
                                                                        oneShotButton.get(), gateButton.get(), &getChokeGroupSelect(),
                                                                        chokeGroupControl.get() })
        c->setEnabled (any);
    updateReleaseEnablement();
    // The ruler and zoom bar describe one waveform, so they need exactly one sample, unlike the
    // controls above, which accept several.
    waveformRuler->setEnabled (selection.size() == 1);
    zoomBar->setEnabled (selection.size() == 1);
}

//==============================================================================
void AdvancedSample_Playback::setSingleSample (model::Sample* sample)
{
    if (sample == singleSample)
        return;

    // Stored before the subscriptions are made, because both callbacks read singleSample.
    singleSample = sample;
    sample->samplePath.addCallback (subscriptions, [this] (juce::var& v) { onPathChanged (v); }, &ownerTag);
    sample->loadProgress.addCallback (subscriptions, [this] (juce::var& v) { onLoadProgress (v); }, &ownerTag);
    envelopeDisplay->setSample (sample);
}

void AdvancedSample_Playback::resetWaveformArea()
{
    singleSample = nullptr;
    // The old thumbnail may remain, but paint draws no waveform while this flag is false.
    loaded = false;
    waveformColour = juce::Colour (style::colours::text::wash);
    envelopeDisplay->setSample (nullptr);
    updateVisibility();
}

void AdvancedSample_Playback::updateVisibility()
{
    // One selected sample is not enough: the waveform parts stay hidden until its audio has been
    // taken over by loadWaveform.
    const auto showWaveform = selection.size() == 1 && loaded;
    waveformRuler->setVisible (showWaveform);
    zoomBar->setVisible (showWaveform);
    envelopeContainer.setVisible (showWaveform);
    // A read-out that has fully faded stays hidden, so showing the waveform does not bring it back
    // by itself.
    readOutLabel.setVisible (showWaveform && readOutAlpha > 0.0f);
    multipleSamplesLabel.setVisible (selection.size() > 1);
    repaint();
}

void AdvancedSample_Playback::onPathChanged (const juce::var& value)
{
    const auto text = value.toString();
    const model::ResourcePath path (text);
    if (text.isEmpty() || ! path.exists())
    {
        loaded = false;
        thumbnail.reset();
        // The handler holds the length of the earlier sound, so it goes together with the
        // thumbnail.
        zoomBar->onRangeChanged = nullptr;
        updateVisibility();
    }

    // A negative sample index puts the waveform back to the neutral colour, even if the path
    // exists.
    if (singleSample != nullptr && static_cast<int> (singleSample->sampleIndex.getValue()) < 0)
        waveformColour = juce::Colour (style::colours::text::wash);
    repaint();
}

void AdvancedSample_Playback::onLoadProgress (const juce::var& value)
{
    // Only exactly 1.0 builds the waveform. Any other progress, say 0.4 during a reload, hides the
    // one on show until loading is complete.
    if (static_cast<double> (value) == 1.0)
    {
        loadWaveform();
        return;
    }

    if (loaded)
    {
        loaded = false;
        updateVisibility();
    }
}

void AdvancedSample_Playback::loadWaveform()
{
    // Without a sample or a loaded buffer the present state is left untouched.
    if (singleSample == nullptr || singleSample->loadedBuffer == nullptr)
        return;

    const auto buffer = singleSample->loadedBuffer;
    const auto& audio = buffer->getAudio();
    const auto n = audio.getNumSamples();
    const auto rate = buffer->getSampleRate();
    // 96,000 samples at 48,000 per second give 2 seconds; a rate of 0 gives a length of 0 instead
    // of a division by zero.
    const auto length = rate > 0.0 ? (float) ((double) n / rate) : 0.0f;

    loaded = true;
    samplesPerPoint = computeSamplesPerPoint (n, waveformRect.getWidth());
    thumbnail = std::make_unique<juce::AudioThumbnail> (samplesPerPoint, formatManager, thumbnailCache);
    // Without a valid rate or a channel the new thumbnail stays empty, and paint stops at its
    // channel count.
    if (rate > 0.0 && audio.getNumChannels() > 0)
    {
        thumbnail->reset (audio.getNumChannels(), rate, n);
        thumbnail->addBlock (0, audio, 0, n);
    }

    waveformRuler->setVisibleStart (0.0f);
    waveformRuler->setVisibleLength (length);
    waveformRuler->repaint();

    zoomBar->setVisible (true);
    // The length is captured by value, so this handler belongs to this sound and must be replaced
    // when another is loaded.
    zoomBar->onRangeChanged = [this, length] (juce::Range<float>& range) { applyZoom (range, length); };
    envelopeDisplay->setLength (length);
    zoomBar->setRange ({ 0.0f, 1.0f });
    zoomBar->repaint();
    // Called directly too, so the full view is laid out whether or not setRange reports a change.
    applyZoom ({ 0.0f, 1.0f }, length);

    waveformColour = juce::Colour (singleSample->sampleColour.getValue().toString().getHexValue32());
    updateVisibility();
}

void AdvancedSample_Playback::applyZoom (juce::Range<float> range, float length)
{
    const auto s = range.getStart();
    // A minimum span keeps the divisions by e - s below from dividing by zero when the range is
    // empty.
    const auto e = std::max (range.getEnd(), s + 0.0001f);
    // The range is a share of the sound: 0.25 to 0.75 of 4 seconds shows seconds 1 to 3.
    visibleStart = s * length;
    visibleEnd = std::max (visibleStart, e * length);

    waveformRuler->setVisibleStart (s * length);
    waveformRuler->setVisibleLength ((e - s) * length);
    waveformRuler->repaint();

    const auto width = (float) waveformRect.getWidth();
    // The whole sound is stretched until the visible share fills the view: at width 600 and a
    // range of 0.25 to 0.75 it becomes 1200 wide, and the display moves to x = -300. Its own width
    // is 1240, with a margin at both ends.
    const auto zoomedWidth = (int) (width / (e - s));
    envelopeDisplay->setBounds ((int) (-width / (e - s) * s), 0, zoomedWidth + 2 * handleMargin, waveformRect.getHeight() + 2 * handleMargin);
    envelopeDisplay->setWaveformArea ({ handleMargin, handleMargin, zoomedWidth, waveformRect.getHeight() });
    // The handles depend on the waveform area, so they are placed after it has been set.
    envelopeDisplay->updateHandlePositions();
    repaint();
}

void AdvancedSample_Playback::onHandleActive (bool active)
{
    if (active)
    {
        readOutLabel.setVisible (true);
        readOutTween.animateToAtSpeed (1.0f, 1.0f / readOutInSeconds, [this] (float& v)
        {
            // Taking the larger value avoids a dip when a handle becomes active during the
            // fade-out: with the tween at 0.1 the label may still stand near 0.63, and it holds
            // that until the tween has caught up.
            readOutAlpha = std::max (readOutAlpha, v);
            readOutLabel.setAlpha (readOutAlpha);
        });
        return;
    }

    // Full strength for most of the fade's time, then out over its last part.
    const auto holdShare = 1.0f - readOutHoldSeconds / readOutOutSeconds;
    readOutTween.animateToAtSpeed (0.0f, 1.0f / readOutOutSeconds, [this, holdShare] (float& v)
    {
        readOutAlpha = std::min (1.0f, v / holdShare);
        readOutLabel.setAlpha (readOutAlpha);
    },
    [this] (float&) { readOutLabel.setVisible (false); });
}

//==============================================================================
void AdvancedSample_Playback::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto nonNegative = [] (int v) { return std::max (0, v); };

    fixedVelocityControl->setBounds (13, 6, 90, 53);
    releaseKnob->setBounds (33, h - 59, 50, 49);
    releaseMultiKnob->setBounds (33, h - 59, 50, 49);
    gateButton->setBounds (8, h - 97, 100, 28);
    oneShotButton->setBounds (8, h - 125, 100, 28);
    phaseFlipControl->setBounds (w - 103, 6, 90, 53);
    reverseControl->setBounds (w - 103, 67, 90, 53);
    chokeGroupControl->setBounds (w - 103, h - 63, 90, 53);

    // The frame leaves 116 pixels for the controls on each side: at 800 by 300 it starts at 116,
    // 26 and measures 568 by 214. The waveform is inset by 20 more on both sides, so it starts at
    // 136 and is 528 wide. Small sizes are held at 0.
    frameRect = { 116, std::min (h - 60, 26), nonNegative (w - 232), nonNegative (h - 86) };
    waveformRect = { 136, frameRect.getY(), nonNegative (frameRect.getWidth() - 40), frameRect.getHeight() };
    waveformRuler->setBounds (136, waveformRect.getBottom(), waveformRect.getWidth(), 30);
    zoomBar->setBounds (136, waveformRect.getBottom() + 32, waveformRect.getWidth(), 16);
    // Starting at 116 is the waveform's 136 less the handle margin, which lets waveform and
    // envelope line up.
    envelopeContainer.setBounds (116, waveformRect.getY() - handleMargin, waveformRect.getWidth() + 2 * handleMargin,
                                 waveformRect.getHeight() + 2 * handleMargin);
    envelopeDisplay->setBounds (envelopeContainer.getLocalBounds());
    envelopeDisplay->setWaveformArea ({ handleMargin, handleMargin, waveformRect.getWidth(), waveformRect.getHeight() });
    envelopeDisplay->updateHandlePositions();
    multipleSamplesLabel.setBounds (envelopeContainer.getBounds());
    readOutLabel.setBounds (envelopeContainer.getX() + (envelopeContainer.getWidth() - readOutWidth) / 2, envelopeContainer.getY(),
                            readOutWidth, readOutHeight);
}

void AdvancedSample_Playback::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (style::colours::background::field));
    // The background reaches beyond the frame to take in the ruler and zoom bar: at height 300 it
    // runs from 6 to 292, and the zoom bar ends at 288.
    g.fillRoundedRectangle (frameRect.withY (frameRect.getY() - 20).withHeight (frameRect.getHeight() + 72).toFloat(), 5.0f);

    // The loaded flag is tested as well as the thumbnail, because an old thumbnail can outlast its
    // selection.
    if (singleSample == nullptr || thumbnail == nullptr || thumbnail->getNumChannels() < 1 || ! loaded)
        return;

    g.setColour (waveformColour);
    if (! reversed)
    {
        thumbnail->drawChannel (g, waveformRect, visibleStart, visibleEnd, 0, 1.0f);
        return;
    }

    // The mirrored drawing of the mirrored range shows the visible part of the reversed sound.
    const auto length = (float) thumbnail->getTotalLength();
    // The saved state confines the mirroring to this drawing. For a 4-second sound showing seconds
    // 0 to 1, the range from 3 to 4 is drawn flipped about the waveform's middle, so the end of
    // the file appears at the left.
    juce::Graphics::ScopedSaveState state (g);
    const auto centre = (float) (waveformRect.getX() + waveformRect.getWidth() / 2);
    g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre, 0.0f));
    thumbnail->drawChannel (g, waveformRect, length - visibleEnd, length - visibleStart, 0, 1.0f);
}

std::unique_ptr<HelpSection> AdvancedSample_Playback::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("advanced_sample_playback", "Advanced Sample - Playback", this);
    section->addItem (std::make_unique<HelpItem> ("Fixed Velocity", fixedVelocityControl.get()));

    auto playback = std::make_unique<HelpSubSection> ("Sample Playback");
    playback->addItem (std::make_unique<HelpItem> ("One-shot Mode", oneShotButton.get()));
    playback->addItem (std::make_unique<HelpItem> ("Gate Mode", gateButton.get()));
    // The entry points at the single-sample knob, which is hidden while several samples are
    // selected.
    playback->addItem (std::make_unique<HelpItem> ("Release", releaseKnob.get()));
    section->addItem (std::move (playback));

    auto waveform = std::make_unique<HelpSubSection> ("Waveform");
    waveform->addItem (std::make_unique<HelpItem> ("Envelope", envelopeDisplay.get()));
    waveform->addItem (std::make_unique<HelpItem> ("Scrollbar", std::vector<juce::Component*> { zoomBar.get(), waveformRuler.get() }));
    section->addItem (std::move (waveform));

    section->addItem (std::make_unique<HelpItem> ("Phase Flip", phaseFlipControl.get()));
    section->addItem (std::make_unique<HelpItem> ("Reverse", reverseControl.get()));
    section->addItem (std::make_unique<HelpItem> ("Choke Group", chokeGroupControl.get()));
    return section;
}
} // namespace view
