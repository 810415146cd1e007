/*
 * Shows reading and saving progress as a line of text over a moving striped bar, in two components
 * that share the stripe painter and the text table. The full cover follows the model's content
 * state, and the strip follows its count of additional folder reads. Either one gets its changes
 * through a model callback, then shows or hides itself and runs a timer that advances the progress
 * value and repaints. That value measures nothing about the work: it just drives the stripes.
 */
#include "view/browser/BrowserLoadingView.h"

#include "model/content/BrowserModel.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 stripeColour = 0xff87cefa;
constexpr juce::uint8 lightStripeAlpha = 0x33;
constexpr int frameIntervalMs = 33;
// At about 30 frames a second, progress grows by roughly one each second.
constexpr float progressPerFrame = 1.0f / 30.0f;
constexpr int stripeWidth = 20;

// The states with a text here are the same 3 to 6 that setState shows the view for; the two ranges
// have to change together.
juce::String textForState (int state)
{
    switch (state)
    {
        case 3:
        case 4: return "Scanning files... ";
        case 5: return "Loading...";
        case 6: return "Saving...";
        default: return {};
    }
}

void paintStripes (juce::Graphics& g, juce::Rectangle<int> barBounds, float progress)
{
    // Slides from -40 up towards 0 as progress runs through 0.4, which takes 12 frames. A progress
    // of 0.1 gives -40 + 10 = -30. The jump back to -40 cannot be seen, because 40 pixels hold
    // exactly one light and one coloured stripe of 20.
    const auto offset = -40 + (int) (std::fmod (progress, 0.4f) / 0.4f * 40.0f);
    g.saveState();
    // The pattern is drawn 40 pixels wider than the bar so that no offset leaves a gap at the
    // right end; the clip hides what sticks out.
    g.reduceClipRegion (barBounds);
    g.fillCheckerBoard (juce::Rectangle<float> ((float) (barBounds.getX() + offset), (float) barBounds.getY(),
                                                (float) (barBounds.getWidth() + 40), (float) barBounds.getHeight()),
                        (float) stripeWidth, (float) barBounds.getHeight(), juce::Colours::white.withAlpha (lightStripeAlpha),
                        juce::Colour (stripeColour));
    g.restoreState();
}
} // namespace

BrowserLoadingView::BrowserLoadingView (model::BrowserModel& browserModelToUse) : browserModel (browserModelToUse)
{
    setOpaque (true);
    stateLabel.setText ("State Label", juce::dontSendNotification);
    stateLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    stateLabel.setFont (style::fonts::panel (20.0f));
    stateLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (stateLabel);

    browserModel.contentState.addCallback (handles, [this] (juce::var& value)
                                           {
                                               const auto newState = static_cast<int> (value);
                                               // Values outside 0 to 7 are ignored here, as
                                               // setState itself does not check the range.
                                               if (newState >= 0 && newState <= 7 && newState != state)
                                                   setState (newState);
                                           },
                                           &ownerTag);
}

BrowserLoadingView::~BrowserLoadingView()
{
    stopTimer();
    handles.clear();
}

// Uses the running timer as the sign that the view is already up. Going from 3 to 5 therefore
// changes the text while the stripes move on without a jump, and leaving 3 to 6 hides the view and
// resets the animation.
void BrowserLoadingView::setState (int newState)
{
    if (newState == state)
        return;

    statusText = textForState (newState);
    state = newState;
    stateLabel.setText (statusText, juce::dontSendNotification);

    const auto shown = newState >= 3 && newState <= 6;
    if (shown && ! isTimerRunning())
    {
        setVisible (true);
        active = true;
        startTimer (frameIntervalMs);
    }
    else if (! shown && isTimerRunning())
    {
        setVisible (false);
        active = false;
        stopTimer();
        progress = 0.0f;
    }
}

void BrowserLoadingView::timerCallback()
{
    progress += progressPerFrame;
    repaint();
}

void BrowserLoadingView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Works out to a margin of 16: a width of 300 gives 150 - 134. At a width of 32 or less the
    // bar has no width left, and paint skips it.
    const auto x = w / 2 - (w - 32) / 2;
    stateLabel.setBounds (x, h / 3 - 31, w - 32, 25);
    barBounds = { x, h / 3 + 2, w - 32, 5 };
}

void BrowserLoadingView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    if (! active || barBounds.getWidth() < 1)
        return;

    paintStripes (g, barBounds, progress);
}

//==============================================================================
AdditionalFoldersReadingView::AdditionalFoldersReadingView (model::BrowserModel& browserModelToUse) : browserModel (browserModelToUse)
{
    setOpaque (true);
    // Mouse events pass through to whatever lies beneath the strip.
    setInterceptsMouseClicks (false, false);
    label.setText (textForState (model::BrowserModel::contentDatabaseReading), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setFont (style::fonts::panel (14.0f));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    setVisible (false);

    browserModel.additionalFolderReads.addCallback (handles, [this] (juce::var& value) { readsChanged (static_cast<int> (value)); },
                                                    &ownerTag);
    // Takes in the current count as well, so reads already under way when the strip is built start
    // the wait.
    readsChanged (static_cast<int> (browserModel.additionalFolderReads.getValue()));
}

AdditionalFoldersReadingView::~AdditionalFoldersReadingView()
{
    stopTimer();
    handles.clear();
}

// Takes the number of reads still running. A rise from 1 to 2 neither restarts the wait nor hides
// a visible strip; a count of zero cancels a pending wait as well as the animation.
void AdditionalFoldersReadingView::readsChanged (int reads)
{
    if (reads > 0)
    {
        // A read that ends within half a second shows nothing.
        if (! active && ! waiting)
        {
            waiting = true;
            startTimer (showAfterMilliseconds);
        }
        return;
    }

    waiting = false;
    active = false;
    progress = 0.0f;
    stopTimer();
    setVisible (false);
}

void AdditionalFoldersReadingView::waitEnded()
{
    if (! waiting)
        return;

    waiting = false;
    active = true;
    setVisible (true);
    // Starting a timer that is already running replaces its interval, so the half-second wait
    // turns into the frame timer.
    startTimer (frameIntervalMs);
}

// One timer serves both the wait and the animation, and the waiting flag tells which of them has
// fired.
void AdditionalFoldersReadingView::timerCallback()
{
    if (waiting)
        return waitEnded();

    progress += progressPerFrame;
    repaint();
}

void AdditionalFoldersReadingView::resized()
{
    const auto area = getLocalBounds().reduced (16, 0);
    label.setBounds (area.withHeight (22).withY (4));
    // The label ends at 26 and the bar covers 28 to 33, which fits the preferred height of 36.
    barBounds = { area.getX(), 28, area.getWidth(), 5 };
}

void AdditionalFoldersReadingView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.setColour (juce::Colour (style::colours::shade::line));
    g.fillRect (0, 0, getWidth(), 1);
    if (active && barBounds.getWidth() >= 1)
        paintStripes (g, barBounds, progress);
}
} // namespace view
