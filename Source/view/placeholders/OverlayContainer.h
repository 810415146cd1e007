#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace view
{
/** Holds one overlay view and keeps it filling the container. */
class OverlayContainer : public juce::Component
{
public:
    OverlayContainer (data::DataValue&, std::unique_ptr<juce::Component> contentToShow)
        : content (std::move (contentToShow))
    {
        addAndMakeVisible (*content);
    }

    juce::Component& getContent() const noexcept { return *content; }

    void resized() override { content->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<juce::Component> content;
};
} // namespace view
