#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>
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
    void drawDisc (juce::Graphics& g);
    static bool isOnePixelPerPixel (juce::Graphics& g);
    static void drawImageParts (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& parts,
                                juce::Point<int> origin);
    void renderDisc();
    void findDiscRegions();
    void resetTrailBounds();
    void recordBlobSpans (const juce::Path& shape);
    juce::RectangleList<int> getLiveTrail() const;
    void fadeTrail (const juce::Rectangle<int>& area);
    juce::Point<int> getTrailOrigin() const noexcept;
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
    /** Where discImage has colour but is not solid, in its own pixels: only there is it blended. */
    juce::RectangleList<int> discRim;
    /** Rows of the disc (in its own pixels) where discImage is the disc's own colour, opaque:
        they are filled with it rather than blended. */
    juce::RectangleList<int> discSolid;
    /** The same, two pixels in from its edge and in trail pixels: the trail under it never
        shows at any scale, so it is neither faded nor drawn there. */
    juce::RectangleList<int> trailHidden;
    /** A trail pixel fades to nothing within 21 frames (alpha x 205 / 256 each), so what the
        blobs of the last frames covered, band by band of rows, bounds every pixel the trail
        still shows. */
    static constexpr size_t trailLifeFrames = 24;
    static constexpr int trailBandRows = 16;
    std::array<std::vector<juce::Range<int>>, trailLifeFrames> recentBlobSpans;
    size_t nextBlobSpans = 0;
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
