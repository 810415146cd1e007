#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/TooltipSource.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Map;
}

namespace view
{
/** The round button that downloads the high-quality files of all samples of a cloud map,
    shows the progress and cancels the download. Message thread only. */
class CloudMapDownloadButton : public juce::Component, public TooltipSource, private juce::Timer
{
public:
    static constexpr int frameRate = 30;
    static constexpr int idle = 0;
    static constexpr int downloading = 1;

    explicit CloudMapDownloadButton (model::Map& map);
    ~CloudMapDownloadButton() override;

    int getState() const noexcept { return state; }
    bool isComplete() const noexcept { return complete; }
    float getProgress() const noexcept { return progress; }
    float getSpinnerPhase() const noexcept { return spinnerPhase; }
    Icon& getDownloadIcon() noexcept { return *downloadIcon; }
    Icon& getDoneIcon() noexcept { return *doneIcon; }
    Icon& getHoverIcon() noexcept { return *hoverIcon; }
    Icon& getCancelIcon() noexcept { return *cancelIcon; }
    Icon& getCompletedIcon() noexcept { return *completedIcon; }

    /** The ring's end angle for the progress, clockwise from twelve o'clock. */
    static float progressAngle (float progress) noexcept;
    /** The spinner's arc for a phase: start and end angle. */
    static std::pair<float, float> spinnerArc (float phase) noexcept;

    /** One spinner step, as the timer makes it. */
    void tick() { timerCallback(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void onProgress (float value);
    void updateIcons();

    float spinnerPhase = 0.0f;
    model::Map& map;
    std::unique_ptr<Icon> downloadIcon, doneIcon, hoverIcon, cancelIcon, completedIcon;
    bool complete = false;
    int state = idle;
    float progress = 0.0f;
    bool hovered = false;
    Tween<float> completionTween { *this };
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudMapDownloadButton)
};
} // namespace view
