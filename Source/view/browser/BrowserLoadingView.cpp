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
constexpr float progressPerFrame = 1.0f / 30.0f;
constexpr int stripeWidth = 20;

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
    const auto x = w / 2 - (w - 32) / 2;
    stateLabel.setBounds (x, h / 3 - 31, w - 32, 25);
    barBounds = { x, h / 3 + 2, w - 32, 5 };
}

void BrowserLoadingView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    if (! active || barBounds.getWidth() < 1)
        return;

    const auto offset = -40 + (int) (std::fmod (progress, 0.4f) / 0.4f * 40.0f);
    g.saveState();
    g.reduceClipRegion (barBounds);
    g.fillCheckerBoard (juce::Rectangle<float> ((float) (barBounds.getX() + offset), (float) barBounds.getY(),
                                                (float) (barBounds.getWidth() + 40), (float) barBounds.getHeight()),
                        (float) stripeWidth, (float) barBounds.getHeight(), juce::Colours::white.withAlpha (lightStripeAlpha),
                        juce::Colour (stripeColour));
    g.restoreState();
}
} // namespace view
