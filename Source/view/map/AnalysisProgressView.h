#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace view
{
/** Fills the map panel while a map is built: the map's name, a pulsing blob around
    "Building Map..." and the percentage, the status line, and buttons to leave the building
    running in the background or to stop it. Its host feeds it the values. */
class AnalysisProgressView : public juce::Component, private juce::Timer
{
public:
    AnalysisProgressView();
    ~AnalysisProgressView() override;

    /** Jumps to p when immediately is set (starts and ends), else glides there in 0.2 s. */
    void setProgress (float p, bool immediately);
    void setTitle (const juce::String& text);
    void setMessage (const juce::String& text);
    void setColours (juce::Colour first, juce::Colour second, juce::Colour third);

    void addOnRunInBackground (data::CallbackHandles& handles, std::function<void()> callback, const void* owner);
    void addOnStop (data::CallbackHandles& handles, std::function<void()> callback, const void* owner);

    /** One animation step, as the 66 ms timer runs it while the view is visible. */
    void step();

    static float getAmplitude (float progress, bool kicked);
    static float getBlobScale (float progress, float discProportion);
    static juce::String formatPercentage (float progress);

    float getShownProgress() const noexcept { return progressTween.getValue(); }
    float getCurrentAmplitude() const noexcept { return amplitude; }
    juce::Rectangle<int> getBlobArea() const noexcept { return blobArea; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    const juce::Image& getTrailImage() const noexcept { return trailImage; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    IconButton& getRunInBackgroundButton() noexcept { return *runInBackgroundIcon; }
    IconButton& getStopButton() noexcept { return *stopIcon; }
    LabelButton& getRunInBackgroundCaption() noexcept { return *runInBackgroundLabel; }
    LabelButton& getStopCaption() noexcept { return *stopLabel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numNoisePoints = 128;
    static constexpr int timerIntervalMs = 66;

private:
    void timerCallback() override { step(); }
    void drawNoise (bool burst);
    void rebuildBlobPath (float amplitudeToUse);
    void drawBlob (juce::Graphics& g, float p);
    void renderDisc();
    std::unique_ptr<IconButton> makeButton (std::unique_ptr<juce::Drawable> icon, const juce::String& tooltip,
                                            float padding, data::CallbackList<>& list);
    std::unique_ptr<LabelButton> makeCaption (IconButton& button, const juce::String& text);

    data::CallbackList<> onRunInBackground;
    data::CallbackList<> onStop;
    std::unique_ptr<IconButton> runInBackgroundIcon;
    std::unique_ptr<LabelButton> runInBackgroundLabel;
    std::unique_ptr<IconButton> stopIcon;
    std::unique_ptr<LabelButton> stopLabel;
    juce::Label titleLabel;
    float progress = 0.0f;
    float discProportion = 0.7f;
    float amplitude = 0.0f;
    juce::Rectangle<int> blobArea;
    Tween<float> progressTween { *this };
    juce::Colour colour1 { 0xff6f156c }, colour2 { 0xff00601b }, colour3 { 0xfffd7c00 };
    std::array<float, numNoisePoints> noise {};
    juce::Path blobPath;
    juce::Image trailImage;
    /** The inner disc with its shadow, drawn once per size: blurring a shadow every frame costs too much. */
    juce::Image discImage;
    bool kicked = false;
    juce::Rectangle<int> textArea;
    juce::Font buildingFont, percentFont;
    juce::Random random;
    juce::Label messageLabel;
    data::CallbackHandles subscriptions;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisProgressView)
};
} // namespace view
