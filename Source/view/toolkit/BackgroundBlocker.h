#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace view
{
/** Shows one content component centred in front of a darkened host; clicks that miss the
    content are swallowed and reported, so the host can close the panel. */
class BackgroundBlocker final : public juce::Component
{
public:
    /** Only the size of contentSize counts. The content is not owned. */
    BackgroundBlocker (juce::Component& content, juce::Rectangle<int> contentSize);
    ~BackgroundBlocker() override;

    void addOnClick (data::CallbackHandles& handles, std::function<void()> callback);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    data::CallbackList<> clickCallbacks;
    juce::Component& content;
    std::function<juce::Rectangle<int> (juce::Rectangle<int>&)> boundsFunction;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundBlocker)
};
} // namespace view
