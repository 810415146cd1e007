#pragma once

#include "data/CallbackList.h"
#include "data/LifetimeGuard.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/ProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace model
{
class SampleMapConvertor;
}

namespace view
{
/** Covers the whole editor while first-generation maps are converted: status, cells flying
    from a grey icon to a coloured one, progress, the converter's log, and Cancel or Close.
    Closing removes the converter from the library, which makes the root view delete this. */
class QuarnMapConvertorView : public juce::Component, private juce::Timer
{
public:
    explicit QuarnMapConvertorView (model::SampleMapConvertor& convertor);
    ~QuarnMapConvertorView() override;

    void setProgress (float value);
    void setStatusText (const juce::String& text);
    void appendLogMessage (const juce::String& text);

    void cancelClicked();
    void closeClicked();
    void headerCloseClicked();

    /** One animation tick, as the 33 ms timer runs it while the conversion runs. */
    void step();

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    /** The band of the panel in which the cells fly: all that an animation tick repaints. */
    juce::Rectangle<int> getAnimationArea() const noexcept;
    const juce::Label& getPercentageLabel() const noexcept { return percentageLabel; }
    const juce::TextEditor& getLog() const noexcept { return log; }
    Button& getCancelButton() noexcept { return cancelButton; }
    Button& getCloseButton() noexcept { return closeButton; }
    PanelHeader& getHeader() noexcept { return header; }
    ProgressBar& getProgressBar() noexcept { return progressBar; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isClosePending() const noexcept { return closePending; }
    bool isAnimating() const noexcept { return isTimerRunning(); }
    float getPhase() const noexcept { return phase; }
    void setPhase (float newPhase) { phase = newPhase; }

    /** Column and row of cell k of the icons' 5 × 4 grid. */
    static juce::Point<int> getCellPosition (int k);
    /** Where flying cell n is drawn at the phase; empty while it is not in flight. */
    static juce::Rectangle<float> getFlyingCellBounds (int n, int k, float phase, juce::Point<int> greyOrigin,
                                                       juce::Point<int> colourOrigin);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int panelWidth = 600;
    static constexpr int panelHeight = 350;
    static constexpr int timerPeriodMs = 33;
    static constexpr int numCells = 12;
    static constexpr int numFlyingCells = 5;

private:
    void timerCallback() override { step(); }
    void stateChanged (int state);
    void closeAsync();
    void shuffleCells();
    void drawIcon (juce::Graphics& g, juce::Point<int> origin, bool coloured) const;

    model::SampleMapConvertor& convertor;
    bool closePending = false;
    juce::Rectangle<int> panelBounds { 0, 0, panelWidth, panelHeight };
    PanelHeader header;
    float progress = 0.0f;
    ProgressBar progressBar;
    juce::Label percentageLabel;
    float phase = 0.0f;
    std::array<int, numCells> cellOrder {};
    std::array<int, numFlyingCells> flyingCells {};
    Button cancelButton { "Cancel", false, {} };
    Button closeButton { "Close", false, {} };
    juce::Font statusFont;
    juce::String statusText;
    juce::TextEditor log;
    data::LifetimeGuardRAII lifetime;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarnMapConvertorView)
};
} // namespace view
