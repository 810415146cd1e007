/*
 * Stores a help text and tells its single listener when the text is set, even to the same value,
 * or when the object is destroyed.
 */
#include "TooltipSource.h"

namespace view
{
TooltipSource::~TooltipSource()
{
    if (destroyed)
        destroyed();
}

void TooltipSource::setTooltip (const juce::String& text)
{
    tooltip = text;
    if (tooltipChanged)
        tooltipChanged (tooltip);
}

void TooltipSource::setTooltipChangedCallback (std::function<void (const juce::String&)> callback)
{
    tooltipChanged = std::move (callback);
}

void TooltipSource::setDestroyedCallback (std::function<void()> callback)
{
    destroyed = std::move (callback);
}
} // namespace view
