#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** Shown while a file is dragged over the sequencer: what dropping it will do. Takes no clicks,
    so the drop reaches the panel underneath. */
class MidiImportDropOverlay final : public juce::Component
{
public:
    MidiImportDropOverlay();
    ~MidiImportDropOverlay() override;

    void fadeIn();
    void fadeOut();
    float getFade() const noexcept { return fade.getValue(); }
    bool isFading() const noexcept { return fade.isRunning(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void step (float value);

    Tween<float> fade { *this };
    juce::DropShadowEffect shadow;
    juce::Label title, hint;
    std::unique_ptr<juce::Drawable> icon;
    juce::Component iconHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiImportDropOverlay)
};
} // namespace view
