/*
 * Declares the sequencer's transport bar and the two composite controls inside it: one for stop,
 * play and record, and one for the scaled host tempo. The bar holds both as members, and all three
 * classes keep a reference to a clip player that they do not own, so the player has to outlive the
 * bar. Two ways of setting a tempo live side by side, an editable field with a label to tap and
 * the multiplier shown with host sync. Taps are kept as time points from a replaceable clock,
 * which lets the tap logic run without real waiting.
 */
#pragma once

#include "data/CallbackList.h"
#include "data/UndoManager.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/NumberSlider.h"
#include "view/toolkit/ToggleSwitch.h"
#include "view/toolkit/Tween.h"

#include <chrono>
#include <deque>

namespace data
{
class UndoManager;
}

namespace model
{
// The model classes are named here only because the header uses them through references and
// pointers. Code that calls into them needs their full headers.
class Application;
class BrowserModel;
class ClipPlayer;
class SequenceClip;
} // namespace model

namespace view
{
/** Stop, play/pause and record; while the host drives the tempo, also shows the host's play state. */
class SequenceTransportControls final : public juce::Component, public HelpItemSource
{
public:
    static constexpr int buttonSize = 28;

    SequenceTransportControls (model::ClipPlayer& clipPlayer, model::SequenceClip& clip);
    ~SequenceTransportControls() override;

    void resized() override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    IconButton& getStopButton() noexcept { return stopButton; }
    IconButton& getPlayButton() noexcept { return playButton; }
    IconButton& getRecordButton() noexcept { return recordButton; }

private:
    void updateForHost();

    model::ClipPlayer& clipPlayer;
    model::SequenceClip& clip;
    IconButton stopButton, playButton, recordButton;
    // Declared after the buttons, so it is destroyed before them: C++ destroys members in reverse
    // order.
    data::CallbackHandles handles;
    const char ownerTag = 0;
};

/** The host tempo with a clock multiplier of x0.5, x1 or x2 that a vertical drag changes. */
class BPMClockMultiplier final : public juce::Component
{
public:
    explicit BPMClockMultiplier (model::ClipPlayer& clipPlayer);
    ~BPMClockMultiplier() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void resized() override;

    // Returns what the label shows at the moment, not a text worked out afresh from the
    // multiplier.
    juce::String getText() const { return label.getText(); }
    float getMultiplier() const noexcept { return multiplier; }

private:
    void refreshText();

    model::ClipPlayer& clipPlayer;
    float hostBpm = 120.0f;
    float multiplier = 1.0f;
    float pixelsPerStep = 20.0f;
    data::ScopedTransaction dragStep;
    int startStep = 0;
    juce::Label label;
    data::CallbackHandles handles;
    const char ownerTag = 0;
};

/** The sequencer's top bar: close and maximise, note playback, tempo with tap tempo (or the
    host tempo), host sync, play controls and export. */
class SequencerTransportView final : public juce::Component, public HelpItemSource
{
public:
    using Clock = std::chrono::steady_clock;

    SequencerTransportView (model::Application& application, model::ClipPlayer& clipPlayer, model::SequenceClip& clip,
                            model::BrowserModel* browser, data::UndoManager* undoManager);
    ~SequencerTransportView() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

    /** One tap of the tempo label at the given time; five or more taps set the tempo. */
    void tap (Clock::time_point now);
    /** The tap clock; tests replace it. */
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    SequenceTransportControls& getPlayControls() noexcept { return playControls; }
    NumberSlider& getTempoField() noexcept { return tempoField; }
    BPMClockMultiplier& getClockMultiplier() noexcept { return clockMultiplier; }
    IconButton& getHostSyncButton() noexcept { return hostSyncButton; }
    IconButton& getCloseButton() noexcept { return closeButton; }
    IconButton& getMaximiseButton() noexcept { return maximiseButton; }
    IconButton& getExportIcon() noexcept { return exportIcon; }
    Button& getExportButton() noexcept { return exportButton; }
    juce::Label& getBpmLabel() noexcept { return bpmLabel; }

    // Taps this far apart would mean 60 / 3.0 = 20 beats per minute.
    static constexpr double tapTimeoutSeconds = 3.0;
    // Five taps enclose four intervals: taps 0.5 s apart span 2 s, which is 120 beats per minute.
    static constexpr int minimumTaps = 5;
    static constexpr int maximumTaps = 12;

private:
    void showTempoFor (bool hostSync);

    model::Application& application;
    model::ClipPlayer& clipPlayer;
    data::UndoManager* undoManager;
    // Has no default value, so the constructor has to set it before anything reads it.
    bool hostSyncAvailable;

    IconButton closeButton, maximiseButton;
    ToggleSwitch playbackSwitch { 0, "Sequencer note playback on/off" };
    juce::Label bpmLabel;
    NumberSlider tempoField { "Tempo. (click label to Tap Tempo)" };
    Tween<float> tapFlash { *this };
    std::deque<Clock::time_point> taps;
    // This member and the play controls have no default constructor, so both must appear in the
    // constructor's initialiser list, where they are built in declaration order, after the
    // references above.
    BPMClockMultiplier clockMultiplier;
    IconButton hostSyncButton;
    SequenceTransportControls playControls;
    IconButton exportIcon;
    Button exportButton { "Export", false, "Export Sequence to MIDI or Audio" };

    data::ScopedTransaction tempoStep;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerTransportView)
};
} // namespace view
