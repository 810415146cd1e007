#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/EnvelopeDisplay.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/QuarnMultiKnob.h"
#include "view/toolkit/RangeBar.h"
#include "view/toolkit/Tween.h"
#include "view/toolkit/WaveformRuler.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class Sample;
} // namespace model

namespace view
{
/** The "Playback" tab: how the selected samples answer MIDI (fixed velocity, One-Shot or
    Gate with its release, phase flip, reverse, choke group), and for one sample its
    waveform as the engine loaded it, with the envelope handles, a ruler and a zoom bar.
    Every edit is one undo step over all selected samples. Message thread only. */
class AdvancedSample_Playback : public juce::Component, public HelpSectionSource
{
public:
    static constexpr int noChokeGroupId = 1000;

    AdvancedSample_Playback (juce::AudioThumbnailCache& thumbnailCache, model::Application& application);
    ~AdvancedSample_Playback() override;

    void setSamples (const std::vector<model::Sample*>& samples);
    void clearSamples();

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<HelpSection> getHelpSection() override;

    IconButton& getFixedVelocityButton() noexcept;
    IconButton& getPhaseFlipButton() noexcept;
    IconButton& getReverseButton() noexcept;
    DropDownSelect& getChokeGroupSelect() noexcept;
    Button& getOneShotButton() noexcept { return *oneShotButton; }
    Button& getGateButton() noexcept { return *gateButton; }
    QuarnKnob& getReleaseKnob() noexcept { return *releaseKnob; }
    QuarnMultiKnob& getReleaseMultiKnob() noexcept { return *releaseMultiKnob; }
    EnvelopeDisplay& getEnvelopeDisplay() noexcept { return *envelopeDisplay; }
    juce::Component& getEnvelopeContainer() noexcept { return envelopeContainer; }
    WaveformRuler& getWaveformRuler() noexcept { return *waveformRuler; }
    RangeBar& getZoomBar() noexcept { return *zoomBar; }
    juce::Label& getMultipleSamplesLabel() noexcept { return multipleSamplesLabel; }
    juce::Label& getReadOutLabel() noexcept { return readOutLabel; }
    const juce::AudioThumbnail* getThumbnail() const noexcept { return thumbnail.get(); }
    juce::Rectangle<int> getWaveformArea() const noexcept { return waveformRect; }
    juce::Colour getWaveformColour() const noexcept { return waveformColour; }
    bool isLoaded() const noexcept { return loaded; }
    bool isReversed() const noexcept { return reversed; }
    juce::Range<float> getVisibleRange() const noexcept { return { visibleStart, visibleEnd }; }
    int getSamplesPerThumbnailPoint() const noexcept { return samplesPerPoint; }

    /** The read-out's fade, stepped by its tween; exposed for tests that step time by hand. */
    float getReadOutAlpha() const noexcept { return readOutAlpha; }

    /** Shows the read-out while an envelope handle is active and fades it out after. */
    void onHandleActive (bool active);

    /** Thumbnail resolution for a loaded buffer: about 50 points per pixel of the waveform. */
    static int computeSamplesPerPoint (int numSamples, int waveformWidth);

private:
    void bindSelection();
    void setSingleSample (model::Sample* sample);
    void resetWaveformArea();
    void updateVisibility();
    void updateEnablement();
    void updateReleaseEnablement();
    void onPathChanged (const juce::var& value);
    void onLoadProgress (const juce::var& value);
    void loadWaveform();
    void applyZoom (juce::Range<float> range, float length);

    void setNoteResponse (int response);
    void writeToSelection (const juce::String& transactionName, const juce::Identifier& key, const juce::var& value);
    void showAnyOn (IconButton& button, const juce::Identifier& key);
    void showChokeGroup();
    bool anyOn (const juce::Identifier& key) const;

    juce::AudioThumbnailCache& thumbnailCache;
    data::UndoManager* undoManager;
    model::Sample* singleSample = nullptr;
    std::vector<model::Sample*> selection;

    std::unique_ptr<LabeledControl> fixedVelocityControl;
    std::unique_ptr<Button> oneShotButton, gateButton;
    std::unique_ptr<QuarnKnob> releaseKnob;
    std::unique_ptr<QuarnMultiKnob> releaseMultiKnob;
    std::unique_ptr<LabeledControl> phaseFlipControl, chokeGroupControl, reverseControl;

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;
    juce::Rectangle<int> frameRect, waveformRect;
    juce::Colour waveformColour;
    bool loaded = false;
    std::unique_ptr<EnvelopeDisplay> envelopeDisplay;
    juce::Component envelopeContainer;
    juce::Label multipleSamplesLabel;
    std::unique_ptr<WaveformRuler> waveformRuler;
    std::unique_ptr<RangeBar> zoomBar;
    float visibleStart = 0.0f, visibleEnd = 1.0f;
    float readOutAlpha = 0.0f;
    juce::Label readOutLabel;
    Tween<float> readOutTween { *this };
    bool reversed = false;
    int samplesPerPoint = 1;

    data::CallbackHandles subscriptions;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedSample_Playback)
};
} // namespace view
