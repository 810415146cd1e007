#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace view
{
/** The mixin of every widget with a help text; the status-line display sets the two
    callbacks while it shows this source's text. */
class TooltipSource
{
public:
    TooltipSource() = default;
    explicit TooltipSource (const juce::String& text) : tooltip (text) {}
    virtual ~TooltipSource();

    virtual const juce::String& getTooltip() const noexcept { return tooltip; }

    void setTooltip (const char* text) { setTooltip (juce::String (text)); }
    void setTooltip (const juce::String& text);

    void setTooltipChangedCallback (std::function<void (const juce::String&)> callback);
    void setDestroyedCallback (std::function<void()> callback);

private:
    juce::String tooltip;
    std::function<void (const juce::String&)> tooltipChanged;
    std::function<void()> destroyed;
};
} // namespace view
