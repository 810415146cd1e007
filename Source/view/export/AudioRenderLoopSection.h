#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/TooltipSource.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** One switch tile of the audio export's loop sections (lead-in, loop, tail), drawn as a
    small waveform; a press flips it and reports the section and its new state. */
class AudioRenderLoopSection : public juce::Component, public TooltipSource
{
public:
    enum LoopSection { LeadIn = 0, Loop = 1, Tail = 2 };

    AudioRenderLoopSection (LoopSection section, juce::Colour colour, const juce::String& tooltip);
    ~AudioRenderLoopSection() override;

    void setSelected (bool shouldBeSelected, bool atOnce);
    bool isSelected() const noexcept { return selected; }
    LoopSection getSection() const noexcept { return section; }

    void addOnToggled (data::CallbackHandles& handles, std::function<void (LoopSection, bool)> callback);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    LoopSection section;
    juce::Colour colour;
    bool selected = true;
    Tween<float> selectionTween { *this };
    data::CallbackList<LoopSection, bool> toggled;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRenderLoopSection)
};
} // namespace view
