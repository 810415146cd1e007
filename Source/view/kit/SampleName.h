#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class Sample;
} // namespace model

namespace view
{
/** The name field of the sample details: the selected sample's name, "Multiple samples
    selected" or "No sample loaded"; shows a cloud sample's download and low quality, a
    missing file in red, scrolls a long name under the mouse and focuses the map sample on
    a double click. Message thread only. */
class SampleName : public juce::Component, private juce::Timer
{
public:
    /** Carries the tooltip of the name, centred over the text. */
    class TextTooltip : public juce::Component, public TooltipSource
    {
    };

    static constexpr int marqueePeriodMs = 33;
    static constexpr int marqueePauseTicks = 15;

    explicit SampleName (model::Application& application);
    ~SampleName() override;

    void setSample (model::Sample* sample);
    void setMultipleSelected();

    /** The text as painted, with the download or quality suffix and the shortening. */
    juce::String getShownText() const;
    juce::Colour getTextColour() const;
    const juce::String& getDisplayName() const noexcept { return displayName; }
    const juce::String& getTooltipText() const noexcept { return tooltipChild.getTooltip(); }
    bool isMultiple() const noexcept { return multiple; }
    bool doesExist() const noexcept { return exists; }
    bool isScrolling() const noexcept { return scrolling; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    model::Sample* getSample() const noexcept { return sample; }
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }

    /** One marquee step, as the timer makes it. */
    void stepMarquee() { timerCallback(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    void timerCallback() override;
    void updateText();
    void setDisplayName (const juce::String& name);
    void onHoverChanged (bool hovered);

    TextTooltip tooltipChild;
    model::Application& application;
    model::Sample* sample = nullptr;
    bool exists = false;
    bool multiple = false;
    juce::Font nameFont;
    juce::String displayName;
    bool scrolling = false;
    int textWidth = 0;
    int scrollOffset = 0;
    int pauseCounter = 0;
    bool downloading = false;
    float progress = 0.0f;
    bool lowQuality = false;
    HoverDetector hoverDetector { *this };
    data::CallbackHandles hoverHandles, sampleHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleName)
};
} // namespace view
